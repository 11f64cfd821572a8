#include "app/signin/register_controller.h"

#include "app/auth/phone_number_service.h"
#include "app/core/app_localizer.h"

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_register_screen.") + QLatin1String(number); }

std::string utf8(const QString& text) { return text.toStdString(); }

QString trimmedText(const Json& map, const char* name)
{
    return json::qtext(json::find(map, name)).value_or(QString()).trimmed();
}

} // namespace

void RegisterController::applySettings(const Json& authSettings, const QString& supportNumber)
{
    const Json* enabled = json::find(authSettings, "registrationEnabled");
    registrationEnabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    supportWhatsapp = supportNumber;
}

QString RegisterController::registrationWhatsappInput(const QString& typed) const
{
    return PhoneNumberService::normalize(countryCode, typed);
}

std::optional<QString> RegisterController::validate(const QString& fullName, const QString& whatsappText) const
{
    if (fullName.trimmed().size() < 4)
        return key("029");
    if (!PhoneNumberService::isSupportedMobile(whatsappText, countryCode))
        return key("031");
    if (!termsAccepted)
        return key("038");
    return std::nullopt;
}

Json RegisterController::errorContext(const QString& action, const QString& fullName, const QString& whatsappText) const
{
    Json context = Json::object();
    context["screen"] = "register";
    context["action"] = utf8(action);
    context["enteredFullName"] = utf8(fullName.trimmed());
    context["enteredWhatsapp"] = utf8(whatsappText.trimmed());
    context["normalizedWhatsapp"] = utf8(registrationWhatsappInput(whatsappText));
    context["countryCode"] = utf8(countryCode);
    context["defaultCountryCode"] = utf8(defaultCountryCode);
    context["termsAccepted"] = termsAccepted;
    context["referralPhone"] = utf8(referralPhone.value_or(QString()));
    return context;
}

std::optional<OtpVerificationArguments>
RegisterController::pendingOtpArguments(const PendingRegistrationLookupResult& result) const
{
    if (!result.hasPendingRegistration || !result.pendingRegistration || !result.pendingRegistration->is_object())
        return std::nullopt;
    const Json& pending = *result.pendingRegistration;
    const QString whatsapp = trimmedText(pending, "whatsapp");
    const QString id = trimmedText(pending, "id");
    if (whatsapp.isEmpty() || id.isEmpty())
        return std::nullopt;
    OtpVerificationArguments args;
    args.purpose = QStringLiteral("register");
    args.username = json::qtext(json::find(pending, "username")).value_or(QString());
    args.fullName = trimmedText(pending, "fullName");
    args.whatsapp = whatsapp;
    args.countryCode = trimmedText(pending, "countryCode");
    args.pendingRegistrationId = id;
    args.referralPhone = referralPhone;
    args.termsAccepted = true;
    args.offlineMode = false;
    args.initialMessage = result.message;
    return args;
}

RegisterController::StartOutcome RegisterController::outcomeOf(const OtpRequestResult& result, const QString& fullName,
                                                               const QString& whatsapp) const
{
    StartOutcome outcome;
    if (result.loginRequired == true) {
        outcome.kind = StartOutcome::Kind::LoginRequired;
        outcome.message = result.message.value_or(QStringLiteral("هذا الرقم مرتبط مسبقًا، انتقل إلى تسجيل الدخول."));
        outcome.loginIdentifier = result.loginIdentifier.value_or(whatsapp);
        return outcome;
    }
    if (result.otpRequired == false) {
        outcome.kind = StartOutcome::Kind::Registered;
        outcome.message = result.message.value_or(QStringLiteral("تم تسجيل بياناتكم، وسيتم التواصل معكم للتفاصيل."));
        return outcome;
    }
    const QString id = result.pendingRegistrationId.value_or(QString()).trimmed();
    const QString answeredNumber = result.whatsapp.value_or(QString()).trimmed();
    OtpVerificationArguments& args = outcome.otp;
    args.purpose = QStringLiteral("register");
    args.username = QString();
    args.fullName = fullName.trimmed();
    // With an id the service's own form of the number is used; without one, the number as typed.
    args.whatsapp = !id.isEmpty() && !answeredNumber.isEmpty() ? answeredNumber : whatsapp;
    args.countryCode = countryCode;
    args.referralPhone = referralPhone;
    args.pendingRegistrationId = id;
    args.termsAccepted = true;
    args.offlineMode = false;
    args.debugOtpCode = result.debugOtpCode;
    args.initialMessage = result.message;
    return outcome;
}

} // namespace pelvora
