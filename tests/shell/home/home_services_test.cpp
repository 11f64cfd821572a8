/*
 * Checks which home tiles a user gets, in what order, and how each looks as the device state
 * changes. A user is written as JSON, turned into rights by AppPermissions::fromUser and passed
 * with a HomeServiceState to homeServiceItems; targets() then reduces the tiles to short strings,
 * so that whole lists can be compared. A parameterised table covers roles and rights, while
 * separate tests cover sync status, route arguments, titles, sorting, role labels and grid sizes.
 * The tests share constant users and localizers and build their own state, so they need no order
 * among themselves.
 */
#include "app/shell/home/home_services.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

// tiles() uses English unless told otherwise, which is why most expected titles are plain English
// literals.
const AppLocalizer english(QLocale(QLocale::English, QLocale::UnitedStates));
const AppLocalizer arabic{QLocale(QLocale::Arabic)};

// A tile as the tables write it: its route, or "scan" / "sync" for the two actions.
QString target(const HomeServiceItem& item)
{
    // The action is looked at before the route, so a scan or sync tile is reported by its word
    // whatever its route holds. There is no default label: openRoute leaves the switch and falls
    // to the route below.
    switch (item.action) {
    case HomeTileAction::openScan:
        return QStringLiteral("scan");
    case HomeTileAction::syncNow:
        return QStringLiteral("sync");
    case HomeTileAction::openRoute:
        break;
    }
    return item.route;
}

// Keeps the order and length of `items`, so an index found in the result is also the index of the
// tile. The sync tests depend on that when they look a tile up with indexOf.
QStringList targets(const QList<HomeServiceItem>& items)
{
    QStringList list;
    for (const HomeServiceItem& item : items)
        list.append(target(item));
    return list;
}

// The JSON goes through the real parsing of rights, so defaults that come from a role or a missing
// key are tested too: the support user in the table lists no permissions and still gets five
// tiles.
QList<HomeServiceItem> tiles(const Json& user, const HomeServiceState& state = {}, const AppLocalizer& loc = english)
{
    return homeServiceItems(AppPermissions::fromUser(user), state, loc);
}

// Everything but the count keeps its default, which includes being online: the sync test has to
// set online to false itself to make the tile go away.
HomeServiceState pending(std::int64_t count)
{
    HomeServiceState state;
    state.pendingCount = count;
    return state;
}

// The copy counts as valid and idle here, since expired and syncing stay at their defaults. The 4
// comes back in the scan title as "(4)".
HomeServiceState offlineWithWorkspace()
{
    HomeServiceState state;
    state.offlineMode = true;
    state.offlineWorkspace = true;
    state.availableCount = 4;
    return state;
}

// One row of the table. `expected` is the complete list in display order, so a tile too many, one
// missing or two swapped all fail the row.
struct TileCase {
    const char* name;
    Json user;
    HomeServiceState state;
    QStringList expected;
};

class HomeTileTable : public ::testing::TestWithParam<TileCase> {};

TEST_P(HomeTileTable, FilteredAndSortedByKind)
{
    EXPECT_EQ(targets(tiles(GetParam().user, GetParam().state)), GetParam().expected);
}

