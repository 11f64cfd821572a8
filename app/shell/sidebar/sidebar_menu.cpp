/*
 * Works out what the navigation menu shows for a user: which sections and links appear, the
 * verification badge, the handle, and whether fresh user data calls for an update. sidebarSections
 * turns the user's JSON into permissions and a MenuContext, runs tables of candidate entries
 * through keep, and lets addSection drop the sections that end up empty. The badge and the menu
 * read the verification status through the same helper, so they agree on its normalised form. The
 * functions hold no state: results depend on the arguments alone, and a missing user is accepted
 * wherever a user is passed.
 */
#include "app/shell/sidebar/sidebar_menu.h"

#include "app/auth/app_permissions.h"

#include <functional>

namespace pelvora {

namespace {

// Everything a visibility rule may look at. It is filled once per menu build, so the rules stay
// free of captures and of JSON access.
struct MenuContext {
    AppPermissions permissions;
    bool primaryTrader;
    QString verificationStatus; // trimmed, lower case
};

// A candidate link together with its visibility rule. It becomes a SidebarItem only if shown
// returns true for the current context.
struct Entry {
    const char* route;
    QString label;
    QString icon;
    std::function<bool(const MenuContext&)> shown;
};

bool always(const MenuContext&) { return true; }

// Absent user, non-object JSON and a status without text all count as "unverified". Trimming and
// lower-casing let callers compare exactly: " Approved " becomes "approved". A status that is
// present but blank comes back as an empty string, not as "unverified".
QString verificationStatusOf(const std::optional<Json>& user)
{
    if (!user || !user->is_object())
        return QStringLiteral("unverified");
    const auto status = json::qtext(json::find(*user, "transferVerificationStatus"));
    return status ? status->trimmed().toLower() : QStringLiteral("unverified");
}

// Keeps the table order, so the order of the entries in sidebarSections is the order on screen.
// Routes go through fromLatin1 and must therefore stay plain ASCII.
QList<SidebarItem> keep(const QList<Entry>& entries, const MenuContext& context)
{
    QList<SidebarItem> items;
    for (const Entry& entry : entries)
        if (entry.shown(context))
            items.append({QString::fromLatin1(entry.route), entry.label, entry.icon});
    return items;
}

// Skips a section with no visible items, so that a heading never stands alone.
void addSection(QList<SidebarSection>& sections, QString title, QList<SidebarItem> items)
{
    if (!items.isEmpty())
        sections.append({std::move(title), std::move(items)});
}

} // namespace

// The order of the addSection calls is the order of the menu. Even a user for whom every
// permission check fails gets two sections online: the first with home, and the last with the
// support tickets link. A route may occur in two sections, as "/withdrawal-requests" does once for
// making requests and once for reviewing them, so a route alone does not identify an entry.
QList<SidebarSection> sidebarSections(const std::optional<Json>& user, bool offlineMode, const AppLocalizer& loc)
{
    const AppPermissions p = AppPermissions::fromUser(user);
    const MenuContext context{p, p.isPrimaryTrader(), verificationStatusOf(user)};
    // Both lambdas hold loc by reference, which is fine because they are used only during this
    // call. tr looks up a key, while pair carries both texts inline.
    const auto tr = [&loc](const char* key) { return loc.tr(QString::fromLatin1(key)); };
    // The literals hold Arabic, so they are decoded as UTF-8; fromLatin1 would turn each byte of a
    // letter into a character of its own.
    const auto pair = [&loc](const char* arabic, const char* english) {
        return loc.text(QString::fromUtf8(arabic), QString::fromUtf8(english));
    };

    QList<SidebarSection> sections;
    const SidebarItem home{QStringLiteral("/home"), tr("widgets_app_sidebar.003"), "home"_icon};
    // Offline, the menu shrinks to home under its own heading, and no permission is consulted for
    // it.
    if (offlineMode) {
        sections.append({tr("widgets_app_sidebar.037"), {home}});
        return sections;
    }

    // Home is placed in the list before filtering, so it is shown whatever the permissions say and
    // this section is never empty.
    QList<SidebarItem> main{home};
    main += keep(
        {
            {"/notifications", tr("widgets_app_sidebar.044"), "notifications-active"_icon,
             [](const MenuContext& c) { return c.permissions.canViewTransactions() || c.permissions.canViewBalance(); }},
            {"/external-transfers", pair("متابعة التحويلات الخارجية", "External transfer follow-up"), "wallet"_icon,
             [](const MenuContext& c) { return c.permissions.canViewExternalTransfers(); }},
            {"/external-transfer-accounting", pair("تصفية الحسابات", "تصفية الحسابات"), "price-check"_icon,
             [](const MenuContext& c) { return c.primaryTrader; }},
        },
        context);
    addSection(sections, tr("widgets_app_sidebar.002"), main);

    // Both transfer entries hang on the same permission, so they appear and disappear together,
    // while balance, withdrawals and transactions are each decided separately.
    addSection(sections, tr("widgets_app_sidebar.046"),
               keep(
                   {
                       {"/balance", tr("widgets_app_sidebar.004"), "wallet"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewBalance(); }},
                       {"/quick-transfer", tr("widgets_app_sidebar.011"), "send-to-mobile"_icon,
                        [](const MenuContext& c) { return c.permissions.canTransfer(); }},
                       {"/merchant-receive", pair("استلام التاجر", "Merchant receive"), "storefront"_icon,
                        [](const MenuContext& c) { return c.permissions.canTransfer(); }},
                       {"/withdrawal-requests", tr("widgets_app_sidebar.031"), "payments"_icon,
                        [](const MenuContext& c) { return c.permissions.canWithdraw(); }},
                       {"/transactions", tr("widgets_app_sidebar.005"), "receipt"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewTransactions(); }},
                   },
                   context));

    // Most rules in this table test a single permission. The inventory link needs two at once: a
    // user who may view the inventory but not issue cards does not see it.
    addSection(
        sections, tr("widgets_app_sidebar.006"),
        keep(
            {
                {"/create-card-quick", pair("إنشاء بطاقة سريعة", "Quick card issue"), "add-card"_icon,
                 [](const MenuContext& c) { return c.permissions.canIssueCards(); }},
                {"/create-card", tr("widgets_app_sidebar.047"), "library-add"_icon,
                 [](const MenuContext& c) { return c.permissions.canIssueCards(); }},
                {"/scan-card-camera", pair("فحص بطاقة بالكاميرا", "Scan card with camera"), "camera"_icon,
                 [](const MenuContext& c) { return c.permissions.canOpenCardTools(); }},
                {"/subscriptions", pair("إدارة الاشتراكات", "Subscriptions"), "repeating-event"_icon,
                 [](const MenuContext& c) { return c.permissions.canManageSubscriptions(); }},
                {"/offline-sync", tr("widgets_app_sidebar.053"), "cloud-sync"_icon,
                 [](const MenuContext& c) { return c.permissions.canOfflineCardScan(); }},
                {"/inventory", pair("مخزون البطاقات", "Card inventory"), "layers"_icon,
                 [](const MenuContext& c) { return c.permissions.canViewInventory() && c.permissions.canIssueCards(); }},
                {"/card-print-requests", tr("widgets_app_sidebar.007"), "printer"_icon,
                 [](const MenuContext& c) { return c.permissions.canRequestCardPrinting(); }},
                {"/card-usage-report", pair("تقارير استخدام البطاقات", "Card usage reports"), "analytics"_icon,
                 [](const MenuContext& c) {
                     // Any one of the three card permissions is enough, so a user who only
                     // requests printing still reaches the usage reports.
                     return c.permissions.canIssueCards() || c.permissions.canRequestCardPrinting()
                         || c.permissions.canViewInventory();
                 }},
                {"/prepaid-multipay-cards", tr("widgets_app_sidebar.049"), "contactless"_icon,
                 [](const MenuContext& c) { return c.permissions.canOpenPrepaidMultipayCards(); }},
                {"/external-card-store", pair("متجر البطاقات", "Card store"), "storefront"_icon,
                 [](const MenuContext& c) {
                     // Both tests must pass: the store has to be enabled and the user has to be
                     // allowed to use it.
                     return c.permissions.externalCardStoreEnabled() && c.permissions.canUseExternalCardStore();
                 }},
                {"/public-stores", pair("المتاجر", "Stores"), "store-directory"_icon,
                 [](const MenuContext& c) { return c.permissions.canViewPublicStores(); }},
            },
            context));

    addSection(sections, tr("widgets_app_sidebar.009"),
               keep(
                   {
                       {"/account-settings", tr("widgets_app_sidebar.010"), "person"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewAccountSettings(); }},
                       {"/account-verification", tr("widgets_app_sidebar.012"), "verified-user"_icon,
                        [](const MenuContext& c) {
                            // The link disappears once the account is approved. With "pending", or
                            // any other status, it stays as long as the permission is there.
                            return c.verificationStatus != QLatin1String("approved")
                                && c.permissions.canRequestVerification();
                        }},
                       {"/sub-users", tr("widgets_app_sidebar.039"), "supervised-user"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewSubUsers(); }},
                       {"/security-settings", tr("widgets_app_sidebar.013"), "shield"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewSecuritySettings(); }},
                       {"/debt-book", tr("widgets_app_sidebar.040"), "book"_icon,
                        [](const MenuContext& c) { return c.primaryTrader || c.permissions.canManageDebtBook(); }},
                       {"/store-management", pair("إدارة المحل", "Store management"), "storefront"_icon,
                        [](const MenuContext& c) {
                            // A primary trader gets this without holding the permission. The
                            // maintenance entry below uses the same test, so the two show up
                            // together.
                            return c.primaryTrader || c.permissions.canAccessStoreManagement();
                        }},
                       {"/maintenance-management", pair("إدارة الصيانة", "Maintenance management"), "build"_icon,
                        [](const MenuContext& c) {
                            return c.primaryTrader || c.permissions.canAccessStoreManagement();
                        }},
                       {"/affiliate-center", tr("widgets_app_sidebar.041"), "campaign"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewAffiliateCenter(); }},
                   },
                   context));

    // Two gates apply here: the whole block needs admin workspace access and is withheld from
    // primary traders, then each entry is filtered as usual. Once the outer gate is passed the
    // section cannot be empty, because the dashboard entry uses always.
    if (p.hasAdminWorkspaceAccess() && !context.primaryTrader) {
        // Rules shared by several entries of this table are named once, so that those entries
        // change together.
        const auto settings = [](const MenuContext& c) { return c.permissions.canManageSystemSettings(); };
        const auto users = [](const MenuContext& c) { return c.permissions.canManageUsers(); };
        addSection(
            sections, tr("widgets_app_sidebar.014"),
            keep(
                {
                    {"/admin-dashboard", pair("مركز الإدارة والتقارير", "Admin center & reports"), "dashboard"_icon,
                     always},
                    {"/admin-card-scan-reports", pair("تقارير العمليات", "Operations reports"), "query-stats"_icon,
                     users},
                    {"/admin-customers", tr("widgets_app_sidebar.030"), "groups"_icon,
                     [](const MenuContext& c) { return c.permissions.canViewCustomers(); }},
                    {"/admin-pending-registrations", tr("widgets_app_sidebar.042"), "how-to-register"_icon,
                     [](const MenuContext& c) {
                         // Managing users or managing marketing accounts is enough, which makes
                         // this wider than the users rule on the verification requests below.
                         return c.permissions.canManageUsers() || c.permissions.canManageMarketingAccounts();
                     }},
                    {"/admin-verification-requests", tr("widgets_app_sidebar.050"), "verified-user"_icon, users},
                    {"/topup-requests", tr("widgets_app_sidebar.017"), "bank"_icon,
                     [](const MenuContext& c) { return c.permissions.canReviewTopups() || c.permissions.canFinanceTopup(); }},
                    {"/withdrawal-requests", tr("widgets_app_sidebar.031"), "payments"_icon,
                     [](const MenuContext& c) { return c.permissions.canReviewWithdrawals(); }},
                    {"/admin-card-print-requests", tr("widgets_app_sidebar.032"), "printer"_icon,
                     [](const MenuContext& c) { return c.permissions.canManageCardPrintRequests(); }},
                    {"/admin-prepaid-multipay-approvals", tr("widgets_app_sidebar.045"), "credit-score"_icon,
                     settings},
                    {"/admin-device-requests", tr("widgets_app_sidebar.016"), "devices"_icon,
                     [](const MenuContext& c) { return c.permissions.canReviewDevices(); }},
                    {"/admin-debt-book", tr("widgets_app_sidebar.040"), "book"_icon,
                     [](const MenuContext& c) { return c.permissions.canManageDebtBook(); }},
                    {"/store-management", pair("إدارة المحل", "Store management"), "store-directory"_icon,
                     [](const MenuContext& c) { return c.permissions.canAccessStoreManagement(); }},
                    {"/admin-locations", tr("widgets_app_sidebar.018"), "store-directory"_icon,
                     [](const MenuContext& c) { return c.permissions.canManageLocations(); }},
                    {"/admin-notifications", tr("widgets_app_sidebar.043"), "add-notification"_icon, settings},
                    {"/admin-support-tickets", pair("تذاكر التواصل", "Support tickets"), "support-agent"_icon,
                     [](const MenuContext& c) {
                         // Role counts here as well as permission: an admin or support role opens
                         // the tickets even without the right to manage users.
                         return c.permissions.isAdminRole() || c.permissions.isSupportRole()
                             || c.permissions.canManageUsers();
                     }},
                    {"/admin-permissions", tr("widgets_app_sidebar.033"), "rule"_icon, settings},
                    {"/admin-system-settings", tr("widgets_app_sidebar.019"), "tune"_icon, settings},
                },
                context));
    }

    addSection(sections, tr("widgets_app_sidebar.020"),
               keep(
                   {
                       {"/usage-policy", tr("widgets_app_sidebar.021"), "policy"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewUsagePolicy(); }},
                       {"/contact-us", tr("widgets_app_sidebar.022"), "support-agent"_icon,
                        [](const MenuContext& c) { return c.permissions.canViewContact(); }},
                       {"/support-tickets", pair("تذاكر التواصل", "Support tickets"), "chat"_icon, always},
                   },
                   context));
    return sections;
}

