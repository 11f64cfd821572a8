/*
 * Checks how OfflineSessionService maps a requested route to the one that is opened, which routes
 * may be opened offline, and when a mode change is signalled. The mode is static state shared by
 * all tests, so the fixture puts it back to online after each one. Resolving tidies the name
 * before it is looked up, whereas the offline permission check takes the name exactly as given.
 */
#include "app/services/offline_session_service.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

class OfflineSessionTest : public ::testing::Test {
protected:
    void TearDown() override { OfflineSessionService::setOfflineMode(false); }
};

// One row of the table: the mode, the name asked for and the name expected back.
struct RouteCase {
    bool offline;
    QString requested;
    QString resolved;
};

TEST_F(OfflineSessionTest, ResolvesRoutesOnlineAndOffline)
{
    // Surrounding spaces are dropped, so "  /home " gives "/home", and a blank name becomes
    // "/app-shell". Offline, some names have a counterpart, as "/register" leads to
    // "/login-offline", while names such as "/balance" end at "/home".
    const QList<RouteCase> cases{
        {false, QStringLiteral("/admin-dashboard"), QStringLiteral("/admin-dashboard")},
        {false, QString(), QStringLiteral("/app-shell")},
        {false, QStringLiteral("   "), QStringLiteral("/app-shell")},
        {false, QStringLiteral("  /home "), QStringLiteral("/home")},
        {false, QStringLiteral("/scan-card"), QStringLiteral("/scan-card")},
        {true, QStringLiteral("/scan-card"), QStringLiteral("/scan-card-offline")},
        {true, QStringLiteral("/scan-card-camera"), QStringLiteral("/scan-card-offline-camera")},
        {true, QStringLiteral("/login"), QStringLiteral("/login-offline")},
        {true, QStringLiteral("/register"), QStringLiteral("/login-offline")},
        {true, QStringLiteral("/forgot-password"), QStringLiteral("/login-offline")},
        {true, QStringLiteral("/balance"), QStringLiteral("/home")},
        {true, QStringLiteral("/offline-sync"), QStringLiteral("/home")},
        {true, QStringLiteral("/inventory"), QStringLiteral("/inventory")},
        {true, QStringLiteral(" /debt-book"), QStringLiteral("/debt-book")},
        {true, QString(), QStringLiteral("/home")}, // by way of "/app-shell"
        {true, QStringLiteral("/Home"), QStringLiteral("/home")}, // exact comparison
    };
    for (const RouteCase& c : cases) {
        // Set for each row, so the result doesn't depend on the order of the table.
        OfflineSessionService::setOfflineMode(c.offline);
        EXPECT_EQ(OfflineSessionService::resolveRoute(c.requested), c.resolved)
            << c.requested.toStdString() << (c.offline ? " offline" : " online");
    }
    // Every route on the offline list must resolve to itself; otherwise an allowed screen would be
    // redirected away while offline.
    OfflineSessionService::setOfflineMode(true);
    for (const QString& route : OfflineSessionService::offlineRoutes())
        EXPECT_EQ(OfflineSessionService::resolveRoute(route), route);
    // Pins the size of the list, so adding or removing an offline route means changing this number
    // too.
    EXPECT_EQ(OfflineSessionService::offlineRoutes().size(), 12);
}

TEST_F(OfflineSessionTest, CanOpenRouteComparesTheExactName)
{
    EXPECT_TRUE(OfflineSessionService::canOpenRoute(QStringLiteral("/scan-card")));
    // Online the name is not held against the list, so the leading space does no harm; the same
    // text is refused offline further down.
    EXPECT_TRUE(OfflineSessionService::canOpenRoute(QStringLiteral(" /debt-book")));
    OfflineSessionService::setOfflineMode(true);
    EXPECT_TRUE(OfflineSessionService::canOpenRoute(QStringLiteral("/debt-book")));
    EXPECT_FALSE(OfflineSessionService::canOpenRoute(QStringLiteral("/scan-card")));
    EXPECT_FALSE(OfflineSessionService::canOpenRoute(QStringLiteral(" /debt-book")));
    EXPECT_FALSE(OfflineSessionService::canOpenRoute(QStringLiteral("/balance")));
}

TEST_F(OfflineSessionTest, NotifiesOnlyOnARealChange)
{
    EXPECT_FALSE(OfflineSessionService::isOfflineMode()) << "every run starts online";
    QSignalSpy changes(&OfflineSessionService::instance(), &OfflineSessionService::offlineModeChanged);
    // Repeats the current value, so no signal may follow. This relies on the mode being online at
    // the start, which the first check confirms.
    OfflineSessionService::setOfflineMode(false);
    EXPECT_EQ(changes.count(), 0);
    OfflineSessionService::setOfflineMode(true);
    OfflineSessionService::setOfflineMode(true);
    ASSERT_EQ(changes.count(), 1) << "delivered synchronously, once";
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    // Going back online is a real change as well and brings the count to 2.
    OfflineSessionService::setOfflineMode(false);
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
} // namespace pelvora
