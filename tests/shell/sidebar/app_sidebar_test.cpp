/*
 * Runs the real sidebar widget against a fake server and a navigator owned by the fixture, from
 * its first user load to clicks on its entries. A test usually stores a signed-in user, builds a
 * sidebar, waits for the load to end and then reads what the menu shows or clicks it. The refresh
 * clock, offline mode, language, shell chrome, log-out action and registered navigator are shared
 * by the whole process, so the fixture sets or clears them around the tests. Time moves by the
 * test clock, so the refresh limit is checked without waiting.
 */
#include "app/shell/sidebar/app_sidebar.h"

#include "api/service_test_fixture.h"
#include "app/services/offline_session_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/services/navigator.h"
#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// Serves both as the stored user and as the server's answer, so by default a refresh brings
// nothing new. The name, username and approved status feed the header, the handle and the badge
// that the tests read.
const Json kAdmin = {{"id", 2},
                     {"role", "admin"},
                     {"fullName", "Lina Haddad"},
                     {"username", "lina.admin"},
                     {"transferVerificationStatus", "approved"},
                     {"balance", 1250.5},
                     {"permissions",
                      {{"canManageUsers", true},
                       {"canViewCustomers", true},
                       {"canManageSystemSettings", true},
                       {"canReviewTopups", true},
                       {"canViewBalance", true},
                       {"canViewTransactions", true}}}};

class AppSidebarTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the lines below already use its server.
        ServiceTest::SetUp();
        // The time of the last refresh is shared by all sidebars. Left over from an earlier test,
        // it could keep the first sidebar here from asking the server.
        AppSidebar::resetRefreshClockForTesting();
        OfflineSessionService::setOfflineMode(false);
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", kAdmin}}));
        // Each route becomes an empty scaffold titled with its name, so a click can push any entry
        // without building the real screen.
        navigator.setRouteFactory([](const QString& name, const QVariantMap&) -> QWidget* {
            auto* page = new PageScaffold;
            page->setTitle(name);
            return page;
        });
        AppAlertService::setNavigator(&navigator);
        // Gives the scaffolds their drawer. drawerFor answers null from 1100 wide, so whether a
        // page has a drawer depends on the width.
        PageScaffold::setShellChrome({{}, [](QWidget* page, const QString&) -> QWidget* {
                                          return AppSidebar::drawerFor(page);
                                      }});
    }

    void TearDown() override
    {
        AlertHost::clearTestHook();
        // The navigator is a member of the fixture and dies after this method, so the service must
        // let go of its pointer here.
        AppAlertService::setNavigator(nullptr);
        PageScaffold::setShellChrome({});
        // The log-out test's action refers to locals of its body, which end with the body, so the
        // action must not stay for the next test.
        AppSidebar::setLogoutAction({});
        OfflineSessionService::setOfflineMode(false);
        // A test here switches to English, while the log-out test expects to start in Arabic.
        testonly::resetAppLocaleService();
        ServiceTest::TearDown();
    }

    // Runs the event loop until the sidebar's first user load has finished.
    static void waitForLoad(const AppSidebar& sidebar)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(waitUntil([&] { return sidebar.hasLoadedUser(); }));
        drainEvents(); // the redraw it may have asked for
    }

    // Counts from the start of the test, so the tests compare totals: 1 after the first refresh, 2
    // after the second.
    qsizetype userRefreshes() { return server->requestsTo("GET", "/auth/me").size(); }

    // Gives the first entry with this route, since a route may stand in two sections, or an empty
    // item whose widget is null when there is none. The result is a copy: its flags don't follow a
    // later redraw, so ask again after one.
    static AppSidebar::ShownItem item(const AppSidebar& sidebar, const QString& route)
    {
        for (const auto& shown : sidebar.shownItems())
            if (shown.route == route)
                return shown;
        return {};
    }

    Navigator navigator;
};

