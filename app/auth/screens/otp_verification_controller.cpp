/*
 * Holds what the code-entry step knows and derives its texts and requests from it, without
 * touching widgets or the network. The arguments arrive as a route map, the constructor takes from
 * them the parts that can change later, and applyResend updates those parts after a new code was
 * requested. resendInput and registrationInput then combine the fixed arguments with the current
 * registration id. So applyResend has to run before the next registrationInput, or the old id is
 * sent.
 */
#include "app/auth/screens/otp_verification_controller.h"

#include "app/auth/phone_number_service.h"
#include "app/core/app_localizer.h"

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_otp_verification_screen.") + QLatin1String(number); }

// An empty optional leaves its key out of the map, so take can tell it apart from an empty text.
void put(QVariantMap& map, const char* name, const std::optional<QString>& value)
{
    if (value)
        map.insert(QLatin1String(name), *value);
}

std::optional<QString> take(const QVariantMap& map, const char* name)
{
    const auto found = map.constFind(QLatin1String(name));
    if (found == map.constEnd() || found->isNull())
        return std::nullopt;
    return found->toString();
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return value->trimmed();
}

} // namespace

// fromMap reads the same literal keys, so a key renamed in one of the two loses its value on the
// way.
QVariantMap OtpVerificationArguments::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("purpose"), purpose);
    map.insert(QStringLiteral("username"), username);
    put(map, "password", password);
    put(map, "fullName", fullName);
    put(map, "whatsapp", whatsapp);
    put(map, "countryCode", countryCode);
    put(map, "referralPhone", referralPhone);
    put(map, "pendingRegistrationId", pendingRegistrationId);
    map.insert(QStringLiteral("termsAccepted"), termsAccepted);
    put(map, "redirectRoute", redirectRoute);
    map.insert(QStringLiteral("offlineMode"), offlineMode);
    put(map, "debugOtpCode", debugOtpCode);
    put(map, "initialMessage", initialMessage);
    return map;
}

OtpVerificationArguments OtpVerificationArguments::fromMap(const QVariantMap& map)
{
    OtpVerificationArguments args;
    args.purpose = take(map, "purpose").value_or(QString());
    args.username = take(map, "username").value_or(QString());
    args.password = take(map, "password");
    args.fullName = take(map, "fullName");
    args.whatsapp = take(map, "whatsapp");
    args.countryCode = take(map, "countryCode");
    args.referralPhone = take(map, "referralPhone");
    args.pendingRegistrationId = take(map, "pendingRegistrationId");
    // A missing flag is an invalid QVariant, whose toBool gives false; terms therefore count as
    // not accepted unless stated.
    args.termsAccepted = map.value(QStringLiteral("termsAccepted")).toBool();
    args.redirectRoute = take(map, "redirectRoute");
    args.offlineMode = map.value(QStringLiteral("offlineMode")).toBool();
    args.debugOtpCode = take(map, "debugOtpCode");
    args.initialMessage = take(map, "initialMessage");
    return args;
}

OtpVerificationController::OtpVerificationController(OtpVerificationArguments arguments, bool showDebugCode)
    : args(std::move(arguments)), showDebug(showDebugCode)
{
    // Copied out of args because a resend may bring a new id, while args stays as it was passed.
    pendingRegistrationId = args.pendingRegistrationId;
    debugCode = otp::visibleDebugCode(args.debugOtpCode, showDebug);
    infoMessage = trimmedOrNone(args.initialMessage);
}

QString OtpVerificationController::subtitleKey() const { return isRegisterFlow() ? key("018") : key("019"); }

QString OtpVerificationController::buttonKey() const { return isRegisterFlow() ? key("011") : key("012"); }

QString OtpVerificationController::destinationLine(const AppLocalizer& texts) const
{
    const QString whatsapp = args.whatsapp.value_or(QString()).trimmed();
    // Numbers and user names keep their own reading order inside Arabic text.
    const auto isolated = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
    // The WhatsApp number wins over the user name: "970599123456" shows as "+970 599123456" when
    // 970 is the matching table row.
    if (!whatsapp.isEmpty())
        return isolated(PhoneNumberService::localDisplay(whatsapp));
    if (!args.username.trimmed().isEmpty())
        return isolated(args.username);
    return texts.tr(key("022"));
}

QString OtpVerificationController::resendLabel(const AppLocalizer& texts) const
{
    if (secondsLeft < 1)
        return texts.tr(key("021"));
    return texts.tr(key("020"), {{QStringLiteral("count"), QString::number(secondsLeft)}});
}

bool OtpVerificationController::tick()
{
    if (secondsLeft <= 0)
        return false;
    // From 1 this still answers true and leaves 0; the call after that answers false, which tells
    // the caller nothing is left to count.
    --secondsLeft;
    return true;
}

std::optional<QString> OtpVerificationController::acceptedCode(const QString& typed)
{
    const QString code = typed.trimmed();
    // Length is the only test: " 123 " has three characters left and is refused, "1234" passes,
    // and letters are not rejected here.
    if (code.size() < 4)
        return std::nullopt;
    return code;
}

OtpRequestInput OtpVerificationController::resendInput() const
{
    OtpRequestInput input;
    input.identifier = args.username;
    input.password = args.password;
    input.fullName = args.fullName;
    input.whatsapp = args.whatsapp;
    input.countryCode = args.countryCode;
    input.referralPhone = args.referralPhone;
    // The current id, not the one in args, so a second resend refers to the registration the first
    // one returned.
    input.pendingRegistrationId = pendingRegistrationId;
    input.termsAccepted = args.termsAccepted;
    return input;
}

void OtpVerificationController::applyResend(const OtpRequestResult& result)
{
    // Assigned even when the result has no code, so one from an earlier request does not stay
    // visible.
    debugCode = otp::visibleDebugCode(result.debugOtpCode, showDebug);
    infoMessage = trimmedOrNone(result.message);
    // A missing or blank id keeps the previous one, which registrationInput still needs.
    if (result.pendingRegistrationId && !result.pendingRegistrationId->trimmed().isEmpty())
        pendingRegistrationId = result.pendingRegistrationId->trimmed();
}

QString OtpVerificationController::resendMessage(const AppLocalizer& texts, const OtpRequestResult& result)
{
    const QString message = result.message.value_or(QString()).trimmed();
    return message.isEmpty() ? texts.tr(key("017")) : message;
}

RegistrationInput OtpVerificationController::registrationInput(const QString& code) const
{
    RegistrationInput input;
    input.fullName = args.fullName.value_or(QString());
    input.username = args.username;
    input.whatsapp = args.whatsapp.value_or(QString());
    input.countryCode = args.countryCode;
    input.referralPhone = args.referralPhone;
    input.termsAccepted = args.termsAccepted;
    input.pendingRegistrationId = pendingRegistrationId.value_or(QString());
    input.otpCode = code;
    return input;
}

QString OtpVerificationController::registrationSuccessMessage(const AppLocalizer& texts, const Json& answer)
{
    return json::qtext(json::find(answer, "message")).value_or(texts.tr(key("016")));
}

QString OtpVerificationController::postAuthRoute() const
{
    const QString redirect = args.redirectRoute.value_or(QString()).trimmed();
    // A redirect of spaces trims to nothing and leads to "/home" like a missing one.
    return redirect.isEmpty() ? QStringLiteral("/home") : redirect;
}

} // namespace pelvora
