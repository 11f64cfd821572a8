/*
 * Checks the rules that turn a user's JSON, the offline flag and a language into the sidebar's
 * sections, with no widget and no server. Two helpers reduce the sections to titles and routes, or
 * to routes alone, which the tests compare with what is expected. A table pins whole menus for
 * four kinds of user; the tests after it take one rule each, such as entries shown by default, the
 * badge, the handle and the comparison of two users. The users are constants, and a test that
 * needs a variation changes a copy.
 */
#include "app/shell/sidebar/sidebar_menu.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

const AppLocalizer english(QLocale(QLocale::English, QLocale::UnitedStates));
const AppLocalizer arabic{QLocale(QLocale::Arabic)};

// Section title -> its routes, in order.
using Menu = QList<std::pair<QString, QStringList>>;

// Keeps the order of sections and routes and drops the labels. It reads in English, so the titles
// compared below are the English ones.
Menu menuOf(const std::optional<Json>& user, bool offline = false)
{
    Menu menu;
    for (const SidebarSection& section : sidebarSections(user, offline, english)) {
        QStringList routes;
        for (const SidebarItem& item : section.items)
            routes.append(item.route);
        menu.append({section.title, routes});
    }
    return menu;
}

// Joins the sections in order and keeps duplicates, which the test for routes that stand twice
// counts.
QStringList allRoutes(const std::optional<Json>& user)
{
    QStringList routes;
    for (const auto& [title, list] : menuOf(user))
        routes += list;
    return routes;
}

// Has neither a verification status nor isSubUser, so this user stands for a main account that is
// not verified. Several tests copy it and add the one field they are about.
const Json merchant = {{"id", 1},
                       {"role", "merchant"},
                       {"username", "shop"},
                       {"permissions",
                        {{"canIssueCards", true},
                         {"canViewBalance", true},
                         {"canTransfer", true},
                         {"canViewTransactions", true},
                         {"canRequestCardPrinting", true},
                         {"canViewInventory", true},
                         {"canRequestVerification", true}}}};

// Has no username, which the handle test relies on, and no canWithdraw, which another test adds to
// get a second withdrawal entry.
const Json admin = {{"id", 2},
                    {"role", "admin"},
                    {"permissions",
                     {{"canManageUsers", true},
                      {"canViewCustomers", true},
                      {"canManageSystemSettings", true},
                      {"canReviewTopups", true},
                      {"canReviewWithdrawals", true},
                      {"canReviewDevices", true},
                      {"canManageLocations", true}}}};

// A single right on a sub-user, which is enough for an Admin section of two entries in the table
// below.
const Json subUser = {{"id", 4}, {"isSubUser", true}, {"parentUserId", 1}, {"permissions", {{"canViewCustomers", true}}}};

// One row of the table: the name becomes part of the test's name, and expected is the whole menu,
// not an extract.
struct MenuCase {
    const char* name;
    Json user;
    Menu expected;
};

class SidebarMenuTable : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SidebarMenuTable, SectionsAndEntriesFollowThePermissions)
{
    // The lists are compared whole and in order, so a missing, extra or moved entry fails. A new
    // sidebar entry therefore needs its route in each row whose user may see it.
    EXPECT_EQ(menuOf(GetParam().user), GetParam().expected);
}