TEST_F(AppSidebarTest, PinnedFrom1100WideDrawerBelow)
{
    QWidget window;
    // Both sides of the limit: 1100 is already pinned and gets no drawer, 1099 gets one.
    window.resize(1100, 700);
    EXPECT_TRUE(AppSidebar::usesPersistentNavigation(&window));
    EXPECT_EQ(AppSidebar::drawerFor(&window), nullptr);
    window.resize(1099, 700);
    EXPECT_FALSE(AppSidebar::usesPersistentNavigation(&window));
    // Declared after the window, so it is destroyed first and can't be deleted a second time as
    // the window's child.
    std::unique_ptr<AppSidebar> drawer(AppSidebar::drawerFor(&window, QStringLiteral("/subscriptions")));
    ASSERT_NE(drawer, nullptr);
    EXPECT_FALSE(drawer->isPersistent());
    EXPECT_EQ(drawer->currentRouteName(), QStringLiteral("/subscriptions"));
    // A page 480 wide gets a drawer of 360; one pixel less already makes the drawer narrower.
    EXPECT_EQ(AppSidebar::drawerWidthFor(480), 360);
    EXPECT_LT(AppSidebar::drawerWidthFor(479), 360);
}

TEST_F(AppSidebarTest, OneUserRefreshPerMinuteAcrossSidebars)
{
    // The stored user has no name, so the name in the header can only come from the server's
    // answer.
    signIn(QStringLiteral("t1"), Json{{"id", 2}, {"role", "admin"}});
    // A fixed time makes the steps below exactly 30 s and 60 s after the first refresh.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 6 / 1)));
    AppSidebar first(true);
    waitForLoad(first);
    EXPECT_EQ(userRefreshes(), 1);
    EXPECT_EQ(first.shownHeaderName(), QStringLiteral("Lina Haddad")) << "the refreshed user is shown";

    Clock::advance(30s);
    AppSidebar second(false);
    waitForLoad(second);
    EXPECT_EQ(userRefreshes(), 1) << "30 s later the current user is only read";
    EXPECT_EQ(second.shownHeaderName(), QStringLiteral("Lina Haddad"));

    // 30 s + 30 s = 60 s since the only request so far, and the limit itself counts as due. The
    // second sidebar's plain read must not restart the minute, or this one would be only 30 s into
    // it.
    Clock::advance(30s);
    AppSidebar third(false);
    waitForLoad(third);
    EXPECT_EQ(userRefreshes(), 2) << "60 whole seconds after the last one";
}

TEST_F(AppSidebarTest, RedrawsOnlyWhenTheComparedFieldsChange)
{
    signIn(QStringLiteral("t1"), kAdmin);
    AppSidebar sidebar(true);
    // Connected before the event loop runs, so a redraw caused by the load can't be missed.
    QSignalSpy redraws(&sidebar, &AppSidebar::menuRebuilt);
    waitForLoad(sidebar);
    EXPECT_EQ(redraws.count(), 0) << "the same user keeps the shown menu";
    EXPECT_EQ(sidebar.shownBadge(), QStringLiteral("الحساب موثق"));
    EXPECT_EQ(sidebar.shownHandle(), QStringLiteral("@lina.admin"));

    Json demoted = kAdmin;
    demoted["permissions"] = Json{{"canViewBalance", true}};
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", demoted}}));
    // Without this the next sidebar would still be inside the minute and would show the stored
    // user with the old permissions.
    AppSidebar::resetRefreshClockForTesting();
    AppSidebar fresh(true);
    waitForLoad(fresh);
    EXPECT_EQ(item(fresh, "/admin-customers").widget, nullptr) << "the new permissions apply";
    // An entry that stays shows that the menu was filled, not merely empty.
    EXPECT_NE(item(fresh, "/notifications").widget, nullptr);
}

TEST_F(AppSidebarTest, AFailedRefreshShowsTheStoredUser)
{
    signIn(QStringLiteral("t1"), kAdmin);
    // The load must count as finished on an error too, or waitForLoad would run into its limit.
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"message", "down"}}, 500));
    AppSidebar sidebar(false);
    waitForLoad(sidebar);
    EXPECT_EQ(sidebar.shownHeaderName(), QStringLiteral("Lina Haddad"));
    EXPECT_NE(item(sidebar, "/admin-dashboard").widget, nullptr);
}

