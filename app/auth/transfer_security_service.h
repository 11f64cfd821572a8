#pragma once

#include "app/api/endpoints/endpoint_types.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace pelvora {

class AppLocalizer;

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

// The one confirmation in front of every operation that moves money, outputs or changes cards,
// or changes an account or its security. It proves the person at the device in the strongest way
// the device offers: biometrics when switched on, else the device PIN, else (where allowed) a code
// sent to the account's phone. Stateless; the dialogs and the code page open over `context`, and
// once that screen is gone the answer is a refusal and nothing more is shown.
class TransferSecurityService {
public:
    static inline const QString transferPurpose = QStringLiteral("transfer_security");
    static inline const QString pinPurpose = QStringLiteral("pin_security");

    // Always ends in an answer; only a failure of the local stores or of the user store passes
    // through to the caller.
    static QCoro::Task<TransferSecurityResult> confirmTransfer(QPointer<QWidget> context,
                                                               TransferSecurityOptions options = {});
    // What an approved confirmation proves; none when refused or when `context` is gone by then.
    static QCoro::Task<std::optional<MoneyRequestConfirmation>> approvedProof(QPointer<QWidget> context,
                                                                              TransferSecurityOptions options = {});

private:
    static QCoro::Task<TransferSecurityResult> confirmWithPin(QPointer<QWidget> context);
    static QCoro::Task<TransferSecurityResult> confirmWithOtp(QPointer<QWidget> context, QString purpose);
    static QCoro::Task<void> showLocalSecurityRequiredDialog(QPointer<QWidget> context);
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
