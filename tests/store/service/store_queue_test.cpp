/*
 * Drives StoreManagementService through its public coroutines and checks what it leaves in the
 * preferences, in the fake keyring and at a fake HTTP service. A change goes through
 * enqueueAndApply, which writes both a queue entry and a changed working snapshot; a sync run then
 * sends the queue and rebuilds the working snapshot from the confirmed one plus whatever is still
 * queued. Two fixtures share the UserStore helpers: one works on local storage alone, the other
 * adds a service whose answers a test can steer by clientRef. The store meets its storage through
 * the process-wide platform object, so tests swap the preferences under it to imitate a full disk,
 * a restart or a crash. The clock is process-wide too and frozen, so time limits pass only when a
 * test advances it.
 */
#include "app/store/service/store_management_service.h"

#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/base/uuid.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/services/client_error_report_service.h"
#include "app/core/error_message_service.h"
#include "app/core/foundation_testing.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/service/store_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/refusing_preferences.h"
#include "support/fake_service.h"
#include "support/held_answer.h"
#include "support/language_check.h"
#include "support/service_suite.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

// Stored entries are keyed by a prefix followed by this id. StoreSyncTest signs in with the same
// id written out, so the two have to stay equal.
const QString kUser = QStringLiteral("u-1");
// Noon on a fixed day. Expected times are formed with isoLocal(kNow) and not written out as text,
// so the checks do not depend on how that function renders the time.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 12 / 19) + 12h);

Json parse(const char* text) { return Json::parse(text); }

// Collects one text per element, in list order, so that a whole column can be compared at once. An
// element without the key still takes its place, as an empty text: three failed operations and an
// unmarked one give "failed", "failed", "failed", "". Numbers keep their JSON form, which is why
// expected stocks distinguish "10", an untouched integer, from "8.0", the result of a calculation.
QStringList field(const Json& list, const char* key)
{
    QStringList values;
    for (const Json& element : list)
        values.append(json::qtext(element.value(key, Json())));
    return values;
}

// A shop the service has confirmed: one item with stock in one warehouse, one customer.
Json confirmedShop()
{
    // The stock is stated twice, as the item's total and as the quantity in warehouse w1, and both
    // say 10. The builders below refer to these ids: a sale takes item 1 from w1, so changing an
    // id or the stock here changes the expected numbers in nearly every test.
    return parse(R"({
      "products": [{"id": 1, "clientRef": "p-1", "name": "Tea", "stockQuantity": 10, "averagePurchaseCost": 2,
                    "units": [{"id": 11, "factorToBase": 1, "salePrice": 4, "isBase": true}],
                    "warehouseStocks": [{"warehouseId": "w1", "quantity": 10}]}],
      "warehouses": [{"id": "w1", "clientRef": "wc-1", "name": "Main", "isDefault": true}],
      "parties": [{"id": "c1", "clientRef": "pc-1", "name": "Ali", "receivableBalance": 0, "payableBalance": 0}],
      "invoices": [], "payments": [], "paymentMethods": [], "debtBookAccounts": [],
      "maintenance": {"orders": []}, "syncedAt": "2026-12-19T08:00:00.000Z"})");
}

// The confirmed shop with 2,000 items: too large to seal or write between two turns of the window.
Json largeShop()
{
    Json shop = confirmedShop();
    // Item 1 is already there, so the loop adds 1,999 to reach 2,000.
    for (int id = 2; id <= 2000; ++id) {
        // A copy by value, so the push_back below may reallocate the array without harm. Only the
        // id and clientRef are changed; every copy keeps the stock of 10 in w1.
        Json item = shop["products"][0];
        item["id"] = id;
        item["clientRef"] = "p-" + std::to_string(id);
        shop["products"].push_back(item);
    }
    return shop;
}

// Builds a sale of item 1 from warehouse w1. The quantity is a double, so selling 2 of 10 leaves
// 8.0 and not 8. Each call draws a new opId, which means two sales with one clientRef are
// different operations that name the same invoice.
Json sale(const char* clientRef, double quantity = 2)
{
    // The extra braces around the item make "items" an array holding one object; with one pair
    // fewer it would become the object itself.
    return Json{{"opId", uuid::v4().toStdString()},
                {"entity", "invoice"},
                {"type", "create"},
                {"clientRef", clientRef},
                {"invoiceType", "sale"},
                {"warehouseId", "w1"},
                {"paidAmount", 8 * quantity},
                {"items", {{{"productId", 1}, {"quantity", quantity}, {"unitPrice", 4}}}}};
}

// The phone is the one piece of content a caller can vary under the same clientRef. Since the opId
// is new on every call, a repeated party is recognised as a duplicate only if the comparison
// leaves the opId out.
Json party(const char* clientRef, const char* phone)
{
    return Json{{"opId", uuid::v4().toStdString()}, {"entity", "party"}, {"type", "upsert"}, {"clientRef", clientRef},
                {"partyType", "customer"}, {"name", "Sami"}, {"phone", phone}};
}

// Carries no stock, so once applied the item shows a stockQuantity of "0" until a purchase adds to
// it.
Json product(const char* clientRef)
{
    return Json{{"opId", uuid::v4().toStdString()}, {"entity", "product"}, {"type", "upsert"},
                {"clientRef", clientRef}, {"name", "Rice"}, {"baseUnit", "kg"}, {"units", Json::array()}};
}

using test::RefusingPreferences;

// The store under test and what it holds for the user.
struct UserStore {
    // Both readers go through the service at every call, so they follow whichever preferences the
    // platform holds at that moment. A test can therefore swap the preferences and read the other
    // storage with the same store.
    Json queue() { return await(store.getPendingOperations(kUser)); }
    Json snapshot() { return await(store.getSnapshot(kUser)); }

    // Used in place and also passed by value into coroutines, where the copy works on the same
    // stored entries.
    StoreManagementService store;
};

// The fixture for storage and queue rules without any service. Inheriting from UserStore lets the
// test bodies call queue() and snapshot() directly.
class StoreQueueTest : public ::testing::Test, protected UserStore {
protected:
    void SetUp() override
    {
        // The fake platform comes first and its preferences are replaced afterwards, so the store
        // meets the ones that can be told to refuse a write.
        fakes = test::installFakePlatform();
        preferences = std::make_shared<RefusingPreferences>();
        platform::Platform::setPreferences(preferences);
        Clock::set(kNow);
    }
    // The clock belongs to the whole process; left frozen, it would hand this fixture's time to
    // the tests that run next.
    void TearDown() override { Clock::reset(); }

    // The stored entry's text, opened with the store's key.
    std::string storedPlainText(const QString& prefix)
    {
        // Goes past the service and reads the entry as it lies in the preferences, so a test can
        // compare the stored text with what the service says it is. The entry has to exist: the
        // result of getString is dereferenced without a check.
        const Json envelope = Json::parse(preferences->getString(prefix + kUser)->toStdString());
        const auto bytes = [&](const char* name) {
            return QByteArray::fromBase64(QByteArray::fromStdString(envelope[name].get<std::string>()));
        };
        // The keyring entry is base64 text of the key, and the envelope needs the raw bytes.
        const QByteArray key =
            QByteArray::fromBase64(fakes.secureStorage->entries.value(StoreStorage::kKeyEntry).toLatin1());
        return EncryptedValueEnvelope{bytes("nonce"), bytes("cipherText"), bytes("mac")}.open(key).toStdString();
    }

    test::FakePlatform fakes;
    // Kept under its concrete type, because the tests set refusePrefix and writesBeforeFull on it
    // while the store is using it.
    std::shared_ptr<RefusingPreferences> preferences;
};

