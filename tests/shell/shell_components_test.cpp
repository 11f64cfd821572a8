/*
 * Drives the notification bell, the quick logout, the back guard and the connectivity banner
 * against a fake service, with a navigator of the fixture's own. The fixture's dialog hook notes
 * titles and presses the acknowledge button, so a dialog needs no user. Answers are set before the
 * action that asks for them, and waitUntil covers work that no test awaits. Tests about timing
 * first set the clock to a fixed moment, then move it by hand up to and across each limit.
 */
#include "app/api/api_service.h"
#include "app/shell/app_entry_point.h"
#include "app/shell/app_top_actions.h"
#include "app/services/quick_logout.h"
#include "app/shell/connectivity_banner.h"
#include "app/shell/root_back_navigation_guard.h"
#include "app/shell/route_guards.h"
#include "app/core/app_localizer.h"

#include "shell_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::waitUntil;

// Lets a test start a logout without awaiting it and see by the flag that it ended. The context is
// taken by value, so the coroutine keeps its own QPointer, which turns null when the widget goes.
// The flag is only pointed to and has to live until the coroutine ends.
QCoro::Task<void> logoutAndNote(QPointer<QWidget> context, bool* done)
{
    co_await quickLogout(context);
    *done = true;
}

class ShellComponentsTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The cache is reached through a static call and can outlast a test, so a count from the
        // test before could otherwise be served here.
        ApiService::clearNotificationSummaryCache();
        test::useGuardedLabels(navigator);
        AppAlertService::setNavigator(&navigator);
        AppRouteObserver::instance().attach(&navigator);
        // The title is noted before the click, because the click may close the dialog. A dialog
        // without an acknowledge button has its title noted and stays as it is.
        AlertHost::setTestHook({[this](QDialog* dialog) {
            if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
                dialogTitles.append(title->text());
            if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
                QTest::mouseClick(button, Qt::LeftButton);
        }, {}});
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it goes first: a dialog opened after the fixture's
        // end would write to a list that no longer exists.
        AlertHost::clearTestHook();
        ShellTest::TearDown();
    }

    // Sets the next summary answer and empties the cache with it, since a cached summary could be
    // served in place of the new one.
    void answerSummary(const Json& body, int status = 200)
    {
        ApiService::clearNotificationSummaryCache();
        service.on("GET", QStringLiteral("/notifications/summary"), test::FakeResponse::json(body, status));
    }

    // Changes the online flag through a real probe of the fake service. The service probes at
    // most every 4 s on the clock, which also drives the banner's timers: going offline moves the
    // clock on before the probe and while it runs, when no banner timer waits, so that the way back
    // online may follow at once, without moving the clock under the banner.
    void setOnline(bool online)
    {
        service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json::object(), online ? 200 : 503));
        if (online) {
            test::await(ConnectivityService::instance().checkNow());
        } else {
            Clock::advance(4s);
            QCoro::Task<bool> probe = ConnectivityService::instance().checkNow();
            // The probe has started but its result is not in yet, so these 4 s pass before the
            // banner hears of the outage. Advanced after the await instead, they would run through
            // the banner's 2 s wait and show it in the tests of short outages.
            Clock::advance(4s);
            test::await(std::move(probe));
        }
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_EQ(ConnectivityService::instance().isOnline(), online);
    }

    Navigator navigator;
    QStringList dialogTitles;
};

