#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/otp_verification_controller.h"
#include "app/base/json.h"

#include <QString>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The rules of the registration screen, apart from its widgets.
class RegisterController {
public:
    static inline const QString defaultCountryCode = QStringLiteral("970");

    // ---- State ----
    bool isSubmitting = false;
    bool isCheckingPendingRegistration = true;
    bool registrationEnabled = true;
    bool termsAccepted = false;
    QString countryCode = defaultCountryCode;
    std::optional<QString> supportWhatsapp;
    std::optional<QString> referralPhone;

    void applySettings(const Json& authSettings, const QString& supportNumber);
    bool showsSupportLink() const { return supportWhatsapp && !supportWhatsapp->isEmpty(); }
    bool showsReferral() const { return referralPhone && !referralPhone->isEmpty(); }

    // ---- Input ----
    // The number in international digits under the chosen dial code.
    QString registrationWhatsappInput(const QString& typed) const;
    // The first failure's text key, or none: the name, then the number, then the terms.
    std::optional<QString> validate(const QString& fullName, const QString& whatsappText) const;
    Json errorContext(const QString& action, const QString& fullName, const QString& whatsappText) const;

    // ---- Outcomes ----
    // A pending registration of this device with a number and an id goes straight to its code step.
    std::optional<OtpVerificationArguments> pendingOtpArguments(const PendingRegistrationLookupResult& result) const;

    struct StartOutcome {
        enum class Kind { LoginRequired, Otp, Registered } kind = Kind::Otp;
        // LoginRequired and Registered: the dialog's text.
        QString message;
        // LoginRequired: what the sign-in screen's identifier field gets.
        QString loginIdentifier;
        // Otp: the code screen's arguments.
        OtpVerificationArguments otp;
    };
    StartOutcome outcomeOf(const OtpRequestResult& result, const QString& fullName, const QString& whatsapp) const;
};

} // namespace pelvora
