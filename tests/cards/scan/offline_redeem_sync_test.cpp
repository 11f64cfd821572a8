/*
 * Checks how the service's answer to uploaded offline redeems is carried into the stored redeem
 * queue, card copy, rejected list and history. One group of tests hands made-up answers straight
 * to the apply step, with a snapshot of the queue taken beforehand. The other goes through a fake
 * HTTP service: snapshot the queue, download a fresh card copy, upload the snapshot, then read the
 * store back. Both share one user id and a fixed clock, so recorded times can be compared exactly.
 * The store calls are asynchronous and each is awaited before the next, because the expected lists
 * depend on that order.
 */
#include "app/cards/scan/offline_redeem_sync.h"

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/base/clock.h"
#include "app/services/client_error_report_service.h"
#include "app/core/foundation_testing.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/service_suite.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

const QString kUser = QStringLiteral("u1");
// 14:05:09.123456 on 1 March 2025; the tests compare recorded sync times with this value.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 14h + 5min + 9s + 123456us);

// The id is derived from the barcode in the same way as in entry() and serviceCard(), so card "A"
// is "id-A" in the copy, the queue and the download alike.
VirtualCard card(const QString& barcode)
{
    VirtualCard c;
    c.id = QStringLiteral("id-") + barcode;
    c.barcode = barcode;
    c.value = 10;
    c.visibilityScope = QStringLiteral("restricted");
    c.ownerId = kUser;
    return c;
}

// Gives the JSON form the queue stores. Tests vary queueId to tell apart two redeems of one
// barcode, and the fixed queuedAt differs from kNow, so a queue time can't pass for a sync time.
Json entry(const QString& barcode, const QString& queueId, double value = 10)
{
    OfflineRedeemQueueEntry e;
    e.barcode = barcode;
    e.cardId = QStringLiteral("id-") + barcode;
    e.value = value;
    e.customerName = QStringLiteral("Shop");
    e.offlineCardOwnerName = QStringLiteral("holder ") + barcode;
    e.queuedAt = QStringLiteral("2025-03-01T10:00:00.000");
    e.queueId = queueId;
    return e.toJson();
}

// Keeps order and repeats, so comparing the result checks the sequence and number of records as
// well as their content. The elements must be JSON objects; one without the key contributes the
// text of a null value.
QStringList field(const Json& list, const char* key)
{
    QStringList values;
    for (const Json& element : list)
        values.append(json::qtext(element.value(key, Json())));
    return values;
}

QStringList barcodesOf(const QList<VirtualCard>& cards)
{
    QStringList barcodes;
    for (const VirtualCard& c : cards)
        barcodes.append(c.barcode);
    return barcodes;
}

// Runs the apply step alone, without a service. Each test starts with cards A, B and C in the copy
// and an empty queue.
class OfflineRedeemApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake platform has to be in place before the store is first used, since the cards
        // cached below are written to its preferences.
        fakes = test::installFakePlatform();
        Clock::set(kNow);
        await(store.cacheCards({card("A"), card("B"), card("C")}, kUser));
    }
    // The clock override is global, so left in place it would reach tests that run later.
    void TearDown() override { Clock::reset(); }

    // Queues the entries and gives the snapshot the upload would send.
    Json queueAndSnapshot(const Json& entries)
    {
        // Awaited one by one so that the queue order is the order of the entries.
        for (const Json& e : entries)
            await(store.enqueueRedeem(kUser, e));
        // Read back from the store, so the snapshot has the form the queue really holds.
        return await(store.getRedeemQueue(kUser));
    }

    test::FakePlatform fakes;
    OfflineCardService store;
};