// Starts with nothing stored at all: the first change has to create both the queue and a working
// snapshot. An item known only locally gets an id made from its clientRef, so r-1 becomes
// "local:r-1".
TEST_F(StoreQueueTest, EntryAppliesQueuesAndNumbersFromOne)
{
    await(store.enqueueAndApply(kUser, product("r-1")));
    await(store.enqueueAndApply(kUser, party("c-2", "1")));
    EXPECT_EQ(field(queue(), "queueSequence"), QStringList({"1", "2"}));
    // Both entries carry the same time because the clock stands still, so the order has to come
    // from queueSequence.
    EXPECT_EQ(field(queue(), "createdAt"), QStringList(2, QString::fromStdString(isoLocal(kNow))));
    EXPECT_EQ(field(snapshot()["products"], "id"), QStringList({"local:r-1"}));
    EXPECT_EQ(field(snapshot()["parties"], "id"), QStringList({"local:c-2"}));

    await(store.clearPendingOperations(kUser));
    // An emptied queue is an absent entry, not a stored empty list.
    EXPECT_FALSE(preferences->contains(StoreStorage::kQueuePrefix + kUser));
    // Without a confirmed snapshot the working one keeps what was cleared.
    EXPECT_EQ(field(snapshot()["products"], "id"), QStringList({"local:r-1"}));
    await(store.enqueueAndApply(kUser, product("r-3")));
    // The numbering starts again with an empty queue: r-3 is the third change made here, but it
    // gets 1.
    EXPECT_EQ(field(queue(), "queueSequence"), QStringList({"1"}));
}

// A change adds to the stored texts instead of writing the whole queue and snapshot again; what is
// stored stays exactly the compact text of each, also after another instance wrote them in between;
// and one change reads the keyring once.
TEST_F(StoreQueueTest, AChangeExtendsTheStoredTextsAndReadsTheKeyOnce)
{
    // Compares the opened text with the compact form of the value read through the service. A text
    // that was extended wrongly, say with a doubled separator or a stale item, differs here even
    // if the queue or snapshot looks right field by field.
    const auto expectStoredTextsExact = [&] {
        EXPECT_EQ(storedPlainText(StoreStorage::kQueuePrefix), json::compact(queue()));
        EXPECT_EQ(storedPlainText(StoreStorage::kSnapshotPrefix), json::compact(snapshot()));
    };
    // Sells a single unit, so each sale lowers its item by exactly one and the expected stocks can
    // be counted off.
    const auto saleOf = [](const char* clientRef, int productId) {
        Json operation = sale(clientRef, 1);
        operation["items"][0]["productId"] = productId;
        return operation;
    };
    // Three items, so that a sale changes one in the middle.
    Json shop = confirmedShop();
    for (const int id : {2, 3}) {
        Json item = shop["products"][0];
        item["id"] = id;
        item["clientRef"] = "p-" + std::to_string(id);
        shop["products"].push_back(item);
    }
    // Holds no stock of any item; it is there for the transfer at the end, which must add a new
    // warehouse entry to the item it moves.
    shop["warehouses"].push_back({{"id", "w2"}, {"name", "Back"}});
    await(StoreStorage::storeSnapshot(kUser, shop));
    await(store.enqueueAndApply(kUser, saleOf("s-1", 2)));
    await(store.enqueueAndApply(kUser, party("c-2", "1")));
    // Counted after two changes, so the difference belongs to s-2 alone. That change reads and
    // seals two entries, the queue and the snapshot, and may still ask the keyring only once.
    const int reads = fakes.secureStorage->readCount;
    await(store.enqueueAndApply(kUser, saleOf("s-2", 2)));
    EXPECT_EQ(fakes.secureStorage->readCount - reads, 1);
    await(store.enqueueAndApply(kUser, product("r-3")));
    await(store.enqueueAndApply(kUser, saleOf("s-3", 3)));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"s-1", "c-2", "s-2", "r-3", "s-3"}));
    // Invoices are kept newest first, the reverse of the queue.
    EXPECT_EQ(field(snapshot()["invoices"], "clientRef"), QStringList({"s-3", "s-2", "s-1"}));
    // Item 2 was sold twice, 10 - 1 - 1 = 8.0, and item 3 once, 9.0. Item 1 was not touched and
    // keeps its integer 10; the new r-3 starts at 0.
    EXPECT_EQ(field(snapshot()["products"], "stockQuantity"), QStringList({"10", "8.0", "9.0", "0"}));
    expectStoredTextsExact();

    // Plays another instance: s-1 disappears from the queue and item 2 gets a stock of 50, both
    // written straight to the preferences. The service must notice that the texts it remembers are
    // no longer the stored ones, or the next change would bring s-1 back.
    Json otherQueue = queue();
    otherQueue.erase(otherQueue.begin());
    preferences->setString(StoreStorage::kQueuePrefix + kUser, await(StoreStorage::encode(otherQueue)));
    Json otherSnapshot = snapshot();
    // Changed in the total and in the warehouse, so that the two still agree when s-4 is applied.
    otherSnapshot["products"][1]["stockQuantity"] = 50;
    otherSnapshot["products"][1]["warehouseStocks"][0]["quantity"] = 50;
    preferences->setString(StoreStorage::kSnapshotPrefix + kUser, await(StoreStorage::encode(otherSnapshot)));
    await(store.enqueueAndApply(kUser, saleOf("s-4", 2)));
    await(store.enqueueAndApply(kUser, saleOf("s-5", 1)));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"c-2", "s-2", "r-3", "s-3", "s-4", "s-5"}));
    // Item 2 goes from the other instance's 50 to 49.0; had the remembered 8.0 been used, it would
    // be 7.0. Item 1 loses its first unit to s-5.
    EXPECT_EQ(field(snapshot()["products"], "stockQuantity"), QStringList({"9.0", "49.0", "9.0", "0"}));
    expectStoredTextsExact();

    // A count changes one item and a transfer the items it moves; the others keep their texts.
    await(store.enqueueAndApply(kUser, Json{{"opId", uuid::v4().toStdString()}, {"entity", "stock_adjustment"},
                                            {"type", "create"}, {"clientRef", "a-1"}, {"productId", 3},
                                            {"warehouseId", "w1"}, {"targetQuantity", 20}}));
    await(store.enqueueAndApply(kUser, Json{{"opId", uuid::v4().toStdString()}, {"entity", "transfer"},
                                            {"type", "create"}, {"clientRef", "t-1"}, {"fromWarehouseId", "w1"},
                                            {"toWarehouseId", "w2"}, {"items", {{{"productId", 2}, {"quantity", 5}}}}}));
    // The count sets item 3 to 20 outright, whatever it was before (9.0). The transfer leaves item
    // 2's total at 49.0, since nothing leaves the shop.
    EXPECT_EQ(field(snapshot()["products"], "stockQuantity"), QStringList({"9.0", "49.0", "20.0", "0"}));
    // 49 - 5 = 44 stay in w1 and 5 arrive in w2, whose entry is created with a minimum stock of 0.
    // Comparing the dumped text checks the key order and the number forms as well.
    EXPECT_EQ(snapshot()["products"][1]["warehouseStocks"].dump(),
              R"([{"warehouseId":"w1","quantity":44.0},{"warehouseId":"w2","quantity":5.0,"minimumStock":0}])");
    expectStoredTextsExact();
}

// A shop too large to seal between two turns of the window is sealed on a worker thread: two
// changes started together still land one after the other, and what is stored is exactly the shop.
TEST_F(StoreQueueTest, ALargeShopSealedBesideTheWindowTakesOverlappingChangesInTurn)
{
    const Json shop = largeShop();
    await(StoreStorage::storeSnapshot(kUser, shop));
    // Guards the premise: the snapshot's text must exceed 409,600 bytes. With a smaller shop the
    // test could pass without sealing anything on the worker thread.
    ASSERT_GT(storedPlainText(StoreStorage::kSnapshotPrefix).size(), 400u * 1024);
    // A QCoro task starts running when it is created, so both changes are under way before either
    // is awaited. The second is awaited first, which keeps the order of the results from being a
    // product of the order of waiting.
    QCoro::Task<void> first = store.enqueueAndApply(kUser, sale("s-1", 1));
    QCoro::Task<void> second = store.enqueueAndApply(kUser, sale("s-2", 2));
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"s-1", "s-2"}));
    EXPECT_EQ(field(snapshot()["invoices"], "clientRef"), QStringList({"s-2", "s-1"}));
    // 10 - 1 - 2 = 7. If the second change had started from the same snapshot as the first, one of
    // the sales would be missing from the stock.
    EXPECT_EQ(snapshot()["products"][0]["stockQuantity"], 7.0);
    EXPECT_EQ(storedPlainText(StoreStorage::kSnapshotPrefix), json::compact(snapshot()));
}