// Any status other than "approved" or "pending", including a blank one, falls through to the
// unverified badge. The colours are translucent tints: 0.28 * 255 = 71.4 gives an alpha of 71, and
// 0.24 * 255 = 61.2 gives 61.
SidebarVerificationBadge sidebarVerificationBadge(const std::optional<Json>& user, const AppLocalizer& loc)
{
    const QString status = verificationStatusOf(user);
    if (status == QLatin1String("approved"))
        return {loc.text(QStringLiteral("الحساب موثق"), QStringLiteral("Account verified")),
                QColor(0x16, 0xA3, 0x4A, qRound(0.28 * 255))};
    if (status == QLatin1String("pending"))
        return {loc.text(QStringLiteral("توثيق الحساب قيد المراجعة"), QStringLiteral("Verification under review")),
                QColor(0xB4, 0x53, 0x09, qRound(0.28 * 255))};
    return {loc.text(QStringLiteral("الحساب غير موثق"), QStringLiteral("Account not verified")),
            QColor(255, 255, 255, qRound(0.24 * 255))};
}

// A username of spaces only is treated like a missing one, because the text is trimmed before the
// check; the localised fallback then follows the "@". For example, "  user1 " gives "@user1".
QString sidebarHandle(const std::optional<Json>& user, const AppLocalizer& loc)
{
    QString username;
    if (user && user->is_object())
        username = json::qtext(json::find(*user, "username")).value_or(QString()).trimmed();
    return QStringLiteral("@") + (username.isEmpty() ? loc.tr(QStringLiteral("widgets_app_sidebar.001")) : username);
}

