/*
 * Maps route names to screen builders and permission rules, and wraps each page the navigator asks
 * for in its guards. One table, built on first use, is searched by name; three fixed name sets
 * mark the routes that are public, exempt from the device lock or offline-only. A request goes
 * through buildNamedRoute, which resolves the name, falls back to the app shell for an unknown one
 * and nests the guards around the builder. The guards then call back into the predicates here,
 * some of them coroutines, to learn whether they may go on. A new route therefore needs a table
 * entry and, where it applies, a place in the name sets.
 */
#include "app/shell/route_table.h"

#include "app/admin/cards/admin_card_print_requests_screen.h"
#include "app/admin/cards/admin_card_scan_reports_screen.h"
#include "app/admin/cards/issued_card_usage_report_screen.h"
#include "app/admin/cards/subscription_management_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/admin/settings/admin_permissions_screen.h"
#include "app/admin/settings/admin_system_settings_screen.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/dashboard/admin_device_requests_screen.h"
#include "app/admin/dashboard/admin_pending_registrations_screen.h"
#include "app/admin/dashboard/admin_prepaid_approvals_screen.h"
#include "app/admin/dashboard/admin_verification_requests_screen.h"
#include "app/account/account_settings_screen.h"
#include "app/account/account_verification_screen.h"
#include "app/account/affiliate_center_screen.h"
#include "app/account/sub_users_screen.h"
#include "app/signin/device_unlock_screen.h"
#include "app/signin/forgot_password_screen.h"
#include "app/signin/login_screen.h"
#include "app/signin/register_screen.h"
#include "app/signin/security_settings_screen.h"
#include "app/cards/issue/card_print_requests_screen.h"
#include "app/cards/issue/create_card_screen.h"
#include "app/cards/issue/inventory_screen.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/offline_session_service.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/information/contact_us_screen.h"
#include "app/information/usage_policy_screen.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "app/locations/admin_locations_screen.h"
#include "app/locations/external_card_store_screen.h"
#include "app/locations/public_stores_screen.h"
#include "app/locations/supported_locations_screen.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/maintenance/maintenance_management_screen.h"
#include "app/notifications/admin_notifications_screen.h"
#include "app/notifications/notifications_screen.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/shell/app_lifecycle_shell.h"
#include "app/shell/home/home_screen.h"
#include "app/shell/route_guards.h"
#include "app/support/admin_support_tickets_screen.h"
#include "app/support/support_tickets_screen.h"
#include "app/wallet/balance_screen.h"
#include "app/wallet/quick_transfer_screen.h"
#include "app/wallet/topup_requests_screen.h"
#include "app/wallet/transactions_screen.h"
#include "app/wallet/withdrawal_requests_screen.h"
#include "app/store/backoffice/store_management_screen.h"

#include <QSet>

