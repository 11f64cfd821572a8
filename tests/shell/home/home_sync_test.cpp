/*
 * Runs the home synchronisation against a fake server and checks the requests it sends and what it
 * leaves in the offline store. A full run downloads the card copy, resolves unknown lookups,
 * uploads queued redeems and refreshes the user, in that order; debt book and store snapshots join
 * in for users with those rights. The fixture starts each test signed in and in offline mode, so
 * whether that mode is off afterwards tells if the run reached its end. Store contents are keyed
 * by the user's id as text, and the tests fill them before a run and read them back after it.
 */
#include "app/shell/home/home_sync.h"

#include "app/shell/home/home_offline_status.h"

#include "api/service_test_fixture.h"
#include "app/cards/issue/inventory_model.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/offline_session_service.h"
#include "support/held_answer.h"
#include "support/queued_redeem.h"
#include "support/wait.h"

namespace pelvora {
namespace {

using test::await;
using test::FakeRequest;
using test::FakeResponse;

// The numeric id 7 becomes the store key "7" used throughout. With offline scanning as the one
// right, no debt book or store request is expected in the runs of this user.
const Json kDriver = {{"id", 7}, {"isSubUser", true}, {"permissions", {{"canOfflineCardScan", true}}}};

Json cardJson(const char* barcode)
{
    return Json{{"id", std::string("id-") + barcode}, {"barcode", barcode}, {"value", 10}, {"status", "active"}};
}

// Uses the parser for server answers, so a card put into the store by a test has the same form as
// a downloaded one.
VirtualCard card(const char* barcode) { return ApiService::cardFromApi(cardJson(barcode)); }


// An element without the key still adds an entry, so the result is as long as the list and keeps
// its order.
QStringList field(const Json& list, const char* key)
{
    QStringList values;
    for (const Json& element : list)
        values.append(json::qtext(element.value(key, Json())));
    return values;
}

class HomeSyncTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Turned on first so that a test can tell a completed run, which switches it off, from one
        // that stopped early.
        OfflineSessionService::setOfflineMode(true);
        signIn(QStringLiteral("t1"), kDriver);
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", kDriver}}));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(Json::object()));
        // Four cards and a 30-minute interval. The later checks for copy size, expiry and stored
        // settings go back to these numbers.
        server->on("GET", "/cards/offline-cache",
                   FakeResponse::json(Json{{"cards", Json::array({cardJson("A"), cardJson("B"), cardJson("C"), cardJson("D")})},
                                           {"settings", {{"offlineScope", "all"}, {"syncIntervalMinutes", 30}}}}));
        // The answer is fixed whatever is posted: A and B are accepted and C is refused. Tests
        // that need another outcome register their own.
        server->on("POST", "/cards/offline-redeem",
                   FakeResponse::json(Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}},
                                                                    Json{{"barcode", "B"}, {"ok", true}},
                                                                    Json{{"barcode", "C"}, {"ok", false}, {"message", "used"}}})},
                                           {"balance", 80}}));
    }
    void TearDown() override
    {
        // The mode is static and would otherwise carry over into the next test.
        OfflineSessionService::setOfflineMode(false);
        ServiceTest::TearDown();
    }

    // Method and path of every request but the crash reports, in order.
    QStringList calls() const
    {
        QStringList list;
        for (const FakeRequest& request : server->requests())
            if (request.path != QLatin1String("/app/report-crash"))
                list.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        return list;
    }

    // The run is not handed this object, yet its results are read through it: the data lives in
    // storage shared by the instances.
    OfflineCardService store;
};