TEST_F(OfflineRedeemApplyTest, AcceptedLeaveRejectedStayAndBothAreRecorded)
{
    const Json snapshot = queueAndSnapshot(Json::array({entry("A", "qa"), entry("B", "qb"), entry("C", "qc")}));
    // Queued while the upload was on its way.
    await(store.enqueueRedeem(kUser, entry("D", "qd")));
    // An older record, there to show that new ones are put in front of it.
    await(store.appendSyncHistory(kUser, Json::array({Json{{"barcode", "earlier"}}})));

    // A is accepted, B refused, C left unanswered, and Z was not in the queue at all.
    const Json answer = {{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}},
                                                  Json{{"barcode", "B"}, {"ok", false}, {"message", "already used"}},
                                                  Json{{"barcode", "Z"}, {"ok", true}}})},
                         {"balance", 90.5}};
    const OfflineRedeemSyncResult result = await(applyOfflineRedeemAnswer(kUser, snapshot, answer));

    EXPECT_EQ(result.sentCount, 3);
    // Collected from the answer and not matched against the queue, hence Z is included.
    EXPECT_EQ(result.acceptedBarcodes, (QSet<QString>{"A", "Z"}));
    EXPECT_EQ(result.rejectedCount(), 1);
    EXPECT_EQ(result.answer["balance"], 90.5);

    // C was not answered: it stays queued and is recorded nowhere; D came in meanwhile.
    EXPECT_EQ(field(await(store.getRedeemQueue(kUser)), "barcode"), QStringList({"B", "C", "D"}));
    // Only the accepted card leaves the copy; B was refused and C is undecided, so both remain.
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"B", "C"}));

    const Json rejected = await(store.getRejectedRedeems(kUser));
    ASSERT_EQ(rejected.size(), 1u);
    const Json history = await(store.getSyncHistory(kUser));
    ASSERT_EQ(history.size(), 3u);
    // New records come first, in queue order, ahead of the earlier ones. Z gets none, because
    // records are made from queue entries.
    EXPECT_EQ(field(history, "barcode"), QStringList({"A", "B", "earlier"}));
    // A refusal is stored as the same record in both lists.
    EXPECT_EQ(rejected[0], history[1]);

    const QString syncedAt = QString::fromStdString(isoLocal(kNow));
    // The expected record is the queue entry itself with the outcome written over it; an
    // acceptance without a message is recorded with a null message, not without the key.
    Json confirmed = snapshot[0];
    confirmed["status"] = "confirmed";
    confirmed["message"] = nullptr;
    confirmed["syncedAt"] = syncedAt.toStdString();
    confirmed["confirmedOffline"] = true;
    EXPECT_EQ(history[0], confirmed);
    // The queue entry's fields keep their order (status in its place); the outcome follows them.
    std::vector<std::string> keys;
    for (auto it = history[0].begin(); it != history[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(std::vector<std::string>(keys.end() - 5, keys.end()),
              (std::vector<std::string>{"status", "queueId", "message", "syncedAt", "confirmedOffline"}));
    const OfflineRedeemHistoryEntry refused = OfflineRedeemHistoryEntry::fromJson(history[1]);
    EXPECT_FALSE(refused.isConfirmed());
    EXPECT_EQ(refused.message, QStringLiteral("already used"));
    EXPECT_EQ(refused.syncedAt, syncedAt);
    EXPECT_EQ(refused.redeem.offlineCardOwnerName, QStringLiteral("holder B"));
    // Set on the refused record too, so it does not tell the outcome; isConfirmed() does.
    EXPECT_TRUE(refused.confirmedOffline);
}

TEST_F(OfflineRedeemApplyTest, AnswerShapes)
{
    // One row is one answer applied to one queue. For example, with qa1 and qa2 both for barcode A
    // plus qb for B, a single acceptance of A removes both A entries and records each, giving
    // history A, A, while the unanswered B stays queued and unrecorded.
    struct Case {
        const char* name;
        Json queue;
        Json answer;
        QStringList queued;   // left in the queue
        QStringList rejected; // the rejected list
        QStringList history;  // added to the history
        QStringList cards;    // left in the copy
    } cases[] = {
        {"no results", Json::array({entry("A", "qa")}), Json::object(), {"A"}, {}, {}, {"A", "B", "C"}},
        {"results not a list", Json::array({entry("A", "qa")}), Json{{"results", "A"}}, {"A"}, {}, {}, {"A", "B", "C"}},
        {"two entries of one accepted barcode", Json::array({entry("A", "qa1"), entry("A", "qa2"), entry("B", "qb")}),
         Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}}})}}, {"B"}, {}, {"A", "A"}, {"B", "C"}},
        {"ok as text is no acceptance", Json::array({entry("A", "qa")}),
         Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", "true"}}})}}, {"A"}, {"A"}, {"A"}, {"A", "B", "C"}},
        {"a numeric barcode compares as text", Json::array({entry("7", "q7")}),
         Json{{"results", Json::array({Json{{"barcode", 7}, {"ok", true}}, "not an object"})}}, {}, {}, {"7"},
         {"A", "B", "C"}},
        {"the first answer for a barcode decides", Json::array({entry("A", "qa")}),
         Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", false}}, Json{{"barcode", "A"}, {"ok", false}, {"message", "x"}}})}},
         {"A"}, {"A"}, {"A"}, {"A", "B", "C"}},
        // Accepted by the later result, so it leaves the queue and the copy; recorded as the first
        // result has it.
        {"a later acceptance does not change the first answer's outcome", Json::array({entry("A", "qa")}),
         Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", false}, {"message", "first"}},
                                       Json{{"barcode", "A"}, {"ok", true}}})}},
         {}, {"A"}, {"A"}, {"B", "C"}},
        {"an entry without a barcode takes a result without one", Json::array({entry("", "qe")}),
         Json{{"results", Json::array({Json{{"ok", false}, {"message", "no barcode"}}})}}, {""}, {""}, {""},
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the queue and history of the previous row must go before
        // the cards are cached again.
        fakes.preferences->values.clear();
        await(store.cacheCards({card("A"), card("B"), card("C")}, kUser));
        // An earlier run's rejection, replaced by this run's (removed when there is none).
        await(store.replaceRejectedRedeems(kUser, Json::array({entry("OLD", "qold")})));
        const Json snapshot = queueAndSnapshot(c.queue);

        await(applyOfflineRedeemAnswer(kUser, snapshot, c.answer));
        EXPECT_EQ(field(await(store.getRedeemQueue(kUser)), "barcode"), c.queued);
        EXPECT_EQ(field(await(store.getRejectedRedeems(kUser)), "barcode"), c.rejected);
        // With nothing rejected the key itself is removed; an empty list is not stored in its
        // place.
        EXPECT_EQ(fakes.preferences->contains(OfflineCardService::kRejectedPrefix + kUser), !c.rejected.isEmpty());
        EXPECT_EQ(field(await(store.getSyncHistory(kUser)), "barcode"), c.history);
        EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), c.cards);
    }
}

