// Every offline store against a keyring that fails a few calls (a locked keyring, a bus that drops
// the call): a change made meanwhile is refused and writes nothing, and once the keyring answers
// again every change queued before it is still there and is sent exactly once.

#include "api/service_test_fixture.h"

#include "app/auth/session_store.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/debtbook/debt_book_service.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"

#include <functional>
#include <memory>

namespace pelvora {
namespace {

using test::await;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeSecureStorage;

// The account that SetUp signs in with id 7, as the text the stores take; the queue helpers below
// work under it, so the two must stay in step.
const QString kUser = QStringLiteral("7");

// ---- one queued change per store, built outside the coroutines (g++ 12 and braced Json) -------

QString nth(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

// The number makes both the queueId and the barcode unique: n = 1 gives q1 and b1. Value and time
// stay the same, so two entries differ only by these two fields.
Json redeemEntry(int n)
{
    return Json{{"queueId", nth("q", n).toStdString()}, {"barcode", nth("b", n).toStdString()}, {"value", 1},
                {"queuedAt", "2026-01-02T03:04:05.000"}};
}

// The expiry is set a day ahead of the current clock, so a slot cannot run out in the middle of a
// test.
Json slot(int n)
{
    return Json{{"id", nth("s", n).toStdString()}, {"publicToken", "t"}, {"signingSecret", "k"},
                {"expiresAt", isoUtc(Clock::now() + std::chrono::hours(24))}};
}

Json maintenanceIntake(int n)
{
    return Json{{"customerName", nth("c", n).toStdString()}, {"customerPhone", "0599000000"}, {"deviceType", "phone"},
                {"reportedIssue", "screen"}, {"deviceCondition", "used"}, {"location", "shelf"},
                {"clientRef", nth("m", n).toStdString()}};
}

// The body is the same for each transfer; what tells two transfers apart is the key that
// addTransfer passes beside it, e1 or e2.
Json transferBody() { return Json{{"amount", 5}}; }
Json nfcPayment(int n) { return Json{{"idempotencyKey", nth("k", n).toStdString()}}; }
QList<Json> slotList(int n) { return QList<Json>{slot(n)}; }

QCoro::Task<void> addRedeem(int n) { co_await OfflineCardService().enqueueRedeem(kUser, redeemEntry(n)); }
QCoro::Task<int> redeemsQueued() { co_return int((co_await OfflineCardService().getRedeemQueue(kUser)).size()); }
// The queue is read first and handed to the synchronisation, so if that read throws, the
// synchronisation is not reached and nothing is sent.
QCoro::Task<void> sendRedeems()
{
    const Json queue = co_await OfflineCardService().getRedeemQueue(kUser);
    co_await syncOfflineRedeemQueue(ApiService(), kUser, queue);
}

QCoro::Task<void> addDebtCustomer(int n)
{
    co_await DebtBookService().upsertCustomerLocally(kUser, std::nullopt, nth("Customer ", n), {}, {});
}
QCoro::Task<int> debtQueued() { co_return int((co_await DebtBookService().getPendingOperations(kUser)).size()); }
QCoro::Task<void> sendDebts() { co_await DebtBookService().syncPending(ApiService(), kUser); }

QCoro::Task<void> addParty(int n)
{
    StorePartyRequest party;
    party.name = nth("Party ", n);
    party.partyType = QStringLiteral("customer");
    party.clientRef = nth("p", n);
    co_await StoreManagementService().queueParty(kUser, party);
}
// Maintenance orders land in the same pending operations as the parties of addParty, which is why
// their table row counts with storeQueued and sends with sendStore.
QCoro::Task<void> addMaintenance(int n)
{
    co_await MaintenanceOrders::queueMaintenance(QStringLiteral("create"), maintenanceIntake(n), {}, kUser);
}
QCoro::Task<int> storeQueued() { co_return int((co_await StoreManagementService().getPendingOperations(kUser)).size()); }
QCoro::Task<void> sendStore() { co_await StoreManagementService().syncPending(ApiService(), kUser); }

QCoro::Task<void> addTransfer(int n)
{
    co_await ExternalTransferOfflineService().enqueue(transferBody(), kUser, nth("e", n));
}
QCoro::Task<int> transfersQueued() { co_return int((co_await ExternalTransferOfflineService().getPending(kUser)).size()); }
QCoro::Task<void> sendTransfers()
{
    co_await ExternalTransferOfflineService().syncPending(std::make_shared<ApiService>(), kUser);
}

QCoro::Task<void> addNfcPayment(int n)
{
    co_await PrepaidMultipayNfcQueueService::enqueue(kUser, nfcPayment(n));
}
QCoro::Task<int> nfcQueued() { co_return int((co_await PrepaidMultipayNfcQueueService::getPending(kUser)).size()); }

QCoro::Task<void> addSlot(int n) { co_await OfflineTransferCodeService::mergeSlots(kUser, slotList(n)); }
QCoro::Task<int> slotsPooled() { co_return int((co_await OfflineTransferCodeService::getSlots(kUser)).size()); }

// The fake's answers: every operation sent is accepted (the store and the debt book answer alike).
FakeResponse acceptStoreOperation(const FakeRequest& request)
{
    Json applied = Json::array();
    // Each opId is echoed back as applied. A request without operations falls back to an empty
    // array and gets an empty list in return.
    for (const Json& operation : request.json().value("operations", Json::array()))
        applied.push_back(Json{{"opId", operation.value("opId", "")}});
    return FakeResponse::json(Json{{"applied", applied}});
}

// Redeems are confirmed by barcode rather than by an operation id, so the answer repeats the
// barcode of each item with ok set.
FakeResponse acceptRedeems(const FakeRequest& request)
{
    Json results = Json::array();
    for (const Json& item : request.json().value("items", Json::array()))
        results.push_back(Json{{"barcode", item.value("barcode", "")}, {"ok", true}});
    return FakeResponse::json(Json{{"results", results}});
}

// One row of the test table. The steps are the same for each store and these functions supply what
// differs; add receives 1 and 2 for the changes that are kept and 3 for the one that is refused.
struct StoreCase {
    const char* name;
    std::function<QCoro::Task<void>(int)> add;
    std::function<QCoro::Task<int>()> queued;
    // The synchronisation, and where its requests go; none for a store that the screens send.
    std::function<QCoro::Task<void>()> send;
    QString path;
    // What a request carries: the changes it sends.
    std::function<int(const FakeRequest&)> carried;
    // The text of the refused change.
    std::function<QString()> failure;
};

// Changes are counted rather than requests, because one request can carry several: a single batch
// with two operations counts as 2.
int operationsIn(const FakeRequest& request) { return int(request.json().value("operations", Json::array()).size()); }
int itemsIn(const FakeRequest& request) { return int(request.json().value("items", Json::array()).size()); }
// A transfer request stands for one change, so its body is not looked at.
int one(const FakeRequest&) { return 1; }
// The expected refusals differ by store: this one, the persist error of the store, or the text of
// the keyring itself. Each is compared with what() of the exception that add throws.
QString unavailable() { return StoredValueUnavailable().message(); }
QString storePersist() { return StoreStorage::persistError(); }
QString keyringText() { return FakeSecureStorage::noAnswerError; }

class KeyringHiccupTest : public test::ServiceTest {
protected:
    // The base set-up comes first, then the sign-in and the routes. The two snapshot routes answer
    // with empty data, so a synchronisation that also fetches one gets a reply.
    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(QStringLiteral("t1"), Json{{"id", 7}, {"username", "merchant"}});
        server->on("POST", "/store-management/sync", acceptStoreOperation);
        server->on("GET", "/store-management/snapshot", FakeResponse::json(Json::object()));
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(Json{{"orders", Json::array()}}));
        server->on("POST", "/debt-book/sync", acceptStoreOperation);
        server->on("POST", "/cards/offline-redeem", acceptRedeems);
        server->on("POST", "/external-transfers", FakeResponse::json(Json::object(), 201));
    }