TEST_F(HomeSyncTest, StepsInOrderWithTheQueueAnswerApplied)
{
    await(store.cacheCards({card("A"), card("B"), card("C")}, "7", Json{{"offlineScope", "all"}}));
    for (const char* barcode : {"A", "B", "C"})
        await(store.enqueueRedeem("7", test::queuedRedeem(barcode)));
    // Four entries for four outcomes: " X " is trimmed and found, Y is unknown, Z meets a server
    // error, and the blank one is dropped without a request.
    await(store.replaceUnknownCardLookups(
        "7", Json::array({Json{{"barcode", " X "}, {"status", "pending_lookup"}, {"queuedAt", "t"}, {"note", "kept"}},
                          Json{{"barcode", "Y"}}, Json{{"barcode", "Z"}}, Json{{"barcode", "  "}}})));
    server->on("GET", "/cards/X", FakeResponse::json(Json{{"card", cardJson("X")}}));
    server->on("GET", "/cards/Y", FakeResponse::json(Json{{"message", "not found"}}, 404));
    server->on("GET", "/cards/Z", FakeResponse::json(Json{{"message", "boom"}}, 500));

    const HomeSyncRun run = await(runHomeSync(ApiService(), kDriver));

    // The order matters for the copy: a download replaces the cached cards, so one made after the
    // lookups would wipe out the X they had just added.
    EXPECT_EQ(calls(), QStringList({"GET /cards/offline-cache", "GET /cards/X", "GET /cards/Y", "GET /cards/Z",
                                    "POST /cards/offline-redeem", "GET /auth/me"}));
    // sentCount covers all items uploaded, the refused one included: three sent, of which one was
    // rejected.
    EXPECT_EQ(run.sentCount, 3);
    EXPECT_EQ(run.rejectedCount, 1);
    EXPECT_EQ(server->requestsTo("POST", "/cards/offline-redeem")[0].json()["items"],
              Json::array({test::queuedRedeem("A"), test::queuedRedeem("B"), test::queuedRedeem("C")}))
        << "the queue goes out as it was read";

    // The refused C stays in the queue and is listed as rejected too, while the history records
    // all three. Accepted A and B leave the queue.
    EXPECT_EQ(field(await(store.getRedeemQueue("7")), "barcode"), QStringList({"C"}));
    EXPECT_EQ(field(await(store.getRejectedRedeems("7")), "barcode"), QStringList({"C"}));
    EXPECT_EQ(field(await(store.getSyncHistory("7")), "barcode"), QStringList({"A", "B", "C"}));
    QStringList cached;
    // The download gives A to D, the lookup adds X, and the accepted A and B are taken out, which
    // leaves C, D and X.
    for (const VirtualCard& c : await(store.getCachedCards("7")))
        cached.append(c.barcode);
    EXPECT_EQ(cached, QStringList({"C", "D", "X"})) << "accepted cards left, the found lookup joined";

    const Json lookups = await(store.getUnknownCardLookups("7"));
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(field(lookups, "barcode"), QStringList({"Y", "Z"}));
    // A 404 and a 500 both keep the lookup for later but with different messages: the first says
    // the card is not in the system yet, the second that it could not be checked now.
    EXPECT_EQ(json::qtext(lookups[0]["message"]), QStringLiteral("لم يتم العثور على البطاقة في النظام بعد."));
    EXPECT_EQ(json::qtext(lookups[1]["message"]), QStringLiteral("تعذر التحقق من البطاقة الآن. ستتم إعادة المحاولة لاحقًا."));
    EXPECT_TRUE(lookups[0].contains("lastCheckedAt"));

    const OfflineCardSettings settings = await(store.offlineSettings("7"));
    // "queue" marks a run that had redeems to upload; with an empty queue the source is
    // "inventory".
    EXPECT_EQ(settings.lastSyncSource(), QStringLiteral("queue"));
    EXPECT_TRUE(settings.lastSyncAt());
    EXPECT_EQ(settings.syncIntervalMinutes(), 30);
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
}

TEST_F(HomeSyncTest, ABarcodeScannedWhileTheLookupsRunStaysListed)
{
    const Json lookedUp = Json::array({Json{{"barcode", "X"}}, Json{{"barcode", "Y"}}});
    await(store.replaceUnknownCardLookups("7", lookedUp));
    test::HeldAnswer found(FakeResponse::json(Json{{"card", cardJson("X")}}));
    server->on("GET", "/cards/X", found.handler());
    server->on("GET", "/cards/Y", FakeResponse::json(Json{{"message", "not found"}}, 404));

    // The task starts at once and is awaited later, so the test can act while the answer for X is
    // held back. At that point the task already has its list of X and Y.
    QCoro::Task<void> resolving = resolveUnknownOfflineLookups(ApiService(), "7", lookedUp);
    ASSERT_TRUE(test::waitUntil([&] { return found.arrived(); }));
    await(store.enqueueUnknownCardLookup("7", "W"));
    found.release();
    // A QCoro task can be moved but not copied, hence the std::move.
    await(std::move(resolving));

    // The store held X, Y and W when X was answered. Removing what was found gives Y and W;
    // writing back the list handed in at the start would have lost W.
    EXPECT_EQ(field(await(store.getUnknownCardLookups("7")), "barcode"), QStringList({"Y", "W"}))
        << "the found lookup left, the unknown one stayed, the one queued meanwhile is kept";
}