TEST_F(AppSidebarTest, HomeOnTheEntryScreenOnlyClosesTheDrawer)
{
    signIn(QStringLiteral("t1"), kAdmin);
    QWidget window;
    // Below 1100, so the pushed page gets a drawer instead of a pinned sidebar.
    window.resize(900, 700);
    auto* layout = new QHBoxLayout(&window);
    // The layout makes the window the navigator's parent, which is undone at the end of the test.
    layout->addWidget(&navigator);
    window.show();
    ASSERT_TRUE(navigator.push(QStringLiteral("/app-shell")));
    auto* page = qobject_cast<PageScaffold*>(navigator.currentPage());
    ASSERT_TRUE(page && page->hasDrawer());
    page->openDrawer();
    auto* drawer = page->findChild<AppSidebar*>();
    ASSERT_NE(drawer, nullptr);
    waitForLoad(*drawer);
    EXPECT_EQ(drawer->currentRouteName(), QStringLiteral("/app-shell"));

    // The entry screen counts as home although its route is /app-shell, so the click must not put
    // /home on top of it.
    QTest::mouseClick(item(*drawer, "/home").widget, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !drawer->isVisible(); }));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/app-shell"}));

    page->openDrawer();
    QTest::mouseClick(item(*drawer, "/admin-customers").widget, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2; }));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/app-shell", "/admin-customers"}));
    EXPECT_FALSE(drawer->isVisible()) << "the drawer closes before the push";
    // The window would delete its children when it goes out of scope, and the navigator is a
    // fixture member, not a heap object. It has to leave the window first.
    layout->removeWidget(&navigator);
    navigator.setParent(nullptr);
}

TEST_F(AppSidebarTest, TheCurrentItemOfThePinnedSidebarDoesNothing)
{
    signIn(QStringLiteral("t1"), kAdmin);
    ASSERT_TRUE(navigator.push(QStringLiteral("/home")));
    AppSidebar sidebar(true, QStringLiteral("/home"));
    sidebar.resize(340, 900);
    sidebar.show();
    waitForLoad(sidebar);
    const auto home = item(sidebar, "/home");
    EXPECT_TRUE(home.current);
    EXPECT_FALSE(item(sidebar, "/balance").current);
    QTest::mouseClick(home.widget, Qt::LeftButton);
    // There is nothing to wait for when a click does nothing; running the queued events gives a
    // wrong push the chance to show up.
    drainEvents();
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home"}));
    EXPECT_TRUE(sidebar.isVisible());

    // The counterpart to the click above: another entry does navigate, though the sidebar is not
    // inside the navigator.
    QTest::mouseClick(item(sidebar, "/balance").widget, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return navigator.depth() == 2; }));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home", "/balance"}));
}

TEST_F(AppSidebarTest, OfflineShowsTheScanWorkspaceAndTheLanguageSection)
{
    signIn(QStringLiteral("t1"), kAdmin);
    AppSidebar sidebar(true, QStringLiteral("/scan-card-offline"));
    test::setInterfaceLanguage(&sidebar, "en");
    waitForLoad(sidebar);
    // The full menu first, so that the single entry below is clearly due to offline mode.
    EXPECT_GT(sidebar.shownItems().size(), 10);
    // No events run between the switch and the checks, so the shown menu has to follow before this
    // call returns.
    OfflineSessionService::setOfflineMode(true);
    EXPECT_EQ(sidebar.shownSectionTitles(), QStringList({"Scan workspace", "Language"}));
    ASSERT_EQ(sidebar.shownItems().size(), 1);
    EXPECT_EQ(sidebar.shownItems()[0].route, QStringLiteral("/home"));
    EXPECT_FALSE(sidebar.shownItems()[0].unavailable);
    EXPECT_NE(sidebar.languageItem(), nullptr);
    EXPECT_NE(sidebar.logoutItem(), nullptr);
}

