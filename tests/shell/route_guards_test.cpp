/*
 * Tests how route names are judged and how the nested guards turn that judgement into navigation.
 * A page is wrapped from the outside in by an offline guard, a local security guard and a
 * permission guard, and the screen appears once they have let it through. The first two tests
 * query the static RouteTable rules directly; the later ones drive a Navigator and watch the
 * stack, the splash and the screens. Guard decisions finish asynchronously, so the state right
 * after a push is checked first and the outcome is then waited for. Offline mode, the relock flag
 * and the session are reached through static calls, so their order within a test matters.
 */
#include "app/shell/route_guards.h"
#include "app/shell/splash_screen.h"

#include "shell_fixture.h"

namespace pelvora {
namespace {

using test::drainEvents;
using test::screenOf;
using test::waitUntil;

// Gives each test its own navigator on top of the shared shell fixture. The helpers look at the
// current page only, so a screen lower in the stack does not count as shown.
class RouteGuardsTest : public test::ShellTest {
protected:
    // The base SetUp has to be called by hand because this override hides it from the test runner.
    // The navigator gets its routes before a test pushes anything, and the alert service and route
    // observer are then pointed at this same navigator.
    void SetUp() override
    {
        ShellTest::SetUp();
        test::useGuardedLabels(navigator);
        AppAlertService::setNavigator(&navigator);
        AppRouteObserver::instance().attach(&navigator);
    }

    // Replaces the whole stack and returns at once, without waiting for the guards. The page
    // returned is therefore usually still deciding, which lets a test check the splash or the lock
    // first. The pointer belongs to that one page, so fetch it again after the next open.
    QWidget* open(const QString& name)
    {
        navigator.pushNamedAndRemoveUntil(name);
        return navigator.currentPage();
    }

    // Looks for the marker of one route, such as "screen:/home", inside the current page. A guard
    // page for the same route that still shows its splash gives false, so this tells an opened
    // screen from a route that is merely on the stack.
    bool showsScreen(const QString& name) const
    {
        return screenOf(navigator.currentPage(), QStringLiteral("screen:") + name) != nullptr;
    }
    // findChild searches the descendants and not the page itself, so this finds a splash nested at
    // any depth inside the guards.
    bool showsSplash() const { return navigator.currentPage()->findChild<SplashScreen*>() != nullptr; }

    // Waits until the stack is exactly `names`.
    bool stackBecomes(const QStringList& names)
    {
        // The names are read again on each poll, and the list comparison covers length and order:
        // a stack of "/home" and "/balance" does not match "/home" alone.
        return waitUntil([&] { return navigator.routeNames() == names; });
    }

