#include "app/shell/app_entry_point.h"
#include "app/shell/app_lifecycle_shell.h"
#include "app/shell/home/home_screen.h"
#include "app/shell/route_guards.h"

#include "shell_fixture.h"

namespace pelvora {
namespace {

using test::drainEvents;
using test::waitUntil;

class LifecycleTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AppAlertService::setNavigator(&navigator);
        AppRouteObserver::instance().attach(&navigator);
        onboardingSeen();
        signIn();
        setPin(true);
        test::await(LocalSecurityService::setRelockTimeoutInSeconds(60));
        Clock::set(Clock::now());
    }

    // Leaves the foreground for `seconds` and comes back. Leaving records its time at once.
    void awayFor(int seconds)
    {
        // A probe still under way would make the resume's skip its own.
        ASSERT_TRUE(test::waitUntil([] { return !ConnectivityService::instance().isProbing(); }));
        AppLifecycleObserver::instance().handleStateChange(Qt::ApplicationInactive);
        Clock::advance(std::chrono::seconds(seconds));
        service.clear();
        test::await(AppLifecycleObserver::instance().handleAppResumed());
    }

    int requestsTo(const QString& path) const { return int(service.requestsTo("GET", path).size()); }

    Navigator navigator;
};

TEST_F(LifecycleTest, ABriefAbsenceRefreshesAndProbesWithoutRemounting)
{
    navigator.setRouteBuilder(&RouteTable::buildNamedRoute);
    navigator.push(QStringLiteral("/"));
    AppLifecycleShell* shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = navigator.currentPage()->findChild<AppLifecycleShell*>()); }));
    ASSERT_TRUE(waitUntil([&] { return shell->entryPoint()->decision().has_value(); }));
    ASSERT_EQ(shell->entryPoint()->decision()->state, LaunchState::home);
    // The home screen loads the user once it is shown; that ends first, so only the resume counts.
    ASSERT_TRUE(waitUntil([&] {
        auto* home = qobject_cast<HomeScreen*>(shell->entryPoint()->shownScreen());
        return home && !home->isLoading() && !home->isLoadRunning() && !home->isSyncing();
    }));

    // The launch probed 10 s before the return, more than the 4 s between two probes. The probes
    // of this test change the online flag, so that the test sees when each has ended.
    service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json::object(), 503));
    awayFor(10);
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/auth/me")) == 1; })) << "user refreshed";
    ASSERT_TRUE(waitUntil([] { return !ConnectivityService::instance().isOnline(); })) << "probed";
    EXPECT_EQ(shell->remountCount(), 0);

    // Past the relock timeout the entry screen is asked to start over, and the route's own
    // local-security guard shows the unlock screen in its place at once.
    int remounts = 0;
    QObject context;
    QObject::connect(&AppLifecycleObserver::instance(), &AppLifecycleObserver::remountRequested, &context,
                     [&] { ++remounts; });
    auto* guard = navigator.currentPage()->findChild<LocalSecurityRouteGuard*>();
    service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json{{"ok", true}}));
    awayFor(61);
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_EQ(remounts, 1);
    EXPECT_TRUE(guard->showsUnlock());
    // The probe is started before the refresh would be.
    ASSERT_TRUE(waitUntil([] { return ConnectivityService::instance().isOnline(); })) << "probed";
    drainEvents();
    EXPECT_EQ(requestsTo(QStringLiteral("/auth/me")), 0) << "no user refresh while relocked";

    // Unlocked: a fresh entry screen decides again, now for home.
    test::await(LocalSecurityService::markLocalUnlockCompleted());
    EXPECT_FALSE(guard->showsUnlock());
    auto* fresh = navigator.currentPage()->findChild<AppLifecycleShell*>();
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(waitUntil([&] { return fresh->entryPoint()->decision().has_value(); }));
    EXPECT_EQ(fresh->entryPoint()->decision()->state, LaunchState::home);
}

TEST_F(LifecycleTest, TheDeviceRelocksAfterSignInReplacedTheStackAndUnlocksBackToTheRoute)
{
    test::useGuardedLabels(navigator);
    navigator.push(QStringLiteral("/app-shell"));
    // Sign-in done: the whole stack becomes the guarded route.
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"));
    QWidget* page = navigator.currentPage();
    auto* guard = page->findChild<LocalSecurityRouteGuard*>();
    ASSERT_NE(guard, nullptr);
    ASSERT_FALSE(guard->showsUnlock());

    awayFor(61);
    EXPECT_TRUE(LocalSecurityService::relockRequired()) << "the observer lives on without \"/app-shell\"";
    EXPECT_TRUE(guard->showsUnlock());
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("/home")});

    test::await(LocalSecurityService::markLocalUnlockCompleted());
    EXPECT_FALSE(guard->showsUnlock());
    EXPECT_EQ(navigator.currentPage(), page) << "back on the guarded route, no navigation";
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel*>(QStringLiteral("screen:/home")) != nullptr; }));
}

TEST_F(LifecycleTest, OnlyTheApplicationStateDrivesTheRelock)
{
    auto& observer = AppLifecycleObserver::instance();
    observer.install();
    observer.install();
    EXPECT_TRUE(observer.isInstalled());
    int remounts = 0;
    QObject context;
    QObject::connect(&observer, &AppLifecycleObserver::remountRequested, &context, [&] { ++remounts; });
    // Hidden or suspended count as leaving too.
    observer.handleStateChange(Qt::ApplicationHidden);
    Clock::advance(std::chrono::seconds(120));
    test::await(observer.handleAppResumed());
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_EQ(remounts, 0) << "no remount unless \"/app-shell\" is on top";
}

} // namespace
} // namespace pelvora
