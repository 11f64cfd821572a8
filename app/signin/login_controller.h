#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/otp_verification_controller.h"
#include "app/base/json.h"

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The rules of the sign-in screen, apart from its widgets.
class LoginController {
public:
    LoginController(bool offlineMode, std::optional<QString> redirectRoute, std::optional<QString> initialIdentifier);

    // "/login" and "/login-offline" build the screen from their arguments this way.
    static LoginController forRoute(const QString& routeName, const QVariantMap& arguments);

    const bool offlineMode;
    const std::optional<QString> redirectRoute;
    // The identifier field's first text: the argument trimmed when not blank.
    QString initialIdentifierText() const { return initialIdentifier; }

    // ---- State ----
    bool isSubmitting = false;
    // The screen's error dialog is open: Enter in a field then does nothing.
    bool messageOpen = false;
    bool obscurePassword = true;
    bool registrationEnabled = true;
    QString dialCode = QStringLiteral("970");
    std::optional<QString> supportWhatsapp;

    // From the sign-in settings and the contact information; registration is on only when the
    // settings say so with the boolean true.
    void applySettings(const Json& authSettings, const QString& supportNumber);
    bool showsSupportLink() const { return supportWhatsapp && !supportWhatsapp->isEmpty(); }

    // ---- Input ----
    // The identifier as sent: a phone number in international digits with the chosen dial code,
    // else the trimmed text.
    QString loginIdentifierInput(const QString& typed) const;
    // The first failure's text key, or none. Lengths count UTF-16 units; the password is never
    // trimmed.
    static std::optional<QString> validate(const QString& password, const QString& identifier);
    static const QRegularExpression& usernamePattern();

    enum class KeyboardStep { Nothing, Submit, FocusPassword };
    static KeyboardStep afterIdentifierSubmitted(const QString& identifierText, const QString& password);
    static KeyboardStep afterPasswordSubmitted(const QString& identifierText, const QString& password);

    // ---- Outcomes ----
    QString postAuthRoute() const;
    OtpVerificationArguments otpArguments(const QString& identifier, const QString& password,
                                          const OtpRequestResult& result) const;
    // "For user {username}: {message}" when a username is given and not blank.
    static QString failureMessage(const AppLocalizer& texts, const QString& message,
                                  const std::optional<QString>& username);
    // What travels with the error report; never the password itself.
    Json errorContext(const std::optional<QString>& username, const QString& identifierText,
                      const QString& password) const;
    static QString offlineRefusal(const AppLocalizer& texts);

private:
    QString initialIdentifier;
};

} // namespace pelvora
