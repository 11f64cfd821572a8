/*
 * Checks the permission object that fromUser builds from a user record, using literal JSON and no
 * server or storage. fromUser merges the nested permissions object with selected top-level keys,
 * and the getters then read that merged result together with the role and sub-user marks. A table
 * test covers the combined getters over seven kinds of account. The other tests pin the answers
 * without a record, the merge order, the accepted forms of a value, and how roles and sub-users
 * are recognised.
 */
#include "app/auth/app_permissions.h"

#include <gtest/gtest.h>

#include <array>

using namespace pelvora;

namespace {

using Getter = bool (AppPermissions::*)() const;

// The records mix value forms on purpose. The merchant has grants both inside permissions and at
// the top level, among them the number 1 and the text TRUE, and the administrator's role has
// padding and capitals, so the table also depends on merging and normalising.
struct Records {
    std::optional<Json> none;
    Json merchant = Json::parse(R"({"id": 1, "role": "merchant",
        "permissions": {"canViewBalance": true, "canTransfer": true, "canIssueCards": 1, "canViewContact": false},
        "canScanCards": true, "canRequestCardPrinting": "TRUE"})");
    Json admin = Json::parse(R"({"role": " Super_Admin ",
        "permissions": {"canViewCustomers": true, "canReviewDevices": true}})");
    // The text "true" in isSupport does not count by itself, as RoleAndSubUserForms shows. The
    // role makes this a support account once its trailing space and capital are normalised.
    Json support = Json::parse(R"({"role": "Support ", "isSupport": "true",
        "permissions": {"canViewTransactions": true}})");
    Json subWithRights = Json::parse(R"({"isSubUser": true, "parentUserId": 7, "role": "cashier",
        "permissions": {"canCreateStoreSales": true, "canScanCards": true, "canViewStoreProfits": true,
                        "canEditStorePrices": true, "canManageSubUsers": true, "canUsePrepaidMultipayCards": true,
                        "canAcceptPrepaidMultipayPayments": true, "canUsePrepaidMultipayNfc": "1"}})");
    // There is no isSubUser flag here: a filled parentUserId is enough to make the account a
    // sub-user.
    Json subWithoutRights = Json::parse(R"({"parentUserId": "12", "role": "driver"})");
    // Both marks apply at once, and the sub-user mark limits the administrator: the table expects
    // canCreateStoreSales to be on but canViewStoreProfits and canEditStorePrices to be off.
    Json adminSubUser = Json::parse(R"({"role": "admin", "isSubUser": "1"})");
};

} // namespace

