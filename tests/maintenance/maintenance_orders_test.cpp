/*
 * Exercises the rules of maintenance work without a screen: checking a change, queueing it,
 * applying it to the local copy, merging a section from the service, and building the reports and
 * the CSV. Most tests seed a small shop into both stored snapshots, the confirmed one and the
 * working one, then queue operations and read the working section back. The confirmed snapshot
 * keeps what the service told, while the working one also shows queued work, so several tests
 * compare the two. The clock is fixed wherever a date enters a result.
 */
#include "app/maintenance/maintenance_orders.h"

#include "app/base/clock.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "maintenance/long_orders.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

const QString kUser = QStringLiteral("u-1");
Json parse(const char* text) { return Json::parse(text); }

// A shop with one part stocked in one warehouse, two technicians and three orders: one received,
// one completed and unbilled, one already invoiced.
Json shop()
{
    // The numbers are picked for the checks below: p1 has 30 pieces and a unit of 12, p2 has 5
    // pieces, o1 adds up to 100 + 50 = 150 and o2 totals 80. The stock of p1 is held twice, under
    // the store's products and under the maintenance products, and the tests expect both to move
    // together.
    return parse(R"({
      "products": [{"id": "p1", "name": "Screen", "stockQuantity": 30,
                    "warehouseStocks": [{"warehouseId": "w1", "quantity": 30}, {"warehouseId": "w2", "quantity": 0}]}],
      "maintenance": {
        "orders": [
          {"id": "o1", "clientRef": "c-o1", "status": "received", "partsPrice": 100, "laborPrice": 50, "discount": 0,
           "paidAmount": 0, "total": 150, "parts": [], "logs": [], "assignedTo": {"id": "e1", "name": "Sami"}},
          {"id": "o2", "clientRef": "c-o2", "status": "completed", "total": 80.0, "paidAmount": 30, "partsCost": 0,
           "profit": 0, "laborPrice": 80, "parts": []},
          {"id": "o3", "status": "in_progress", "invoiceId": "inv-3", "total": 10, "parts": []}],
        "statusTransitions": {"received": ["diagnosing", "cancelled"], "diagnosing": [], "completed": ["delivered"]},
        "employees": [{"id": "e1", "name": "Sami", "phone": "0599"}, {"id": "e2", "name": "Huda"}],
        "products": [{"id": "p1", "clientRef": "pc-1", "name": "Screen", "averageCost": 3.333, "salePrice": 20,
                      "units": [{"id": "u1", "factor": 12}], "stocks": [{"warehouseId": "w1", "quantity": 30}], "stockQuantity": 30},
                     {"id": "p2", "name": "Glue", "units": [], "stocks": [{"warehouseId": "w1", "quantity": 5}]}],
        "warehouses": [{"id": "w1", "clientRef": "wc-1", "name": "Main"}],
        "permissions": {"canViewStoreReports": true, "canViewStoreProfits": true}}})");
}

// An intake that passes the checks: the brand is empty and no technician is set, so both count as
// optional. Tests add a clientRef when they need to know the local id in advance.
Json intake()
{
    return parse(R"({"customerName": "Ali", "customerPhone": "0599 111", "deviceType": "Phone", "brand": "",
                     "reportedIssue": "No power", "deviceCondition": "Scratched", "location": "Shelf 2",
                     "assignedToUserId": null, "estimatedCost": 40})");
}

class MaintenanceOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        // The fixed time turns up as the createdAt of orders and logs, for example
        // 2026-12-19T10:00:00.000 in the intake test.
        Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 12 / 19) + 10h));
    }
    // The clock is shared by the whole process, so a fixed time left behind would reach the tests
    // that follow.
    void TearDown() override { Clock::reset(); }

    // Both snapshots start out equal, as on a device with nothing queued. Later differences
    // between them then come from the test's own operations.
    void seed(const Json& snapshot)
    {
        await(StoreStorage::storeConfirmedSnapshot(kUser, snapshot));
        await(StoreStorage::storeSnapshot(kUser, snapshot));
    }
    Json section() { return await(MaintenanceOrders::getMaintenanceSnapshot(kUser)); }
    // Looks the order up in the working section, so queued changes are included. An unknown id
    // gives a null Json.
    Json order(const std::string& id)
    {
        const Json orders = section()["orders"];
        for (const Json& o : orders)
            if (json::text(o["id"]) == id)
                return o;
        return Json();
    }
    size_t queued() { return await(StoreManagementService().getPendingOperations(kUser)).size(); }
    // Turns the outcome into text: empty when the operation was queued, otherwise the message of
    // the refusal. An exception of another type passes through and fails the test.
    QString queueError(const char* action, Json payload, MaintenanceOrders::Refs refs)
    {
        try {
            await(MaintenanceOrders::queueMaintenance(QString::fromUtf8(action), std::move(payload), refs, kUser));
            return {};
        } catch (const StoreStateError& error) {
            return error.message();
        }
    }

    test::FakePlatform fakes;
};

// Names an order by its id alone; the client ref and the two last references stay unset.
MaintenanceOrders::Refs orderRef(const char* id) { return {std::nullopt, QString::fromUtf8(id), std::nullopt, std::nullopt}; }

// The cases run on one store, so an accepted change is seen by those after it. Paying the whole of
// o2 stands last because it gives that order an invoice. The message tells which check came first:
// o3 is invoiced and p2 is short, 6 wanted and 5 held, and the stock is what gets reported.
TEST_F(MaintenanceOrdersTest, ChecksRunInOrderAndARefusalQueuesNothing)
{
    seed(shop());
    Json blankLocation = intake();
    // Spaces alone count as a missing location, so the value has to be trimmed before it is tested
    // for being empty.
    blankLocation["location"] = "   ";
    // Limits at their edges: 3 units of 12 need 36 and the warehouse has 30; o2 totals 80, so
    // 80.01 is refused and 80 is accepted; o1 has 150 before discount, so a discount of 150.01 is
    // too much, and with a discount of 50 the total is 100 and a payment of 101 is refused. A
    // negative payment gets the same text as one that is too high.
    const struct {
        const char* name;
        const char* action;
        // A contact needs no local order, while an update does. The update with the id "gone"
        // still finds o1 through its client ref. Moving o2 to delivered is a listed transition,
        // yet it is refused for the missing invoice. Setting completed on the already completed o2
        // gets past the transition check and is stopped by the technician or the diagnosis.
        Json payload;
        MaintenanceOrders::Refs refs;
        const char* message; // empty: queued
    } cases[] = {
        {"intake with a blank location", "create", blankLocation, {}, "جميع حقول استلام الصيانة الإلزامية مطلوبة."},
        {"intake with optional texts empty", "create", intake(), {}, ""},
        {"a contact for an unknown order", "contact", Json{{"method", "call"}}, orderRef("nope"), ""},
        {"an update of an unknown order", "update", Json::object(), orderRef("nope"), "طلب الصيانة غير موجود في البيانات المحلية."},
        {"an update found by clientRef", "update", Json{{"note", "x"}}, {QStringLiteral("c-o1"), QStringLiteral("gone"), {}, {}}, ""},
        {"a part on an invoiced order", "remove_part", Json::object(), orderRef("o3"), "لا يمكن تعديل قطع الصيانة بعد إصدار الفاتورة."},
        {"stock is checked before the invoice", "add_part", Json{{"productId", "p2"}, {"warehouseId", "w1"}, {"quantity", 6}},
         orderRef("o3"), "الكمية المطلوبة من Glue غير متوفرة في المخزن المحدد."},
        {"a part of nothing", "add_part", Json{{"productId", "p1"}, {"warehouseId", "w1"}, {"quantity", 0}}, orderRef("o1"),
         "يجب أن تكون كمية قطعة الصيانة أكبر من صفر."},
        {"3 of a unit of 12 need 36", "add_part", Json{{"productId", "p1"}, {"warehouseId", "w1"}, {"quantity", 3}}, orderRef("o1"),
         "الكمية المطلوبة من Screen غير متوفرة في المخزن المحدد."},
        {"an unknown part", "add_part", Json{{"productId", "p9"}, {"warehouseId", "w1"}, {"quantity", 1}}, orderRef("o1"),
         "تعذر العثور على قطعة الصيانة محليًا."},
        {"finalize before completion", "finalize", Json{{"paidAmount", 0}}, orderRef("o1"), "يجب إكمال الصيانة قبل إنشاء الفاتورة."},
        {"finalize paying a cent more", "finalize", Json{{"paidAmount", 80.01}}, orderRef("o2"),
         "المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الصيانة."},
        {"a transition not listed", "update", Json{{"status", "in_progress"}}, orderRef("o1"), "انتقال حالة الصيانة المطلوب غير مسموح."},
        {"delivered without an invoice", "update", Json{{"status", "delivered"}}, orderRef("o2"), "يجب إنشاء فاتورة الصيانة قبل تسليم الجهاز."},
        {"completed with the technician cleared", "update", Json{{"status", "completed"}, {"assignedToUserId", nullptr}},
         orderRef("o2"), "يجب تحديد الفني المسؤول قبل إكمال الصيانة."},
        {"completed without a diagnosis", "update", Json{{"status", "completed"}, {"assignedToUserId", "e1"}, {"diagnosis", " "}},
         orderRef("o2"), "يجب تسجيل التشخيص قبل إكمال الصيانة."},
        {"a discount above parts and labour", "update", Json{{"discount", 150.01}}, orderRef("o1"), "الخصم لا يمكن أن يتجاوز قيمة القطع وأجرة العمل."},
        {"paid above the total after discount", "update", Json{{"discount", 50}, {"paidAmount", 101}}, orderRef("o1"),
         "المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الصيانة."},
        {"a negative payment", "update", Json{{"paidAmount", -1}}, orderRef("o1"), "المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الصيانة."},
        {"finalize paying the whole total", "finalize", Json{{"paidAmount", 80}}, orderRef("o2"), ""},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken inside the loop, since an accepted case before this one may have changed the
        // section.
        const Json before = section();
        EXPECT_EQ(queueError(c.action, c.payload, c.refs), QString::fromUtf8(c.message));
        // A refusal must leave the section equal to what it was, with no half-applied change, and
        // the queue at its old length. An accepted case adds exactly one operation.
        if (*c.message) {
            EXPECT_EQ(section(), before);
        } else {
            ++expected;
        }
        EXPECT_EQ(queued(), expected);
    }
}