// ---- the exchange with the service --------------------------------------------------------------

class OfflineRedeemSyncTest : public test::ServiceSuite {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the sign-in and the tests build on it.
        ServiceSuite::SetUp();
        // The id equals kUser, and the balance of 10 is what a later answer replaces.
        signInAs(Json{{"id", "u1"}, {"username", "sam"}, {"balance", 10.0}});
        Clock::set(kNow);
    }

    // A card as the service sends it. Its status "available" is read as unused, whatever the local
    // copy said before.
    static Json serviceCard(const QString& barcode)
    {
        return Json{{"id", ("id-" + barcode).toStdString()}, {"barcode", barcode.toStdString()}, {"value", 10},
                    {"cardType", "standard"}, {"visibilityScope", "restricted"}, {"ownerId", "u1"},
                    {"status", "available"}};
    }

    OfflineCardService store;
};

TEST_F(OfflineRedeemSyncTest, OneAcceptedAndOneRejectedCard)
{
    await(store.cacheCards({card("A"), card("B")}, kUser));
    // Both cards are used locally while the download below still calls them available, which tests
    // that the fresh copy does not free a card whose redeem is queued.
    await(store.markCardUsed("A", "sam", QStringLiteral("sam"), kUser));
    await(store.markCardUsed("B", "sam", QStringLiteral("sam"), kUser));
    await(store.enqueueRedeem(kUser, entry("A", "qa")));
    await(store.enqueueRedeem(kUser, entry("B", "qb")));

    server->on("GET", "/cards/offline-cache",
               test::FakeResponse::json({{"cards", Json::array({serviceCard("A"), serviceCard("B"), serviceCard("C")})},
                                         {"settings", {{"maxPendingAmount", 900}, {"syncIntervalMinutes", 30}}}}));
    server->on("POST", "/cards/offline-redeem",
               test::FakeResponse::json({{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}},
                                                                  Json{{"barcode", "B"}, {"ok", false}, {"message", "Card already used"}}})},
                                         {"balance", 30.5},
                                         {"balanceOwnerId", "u1"}}));

    // As both runs do it: the queue as it stood, then the fresh copy, then the upload.
    const Json snapshot = await(store.getRedeemQueue(kUser));
    // The download still lists A, so A's absence from the copy at the end comes from the upload's
    // answer, applied afterwards.
    await(downloadOfflineCardCopy(ApiService(), kUser));
    const OfflineRedeemSyncResult result = await(syncOfflineRedeemQueue(ApiService(), kUser, snapshot));

    const QList<test::FakeRequest> uploads = server->requestsTo("POST", "/cards/offline-redeem");
    ASSERT_EQ(uploads.size(), 1);
    // The body carries the snapshot unchanged under "items".
    EXPECT_EQ(uploads[0].json(), (Json{{"items", snapshot}}));
    EXPECT_EQ(result.sentCount, 2);
    EXPECT_EQ(result.rejectedCount(), 1);

    EXPECT_EQ(field(await(store.getRedeemQueue(kUser)), "queueId"), QStringList({"qb"}));
    const QList<VirtualCard> cards = await(store.getCachedCards(kUser));
    ASSERT_EQ(barcodesOf(cards), QStringList({"B", "C"}));
    EXPECT_EQ(cards[0].status, CardStatus::used); // still queued: it stays used here
    EXPECT_EQ(cards[1].status, CardStatus::unused);
    EXPECT_EQ(field(await(store.getRejectedRedeems(kUser)), "message"), QStringList({"Card already used"}));
    EXPECT_EQ(field(await(store.getSyncHistory(kUser)), "status"), QStringList({"confirmed", "rejected"}));
    // The settings come with the download, not with the upload's answer.
    EXPECT_EQ(await(store.offlineSettings(kUser)).maxPendingAmount(), 900);
    // The answer's balance, whose balanceOwnerId is the signed-in user, reaches the stored
    // session: 10 becomes 30.5.
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 30.5);
}