TEST_F(HomeSyncTest, AFailedStepEndsTheRun)
{
    await(store.enqueueRedeem("7", test::queuedRedeem("A")));
    // The first step fails, so nothing follows it: one request, the redeem still queued, no sync
    // time, and offline mode still on.
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"message", "down"}}, 503));
    EXPECT_ANY_THROW(await(runHomeSync(ApiService(), kDriver)));
    EXPECT_EQ(calls(), QStringList({"GET /cards/offline-cache"}));
    EXPECT_EQ(field(await(store.getRedeemQueue("7")), "barcode"), QStringList({"A"}));
    EXPECT_FALSE(await(store.offlineSettings("7")).lastSyncAt());
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());

    // Empties the recorded requests too, so calls() below shows the second run alone.
    server->clear();
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"cards", Json::array()}}));
    server->on("POST", "/cards/offline-redeem", FakeResponse::json(Json{{"message", "no"}}, 422));
    EXPECT_ANY_THROW(await(runHomeSync(ApiService(), kDriver)));
    EXPECT_EQ(calls(), QStringList({"GET /cards/offline-cache", "POST /cards/offline-redeem"}))
        << "no user refresh, no record after a failed upload";
    // A failed upload leaves the redeem queued, so a later run can send it again.
    EXPECT_EQ(field(await(store.getRedeemQueue("7")), "barcode"), QStringList({"A"}));
    const OfflineCardSettings settings = await(store.offlineSettings("7"));
    EXPECT_TRUE(settings.lastSyncAt()) << "the downloaded copy carries its own time";
    EXPECT_FALSE(settings.lastSyncSource()) << "the run recorded no end";
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
}

TEST_F(HomeSyncTest, ACopyJustDownloadedStaysUsableWhenALaterStepFails)
{
    const Json driver = {{"id", 7},
                         {"isSubUser", true},
                         {"permissions", {{"canOfflineCardScan", true}, {"canManageDebtBook", true}}}};
    // The right to manage the debt book adds this step after the download, and its failure stops
    // the run once the four cards have been stored.
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json{{"message", "down"}}, 500));
    EXPECT_ANY_THROW(await(runHomeSync(ApiService(), driver)));
    EXPECT_EQ(calls(), QStringList({"GET /cards/offline-cache", "GET /debt-book/snapshot"}));

    // The next offline start: every downloaded card, and a copy that has not expired.
    const HomeOfflineStatus status = await(resolveOfflineOverview(driver));
    EXPECT_EQ(status.cachedCount, 4);
    EXPECT_EQ(status.availableCount, 4);
    EXPECT_FALSE(status.expired);
    EXPECT_EQ(await(store.offlineSettings("7")).lastSyncSource(), OfflineCardService::kDownloadSyncSource);
    EXPECT_TRUE(OfflineSessionService::isOfflineMode()) << "the run's other results stay as they were";
}

