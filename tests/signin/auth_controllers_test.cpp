// The rules of the sign-in, registration, code, unlock and security screens, without widgets.
#include "app/signin/device_unlock_controller.h"
#include "app/signin/login_controller.h"
#include "app/signin/otp_verification_controller.h"
#include "app/signin/register_controller.h"
#include "app/signin/security_settings_controller.h"
#include "app/core/app_localizer.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

// Expected texts are compared in a fixed language, so the tests do not depend on the locale of the
// machine.
const AppLocalizer english{QLocale(QLocale::English)};

// A number or name as the screens isolate it inside the text around it.
QString isolated(const char* text) { return QChar(0x2066) + QString::fromUtf8(text) + QChar(0x2069); }

// Gives the key of a message, not its text: login("009") is "screens_login_screen.009". Validation
// can then be checked without choosing a language.
QString login(const char* number) { return QStringLiteral("screens_login_screen.") + QLatin1String(number); }

TEST(LoginControllerTest, ValidationTakesTheFirstFailureInOrder)
{
    const QString ok = QStringLiteral("secret");
    // An empty key means that the input is accepted.
    struct Case {
        QString identifier;
        QString password;
        std::optional<QString> key;
    };
    // The cases sit on both sides of each limit: an identifier of 2 or 65 characters is refused
    // and one of 3 or 64 passes; a password of 256 is refused and one of 255 passes. A password of
    // three blanks passes, so passwords are not trimmed and only an empty one counts as missing.
    const QList<Case> cases = {
        {QString(), ok, login("009")},
        {QStringLiteral("sam"), QString(), login("009")},
        {QStringLiteral("sa"), ok, login("010")},
        {QString(65, QLatin1Char('a')), ok, login("010")},
        {QStringLiteral("sam"), ok, std::nullopt},
        {QString(64, QLatin1Char('a')), ok, std::nullopt},
        {QStringLiteral("sa#m"), ok, login("011")},
        {QStringLiteral("sa/m"), ok, login("011")},
        // Letters, marks and digits of any script, and . _ @ + - and blanks inside.
        {QStringLiteral("محمّد علي.1_@+-"), ok, std::nullopt},
        {QStringLiteral("sam"), QString(256, QLatin1Char('x')), login("001")},
        {QStringLiteral("sam"), QString(255, QLatin1Char('x')), std::nullopt},
        {QStringLiteral("sam"), QStringLiteral("   "), std::nullopt},
        // A short identifier is reported before a long password.
        {QStringLiteral("sa"), QString(300, QLatin1Char('x')), login("010")},
    };
    // validate takes the password first, the reverse of the order in Case. Both are strings, so
    // swapped arguments would still compile.
    for (const Case& c : cases)
        EXPECT_EQ(LoginController::validate(c.password, c.identifier), c.key) << qPrintable(c.identifier);
}