    Navigator navigator;
};

// Checks the name predicates without any navigation. They are independent of each other, so a
// route can be public and still not be exempt from the local lock.
TEST_F(RouteGuardsTest, RouteSetsAndAccessRules)
{
    struct Row {
        QString name;
        bool isPublic;
        bool exempt;
        bool offlineOnly;
    };
    // Rows picked for their edges. "/support-tickets" is public but not exempt, "/login-offline"
    // is all three at once, "/otp-verification" is not public although it sounds like part of
    // signing in, and "/Login" shows that names are matched with their case.
    const QList<Row> rows{
        {QStringLiteral("/login"), true, true, false},          {QStringLiteral("/login-offline"), true, true, true},
        {QStringLiteral("/register"), true, true, false},       {QStringLiteral("/forgot-password"), true, true, false},
        {QStringLiteral("/unlock"), true, true, false},         {QStringLiteral("/support-tickets"), true, false, false},
        {QStringLiteral("/otp-verification"), false, false, false},
        {QStringLiteral("/offline-sync"), false, false, true},  {QStringLiteral("/scan-card-offline"), false, false, true},
        {QStringLiteral("/scan-card-offline-camera"), false, false, true},
        {QStringLiteral("/home"), false, false, false},         {QStringLiteral("/app-shell"), false, false, false},
        {QStringLiteral("/balance"), false, false, false},      {QStringLiteral("/Login"), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(RouteTable::isPublicRoute(row.name), row.isPublic);
        EXPECT_EQ(RouteTable::isLocalSecurityExemptRoute(row.name), row.exempt);
        EXPECT_EQ(RouteTable::isOfflineOnlyRoute(row.name), row.offlineOnly);
    }
    // With offline mode off, an offline-only route is permitted and "/home" is not. Switching the
    // mode on permits "/home" too, so the answer depends on the current mode as well as the name.
    EXPECT_TRUE(RouteTable::isOfflinePermittedRoute(QStringLiteral("/offline-sync")));
    EXPECT_FALSE(RouteTable::isOfflinePermittedRoute(QStringLiteral("/home")));
    OfflineSessionService::setOfflineMode(true);
    EXPECT_TRUE(RouteTable::isOfflinePermittedRoute(QStringLiteral("/home")));
    // The mode is not held by this fixture object, so it is put back before the access checks that
    // follow.
    OfflineSessionService::setOfflineMode(false);

    const std::optional<SessionUser> nobody;
    const std::optional<SessionUser> someone = user();
    EXPECT_TRUE(RouteTable::routeAllowedForUser(QStringLiteral("/login"), nobody));
    EXPECT_TRUE(RouteTable::routeAllowedForUser(QStringLiteral("/support-tickets"), nobody));
    // "/app-shell" is not public, yet it opens without a user. It is the one exception to the rule
    // that a missing user gets public routes only.
    EXPECT_TRUE(RouteTable::routeAllowedForUser(QStringLiteral("/app-shell"), nobody));
    EXPECT_FALSE(RouteTable::routeAllowedForUser(QStringLiteral("/home"), nobody));
    EXPECT_TRUE(RouteTable::routeAllowedForUser(QStringLiteral("/home"), someone));
    EXPECT_TRUE(RouteTable::routeAllowedForUser(QStringLiteral("/offline-sync"), someone));
    EXPECT_FALSE(RouteTable::routeAllowedForUser(QStringLiteral("/no-such-route"), someone)) << "outside the table";
}

// Every route of the table with what it builds and who may open it. A route added to the table
// is added here.
TEST_F(RouteGuardsTest, TheRouteTable)
{
    // One expected table entry. The last two columns separate three kinds of access: true and true
    // needs no grant from the refusing set, true and false is open until refused, false and false
    // stays closed until something is granted.
    struct Row {
        QString name;
        // The class name as Qt's meta object reports it, namespace included. Several routes may
        // share one class, as "/home" and "/offline-sync" do.
        const char* screen;
        bool isPublic;
        bool exempt;
        bool offlineOnly;
        bool plainUser;      // a signed-in user without grants
        bool refusedUser;    // a signed-in user with the route's grant refused
    };
    // Grants set to false explicitly, which differs from leaving them out. "/contact-us" opens for
    // a user without grants but closes for this one. These six values close eight routes of the
    // table, so some routes share a grant.
    const Json refusing{{"canViewContact", false}, {"canViewUsagePolicy", false}, {"canViewSecuritySettings", false},
                        {"canViewAccountSettings", false}, {"canViewLocations", false},
                        {"canViewPublicStores", false}};
    // Keep the rows in the order of RouteTable::routes(), because the names are compared as
    // ordered lists below.
    const QList<Row> rows{
        {QStringLiteral("/app-shell"), "pelvora::AppLifecycleShell", false, false, false, true, true},
        {QStringLiteral("/login"), "pelvora::LoginScreen", true, true, false, true, true},
        {QStringLiteral("/login-offline"), "pelvora::LoginScreen", true, true, true, true, true},
        {QStringLiteral("/register"), "pelvora::RegisterScreen", true, true, false, true, true},
        {QStringLiteral("/forgot-password"), "pelvora::ForgotPasswordScreen", true, true, false, true, true},
        {QStringLiteral("/unlock"), "pelvora::DeviceUnlockScreen", true, true, false, true, true},
        {QStringLiteral("/security-settings"), "pelvora::SecuritySettingsScreen", false, false, false, true, false},
        {QStringLiteral("/home"), "pelvora::HomeScreen", false, false, false, true, true},
        {QStringLiteral("/offline-sync"), "pelvora::HomeScreen", false, false, true, true, true},
        {QStringLiteral("/usage-policy"), "pelvora::UsagePolicyScreen", false, false, false, true, false},
        {QStringLiteral("/contact-us"), "pelvora::ContactUsScreen", false, false, false, true, false},
        {QStringLiteral("/scan-card"), "pelvora::ScanCardScreen", false, false, false, false, false},
        {QStringLiteral("/scan-card-camera"), "pelvora::ScanCardScreen", false, false, false, false, false},
        {QStringLiteral("/scan-card-offline"), "pelvora::ScanCardScreen", false, false, true, false, false},
        {QStringLiteral("/scan-card-offline-camera"), "pelvora::ScanCardScreen", false, false, true, false, false},
        {QStringLiteral("/prepaid-multipay-cards"), "pelvora::PrepaidMultipayCardsScreen", false, false, false, false, false},
        {QStringLiteral("/prepaid-multipay-contactless-accept"), "pelvora::ScanCardScreen", false, false, false, false, false},
        {QStringLiteral("/supported-locations"), "pelvora::SupportedLocationsScreen", false, false, false, true, false},
        {QStringLiteral("/approved-merchants"), "pelvora::SupportedLocationsScreen", false, false, false, true, false},
        {QStringLiteral("/merchant-directions"), "pelvora::MerchantDirectionsScreen", false, false, false, true, false},
        {QStringLiteral("/admin-locations"), "pelvora::AdminLocationsScreen", false, false, false, false, false},
        {QStringLiteral("/external-card-store"), "pelvora::ExternalCardStoreScreen", false, false, false, false, false},
        {QStringLiteral("/public-stores"), "pelvora::PublicStoresScreen", false, false, false, true, false},
        {QStringLiteral("/external-transfers"), "pelvora::ExternalTransferFollowupsScreen", false, false, false, true, true},
        {QStringLiteral("/external-transfer-accounting"), "pelvora::ExternalTransferAccountingScreen", false, false, false, true, true},
        {QStringLiteral("/admin-system-settings"), "pelvora::AdminSystemSettingsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-permissions"), "pelvora::AdminPermissionsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-customers"), "pelvora::AdminCustomersScreen", false, false, false, false, false},
        {QStringLiteral("/support-tickets"), "pelvora::SupportTicketsScreen", true, false, false, true, true},
        {QStringLiteral("/admin-support-tickets"), "pelvora::AdminSupportTicketsScreen", false, false, false, false, false},
        // A primary trader keeps the debt book without the grant.
        {QStringLiteral("/debt-book"), "pelvora::DebtBookScreen", false, false, false, true, true},
        {QStringLiteral("/admin-debt-book"), "pelvora::AdminDebtBookScreen", false, false, false, true, true},
        {QStringLiteral("/balance"), "pelvora::BalanceScreen", false, false, false, false, false},
        {QStringLiteral("/transactions"), "pelvora::TransactionsScreen", false, false, false, false, false},
        {QStringLiteral("/quick-transfer"), "pelvora::QuickTransferScreen", false, false, false, false, false},
        {QStringLiteral("/merchant-receive"), "pelvora::QuickTransferScreen", false, false, false, false, false},
        {QStringLiteral("/topup-requests"), "pelvora::TopupRequestsScreen", false, false, false, false, false},
        {QStringLiteral("/withdrawal-requests"), "pelvora::WithdrawalRequestsScreen", false, false, false, false, false},
        // A main account without grants keeps its own debt book, which opens the admin workspace.
        {QStringLiteral("/admin-dashboard"), "pelvora::AdminDashboardScreen", false, false, false, true, true},
        {QStringLiteral("/admin-device-requests"), "pelvora::AdminDeviceRequestsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-pending-registrations"), "pelvora::AdminPendingRegistrationsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-verification-requests"), "pelvora::AdminVerificationRequestsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-prepaid-multipay-approvals"), "pelvora::AdminPrepaidApprovalsScreen", false, false, false, false, false},
        {QStringLiteral("/account-settings"), "pelvora::AccountSettingsScreen", false, false, false, true, false},
        {QStringLiteral("/account-verification"), "pelvora::AccountVerificationScreen", false, false, false, false, false},
        {QStringLiteral("/sub-users"), "pelvora::SubUsersScreen", false, false, false, false, false},
        {QStringLiteral("/affiliate-center"), "pelvora::AffiliateCenterScreen", false, false, false, false, false},
        {QStringLiteral("/store-management"), "pelvora::StoreManagementScreen", false, false, false, true, true},
        {QStringLiteral("/card-print-requests"), "pelvora::CardPrintRequestsScreen", false, false, false, false, false},
        {QStringLiteral("/maintenance-management"), "pelvora::MaintenanceManagementScreen", false, false, false, true, true},
        {QStringLiteral("/notifications"), "pelvora::NotificationsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-notifications"), "pelvora::AdminNotificationsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-card-print-requests"), "pelvora::AdminCardPrintRequestsScreen", false, false, false, false, false},
        {QStringLiteral("/admin-card-scan-reports"), "pelvora::AdminCardScanReportsScreen", false, false, false, false, false},
        {QStringLiteral("/card-usage-report"), "pelvora::IssuedCardUsageReportScreen", false, false, false, false, false},
        {QStringLiteral("/subscriptions"), "pelvora::SubscriptionManagementScreen", false, false, false, false, false},
        {QStringLiteral("/create-card"), "pelvora::CreateCardScreen", false, false, false, false, false},
        {QStringLiteral("/create-card-quick"), "pelvora::CreateCardScreen", false, false, false, false, false},
        {QStringLiteral("/inventory"), "pelvora::InventoryScreen", false, false, false, false, false},
    };
    QStringList names;
    for (const RouteDefinition& route : RouteTable::routes())
        names.append(route.name);
    QStringList expected;
    for (const Row& row : rows)
        expected.append(row.name);
    // Fails on a missing, extra, repeated or moved route. It is an EXPECT, so the rows are still
    // checked one by one afterwards and the failure output names the routes concerned.
    EXPECT_EQ(names, expected);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // The test owns the screen and destroys it at the end of each round. The argument uses a
        // key no screen is meant to know, so building must cope with unknown arguments.
        std::unique_ptr<QWidget> screen(RouteTable::buildScreen(row.name, {{QStringLiteral("ignored"), true}}));
        // Stops the test here, since the next check dereferences the screen.
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->metaObject()->className(), row.screen);
        EXPECT_EQ(RouteTable::isPublicRoute(row.name), row.isPublic);
        EXPECT_EQ(RouteTable::isLocalSecurityExemptRoute(row.name), row.exempt);
        EXPECT_EQ(RouteTable::isOfflineOnlyRoute(row.name), row.offlineOnly);
        // The expectation is derived, not listed: "/support-tickets" gives true through isPublic,
        // "/app-shell" gives true through the name, and "/home" gives false on both sides.
        EXPECT_EQ(RouteTable::routeAllowedForUser(row.name, std::nullopt), row.isPublic || row.name == QLatin1String("/app-shell"));
        EXPECT_EQ(RouteTable::routeAllowedForUser(row.name, user()), row.plainUser);
        EXPECT_EQ(RouteTable::routeAllowedForUser(row.name, user(refusing)), row.refusedUser);
    }
    // Lets events queued while the screens were built and destroyed run before the fixture is torn
    // down.
    drainEvents();
}