// A page of the inventory shown online becomes the copy but leaves its age alone: past the
// interval the copy is still expired (home's next background run is due) and that run downloads it.
TEST_F(HomeSyncTest, AnInventoryPageShownOnlineNeverRenewsTheCopy)
{
    using namespace std::chrono_literals;
    const Json driver = {{"id", 7},
                         {"isSubUser", true},
                         {"permissions", {{"canOfflineCardScan", true}, {"canViewInventory", true}}}};
    signIn(QStringLiteral("t1"), driver);
    // The run ends by refreshing the user. With the fixture's answer that would bring back
    // kDriver, who lacks canViewInventory.
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", driver}}));
    server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
    Json page = cardJson("P");
    page["ownerId"] = "7";
    server->on("GET", "/cards",
               FakeResponse::json(Json{{"cards", Json::array({page})},
                                       {"pagination", {{"lastPage", 1}, {"currentPage", 1}, {"total", 1}}}}));
    const auto cachedBarcodes = [this] {
        QStringList barcodes;
        for (const VirtualCard& c : await(store.getCachedCards("7")))
            barcodes.append(c.barcode);
        return barcodes;
    };
    // A fixed start of 09:00 makes the age of the copy exact in the checks below.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 9h));
    await(runHomeSync(ApiService(), driver));
    const std::optional<QString> synced = await(store.offlineSettings("7")).lastSyncAt();
    ASSERT_TRUE(synced);
    ASSERT_FALSE(await(resolveOfflineOverview(driver)).expired);

    // Three hours is well past the 30-minute interval, so the copy downloaded at 09:00 is out of
    // date by the time the inventory is loaded.
    Clock::advance(3h);
    InventoryModel inventory;
    await(inventory.load());
    ASSERT_TRUE(inventory.access);
    ASSERT_FALSE(inventory.offline);
    EXPECT_EQ(cachedBarcodes(), QStringList({"P"})) << "the page shown is the copy";
    const OfflineCardSettings settings = await(store.offlineSettings("7"));
    // The source changes to the inventory but the time stays at 09:00. Expiry goes by that time,
    // so 180 minutes against 30 still counts as expired.
    EXPECT_EQ(settings.lastSyncAt(), synced);
    EXPECT_EQ(settings.lastSyncSource(), QStringLiteral("inventory"));
    EXPECT_EQ(settings.syncIntervalMinutes(), 30);
    EXPECT_TRUE(await(resolveOfflineOverview(driver)).expired) << "the page did not renew the copy";

    // Counted beforehand, because the first run has already downloaded once and the check is for
    // exactly one more.
    const qsizetype downloads = server->requestsTo("GET", "/cards/offline-cache").size();
    await(runHomeSync(ApiService(), driver));
    EXPECT_EQ(server->requestsTo("GET", "/cards/offline-cache").size(), downloads + 1);
    // P is gone: a download replaces the whole copy and does not merge with it.
    EXPECT_EQ(cachedBarcodes(), QStringList({"A", "B", "C", "D"}));
    EXPECT_FALSE(await(resolveOfflineOverview(driver)).expired);
}

TEST_F(HomeSyncTest, AnEmptyQueueRecordsAnInventorySyncAndAFailedRefreshIsIgnored)
{
    // The user refresh is the one step here whose failure does not end the run: nothing is thrown,
    // the sync is recorded and offline mode is switched off.
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"message", "down"}}, 500));
    const HomeSyncRun run = await(runHomeSync(ApiService(), kDriver));
    EXPECT_EQ(run.sentCount, 0);
    // With nothing queued there is no POST at all, not one with an empty list.
    EXPECT_EQ(calls(), QStringList({"GET /cards/offline-cache", "GET /auth/me"}));
    EXPECT_EQ(await(store.offlineSettings("7")).lastSyncSource(), QStringLiteral("inventory"));
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
}

TEST_F(HomeSyncTest, WithoutOfflineScanningOnlyTheUserIsRefreshed)
{
    const Json trader = {{"id", 9}, {"role", "merchant"}};
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json::object()));
    await(runHomeSync(ApiService(), trader));
    // A merchant keeps a debt book and a store: with nothing queued each is refreshed, the debt
    // book first.
    EXPECT_EQ(calls(), QStringList({"GET /debt-book/snapshot", "GET /store-management/snapshot", "GET /auth/me"}));
    // No card copy was downloaded for this user, so no sync time is stored, although the run
    // completed and ended offline mode.
    EXPECT_FALSE(await(store.offlineSettings("9")).lastSyncAt());
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());

    // The run above switched the mode off. It has to be on again for the last check to show that
    // the next two runs leave it alone.
    OfflineSessionService::setOfflineMode(true);
    server->clear();
    await(runHomeSync(ApiService(), Json{{"role", "merchant"}}));
    await(runHomeSync(ApiService(), Json{{"id", 5}, {"isSubUser", true}}));
    EXPECT_TRUE(calls().isEmpty()) << "no id, or no right to synchronise: nothing happens";
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
}

} // namespace
} // namespace pelvora
