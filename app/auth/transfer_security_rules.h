#pragma once

#include "app/api/endpoints/endpoint_types.h"

#include <QString>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The rules of the confirmation in front of every money, card and security operation; its dialogs
// and flow are in app/signin/transfer_security_service.h.

// The answer of a confirmation. The caller sends the operation only when it is approved, with
// method, code and PIN as its proof.
struct TransferSecurityResult {
    bool approved = false;
    // "biometric", "pin", "otp" or "no_phone_account"; none on a refusal.
    std::optional<QString> method;
    // Method "otp": the code as typed, trimmed.
    std::optional<QString> otpCode;
    // Method "pin": the PIN as typed, trimmed (digits not converted).
    std::optional<QString> pin;

    static TransferSecurityResult refused() { return {}; }
    static TransferSecurityResult biometric() { return {true, QStringLiteral("biometric"), {}, {}}; }
    static TransferSecurityResult noPhoneAccount() { return {true, QStringLiteral("no_phone_account"), {}, {}}; }
    static TransferSecurityResult withPin(const QString& pin) { return {true, QStringLiteral("pin"), {}, pin}; }
    static TransferSecurityResult withOtp(const QString& code) { return {true, QStringLiteral("otp"), code, {}}; }

    // What the confirmation proves, as a money request carries it.
    MoneyRequestConfirmation proof() const { return {otpCode, pin, method}; }

    bool operator==(const TransferSecurityResult&) const = default;
};

struct TransferSecurityOptions {
    // An account without a phone number passes when no PIN is stored.
    bool allowNoPhoneAccount = false;
    // Without biometrics or a PIN (or after a cancelled PIN), a code sent to the account's phone.
    bool allowOtpFallback = false;
    // What the code is for: "transfer_security" (money and cards) or "pin_security" (the PIN).
    QString otpPurpose = QStringLiteral("transfer_security");
};

// The rules of the code page, apart from its widgets.
class TransferSecurityOtpState {
public:
    bool sending = false;
    // A code has been sent at least once.
    bool sent = false;
    int cooldown = 0;
    std::optional<QString> info;
    std::optional<QString> error;
    std::optional<QString> debugCode;

    // A request may start: not while one runs, nor before the cooldown of a sent code is over.
    bool maySend() const { return !sending && !(sent && cooldown > 0); }
    bool resendEnabled() const { return !sending && cooldown == 0; }
    // Text keys with their parameters, in the page's language by the caller.
    QString resendLabel(const AppLocalizer& texts) const;
    QString infoLine(const AppLocalizer& texts) const;

    // The trimmed code when it can be passed on (4 characters or more); none otherwise.
    static std::optional<QString> acceptedCode(const QString& typed);
};

} // namespace pelvora