// Order follows homeServicePriority: in the driver row pending(2) brings "sync", which at 17 lands
// between /public-stores and /security-settings at 18. A right that is absent differs from one set
// to false: the sub-user row leaves out canViewPublicStores and gets /public-stores, while the
// cashier row sets it to false and does not.
INSTANTIATE_TEST_SUITE_P(
    Users, HomeTileTable,
    ::testing::Values(
        TileCase{"merchant",
                 Json{{"role", "merchant"},
                      {"permissions",
                       {{"canIssueCards", true},
                        {"canViewBalance", true},
                        {"canTransfer", true},
                        {"canViewTransactions", true},
                        {"canRequestCardPrinting", true},
                        {"canViewInventory", true},
                        {"canScanCards", true}}}},
                 {},
                 {"/create-card", "scan", "/balance", "/store-management", "/maintenance-management", "/subscriptions",
                  "/transactions", "/inventory", "/card-print-requests", "/quick-transfer", "/merchant-receive",
                  "/scan-card", "/debt-book", "/public-stores", "/security-settings"}},
        TileCase{"driver with pending work",
                 Json{{"role", "driver"},
                      {"isSubUser", true},
                      {"permissions", {{"canOfflineCardScan", true}, {"canScanCards", true}}}},
                 pending(2),
                 {"scan", "/public-stores", "sync", "/security-settings"}},
        TileCase{"cashier",
                 Json{{"isSubUser", true},
                      {"parentUserId", 7},
                      {"permissions",
                       {{"canRedeemCards", true},
                        {"canViewTransactions", true},
                        {"canAcceptPrepaidMultipayPayments", true},
                        {"canUsePrepaidMultipayNfc", true},
                        {"canViewPublicStores", false}}}},
                 {},
                 {"scan", "/prepaid-multipay-cards", "/prepaid-multipay-contactless-accept", "/transactions",
                  "/security-settings"}},
        TileCase{"reviewer who may not issue",
                 Json{{"role", "merchant"}, {"permissions", {{"canReviewCards", true}}}},
                 pending(3),
                 {"scan", "/store-management", "/debt-book", "sync"}},
        TileCase{"admin",
                 Json{{"role", "admin"},
                      {"permissions", {{"canManageUsers", true}, {"canViewCustomers", true}, {"canManageSystemSettings", true}}}},
                 pending(0),
                 {"/store-management", "/maintenance-management", "/subscriptions", "/public-stores",
                  "/security-settings"}},
        TileCase{"support",
                 Json{{"role", "support"}},
                 {},
                 {"/store-management", "/maintenance-management", "/debt-book", "/public-stores", "/security-settings"}},
        TileCase{"sub-user",
                 Json{{"isSubUser", true}, {"parentUserId", 1}, {"permissions", {{"canViewBalance", true}, {"canTransfer", true}}}},
                 {},
                 {"/balance", "/quick-transfer", "/merchant-receive", "/scan-card", "/public-stores", "/security-settings"}},
        TileCase{"offline with every offline tile",
                 Json{{"role", "merchant"},
                      {"permissions",
                       {{"canOfflineCardScan", true},
                        {"canScanCards", true},
                        {"canViewInventory", true},
                        {"canIssueCards", true},
                        {"canUsePrepaidMultipayCards", true}}}},
                 offlineWithWorkspace(),
                 {"scan", "/prepaid-multipay-cards", "/store-management", "/inventory", "/debt-book", "sync"}}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so "driver with
        // pending work" becomes "driver_with_pending_work". Row names must still differ after this
        // replacement, because duplicate test names are refused.
        std::string name = info.param.name;
        // The cast to unsigned char is needed because std::isalnum is undefined for negative
        // values, which a plain char can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// With an offline workspace these rights give just the scan and sync tiles, in that order, so the
// test below can address them as index 0 and 1. Online, /public-stores and /security-settings join
// them, as the driver row of the table shows.
const Json kOfflineDriver = {{"role", "driver"},
                             {"isSubUser", true},
                             {"permissions", {{"canOfflineCardScan", true}, {"canScanCards", true}}}};

TEST(HomeTiles, OfflineTilesOpenOfflineAndCarryTheirStatus)
{
    // The same state is changed step by step through the test, so each block starts from what the
    // one before left behind.
    HomeServiceState state = offlineWithWorkspace();
    const auto items = tiles(kOfflineDriver, state);
    ASSERT_EQ(targets(items), QStringList({"scan", "sync"}));
    for (const HomeServiceItem& item : items)
        EXPECT_TRUE(item.allowOffline);
    // The number is availableCount, not the count of pending redeems, which is left at its default
    // here.
    EXPECT_EQ(items[0].title, QStringLiteral("Check the card. (4)"));
    EXPECT_EQ(items[0].color, QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(items[0].badgeIcon, "check"_icon);
    EXPECT_EQ(items[1].title, QStringLiteral("Update offline now"));
    EXPECT_EQ(items[1].color, QColor(0x0F, 0x76, 0x6E));
    EXPECT_EQ(items[1].badgeColor, QColor(0x16, 0xA3, 0x4A));

    // Both flags are set together on purpose: being offline alone would remove the sync tile, and
    // the expired copy is what keeps it. Both tiles turn to the same red and carry the warning
    // badge.
    state.expired = true;
    state.online = false;
    const auto expired = tiles(kOfflineDriver, state);
    ASSERT_EQ(targets(expired), QStringList({"scan", "sync"})) << "expired keeps the sync tile while offline";
    EXPECT_EQ(expired[0].color, QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(expired[0].badgeIcon, "warning"_icon);
    EXPECT_EQ(expired[1].color, QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(expired[1].badgeIcon, "warning"_icon);

    // online is still false from the block above, so this is the offline device with a valid copy,
    // and the sync tile drops out.
    state.expired = false;
    EXPECT_EQ(targets(tiles(kOfflineDriver, state)), QStringList({"scan"})) << "no connection and still valid";

    // The connection has to be back before the second tile is read, as the check just above found
    // one tile without it. A running sync then changes both its badge and its title.
    state.online = true;
    state.syncing = true;
    const auto syncing = tiles(kOfflineDriver, state);
    EXPECT_EQ(syncing[1].badgeIcon, "sync"_icon);
    EXPECT_EQ(syncing[1].title, QStringLiteral("Offline sync in progress"));
}

TEST(HomeTiles, TheOnlineSyncTileFollowsThePendingWork)
{
    // Without an offline workspace the tile needs a reason to appear: zero pending redeems give
    // none, and five without a connection give none either.
    EXPECT_FALSE(targets(tiles(kOfflineDriver, pending(0))).contains("sync"));
    HomeServiceState offlineDevice = pending(5);
    offlineDevice.online = false;
    EXPECT_FALSE(targets(tiles(kOfflineDriver, offlineDevice)).contains("sync"));

    const auto waiting = tiles(kOfflineDriver, pending(5));
    // Looked up by name because other online tiles surround it. The reference points into
    // `waiting`, which therefore has to stay alive and unchanged.
    const HomeServiceItem& sync = waiting[targets(waiting).indexOf("sync")];
    EXPECT_EQ(sync.title, QStringLiteral("Offline sync"));
    EXPECT_EQ(sync.badgeIcon, "warning"_icon);
    EXPECT_EQ(sync.badgeColor, QColor(0xB4, 0x53, 0x09));

    // Nothing is pending, so the running sync alone brings the tile up, with the green badge in
    // place of the amber one for waiting work.
    HomeServiceState running = pending(0);
    running.syncing = true;
    const auto inProgress = tiles(kOfflineDriver, running);
    const HomeServiceItem& busy = inProgress[targets(inProgress).indexOf("sync")];
    EXPECT_EQ(busy.badgeIcon, "sync"_icon);
    EXPECT_EQ(busy.badgeColor, QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(compactServiceTitle(busy.title), QStringLiteral("Offline sync\nin progress"));
}

TEST(HomeTiles, RouteArgumentsAndNoTiles)
{
    const Json cashier = {{"isSubUser", true},
                          {"permissions",
                           {{"canTransfer", true},
                            {"canAcceptPrepaidMultipayPayments", true},
                            {"canUsePrepaidMultipayNfc", true}}}};
    const auto items = tiles(cashier);
    // Returns a copy of the tile, as the deduced return type drops the reference. The route must
    // be among the tiles, because indexOf answers -1 for one that is not.
    const auto find = [&](const char* route) { return items[targets(items).indexOf(QString::fromLatin1(route))]; };
    // The maps are compared whole, so an additional argument would fail as well as a missing one.
    EXPECT_EQ(find("/prepaid-multipay-contactless-accept").arguments, (QVariantMap{{"autoReadNfc", true}}));
    EXPECT_EQ(find("/prepaid-multipay-contactless-accept").badgeIcon, "contactless"_icon);
    EXPECT_EQ(find("/scan-card").arguments, (QVariantMap{{"openTemporaryTransferCreator", true}}));
    EXPECT_FALSE(find("/quick-transfer").allowOffline);

    // Both rights are switched off by name, because a sub-user whose JSON leaves them out still
    // gets /public-stores and /security-settings.
    const Json nothing = {{"isSubUser", true},
                          {"permissions", {{"canViewPublicStores", false}, {"canViewSecuritySettings", false}}}};
    EXPECT_TRUE(tiles(nothing).isEmpty());
}

TEST(HomeTiles, TitlesInBothLanguages)
{
    // The same user as the table's reviewer row, so index 0 is the scan tile and index 1 is store
    // management.
    const auto arabicTiles = tiles(Json{{"role", "merchant"}, {"permissions", {{"canReviewCards", true}}}}, {}, arabic);
    EXPECT_EQ(arabicTiles[0].title, QStringLiteral("فحص البطاقة."));
    EXPECT_EQ(arabicTiles[1].title, QStringLiteral("إدارة المحل"));
}

TEST(HomeTiles, CompactTitles)
{
    // Titles of up to 18 characters stay on one line, as the two rows of exactly 18 show. In the
    // longer rows of three or four words the break comes after the second word: the 24 characters
    // of "Offline sync in progress" split into 12 and 11. A title of two words is left whole even
    // at 35 characters. Outer blanks are trimmed and inner runs, tabs included, shrink to one
    // space.
    const QList<std::pair<QString, QString>> cases{
        {"Debt book", "Debt book"},
        {"Offline sync in progress", "Offline sync\nin progress"},
        {"  Temporary   transfer\tcode ", "Temporary transfer\ncode"},
        {"Eighteen chars ok!", "Eighteen chars ok!"},
        {"Accept contactless", "Accept contactless"},
        {"Superlongtitlewithoutspaces andmore", "Superlongtitlewithoutspaces andmore"},
        {QStringLiteral("المزامنة قيد التنفيذ"), QStringLiteral("المزامنة قيد\nالتنفيذ")},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(compactServiceTitle(title), expected) << title.toStdString();
}

TEST(HomeTiles, PriorityTableIsStable)
{
    EXPECT_EQ(homeServicePriority(HomeServiceKind::createCard), 0);
    EXPECT_EQ(homeServicePriority(HomeServiceKind::sync), 17);
    EXPECT_EQ(homeServicePriority(HomeServiceKind::security), 18);
    // Built as b, a, c, where c is the scan kind and the other two share a kind. The result c, b,
    // a shows that scan moves ahead while b stays before a, which a sort by title or an unstable
    // sort could turn round.
    QList<HomeServiceItem> items;
    for (const char* title : {"b", "a", "c"}) {
        HomeServiceItem item;
        item.title = QString::fromLatin1(title);
        item.kind = QString::fromLatin1(title) == QLatin1String("c") ? HomeServiceKind::scan
                                                                     : HomeServiceKind::prepaidMultipay;
        items.append(item);
    }
    const auto sorted = prioritizeHomeServices(items);
    EXPECT_EQ(sorted[0].title, QStringLiteral("c"));
    EXPECT_EQ(sorted[1].title, QStringLiteral("b")) << "same kind keeps the build order";
    EXPECT_EQ(sorted[2].title, QStringLiteral("a"));
}

TEST(HomeTiles, RoleExperience)
{
    const auto role = [](const Json& user) { return roleExperience(AppPermissions::fromUser(user), english); };
    // The right to scan offline outweighs the merchant role, so this user gets the driver label.
    const RoleExperience driver = role(Json{{"role", "merchant"}, {"permissions", {{"canOfflineCardScan", true}}}});
    EXPECT_EQ(driver.label, QStringLiteral("Driver Tasks"));
    EXPECT_EQ(driver.gradientStart, QColor(0x0F, 0x17, 0x2A));
    // The role is matched without regard to case or surrounding blanks.
    EXPECT_EQ(role(Json{{"role", " DRIVER "}}).label, QStringLiteral("Driver Tasks"));
    const RoleExperience merchant = role(Json{{"role", "merchant"}});
    EXPECT_EQ(merchant.label, QStringLiteral("Merchant Tools"));
    EXPECT_EQ(merchant.gradientEnd, QColor(0x14, 0xB8, 0xA6));
    // With no role given, the right to accept prepaid payments is enough for the merchant label.
    // The admin below matches neither group and gets the general one.
    EXPECT_EQ(role(Json{{"permissions", {{"canAcceptPrepaidMultipayPayments", true}}}}).label,
              QStringLiteral("Merchant Tools"));
    EXPECT_EQ(role(Json{{"role", "admin"}}).label, QStringLiteral("Services"));
    EXPECT_EQ(roleExperience(AppPermissions::fromUser(Json{{"role", "admin"}}), arabic).label, QStringLiteral("الخدمات"));
}

TEST(HomeTiles, GridBreakpoints)
{
    // Width, columns and tile height. Widths come in pairs on either side of a limit: 519/520,
    // 819/820 and 1179/1180. Columns do not simply grow with width: the narrowest layout has three
    // columns of short tiles, then 520 drops to two taller ones.
    const QList<std::tuple<int, int, int>> cases{{300, 3, 104}, {519, 3, 104}, {520, 2, 142}, {819, 2, 142},
                                                 {820, 3, 142}, {1179, 3, 142}, {1180, 4, 142}};
    for (const auto& [width, columns, height] : cases) {
        EXPECT_EQ(serviceGridLayout(width).columns, columns) << width;
        EXPECT_EQ(serviceGridLayout(width).tileHeight, height) << width;
    }
    EXPECT_EQ(scanCameraRoute(true), QStringLiteral("/scan-card-offline-camera"));
    EXPECT_EQ(scanCameraRoute(false), QStringLiteral("/scan-card-camera"));
}

} // namespace
} // namespace pelvora