namespace pelvora {

// ---- The table ----

namespace {

// Accepts whatever permissions it is given, but does not open a route to visitors without a user:
// routeAllowedForUser refuses a missing user before it asks any rule.
bool anyUser(const AppPermissions&) { return true; }
// Either permission is enough, so a user who only reviews cards can open the online scan routes
// without having the card tools.
bool canScan(const AppPermissions& p) { return p.canOpenCardTools() || p.canReviewCards(); }
// The same permission that canUseOfflineWorkspaceForUser demands, so on the offline scan routes it
// is tested twice: by the offline guard and again by the permission guard.
bool canScanOffline(const AppPermissions& p) { return p.canOfflineCardScan(); }
bool canManageDebtBook(const AppPermissions& p) { return p.canManageDebtBook(); }
bool canViewLocations(const AppPermissions& p) { return p.canViewLocations(); }

// Pairs each name with a builder and a rule. Names must be unique, since find stops at the first
// match and a later entry with the same name would never be reached.
QList<RouteDefinition> makeRoutes()
{
    // The app shell entry must stay, because buildNamedRoute falls back to it and uses the result
    // without a null check. Where several routes open ScanCardScreen, a lambda hands over the
    // route's own name, as the builder signature carries only the arguments. Rules differ in how
    // they combine permissions: the inventory needs both of its two, while top-up requests need
    // just one.
    return {
        {RouteTable::appShellRoute, [](const QVariantMap&) -> QWidget* { return new AppLifecycleShell; }, anyUser},
        {LoginScreen::routeName, &LoginScreen::create, anyUser},
        {LoginScreen::offlineRouteName, &LoginScreen::createOffline, anyUser},
        {RegisterScreen::routeName, &RegisterScreen::create, anyUser},
        {ForgotPasswordScreen::routeName, &ForgotPasswordScreen::create, anyUser},
        {DeviceUnlockScreen::routeName, &DeviceUnlockScreen::create, anyUser},
        {SecuritySettingsScreen::routeName, &SecuritySettingsScreen::create,
         [](const AppPermissions& p) { return p.canViewSecuritySettings(); }},
        {HomeScreen::routeName, &HomeScreen::create, anyUser},
        {HomeScreen::offlineSyncRouteName, &HomeScreen::createOfflineSync, anyUser},
        {QStringLiteral("/usage-policy"), [](const QVariantMap&) -> QWidget* { return new UsagePolicyScreen; },
         [](const AppPermissions& p) { return p.canViewUsagePolicy(); }},
        {QStringLiteral("/contact-us"), [](const QVariantMap&) -> QWidget* { return new ContactUsScreen; },
         [](const AppPermissions& p) { return p.canViewContact(); }},
        {QStringLiteral("/scan-card"), [](const QVariantMap& a) { return ScanCardScreen::create(QStringLiteral("/scan-card"), a); }, canScan},
        {QStringLiteral("/scan-card-camera"), [](const QVariantMap& a) { return ScanCardScreen::create(QStringLiteral("/scan-card-camera"), a); }, canScan},
        {QStringLiteral("/scan-card-offline"), [](const QVariantMap& a) { return ScanCardScreen::create(QStringLiteral("/scan-card-offline"), a); }, canScanOffline},
        {QStringLiteral("/scan-card-offline-camera"), [](const QVariantMap& a) { return ScanCardScreen::create(QStringLiteral("/scan-card-offline-camera"), a); }, canScanOffline},
        {PrepaidMultipayCardsScreen::routeName, &PrepaidMultipayCardsScreen::create,
         [](const AppPermissions& p) { return p.canOpenPrepaidMultipayCards(); }},
        {QStringLiteral("/prepaid-multipay-contactless-accept"), [](const QVariantMap& a) { return ScanCardScreen::create(QStringLiteral("/prepaid-multipay-contactless-accept"), a); },
         [](const AppPermissions& p) { return p.canAcceptPrepaidMultipayContactless(); }},
        {SupportedLocationsScreen::routeName, &SupportedLocationsScreen::create, canViewLocations},
        {SupportedLocationsScreen::merchantsRouteName, &SupportedLocationsScreen::create, canViewLocations},
        {SupportedLocationsScreen::directionsRouteName, &MerchantDirectionsScreen::create, canViewLocations},
        {AdminLocationsScreen::routeName, &AdminLocationsScreen::create,
         [](const AppPermissions& p) { return p.canManageLocations(); }},
        {ExternalCardStoreScreen::routeName, &ExternalCardStoreScreen::create,
         [](const AppPermissions& p) { return p.canOpenExternalCardStore(); }},
        {PublicStoresScreen::routeName, &PublicStoresScreen::create,
         [](const AppPermissions& p) { return p.canViewPublicStores(); }},
        {ExternalTransferFollowupsScreen::routeName, &ExternalTransferFollowupsScreen::create,
         [](const AppPermissions& p) { return p.canViewExternalTransfers(); }},
        {ExternalTransferAccountingScreen::routeName, &ExternalTransferAccountingScreen::create,
         [](const AppPermissions& p) { return p.isPrimaryTrader(); }},
        {AdminSystemSettingsScreen::routeName, &AdminSystemSettingsScreen::create,
         [](const AppPermissions& p) { return p.canManageSystemSettings(); }},
        {AdminPermissionsScreen::routeName, &AdminPermissionsScreen::create,
         [](const AppPermissions& p) { return p.canManageSystemSettings(); }},
        {AdminCustomersScreen::routeName, &AdminCustomersScreen::create,
         [](const AppPermissions& p) { return p.canViewCustomers(); }},
        {SupportTicketsScreen::routeName,
         [](const QVariantMap& a) -> QWidget* { return new SupportTicketsScreen(route_args::flag(a, QStringLiteral("tracking"))); }, anyUser},
        {AdminSupportTicketsScreen::routeName, [](const QVariantMap&) -> QWidget* { return new AdminSupportTicketsScreen; },
         [](const AppPermissions& p) { return p.isAdminRole() || p.isSupportRole() || p.canManageUsers(); }},
        {DebtBookScreen::routeName, &DebtBookScreen::create, canManageDebtBook},
        {AdminDebtBookScreen::routeName, &AdminDebtBookScreen::create, canManageDebtBook},
        {BalanceScreen::routeName, &BalanceScreen::create, [](const AppPermissions& p) { return p.canViewBalance(); }},
        {TransactionsScreen::routeName, &TransactionsScreen::create, [](const AppPermissions& p) { return p.canViewTransactions(); }},
        {QuickTransferScreen::routeName, &QuickTransferScreen::create, [](const AppPermissions& p) { return p.canTransfer(); }},
        {QuickTransferScreen::receiveRouteName, &QuickTransferScreen::createReceive, [](const AppPermissions& p) { return p.canTransfer(); }},
        {TopupRequestsScreen::routeName, &TopupRequestsScreen::create,
         [](const AppPermissions& p) { return p.canReviewTopups() || p.canFinanceTopup(); }},
        {WithdrawalRequestsScreen::routeName, &WithdrawalRequestsScreen::create,
         [](const AppPermissions& p) { return p.canWithdraw() || p.canReviewWithdrawals(); }},
        {AdminDashboardScreen::routeName, &AdminDashboardScreen::create,
         [](const AppPermissions& p) { return p.hasAdminWorkspaceAccess(); }},
        {AdminDeviceRequestsScreen::routeName, &AdminDeviceRequestsScreen::create,
         [](const AppPermissions& p) { return p.canReviewDevices(); }},
        {AdminPendingRegistrationsScreen::routeName, &AdminPendingRegistrationsScreen::create,
         [](const AppPermissions& p) { return p.canManageUsers() || p.canManageMarketingAccounts(); }},
        {AdminVerificationRequestsScreen::routeName, &AdminVerificationRequestsScreen::create,
         [](const AppPermissions& p) { return p.canManageUsers(); }},
        {AdminPrepaidApprovalsScreen::routeName, &AdminPrepaidApprovalsScreen::create,
         [](const AppPermissions& p) { return p.canManageSystemSettings(); }},
        {AccountSettingsScreen::routeName, &AccountSettingsScreen::create,
         [](const AppPermissions& p) { return p.canViewAccountSettings(); }},
        {AccountVerificationScreen::routeName, &AccountVerificationScreen::create,
         [](const AppPermissions& p) { return p.canRequestVerification(); }},
        {SubUsersScreen::routeName, &SubUsersScreen::create, [](const AppPermissions& p) { return p.canViewSubUsers(); }},
        {AffiliateCenterScreen::routeName, &AffiliateCenterScreen::create,
         [](const AppPermissions& p) { return p.canViewAffiliateCenter(); }},
        {StoreManagementScreen::routeName, &StoreManagementScreen::create,
         [](const AppPermissions& p) { return p.canAccessStoreManagement(); }},
        {CardPrintRequestsScreen::routeName, &CardPrintRequestsScreen::create,
         [](const AppPermissions& p) { return p.canRequestCardPrinting(); }},
        {MaintenanceManagementScreen::routeName, &MaintenanceManagementScreen::create,
         [](const AppPermissions& p) { return p.canAccessStoreManagement(); }},
        {NotificationsScreen::routeName, &NotificationsScreen::create,
         [](const AppPermissions& p) { return p.canViewTransactions() || p.canViewBalance(); }},
        {AdminNotificationsScreen::routeName, &AdminNotificationsScreen::create,
         [](const AppPermissions& p) { return p.canManageSystemSettings(); }},
        {AdminCardPrintRequestsScreen::routeName, &AdminCardPrintRequestsScreen::create,
         [](const AppPermissions& p) { return p.canManageCardPrintRequests(); }},
        {AdminCardScanReportsScreen::routeName, &AdminCardScanReportsScreen::create,
         [](const AppPermissions& p) { return p.canManageUsers(); }},
        {IssuedCardUsageReportScreen::routeName, &IssuedCardUsageReportScreen::create,
         [](const AppPermissions& p) { return p.canIssueCards() || p.canRequestCardPrinting() || p.canViewInventory(); }},
        {SubscriptionManagementScreen::routeName, &SubscriptionManagementScreen::create,
         [](const AppPermissions& p) { return p.canManageSubscriptions(); }},
        {CreateCardScreen::routeName, &CreateCardScreen::create, [](const AppPermissions& p) { return p.canIssueCards(); }},
        {CreateCardScreen::quickRouteName, &CreateCardScreen::createQuick, [](const AppPermissions& p) { return p.canIssueCards(); }},
        {InventoryScreen::routeName, &InventoryScreen::create,
         [](const AppPermissions& p) { return p.canViewInventory() && p.canIssueCards(); }},
    };
}

// Routes that routeAllowedForUser admits without a user. PermissionRouteGuard shows them at once,
// with no splash and no read of the user.
const QSet<QString>& publicRoutes()
{
    static const QSet<QString> names{QStringLiteral("/login"),           QStringLiteral("/login-offline"),
                                     QStringLiteral("/register"),        QStringLiteral("/support-tickets"),
                                     QStringLiteral("/forgot-password"), QStringLiteral("/unlock")};
    return names;
}

// The public routes without "/support-tickets": that one opens without a user, yet still gives way
// to the unlock screen while the device is locked. "/unlock" has to be in the set, or the lock
// guard would put its own unlock screen in place of that route.
const QSet<QString>& lockExemptRoutes()
{
    static const QSet<QString> names{QStringLiteral("/login"),    QStringLiteral("/login-offline"),
                                     QStringLiteral("/register"), QStringLiteral("/forgot-password"),
                                     QStringLiteral("/unlock")};
    return names;
}

// Routes that go through the offline check even while the application is online. "/login-offline"
// is in all three sets: the lock and permission guards let it straight through, but the offline
// guard still asks for a user with an offline workspace.
const QSet<QString>& offlineOnlyRoutes()
{
    static const QSet<QString> names{QStringLiteral("/login-offline"), QStringLiteral("/offline-sync"),
                                     QStringLiteral("/scan-card-offline"), QStringLiteral("/scan-card-offline-camera")};
    return names;
}

} // namespace

const QList<RouteDefinition>& RouteTable::routes()
{
    // Filled once and never changed afterwards, which is what keeps the pointers handed out by
    // find valid for the life of the program.
    static const QList<RouteDefinition> table = makeRoutes();
    return table;
}

// Compares names exactly, case included. The result points into the shared table, so callers must
// not delete it, and it is null for an unknown name.
const RouteDefinition* RouteTable::find(const QString& name)
{
    for (const RouteDefinition& route : routes())
        if (route.name == name)
            return &route;
    return nullptr;
}

bool RouteTable::isPublicRoute(const QString& name) { return publicRoutes().contains(name); }

bool RouteTable::isLocalSecurityExemptRoute(const QString& name) { return lockExemptRoutes().contains(name); }

bool RouteTable::isOfflineOnlyRoute(const QString& name) { return offlineOnlyRoutes().contains(name); }

// True means that the route must pass the offline check, not that it is allowed; for false,
// OfflineRouteGuard shows its child at once. "/contact-us" gives false online and true in offline
// mode, while "/offline-sync" gives true in both.
bool RouteTable::isOfflinePermittedRoute(const QString& name)
{
    return isOfflineOnlyRoute(name) || OfflineSessionService::isOfflineMode();
}

// The order of the tests matters: routes open to all come first, then the refusal of a missing
// user, then routes open to any user, and last the table's rule. "/contact-us" without a user
// stops at the second test and is refused; with a user it comes down to canViewContact.
bool RouteTable::routeAllowedForUser(const QString& name, const std::optional<SessionUser>& user)
{
    if (isPublicRoute(name) || name == appShellRoute)
        return true;
    if (!user)
        return false;
    // Home must admit every user, because a refused user is sent there and a second refusal would
    // redirect in a circle. The permission for "/offline-sync" is tested by the offline guard,
    // which that route always passes first.
    if (name == homeRoute || name == QLatin1String("/offline-sync"))
        return true;
    const RouteDefinition* route = find(name);
    // An unknown name, or an entry without a rule, is refused.
    return route && route->allows && route->allows(AppPermissions::fromUser(user));
}

// Takes the user by value, so the coroutine owns its copy and does not depend on the caller's
// while it waits. The tests run from cheap to costly: the shape of the user, a non-empty id, the
// permission, and only then the question to the offline card service.
QCoro::Task<bool> RouteTable::canUseOfflineWorkspaceForUser(std::optional<SessionUser> user)
{
    if (!user || !user->is_object())
        co_return false;
    const std::optional<QString> id = json::qtext(json::find(*user, "id"));
    if (!id || id->isEmpty())
        co_return false;
    if (!AppPermissions::fromUser(user).canOfflineCardScan())
        co_return false;
    // The temporary service and the id both live in the coroutine frame until the awaited call has
    // finished, so neither needs to be kept elsewhere.
    co_return co_await OfflineCardService().hasOfflineWorkspace(*id);
}

QCoro::Task<bool> RouteTable::canUseOfflineCardScanForUser(std::optional<SessionUser> user)
{
    // Not a coroutine itself: it passes on the other one's task, so offline scanning and the
    // offline workspace have one and the same condition.
    return canUseOfflineWorkspaceForUser(std::move(user));
}

// ---- The factory ----

QWidget* RouteTable::buildScreen(const QString& name, const QVariantMap& arguments)
{
    // Builds the bare screen with no guard around it, and gives null for an unknown name, where
    // buildNamedRoute would fall back to the app shell.
    const RouteDefinition* route = find(name);
    return route && route->build ? route->build(arguments) : nullptr;
}

Navigator::BuiltRoute RouteTable::buildNamedRoute(const QString& requestedName, const QVariantMap& arguments)
{
    // From here on only the resolved name counts, so the table lookup, the guards and the name
    // returned to the navigator all agree.
    QString name = OfflineSessionService::resolveRoute(requestedName);
    const RouteDefinition* route = find(name);
    if (!route) {
        // The name has to change together with the entry. Under the unknown name the permission
        // guard would find no rule and refuse the page, whereas the app shell's name is admitted
        // even without a user.
        route = find(appShellRoute);
        name = appShellRoute;
    }
    return {name, guardedPage(name, arguments, route->build)};
}

// Returns the outermost guard; nothing further in exists until that guard calls its lambda, which
// may be after an asynchronous check. The lambdas therefore capture name, arguments and build by
// value, as references to the parameters would dangle by then.
QWidget* RouteTable::guardedPage(const QString& name, const QVariantMap& arguments,
                                 std::function<QWidget*(const QVariantMap&)> build)
{
    // Each guard builds the next one only when it lets the route through.
    auto* page = new OfflineRouteGuard(name, [name, arguments, build]() -> QWidget* {
        return new LocalSecurityRouteGuard(name, arguments, [name, arguments, build]() -> QWidget* {
            // Runs again each time the device is unlocked, since the lock guard drops its child
            // when it shows the unlock screen. The user is then read afresh and the screen built
            // anew from the same arguments, so input held only in the old screen is gone.
            return new PermissionRouteGuard(name, [arguments, build]() -> QWidget* { return build(arguments); });
        });
    });
    // Gives each page a findable object name, for example "routePage:/scan-card". It carries the
    // resolved name, which may differ from the requested one.
    page->setObjectName(QStringLiteral("routePage:") + name);
    return page;
}

} // namespace pelvora