// Covers the permission guard without a signed-in user: a public route is shown synchronously,
// while another route shows the splash during the user read and then ends on "/login".
TEST_F(RouteGuardsTest, PublicRoutesOpenAtOnceAndOthersNeedAUser)
{
    open(QStringLiteral("/login"));
    EXPECT_TRUE(showsScreen(QStringLiteral("/login"))) << "no splash in between";

    open(QStringLiteral("/balance"));
    // Must be checked before anything waits, because the wait runs the redirect and the splash is
    // gone afterwards.
    EXPECT_TRUE(showsSplash());
    EXPECT_FALSE(showsScreen(QStringLiteral("/balance")));
    EXPECT_TRUE(stackBecomes({QStringLiteral("/login")})) << "the whole stack replaced";

    // A failing user read counts as no user.
    fakes.secureStorage->failReads(QStringLiteral("keyring locked"));
    // Opening "/home" first replaces the "/login" left by the previous step, so the wait passes
    // only after a new redirect.
    open(QStringLiteral("/home"));
    EXPECT_TRUE(stackBecomes({QStringLiteral("/login")}));
    open(QStringLiteral("/support-tickets"));
    // No wait here: the public route appears at once even though reading the user still fails, so
    // it does not depend on that read.
    EXPECT_TRUE(showsScreen(QStringLiteral("/support-tickets")));
}