TEST_F(ShellComponentsTest, TheBellShowsTheUnreadCount)
{
    // The limit lies between 99, still shown as it is, and 100, the first count shown as 99+. A
    // count of 0 gives an empty text.
    const QList<std::pair<int, QString>> badges{{0, QString()}, {1, QStringLiteral("1")}, {99, QStringLiteral("99")},
                                                {100, QStringLiteral("99+")}, {150, QStringLiteral("99+")}};
    for (const auto& [count, text] : badges)
        EXPECT_EQ(AppNotificationAction::badgeText(count), text) << count;

    signIn();
    // 7.9 tells dropping the fraction from rounding, which would give 8.
    answerSummary(Json{{"summary", {{"unreadCount", 7.9}}}});
    navigator.resize(600, 400);
    navigator.show();
    navigator.push(QStringLiteral("/home"));
    auto* bell = new AppNotificationAction(navigator.currentPage());
    bell->show();
    // The bell starts its first load by itself, so there is nothing to await and the test polls
    // the count.
    ASSERT_TRUE(waitUntil([&] { return bell->unreadCount() == 7; })) << "the fraction dropped";
    EXPECT_EQ(bell->toolTip(), loc(bell).tr(QStringLiteral("widgets_app_top_actions.003"), {{QStringLiteral("count"), QStringLiteral("7")}}));

    // Failures and answers of the wrong kind leave the count; an absent count is 0.
    for (const Json& body : {Json{{"summary", {{"unreadCount", "12"}}}}, Json{{"summary", Json::array()}}}) {
        // The count is 7 before each round. The text "12" must not be read as 12, and a list where
        // the summary object belongs must not reset the count to 0.
        answerSummary(body);
        test::await(bell->loadNotificationSummary());
        EXPECT_EQ(bell->unreadCount(), 7) << body.dump();
    }
    answerSummary(Json{{"message", "down"}}, 500);
    test::await(bell->loadNotificationSummary());
    EXPECT_EQ(bell->unreadCount(), 7);
    answerSummary(Json::object());
    test::await(bell->loadNotificationSummary());
    EXPECT_EQ(bell->unreadCount(), 0);
    EXPECT_EQ(bell->toolTip(), loc(bell).tr(QStringLiteral("widgets_app_top_actions.004")));

    // Every event of the stream loads the count again, past the summary cache.
    service.on("GET", QStringLiteral("/notifications/summary"), test::FakeResponse::json(Json{{"summary", {{"unreadCount", 150}}}}));
    // The answer of 150 was set without answerSummary, so the cache was not emptied by the test;
    // the event's own load has to get past it.
    RealtimeNotificationService::notifyNotificationsUpdated();
    ASSERT_TRUE(waitUntil([&] { return bell->unreadCount() == 150; }));

    OfflineSessionService::setOfflineMode(true);
    // The service would still answer 150, so the 0 comes from the offline mode and not from an
    // answer.
    test::await(bell->loadNotificationSummary());
    EXPECT_EQ(bell->unreadCount(), 0) << "offline shows no count";
}

TEST_F(ShellComponentsTest, TheBellOpensTheNotificationsScreenOnceAndReloadsAfter)
{
    // Plain pages: the notifications screen is not part of the route table here.
    navigator.setRouteFactory([](const QString& name, const QVariantMap&) { return new QLabel(name); });
    signIn();
    answerSummary(Json{{"summary", {{"unreadCount", 3}}}});
    navigator.resize(600, 400);
    navigator.show();
    navigator.push(QStringLiteral("/home"));
    auto* bell = new AppNotificationAction(navigator.currentPage());
    bell->show();
    ASSERT_TRUE(waitUntil([&] { return bell->unreadCount() == 3; }));

    // Offline: the information dialog and no navigation.
    OfflineSessionService::setOfflineMode(true);
    test::await(bell->openNotifications());
    EXPECT_EQ(dialogTitles, QStringList{loc(bell).tr(QStringLiteral("widgets_app_top_actions.001"))});
    EXPECT_EQ(navigator.depth(), 1);
    OfflineSessionService::setOfflineMode(false);

    // The click starts openNotifications, which stays suspended while the notifications screen is
    // open. The bell therefore remains busy and disabled until the pop further down.
    bell->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/notifications"); }));
    EXPECT_TRUE(bell->isBusy());
    EXPECT_FALSE(bell->isEnabled());
    // This call has to return at once: if it opened the screen again, the await would have no pop
    // to end it, and the depth would be 3.
    test::await(bell->openNotifications()); // busy: nothing
    EXPECT_EQ(navigator.depth(), 2);

    // A bell on the notifications screen itself does nothing.
    auto* own = new AppNotificationAction(navigator.currentPage());
    // This bell is new and not busy, so what stops it is the route of the page it sits on.
    test::await(own->openNotifications());
    EXPECT_EQ(navigator.depth(), 2);

    answerSummary(Json{{"summary", {{"unreadCount", 0}}}});
    service.clear();
    navigator.pop();
    // The pop lets the suspended call go on. The count is checked right after this wait, so the
    // reload has to be complete before the bell stops being busy.
    ASSERT_TRUE(waitUntil([&] { return !bell->isBusy(); }));
    EXPECT_TRUE(bell->isEnabled());
    EXPECT_EQ(bell->unreadCount(), 0) << "loaded again after the screen closed";

    // Without a navigator: the error dialog, and the bell usable again.
    AppAlertService::setNavigator(nullptr);
    // The title from the offline part is still in the list, and the next check compares the whole
    // list.
    dialogTitles.clear();
    test::await(bell->openNotifications());
    EXPECT_EQ(dialogTitles, QStringList{loc(bell).tr(QStringLiteral("screens_login_screen.002"))});
    EXPECT_FALSE(bell->isBusy());
}

