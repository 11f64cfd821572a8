/*
 * Draws the shell's screens once in Arabic and once in English and passes each picture to
 * saveCheckedScreenshot under a name built from the case and the language. The language goes to
 * the locale service first, and widgets shown without the root view are also given it directly.
 * Whatever a picture depends on, such as the text scale, the sign-in or a failing health probe, is
 * set before its widget is built. Cases whose content arrives later wait for it before they save.
 */
#include "app/core/app_locale_service.h"
#include "app/shell/app_entry_point.h"
#include "app/shell/app_root.h"
#include "app/shell/app_top_actions.h"
#include "app/shell/connectivity_banner.h"
#include "app/shell/desktop_sidebar_shell.h"
#include "app/shell/entry_point.h"
#include "app/shell/splash_screen.h"

#include "shell_fixture.h"
#include "support/layout_check.h"
#include "support/screenshot.h"

#include <QHBoxLayout>

namespace pelvora {
namespace {

class ShellScreenshots : public test::ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    QString language() const { return QString::fromLatin1(GetParam()); }
    // With the parameter "ar", name("splash") gives shell_splash_ar, so the two languages of a
    // case get different names.
    QString name(const char* what) const { return QStringLiteral("shell_%1_%2").arg(QLatin1String(what), language()); }

    void useLanguage()
    {
        // Awaited, so the change of locale has ended before the caller builds a widget.
        test::await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(language())));
    }

    // The root view 1280 wide on the security settings, the menu pinned beside them.
    void shootShell(const char* what)
    {
        useLanguage();
        onboardingSeen();
        signIn(user(Json::object(), Json{{"fullName", "Rami Haddad"}}));
        test::await(SessionStore::token());
        shell::installApplicationServices();
        AppRoot root;
        root.resize(1280, 720);
        root.show();
        // The root puts up a first page by itself after show. Waiting for depth 1 makes the
        // settings page land on top of it as the second route.
        ASSERT_TRUE(test::waitUntil([&] { return root.navigator()->depth() == 1; }));
        root.navigator()->push(QStringLiteral("/security-settings"));
        ASSERT_TRUE(test::waitUntil([&] { return root.sidebarShell()->isPinned(); }));
        test::saveCheckedScreenshot(&root, name(what));
    }
};

TEST_P(ShellScreenshots, Splash)
{
    useLanguage();
    Clock::set(Clock::now()); // its spinner stands still on the first frame
    SplashScreen splash;
    test::setInterfaceLanguage(&splash, language());
    test::saveCheckedScreenshot(&splash, name("splash"), QSize(1280, 720));
}

TEST_P(ShellScreenshots, RequiredUpdate)
{
    useLanguage();
    ForcedUpdateScreen screen(AppUpdateRequirement{QStringLiteral("1.0.24"), QStringLiteral("1.2.0"), QStringLiteral("1.3.1"),
                                                   QStringLiteral("https://example.com/pelvora"), true},
                              [] {});
    test::setInterfaceLanguage(&screen, language());
    test::saveCheckedScreenshot(&screen, name("forced_update"), QSize(1280, 720));
}

TEST_P(ShellScreenshots, ShellAt1280Wide) { shootShell("at_1280"); }

// The largest text the pages allow; the banner's text follows the system's size as it is.
TEST_P(ShellScreenshots, ShellWithTheSystemsTextAtTwice)
{
    fakes.systemTextScale->value = 2.0;
    // shootShell does not wait for a banner, so the outage has to be known before it builds the
    // root: the probe gets a 503 and is awaited here.
    service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    shootShell("at_1280_text_2");
}

TEST_P(ShellScreenshots, TopActionsAndOfflineBanner)
{
    useLanguage();
    signIn();
    service.on("GET", QStringLiteral("/notifications/summary"),
               test::FakeResponse::json(Json{{"summary", {{"unreadCount", 150}}}}));
    service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    QWidget frame;
    test::setInterfaceLanguage(&frame, language());
    frame.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&frame);
    row->addStretch(1);
    auto* bell = new AppNotificationAction(&frame);
    row->addWidget(bell);
    row->addWidget(new QuickLogoutAction(&frame));
    row->setAlignment(Qt::AlignTop);
    // Declared after frame, so it is destroyed first and leaves its parent's child list. In the
    // other order frame would delete an object that lives on the stack.
    GlobalConnectivityBanner banner(&frame);
    frame.resize(720, 200);
    frame.show();
    // The count comes with an answer of the service, so the picture waits for it as well as for
    // the banner. The bell draws 150 as 99+.
    ASSERT_TRUE(test::waitUntil([&] { return bell->unreadCount() == 150 && banner.isBannerVisible(); }));
    test::saveCheckedScreenshot(&frame, name("top_actions_offline_banner"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellScreenshots, ::testing::Values("ar", "en"));

} // namespace
} // namespace pelvora
