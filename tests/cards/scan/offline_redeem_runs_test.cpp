// The scan screen's and home's synchronisation runs in the composed program: the scan screen stays
// alive under a pushed home, and both start when the connection comes back.

#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/shell/home/home_screen.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/queued_redeem.h"

#include <chrono>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::waitUntil;

const QString kUser = QStringLiteral("42");


class OfflineRedeemRunsTest : public test::ComposedAppTest {
protected:
    // The connectivity probe answers `online`, as the service going away or coming back.
    void probe(bool online)
    {
        service.on("GET", QStringLiteral("/health"),
                   online ? FakeResponse::json(Json{{"ok", true}}) : FakeResponse::json(Json::object(), 503));
        Clock::advance(5s);
        test::await(ConnectivityService::instance().checkNow());
    }
};

TEST_F(OfflineRedeemRunsTest, BothRunsStartedTogetherSendEachQueuedRedeemOnce)
{
    onboardingSeen();
    signIn(user(Json{{"canScanCards", true}, {"canRedeemCards", true}, {"canOfflineCardScan", true}}));
    setPin(true);
    const OfflineCardService store;
    // A fresh copy: the program's start has nothing to synchronise.
    test::await(store.cacheCards({}, kUser, Json{{"syncIntervalMinutes", 60}}));
    // The merchant's debt book and store have nothing pending; home's run synchronises them too.
    service.on("GET", QStringLiteral("/debt-book/snapshot"), FakeResponse::json(Json::object()));
    service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(Json::object()));
    service.on("GET", QStringLiteral("/cards/offline-cache"),
               FakeResponse::json(Json{{"cards", Json::array()}, {"settings", {{"syncIntervalMinutes", 60}}}}));
    ASSERT_TRUE(startApplication());
    root->activateWindow();
    const QPointer<ScanCardScreen> scan = open<ScanCardScreen>(QStringLiteral("/scan-card"));
    ASSERT_TRUE(scan && waitUntil([&] { return !scan->isLoading(); }));
    Clock::set(Clock::now());

    // Two redeems made offline, then home over the scan screen.
    probe(false);
    ASSERT_FALSE(ConnectivityService::instance().isOnline());
    const Json queue = Json::array({test::queuedRedeem("A"), test::queuedRedeem("B")});
    for (const Json& entry : queue)
        test::await(store.enqueueRedeem(kUser, entry));
    const QPointer<HomeScreen> home = open<HomeScreen>(QStringLiteral("/home"), {}, true);
    ASSERT_TRUE(home);
    ASSERT_TRUE(scan) << "the scan screen stays under home";
    ASSERT_TRUE(waitUntil([&] { return home && !home->isLoadRunning() && home->offlineStatus().pendingCount == 2; }));

    test::HeldAnswer answer(FakeResponse::json(Json{
        {"results", Json::array({Json{{"barcode", "A"}, {"ok", true}}, Json{{"barcode", "B"}, {"ok", true}}})}}));
    service.on("POST", QStringLiteral("/cards/offline-redeem"), answer.handler());
    const auto uploads = [this] { return service.requestsTo("POST", QStringLiteral("/cards/offline-redeem")); };

    // The service comes back: both runs start; the second finds the first's upload in flight.
    probe(true);
    ASSERT_TRUE(waitUntil([&] { return answer.arrived() && offlineRedeemUploadsPending(kUser) == 2; }))
        << "uploads pending: " << offlineRedeemUploadsPending(kUser);
    ASSERT_TRUE(scan && home);
    EXPECT_TRUE(scan->isOfflineSyncRunning());
    EXPECT_TRUE(home->isSyncing());
    test::drainEvents();
    EXPECT_EQ(uploads().size(), 1);

    ASSERT_TRUE(answer.deliver(QStringLiteral("/cards/offline-redeem")));
    ASSERT_TRUE(waitUntil([&] { return offlineRedeemUploadsPending(kUser) == 0 && scan && !scan->isOfflineSyncRunning() &&
                                       home && !home->isSyncing(); }));

    ASSERT_EQ(uploads().size(), 1) << "each queued redeem is posted once";
    EXPECT_EQ(uploads()[0].json()["items"], queue);
    EXPECT_TRUE(test::await(store.getRedeemQueue(kUser)).empty()) << "acknowledged";
    EXPECT_TRUE(test::await(store.getRejectedRedeems(kUser)).empty()) << "nothing rejected";
    const Json history = test::await(store.getSyncHistory(kUser));
    QStringList listed;
    for (const Json& entry : history)
        listed.append(json::qtext(entry["queueId"]) + QLatin1Char(' ') + json::qtext(entry["status"]));
    EXPECT_EQ(listed, QStringList({"q-A confirmed", "q-B confirmed"})) << "each listed once in the history";
    EXPECT_EQ(home->offlineStatus().rejectedCount, 0);
}

} // namespace
} // namespace pelvora
