#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/otp_support.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace pelvora {

class AppLocalizer;

// What the sign-in and registration screens hand to the code screen they build. Purpose and
// username are always given; the rest may be absent. It carries the typed password, so it never
// becomes route arguments.
struct OtpVerificationArguments {
    QString purpose;
    QString username;
    std::optional<QString> password;
    std::optional<QString> fullName;
    std::optional<QString> whatsapp;
    std::optional<QString> countryCode;
    std::optional<QString> referralPhone;
    std::optional<QString> pendingRegistrationId;
    bool termsAccepted = false;
    std::optional<QString> redirectRoute;
    bool offlineMode = false;
    std::optional<QString> debugOtpCode;
    std::optional<QString> initialMessage;

    bool operator==(const OtpVerificationArguments&) const = default;
};

// The rules of the code screen, apart from its widgets.
class OtpVerificationController {
public:
    explicit OtpVerificationController(OtpVerificationArguments arguments, bool showDebugCode = otp::debugCodesShown());

    const OtpVerificationArguments& arguments() const { return args; }
    bool isRegisterFlow() const { return args.purpose == QLatin1String("register"); }

    // ---- State ----
    std::optional<QString> pendingRegistrationId;
    bool isVerifying = false;
    bool isResending = false;
    std::optional<QString> debugCode;
    std::optional<QString> infoMessage;
    int secondsLeft = otp::resendCooldownSeconds;

    // ---- Texts ----
    QString subtitleKey() const;
    QString buttonKey() const;
    QString destinationLine(const AppLocalizer& texts) const;
    QString resendLabel(const AppLocalizer& texts) const;
    bool resendEnabled() const { return secondsLeft <= 0 && !isResending; }

    // ---- The countdown ----
    void restartCountdown() { secondsLeft = otp::resendCooldownSeconds; }
    // One second less; false once it has run out (the timer stops).
    bool tick();

    // ---- Requests ----
    // The trimmed code when it may be sent (4 characters or more).
    static std::optional<QString> acceptedCode(const QString& typed);
    OtpRequestInput resendInput() const;
    void applyResend(const OtpRequestResult& result);
    // The resend's confirmation: the service's message, else the fixed one.
    static QString resendMessage(const AppLocalizer& texts, const OtpRequestResult& result);
    RegistrationInput registrationInput(const QString& code) const;
    static QString registrationSuccessMessage(const AppLocalizer& texts, const Json& answer);
    // Where a sign-in goes: the redirect route when not blank, else "/home".
    QString postAuthRoute() const;

private:
    OtpVerificationArguments args;
    bool showDebug;
};

} // namespace pelvora