// A refusal leads to a different place for a signed-in user: "/home" instead of "/login".
TEST_F(RouteGuardsTest, RefusedRoutesOfASignedInUserGoHome)
{
    signIn();
    open(QStringLiteral("/home"));
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));
    // Pushed on top rather than opened, so the stack is "/home", "/admin-device-requests" before
    // the refusal. Ending with exactly "/home" shows that the refused route leaves no entry
    // behind.
    navigator.push(QStringLiteral("/admin-device-requests"));
    EXPECT_TRUE(showsSplash());
    EXPECT_TRUE(stackBecomes({QStringLiteral("/home")}));
    // The stack names can settle before the guards of the page have let its screen through, so the
    // screen is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));
}

// Follows one user, who holds the offline scan permission, through the offline guard with and
// without a stored workspace.
TEST_F(RouteGuardsTest, OfflineGuardNeedsThePermissionAndForScanningAWorkspace)
{
    signIn(user(Json{{"canOfflineCardScan", true}}));
    // The sync page needs the permission only, also online; it is then judged by its rule.
    open(QStringLiteral("/offline-sync"));
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/offline-sync")); }));

    // Offline scanning needs a stored workspace as well: refused, offline mode off, then home.
    OfflineSessionService::setOfflineMode(true);
    navigator.push(QStringLiteral("/scan-card-offline"));
    // Wait for the mode to go off first. The fallback to "/home" would otherwise be judged as an
    // offline page without a workspace again.
    ASSERT_TRUE(waitUntil([&] { return !OfflineSessionService::isOfflineMode(); }));
    EXPECT_TRUE(stackBecomes({QStringLiteral("/home")}));

    // The workspace has to be stored before the route is opened, because the guard checks for it
    // when it judges the page.
    storeOfflineWorkspace();
    OfflineSessionService::setOfflineMode(true);
    open(QStringLiteral("/home"));
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));
    // Only meaningful after the wait above. Before the guard has decided, the mode would still be
    // on whether or not a workspace was found.
    EXPECT_TRUE(OfflineSessionService::isOfflineMode()) << "a workspace keeps offline mode";
}

