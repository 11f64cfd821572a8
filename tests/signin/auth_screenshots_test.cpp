// Pictures of the sign-in, registration, code, unlock and security screens in Arabic and English,
// saved into the build's screenshots/ folder for review.
#include "app/signin/device_unlock_screen.h"
#include "app/signin/otp_verification_screen.h"
#include "app/signin/security_settings_screen.h"
#include "app/core/app_locale_service.h"

#include "signin/auth_screen_fixture.h"
#include "tests/support/biometrics.h"
#include "support/layout_check.h"

#include <QCheckBox>

namespace pelvora {
namespace {

using test::FakeResponse;

// Puts the real screens into a filled-in state and saves a picture of each, once for each language
// parameter. The language is set before the base fixture starts and the locale service is reset
// after the base teardown, so the order in SetUp and TearDown matters. Within a test the screens
// follow one another on the same navigator, and each picture goes through one helper that adds the
// language to its name.
class AuthScreenshotTest : public test::AuthScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        language = QString::fromLatin1(GetParam());
        // Screens take the application's language when the route table builds them.
        fakesForLocale = test::installFakePlatform();
        // Awaited so that the change is finished before the base SetUp runs.
        test::await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(language)));
        AuthScreenTest::SetUp();
    }
    void TearDown() override
    {
        AuthScreenTest::TearDown();
        // The locale service is a shared instance, so a language left in it would carry over to
        // the next test in the process.
        testonly::resetAppLocaleService();
    }

    void shoot(const QString& name, QSize size = QSize(1180, 800))
    {
        // The suffix keeps the two runs apart: "login" becomes login_ar in one and login_en in the
        // other.
        test::saveCheckedScreenshot(window.get(), name + QLatin1Char('_') + language, size);
    }

    // A member, so the platform installed for the locale change lives as long as the fixture. The
    // tests configure fakes, not this one.
    test::FakePlatform fakesForLocale;
};

TEST_P(AuthScreenshotTest, SignInScreens)
{
    server->on("GET", "/app/contact-info", FakeResponse::json({{"contact", {{"supportWhatsapp", "970599000000"}}}}));
    open(QStringLiteral("/login"));
    field(QStringLiteral("identifierField"))->setText(QStringLiteral("sama.store"));
    field(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-pass"));
    shoot(QStringLiteral("login"));
    shoot(QStringLiteral("login_narrow"), QSize(430, 860));

    navigator->pushReplacement(QStringLiteral("/login-offline"));
    shoot(QStringLiteral("login_offline"), QSize(1180, 720));

    navigator->pushReplacement(QStringLiteral("/register"));
    // The field may not exist yet while this polls, so the null check has to come before
    // isVisible.
    waitUntil([this] { return find(QStringLiteral("fullNameField")) && find(QStringLiteral("fullNameField"))->isVisible(); });
    field(QStringLiteral("fullNameField"))->setText(language == QLatin1String("ar") ? QStringLiteral("متجر سما")
                                                                                   : QStringLiteral("Sama Store"));
    field(QStringLiteral("whatsappField"))->setText(QStringLiteral("0599123456"));
    find<QCheckBox>(QStringLiteral("termsBox"))->setChecked(true);
    shoot(QStringLiteral("register"), QSize(1000, 820));

    OtpVerificationArguments args;
    args.purpose = QStringLiteral("register");
    args.fullName = QStringLiteral("Sama");
    args.whatsapp = QStringLiteral("970599123456");
    args.pendingRegistrationId = QStringLiteral("reg-1");
    args.initialMessage = language == QLatin1String("ar") ? QStringLiteral("تم إرسال الرمز إلى رقم واتساب الخاص بك.")
                                                          : QStringLiteral("The code was sent to your WhatsApp number.");
    // Built straight from its arguments, so no registration request has to be answered first.
    navigator->pushReplacementPage(new OtpVerificationScreen(args));
    field(QStringLiteral("codeField"))->setText(QStringLiteral("4821"));
    shoot(QStringLiteral("otp_verification"));

    navigator->pushReplacement(QStringLiteral("/forgot-password"));
    field(QStringLiteral("nationalIdField"))->setText(QStringLiteral("401234567"));
    field(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-05-17"));
    field(QStringLiteral("phoneField"))->setText(QStringLiteral("599123456"));
    shoot(QStringLiteral("forgot_password"), QSize(1000, 1400));
}

TEST_P(AuthScreenshotTest, UnlockAndSecurityScreens)
{
    signIn();
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    test::await(LocalSecurityService::markDeviceTrusted(QStringLiteral("sama")));
    // With false the prompt fails and the unlock screen stays up; a passed prompt would leave the
    // route.
    test::turnOnBiometrics(fakes, false);
    auto* unlock = qobject_cast<DeviceUnlockScreen*>(open(QStringLiteral("/unlock")));
    ASSERT_TRUE(unlock);
    // Waits until the automatic prompt has come and gone, so the picture does not catch the busy
    // state.
    waitUntil([&] { return fakes.localAuthentication->prompts.size() == 1 && !unlock->controller().busy; });
    // Two digits only, because the fourth one starts the PIN check.
    field(QStringLiteral("pinField"))->setText(QStringLiteral("12"));
    shoot(QStringLiteral("device_unlock"), QSize(1000, 800));

    // The second device has no isActiveDevice entry, so the list shows both kinds of row.
    server->on("GET", "/auth/devices",
               FakeResponse::json({{"devices",
                                    {{{"id", 1}, {"deviceId", "8f3a2c10"}, {"deviceName", "Windows device - 8f3a2c10"},
                                      {"isActiveDevice", true}},
                                     {{"id", 2}, {"deviceId", "b71e99d4"}, {"deviceName", "Front desk laptop"}}}}}));
    navigator->pushNamedAndRemoveUntil(SecuritySettingsScreen::routeName, {{"showSetupHint", true}});
    auto* screen = qobject_cast<SecuritySettingsScreen*>(navigator->currentPage());
    ASSERT_TRUE(screen);
    waitUntil([screen] { return !screen->controller().loading; });
    expectDialogs(1);
    shoot(QStringLiteral("security_settings_setup_warning"), QSize(1180, 880));
    // Looked up from the window, not from the page. The hint has to be answered before the screen
    // can be pictured without it.
    click(window->findChild<QWidget*>(QStringLiteral("setUpNowButton")));
    shoot(QStringLiteral("security_settings"), QSize(1180, 880));
    screen->selectTab(SecuritySettingsScreen::OverviewTab);
    shoot(QStringLiteral("security_settings_overview"), QSize(1180, 880));
    screen->selectTab(SecuritySettingsScreen::DevicesTab);
    shoot(QStringLiteral("security_settings_devices"), QSize(1180, 880));
    shoot(QStringLiteral("security_settings_devices_narrow"), QSize(430, 860));
}

// The generator names the runs after the language, such as SignInScreens/ar, in place of the
// default index.
INSTANTIATE_TEST_SUITE_P(Languages, AuthScreenshotTest, ::testing::Values("ar", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace pelvora