// The checks of a change read the stored shop strictly: while its key cannot be had, a change of a
// known order or part is refused with the store's save-failure text (not as an unknown order or
// part), nothing is queued and the stored order stays as it was.
TEST_F(MaintenanceOrdersTest, AChangeWhoseStoredShopCannotBeReadIsRefusedWithTheSaveFailure)
{
    seed(shop());
    const Json before = order("o1");
    // Both changes would pass the checks with the shop readable: o1 exists and p1 has enough
    // stock. The outage is thus the one reason for a refusal.
    const struct {
        const char* action;
        Json payload;
    } cases[] = {
        {"update", Json{{"note", "x"}}},
        {"add_part", Json{{"productId", "p1"}, {"warehouseId", "w1"}, {"quantity", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError);
        EXPECT_EQ(queueError(c.action, c.payload, orderRef("o1")), StoreStorage::persistError());
        // The reads below need the key as well, so the storage has to answer again before the
        // queue and the order are looked at.
        fakes.secureStorage->recover();
        EXPECT_EQ(queued(), 0u);
        EXPECT_EQ(order("o1"), before);
    }
}

TEST_F(MaintenanceOrdersTest, TheOperationAndItsRepeat)
{
    seed(shop());
    // The payload brings its own clientRef and createdAt, so the two calls describe the same
    // contact. Its date also differs from the fixed clock, which shows whose createdAt ends up in
    // the operation.
    Json payload{{"clientRef", "3f2a9c1e-aaaa"}, {"note", "hi"}, {"createdAt", "2026-01-01T00:00:00.000"}};
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("contact"), payload, {QStringLiteral("c-o1"), QStringLiteral("o1"), {}, {}}, kUser));
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("contact"), payload, {QStringLiteral("c-o1"), QStringLiteral("o1"), {}, {}}, kUser));
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u) << "an identical repeat is dropped";
    // The order of the keys is part of what is checked: the operation's own keys come first, then
    // what the payload adds, then the queue's sequence number. createdAt keeps its early place
    // although its value comes from the payload.
    std::vector<std::string> keys;
    for (const auto& item : queue[0].items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"opId", "entity", "action", "clientRef", "orderId", "orderClientRef", "createdAt",
                                              "note", "queueSequence"}));
    EXPECT_EQ(queue[0]["createdAt"], "2026-01-01T00:00:00.000") << "a payload key replaces the operation's";
    // The local id of the contact is "local:" followed by the payload's clientRef.
    EXPECT_EQ(order("o1")["contacts"][0]["id"], "local:3f2a9c1e-aaaa");
    EXPECT_EQ(StoreManagementService::syncPriority(queue[0]), 8);
}