// "/home" is not an offline-only route, but the offline guard still checks it while offline mode
// is on. Without a workspace it switches the mode off and opens "/home" again.
TEST_F(RouteGuardsTest, OfflineModeWithoutAWorkspaceReturnsOnline)
{
    signIn(user(Json{{"canOfflineCardScan", true}}));
    OfflineSessionService::setOfflineMode(true);
    open(QStringLiteral("/home"));
    EXPECT_TRUE(showsSplash());
    ASSERT_TRUE(waitUntil([&] { return !OfflineSessionService::isOfflineMode(); }));
    // "/home" again, now online and let through.
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));
    // The second "/home" replaces the first, so the list holds one entry and not two.
    EXPECT_EQ(navigator.routeNames(), QStringList{QStringLiteral("/home")});

    // A check that fails refuses as well.
    OfflineSessionService::setOfflineMode(true);
    // Taking the preferences away makes the workspace check fail, as opposed to finding nothing.
    // They are given back once the mode is off, so that the rest of the run has them again.
    platform::Platform::setPreferences(nullptr);
    open(QStringLiteral("/home"));
    ASSERT_TRUE(waitUntil([&] { return !OfflineSessionService::isOfflineMode(); }));
    platform::Platform::setPreferences(fakes.preferences);
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));

    // Without a user the fallback ends on sign-in.
    SessionStore::resetMemoryForTesting();
    // The user is held in memory and in secure storage, so both are cleared; otherwise the session
    // could be read back. The refused scan route then falls back to "/home", which without a user
    // goes on to "/login".
    fakes.secureStorage->entries.clear();
    open(QStringLiteral("/scan-card-offline"));
    EXPECT_TRUE(stackBecomes({QStringLiteral("/login")}));
}