// A section without entries is left out altogether: the sub-users have no "Wallet and transfers",
// and the merchant has no "Admin". The admin row holds /store-management twice, once under Account
// and once under Admin.
INSTANTIATE_TEST_SUITE_P(
    Users, SidebarMenuTable,
    ::testing::Values(
        MenuCase{"merchant",
                 merchant,
                 {{"Main", {"/home", "/notifications", "/external-transfers", "/external-transfer-accounting"}},
                  {"Wallet and transfers", {"/balance", "/quick-transfer", "/merchant-receive", "/transactions"}},
                  {"Cards",
                   {"/create-card-quick", "/create-card", "/subscriptions", "/inventory", "/card-print-requests",
                    "/card-usage-report", "/public-stores"}},
                  {"Account",
                   {"/account-settings", "/account-verification", "/security-settings", "/debt-book",
                    "/store-management", "/maintenance-management"}},
                  {"More", {"/usage-policy", "/contact-us", "/support-tickets"}}}},
        MenuCase{"admin",
                 admin,
                 {{"Main", {"/home", "/external-transfers"}},
                  {"Cards", {"/subscriptions", "/public-stores"}},
                  {"Account", {"/account-settings", "/security-settings", "/store-management", "/maintenance-management"}},
                  {"Admin",
                   {"/admin-dashboard", "/admin-card-scan-reports", "/admin-customers", "/admin-pending-registrations",
                    "/admin-verification-requests", "/topup-requests", "/withdrawal-requests",
                    "/admin-prepaid-multipay-approvals", "/admin-device-requests", "/store-management",
                    "/admin-locations", "/admin-notifications", "/admin-support-tickets", "/admin-permissions",
                    "/admin-system-settings"}},
                  {"More", {"/usage-policy", "/contact-us", "/support-tickets"}}}},
        MenuCase{"sub-user with customers",
                 subUser,
                 {{"Main", {"/home"}},
                  {"Cards", {"/public-stores"}},
                  {"Account", {"/account-settings", "/security-settings"}},
                  {"Admin", {"/admin-dashboard", "/admin-customers"}},
                  {"More", {"/usage-policy", "/contact-us", "/support-tickets"}}}},
        MenuCase{"driver sub-user with offline scan",
                 Json{{"id", 5},
                      {"role", "driver"},
                      {"isSubUser", true},
                      {"permissions", {{"canOfflineCardScan", true}, {"canScanCards", true}}}},
                 {{"Main", {"/home"}},
                  {"Cards", {"/scan-card-camera", "/offline-sync", "/public-stores"}},
                  {"Account", {"/account-settings", "/security-settings"}},
                  {"More", {"/usage-policy", "/contact-us", "/support-tickets"}}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in these names, so "sub-user with
        // customers" becomes "sub_user_with_customers". Names must still differ after that. The
        // cast is needed because isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(SidebarMenu, OfflineKeepsOnlyTheScanWorkspaceWithHome)
{
    // Offline the permissions don't matter: an admin and no user at all get the same single entry.
    EXPECT_EQ(menuOf(admin, true), (Menu{{"Scan workspace", {"/home"}}}));
    EXPECT_EQ(menuOf(std::nullopt, true), (Menu{{"Scan workspace", {"/home"}}}));
    const auto arabicSections = sidebarSections(merchant, true, arabic);
    // Stops the test before the indexing below if the list is empty.
    ASSERT_EQ(arabicSections.size(), 1);
    EXPECT_EQ(arabicSections[0].title, QStringLiteral("مساحة الفحص"));
    EXPECT_EQ(arabicSections[0].items[0].label, QStringLiteral("الصفحة الرئيسية"));
}

TEST(SidebarMenu, DefaultOnKeysShowUnlessSetToFalse)
{
    const QStringList defaultOn{"/usage-policy", "/contact-us", "/public-stores", "/account-settings",
                                "/security-settings"};
    // This user has no permissions object at all, so a missing key has to count as allowed for
    // these entries.
    const QStringList withoutKeys = allRoutes(Json{{"id", 9}, {"isSubUser", true}});
    for (const QString& route : defaultOn)
        EXPECT_TRUE(withoutKeys.contains(route)) << route.toStdString();

    // The same user with the five keys set to false: only an explicit false hides these entries.
    const Json off = {{"id", 9},
                      {"isSubUser", true},
                      {"permissions",
                       {{"canViewContact", false},
                        {"canViewPublicStores", false},
                        {"canViewUsagePolicy", false},
                        {"canViewAccountSettings", false},
                        {"canViewSecuritySettings", false}}}};
    const QStringList hidden = allRoutes(off);
    for (const QString& route : defaultOn)
        EXPECT_FALSE(hidden.contains(route)) << route.toStdString();
    // The one entry of "More" that is always there keeps the section.
    EXPECT_EQ(menuOf(off).last(), (std::pair<QString, QStringList>{"More", {"/support-tickets"}}));
}

TEST(SidebarMenu, APrimaryTraderNeverSeesTheAdminSection)
{
    // The merchant gets three rights that open admin entries for other users. For the sub-user
    // above, canViewCustomers alone brings the section, so here it is the kind of account that
    // keeps it away.
    Json trader = merchant;
    trader["permissions"]["canManageSystemSettings"] = true;
    trader["permissions"]["canViewCustomers"] = true;
    trader["permissions"]["canManageUsers"] = true;
    for (const auto& [title, routes] : menuOf(trader))
        EXPECT_NE(title, QStringLiteral("Admin"));
}

TEST(SidebarMenu, VerificationDecidesTheEntryAndTheBadge)
{
    Json approved = merchant;
    approved["transferVerificationStatus"] = "approved";
    EXPECT_FALSE(allRoutes(approved).contains("/account-verification"));
    EXPECT_EQ(sidebarVerificationBadge(approved, english).text, QStringLiteral("Account verified"));
    // The last number is the opacity out of 255: 71 is about 28 %, and the 61 used below without a
    // user is about 24 %.
    EXPECT_EQ(sidebarVerificationBadge(approved, english).tint, QColor(0x16, 0xA3, 0x4A, 71));

    Json pending = merchant;
    pending["transferVerificationStatus"] = "pending";
    // A request under way keeps the entry in the menu; of the states tried here, only approval
    // removes it.
    EXPECT_TRUE(allRoutes(pending).contains("/account-verification"));
    EXPECT_EQ(sidebarVerificationBadge(pending, arabic).text, QStringLiteral("توثيق الحساب قيد المراجعة"));

    // The merchant has no status field, which reads as not verified.
    EXPECT_EQ(sidebarVerificationBadge(merchant, english).text, QStringLiteral("Account not verified"));
    EXPECT_EQ(sidebarVerificationBadge(std::nullopt, english).tint, QColor(255, 255, 255, 61));
}

TEST(SidebarMenu, HandleFallsBackToTheProductName)
{
    EXPECT_EQ(sidebarHandle(merchant, english), QStringLiteral("@shop"));
    // Without a username the product's name stands in, written in the language of the localizer.
    EXPECT_EQ(sidebarHandle(admin, english), QStringLiteral("@pelvora"));
    // A username of spaces counts as missing, so the handle is never a bare @ followed by blanks.
    EXPECT_EQ(sidebarHandle(Json{{"username", "  "}}, arabic), QStringLiteral("@بيلفورا"));
}

TEST(SidebarMenu, TheSameRouteMayStandTwice)
{
    Json staff = admin;
    // The admin already has this route once under Admin; the right to withdraw adds the second.
    staff["permissions"]["canWithdraw"] = true;
    EXPECT_EQ(allRoutes(staff).count("/withdrawal-requests"), 2);
    // Twice without any extra right. Code that looks an entry up by its route has to expect more
    // than one match.
    EXPECT_EQ(allRoutes(staff).count("/store-management"), 2);
}

TEST(SidebarMenu, OfflineScanRouteAndUserComparison)
{
    // Of the routes tried, only the scan screen has an offline form; /home comes back unchanged.
    EXPECT_EQ(sidebarEffectiveRoute("/scan-card", true), QStringLiteral("/scan-card-offline"));
    EXPECT_EQ(sidebarEffectiveRoute("/scan-card", false), QStringLiteral("/scan-card"));
    EXPECT_EQ(sidebarEffectiveRoute("/home", true), QStringLiteral("/home"));

    const Json base = {{"id", 1}, {"balance", 10}, {"fullName", "A"}, {"permissions", {{"canTransfer", true}}}};
    Json renamed = base;
    renamed["fullName"] = "B";
    // A refresh that brings only a new name therefore doesn't count as a change.
    EXPECT_FALSE(sidebarUserChanged(base, renamed)) << "names are not compared";
    Json paid = base;
    paid["balance"] = 12;
    EXPECT_TRUE(sidebarUserChanged(base, paid));
    // A right that was not there before is a change, even though the existing one keeps its value.
    Json granted = base;
    granted["permissions"]["canWithdraw"] = true;
    EXPECT_TRUE(sidebarUserChanged(base, granted));
    Json sameAsText = base;
    // The number 1 and the text "1" give the same text, so an id sent in the other form causes no
    // redraw.
    sameAsText["id"] = "1";
    EXPECT_FALSE(sidebarUserChanged(base, sameAsText)) << "compared as text";
    // Going from no user to a user is a change; no user on both sides is not.
    EXPECT_TRUE(sidebarUserChanged(std::nullopt, base));
    EXPECT_FALSE(sidebarUserChanged(std::nullopt, std::nullopt));
}

} // namespace
} // namespace pelvora
