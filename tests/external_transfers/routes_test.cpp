/*
 * Checks who may open the two transfer screens, that the route table builds the right widget for
 * each route, and where the follow-ups route leads in offline mode. The screens are built as real
 * widgets, which Qt allows only once a QApplication exists.
 */
#include "app/services/offline_session_service.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/shell/route_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelvora {
namespace {

TEST(TransferRoutes, RulesOfBothScreens)
{
    // All three users have the role "merchant". What sets an employee apart is isSubUser in the
    // permissions, so a rule that looked at the role alone would let employees in.
    const Json merchant{{"id", 7}, {"role", "merchant"}, {"permissions", Json::object()}};
    const Json employee{{"id", 9}, {"role", "merchant"}, {"permissions", Json{{"isSubUser", true}}}};
    const Json reviewer{{"id", 10}, {"role", "merchant"},
                        {"permissions", Json{{"isSubUser", true}, {"canViewExternalTransfers", true}}}};
    // The view permission opens the follow-ups to an employee but not the accounting, which stays
    // with the primary trader.
    struct Case {
        const char* what;
        Json user;
        bool followups, accounting;
    } cases[] = {
        {"primary trader", merchant, true, true},
        {"employee without the permission", employee, false, false},
        {"employee with the permission", reviewer, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteTable::routeAllowedForUser(ExternalTransferFollowupsScreen::routeName, c.user), c.followups) << c.what;
        EXPECT_EQ(RouteTable::routeAllowedForUser(ExternalTransferAccountingScreen::routeName, c.user), c.accounting) << c.what;
    }
    // The screen has no parent widget here, so the pointer must own it. The cast gives null for a
    // null pointer or another class, so one check covers both.
    std::unique_ptr<QWidget> followups(RouteTable::buildScreen(ExternalTransferFollowupsScreen::routeName));
    EXPECT_NE(qobject_cast<ExternalTransferFollowupsScreen*>(followups.get()), nullptr);
    std::unique_ptr<QWidget> accounting(RouteTable::buildScreen(ExternalTransferAccountingScreen::routeName));
    EXPECT_NE(qobject_cast<ExternalTransferAccountingScreen*>(accounting.get()), nullptr);
}

TEST(TransferRoutes, OfflineModeSendsTheFollowUpsHome)
{
    OfflineSessionService::setOfflineMode(true);
    EXPECT_EQ(OfflineSessionService::resolveRoute(ExternalTransferFollowupsScreen::routeName), QStringLiteral("/home"));
    // The mode is static and outlives the test, so it must be off again at the end, or later tests
    // in the same program would start offline.
    OfflineSessionService::setOfflineMode(false);
    EXPECT_EQ(OfflineSessionService::resolveRoute(ExternalTransferFollowupsScreen::routeName),
              ExternalTransferFollowupsScreen::routeName);
}

} // namespace
} // namespace pelvora