TEST(LoginControllerTest, RoutesIdentifierAndSettings)
{
    // The route name decides the mode. With no redirect among the arguments redirectRoute stays
    // unset, and postAuthRoute falls back to /home. The identifier passed along loses its outer
    // blanks.
    LoginController online = LoginController::forRoute(QStringLiteral("/login"), {{"initialIdentifier", " 970599 "}});
    EXPECT_FALSE(online.offlineMode);
    EXPECT_EQ(online.redirectRoute, std::nullopt);
    EXPECT_EQ(online.postAuthRoute(), QStringLiteral("/home"));
    EXPECT_EQ(online.initialIdentifierText(), QStringLiteral("970599"));

    // The offline route has its redirect set to /home even with no arguments, where the online one
    // leaves it unset.
    const LoginController offline = LoginController::forRoute(QStringLiteral("/login-offline"), {});
    EXPECT_TRUE(offline.offlineMode);
    EXPECT_EQ(offline.redirectRoute, QStringLiteral("/home"));
    EXPECT_EQ(offline.initialIdentifierText(), QString());

    // A local number loses its 0 for the dial code; a user name is only trimmed.
    EXPECT_EQ(online.loginIdentifierInput(QStringLiteral(" 0599123456 ")), QStringLiteral("970599123456"));
    // The dot and the capitals survive: a name that is not a number must not be rewritten on its
    // way to the service.
    EXPECT_EQ(online.loginIdentifierInput(QStringLiteral("  Sam.Trader ")), QStringLiteral("Sam.Trader"));

    online.applySettings(Json{{"registrationEnabled", true}}, QStringLiteral("970599000000"));
    EXPECT_TRUE(online.registrationEnabled);
    EXPECT_TRUE(online.showsSupportLink());
    // Only a boolean true opens registration; the text "true" does not. Coming after a call that
    // turned both values on, this also shows that each call replaces the earlier settings, and
    // that an empty support number takes the link away.
    online.applySettings(Json{{"registrationEnabled", "true"}}, QString());
    EXPECT_FALSE(online.registrationEnabled);
    EXPECT_FALSE(online.showsSupportLink());
    online.applySettings(Json::object(), QString());
    EXPECT_FALSE(online.registrationEnabled);
}

TEST(LoginControllerTest, FailureTextContextAndCodeStep)
{
    // The name is trimmed before it goes in front of the message. A blank name leaves the message
    // bare, without an empty "For user" part.
    EXPECT_EQ(LoginController::failureMessage(english, QStringLiteral("Wrong password"), QStringLiteral(" sam ")),
              QStringLiteral("For user sam: Wrong password"));
    EXPECT_EQ(LoginController::failureMessage(english, QStringLiteral("Wrong password"), QStringLiteral("  ")),
              QStringLiteral("Wrong password"));

    const LoginController screen(false, std::nullopt, std::nullopt);
    // The context says that a password was entered and how long it was, but does not carry the
    // password. "p4ss word" counts 9, blank included. An unset redirect is written as empty text.
    const Json context = screen.errorContext(std::nullopt, QStringLiteral(" sam "), QStringLiteral("p4ss word"));
    EXPECT_EQ(context, (Json{{"screen", "login"},
                             {"action", "login"},
                             {"enteredUsername", "sam"},
                             {"passwordEntered", true},
                             {"passwordLength", 9},
                             {"offlineMode", false},
                             {"redirectRoute", ""}}));

    OtpRequestResult result;
    result.message = QStringLiteral("Code sent");
    result.debugOtpCode = QStringLiteral("1111");
    // The code step gets the password as well as the name, so it can complete the sign-in. The
    // whole structure is compared, so a value that otpArguments starts to fill must be added to
    // `expected` too.
    const OtpVerificationArguments args = screen.otpArguments(QStringLiteral("sam"), QStringLiteral("pw"), result);
    OtpVerificationArguments expected;
    expected.purpose = QStringLiteral("login");
    expected.username = QStringLiteral("sam");
    expected.password = QStringLiteral("pw");
    expected.fullName = QString();
    expected.debugOtpCode = QStringLiteral("1111");
    expected.initialMessage = QStringLiteral("Code sent");
    EXPECT_EQ(args, expected);
}

TEST(LoginControllerTest, KeyboardSubmission)
{
    using Step = LoginController::KeyboardStep;
    // A blank identifier stops the submission from either field, even when a password is present.
    // With an identifier but no password, Enter moves on to the password field; with both, it
    // submits.
    EXPECT_EQ(LoginController::afterIdentifierSubmitted(QStringLiteral("  "), QStringLiteral("pw")), Step::Nothing);
    EXPECT_EQ(LoginController::afterIdentifierSubmitted(QStringLiteral("sam"), QString()), Step::FocusPassword);
    EXPECT_EQ(LoginController::afterIdentifierSubmitted(QStringLiteral("sam"), QStringLiteral("pw")), Step::Submit);
    EXPECT_EQ(LoginController::afterPasswordSubmitted(QStringLiteral(" "), QStringLiteral("pw")), Step::Nothing);
    EXPECT_EQ(LoginController::afterPasswordSubmitted(QStringLiteral("sam"), QStringLiteral("pw")), Step::Submit);
}