TEST_F(MaintenanceOrdersTest, OfflineIntakeToFinalisedInvoice)
{
    Json store = shop();
    // The shop's map lets a received order go to diagnosing or cancelled. An empty map sets no
    // limit, so the update below can go from received straight to completed.
    store["maintenance"]["statusTransitions"] = Json::object();
    seed(store);
    Json payload = intake();
    // The clientRef decides the names of the new order: its id is "local:" plus the whole ref, and
    // its number ends in the first six characters, 3f2a9c.
    payload["clientRef"] = "3f2a9c1e-0000";
    payload["actorUserId"] = "u-1";
    payload["actorName"] = "Owner";
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("create"), payload, {}, kUser));
    // A new order goes to the front of the list, ahead of o1.
    Json created = section()["orders"][0];
    EXPECT_EQ(created["id"], "local:3f2a9c1e-0000");
    EXPECT_EQ(created["orderNumber"], "محلي-3f2a9c");
    EXPECT_EQ(created["status"], "received");
    // The intake names no priority, so this is the default.
    EXPECT_EQ(created["priority"], "normal");
    EXPECT_EQ(created["logs"], parse(R"([{"id": "local:log:3f2a9c1e-0000", "action": "created", "fromStatus": null,
        "toStatus": "received", "note": "", "actor": {"id": "u-1", "name": "Owner"}, "createdAt": "2026-12-19T10:00:00.000"}])"));

    // Operations that follow reach the local order by its client ref and its local id, as it has
    // no id from the service yet.
    const MaintenanceOrders::Refs local{QStringLiteral("3f2a9c1e-0000"), QStringLiteral("local:3f2a9c1e-0000"), {}, {}};
    // A completed order needs a technician and a diagnosis, so both travel with the status. No
    // employee e9 is held locally: the id is accepted and the name stays empty.
    await(MaintenanceOrders::queueMaintenance(
        QStringLiteral("update"), Json{{"status", "completed"}, {"assignedToUserId", "e9"}, {"diagnosis", "Battery"}, {"laborPrice", 20.0}},
        local, kUser));
    await(MaintenanceOrders::queueMaintenance(
        QStringLiteral("add_part"), Json{{"productId", "p1"}, {"warehouseId", "w1"}, {"quantity", 2}, {"unitPrice", 1.125}}, local, kUser));
    Json done = order("local:3f2a9c1e-0000");
    EXPECT_EQ(done["assignedTo"], parse(R"({"id": "e9", "name": ""})"));
    // The newest log comes first, so the status change stands before the entry of the intake.
    EXPECT_EQ(done["logs"][0]["action"], "status_changed");
    EXPECT_EQ(done["logs"][0]["fromStatus"], "received");
    EXPECT_EQ(done["createdAt"], "2026-12-19T10:00:00.000") << "an update keeps the intake time";
    // The amounts are rounded to cents: the cost is 2 x 3.333 = 6.666, kept as 6.67, and the price
    // is 2 x 1.125 = 2.25. With labour of 20 the total is 22.25, and the profit is 22.25 - 6.67 =
    // 15.58.
    EXPECT_EQ(done["parts"][0]["costTotal"], 6.67);
    EXPECT_EQ(done["parts"][0]["priceTotal"], 2.25);
    EXPECT_EQ(done["total"], 22.25);
    EXPECT_EQ(done["profit"], 15.58);
    EXPECT_EQ(done["partsCost"], 6.67);
    const Json snapshot = await(StoreManagementService().getSnapshot(kUser));
    // Two pieces leave the 30 in three places that must agree: the maintenance product, the
    // store's warehouse row and the store product's total.
    EXPECT_EQ(section()["products"][0]["stocks"][0]["quantity"], 28);
    EXPECT_EQ(snapshot["products"][0]["warehouseStocks"][0]["quantity"], 28) << "the store's warehouse row follows";
    EXPECT_EQ(snapshot["products"][0]["stockQuantity"], 28);

    // The invoice gets a provisional id from the payload's clientRef. Paying 10 of 22.25 leaves
    // 12.25 due.
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("finalize"), Json{{"paidAmount", 10}, {"clientRef", "fin-1"}}, local, kUser));
    done = order("local:3f2a9c1e-0000");
    EXPECT_EQ(done["invoiceId"], "local:fin-1");
    EXPECT_EQ(done["dueAmount"], 12.25);
    // o2 and the new order are the two completed ones; being invoiced does not take an order out
    // of this count.
    EXPECT_EQ(section()["summary"]["completed"], 2);
    EXPECT_EQ(await(StoreManagementService().getSnapshot(kUser))["invoices"], Json::array()) << "only the service makes the invoice";
    // The create, the update, the part and the finalize each wait as an operation of their own.
    EXPECT_EQ(queued(), 4u);
}