TEST_F(ShellComponentsTest, QuickLogoutLocksATrustedDeviceAndSignsOutOtherwise)
{
    signIn();
    setPin(true);
    // The callback is what runs when the subscription is stopped. One that does nothing is enough
    // to show that it was removed.
    RealtimeNotificationService::addSubscription([]() -> QCoro::Task<void> { co_return; });
    navigator.push(QStringLiteral("/home"));
    navigator.push(QStringLiteral("/security-settings"));
    // The action is a child of the current page, so it is deleted with that page when the logout
    // replaces the routes.
    test::await(quickLogout(new QuickLogoutAction(navigator.currentPage())));
    EXPECT_EQ(RealtimeNotificationService::subscriptionCount(), 0) << "realtime stopped first";
    EXPECT_TRUE(LocalSecurityService::relockRequired()) << "locked before the unlock screen opens";
    // Both pushed routes are gone, so going back from the unlock screen cannot reach a page of the
    // session.
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("/unlock")});
    EXPECT_TRUE(fakes.secureStorage->entries.contains(SessionStore::kTokenKey)) << "the session stays";
    // No later navigation passes the lock.
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"));
    // The navigation itself goes through, but the guard inside the new page shows the unlock view
    // while a relock is still required.
    EXPECT_TRUE(navigator.currentPage()->findChild<LocalSecurityRouteGuard*>()->showsUnlock());

    // Not trusted: signed out, trust forgotten, sign-in.
    test::await(LocalSecurityService::clearTrustedState());
    // With the trust cleared above, the same call takes the other branch: it signs out, and this
    // answers its request.
    service.on("POST", QStringLiteral("/auth/logout"), test::FakeResponse::json(Json::object()));
    test::await(quickLogout(new QuickLogoutAction(navigator.currentPage())));
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("/login")});
    EXPECT_FALSE(test::await(SessionStore::isLoggedIn()));
    EXPECT_FALSE(test::await(LocalSecurityService::isTrustedDevice()));

    // A context gone on the way stops quietly.
    navigator.push(QStringLiteral("/register"));
    auto* gone = new QuickLogoutAction;
    QPointer<QWidget> context(gone);
    // Deleting the widget sets the QPointer to null, so quickLogout starts without a context and
    // has to leave the current route alone.
    delete gone;
    test::await(quickLogout(context));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/register"));
}

TEST_F(ShellComponentsTest, AQuickLogoutWhosePageGoesOnTheWayStopsQuietly)
{
    signIn();
    setPin(true);
    // The realtime service takes a second on the clock to stop; meanwhile the page is replaced.
    Clock::set(Clock::now());
    // With the clock set to a fixed moment, this delay ends only when the test advances it, so the
    // logout stays suspended for as long as the test needs.
    RealtimeNotificationService::addSubscription([] { return clockDelay(1s); });
    navigator.push(QStringLiteral("/home"));
    navigator.push(QStringLiteral("/security-settings"));
    QPointer<QWidget> button(new QuickLogoutAction(navigator.currentPage()));
    bool done = false;
    // A QCoro task starts running when it is called and here goes as far as the delay. The
    // returned task is dropped without stopping it, which is why the end is seen through the flag.
    logoutAndNote(button, &done);
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/register"));
    // The replaced page may be deleted later than the navigation, so the test waits until the
    // button is gone. Resumed earlier, the logout could still find a live context and navigate.
    ASSERT_TRUE(waitUntil([&] { return button.isNull(); }));
    EXPECT_FALSE(done);

    Clock::advance(1s);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("/register")}) << "no navigation for a page that went";
    // The PIN is set as in the trusted case, so a logout that had gone on would have locked the
    // device.
    EXPECT_FALSE(LocalSecurityService::relockRequired()) << "nothing locked";
    EXPECT_TRUE(fakes.secureStorage->entries.contains(SessionStore::kTokenKey)) << "nothing signed out";
}