TEST(RegisterControllerTest, ValidationOrderAndNumber)
{
    RegisterController screen;
    const QString name = QStringLiteral("Sama");
    const QString number = QStringLiteral("0599123456");
    // The name is trimmed before it is measured: "  Sam " comes down to 3 characters and is
    // refused, while "Sama" with 4 passes. The terms are still unaccepted in the first three
    // checks, which shows that the name and then the number are reported ahead of them.
    EXPECT_EQ(screen.validate(QStringLiteral("  Sam "), number), QStringLiteral("screens_register_screen.029"));
    EXPECT_EQ(screen.validate(name, QStringLiteral("12")), QStringLiteral("screens_register_screen.031"));
    EXPECT_EQ(screen.validate(name, number), QStringLiteral("screens_register_screen.038"));
    screen.termsAccepted = true;
    EXPECT_EQ(screen.validate(name, number), std::nullopt);

    // The leading 0 gives way to the dial code: 0599123456 becomes 599123456 and then
    // 970599123456.
    EXPECT_EQ(screen.registrationWhatsappInput(number), QStringLiteral("970599123456"));
    // A number typed with "+" keeps its own digits whatever the selector shows.
    EXPECT_EQ(screen.registrationWhatsappInput(QStringLiteral("+972599123456")), QStringLiteral("972599123456"));

    // The context holds the cleaned values: the trimmed name and the number with its dial code. A
    // referral that was not set appears as empty text.
    const Json context = screen.errorContext(QStringLiteral("local_validation"), QStringLiteral(" Sama "), number);
    EXPECT_EQ(context["normalizedWhatsapp"], "970599123456");
    EXPECT_EQ(context["enteredFullName"], "Sama");
    EXPECT_EQ(context["referralPhone"], "");
}

TEST(RegisterControllerTest, StartAnswersLeadToLoginSuccessOrTheCodeStep)
{
    RegisterController screen;
    screen.referralPhone = QStringLiteral("970599000111");
    const QString typed = QStringLiteral("970599123456");
    using Kind = RegisterController::StartOutcome::Kind;

    // This local variable hides the login() helper above for the rest of the test.
    OtpRequestResult login;
    login.loginRequired = true;
    login.loginIdentifier = QStringLiteral("sama");
    EXPECT_EQ(screen.outcomeOf(login, QStringLiteral("Sama"), typed).kind, Kind::LoginRequired);
    EXPECT_EQ(screen.outcomeOf(login, QStringLiteral("Sama"), typed).loginIdentifier, QStringLiteral("sama"));
    // When the answer names no identifier, the number typed is used instead, so the sign-in screen
    // still has something to fill in. The answer has no message either, so the Arabic text checked
    // below is the controller's own.
    login.loginIdentifier.reset();
    EXPECT_EQ(screen.outcomeOf(login, QStringLiteral("Sama"), typed).loginIdentifier, typed);
    EXPECT_EQ(screen.outcomeOf(login, QStringLiteral("Sama"), typed).message,
              QStringLiteral("هذا الرقم مرتبط مسبقًا، انتقل إلى تسجيل الدخول."));

    OtpRequestResult done;
    // With no code required and no sign-in asked for, the account counts as registered at once and
    // the code step is skipped.
    done.otpRequired = false;
    EXPECT_EQ(screen.outcomeOf(done, QStringLiteral("Sama"), typed).kind, Kind::Registered);

    OtpRequestResult pending;
    // A pending id makes the answer's own number the one to use, 970599123999 and not the typed
    // 970599123456. The id, the number and the name are all trimmed. The referral comes from the
    // controller's state, not from the answer.
    pending.pendingRegistrationId = QStringLiteral(" reg-1 ");
    pending.whatsapp = QStringLiteral(" 970599123999 ");
    RegisterController::StartOutcome outcome = screen.outcomeOf(pending, QStringLiteral(" Sama "), typed);
    EXPECT_EQ(outcome.kind, Kind::Otp);
    EXPECT_EQ(outcome.otp.pendingRegistrationId, QStringLiteral("reg-1"));
    EXPECT_EQ(outcome.otp.whatsapp, QStringLiteral("970599123999"));
    EXPECT_EQ(outcome.otp.fullName, QStringLiteral("Sama"));
    EXPECT_EQ(outcome.otp.referralPhone, QStringLiteral("970599000111"));
    EXPECT_TRUE(outcome.otp.termsAccepted);

    // Without an id the number as typed is used, not the answer's.
    pending.pendingRegistrationId.reset();
    outcome = screen.outcomeOf(pending, QStringLiteral("Sama"), typed);
    EXPECT_EQ(outcome.otp.whatsapp, typed);
    EXPECT_EQ(outcome.otp.pendingRegistrationId, QString());
}