TEST_F(AppSidebarTest, LanguageAndSecureLogout)
{
    signIn(QStringLiteral("t1"), kAdmin);
    // The language has to be loaded before the sidebar draws its labels, as the checks below start
    // from Arabic.
    test::await(AppLocaleService::instance().init());
    ASSERT_TRUE(AppLocaleService::instance().isArabic());
    int logouts = 0;
    bool visibleAtLogout = true;
    AppSidebar sidebar(true);
    sidebar.resize(340, 900);
    sidebar.show();
    waitForLoad(sidebar);
    QPointer<AppSidebar> watched(&sidebar);
    struct Logout {
        // A static function, not a coroutine lambda with captures: its parameters live in the
        // coroutine's own frame, while captures would live in a lambda object that may be gone
        // sooner.
        static QCoro::Task<void> run(QPointer<QWidget> context, int* count, bool* visible)
        {
            // A context that is already gone counts as not visible, so the check at the end also
            // proves that the sidebar was still alive.
            ++*count;
            *visible = context && context->isVisible();
            co_return;
        }
    };
    AppSidebar::setLogoutAction([&](QPointer<QWidget> context) { return Logout::run(context, &logouts, &visibleAtLogout); });

    // The item names both languages, the shown one first.
    const auto languageLabel = [&] {
        // Looked up on each call, because the change of language draws the menu again and an item
        // kept from before might be stale.
        auto* item = qobject_cast<QAbstractButton*>(sidebar.languageItem());
        return item ? item->text() : QString();
    };
    EXPECT_EQ(languageLabel(), QStringLiteral("العربية / الإنجليزية"));
    QTest::mouseClick(sidebar.languageItem(), Qt::LeftButton);
    // The language section stands last, so its English title tells that the redraw is done and the
    // label can be read.
    ASSERT_TRUE(waitUntil([&] { return sidebar.shownSectionTitles().last() == QStringLiteral("Language"); }))
        << "the menu is drawn again in English";
    EXPECT_FALSE(AppLocaleService::instance().isArabic());
    EXPECT_EQ(languageLabel(), QStringLiteral("English / العربية"));

    QTest::mouseClick(sidebar.logoutItem(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    EXPECT_TRUE(visibleAtLogout) << "the pinned sidebar stays";
}

// A label longer than its row wraps onto a second line and the row grows to hold it: no entry of
// the pinned menu is cut, in either language.
TEST_F(AppSidebarTest, LongLabelsWrapAndEveryEntryIsWhole)
{
    Json user = kAdmin;
    // These rights add entries to the admin's menu, so that more labels are measured.
    for (const char* right : {"canViewExternalTransfers", "canAccessStoreManagement", "canManageCardPrintRequests", "canReviewDevices"})
        user["permissions"][right] = true;
    // Served and stored alike, so the refresh doesn't change the menu while it is measured.
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", user}}));
    signIn(QStringLiteral("t1"), user);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        QWidget window;
        window.resize(1280, 720);
        auto* pinned = new AppSidebar(true, QStringLiteral("/home"), &window);
        test::setInterfaceLanguage(&window, language);
        // Wrapping depends on the width, so the sidebar gets the one it has when pinned.
        pinned->setGeometry(0, 0, AppSidebar::persistentWidth, 720);
        window.show();
        waitForLoad(*pinned);
        drainEvents();
        int wrapped = 0;
        for (const AppSidebar::ShownItem& shown : pinned->shownItems()) {
            EXPECT_FALSE(shown.textCut) << shown.label.toStdString() << " is cut";
            // A row of one line is about the minimum height; the 4 pixels of slack keep small
            // differences from counting as a second line.
            if (shown.widget->height() > AppSidebar::itemMinHeight + 4)
                ++wrapped;
        }
        if (language == QLatin1String("en")) {
            // Makes sure this entry is in the menu, so the loop above did measure it.
            EXPECT_TRUE(item(*pinned, QStringLiteral("/maintenance-management")).widget);
            EXPECT_GE(wrapped, 2) << "the longest English labels take two lines";
        }
    }
}

TEST_F(AppSidebarTest, Screenshots)
{
    signIn(QStringLiteral("t1"), kAdmin);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        AppSidebar pinned(true, QStringLiteral("/admin-customers"));
        test::setInterfaceLanguage(&pinned, language);
        waitForLoad(pinned);
        // Saves one picture per language, named sidebar_pinned_ar and sidebar_pinned_en.
        test::saveCheckedScreenshot(&pinned, QStringLiteral("sidebar_pinned_") + language, QSize(340, 900));
    }
}

} // namespace
} // namespace pelvora