    // Everything the stores keep, to tell that a refused change wrote nothing.
    QString everythingStored() const
    {
        QStringList parts;
        // Preferences whose key ends in _changed_at are left out, so a refused change may touch
        // such a mark without counting as a write. The secure entries below are compared without
        // exception.
        for (auto it = fakes.preferences->values.cbegin(); it != fakes.preferences->values.cend(); ++it)
            if (!it.key().endsWith(QLatin1String("_changed_at")))
                parts.append(it.key() + QLatin1Char('=') + it.value().toString());
        for (auto it = fakes.secureStorage->entries.cbegin(); it != fakes.secureStorage->entries.cend(); ++it)
            parts.append(it.key() + QLatin1Char('=') + it.value());
        // Sorting makes two snapshots with the same content equal, whatever order the containers
        // yield their keys in.
        parts.sort();
        return parts.join(QLatin1Char('\n'));
    }
};

TEST_F(KeyringHiccupTest, AChangeMeetingAKeyringThatDoesNotAnswerIsRefusedAndLosesNothing)
{
    // Fields follow the order of StoreCase. The last two rows have no synchronisation, so their
    // path is empty and carried is null; the loop leaves such a row before it would use either.
    const std::vector<StoreCase> cases{
        {"redeem queue", addRedeem, redeemsQueued, sendRedeems, "/cards/offline-redeem", itemsIn, unavailable},
        {"debt book", addDebtCustomer, debtQueued, sendDebts, "/debt-book/sync", operationsIn, unavailable},
        {"store", addParty, storeQueued, sendStore, "/store-management/sync", operationsIn, storePersist},
        {"maintenance", addMaintenance, storeQueued, sendStore, "/store-management/sync", operationsIn, storePersist},
        {"external transfers", addTransfer, transfersQueued, sendTransfers, "/external-transfers", one, keyringText},
        {"contactless payments", addNfcPayment, nfcQueued, nullptr, QString(), nullptr, keyringText},
        {"transfer-code slots", addSlot, slotsPooled, nullptr, QString(), nullptr, keyringText},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so stored values and recorded requests are emptied for each.
        // The store and maintenance rows post to the same path, and requests left by the first
        // would break the check that the second sent nothing.
        fakes.preferences->values.clear();
        fakes.secureStorage->entries.clear();
        server->clear();

        await(c.add(1));
        await(c.add(2));
        // Two changes must really be queued before the fault, or the later counts would prove
        // nothing. A failure here ends the whole test, with the remaining rows.
        ASSERT_EQ(await(c.queued()), 2);

        // The card store keeps its key between calls; a new session makes it ask the keyring.
        SessionStore::raiseSessionEpoch();
        // Taken after the epoch is raised and before the fault begins, so the comparison covers
        // just what happens while the keyring gives no answer.
        const QString before = everythingStored();
        // The fault lasts until recover(), so both the refused change and the synchronisation
        // after it run into it.
        fakes.secureStorage->failReads(FakeSecureStorage::noAnswerError);
        QString refusal;
        try {
            await(c.add(3));
        } catch (const std::exception& error) {
            // If add does not throw, refusal stays empty and the comparison below fails, so a
            // change accepted by mistake is caught too.
            refusal = QString::fromUtf8(error.what());
        }
        EXPECT_EQ(refusal, c.failure());
        if (c.send) {
            // A synchronisation meeting it stops without sending or writing; the next one goes on.
            try {
                // The synchronisation may throw or simply return here; either is accepted, since
                // the requests and the stored values decide the outcome.
                await(c.send());
            } catch (const std::exception&) {
            }
            EXPECT_TRUE(server->requestsTo("POST", c.path).isEmpty());
        }
        // One comparison covers both attempts, the refused change and the stopped synchronisation.
        EXPECT_EQ(everythingStored(), before) << "nothing was written over the stored values";

        fakes.secureStorage->recover();
        // The count must be 2 and not 3: the refused change may not turn up once the keyring
        // answers again.
        EXPECT_EQ(await(c.queued()), 2) << "every change queued before is still there";
        if (!c.send)
            continue;
        await(c.send());
        // The sum runs over all requests to the path, so one batch of two and two requests of one
        // both give 2, while a change sent again would push it to 3 or more.
        int sent = 0;
        for (const FakeRequest& request : server->requestsTo("POST", c.path))
            sent += c.carried(request);
        EXPECT_EQ(sent, 2) << "each queued change is sent once";
        // Accepted changes must also leave the queue, otherwise the next synchronisation would
        // send them again.
        EXPECT_EQ(await(c.queued()), 0);
    }
}

} // namespace
} // namespace pelvora