// One row per getter; columns: no record, merchant, admin, support, sub-user with rights,
// sub-user without rights, administrator who is also a sub-user.
TEST(AppPermissions, GettersOverTypicalAccounts)
{
    const Records r;
    // The order must match both names and the columns of every row, because one index reads all
    // three.
    const std::array<AppPermissions, 7> accounts{
        AppPermissions::fromUser(r.none),          AppPermissions::fromUser(r.merchant),
        AppPermissions::fromUser(r.admin),         AppPermissions::fromUser(r.support),
        AppPermissions::fromUser(r.subWithRights), AppPermissions::fromUser(r.subWithoutRights),
        AppPermissions::fromUser(r.adminSubUser),
    };
    const char* names[] = {"none", "merchant", "admin", "support", "subWithRights", "subWithoutRights", "adminSubUser"};

    struct Row {
        const char* name;
        Getter getter;
        // One 0 or 1 per account. A list that is too long does not compile, but a short one is
        // filled up with zeros, so a forgotten column would silently mean "expected false".
        std::array<int, 7> expected;
    };
// Turns the getter's name into both the text for the failure message and the member pointer, so
// the two cannot drift apart.
#define ROW(getter, ...) Row{#getter, &AppPermissions::getter, {__VA_ARGS__}}
    // Example: canViewContact is 0 for the merchant, whose record says false, and 1 for the driver
    // sub-user, whose record has no such key. canScanCards is 1 for the merchant through a
    // top-level key and for the first sub-user through a nested one.
    const Row rows[] = {
        //                                  none merch admin supp subW subWo admSub
        ROW(isAdminRole,                       0, 0, 1, 0, 0, 0, 1),
        ROW(isSupportRole,                     0, 0, 0, 1, 0, 0, 0),
        ROW(isDriverRole,                      0, 0, 0, 0, 0, 1, 0),
        ROW(isSubUser,                         0, 0, 0, 0, 1, 1, 1),
        ROW(isPrimaryTrader,                   1, 1, 0, 1, 0, 0, 0),
        ROW(canManageDebtBook,                 1, 1, 0, 1, 0, 0, 0),
        ROW(canCreateStoreSales,               1, 1, 1, 1, 1, 0, 1),
        ROW(canCreateStorePurchases,           1, 1, 1, 1, 0, 0, 1),
        ROW(canManageStoreDebts,               1, 1, 1, 1, 0, 0, 1),
        ROW(canManageStoreInventory,           1, 1, 1, 1, 0, 0, 1),
        ROW(canViewStoreReports,               1, 1, 1, 1, 0, 0, 1),
        ROW(canViewStoreProfits,               1, 1, 1, 1, 0, 0, 0),
        ROW(canEditStorePrices,                1, 1, 1, 1, 0, 0, 0),
        ROW(canManagePublicStorefront,         1, 1, 1, 1, 0, 0, 1),
        ROW(canAccessStoreManagement,          1, 1, 1, 1, 1, 0, 1),
        ROW(canViewExternalTransfers,          1, 1, 1, 1, 0, 0, 1),
        ROW(hasAdminWorkspaceAccess,           1, 1, 1, 1, 0, 0, 1),
        ROW(canTransfer,                       0, 1, 0, 0, 0, 0, 0),
        ROW(canScanCards,                      0, 1, 0, 0, 1, 0, 0),
        ROW(canOpenCardTools,                  0, 1, 0, 0, 1, 0, 0),
        ROW(canViewContact,                    1, 0, 1, 1, 1, 1, 1),
        ROW(canViewUsagePolicy,                1, 1, 1, 1, 1, 1, 1),
        ROW(canViewCustomers,                  0, 0, 1, 0, 0, 0, 0),
        ROW(canManageSubscriptions,            0, 1, 1, 0, 0, 0, 1),
        ROW(canAccessRegulatedWalletFeatures,  0, 1, 0, 1, 1, 0, 0),
        ROW(canPrintCards,                     0, 1, 0, 0, 0, 0, 0),
        ROW(canMonitorOfflineCards,            0, 0, 1, 0, 0, 0, 0),
        ROW(canViewSubUsers,                   0, 0, 0, 0, 1, 0, 0),
        ROW(canOpenPrepaidMultipayCards,       0, 0, 0, 0, 1, 0, 0),
        ROW(canAcceptPrepaidMultipayContactless, 0, 0, 0, 0, 1, 0, 0),
        ROW(canOpenExternalCardStore,          0, 0, 0, 0, 0, 0, 0),
    };
#undef ROW
    for (const auto& row : rows) {
        for (size_t i = 0; i < accounts.size(); ++i)
            EXPECT_EQ((accounts[i].*row.getter)(), row.expected[i] != 0) << row.name << " for " << names[i];
    }

    EXPECT_EQ(accounts[0].role(), "");
    // The role is trimmed and lower-cased before use: " Super_Admin " becomes "super_admin".
    EXPECT_EQ(accounts[2].role(), "super_admin");
    EXPECT_EQ(accounts[3].role(), "support");
}