TEST_F(MaintenanceOrdersTest, RemovingAPartReturnsItsStockAndTotalsFollow)
{
    Json snapshot = shop();
    Json& o1 = snapshot["maintenance"]["orders"][0];
    // The second part has no costTotal and must count as zero cost.
    o1["parts"] = parse(R"([{"id": "pt1", "productId": "p1", "warehouseId": "w1", "baseQuantity": 4, "priceTotal": 100, "costTotal": 60},
                            {"id": "pt2", "productId": "p1", "warehouseId": "w1", "baseQuantity": 1, "priceTotal": 0}])");
    o1["laborPrice"] = 20;
    o1["discount"] = 150;
    o1["otherCost"] = 5;
    // A figure from before the recalculation, which has to be replaced.
    o1["profit"] = 1;
    // Parts of 100 and labour of 20 less a discount of 150 would be -30, so the total stops at 0.
    // The profit has no such floor: 0 - 60 for the parts - 5 of other cost = -65.
    MaintenanceOrders::recalculateOrder(o1);
    EXPECT_EQ(o1["total"], 0.0);
    EXPECT_EQ(o1["dueAmount"], 0.0);
    EXPECT_EQ(o1["profit"], -65.0);
    EXPECT_FALSE(o1.contains("partsCost")) << "an order without parts cost keeps none";

    // Works on the snapshot in hand, without the store or the queue. The 4 pieces of pt1 go back
    // and the 30 become 34, on the maintenance side and on the store side. What remains is pt2
    // with a price of 0, hence the new partsPrice.
    MaintenanceOrders::applyLocalMaintenance(snapshot, Json{{"action", "remove_part"}, {"orderId", "o1"}, {"partId", "pt1"}});
    EXPECT_EQ(snapshot["maintenance"]["orders"][0]["parts"].size(), 1u);
    EXPECT_EQ(snapshot["maintenance"]["products"][0]["stocks"][0]["quantity"], 34);
    EXPECT_EQ(snapshot["maintenance"]["products"][0]["stockQuantity"], 34);
    EXPECT_EQ(snapshot["products"][0]["warehouseStocks"][0]["quantity"], 34);
    EXPECT_EQ(snapshot["products"][0]["stockQuantity"], 34);
    EXPECT_EQ(snapshot["maintenance"]["orders"][0]["partsPrice"], 0.0);
}