TEST(RegisterControllerTest, PendingRegistrationNeedsNumberAndId)
{
    RegisterController screen;
    PendingRegistrationLookupResult result;
    result.hasPendingRegistration = true;
    result.message = QStringLiteral("waiting");
    // The id is a number here and must come out as the text "12", the form in which the code step
    // keeps it.
    result.pendingRegistration = Json{{"id", 12}, {"whatsapp", " 970599123456 "}, {"fullName", "Sama"},
                                      {"countryCode", "970"}, {"username", "sama"}};
    const std::optional<OtpVerificationArguments> args = screen.pendingOtpArguments(result);
    // ASSERT ends the test when there is no value, so the dereferences below do not run on an
    // empty optional.
    ASSERT_TRUE(args);
    EXPECT_EQ(args->purpose, QStringLiteral("register"));
    EXPECT_EQ(args->pendingRegistrationId, QStringLiteral("12"));
    EXPECT_EQ(args->whatsapp, QStringLiteral("970599123456"));
    EXPECT_EQ(args->username, QStringLiteral("sama"));
    EXPECT_EQ(args->initialMessage, QStringLiteral("waiting"));
    // The record holds neither a debug code nor a password, and both must stay unset, not become
    // empty text.
    EXPECT_EQ(args->debugOtpCode, std::nullopt);
    EXPECT_EQ(args->password, std::nullopt);

    // Either half missing gives no arguments: first a record without a number, then one without an
    // id.
    result.pendingRegistration = Json{{"id", "12"}};
    EXPECT_FALSE(screen.pendingOtpArguments(result));
    result.pendingRegistration = Json{{"whatsapp", "970599123456"}};
    EXPECT_FALSE(screen.pendingOtpArguments(result));
    result.hasPendingRegistration = false;
    // This record is complete, so only the flag being false can be the reason for the refusal.
    result.pendingRegistration = Json{{"id", 1}, {"whatsapp", "970599123456"}};
    EXPECT_FALSE(screen.pendingOtpArguments(result));
}