TEST(AppPermissions, WithoutARecordEveryPlainKeyIsOffAndTheDefaultsAreOn)
{
    const auto none = AppPermissions::fromUser(std::optional<Json>());
    // These getters must answer false when their key is absent, so a user without a record gets
    // none of these rights.
    const Getter keyGetters[] = {
        &AppPermissions::canAcceptPrepaidMultipayPayments, &AppPermissions::canBuyPublicStoreProducts,
        &AppPermissions::canDeleteCards, &AppPermissions::canExportCustomerTransactions,
        &AppPermissions::canFinanceTopup, &AppPermissions::canIssueAppointmentTickets,
        &AppPermissions::canIssueCards, &AppPermissions::canIssuePrivateCards,
        &AppPermissions::canIssueQueueTickets, &AppPermissions::canIssueSingleUseTickets,
        &AppPermissions::canLookupMembers, &AppPermissions::canManageCardPrintRequests,
        &AppPermissions::canManageLocations, &AppPermissions::canManageMarketingAccounts,
        &AppPermissions::canManageSubUsers, &AppPermissions::canManageSystemSettings,
        &AppPermissions::canManageUsers, &AppPermissions::canOfflineCardScan,
        &AppPermissions::canReadOwnPrivateCardsOnly, &AppPermissions::canRedeemCards,
        &AppPermissions::canRequestCardPrinting, &AppPermissions::canRequestVerification,
        &AppPermissions::canResellCards, &AppPermissions::canReviewCards, &AppPermissions::canReviewDevices,
        &AppPermissions::canReviewTopups, &AppPermissions::canReviewWithdrawals,
        &AppPermissions::canUseExternalCardStore, &AppPermissions::canUsePrepaidMultipayCards,
        &AppPermissions::canUsePrepaidMultipayNfc, &AppPermissions::canViewAffiliateCenter,
        &AppPermissions::canViewBalance, &AppPermissions::canViewInventory, &AppPermissions::canViewTransactions,
        &AppPermissions::canWithdraw, &AppPermissions::externalCardStoreEnabled,
    };
    for (const auto getter : keyGetters)
        EXPECT_FALSE((none.*getter)());
    // These getters default to true, so the right is lost through an explicit false value, not
    // through a missing key.
    const Getter defaultOn[] = {
        &AppPermissions::canViewAccountSettings, &AppPermissions::canViewContact, &AppPermissions::canViewLocations,
        &AppPermissions::canViewPublicStores,    &AppPermissions::canViewSecuritySettings,
        &AppPermissions::canViewUsagePolicy,
    };
    for (const auto getter : defaultOn)
        EXPECT_TRUE((none.*getter)());
    // A null value and an array are not objects. They yield an empty permission set instead of an
    // exception.
    EXPECT_TRUE(AppPermissions::fromUser(Json()).permissions().empty());
    EXPECT_TRUE(AppPermissions::fromUser(Json::array({1})).permissions().empty());
}

TEST(AppPermissions, GrantsInsidePermissionsWinOverTheTopLevel)
{
    // Reads through canTransfer, which is off by default, so a true result proves that a grant was
    // found.
    auto can = [](const char* record) { return AppPermissions::fromUser(Json::parse(record)).canTransfer(); };
    EXPECT_FALSE(can(R"({"permissions": {"canTransfer": false}, "canTransfer": true})"));
    // A nested null still counts as present. It blocks the top-level true, and the getter then
    // falls back to its default, false.
    EXPECT_FALSE(can(R"({"permissions": {"canTransfer": null}, "canTransfer": true})"));
    EXPECT_TRUE(can(R"({"canTransfer": true})"));
    // When permissions is a list or a text it is ignored as a whole, and the top-level key
    // decides.
    EXPECT_TRUE(can(R"({"permissions": [1, 2], "canTransfer": true})"));
    EXPECT_TRUE(can(R"({"permissions": "canTransfer", "canTransfer": true})"));

    // A top-level null is copied; role fields are copied only when not null; unknown top-level
    // keys stay out.
    const auto merged = AppPermissions::fromUser(Json::parse(
        R"({"permissions": {"role": "driver", "x": 1}, "canWithdraw": null, "role": "admin",
            "parentUserId": null, "roleLabel": "Cashier", "name": "A"})")).permissions();
    // The nested role "driver" beats the top-level "admin", and x stays because keys inside
    // permissions are not filtered. The null parentUserId and the unknown name are dropped.
    EXPECT_EQ(merged, Json::parse(R"({"role": "driver", "x": 1, "canWithdraw": null, "roleLabel": "Cashier"})"));
}