TEST_F(MaintenanceOrdersTest, CachingKeepsQueuedWorkOverTheServiceSection)
{
    seed(shop());
    Json payload = intake();
    payload["clientRef"] = "off-1";
    // Two kinds of queued work are needed here: an order the service has not heard of, and a part
    // added to an order it knows.
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("create"), payload, {}, kUser));
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("add_part"),
                                              Json{{"productId", "p1"}, {"warehouseId", "w1"}, {"quantity", 1}, {"unitPrice", 5}},
                                              orderRef("o1"), kUser));

    Json fresh = shop()["maintenance"];
    // The service now tells o1 as diagnosing and without the queued part, and it no longer lists
    // o2 and o3.
    fresh["orders"] = parse(R"([{"id": "o1", "clientRef": "c-o1", "status": "diagnosing", "parts": []}])");
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, fresh));

    // The confirmed snapshot takes the section as it came, so the queued order is absent and the
    // store product still has 30.
    const Json confirmed = await(StoreStorage::getConfirmedSnapshot(kUser));
    EXPECT_EQ(confirmed["maintenance"]["orders"].size(), 1u);
    EXPECT_EQ(confirmed["products"][0]["stockQuantity"], 30) << "the rest of the confirmed snapshot stays";
    // The working snapshot is the new section with the queue applied over it: the local order in
    // front, o1 with the service's status plus the queued part, and 30 - 1 = 29 in stock.
    const Json working = section();
    ASSERT_EQ(working["orders"].size(), 2u);
    EXPECT_EQ(working["orders"][0]["id"], "local:off-1");
    EXPECT_EQ(working["orders"][1]["status"], "diagnosing");
    EXPECT_EQ(working["orders"][1]["parts"].size(), 1u);
    EXPECT_EQ(await(StoreManagementService().getSnapshot(kUser))["products"][0]["stockQuantity"], 29);
}

TEST_F(MaintenanceOrdersTest, ASectionOlderThanAConfirmedSnapshotWrittenMeanwhileIsNotCached)
{
    seed(shop());
    Json stale = shop()["maintenance"];
    stale["orders"] = parse(R"([{"id": "o1", "clientRef": "c-o1", "status": "received", "parts": []}])");
    Json acknowledged = shop();
    acknowledged["maintenance"]["orders"] = parse(R"([{"id": "o1", "clientRef": "c-o1", "status": "delivered", "parts": []}])");

    // Marks the state of the stored confirmed snapshot before the section is fetched. If the mark
    // no longer matches when the section is to be cached, something fresher was written and the
    // section is dropped.
    const StoredRowMark before = MaintenanceOrders::confirmedMark(kUser);
    // While the section was on its way, an acknowledgement wrote a fresher one.
    await(StoreStorage::storeConfirmedSnapshot(kUser, acknowledged));
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, stale, before));
    EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser))["maintenance"]["orders"][0]["status"], "delivered");

    // Nothing written meanwhile: the section is taken.
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, stale, MaintenanceOrders::confirmedMark(kUser)));
    EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser))["maintenance"]["orders"][0]["status"], "received");
    EXPECT_EQ(section()["orders"][0]["status"], "received");
}