TEST_F(ShellComponentsTest, BackPopsOneRouteAndNeverLeavesTheFirstScreen)
{
    QWidget window;
    auto* content = new QWidget;
    auto* holder = new QVBoxLayout(content);
    holder->addWidget(&navigator);
    // Declared after window, so it is destroyed before it and is not deleted by it as a child.
    RootBackNavigationGuard guard(content, &window);
    window.resize(400, 300);
    window.show();

    navigator.push(QStringLiteral("/login"));
    guard.handleBack();
    EXPECT_EQ(navigator.depth(), 1) << "the first screen stays";
    navigator.push(QStringLiteral("/register"));
    navigator.push(QStringLiteral("/forgot-password"));
    // Three routes are open. If more than one widget acted on this key on its way up, fewer than
    // two would be left.
    QKeyEvent altLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QCoreApplication::sendEvent(navigator.currentPage(), &altLeft);
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/login"), QStringLiteral("/register")}))
        << "exactly one route popped";
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QCoreApplication::sendEvent(navigator.currentPage(), &back);
    EXPECT_EQ(navigator.depth(), 1);

    // The required-update screen cannot be left by going back.
    navigator.push(QStringLiteral("/register"));
    (new ForcedUpdateScreen(AppUpdateRequirement{}, [] {}, navigator.currentPage()))->show();
    // The update screen is a child of the page and not a route, so the depth of 2 has to stay. The
    // guard must not stay busy either after a back it refused.
    guard.handleBack();
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_FALSE(guard.isBusy());
    // The layout made the fixture's navigator a child of content, and a parent deletes its
    // children, which must not happen to a member. The checks above use EXPECT, so a failed one
    // still gets here; an ASSERT would return before the navigator is detached.
    holder->removeWidget(&navigator);
    navigator.setParent(nullptr);
}

TEST_F(ShellComponentsTest, TheConnectivityBannerWaitsTwoSecondsAndSaysWhenTheConnectionIsBack)
{
    Clock::set(Clock::now());
    // The host is never shown, so the checks ask isBannerVisible: QWidget::isVisible stays false
    // for a child of a hidden parent.
    QWidget host;
    host.resize(900, 600);
    GlobalConnectivityBanner banner(&host);
    EXPECT_TRUE(banner.testAttribute(Qt::WA_TransparentForMouseEvents)) << "never takes pointer input";
    EXPECT_FALSE(banner.isBannerVisible());

    // A short outage shows nothing, not even on return.
    setOnline(false);
    Clock::advance(1500ms);
    drainEvents();
    EXPECT_FALSE(banner.isBannerVisible());
    setOnline(true);
    EXPECT_FALSE(banner.isBannerVisible());
    // 1.5 s and this 1 s make 2.5 s since the outage, past the 2 s at which a wait that was not
    // called off would show the banner.
    Clock::advance(1s);
    drainEvents();
    EXPECT_FALSE(banner.isBannerVisible()) << "the return called the offline banner off";
    EXPECT_FALSE(banner.offlineShown());

    // A longer one shows the offline banner, then the restored one for 3 s.
    setOnline(false);
    // 1999 ms is the last moment without a banner, and the 1 ms below completes the 2 s.
    Clock::advance(1999ms);
    drainEvents();
    EXPECT_FALSE(banner.isBannerVisible());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return banner.isBannerVisible(); }));
    EXPECT_FALSE(banner.showsRestoredLook());
    EXPECT_TRUE(banner.text().startsWith(loc(&banner).tr(QStringLiteral("main.002"))));
    setOnline(true);
    // Checked without a wait: the change to the restored look has to come with the probe's result.
    EXPECT_TRUE(banner.isBannerVisible());
    EXPECT_TRUE(banner.showsRestoredLook());
    EXPECT_EQ(banner.text(), loc(&banner).tr(QStringLiteral("main.004")) + QStringLiteral(" - ") +
                                 loc(&banner).tr(QStringLiteral("main.005")));
    // The same way to the limit: 2999 ms still shows the restored banner, and 1 ms more ends its 3
    // s.
    Clock::advance(2999ms);
    drainEvents();
    EXPECT_TRUE(banner.isBannerVisible());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !banner.isBannerVisible(); }));

    // Once an outage was shown, even a brief one ends with the restored banner.
    setOnline(false);
    // 300 ms is well under the 2 s, so the offline banner does not appear. What differs from the
    // first short outage is that this banner has shown one before.
    Clock::advance(300ms);
    drainEvents();
    EXPECT_FALSE(banner.isBannerVisible());
    setOnline(true);
    EXPECT_TRUE(banner.isBannerVisible());
    EXPECT_TRUE(banner.showsRestoredLook());

    // A banner made while offline shows at once.
    setOnline(false);
    // The clock does not move after the outage is known, so this second banner must take the state
    // when it is built and not start a 2 s wait.
    GlobalConnectivityBanner late(&host);
    EXPECT_TRUE(late.isBannerVisible());
    // Leaves the shared connectivity service online when the test ends.
    setOnline(true);
}

} // namespace
} // namespace pelvora