// A duplicate is dropped without an exception: await would pass one on and fail the test. What
// counts as a duplicate differs by kind. An invoice or payment is compared with the snapshot, a
// party with the operation already queued, and operations without a clientRef are queued every
// time.
TEST_F(StoreQueueTest, DropsDuplicatesSilently)
{
    await(StoreStorage::storeSnapshot(kUser, parse(R"({"invoices": [{"id": 5, "clientRef": "inv-1"}],
                                                        "payments": [{"id": 6, "clientRef": "pay-1"}]})")));
    Json workspace = parse(R"({"entity": "workspace", "type": "upsert", "name": "Shop"})");
    Json deletion = parse(R"({"entity": "payment_method", "action": "delete", "id": "m1"})");
    // The rows depend on each other, because each runs on the queue left by the ones before it.
    // The sale is given as " inv-1 " with spaces and still matches inv-1. Six of the nine rows are
    // queued, so the queue ends with six operations.
    const struct {
        const char* name;
        Json operation;
        bool queued;
    } cases[] = {
        {"a sale already in the snapshot", sale(" inv-1 "), false},
        {"a payment already in the snapshot",
         parse(R"({"opId": "x", "entity": "payment", "type": "create", "clientRef": "pay-1", "amount": 3, "partyId": "c"})"), false},
        {"a party", party("c-1", "1"), true},
        {"the same party again", party("c-1", "1"), false},
        {"the same party with another phone", party("c-1", "2"), true},
        {"a workspace", workspace, true},
        {"the same workspace", workspace, true},
        {"a deletion without clientRef", deletion, true},
        {"the same deletion", deletion, true},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        await(store.enqueueAndApply(kUser, c.operation));
        // Checked after every row, so a failure names the row where the queue first went wrong.
        expected += c.queued ? 1 : 0;
        EXPECT_EQ(int(queue().size()), expected);
    }
    EXPECT_EQ(snapshot()["invoices"].size(), 1u);
}

// The sale waits in the queue but must leave no trace in the working snapshot, neither when it is
// queued nor when the snapshot is rebuilt later.
TEST_F(StoreQueueTest, ASaleOnlyTheServiceAppliesIsQueuedButNeverApplied)
{
    // Both snapshots are stored because removing an operation rebuilds the working one from the
    // confirmed one and replays the rest of the queue.
    await(StoreStorage::storeConfirmedSnapshot(kUser, confirmedShop()));
    await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
    Json approval = sale("s-1");
    approval["requiresServerApproval"] = true;
    await(store.enqueueAndApply(kUser, approval));
    const Json other = product("r-1");
    await(store.enqueueAndApply(kUser, other));
    EXPECT_EQ(queue().size(), 2u);
    // Removing the unrelated product forces that rebuild with the approval sale still queued. A
    // replay that ignored the flag would add the invoice and lower the stock from 10 to 8.
    await(store.removePendingOperation(kUser, QString::fromStdString(other["opId"].get<std::string>())));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"s-1"}));
    EXPECT_TRUE(snapshot()["invoices"].empty());
    EXPECT_EQ(snapshot()["products"][0]["stockQuantity"], 10);
    EXPECT_EQ(snapshot()["products"].size(), 1u);
}

// A change is whole or absent: refused by its rules, or by the storage of its queue entry or of
// the snapshot it changed, or by a disk that has room for only one of them, nothing of it is stored.
TEST_F(StoreQueueTest, ARefusedChangeOrARefusedWriteOfItsQueueOrSnapshotStoresNothing)
{
    await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
    // Something is queued beforehand, so that a refused change has to bring back an existing queue
    // entry and not merely leave none.
    await(store.enqueueAndApply(kUser, party("c-1", "1")));
    const Json before = snapshot();
    // Eleven units against a stock of ten: refused by the rules, before storage comes into it.
    EXPECT_THROW(await(store.enqueueAndApply(kUser, sale("s-1", 11))), StoreStateError);
    // Each row sets one of the two limits. With room for one value the first write succeeds and
    // the second fails, so the value already written has to be undone, whichever of the two it is.
    const struct {
        const char* name;
        std::optional<QString> refusedPrefix;
        std::optional<int> writesBeforeFull;
    } refusals[] = {{"the queue's write", StoreStorage::kQueuePrefix, std::nullopt},
                    {"the snapshot's write", StoreStorage::kSnapshotPrefix, std::nullopt},
                    {"room for one value", std::nullopt, 1}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        preferences->refusePrefix = refusal.refusedPrefix;
        preferences->writesBeforeFull = refusal.writesBeforeFull;
        try {
            await(store.enqueueAndApply(kUser, sale("s-2")));
            // Reached only if the change was accepted; without this line a missing exception would
            // go unnoticed by the try block.
            ADD_FAILURE() << "queued";
        } catch (const StoreStateError& error) {
            EXPECT_EQ(error.message(), StoreStorage::persistError());
        }
        preferences->refusePrefix.reset();
        preferences->writesBeforeFull.reset();
        EXPECT_EQ(field(queue(), "clientRef"), QStringList({"c-1"}));
        // The whole snapshot is compared, so even a stock lowered without its invoice would show.
        EXPECT_EQ(snapshot(), before);
    }
}

// The kind of operation decides first and queueSequence does not override it: the adjustment
// numbered 9 goes before the sale numbered 2. The deferred adjustment moves behind sales and
// transfers. Unknown kinds follow the payments, ordered by time, and maintenance comes last, with
// the delivery after the finalize.
TEST_F(StoreQueueTest, TheQueueOrder)
{
    // name, then the operation; the expected order is by name.
    const Json operations = parse(R"([
      {"name": "7 transfer", "entity": "transfer", "queueSequence": 1},
      {"name": "6 sale", "entity": "invoice", "invoiceType": "sale", "queueSequence": 2},
      {"name": "8 deferred adjustment", "entity": "stock_adjustment", "deferUntilNoPendingInvoices": true, "queueSequence": 3},
      {"name": "4 adjustment", "entity": "stock_adjustment", "queueSequence": 9},
      {"name": "3 purchase", "entity": "invoice", "invoiceType": "purchase", "queueSequence": 4},
      {"name": "9 payment", "entity": "payment", "queueSequence": 5},
      {"name": "0 workspace", "entity": "workspace", "queueSequence": 6},
      {"name": "1 product", "entity": "product", "queueSequence": 7},
      {"name": "2 warehouse", "entity": "warehouse", "queueSequence": 8},
      {"name": "a2 finalize", "entity": "maintenance", "action": "finalize"},
      {"name": "a3 delivered", "entity": "maintenance", "action": "update", "status": "delivered"},
      {"name": "a1 other", "entity": "mystery", "createdAt": "2026-12-19T10:00:00"},
      {"name": "a0 other first", "entity": "mystery", "occurredAt": "2026-12-19T09:00:00"},
      {"name": "00 other, not a date", "entity": "mystery", "createdAt": "soon", "occurredAt": "2030-01-01T00:00:00"}
    ])");
    // Among the unknown kinds, occurredAt stands in when createdAt is absent, so 09:00 precedes
    // 10:00. A createdAt that is no date sorts before both, and the year 2030 in its occurredAt is
    // not used to place it.
    QStringList names = field(StoreManagementService::sortedForSync(operations), "name");
    EXPECT_EQ(names, QStringList({"0 workspace", "1 product", "2 warehouse", "3 purchase", "4 adjustment", "6 sale",
                                  "7 transfer", "8 deferred adjustment", "9 payment", "00 other, not a date",
                                  "a0 other first", "a1 other", "a2 finalize", "a3 delivered"}));
}

