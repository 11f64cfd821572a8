// The scan screen's and home's synchronisation runs in the composed program: the scan screen stays
// alive under a pushed home while its upload is in flight.

#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/shell/home/home_screen.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/connectivity_probe.h"
#include "support/queued_redeem.h"

#include <chrono>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

const QString kUser = QStringLiteral("42");

using OfflineRedeemRunsTest = test::ComposedAppTest;

// The scan screen's upload is held by the service; home, opened over it, runs its synchronisation,
// which finds the upload in flight and ends at once instead of waiting behind it.
TEST_F(OfflineRedeemRunsTest, ARunThatFindsTheUploadInFlightEndsAtOnceAndBothScreensShowItsOutcome)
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

    // Two redeems made offline; the service comes back while the scan screen is shown.
    test::probeConnectivity(service, false);
    ASSERT_FALSE(ConnectivityService::instance().isOnline());
    const Json queue = Json::array({test::queuedRedeem("A"), test::queuedRedeem("B")});
    for (const Json& entry : queue)
        test::await(store.enqueueRedeem(kUser, entry));
    test::HeldAnswer answer(FakeResponse::json(Json{
        {"results", Json::array({Json{{"barcode", "A"}, {"ok", true}}, Json{{"barcode", "B"}, {"ok", true}}})}}));
    service.on("POST", QStringLiteral("/cards/offline-redeem"), answer.handler());
    const auto uploads = [this] { return service.requestsTo("POST", QStringLiteral("/cards/offline-redeem")); };
    test::probeConnectivity(service, true);
    ASSERT_TRUE(waitUntil([&] { return answer.arrived() && offlineRedeemUploadInFlight(kUser); }));

    // Home over the scan screen finds both redeems pending and synchronises.
    const QPointer<HomeScreen> home = open<HomeScreen>(QStringLiteral("/home"), {}, true);
    ASSERT_TRUE(home);
    ASSERT_TRUE(waitUntil([&] { return home && !home->isLoadRunning() && home->isSyncing() && !home->isSyncRunning(); }))
        << "home's run did not end at once";
    ASSERT_TRUE(scan) << "the scan screen stays under home";
    EXPECT_TRUE(scan->isOfflineSyncRunning());
    EXPECT_TRUE(home->isSyncing()) << "home shows the upload in flight";
    test::drainEvents();
    EXPECT_EQ(uploads().size(), 1);

    ASSERT_TRUE(answer.deliver(QStringLiteral("/cards/offline-redeem")));
    ASSERT_TRUE(waitUntil([&] {
        return !offlineRedeemUploadInFlight(kUser) && scan && !scan->isOfflineSyncRunning() && home && !home->isSyncing()
            && !home->isLoadRunning() && home->offlineStatus().pendingCount == 0;
    })) << "home shows the upload's outcome";
    EXPECT_TRUE(scan->offlineStatus().lastSyncAt) << "the scan screen shows its synchronisation";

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