TEST(OtpVerificationControllerTest, DestinationCountdownAndCode)
{
    OtpVerificationArguments args;
    args.purpose = QStringLiteral("register");
    // With neither a number nor a name there is no destination to show, so the line explains when
    // the name will be created.
    OtpVerificationController none(args);
    EXPECT_EQ(none.destinationLine(english),
              QStringLiteral("The username will be created when the registration is approved"));
    args.whatsapp = QStringLiteral(" 970599123456 ");
    // In a registration the number is shown with a plus and a gap after the dial code. The
    // isolates around it are part of the expected text, so a comparison without them would fail.
    EXPECT_EQ(OtpVerificationController(args).destinationLine(english), isolated("+970 599123456"));
    args.purpose = QStringLiteral("login");
    args.whatsapp.reset();
    args.username = QStringLiteral("970599123456");
    // A sign-in identifier shows as typed.
    EXPECT_EQ(OtpVerificationController(args).destinationLine(english), isolated("970599123456"));

    OtpVerificationController countdown(args);
    EXPECT_EQ(countdown.resendLabel(english), QStringLiteral("You can resend the code in 60 seconds"));
    EXPECT_FALSE(countdown.resendEnabled());
    // The count starts at 60, and the sixtieth tick, which reaches 0, still returns true. Only the
    // next one returns false, and secondsLeft stays at 0 instead of going below. A caller can use
    // that answer to stop its timer.
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(countdown.tick());
    EXPECT_FALSE(countdown.tick());
    EXPECT_EQ(countdown.secondsLeft, 0);
    EXPECT_EQ(countdown.resendLabel(english), QStringLiteral("Didnt receive the code yet?"));
    EXPECT_TRUE(countdown.resendEnabled());

    // Blanks are removed before counting: " 123 " is 5 characters long but leaves 3 and is
    // refused, while " 1234 " leaves 4 and passes. Letters are not filtered out, as the last case
    // shows.
    EXPECT_EQ(OtpVerificationController::acceptedCode(QStringLiteral(" 123 ")), std::nullopt);
    EXPECT_EQ(OtpVerificationController::acceptedCode(QStringLiteral(" 1234 ")), QStringLiteral("1234"));
    EXPECT_EQ(OtpVerificationController::acceptedCode(QStringLiteral("12ab56")), QStringLiteral("12ab56"));
}

TEST(OtpVerificationControllerTest, ResendFollowsTheLatestAnswerAndDebugCodesNeedATestBuild)
{
    OtpVerificationArguments args;
    args.purpose = QStringLiteral("register");
    args.pendingRegistrationId = QStringLiteral("reg-1");
    args.debugOtpCode = QStringLiteral("1111");
    args.initialMessage = QStringLiteral("  sent  ");

    // The second argument lets the debug code through. With false the same arguments give none, so
    // a code sent by the service is not kept for display.
    OtpVerificationController shown(args, true);
    EXPECT_EQ(shown.debugCode, QStringLiteral("1111"));
    EXPECT_EQ(shown.infoMessage, QStringLiteral("sent"));
    EXPECT_EQ(OtpVerificationController(args, false).debugCode, std::nullopt);

    OtpRequestResult answer;
    // The new answer has no debug code and no message, so the old ones must go; the earlier code
    // would no longer belong to the latest request. The id moves from reg-1 to reg-2, and both the
    // next resend and the final registration must carry it.
    answer.pendingRegistrationId = QStringLiteral(" reg-2 ");
    shown.applyResend(answer);
    EXPECT_EQ(shown.debugCode, std::nullopt);
    EXPECT_EQ(shown.infoMessage, std::nullopt);
    EXPECT_EQ(shown.pendingRegistrationId, QStringLiteral("reg-2"));
    EXPECT_EQ(shown.resendInput().pendingRegistrationId, QStringLiteral("reg-2"));
    EXPECT_EQ(shown.registrationInput(QStringLiteral("4321")).pendingRegistrationId, QStringLiteral("reg-2"));
    // A blank id does not wipe the known one: reg-2 stays, or the requests that follow would lose
    // their registration.
    answer.pendingRegistrationId = QStringLiteral("  ");
    shown.applyResend(answer);
    EXPECT_EQ(shown.pendingRegistrationId, QStringLiteral("reg-2"));
    // The answer still has no message of its own, so the standard wording is used.
    EXPECT_EQ(OtpVerificationController::resendMessage(english, answer),
              QStringLiteral("A new verification code has been sent by SMS."));
}