// A reload that brings the section the device holds writes neither stored snapshot; one order
// changed writes both, the working one still showing the queued work. Long enough for the
// comparison to run on a worker.
TEST_F(MaintenanceOrdersTest, TheSameSectionAgainWritesNothingAndOneChangedOrderWritesBoth)
{
    Json seeded = shop();
    seeded["maintenance"] = test::longOrdersSection(1500);
    seed(seeded);
    Json payload = intake();
    payload["clientRef"] = "off-1";
    await(MaintenanceOrders::queueMaintenance(QStringLiteral("create"), payload, {}, kUser));
    // Brings the device to the state in which it holds exactly this section, so that the first
    // case has nothing to write.
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, test::longOrdersSection(1500)));
    // The mark of the working row. Comparing marks shows whether the row was written, which
    // comparing contents could not, since writing equal contents looks the same.
    const auto working = [] { return StoredRowMark::of(StoreStorage::kSnapshotPrefix + kUser); };

    const struct {
        const char* name;
        int changed; // the order whose status the service now tells differently; 0: none
    } cases[] = {{"the same section", 0}, {"one order changed", 700}, {"that section again", 0}};
    // The service remembers a change, so the last one is carried on: the third case has changed =
    // 0 and still sends order 700 as delivered. It is the section already held, and nothing may be
    // written.
    int last = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json fresh = test::longOrdersSection(1500);
        const int changed = c.changed ? c.changed : last;
        if (changed)
            fresh["orders"][changed - 1]["status"] = "delivered";
        last = changed;
        const StoredRowMark confirmedBefore = MaintenanceOrders::confirmedMark(kUser);
        const StoredRowMark workingBefore = working();
        await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, fresh));
        const bool written = c.changed != 0;
        EXPECT_EQ(MaintenanceOrders::confirmedMark(kUser) != confirmedBefore, written);
        EXPECT_EQ(working() != workingBefore, written);
        const Json shown = section();
        ASSERT_EQ(shown["orders"].size(), 1501u);
        EXPECT_EQ(shown["orders"][0]["id"], "local:off-1");
        // Order 700 sits at index 699 of the section. In the working list the queued local order
        // stands in front, which moves it to index 700 and makes 1501 orders in all.
        EXPECT_EQ(shown["orders"][700]["status"], changed ? "delivered" : "in_progress");
        // The confirmed section equals the fetched one, without the queued order.
        EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser))["maintenance"], fresh);
    }
}

// Local time is two hours ahead of UTC while a report test runs.
class MaintenanceReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            saved = tz;
        // POSIX turns the sign round: "UTC-2" is a zone two hours ahead of UTC, not behind it.
        // tzset makes the C library read the variable again.
        setenv("TZ", "UTC-2", 1);
        tzset();
    }
    void TearDown() override
    {
        // A variable that was not set is removed again instead of being set to an empty text,
        // which is why the old value is kept as an optional.
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        Clock::reset();
    }
    std::optional<std::string> saved;
};