TEST_F(StoreQueueTest, ReplayFollowsTheQueueOrderAndClearingRestoresTheConfirmedSnapshot)
{
    // The purchase is numbered before the product it buys and names it by clientRef, since the
    // product has no id from the service yet. Replayed by number it would look for an item that
    // does not exist; the queue order puts the product first.
    Json purchase = parse(R"({"entity": "invoice", "type": "create", "clientRef": "b-1", "invoiceType": "purchase",
                              "partyId": "c1", "queueSequence": 1, "items": [{"productClientRef": "r-1", "quantity": 3}]})");
    Json upsert = product("r-1");
    upsert["queueSequence"] = 2;
    // Works on the values it is handed, so this half of the test needs nothing stored.
    const Json replay = StoreManagementService::replayPendingOperations(confirmedShop(), Json::array({purchase, upsert}));
    ASSERT_EQ(replay["invoices"].size(), 1u);
    // Index 1 is the new item behind the confirmed tea: 0 in stock plus the 3 purchased.
    EXPECT_EQ(replay["products"][1]["stockQuantity"], 3);

    await(StoreStorage::storeConfirmedSnapshot(kUser, confirmedShop()));
    await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
    await(store.enqueueAndApply(kUser, upsert));
    // The confirmed snapshot now lacks its maintenance section, so the section seen after clearing
    // can only have been carried over from the working snapshot.
    Json withoutMaintenance = confirmedShop();
    withoutMaintenance.erase("maintenance");
    await(StoreStorage::storeConfirmedSnapshot(kUser, withoutMaintenance));
    await(store.clearPendingOperations(kUser));
    // The working snapshot is the confirmed one again and keeps its maintenance section.
    const Json working = snapshot();
    EXPECT_EQ(working["products"], confirmedShop()["products"]);
    EXPECT_EQ(working["maintenance"], confirmedShop()["maintenance"]);
}

// The queue as a restarted program finds it in the preferences file.
TEST_F(StoreQueueTest, TheQueueSurvivesARestart)
{
    QTemporaryDir dir;
    auto sqlite = std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
    platform::Platform::setPreferences(sqlite);
    await(store.enqueueAndApply(kUser, product("r-1")));
    // The platform lets go of the instance before the local pointer does, so that the first one
    // can be destroyed before another opens the same file. Two live instances would not show what
    // a restart finds on disk.
    platform::Platform::setPreferences(nullptr);
    sqlite.reset();
    sqlite = std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
    platform::Platform::setPreferences(sqlite);
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"r-1"}));
    EXPECT_EQ(field(snapshot()["products"], "clientRef"), QStringList({"r-1"}));
}

// A shop whose change is written beside the window, on the store of the program: a change starts
// from entries the earlier text form wrote, two overlapping changes land in turn, what is stored is
// byte for byte the text form's envelope of the values, and the next change reuses what the write
// remembered (it reads the key once).
TEST_F(StoreQueueTest, ALargeChangeWrittenBesideTheWindowIsStoredAsTheTextFormStoresIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pelvora.sqlite");
    auto sqlite = std::make_shared<platform::SqlitePreferences>(file);
    platform::Platform::setPreferences(sqlite);
    const Json shop = largeShop();
    // As the text form wrote them: the envelope's text, handed over as a string.
    sqlite->setString(StoreStorage::kSnapshotPrefix + kUser, await(StoreStorage::encode(shop)));
    // The queue already holds c-0, so the first sale has to extend an entry in the older form and
    // not start a new one.
    sqlite->setString(StoreStorage::kQueuePrefix + kUser, await(StoreStorage::encode(Json::array({party("c-0", "0")}))));

    QCoro::Task<void> first = store.enqueueAndApply(kUser, sale("s-1", 1));
    QCoro::Task<void> second = store.enqueueAndApply(kUser, sale("s-2", 2));
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"c-0", "s-1", "s-2"}));
    EXPECT_EQ(snapshot()["products"][0]["stockQuantity"], 7.0);

    const QByteArray key = QByteArray::fromBase64(fakes.secureStorage->entries.value(StoreStorage::kKeyEntry).toLatin1());
    // A connection with its own name, so the inspection does not replace the default connection.
    // Reading the table directly shows the stored column types, which the preferences interface
    // would hide.
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "inspect-store");
    {
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        // The expected values are read through the service here and compared with the opened row
        // below, so both the queue and the snapshot get the same checks.
        for (const auto& [prefix, value] : {std::pair{StoreStorage::kQueuePrefix, queue()},
                                            std::pair{StoreStorage::kSnapshotPrefix, snapshot()}}) {
            SCOPED_TRACE(prefix.toStdString());
            QSqlQuery query(raw);
            query.prepare("SELECT type, value FROM preferences WHERE key = ?");
            query.addBindValue(prefix + kUser);
            ASSERT_TRUE(query.exec() && query.next());
            EXPECT_EQ(query.value(0).toString(), "string");
            // Qt returns a QByteArray for a blob column and a QString for a text column, so this
            // tells how the value was bound when it was written, even where the characters are
            // identical.
            ASSERT_EQ(query.value(1).typeId(), QMetaType::QByteArray) << "stored as the text form's UTF-8";
            const QByteArray bytes = query.value(1).toByteArray();
            const Json envelope = Json::parse(bytes.toStdString());
            std::vector<std::string> names;
            for (const auto& [name, field] : envelope.items())
                names.push_back(name);
            // Names and order both count: the envelope is compared byte for byte next, and another
            // key order would be another text.
            EXPECT_EQ(names, (std::vector<std::string>{"v", "nonce", "cipherText", "mac"}));
            const auto part = [&](const char* name) {
                return QByteArray::fromBase64(QByteArray::fromStdString(envelope[name].get<std::string>()));
            };
            const EncryptedValueEnvelope sealed{part("nonce"), part("cipherText"), part("mac")};
            // Putting the parsed parts back together must give the stored bytes again, so nothing
            // such as added white space can hide in the row. The line after it shows that the
            // content is the expected value.
            EXPECT_EQ(bytes, sealed.toText(false).toUtf8());
            EXPECT_EQ(sealed.open(key).toStdString(), json::compact(value));
            // Ends the statement so that the connection can be closed after the loop.
            query.finish();
        }
        raw.close();
    }
    // removeDatabase requires that no QSqlDatabase object still refers to the connection, so the
    // handle is emptied first. The inner block has already ended the life of the queries.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("inspect-store");
    // The checks below build on the stored entries being right; after a failure above they would
    // only report consequences.
    if (HasFailure())
        return;

    // Counted after the inspection, so the difference belongs to s-3 alone.
    const int reads = fakes.secureStorage->readCount;
    await(store.enqueueAndApply(kUser, sale("s-3", 1)));
    EXPECT_EQ(fakes.secureStorage->readCount - reads, 1) << "the written values were decoded again";
    // Another instance reads what was written.
    platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(file));
    EXPECT_EQ(field(queue(), "clientRef"), QStringList({"c-0", "s-1", "s-2", "s-3"}));
    // 7.0 from the two sales before, less the one unit of s-3.
    EXPECT_EQ(snapshot()["products"][0]["stockQuantity"], 6.0);
}

// The other side of the next test: a program that rewrites the queue until it is killed.
TEST_F(StoreQueueTest, DISABLED_WriterChild)
{
    // The DISABLED_ prefix keeps this out of ordinary runs, where its loop would never end. The
    // next test starts it in a process of its own and passes the file and the key through the
    // environment.
    const QString path = qEnvironmentVariable("PELVORA_STORE_WRITER_DB");
    ASSERT_FALSE(path.isEmpty());
    // Set before the first write, so that the parent can open with the same key what this process
    // seals.
    fakes.secureStorage->entries[StoreStorage::kKeyEntry] = qEnvironmentVariable("PELVORA_STORE_WRITER_KEY");
    platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(path));
    Json operations = Json::array();
    for (int n = 1;; ++n) {
        // The nth write holds n operations whose opIds run from 1 to n, so the stored queue itself
        // tells which write it came from. The long names make each write larger, by the eighth
        // more than 160,000 characters, which makes a kill in the middle of one more likely.
        operations.push_back({{"opId", n}, {"entity", "product"}, {"name", std::string(20000, 'x')}});
        await(StoreStorage::storePendingOperations(kUser, operations));
        // Printed after the write was awaited, so a reported number is a finished write. Output to
        // a pipe is buffered; without the flush the parent would not learn of it in time.
        std::printf("wrote %d\n", n);
        std::fflush(stdout);
    }
}