TEST(DeviceUnlockControllerTest, ReturnRouteAndSubtitle)
{
    struct Case {
        std::optional<QString> input;
        QVariantMap arguments;
        QString route;
    };
    // The route argument wins over the constructor's value, as /cards does over /wallet. Both are
    // trimmed, and a blank or missing route becomes /home. The sign-in and unlock routes are also
    // replaced by /home, since returning there would put the user back in front of the same door.
    const QList<Case> cases = {
        {std::nullopt, {}, QStringLiteral("/home")},
        {QStringLiteral(" /store-management "), {}, QStringLiteral("/store-management")},
        {QStringLiteral("  "), {}, QStringLiteral("/home")},
        {std::nullopt, {{"returnRoute", "/login"}}, QStringLiteral("/home")},
        {std::nullopt, {{"returnRoute", "/unlock"}}, QStringLiteral("/home")},
        {std::nullopt, {{"returnRoute", "/login-offline"}}, QStringLiteral("/home")},
        {std::nullopt, {{"returnRoute", " /cards "}}, QStringLiteral("/cards")},
        {QStringLiteral("/wallet"), {{"returnRoute", "/cards"}}, QStringLiteral("/cards")},
    };
    for (const Case& c : cases) {
        DeviceUnlockController screen(c.input);
        // The arguments must be read before returnRoute is asked for, because they can override
        // what the constructor was given.
        screen.readRouteArguments(c.arguments);
        EXPECT_EQ(screen.returnRoute(), c.route);
    }

    DeviceUnlockController screen;
    // One object takes three loads in a row, so each must replace the last: the name from the
    // first may not linger in the later subtitles. A name brings the greeting; without one the
    // subtitle says how to go on.
    screen.applyLoaded({QStringLiteral("sam"), true, true, true, 0});
    EXPECT_EQ(screen.subtitle(), QStringLiteral("أهلاً sam"));
    screen.applyLoaded({std::nullopt, true, false, true, 0});
    EXPECT_EQ(screen.subtitle(), QStringLiteral("أدخل الرمز للمتابعة."));
    EXPECT_FALSE(screen.biometricsAvailable);
    screen.applyLoaded({std::nullopt, false, true, true, 0});
    EXPECT_EQ(screen.subtitle(), QStringLiteral("تابع بتأكيد هويتك."));
    EXPECT_FALSE(screen.biometricButtonOutlined());
    // The prompt opens by itself once.
    EXPECT_TRUE(screen.takeAutoPrompt());
    // Asking uses up the permission. Without that, a cancelled prompt could open again each time
    // the screen checks.
    EXPECT_FALSE(screen.takeAutoPrompt());
}

TEST(SecuritySettingsControllerTest, LabelsAndSetupHint)
{
    // Zero has its own word, 30 stays in seconds, and from 60 the value is divided into minutes:
    // 60 gives 1 and 300 gives 5.
    EXPECT_EQ(SecuritySettingsController::timeoutLabel(english, 0), QStringLiteral("Immediately"));
    EXPECT_EQ(SecuritySettingsController::timeoutLabel(english, 30), QStringLiteral("30 seconds"));
    EXPECT_EQ(SecuritySettingsController::timeoutLabel(english, 60), QStringLiteral("1 minutes"));
    EXPECT_EQ(SecuritySettingsController::timeoutLabel(english, 300), QStringLiteral("5 minutes"));

    SecuritySettingsController screen;
    // With no method recorded yet, the label falls back to the code sign-in.
    EXPECT_EQ(screen.lastAuthMethodLabel(english), QStringLiteral("OTP"));
    screen.lastMethod = QStringLiteral("biometric");
    EXPECT_EQ(screen.lastAuthMethodLabel(english), QStringLiteral("Biometrics"));
    EXPECT_EQ(screen.biometricDescription(english),
              QStringLiteral("This device does not support biometrics or it is not configured in the system."));

    // Only the boolean true turns the hint on, and the warning opens once.
    EXPECT_FALSE(SecuritySettingsController().readSetupHint(false, {{"showSetupHint", "true"}}));
    SecuritySettingsController hinted;
    // The return value says whether to open the warning now, while setupHint records that the hint
    // applies. The second call with the same arguments returns false, so reading the route again
    // does not open the warning twice.
    EXPECT_TRUE(hinted.readSetupHint(false, {{"showSetupHint", true}}));
    EXPECT_TRUE(hinted.setupHint);
    EXPECT_FALSE(hinted.readSetupHint(false, {{"showSetupHint", true}}));
    // The first argument is enough by itself, with no route arguments. A fresh controller is used
    // so that the once-only rule does not interfere.
    EXPECT_TRUE(SecuritySettingsController().readSetupHint(true, {}));
}