TEST_F(MaintenanceReportsTest, PeriodsFollowTheLocalDate)
{
    // The second order is from 22:30 UTC on 1 March, which is 00:30 on 2 March in local time. The
    // order without a date and the one dated "soon" belong to no period but still count as active.
    Json section = parse(R"({"permissions": {"canViewStoreReports": true, "canViewStoreProfits": "yes"},
      "technicianPerformance": "kept?",
      "orders": [
        {"status": "received", "createdAt": "2025-02-28T23:59:00.000", "total": 10, "assignedTo": {"id": 5, "name": "A"}},
        {"status": "delivered", "createdAt": "2025-03-01T22:30:00.000Z", "total": 20, "profit": 4, "assignedTo": {"id": "5", "name": "B"}},
        {"status": "completed", "createdAt": "2024-12-31T12:00:00.000", "total": 1.005},
        {"status": "waiting_customer"},
        {"createdAt": "soon", "assignedTo": {"id": ""}}]})");
    // Follow the second order: at midnight on 2 March it is of today, a minute earlier it is not,
    // and it counts for March both times. The periods compare calendar dates and do not stop at
    // the current time, so on 1 January the year already has the two orders of 2025.
    const struct {
        const char* now; // local time
        int today, month, year;
    } cases[] = {
        {"2025-03-02T00:00:00.000", 1, 1, 2},
        {"2025-03-01T23:59:00.000", 0, 1, 2},
        {"2025-02-28T23:59:59.000", 1, 1, 2},
        {"2025-01-01T00:00:00.000", 0, 0, 2}, // 31 December is last year,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        Clock::set(parseIso(std::string_view(c.now))->time);
        // The same section goes through repeatedly, so the figures must be built anew each time
        // and not added to those already there.
        MaintenanceOrders::refreshReports(section);
        const Json& summary = section["summary"];
        EXPECT_EQ(summary["today"]["count"], c.today);
        EXPECT_EQ(summary["month"]["count"], c.month);
        EXPECT_EQ(summary["year"]["count"], c.year);
        // Active is everything but the delivered order here, the completed one included.
        EXPECT_EQ(summary["active"], 4);
        EXPECT_EQ(summary["waitingCustomer"], 1);
        EXPECT_EQ(summary["completed"], 1) << "delivered is not counted as completed";
        EXPECT_TRUE(summary["today"]["profit"].is_null()) << "only the boolean true grants profits";
    }
    // The ids 5 and "5" are one technician, who keeps the form and name met first. The delivered
    // order counts as completed in this row, unlike in the summary, and the revenue is 10 + 20. An
    // empty id gets no row.
    EXPECT_EQ(section["technicianPerformance"], parse(R"([{"employee": {"id": 5, "name": "A"}, "ordersCount": 2, "activeCount": 1,
        "completedCount": 1, "revenue": 30.0, "profit": null}])"));

    // Without the report right the three counts stay and the period figures go, also those left
    // from the runs above.
    section["permissions"] = Json::object();
    MaintenanceOrders::refreshReports(section);
    EXPECT_EQ(section["summary"], parse(R"({"active": 4, "waitingCustomer": 1, "completed": 1})"));
    EXPECT_EQ(section["technicianPerformance"].size(), 1u) << "without the report right the rows stay";
}

TEST(MaintenanceCsv, BytesAndName)
{
    // The three orders cover a full row, a status that is not known with a technician given as
    // plain text, and an order with hardly any fields.
    const Json orders = parse(R"([
      {"orderNumber": "M-1", "status": "waiting_parts", "priority": "normal", "customerName": "Ali \"Abu\" Sami",
       "customerPhone": "0599", "deviceType": "Phone", "brand": "X", "model": "Y", "serialNumber": "S1", "location": "A,1",
       "assignedTo": {"name": "Huda"}, "total": 150.0, "paidAmount": 150, "dueAmount": 0.5, "createdAt": "2025-03-01T09:00:00.000"},
      {"orderNumber": "M-2", "status": "on_hold", "assignedTo": "Sami"},
      {"orderNumber": "M-3"}])");
    // The text starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding. Values stand in quotes, so the comma in A,1 does not split the column, and a quote
    // inside a value is doubled. Numbers keep the form they have in the order, 150.0 beside 150.
    // An unknown status is written as it is and a missing one as "-".
    const QByteArray expected = QByteArray("\xEF\xBB\xBF")
        + "order_number,status,priority,customer_name,customer_phone,device_type,brand,model,serial_number,location,technician,"
          "total,paid,due,created_at\n"
        + QStringLiteral("\"M-1\",\"بانتظار قطع\",\"normal\",\"Ali \"\"Abu\"\" Sami\",\"0599\",\"Phone\",\"X\",\"Y\",\"S1\",\"A,1\","
                         "\"Huda\",\"150.0\",\"150\",\"0.5\",\"2025-03-01T09:00:00.000\"\n")
              .toUtf8()
        + "\"M-2\",\"on_hold\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
        + "\"M-3\",\"-\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n";
    EXPECT_EQ(MaintenanceOrders::ordersCsv(orders), expected);
    // The first and the last second of a day give the same name, so the name follows the date
    // alone.
    for (const auto time : {"2025-03-01T00:00:00.000", "2025-03-01T23:59:59.000"})
        EXPECT_EQ(MaintenanceOrders::csvFileBaseName(parseIso(std::string_view(time))->time), QStringLiteral("maintenance_2025-03-01"));
}

} // namespace