TEST_F(StoreQueueTest, AKillDuringAWriteLeavesTheQueueWholeOldOrNew)
{
    QTemporaryDir dir;
    // Both processes have to use one key, so it is fixed here and not left for the store to
    // create.
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELVORA_STORE_WRITER_DB"), dir.filePath("pelvora.sqlite"));
    environment.insert(QStringLiteral("PELVORA_STORE_WRITER_KEY"), key);
    writer.setProcessEnvironment(environment);
    // Starts this same test program again, with a filter that selects the writer alone.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=*DISABLED_WriterChild")});
    QByteArray output;
    // Also stops waiting when the child has ended, so a child that fails at its start is reported
    // at once and not after the time limit.
    ASSERT_TRUE(test::waitUntil([&] {
        output += writer.readAllStandardOutput();
        return output.contains("wrote 8\n") || writer.state() == QProcess::NotRunning;
    }));
    // Gives the child no chance to finish or clean up, so it can stop at any point of a write.
    writer.kill();
    writer.waitForFinished();
    // The child went on writing between the last look at its output and the kill, so the rest is
    // read after it has ended. Otherwise the stored queue could be several writes ahead of the
    // last number seen.
    output += writer.readAllStandardOutput();
    const qsizetype last = output.lastIndexOf("wrote ");
    ASSERT_GE(last, 0) << output.toStdString();
    // Skips the six characters of "wrote ". If the last line is "wrote 12", the file must hold 12
    // operations, or 13 when the next write was finished but not yet reported.
    const int written = output.mid(last + 6).trimmed().toInt();
    ASSERT_GE(written, 8);

    fakes.secureStorage->entries[StoreStorage::kKeyEntry] = key;
    platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite")));
    const Json stored = queue();
    // The last write it reported, or the one after it had it got there.
    ASSERT_TRUE(int(stored.size()) == written || int(stored.size()) == written + 1) << stored.size();
    // The count alone could match by chance; the opIds show that the operations are those of one
    // write, complete and in order.
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i]["opId"], int(i + 1));
}

// ---- against the service ------------------------------------------------------------------------

class StoreSyncTest : public test::ServiceSuite, protected UserStore {
protected:
    void SetUp() override
    {
        // The base class sets up the service first, since the routes below are registered on its
        // server.
        ServiceSuite::SetUp();
        Clock::set(kNow);
        // The default answers. A test that needs another one registers the same route again.
        server->on("GET", "/store-management/snapshot", test::FakeResponse::json(confirmedShop()));
        server->on("GET", "/maintenance-management/snapshot", test::FakeResponse::json(Json{{"orders", {"fresh"}}}));
        refused.clear();
        unacknowledged.clear();
        server->on("POST", "/store-management/sync", test::FakeService::Handler([this](const test::FakeRequest& r) {
            return answer(r);
        }));
        signInAs(Json{{"id", "u-1"}, {"username", "sam"}});
        // The state of a shop that has been downloaded before: confirmed and working snapshot are
        // equal and the queue is empty.
        await(StoreStorage::storeConfirmedSnapshot(kUser, confirmedShop()));
        await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
    }

    // The service: refuses operations by clientRef, leaves some unacknowledged, applies the rest.
    test::FakeResponse answer(const test::FakeRequest& request)
    {
        // Looking at the first operation is enough, because a run sends one per request; a test
        // below checks that.
        const Json operation = request.json()["operations"][0];
        const std::string clientRef = operation.value("clientRef", "");
        std::unique_lock lock(mutex);
        // A refusal by name wins over the other settings, so a test can refuse some operations and
        // steer the rest in another way.
        if (refused.count(clientRef))
            return test::FakeResponse::json({{"message", "رفض الخادم العملية"}}, 422);
        if (wordless)
            return *wordless;
        if (hung.count(clientRef)) {
            // The held handler waits until the test lets it go. Keeping the mutex meanwhile would
            // block the answers to other requests.
            lock.unlock();
            return hungAnswer.handler()(request);
        }
        // The answer is always the original shop: an acknowledged product or party is not added to
        // it. After a run the working snapshot therefore shows p-1 and the operations still
        // queued, and this is what the tests expect.
        Json body = confirmedShop();
        body["applied"] = Json::array();
        // An unacknowledged operation gets a successful answer in which its opId is missing, which
        // the store has to treat as a failure.
        if (!unacknowledged.count(clientRef))
            body["applied"].push_back({{"opId", operation["opId"]}});
        // Differs from the "fresh" section of the maintenance route, so a test can tell which of
        // the two answers ended up in the snapshot.
        body["maintenance"] = {{"orders", {"from the sync answer"}}};
        return test::FakeResponse::json(body);
    }

    // Lists what reached the service in order of arrival, with requests still waiting for an
    // answer included. The record grows over the whole test unless the server is cleared.
    QStringList sentClientRefs() const
    {
        QStringList sent;
        for (const test::FakeRequest& request : server->requestsTo("POST", "/store-management/sync"))
            sent.append(field(request.json()["operations"], "clientRef"));
        return sent;
    }

    // Waits for each change before the next, so the queue numbers follow the order of the list.
    void queueAll(std::initializer_list<Json> operations)
    {
        for (const Json& operation : operations)
            await(store.enqueueAndApply(kUser, operation));
    }

    // Returns the run's message, or an empty text if the run succeeded. Other exceptions pass
    // through, so a test that expects a sync failure does not accept a storage error in its place.
    QString syncFailure()
    {
        try {
            await(store.syncPending(ApiService(), kUser));
        } catch (const StoreManagementSyncException& error) {
            return error.message();
        }
        return QString();
    }

    // The count is of everything still queued, which includes operations the run never got to
    // send, not just those that failed.
    static QString leftMessage(int count)
    {
        return QStringLiteral("تعذر مزامنة %1 عملية. راجع تفاصيل العمليات المعلقة واحذف العملية القديمة أو صحح بياناتها.")
            .arg(count);
    }

    // Held by answer() while it reads the sets below. The tests change the sets before a run
    // starts or after it has ended.
    std::mutex mutex;
    std::set<std::string> refused;
    std::set<std::string> unacknowledged;
    // The clientRefs whose requests stay open, so that a test can act while a run waits for its
    // answer.
    std::set<std::string> hung;
    // What every operation not refused by name gets, when set.
    std::optional<test::FakeResponse> wordless;
    // What the operations in `hung` get once the test lets it go.
    test::HeldAnswer hungAnswer{test::FakeResponse::json(Json::object())};
};

// A refusal with nothing to say is kept as what it is and worded as it is shown: after a change of
// language the pending operation's error reads in the new one.
TEST_F(StoreSyncTest, AWordlessRefusalIsWordedInTheLanguageShown)
{
    struct Case {
        test::FakeResponse answer;
        QString key; // of the text that words it
    };
    // Two ways to say nothing: an empty body with status 500 and an empty object with status 422.
    // Each is worded by a different entry of the text table.
    const Case cases[] = {{test::FakeResponse::empty(500), QStringLiteral("services_api_service.001")},
                          {test::FakeResponse::json(Json::object(), 422), ErrorMessageService::emptyErrorKey()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.status);
        test::useLanguage("ar");
        wordless = c.answer;
        queueAll({product("w-1")});
        EXPECT_EQ(syncFailure(), leftMessage(1));
        // One stored operation serves both languages below with no run in between, so a message
        // saved as finished text would stay Arabic and fail the second comparison.
        const Json failed = queue()[0];
        const QString& key = c.key;
        EXPECT_EQ(store_screen::syncErrorMessage(failed), test::tableText(false, key));
        test::useLanguage("en");
        EXPECT_EQ(store_screen::syncErrorMessage(failed), test::tableText(true, key));
        // The expected run messages are Arabic, so the language is put back before anything else
        // runs.
        test::useLanguage("ar");
        // Empties the queue directly, so that the next case finds its own operation at index 0.
        await(StoreStorage::storePendingOperations(kUser, Json::array()));
    }
}

