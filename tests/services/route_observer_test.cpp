/*
 * Checks what AppRouteObserver learns from an attached Navigator: the current route name, a merged
 * change signal and the callbacks for route-aware screens. The current name is updated within the
 * navigating call, while the changed signal waits for a later event loop turn. The last test
 * covers pushAndWait(), whose coroutine resumes when its route has left the stack. The observer is
 * a singleton, so the fixture attaches its own navigator before the first push and resets the
 * observer at the end.
 */
#include "app/services/app_route_observer.h"
#include "app/services/navigator.h"

#include "support/async.h"
#include "support/wait.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::drainEvents;
using test::waitUntil;

class RouteObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The builder may answer with another name than the one requested, and the navigator and
        // the observer are both expected to use the name it returns.
        navigator.setRouteBuilder([](const QString& name, const QVariantMap&) {
            // Names outside the little table open the entry route, as the real table does.
            const bool known = name.startsWith(QLatin1String("/k"));
            const QString routeName = known ? name : QStringLiteral("/app-shell");
            return Navigator::BuiltRoute{routeName, new QLabel(routeName)};
        });
        AppRouteObserver::instance().attach(&navigator);
    }
    // Runs before the navigator member is destroyed, so the singleton is reset while the navigator
    // it was attached to still exists.
    void TearDown() override { AppRouteObserver::instance().resetForTesting(); }

    Navigator navigator;
};

TEST_F(RouteObserverTest, RecordsTheRouteBuiltAndNotifiesOncePerTurn)
{
    AppRouteObserver& observer = AppRouteObserver::instance();
    EXPECT_EQ(observer.currentRouteName(), std::nullopt) << "none before the first route";
    QSignalSpy changed(&observer, &AppRouteObserver::changed);

    // "/" does not begin with "/k", so the builder answers with "/app-shell".
    navigator.push(QStringLiteral("/"));
    EXPECT_EQ(observer.currentRouteName(), QStringLiteral("/app-shell"));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/app-shell")) << "the route takes the built name";
    navigator.push(QStringLiteral("/k1"));
    navigator.push(QStringLiteral("/k2"));
    EXPECT_EQ(changed.count(), 0) << "listeners never hear inside the turn of the change";
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    drainEvents();
    // Three pushes in the same turn are merged into one signal, and a listener then reads just the
    // final name, "/k2".
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(observer.currentRouteName(), QStringLiteral("/k2"));

    navigator.pop();
    EXPECT_EQ(observer.currentRouteName(), QStringLiteral("/k1"));
    navigator.pushReplacement(QStringLiteral("/k3"));
    EXPECT_EQ(observer.currentRouteName(), QStringLiteral("/k3"));
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/k4"));
    EXPECT_EQ(observer.currentRouteName(), QStringLiteral("/k4")) << "after clearing, the new route is on top";
    // The pop, the replacement and the clearing again share one turn, so they add a single signal
    // to the first.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
}

TEST_F(RouteObserverTest, RouteAwareScreensHearAboutTheirOwnRoute)
{
    struct Screen : RouteAware {
        QStringList events;
        void didPush() override { events << QStringLiteral("push"); }
        void didPopNext() override { events << QStringLiteral("popNext"); }
        void didPushNext() override { events << QStringLiteral("pushNext"); }
        void didPop() override { events << QStringLiteral("pop"); }
    } screen;

    navigator.push(QStringLiteral("/k1"));
    auto* inside = new QWidget(navigator.currentPage());
    // The screen is tied to the route of the page that contains this widget, here "/k1".
    AppRouteObserver::instance().subscribe(&screen, inside);
    EXPECT_EQ(screen.events, QStringList{QStringLiteral("push")}) << "subscribed while on top";
    navigator.push(QStringLiteral("/k2"));
    navigator.pop();
    navigator.pop(); // the last route stays
    // Covering "/k1" gives pushNext, uncovering it gives popNext, and the refused pop gives
    // nothing. Replacing "/k1" takes it off the stack, which the screen hears as pop.
    navigator.pushReplacement(QStringLiteral("/k3"));
    EXPECT_EQ(screen.events, QStringList({QStringLiteral("push"), QStringLiteral("pushNext"), QStringLiteral("popNext"),
                                          QStringLiteral("pop")}));
    // The screen is a local object, so it has to be unsubscribed before it goes out of scope.
    AppRouteObserver::instance().unsubscribe(&screen);
}

TEST_F(RouteObserverTest, PushAndWaitEndsWhenTheRouteLeaves)
{
    navigator.push(QStringLiteral("/k1"));
    bool done = false;
    struct Waiter {
        // A static function keeps both pointers as parameters in the coroutine frame, where they
        // survive the suspension; the captures of a temporary lambda would not.
        static QCoro::Task<void> run(Navigator* navigator, bool* done)
        {
            co_await navigator->pushAndWait(QStringLiteral("/k2"));
            *done = true;
        }
    };
    // The coroutine runs at once up to its first suspension, so "/k2" is on top when the call
    // returns. The returned task is dropped and the flag alone tells when it has finished.
    Waiter::run(&navigator, &done);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/k2"));
    navigator.push(QStringLiteral("/k3"));
    drainEvents();
    EXPECT_FALSE(done) << "covered is not gone";
    // Removes "/k3" and then "/k2", and the second removal ends the wait.
    navigator.popUntil(QStringLiteral("/k1"));
    ASSERT_TRUE(waitUntil([&] { return done; }));

    // A route removed with the whole stack ends its wait too.
    done = false;
    Waiter::run(&navigator, &done);
    // Here "/k2" disappears together with "/k1" beneath it, without having been popped by name.
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/k9"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

} // namespace
} // namespace pelvora