// The local lock is judged before the permission rules, and it replaces the page content without
// touching the stack.
TEST_F(RouteGuardsTest, WhileRelockedOnlyTheExemptRoutesShow)
{
    signIn();
    // Locked after signing in, so a hidden screen is due to the lock and not to a missing user.
    LocalSecurityService::markRelockRequired();
    // Each name would be treated differently if unlocked: "/home" opens for a user,
    // "/support-tickets" opens for everybody, and "/balance" needs a grant. Locked, they behave
    // alike, so being public is not enough to pass.
    for (const QString& name : {QStringLiteral("/home"), QStringLiteral("/support-tickets"), QStringLiteral("/balance")}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* page = open(name);
        auto* guard = page->findChild<LocalSecurityRouteGuard*>();
        ASSERT_NE(guard, nullptr);
        EXPECT_TRUE(guard->showsUnlock());
        // The permission guard is created as content of the security guard only when that guard
        // lets the route through. A locked page therefore starts no user read and no redirect,
        // which is why the stack stays as it is.
        EXPECT_EQ(page->findChild<PermissionRouteGuard*>(), nullptr) << "the screen is not even asked for";
        EXPECT_FALSE(showsScreen(name));
        EXPECT_EQ(navigator.routeNames(), QStringList{name}) << "no navigation while locked";
    }
    for (const QString& name : {QStringLiteral("/login"), QStringLiteral("/login-offline"), QStringLiteral("/register"),
                               QStringLiteral("/forgot-password"), QStringLiteral("/unlock")}) {
        // Built directly, without a navigator, so the result depends only on the name and the lock
        // state. The factory's label shows whether the content was asked for.
        LocalSecurityRouteGuard guard(name, {}, [] { return new QLabel(QStringLiteral("exempt")); });
        EXPECT_FALSE(guard.showsUnlock()) << name.toStdString();
        // qobject_cast gives null for a null pointer as well as for another type, so this one
        // check covers both missing and wrong content.
        EXPECT_NE(qobject_cast<QLabel*>(guard.content()), nullptr);
    }

    // The guard switches back and forth in place when the state changes.
    QWidget* page = open(QStringLiteral("/home"));
    // The same pointer is used through both switches below, which shows that the guard changes its
    // content and is not rebuilt.
    auto* guard = page->findChild<LocalSecurityRouteGuard*>();
    ASSERT_TRUE(guard->showsUnlock());
    // The unlock is asynchronous and has to be awaited. The guard has switched by the time it
    // completes, but the screen still needs a wait because the permission guard inside has only
    // just started its own check.
    test::await(LocalSecurityService::markLocalUnlockCompleted());
    EXPECT_FALSE(guard->showsUnlock());
    ASSERT_TRUE(waitUntil([&] { return showsScreen(QStringLiteral("/home")); }));
    LocalSecurityService::markRelockRequired();
    EXPECT_TRUE(guard->showsUnlock());
    // The page is still the one opened before, so neither unlocking nor locking caused a
    // navigation.
    EXPECT_EQ(navigator.currentPage(), page);
}

// Uses the real route builder in place of the fixture's routes, to check name mapping, arguments
// and the nesting of the guards.
TEST_F(RouteGuardsTest, TheFactoryMapsNamesAndWrapsEveryScreen)
{
    Navigator real;
    // The builder has to be set before the first push, which already needs it to create a page.
    real.setRouteBuilder(&RouteTable::buildNamedRoute);
    // Moves the observer from the fixture's navigator to this one, so the route name it reports
    // further down comes from these pushes.
    AppRouteObserver::instance().attach(&real);
    real.push(QStringLiteral("/"));
    EXPECT_EQ(real.currentRouteName(), QStringLiteral("/app-shell")) << "the first route is the entry screen";
    // An unknown name is mapped to "/app-shell" as well, but its arguments survive: x stays 1
    // under the new name.
    real.push(QStringLiteral("/no-such-route"), {{QStringLiteral("x"), 1}});
    EXPECT_EQ(real.currentRouteName(), QStringLiteral("/app-shell"));
    EXPECT_EQ(real.currentArguments().value(QStringLiteral("x")).toInt(), 1) << "arguments kept unchanged";
    EXPECT_EQ(AppRouteObserver::instance().currentRouteName(), QStringLiteral("/app-shell"));
    // The cast tests the page itself, which proves the outermost position, while findChild below
    // accepts any depth. The permission guard is found only because nothing is locked here.
    EXPECT_NE(qobject_cast<OfflineRouteGuard*>(real.currentPage()), nullptr) << "the offline guard is outermost";
    EXPECT_NE(real.currentPage()->findChild<LocalSecurityRouteGuard*>(), nullptr);
    EXPECT_NE(real.currentPage()->findChild<PermissionRouteGuard*>(), nullptr);
}

} // namespace
} // namespace pelvora