TEST(SecuritySettingsControllerTest, DeviceRecords)
{
    // A missing list and a value that is not a list both give no devices.
    EXPECT_TRUE(SecuritySettingsController::devicesFrom(Json::object()).isEmpty());
    EXPECT_TRUE(SecuritySettingsController::devicesFrom(Json{{"devices", "none"}}).isEmpty());
    // One entry that is not an object empties the whole result: the valid record with id 1 is
    // dropped along with the 5.
    EXPECT_TRUE(SecuritySettingsController::devicesFrom(Json{{"devices", {Json{{"id", 1}}, 5}}}).isEmpty());
    const QList<Json> devices = SecuritySettingsController::devicesFrom(
        Json{{"devices", {Json{{"id", 4}, {"deviceId", "abc"}, {"deviceName", "Office"}, {"isActiveDevice", true}},
                          Json{{"deviceName", nullptr}}}}});
    // The checks below index both records, so the test has to stop here if the count differs.
    ASSERT_EQ(devices.size(), 2);
    // A numeric id comes out as text, ready to go into a path. The second record has none and
    // gives no value, which a caller must handle before naming a device to the service.
    EXPECT_EQ(SecuritySettingsController::deviceRecordId(devices[0]), QStringLiteral("4"));
    EXPECT_EQ(SecuritySettingsController::deviceRecordId(devices[1]), std::nullopt);
    EXPECT_EQ(SecuritySettingsController::deviceName(english, devices[1]), QStringLiteral("Unknown device"));
    EXPECT_EQ(SecuritySettingsController::deviceIdLine(english, devices[0]), QStringLiteral("Device ID: abc"));
    // A record with no device id shows a dash, and one with no active flag counts as inactive.
    EXPECT_EQ(SecuritySettingsController::deviceIdLine(english, devices[1]), QStringLiteral("Device ID: -"));
    EXPECT_TRUE(SecuritySettingsController::isActiveDevice(devices[0]));
    EXPECT_FALSE(SecuritySettingsController::isActiveDevice(devices[1]));
}

TEST(SecuritySettingsControllerTest, NewPinMustBeFourMatchingDigits)
{
    struct Case {
        QString first;
        QString second;
        bool accepted;
    };
    // Digits of three scripts are accepted as long as both entries are the same. The refused cases
    // after the 1234 and 1235 pair repeat the same text twice, so it is their length or their
    // characters that fails, not a mismatch.
    const QList<Case> cases = {
        {QStringLiteral("1234"), QStringLiteral("1234"), true},
        {QStringLiteral("١٢٣٤"), QStringLiteral("١٢٣٤"), true},
        {QStringLiteral("۱۲۳۴"), QStringLiteral("۱۲۳۴"), true},
        {QStringLiteral("1234"), QStringLiteral("1235"), false},
        {QStringLiteral("123"), QStringLiteral("123"), false},
        // Four characters the device would not keep as a PIN.
        {QStringLiteral("12a4"), QStringLiteral("12a4"), false},
        {QStringLiteral("12 4"), QStringLiteral("12 4"), false},
        {QStringLiteral("abcd"), QStringLiteral("abcd"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecuritySettingsController::acceptNewPin(c.first, c.second), c.accepted) << qPrintable(c.first);
}

} // namespace
} // namespace pelvora
