// Home pages the sidebar stacks one over another: only the one shown synchronises when the
// connection comes back.

#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/shell/home/home_screen.h"
#include "app/shell/sidebar/app_sidebar.h"

#include "shell/composed_app.h"
#include "support/connectivity_probe.h"
#include "support/queued_redeem.h"

#include <QAbstractButton>

#include <chrono>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::waitUntil;

// The cached copy and the redeem queue are kept per user, so this has to match the user the test
// signs in; otherwise the pages would not count the queued redeem.
const QString kUser = QStringLiteral("42");

class HomeStackTest : public test::ComposedAppTest {
protected:
    // The sidebar entry of `route` on the page shown, pressed as the user does.
    bool pressSidebar(const QString& route)
    {
        // Taken before the click, since the wait at the end recognises the new page by a depth
        // exactly one greater.
        Navigator* nav = navigator();
        const int depth = nav->depth();
        QAbstractButton* shown = nullptr;
        // Stacked pages each keep a sidebar, so several buttons carry this object name. The
        // visible one belongs to the page on top, and the search repeats until it has appeared.
        waitUntil([&] {
            for (QAbstractButton* entry : root->findChildren<QAbstractButton*>(QStringLiteral("sidebarItem:") + route))
                shown = entry->isVisible() ? entry : shown;
            return shown != nullptr;
        });
        if (!shown)
            return false;
        shown->click();
        // Until the sidebar marks the page opened, as the user sees it before the next press.
        return waitUntil([&] {
            auto* sidebar = root->findChild<AppSidebar*>(QStringLiteral("appSidebarPinned"));
            return nav->depth() == depth + 1 && screenOf(nav->currentPage()) && sidebar
                && sidebar->currentRouteName() == route;
        });
    }

    qsizetype calls(const char* method, const char* path) const
    {
        // Counts from the start of the test, so the final checks would also catch a request sent
        // while the pages were being opened.
        return service.requestsTo(method, QString::fromLatin1(path)).size();
    }
};

TEST_F(HomeStackTest, TenStackedHomePagesSynchroniseOnceWhenTheConnectionComesBack)
{
    onboardingSeen();
    signIn(user(Json{{"canOfflineCardScan", true}, {"canManageDebtBook", true}, {"canAccessStoreManagement", true}}));
    setPin(true);
    const OfflineCardService store;
    // Stored before the application starts, so the pages find a copy for this user from their
    // first load.
    test::await(store.cacheCards({}, kUser, Json{{"syncIntervalMinutes", 60}}));
    // The three downloads answer to the three rights given at sign-in. Each should be fetched
    // once, however many pages are stacked.
    service.on("GET", QStringLiteral("/cards/offline-cache"),
               FakeResponse::json(Json{{"cards", Json::array()}, {"settings", {{"syncIntervalMinutes", 60}}}}));
    service.on("GET", QStringLiteral("/debt-book/snapshot"), FakeResponse::json(Json::object()));
    service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(Json::object()));
    // Accepting "A" is what takes the redeem out of the queue, so the pending count can fall from
    // 1 to 0.
    service.on("POST", QStringLiteral("/cards/offline-redeem"),
               FakeResponse::json(Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}}})}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    root->activateWindow();
    Clock::set(Clock::now());

    // Offline, a redeem queued; then ten home pages, each opened from the sidebar over the last.
    test::probeConnectivity(service, false);
    test::await(store.enqueueRedeem(kUser, test::queuedRedeem("A")));
    // The two routes alternate, /offline-sync for page 0 and /home for page 1, so consecutive
    // presses go to different entries. Both open a HomeScreen.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pressSidebar(i % 2 ? QStringLiteral("/home") : QStringLiteral("/offline-sync"))) << "page " << i;
    // A QPointer turns null when its page is destroyed, so a page lost on the way makes the waits
    // below fail instead of leaving a dangling pointer.
    QList<QPointer<HomeScreen>> homes;
    for (HomeScreen* home : root->findChildren<HomeScreen*>())
        homes.append(home);
    ASSERT_GE(homes.size(), 10);
    // All pages must be idle before the connection returns, so that work left from opening them is
    // not mixed with the sync under test.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(homes.begin(), homes.end(), [](const QPointer<HomeScreen>& home) {
            return home && !home->isLoadRunning() && !home->isSyncing();
        });
    }));
    auto* shown = qobject_cast<HomeScreen*>(screenOf(nav->currentPage()));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->offlineStatus().pendingCount, 1);

    test::probeConnectivity(service, true);
    ASSERT_TRUE(waitUntil([&] { return calls("POST", "/cards/offline-redeem") == 1; }));
    // Every page's work has ended, whichever started some.
    ASSERT_TRUE(waitUntil([&] {
        // The upload is tracked per user and not by a page, so idle pages alone do not prove that
        // it has finished.
        return !offlineRedeemUploadInFlight(kUser)
            && std::all_of(homes.begin(), homes.end(), [](const QPointer<HomeScreen>& home) {
                   return home && !home->isLoadRunning() && !home->isSyncing();
               });
    }));
    // Lets events still queued run, so a second request from another page would show up in the
    // counts.
    test::drainEvents();
    EXPECT_EQ(calls("GET", "/cards/offline-cache"), 1);
    EXPECT_EQ(calls("GET", "/debt-book/snapshot"), 1);
    EXPECT_EQ(calls("GET", "/store-management/snapshot"), 1);
    EXPECT_EQ(calls("POST", "/cards/offline-redeem"), 1);
    EXPECT_EQ(shown->offlineStatus().pendingCount, 0);
}

} // namespace
} // namespace pelvora