// Offline, only the exact route "/scan-card" is redirected. Longer routes that begin with it, such
// as "/scan-card-camera", come back unchanged.
QString sidebarEffectiveRoute(const QString& route, bool offlineMode)
{
    if (offlineMode && route == QLatin1String("/scan-card"))
        return QStringLiteral("/scan-card-offline");
    return route;
}

// Compares a chosen set of fields instead of the whole record, so a difference elsewhere in the
// JSON returns false. Two absent users count as equal.
bool sidebarUserChanged(const std::optional<Json>& shown, const std::optional<Json>& fresh)
{
    // An optional keeps "no value" apart from an empty text, so a field that appears or vanishes
    // between the two records counts as a change.
    const auto field = [](const std::optional<Json>& user, const char* key) -> std::optional<QString> {
        if (!user || !user->is_object())
            return std::nullopt;
        return json::qtext(json::find(*user, key));
    };
    // Stops at the first difference, so the costlier permissions comparison runs only when these
    // fields all match.
    for (const char* key : {"id", "role", "isSubUser", "parentUserId", "balance", "transferVerificationStatus"})
        if (field(shown, key) != field(fresh, key))
            return true;
    // Permissions are compared through their serialised text, so one changed value anywhere inside
    // them is noticed without listing the permission names here.
    const auto permissions = [](const std::optional<Json>& user) -> std::optional<std::string> {
        if (!user || !user->is_object())
            return std::nullopt;
        const Json* value = json::find(*user, "permissions");
        // A missing permissions value gives an empty optional, which differs from one that is
        // present but holds nothing.
        if (!value)
            return std::nullopt;
        return json::compact(*value);
    };
    return permissions(shown) != permissions(fresh);
}

} // namespace pelvora