TEST(AppPermissions, ValueForms)
{
    // Each value is read through one getter that defaults to false and one that defaults to true.
    // Equal results mean the value was understood; false and true mean it was not, and each getter
    // used its default.
    struct Case {
        Json value;
        bool defaultFalse; // read through canTransfer
        bool defaultTrue;  // read through canViewContact
    };
    // A number is true unless it is zero, so -2 and 0.5 grant. Text is trimmed and compared
    // without case, and just a few words are understood: " 1 " grants, while "2" and "yes" leave
    // the default. Blank text is an explicit false, unlike null.
    const Case cases[] = {
        {true, true, true},
        {false, false, false},
        {1, true, true},
        {-2, true, true},
        {0.5, true, true},
        {0, false, false},
        {0.0, false, false},
        {"TRUE", true, true},
        {" 1 ", true, true},
        {"false", false, false},
        {"0", false, false},
        {"", false, false},
        {"  ", false, false},
        {"yes", false, true},
        {"on", false, true},
        {"2", false, true},
        {nullptr, false, true},
        {Json::array(), false, true},
    };
    for (const auto& c : cases) {
        // The inner braces become a JSON object because each element is a pair that starts with a
        // string. Both keys sit inside permissions, so no top-level value plays a part.
        const auto p = AppPermissions::fromUser(
            Json{{"permissions", {{"canTransfer", c.value}, {"canViewContact", c.value}}}});
        EXPECT_EQ(p.canTransfer(), c.defaultFalse) << c.value.dump();
        EXPECT_EQ(p.canViewContact(), c.defaultTrue) << c.value.dump();
    }
}

TEST(AppPermissions, RoleAndSubUserForms)
{
    auto of = [](const char* record) { return AppPermissions::fromUser(Json::parse(record)); };
    // isSupport needs a real boolean, so the text "true" and the number 1 are refused. isAdmin
    // below is more lenient and accepts the text "1".
    EXPECT_FALSE(of(R"({"isSupport": "true"})").isSupportRole());
    EXPECT_FALSE(of(R"({"isSupport": 1})").isSupportRole());
    EXPECT_TRUE(of(R"({"isSupport": true})").isSupportRole());
    EXPECT_TRUE(of(R"({"role": "  Support "})").isSupportRole());
    EXPECT_TRUE(of(R"({"role": "SUPER_ADMIN"})").isAdminRole());
    // Role names must match in full after normalising; without its underscore this one is unknown.
    EXPECT_FALSE(of(R"({"role": "superadmin"})").isAdminRole());
    EXPECT_TRUE(of(R"({"role": "technical_admin"})").isAdminRole());
    EXPECT_TRUE(of(R"({"isAdmin": "1"})").isAdminRole());
    EXPECT_EQ(of(R"({"role": 5})").role(), "5");

    EXPECT_FALSE(of(R"({"parentUserId": ""})").isSubUser());
    // Blank text means no parent, while the number 0 in the next check does count as one. The test
    // is whether an id is filled in, not whether it is true.
    EXPECT_FALSE(of(R"({"parentUserId": "  "})").isSubUser());
    EXPECT_TRUE(of(R"({"parentUserId": 0})").isSubUser());
    EXPECT_TRUE(of(R"({"isSubUser": "1"})").isSubUser());
    EXPECT_FALSE(of(R"({"isSubUser": "no"})").isSubUser());

    // Card tools follow the card rights, never the key of the same name.
    EXPECT_TRUE(of(R"({"permissions": {"canOpenCardTools": false, "canScanCards": true}})").canOpenCardTools());
    EXPECT_FALSE(of(R"({"permissions": {"canOpenCardTools": true}})").canOpenCardTools());
    // The right to finalise print requests is enough to manage them, without the managing key
    // itself.
    EXPECT_TRUE(of(R"({"permissions": {"canFinalizeCardPrintRequests": true}})").canManageCardPrintRequests());
    // Both keys stand at the top level, one as a boolean and one as the number 1. No account in
    // the table has either, which is why that row is all zeros.
    EXPECT_TRUE(of(R"({"externalCardStoreEnabled": true, "canUseExternalCardStore": 1})").canOpenExternalCardStore());
}