// With nothing to send, a run is a plain download that replaces both snapshots. The download here
// has no maintenance section, and the one already confirmed must survive it.
TEST_F(StoreSyncTest, AnEmptyQueueDownloadsTheSnapshot)
{
    Json download = confirmedShop();
    download.erase("maintenance");
    download["products"][0]["name"] = "Green tea";
    server->on("GET", "/store-management/snapshot", test::FakeResponse::json(download));
    const Json result = await(store.syncPending(ApiService(), kUser));
    EXPECT_EQ(result["products"][0]["name"], "Green tea");
    EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser))["maintenance"], confirmedShop()["maintenance"]);
    EXPECT_EQ(snapshot()["products"][0]["name"], "Green tea");
    // The result, the confirmed and the working snapshot all come from this single request.
    EXPECT_EQ(server->requestsTo("GET", "/store-management/snapshot").size(), 1);
}

// The operations are queued in nearly the reverse of the order in which they have to be sent, so
// sending them as they were queued would fail at the first clientRef.
TEST_F(StoreSyncTest, SendsOneOperationPerRequestInTheQueueOrder)
{
    Json payment = parse(R"({"opId": "p", "entity": "payment", "type": "create", "clientRef": "pay-1", "partyId": "c1", "amount": 1})");
    Json adjustment = parse(R"({"opId": "a", "entity": "stock_adjustment", "type": "set_quantity", "clientRef": "adj-1",
                                "productId": 1, "warehouseId": "w1", "targetQuantity": 10})");
    adjustment["deferUntilNoPendingInvoices"] = true;
    Json approval = sale("s-2", 1);
    // The flag keeps the sale out of the local snapshot but not out of the run: the service is the
    // one to decide on it.
    approval["requiresServerApproval"] = true;
    queueAll({payment, adjustment, product("r-1"), sale("s-1"), approval});
    const Json result = await(store.syncPending(ApiService(), kUser));
    EXPECT_EQ(sentClientRefs(), QStringList({"r-1", "s-1", "s-2", "adj-1", "pay-1"}));
    for (const test::FakeRequest& request : server->requestsTo("POST", "/store-management/sync")) {
        const Json sent = request.json()["operations"];
        ASSERT_EQ(sent.size(), 1u);
        // These fields steer the client and have no place in the request; they are taken out of
        // what is sent, while queueSequence goes along.
        for (const char* localOnly : {"deferUntilNoPendingInvoices", "syncStatus", "requiresServerApproval"})
            EXPECT_FALSE(sent[0].contains(localOnly));
        EXPECT_TRUE(sent[0].contains("queueSequence"));
    }
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(result, snapshot());
    // Each acknowledgement already brings the whole shop, so a run that sent something needs no
    // download afterwards.
    EXPECT_TRUE(server->requestsTo("GET", "/store-management/snapshot").isEmpty());
    // The whole answer is the confirmed snapshot, "applied" included.
    EXPECT_TRUE(await(StoreStorage::getConfirmedSnapshot(kUser)).contains("applied"));
}

// Covers three outcomes that leave an operation queued: refused by the service, answered but not
// acknowledged, and held back without being sent. The run goes on past the first two.
TEST_F(StoreSyncTest, AFailedOperationKeepsItsErrorAndTheNextIsTried)
{
    refused = {"r-1"};
    unacknowledged = {"r-2"};
    Json held = parse(R"({"opId": "a", "entity": "stock_adjustment", "type": "set_quantity", "clientRef": "adj-1",
                          "productId": 1, "warehouseId": "w1", "targetQuantity": 10, "deferUntilNoPendingInvoices": true})");
    Json failingSale = sale("s-9");
    refused.insert("s-9");
    queueAll({product("r-1"), product("r-2"), party("c-3", "1"), failingSale, held});
    // Four are left: r-1, r-2, s-9 and the adjustment. The adjustment counts although it has no
    // error, because its status stays empty until it is sent.
    EXPECT_EQ(syncFailure(), leftMessage(4));
    // The held-back adjustment was never sent while the sale stayed queued.
    EXPECT_EQ(sentClientRefs(), QStringList({"r-1", "r-2", "c-3", "s-9"}));
    const Json left = queue();
    EXPECT_EQ(field(left, "clientRef"), QStringList({"r-1", "r-2", "s-9", "adj-1"}));
    EXPECT_EQ(field(left, "syncStatus"), QStringList({"failed", "failed", "failed", ""}));
    EXPECT_EQ(json::qtext(left[0]["lastSyncError"]), QStringLiteral("رفض الخادم العملية"));
    // The service gave no error for r-2, so the message is the store's own and names the opId it
    // was waiting for.
    EXPECT_EQ(json::qtext(left[1]["lastSyncError"]),
              QStringLiteral("لم يؤكد الخادم تطبيق العملية ") + json::qtext(left[1]["opId"]) + ".");
    EXPECT_EQ(json::qtext(left[0]["lastSyncAttemptAt"]), QString::fromStdString(isoLocal(kNow)));
    // The acknowledged party is confirmed; the failed ones still show in the working snapshot.
    EXPECT_EQ(field(snapshot()["products"], "clientRef"), QStringList({"p-1", "r-1", "r-2"}));
}

TEST_F(StoreSyncTest, ATimeOutEndsTheRun)
{
    hung = {"r-1"};
    queueAll({product("r-1"), product("r-2"), party("c-3", "1")});
    QString failure;
    bool done = false;
    // The lambda captures nothing and takes its state as parameters, because parameters are copied
    // into the coroutine's frame. Captures would belong to the temporary lambda, which is gone at
    // the end of this statement while the coroutine is still suspended.
    [](StoreManagementService service, QString* failure, bool* done) -> QCoro::Task<void> {
        try {
            co_await service.syncPending(ApiService(), kUser);
        } catch (const StoreManagementSyncException& error) {
            *failure = error.message();
        } catch (const std::exception& error) {
            *failure = QString::fromUtf8(error.what());
        }
        *done = true;
    }(store, &failure, &done);
    // The request has to be at the service before the clock moves; the time limit under test is
    // that of a request under way.
    ASSERT_TRUE(test::waitUntil([&] { return sentClientRefs().size() == 1; }));
    // Moves the frozen clock past the request's time limit, so nobody waits seven real seconds.
    Clock::advance(7s);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // One timed out and two were never tried, so three are left. Only the first is marked, since
    // nothing is known about the others.
    EXPECT_EQ(failure, leftMessage(3));
    EXPECT_EQ(sentClientRefs(), QStringList({"r-1"}));
    EXPECT_EQ(field(queue(), "syncStatus"), QStringList({"failed", "", ""}));
    // The request given up on still ends, as it does in the program: its late answer is dropped.
    EXPECT_TRUE(hungAnswer.deliver(QStringLiteral("/store-management/sync")));
    EXPECT_EQ(field(queue(), "syncStatus"), QStringList({"failed", "", ""}));
}

QCoro::Task<void> syncTwiceAtOnce(StoreManagementService store)
{
    // Both runs start here; the second waits for the first.
    QCoro::Task<Json> first = store.syncPending(ApiService(), kUser);
    // Both tasks are kept in variables and awaited afterwards. Awaiting the first call directly
    // would end it before the second began, and nothing would overlap.
    QCoro::Task<Json> second = store.syncPending(ApiService(), kUser);
    co_await first;
    co_await second;
}

// Runs that overlapped would both find r-1 in the queue and send it twice; the list of calls would
// then show two POST requests.
TEST_F(StoreSyncTest, ASecondRunStartsWhenTheFirstHasEnded)
{
    queueAll({product("r-1")});
    await(syncTwiceAtOnce(store));
    // The second run found the queue the first one left: empty, so it downloaded the snapshot.
    QStringList calls;
    for (const test::FakeRequest& request : server->requests())
        calls.append(QString::fromLatin1(request.method) + u' ' + request.path);
    EXPECT_EQ(calls, QStringList({"POST /store-management/sync", "GET /store-management/snapshot"}));
}