// The upload throws on the 500 before any outcome is applied, so the queue, the old rejection and
// the empty history stay as they were and the redeem can be sent again. The download that came
// before it is not undone.
TEST_F(OfflineRedeemSyncTest, AFailedUploadChangesNothing)
{
    await(store.cacheCards({card("A")}, kUser));
    await(store.enqueueRedeem(kUser, entry("A", "qa")));
    await(store.replaceRejectedRedeems(kUser, Json::array({entry("OLD", "qold")})));
    server->on("GET", "/cards/offline-cache",
               test::FakeResponse::json({{"cards", Json::array({serviceCard("A"), serviceCard("N")})}}));
    server->on("POST", "/cards/offline-redeem", test::FakeResponse::json({{"message", "try later"}}, 500));

    const Json snapshot = await(store.getRedeemQueue(kUser));
    await(downloadOfflineCardCopy(ApiService(), kUser));
    EXPECT_ANY_THROW(await(syncOfflineRedeemQueue(ApiService(), kUser, snapshot)));
    // The failure's report runs on its own; it has read this test's session once it arrives.
    EXPECT_TRUE(test::waitUntil([] { return !server->requestsTo("POST", "/app/report-crash").isEmpty(); }));

    EXPECT_EQ(await(store.getRedeemQueue(kUser)), snapshot);
    EXPECT_EQ(field(await(store.getRejectedRedeems(kUser)), "barcode"), QStringList({"OLD"}));
    EXPECT_TRUE(await(store.getSyncHistory(kUser)).empty());
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"A", "N"})); // the new copy stays
}

// An empty snapshot returns a result with nothing sent and makes no request, so callers need not
// check the queue first.
TEST_F(OfflineRedeemSyncTest, AnEmptyQueueSendsNothing)
{
    const OfflineRedeemSyncResult result = await(syncOfflineRedeemQueue(ApiService(), kUser, Json::array()));
    EXPECT_EQ(result.sentCount, 0);
    EXPECT_TRUE(server->requestsTo("POST", "/cards/offline-redeem").isEmpty());
}

} // namespace
