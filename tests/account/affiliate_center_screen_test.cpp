/*
 * Checks where the affiliate page takes its dashboard from: the service when online, a stored copy
 * when offline or after a failed load, and nothing at all without the permission. Tests seed or
 * inspect the copy directly in the fake storages under the user's key, then open the screen and
 * compare what it holds with the shared sample. The request counts show whether the service was
 * asked.
 */
#include "account_fixture.h"

#include "app/account/affiliate_cache.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/services/offline_session_service.h"
#include "app/shell/app_top_actions.h"
#include "app/services/error_hooks.h"

#include <QToolButton>

namespace pelvora::test {
namespace {

// The odd values are deliberate inputs: an empty share code makes the link fall back to the phone,
// 3.7 tests how counts are shown, the first referral lacks a username, and unshownKey shows
// whether the copy keeps data the page does not draw.
const Json dashboard{{"enabled", true},
                     {"shareCode", ""},
                     {"sharePhone", "970599123456"},
                     {"rewardAmount", 5},
                     {"summary", {{"totalReferrals", 3.7}, {"totalRewards", 10}}},
                     {"recentReferrals", {{{"fullName", "Lina"}}, {{"username", "omar"}, {"status", "rewarded"}}}},
                     {"unshownKey", {{"kept", true}}}};

class AffiliateCenterScreenTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
    }

    // The permission is part of the signed-in user, so it has to be decided before the screen
    // opens.
    AffiliateCenterScreen* openScreen(bool allowed = true)
    {
        signIn(Json{{"id", 7}, {"username", "sam"}, {"permissions", {{"canViewAffiliateCenter", allowed}}}});
        auto* screen = qobject_cast<AffiliateCenterScreen*>(open(AffiliateCenterScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([screen] { return screen->completedLoads() > 0; });
        return screen;
    }

    // The key ends in the user's id, 7 as in openScreen(), which keeps the copies of different
    // users apart.
    QString cacheKey() const { return AffiliateCache::keyPrefix + QStringLiteral("7"); }
};

TEST_F(AffiliateCenterScreenTest, OnlineVisitKeepsACopyThatOpensOffline)
{
    server->on("GET", "/affiliate/dashboard", FakeResponse::json({{"affiliate", dashboard}}));
    AffiliateCenterScreen* screen = openScreen();
    EXPECT_FALSE(screen->isFromCache());
    // The copy is the whole answer in compact form, unshownKey included, not just the values on
    // the page.
    EXPECT_EQ(fakes.secureStorage->entries.value(cacheKey()), QString::fromStdString(json::compact(dashboard)));
    // Only the phone is set: the link carries it.
    EXPECT_TRUE(screen->inviteLink().endsWith(QStringLiteral("/invite/970599123456")));
    const QList<QLabel*> values = screen->findChildren<QLabel*>(QStringLiteral("tileValue"));
    ASSERT_EQ(values.size(), 4);
    // The fraction is dropped and not rounded: 3.7 shows as 3, where rounding would give 4.
    EXPECT_EQ(values[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("referralCard")).size(), 2);
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("referralHandle"))[0]->text(), QStringLiteral("@user"));
    shoot(QStringLiteral("affiliate_center"));

    // An empty answer is shown but leaves the copy alone.
    server->on("GET", "/affiliate/dashboard", FakeResponse::json({{"affiliate", Json::object()}}));
    ErrorHooks::detach(screen->load());
    // The counter runs on for the same screen object, so the second load is over once it passes 1.
    waitUntil([screen] { return screen->completedLoads() > 1; });
    EXPECT_TRUE(screen->dashboard().empty());
    EXPECT_EQ(fakes.secureStorage->entries.value(cacheKey()), QString::fromStdString(json::compact(dashboard)));

    OfflineSessionService::setOfflineMode(true);
    // The shell's bell in the app bar, to see it hidden offline.
    const PageScaffold::ShellChrome before = PageScaffold::shellChrome();
    // The screen takes up the chrome while it is built. The earlier chrome can therefore go back
    // right after opening, before a failing check could leave the bell behind for other tests.
    PageScaffold::setShellChrome({[](QWidget* bar) -> QList<QWidget*> { return {new AppNotificationAction(bar)}; }, {}});
    screen = openScreen();
    PageScaffold::setShellChrome(before);
    EXPECT_TRUE(screen->isFromCache());
    EXPECT_EQ(screen->dashboard(), dashboard);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("offlineNotice")));
    EXPECT_FALSE(screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->isEnabled());
    const QList<AppNotificationAction*> bells = screen->findChildren<AppNotificationAction*>();
    ASSERT_EQ(bells.size(), 1);
    EXPECT_FALSE(bells[0]->isVisible());
    // Both requests date from the online part; the offline visit adds none.
    EXPECT_EQ(server->requestsTo("GET", "/affiliate/dashboard").size(), 2);
}

TEST_F(AffiliateCenterScreenTest, FailedLoadFallsBackToTheLegacyCopyOrShowsTheError)
{
    server->on("GET", "/affiliate/dashboard", FakeResponse::json({{"message", "down"}}, 503));
    AffiliateCenterScreen* screen = openScreen();
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_affiliate_center_screen.001")));
    EXPECT_TRUE(screen->dashboard().empty());

    // The copy is planted in the plain preferences, the older place. Reading it moves it:
    // afterwards it is in secure storage and gone from the preferences.
    fakes.preferences->setString(cacheKey(), QString::fromStdString(json::compact(dashboard)));
    screen = openScreen();
    EXPECT_TRUE(screen->isFromCache());
    EXPECT_EQ(screen->dashboard(), dashboard);
    EXPECT_FALSE(fakes.preferences->contains(cacheKey()));
    EXPECT_TRUE(fakes.secureStorage->entries.contains(cacheKey()));
    // Still the one dialog of the first visit: when a copy can be shown, the failed request is not
    // reported.
    EXPECT_EQ(dialogs.size(), 1);
}

TEST_F(AffiliateCenterScreenTest, WithoutThePermissionTheCopyIsNotShown)
{
    // A copy is present on purpose, so that an empty page proves the permission is checked ahead
    // of the cache and not that there was nothing to show.
    fakes.secureStorage->entries.insert(cacheKey(), QString::fromStdString(json::compact(dashboard)));
    AffiliateCenterScreen* screen = openScreen(false);
    EXPECT_FALSE(screen->hasAccess());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("noAccessCard"))->isVisible());
    EXPECT_TRUE(server->requestsTo("GET", "/affiliate/dashboard").isEmpty());
}

} // namespace
} // namespace pelvora::test
