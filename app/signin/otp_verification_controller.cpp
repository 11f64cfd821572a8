/*
 * Keeps the state of the code screen apart from its widgets: it starts from the arguments handed
 * over by sign-in or registration, counts down to the next resend and builds the inputs for a
 * resend or a registration. The arguments stay as they came; what a resend may change, namely the
 * pending registration id, the debug code and the message, lives in separate members that
 * applyResend() updates.
 */
#include "app/signin/otp_verification_controller.h"

#include "app/auth/phone_number_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_otp_verification_screen.") + QLatin1String(number); }

std::optional<QString> trimmedOrNone(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    // A value that is present but blank comes back as an empty string, not as none.
    return value->trimmed();
}

} // namespace

OtpVerificationController::OtpVerificationController(OtpVerificationArguments arguments, bool showDebugCode)
    : args(std::move(arguments)), showDebug(showDebugCode)
{
    pendingRegistrationId = args.pendingRegistrationId;
    debugCode = otp::visibleDebugCode(args.debugOtpCode, showDebug);
    infoMessage = trimmedOrNone(args.initialMessage);
}

QString OtpVerificationController::subtitleKey() const { return isRegisterFlow() ? key("018") : key("019"); }

QString OtpVerificationController::buttonKey() const { return isRegisterFlow() ? key("011") : key("012"); }

QString OtpVerificationController::destinationLine(const AppLocalizer& texts) const
{
    // A WhatsApp number goes before the user name; the text of key 022 is the last resort.
    const QString whatsapp = args.whatsapp.value_or(QString()).trimmed();
    // Numbers and user names keep their own reading order inside Arabic text.
    if (!whatsapp.isEmpty())
        return isolateLeftToRight(PhoneNumberService::localDisplay(whatsapp));
    if (!args.username.trimmed().isEmpty())
        return isolateLeftToRight(args.username);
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
    // The step from 1 to 0 still returns true; the call after it returns false and leaves the
    // counter at 0.
    if (secondsLeft <= 0)
        return false;
    --secondsLeft;
    return true;
}

std::optional<QString> OtpVerificationController::acceptedCode(const QString& typed)
{
    const QString code = typed.trimmed();
    // Counted after trimming, so " 123 " is refused and " 1234 " becomes "1234".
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
    // The member, not the argument: an id renewed by an earlier resend has to go out here and in
    // registrationInput().
    input.pendingRegistrationId = pendingRegistrationId;
    input.termsAccepted = args.termsAccepted;
    return input;
}

void OtpVerificationController::applyResend(const OtpRequestResult& result)
{
    debugCode = otp::visibleDebugCode(result.debugOtpCode, showDebug);
    infoMessage = trimmedOrNone(result.message);
    // A blank or missing id keeps the previous one, while the code and the message above are
    // replaced even by none.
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
    // A missing and a blank redirect are treated alike.
    const QString redirect = args.redirectRoute.value_or(QString()).trimmed();
    return redirect.isEmpty() ? QStringLiteral("/home") : redirect;
}

} // namespace pelvora