// Without a connection the next operation would fail in the same way, so the run stops after the
// first: two are left and one of them is marked.
TEST_F(StoreSyncTest, NoConnectionEndsTheRun)
{
    queueAll({product("r-1"), party("c-3", "1")});
    // Nothing listens on port 1 of this machine.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    EXPECT_EQ(syncFailure(), leftMessage(2));
    EXPECT_EQ(field(queue(), "syncStatus"), QStringList({"failed", ""}));
}

// The sync answer has a maintenance section of its own, but after an acknowledged maintenance
// operation the section comes from its own route. Finding "fresh" in both snapshots shows that it
// replaced the other.
TEST_F(StoreSyncTest, AMaintenanceAcknowledgementFetchesTheMaintenanceSection)
{
    queueAll({parse(R"({"opId": "m", "entity": "maintenance", "action": "create", "clientRef": "mo-1"})")});
    await(store.syncPending(ApiService(), kUser));
    EXPECT_EQ(server->requestsTo("GET", "/maintenance-management/snapshot").size(), 1);
    EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser))["maintenance"], (Json{{"orders", {"fresh"}}}));
    EXPECT_EQ(snapshot()["maintenance"], (Json{{"orders", {"fresh"}}}));
}

// The confirmed shop after another device sold most of the tea: a sale queued here no longer fits.
Json confirmedShopWithTeaLeft(double quantity)
{
    Json shop = confirmedShop();
    // The total and the only warehouse are set together, so the shop stays consistent whichever of
    // the two a sale is checked against.
    shop["products"][0]["stockQuantity"] = quantity;
    shop["products"][0]["warehouseStocks"][0]["quantity"] = quantity;
    return shop;
}

Json noOrders() { return Json{{"orders", Json::array()}}; }
// Gives the call the Task<void> shape that the table of rebuilds in the next test asks for.
QCoro::Task<void> cacheMaintenance() { co_await MaintenanceOrders::cacheMaintenanceSnapshot(kUser, noOrders()); }

