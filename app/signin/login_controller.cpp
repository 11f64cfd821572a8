/*
 * Holds the sign-in decisions that need no widget: it builds its state from a route, checks and
 * normalises what was typed, picks the next keyboard step and prepares the values for the code
 * screen, the error text and the error report. Typed text goes through loginIdentifierInput()
 * first and validate() second, so the length and pattern rules apply to the normalised identifier.
 * applySettings() changes the registration and support fields later, while the offline mode and
 * the redirect route stay as constructed.
 */
#include "app/signin/login_controller.h"

#include "app/auth/phone_number_service.h"
#include "app/core/app_localizer.h"

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_login_screen.") + QLatin1String(number); }

std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace

LoginController::LoginController(bool offlineMode, std::optional<QString> redirectRoute,
                                 std::optional<QString> initialIdentifier)
    : offlineMode(offlineMode), redirectRoute(std::move(redirectRoute))
{
    // A blank identifier leaves the member an empty string; "  sami " is kept as "sami".
    if (initialIdentifier && !initialIdentifier->trimmed().isEmpty())
        this->initialIdentifier = initialIdentifier->trimmed();
}

LoginController LoginController::forRoute(const QString& routeName, const QVariantMap& arguments)
{
    std::optional<QString> identifier;
    const auto found = arguments.constFind(QStringLiteral("initialIdentifier"));
    // A value that cannot be turned into text becomes an empty string here, which the constructor
    // treats like a missing argument.
    if (found != arguments.constEnd())
        identifier = found->toString();
    // Any other name gives the online form without a redirect, so postAuthRoute() falls back to
    // "/home" there too.
    if (routeName == QLatin1String("/login-offline"))
        return LoginController(true, QStringLiteral("/home"), identifier);
    return LoginController(false, std::nullopt, identifier);
}

void LoginController::applySettings(const Json& authSettings, const QString& supportNumber)
{
    // A missing key, the text "true" or the number 1 all turn registration off.
    const Json* enabled = json::find(authSettings, "registrationEnabled");
    registrationEnabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    supportWhatsapp = supportNumber;
}

QString LoginController::loginIdentifierInput(const QString& typed) const
{
    const QString trimmed = typed.trimmed();
    // The dial code is read at this moment, so a country chosen after typing still counts.
    if (PhoneNumberService::looksLikePhoneInput(trimmed))
        return PhoneNumberService::normalize(dialCode, trimmed);
    return trimmed;
}

const QRegularExpression& LoginController::usernamePattern()
{
    // Built once and shared by all calls. The Unicode option widens \s beyond ASCII blanks;
    // letters, marks and numbers of any script pass, as do inner spaces.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{M}\\p{N}._@+\\-\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Both parameters are strings with the password first, so swapped arguments would compile. The
// checks run in order and stop at the first failure: "ab" with a password gives "010", a password
// of 255 units passes and one of 256 gives "001".
std::optional<QString> LoginController::validate(const QString& password, const QString& identifier)
{
    if (identifier.isEmpty() || password.isEmpty())
        return key("009");
    if (identifier.size() < 3 || identifier.size() > 64)
        return key("010");
    if (!usernamePattern().match(identifier).hasMatch())
        return key("011");
    if (password.size() > 255)
        return key("001");
    return std::nullopt;
}

LoginController::KeyboardStep LoginController::afterIdentifierSubmitted(const QString& identifierText,
                                                                        const QString& password)
{
    if (identifierText.trimmed().isEmpty())
        return KeyboardStep::Nothing;
    // A password of spaces counts as typed, in line with validate(), while a blank identifier does
    // not.
    return password.isEmpty() ? KeyboardStep::FocusPassword : KeyboardStep::Submit;
}

LoginController::KeyboardStep LoginController::afterPasswordSubmitted(const QString& identifierText,
                                                                      const QString& password)
{
    return !identifierText.trimmed().isEmpty() && !password.isEmpty() ? KeyboardStep::Submit : KeyboardStep::Nothing;
}

QString LoginController::postAuthRoute() const
{
    const QString redirect = redirectRoute.value_or(QString()).trimmed();
    return redirect.isEmpty() ? QStringLiteral("/home") : redirect;
}

OtpVerificationArguments LoginController::otpArguments(const QString& identifier, const QString& password,
                                                       const OtpRequestResult& result) const
{
    OtpVerificationArguments args;
    args.purpose = QStringLiteral("login");
    args.username = identifier;
    args.password = password;
    args.fullName = QString();
    args.termsAccepted = false;
    args.redirectRoute = redirectRoute;
    args.offlineMode = offlineMode;
    args.debugOtpCode = result.debugOtpCode;
    args.initialMessage = result.message;
    return args;
}

QString LoginController::failureMessage(const AppLocalizer& texts, const QString& message,
                                        const std::optional<QString>& username)
{
    if (!username || username->trimmed().isEmpty())
        return message;
    return texts.tr(key("012"), {{QStringLiteral("username"), username->trimmed()}, {QStringLiteral("message"), message}});
}

Json LoginController::errorContext(const std::optional<QString>& username, const QString& identifierText,
                                   const QString& password) const
{
    Json context = Json::object();
    context["screen"] = "login";
    context["action"] = "login";
    // Without a username, as after a failed check, the report takes the field's current text.
    context["enteredUsername"] = utf8(username ? *username : identifierText.trimmed());
    context["passwordEntered"] = !password.isEmpty();
    context["passwordLength"] = password.size();
    context["offlineMode"] = offlineMode;
    context["redirectRoute"] = utf8(redirectRoute.value_or(QString()));
    return context;
}

QString LoginController::offlineRefusal(const AppLocalizer& texts)
{
    return texts.text(QStringLiteral("الوصول دون اتصال يحتاج جلسة محفوظة وPIN أو بصمة مفعّلة مسبقًا. الجلسة الحالية لم تُحذف."),
                      QStringLiteral("Offline access requires a saved session and a previously configured PIN or "
                                     "biometric. Your session was not removed."));
}

} // namespace pelvora