TEST_F(StoreSyncTest, AnOperationTheReplayRefusesStaysQueuedWithItsErrorWhileTheRestApply)
{
    // Two different ways to have the working snapshot rebuilt from the confirmed one and the
    // queue. Both have to treat an operation that no longer fits in the same way.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(StoreManagementService)> rebuild;
    } cases[] = {
        {"a downloaded maintenance section", [](StoreManagementService) { return cacheMaintenance(); }},
        {"removing another queued operation",
         [](StoreManagementService service) { return service.removePendingOperation(kUser, QStringLiteral("x")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        await(store.clearPendingOperations(kUser));
        // The case before left a confirmed shop with one unit, and clearing the queue restores
        // that one. Without the full shop the sale of two would be refused when queued and never
        // reach the replay.
        await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
        // Its opId is fixed so that the second case can name it for removal. In the first case it
        // stays queued, which is why c-x is taken out of the list before comparing.
        Json extra = party("c-x", "9");
        extra["opId"] = "x";
        // The refused sale comes before an accepted one of the same kind: the replay goes on past it.
        queueAll({product("r-1"), sale("s-1", 2), sale("s-2", 1), party("c-3", "1"), extra});
        // Stored after the sales were accepted: against 10 units both fitted, against 1 the sale
        // of two does not.
        await(StoreStorage::storeConfirmedSnapshot(kUser, confirmedShopWithTeaLeft(1)));

        await(c.rebuild(store));

        const Json working = snapshot();
        EXPECT_EQ(field(working["products"], "clientRef"), QStringList({"p-1", "r-1"}));
        EXPECT_TRUE(field(working["parties"], "clientRef").contains("c-3"));
        EXPECT_EQ(field(working["invoices"], "clientRef"), QStringList({"s-2"}))
            << "the sale that no longer fits is not applied, the one after it is";
        // The sale of one took the last unit: 1 - 1 = 0. Had the refused sale been applied in
        // part, the stock would not come out at zero.
        EXPECT_EQ(working["products"][0]["stockQuantity"], 0);
        const Json left = queue();
        QStringList refs = field(left, "clientRef");
        refs.removeAll(QStringLiteral("c-x"));
        EXPECT_EQ(refs, QStringList({"r-1", "s-1", "s-2", "c-3"}));
        for (const Json& operation : left) {
            // Just the refused sale is marked; operations that were replayed keep an empty status,
            // as they have not been sent.
            const bool refusedHere = operation.value("clientRef", "") == "s-1";
            EXPECT_EQ(operation.value("syncStatus", ""), refusedHere ? "failed" : "") << operation.dump();
            if (refusedHere) {
                EXPECT_TRUE(json::qtext(operation["lastSyncError"]).startsWith(QStringLiteral("الكمية المطلوبة من ")));
                EXPECT_EQ(store_screen::syncErrorMessage(operation), json::qtext(operation["lastSyncError"]))
                    << "the pending-operations page shows the refusal";
            }
        }
    }
}

// A run whose download or acknowledgement the storage refuses to store fails with the save-failure
// text, never reports "synchronised"; an operation the service applied is not marked failed.
TEST_F(StoreSyncTest, ARunWhoseStoredWriteIsRefusedFails)
{
    const struct {
        const char* name;
        bool queued; // an operation to send, so the refused write is its acknowledgement's
        QString refused;
    } cases[] = {
        {"a download's confirmed snapshot", false, StoreStorage::kConfirmedPrefix},
        {"a download's working snapshot", false, StoreStorage::kSnapshotPrefix},
        {"an acknowledgement's confirmed snapshot", true, StoreStorage::kConfirmedPrefix},
        {"an acknowledgement's working snapshot", true, StoreStorage::kSnapshotPrefix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended on preferences that refuse writes, and clearing the queue or
        // queueing a party needs ones that accept them.
        platform::Platform::setPreferences(fakes.preferences);
        await(store.clearPendingOperations(kUser));
        if (c.queued)
            queueAll({party("c-3", "1")});
        auto refusing = std::make_shared<test::RefusingPreferences>();
        // Copies the entries straight into the value table, before the refusal is switched on, so
        // the run begins from the same stored state and fails at the chosen write.
        for (auto it = fakes.preferences->values.cbegin(); it != fakes.preferences->values.cend(); ++it)
            refusing->values.insert(it.key(), it.value());
        refusing->refusePrefix = c.refused;
        platform::Platform::setPreferences(refusing);
        // The service's record spans all cases, so the requests of this one are counted from here.
        const qsizetype sent = server->requestsTo("POST", "/store-management/sync").size();
        QString failure;
        // The failure has to be a StoreStateError. A StoreManagementSyncException is not caught
        // here and fails the test, since it would report operations left over when it is the
        // storage that failed.
        try {
            await(store.syncPending(ApiService(), kUser));
        } catch (const StoreStateError& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, StoreStorage::persistError());
        EXPECT_EQ(server->requestsTo("POST", "/store-management/sync").size(), sent + (c.queued ? 1 : 0));
        // For the two downloads the queue is empty and nothing is looped over; the check matters
        // for the acknowledged party.
        for (const Json& operation : queue())
            EXPECT_NE(operation.value("syncStatus", ""), "failed") << "the service applied it";
    }
    platform::Platform::setPreferences(fakes.preferences);
}

// The service refuses r-1 and the storage then refuses to keep that mark. Here the run ends with
// the usual count, not with a storage error: r-1 and the unsent c-3 make two, and c-3 is not sent.
TEST_F(StoreSyncTest, AMarkTheStorageRefusesEndsTheRunWithTheCountStillQueued)
{
    refused = {"r-1"};
    queueAll({product("r-1"), party("c-3", "1")});
    auto refusing = std::make_shared<test::RefusingPreferences>();
    // The queue as it stands, in preferences that refuse the failure's mark.
    for (auto it = fakes.preferences->values.cbegin(); it != fakes.preferences->values.cend(); ++it)
        refusing->values.insert(it.key(), it.value());
    refusing->refusePrefix = StoreStorage::kQueuePrefix;
    platform::Platform::setPreferences(refusing);
    EXPECT_EQ(syncFailure(), leftMessage(2));
    EXPECT_EQ(sentClientRefs(), QStringList({"r-1"}));
}

// A queue of `count` new products, stored as a long offline day leaves it, in the queue order.
Json storedProducts(int count)
{
    // Written as one entry and not change by change, so the working snapshot does not know these
    // products until a run rebuilds it.
    Json operations = Json::array();
    for (int i = 0; i < count; ++i) {
        Json operation = product(("q-" + std::to_string(i)).c_str());
        // Numbered from one as the service does, so q-0 has 1. All are of one kind, which leaves
        // this number to decide the order.
        operation["queueSequence"] = i + 1;
        operation["createdAt"] = isoLocal(kNow);
        operations.push_back(std::move(operation));
    }
    await(StoreStorage::storePendingOperations(kUser, operations));
    return operations;
}

// Held by a shared pointer in both the test and the coroutine, so a test that gives up early does
// not take it away from a run still going on.
struct RunOutcome {
    bool done = false;
    QString failure;
};

// Started without awaiting the task, so the test can watch the service meanwhile. Nobody receives
// an exception from such a task, hence every standard one is turned into text here.
QCoro::Task<void> syncInto(StoreManagementService store, std::shared_ptr<RunOutcome> outcome)
{
    try {
        co_await store.syncPending(ApiService(), kUser);
    } catch (const StoreManagementSyncException& error) {
        outcome->failure = error.message();
    } catch (const std::exception& error) {
        outcome->failure = QString::fromUtf8(error.what());
    }
    // Set last, so a test that sees done can rely on failure being final.
    outcome->done = true;
}

// A long queue whose first operation the service refuses is sent to its end, each operation once
// and in the queue order; what it refused stays queued in order with its refusal, the rest is gone,
// and the queue is left stored as a single entry of its usual form.
TEST_F(StoreSyncTest, ALongQueueBehindARefusalSyncsToItsEnd)
{
    constexpr int kCount = 10000;
    const Json operations = storedProducts(kCount);
    QStringList all;
    QStringList refusedRefs;
    for (int i = 0; i < kCount; ++i) {
        const std::string ref = "q-" + std::to_string(i);
        all.append(QString::fromStdString(ref));
        // Refuses q-0, q-997 and so on up to q-9970, eleven in all. The first in the queue is one
        // of them, so the run has to get past a refusal at once.
        if (i % 997 == 0) {
            refused.insert(ref);
            refusedRefs.append(QString::fromStdString(ref));
        }
    }
    auto outcome = std::make_shared<RunOutcome>();
    syncInto(store, outcome);
    // The limit is generous because ten thousand requests are really sent, one after another.
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 10min));
    EXPECT_EQ(outcome->failure, leftMessage(int(refusedRefs.size())));
    // Equal to the full list: no operation was skipped, repeated or moved, refused ones included.
    EXPECT_EQ(sentClientRefs(), all);
    const Json left = queue();
    EXPECT_EQ(field(left, "clientRef"), refusedRefs);
    EXPECT_EQ(field(left, "syncStatus"), QStringList(refusedRefs.size(), QStringLiteral("failed")));
    EXPECT_EQ(field(left, "lastSyncError"), QStringList(refusedRefs.size(), QStringLiteral("رفض الخادم العملية")));
    // The entry beside the queue under this suffix must not outlast the run; the remaining queue
    // stands in its own entry.
    EXPECT_FALSE(fakes.preferences->contains(StoreStorage::kQueuePrefix + kUser + StoreStorage::kStepsSuffix));
    EXPECT_EQ(field(snapshot()["products"], "clientRef"), QStringList({"p-1"}) + refusedRefs)
        << "the working snapshot is the confirmed one with the refused products still on it";
}

// A crash in the middle of a run: every operation the service applied before it is gone from the
// queue and never sent again, every refusal is kept, and the rest is sent by the next run.
TEST_F(StoreSyncTest, ACrashInARunLosesNoOutcomeAndSendsNothingTwice)
{
    constexpr int kCount = 400;
    constexpr int kCrashAt = 300; // past the point where the run writes its queue whole
    storedProducts(kCount);
    QStringList refusedRefs;
    QStringList notReached;
    for (int i = 0; i < kCount; ++i) {
        const QString ref = QStringLiteral("q-%1").arg(i);
        // Refuses every seventh of the first 300, q-0 to q-294, which makes 43. The other 257 are
        // applied, and 100 have not been answered when the crash comes.
        if (i % 7 == 0 && i < kCrashAt) {
            refused.insert(ref.toStdString());
            refusedRefs.append(ref);
        }
        if (i >= kCrashAt)
            notReached.append(ref);
    }
    // The run stops at q-300 with its request open, which gives the test a steady moment to copy
    // the storage.
    hung = {"q-" + std::to_string(kCrashAt)};
    auto outcome = std::make_shared<RunOutcome>();
    syncInto(store, outcome);
    // Three hundred sends take a while on a sanitised build.
    ASSERT_TRUE(test::waitUntil([&] { return sentClientRefs().size() == kCrashAt + 1; }, 10min));
    // The disk as the crash leaves it, while the run waits for an answer.
    auto restarted = std::make_shared<test::RefusingPreferences>();
    // By now q-0 to q-299 are answered and the request for q-300 has arrived, so the copy must
    // already hold the outcome of 300 operations.
    for (auto it = fakes.preferences->values.cbegin(); it != fakes.preferences->values.cend(); ++it)
        restarted->values.insert(it.key(), it.value());
    // Lets the first run end before the test goes on. What it still writes goes to the original
    // preferences and leaves the copy alone.
    Clock::advance(7s);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 10min));

    platform::Platform::setPreferences(restarted);
    const Json left = queue();
    // 43 refused and 100 not reached make 143. An applied operation in this list would be sent a
    // second time after the restart.
    EXPECT_EQ(field(left, "clientRef"), refusedRefs + notReached);
    for (const Json& operation : left) {
        // q-300 has no mark either: the copy was taken before its request timed out.
        const bool refusedHere = refused.count(operation.value("clientRef", ""));
        EXPECT_EQ(operation.value("syncStatus", ""), refusedHere ? "failed" : "") << operation.dump();
    }
    // From here the service accepts everything, and the cleared record shows the second run alone.
    hung.clear();
    refused.clear();
    server->clear();
    await(store.syncPending(ApiService(), kUser));
    // The refused ones are tried again, and they go first because their queue numbers are lower.
    EXPECT_EQ(sentClientRefs(), refusedRefs + notReached);
    EXPECT_TRUE(queue().empty());
    platform::Platform::setPreferences(fakes.preferences);
}

// A disk that fills in the middle of a change (room for one value, the queue or the snapshot):
// the change is refused whole, so it is neither queued nor shown, and the next run sends nothing.
TEST_F(StoreSyncTest, AChangeTheDiskHasRoomForOnlyHalfOfIsNeverSent)
{
    // A finished run first, so the queue is empty and the service's record holds exactly r-1.
    queueAll({product("r-1")});
    await(store.syncPending(ApiService(), kUser));
    const Json before = snapshot();
    auto refusing = std::make_shared<test::RefusingPreferences>();
    for (auto it = fakes.preferences->values.cbegin(); it != fakes.preferences->values.cend(); ++it)
        refusing->values.insert(it.key(), it.value());
    // The change has two values to store and there is room for one, so it fails halfway through.
    refusing->writesBeforeFull = 1;
    platform::Platform::setPreferences(refusing);
    QString failure;
    try {
        await(store.enqueueAndApply(kUser, sale("s-1")));
    } catch (const StoreStateError& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, StoreStorage::persistError());
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(snapshot(), before);
    // Room again: the next run has nothing to send and downloads the shop.
    refusing->writesBeforeFull.reset();
    await(store.syncPending(ApiService(), kUser));
    // Still the one request from the first run: s-1 never reached the service, and the shop's
    // invoices stay empty.
    EXPECT_EQ(sentClientRefs(), QStringList({"r-1"}));
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(snapshot()["invoices"].empty());
    platform::Platform::setPreferences(fakes.preferences);
}

} // namespace
