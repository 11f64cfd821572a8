/*
 * Holds the maintenance section of a shop's snapshot and the rules by which work done on the
 * device changes it. A request is checked against the strictly read snapshot, turned into an
 * operation and queued; the store then hands the operation back to the rule installed here, which
 * changes the order, moves the stock and rebuilds the reports. A section given for caching takes
 * the other way in: it replaces the confirmed one, and the waiting operations are replayed over
 * it. So the rule has to work from the snapshot and the operation it is given, as the same
 * operation can be applied more than once to fresh data.
 */
#include "app/maintenance/maintenance_orders.h"

#include "app/api/csv_export.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/memory_release.h"
#include "app/base/uuid.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace pelvora {
namespace {

using Ref = std::optional<std::string>;

// Keeps "no text" apart from an empty text, which the comparisons below depend on.
Ref textOf(const Json& object, std::string_view key) { return json::text(json::find(object, key)); }
std::string textOr(const Json& object, std::string_view key, std::string fallback = {})
{
    // The fallback stands in only for a missing text; an empty one is returned as it is.
    return textOf(object, key).value_or(std::move(fallback));
}
// True for a key that is present with a null value. validateOperation() uses this to tell "not
// sent" from "sent empty".
bool has(const Json& object, std::string_view key) { return json::find(object, key) != nullptr; }
// Missing or non-numeric values count as 0, so sums need no checks of their own.
double number(const Json& object, std::string_view key) { return json::toDouble(json::find(object, key)).value_or(0); }
// Sends the figure through the store's own money rule, so that maintenance amounts are treated
// like the rest of the shop's.
double money(double value) { return StoreLocalRules::money(Json(value)); }
bool isTrue(const Json& object, std::string_view key)
{
    const Json* value = json::find(object, key);
    // Only a real boolean counts: a permission given as 1 or as the text "true" is not granted.
    return value && value->is_boolean() && value->get<bool>();
}
// Goes through QString so that Unicode spaces are trimmed as well, not only the ASCII ones.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }
const Json& orEmptyObject(const Json* value)
{
    // Static because a reference is returned. Nothing is copied, so the result lives only as long
    // as the value passed in.
    static const Json empty = Json::object();
    return value && value->is_object() ? *value : empty;
}

// Declared as never returning, which is why callers use a pointer or optional directly after a
// check that refuses.
[[noreturn]] void refuse(const char* message) { throw StoreStateError(QString::fromUtf8(message)); }

// The order the operation names: by id, or by the clientRef that created it.
std::optional<size_t> findOrder(const Json& orders, const Ref& clientRef, const Ref& id)
{
    for (size_t i = 0; i < orders.size(); ++i) {
        if (StoreLocalRules::matchesRef(orders[i], clientRef, id))
            return i;
    }
    return std::nullopt;
}

const Json* findById(const Json* list, std::string_view key, const std::string& value)
{
    if (!list || !list->is_array())
        return nullptr;
    for (const Json& entry : *list) {
        // An entry without the key does not match, not even when `value` is empty, because a
        // missing text differs from an empty one.
        if (entry.is_object() && textOf(entry, key) == value)
            return &entry;
    }
    return nullptr;
}

// The first entry of the holder's list `listKey` whose `key` reads `value`.
const Json* findIn(const Json& holder, std::string_view listKey, std::string_view key, const std::string& value)
{
    return findById(json::find(holder, listKey), key, value);
}

double stockIn(const Json& product, const std::string& warehouseId)
{
    const Json* entry = findIn(product, "stocks", "warehouseId", warehouseId);
    // A warehouse without a row for the product holds nothing, so any quantity asked from it is
    // too much.
    return entry ? number(*entry, "quantity") : 0;
}

Json actorOf(const Json& operation)
{
    return Json{{"id", textOr(operation, "actorUserId")}, {"name", textOr(operation, "actorName")}};
}

// The statuses are taken as JSON so that a missing one can be written as null, as for the first
// entry of a new order. The id comes from the operation's clientRef, so a replay produces the same
// id again.
Json logEntry(const Json& operation, std::string action, Json fromStatus, Json toStatus)
{
    return Json{{"id", "local:log:" + textOr(operation, "clientRef")},
                {"action", std::move(action)},
                {"fromStatus", std::move(fromStatus)},
                {"toStatus", std::move(toStatus)},
                {"note", textOr(operation, "note")},
                {"actor", actorOf(operation)},
                {"createdAt", json::find(operation, "createdAt") ? operation["createdAt"] : Json()}};
}

void pushFront(Json& order, const char* key, Json entry)
{
    // A missing or unusable list becomes an empty one. Logs and contacts are both kept newest
    // first.
    Json list = StoreLocalRules::list(order.value(key, Json()));
    list.insert(list.begin(), std::move(entry));
    order[key] = std::move(list);
}

// One warehouse row of a product's stock list moved by `delta`; no row is made.
void moveRow(Json& product, const char* key, const std::string& warehouseId, double delta)
{
    // Looked up with contains() first, because operator[] on a missing key would add it to the
    // product.
    Json* rows = product.contains(key) ? &product[key] : nullptr;
    if (!rows || !rows->is_array())
        return;
    for (Json& row : *rows) {
        if (row.is_object() && textOf(row, "warehouseId") == warehouseId) {
            row["quantity"] = number(row, "quantity") + delta;
            return;
        }
    }
}

// The section lists a part's `stocks`; store products keep theirs under `warehouseStocks`, and both
// move so that a product's warehouse rows keep agreeing with its total.
void adjustStock(Json& holder, const std::string& productId, const std::string& warehouseId, double delta)
{
    // `holder` is either the maintenance section or the whole snapshot; both keep their products
    // under the same key. An unknown product changes nothing.
    if (!holder.contains("products") || !holder["products"].is_array())
        return;
    for (Json& product : holder["products"]) {
        if (!product.is_object() || textOf(product, "id") != productId)
            continue;
        moveRow(product, "stocks", warehouseId, delta);
        moveRow(product, "warehouseStocks", warehouseId, delta);
        // The total moves only where there is one, so a product without a total is not given a
        // made-up figure.
        if (json::hasValue(json::find(product, "stockQuantity")))
            product["stockQuantity"] = number(product, "stockQuantity") + delta;
        return;
    }
}

// Turns the operation itself into the order, so the customer and device fields need no list here.
// The fields set afterwards replace what the operation carried under the same names.
void applyCreate(Json& orders, const Json& op)
{
    const std::string clientRef = textOr(op, "clientRef");
    Json order = op;
    // The clientRef "3f9a2c71" gives the id "local:3f9a2c71" and, from its first six characters, a
    // number ending in "3f9a2c".
    order["id"] = "local:" + clientRef;
    order["clientRef"] = clientRef;
    order["orderNumber"] = "محلي-" + QString::fromStdString(clientRef).left(6).toStdString();
    order["status"] = "received";
    order["priority"] = textOr(op, "priority", "normal");
    order["parts"] = Json::array();
    order["logs"] = Json::array({logEntry(op, "created", nullptr, "received")});
    order["contacts"] = Json::array();
    order["receivedBy"] = actorOf(op);
    // The zeros are written out because recalculateOrder() updates partsCost and profit only where
    // they already have a value. Left out here, both would stay missing after parts are added.
    for (const char* key : {"partsPrice", "partsCost", "laborPrice", "otherCost", "discount", "total", "paidAmount", "profit"})
        order[key] = 0.0;
    order["createdAt"] = json::find(op, "createdAt") ? op["createdAt"] : Json();
    order["pendingSync"] = true;
    // Goes to the front, as the list is kept newest first and the dashboard takes its orders from
    // the start.
    orders.insert(orders.begin(), std::move(order));
}

void applyUpdate(const Json& section, Json& order, const Json& op)
{
    // Has to be read before the fields are copied, since the copy overwrites the status that the
    // log entry names as the old one.
    const Ref before = textOf(order, "status");
    for (const auto& [key, value] : op.items()) {
        // These two describe the operation, not the order. Copying clientRef would make the order
        // unfindable for later operations that name it by its own reference, and copying createdAt
        // would move it to another day in the reports.
        if (key != "clientRef" && key != "createdAt")
            order[key] = value;
    }
    const std::string technician = textOr(op, "assignedToUserId");
    // The whole employee record is put into the order. An id the section does not know is kept
    // with an empty name, and an empty id leaves the present assignment as it is.
    if (!technician.empty()) {
        const Json* employee = findIn(section, "employees", "id", technician);
        order["assignedTo"] = employee ? *employee : Json{{"id", technician}, {"name", ""}};
    }
    const Ref status = textOf(op, "status");
    if (status == "delivered")
        order["deliveredBy"] = actorOf(op);
    pushFront(order, "logs",
              logEntry(op, before == status ? "updated" : "status_changed", before ? Json(*before) : Json(),
                       status ? Json(*status) : Json()));
    // Comes after the copy, because the update may have changed the labour price, the discount or
    // the paid amount.
    MaintenanceOrders::recalculateOrder(order);
    order["pendingSync"] = true;
}

// The part is added to the order and the same quantity leaves the stock in two places: the
// section's product list and the store's own. Both must move together, or the two would disagree
// about what is left.
void applyAddPart(Json& section, Json& snapshot, Json& order, const Json& op)
{
    const std::string productId = textOr(op, "productId");
    const std::string warehouseId = textOr(op, "warehouseId");
    const Json* found = findIn(section, "products", "id", productId);
    const Json product = found ? *found : Json::object();
    const double quantity = number(op, "quantity");
    const double unitCost = number(product, "averageCost");
    // Checked again although the request was checked when queued, because the stock may be
    // different when the operation is replayed. The refusal comes before the first change, so
    // neither order nor stock is left half done.
    if (quantity <= 0 || quantity > stockIn(product, warehouseId) + StoreLocalRules::kStockSlack)
        refuse("الكمية المطلوبة من قطعة الصيانة غير متوفرة.");
    const std::string clientRef = textOr(op, "clientRef");
    // Cost and price are fixed in the part at this moment. With an average cost of 12.5, a unit
    // price of 20 and a quantity of 2, costTotal is 25 and priceTotal 40; a later change of the
    // product's cost does not reach back.
    Json part{{"id", "local:" + clientRef},
              {"clientRef", clientRef},
              {"productName", textOr(product, "name")},
              {"productId", op.value("productId", Json())},
              {"warehouseId", op.value("warehouseId", Json())},
              {"quantity", quantity},
              {"baseQuantity", quantity},
              {"unitName", ""},
              {"unitCost", unitCost},
              {"costTotal", money(unitCost * quantity)},
              {"priceTotal", number(op, "unitPrice") * quantity},
              {"pendingSync", true}};
    Json parts = StoreLocalRules::list(order.value("parts", Json()));
    parts.push_back(std::move(part));
    order["parts"] = std::move(parts);
    MaintenanceOrders::recalculateOrder(order);
    adjustStock(section, productId, warehouseId, -quantity);
    adjustStock(snapshot, productId, warehouseId, -quantity);
}

void applyRemovePart(Json& section, Json& snapshot, Json& order, const Json& op)
{
    // The operation's own clientRef names the removal, so the part is named by separate keys.
    const Ref clientRef = textOf(op, "partClientRef");
    const Ref id = textOf(op, "partId");
    Json kept = Json::array();
    std::optional<Json> removed;
    for (const Json& part : StoreLocalRules::list(order.value("parts", Json()))) {
        if (!StoreLocalRules::matchesRef(part, clientRef, id))
            kept.push_back(part);
        else if (!removed)
            removed = part;
    }
    order["parts"] = std::move(kept);
    // Stock goes back only if a part was really found. A removal that matches nothing leaves the
    // quantities alone.
    if (removed) {
        const std::string productId = textOr(*removed, "productId");
        const std::string warehouseId = textOr(*removed, "warehouseId");
        // The quantity returned is the part's baseQuantity, the same figure applyAddPart()
        // recorded when it took the stock.
        const double quantity = number(*removed, "baseQuantity");
        adjustStock(section, productId, warehouseId, quantity);
        adjustStock(snapshot, productId, warehouseId, quantity);
    }
    MaintenanceOrders::recalculateOrder(order);
}

// Adds to the order's history only. No amount depends on a contact, so nothing is recalculated,
// and the pending mark is set on the entry rather than on the order.
void applyContact(Json& order, const Json& op)
{
    pushFront(order, "contacts",
              Json{{"id", "local:" + textOr(op, "clientRef")},
                   {"method", textOr(op, "method", "call")},
                   {"result", textOr(op, "result", "attempted")},
                   {"note", textOr(op, "note")},
                   {"actor", actorOf(op)},
                   {"createdAt", op.value("createdAt", Json())},
                   {"pendingSync", true}});
}

void applyFinalize(Json& order, const Json& op)
{
    // The operation's amount comes first, then the one already on the order, then 0. An amount
    // paid earlier therefore survives an invoice made without naming one.
    if (json::hasValue(json::find(op, "paidAmount")))
        order["paidAmount"] = op["paidAmount"];
    else if (!json::hasValue(json::find(order, "paidAmount")))
        order["paidAmount"] = 0.0;
    // Needs the paid amount in place: with a total of 300 and 100 paid, the amount due becomes
    // 200.
    MaintenanceOrders::recalculateOrder(order);
    // A value here is what marks the order as invoiced. validateOperation() then refuses changes
    // to its parts and a second invoice, and allows the delivery.
    order["invoiceId"] = "local:" + textOr(op, "clientRef");
    order["pendingSync"] = true;
}

// Installed once the library is loaded: the store's dispatcher hands every maintenance operation here.
const bool kRuleInstalled = [] {
    // The constant exists only to have this call run during static initialization; its value
    // carries no information.
    StoreLocalRules::setMaintenanceRule(&MaintenanceOrders::applyLocalMaintenance);
    return true;
}();

// ---- reports ----

Json periodTotals(const std::vector<const Json*>& orders, bool profits)
{
    double revenue = 0, cost = 0, profit = 0;
    for (const Json* order : orders) {
        revenue += number(*order, "total");
        // Cost is parts plus other cost. The sums are kept as they are and go through the money
        // rule once at the end, so that no rounding adds up from order to order.
        cost += number(*order, "partsCost") + number(*order, "otherCost");
        profit += number(*order, "profit");
    }
    // Without the profit permission, cost and profit are null rather than 0, which would read as a
    // real figure.
    return Json{{"count", static_cast<std::int64_t>(orders.size())},
                {"revenue", money(revenue)},
                {"cost", profits ? Json(money(cost)) : Json()},
                {"profit", profits ? Json(money(profit)) : Json()}};
}

// The order's intake date in local time, "yyyy-MM-dd", or nothing when it does not parse.
std::optional<std::string> localDate(const Json& order)
{
    const Ref created = textOf(order, "createdAt");
    const std::optional<DateTime> parsed = created ? parseIso(*created) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    // The date is cut from the converted time, not from the stored text: an order taken at 22:30
    // UTC belongs to the next day in a zone three hours ahead, and perhaps to the next month.
    return isoLocal(parsed->time).substr(0, 10);
}

std::string statusOf(const Json& order) { return textOr(order, "status"); }

} // namespace

QCoro::Task<Json> MaintenanceOrders::getMaintenanceSnapshot(QString userId)
{
    const Json snapshot = co_await StoreManagementService().getSnapshot(userId);
    co_return sectionOf(snapshot);
}

// Returns a copy, and an empty object when the snapshot has no usable section, so callers can look
// up members at once.
Json MaintenanceOrders::sectionOf(const Json& snapshot) { return orEmptyObject(json::find(snapshot, "maintenance")); }

namespace {

// Expects to run inside the user's serialized section, as cacheMaintenanceSnapshot() arranges. It
// reads, changes and writes back the confirmed snapshot, and another writer in between would lose
// its work.
QCoro::Task<Json> cacheLocked(QString userId, Json section, std::optional<StoredRowMark> before)
{
    // A mark that no longer matches means the confirmed row was written after the caller took it,
    // so this section may be older than what is stored and is dropped. Without a mark the section
    // is stored in any case.
    if (before && MaintenanceOrders::confirmedMark(userId) != *before)
        co_return Json();
    Json confirmed = co_await StoreStorage::getConfirmedSnapshot(userId);
    if (!confirmed.is_object())
        confirmed = Json::object();
    // Only this section is replaced; the rest of the confirmed shop is written back as it was
    // read.
    confirmed["maintenance"] = std::move(section);
    // Copied on a worker: the whole shop with thousands of orders holds the window a while.
    const auto copy = [&confirmed] { return confirmed; };
    Json stored = co_await onWorkerThread(copy);
    co_await StoreStorage::storeConfirmedSnapshot(userId, std::move(stored));
    // Read strictly because a queue that merely seemed empty would give a working snapshot without
    // the changes still waiting to be sent.
    Json queue = co_await StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    // The working snapshot it gives back is the whole shop: let go on a worker.
    Json working = co_await StoreManagementService::storeReplayLocked(userId, std::move(confirmed), std::move(queue));
    releaseOnWorkerThread(std::move(working));
    // The value means nothing; the serialized call is typed to return JSON, and its caller ignores
    // it.
    co_return Json();
}

} // namespace

StoredRowMark MaintenanceOrders::confirmedMark(const QString& userId)
{
    // Marks the confirmed row as it stands now. Taken before a section is fetched and passed on as
    // `before`, it lets cacheLocked() notice a write that happened in between.
    return StoredRowMark::of(StoreStorage::kConfirmedPrefix + userId);
}

QCoro::Task<void> MaintenanceOrders::cacheMaintenanceSnapshot(QString userId, Json section, std::optional<StoredRowMark> before)
{
    // The section is handed on, never copied: it may hold thousands of orders.
    auto held = std::make_shared<Json>(std::move(section));
    // The section sits behind a shared pointer because std::function needs a copyable callable. It
    // is moved out on the call, so the action is good for one run.
    std::function<QCoro::Task<Json>()> action = [userId, held, before] { return cacheLocked(userId, std::move(*held), before); };
    co_await StoreStorage::serialized<Json>(userId, std::move(action));
}

// Checks the request first and queues it last, so a refused request leaves no trace in the queue.
QCoro::Task<void> MaintenanceOrders::queueMaintenance(QString action, Json payload, Refs refs, QString userId)
{
    const std::string code = action.toStdString();
    if (!payload.is_object())
        payload = Json::object();
    if (code == "create") {
        for (const char* key : {"customerName", "customerPhone", "deviceType", "reportedIssue", "deviceCondition", "location"}) {
            const Ref value = textOf(payload, key);
            // Trimming is only for the test, so that a field of spaces counts as empty; the
            // payload keeps the text as it was typed.
            if (!value || trimmed(*value).empty())
                refuse("جميع حقول استلام الصيانة الإلزامية مطلوبة.");
        }
    }
    const Ref given = textOf(payload, "clientRef");
    const std::string clientRef = given && !trimmed(*given).empty() ? *given : uuid::v4().toStdString();
    const auto ref = [](const std::optional<QString>& value) { return value ? Ref(value->toStdString()) : Ref(); };
    if (code != "create" && code != "contact") {
        // Read strictly: the checks decide what is queued, so a store whose key cannot be had now
        // refuses with the save-failure text rather than reading as a store without the order.
        const Json snapshot = co_await StoreManagementService().getSnapshotStrict(userId);
        const Json section = orEmptyObject(json::find(snapshot, "maintenance"));
        // Done before the order is checked, so with both a missing order and too little stock, the
        // stock is what the user hears about.
        if (code == "add_part")
            validateStock(section, payload);
        validateOperation(section, code, payload, ref(refs.orderClientRef), ref(refs.orderId));
    }
    Json operation{{"opId", uuid::v4().toStdString()}, {"entity", "maintenance"}, {"action", code}, {"clientRef", clientRef}};
    const std::pair<const char*, const std::optional<QString>*> references[] = {
        {"orderId", &refs.orderId}, {"orderClientRef", &refs.orderClientRef}, {"partId", &refs.partId}, {"partClientRef", &refs.partClientRef}};
    // Only references that were given are written. applyLocalMaintenance() then reads the others
    // as missing and not as an empty text to compare with.
    for (const auto& [key, value] : references) {
        if (*value)
            operation[key] = (*value)->toStdString();
    }
    operation["createdAt"] = isoLocal(Clock::now());
    for (const auto& [key, value] : payload.items())
        operation[key] = value;
    // The store queues the operation and applies it, which leads back to applyLocalMaintenance()
    // through the installed rule.
    co_await StoreManagementService().enqueueAndApply(userId, std::move(operation));
}

// Checks the order as it would be after the action: what the payload names counts, and the rest is
// taken from the stored order. It changes nothing and reports by throwing the text meant for the
// user.
void MaintenanceOrders::validateOperation(const Json& section, const std::string& action, const Json& payload,
                                          const Ref& orderClientRef, const Ref& orderId)
{
    if (action == "create" || action == "contact")
        return;
    const Json orders = StoreLocalRules::list(section.value("orders", Json()));
    const std::optional<size_t> at = findOrder(orders, orderClientRef, orderId);
    if (!at)
        refuse("طلب الصيانة غير موجود في البيانات المحلية.");
    const Json& order = orders[*at];
    const bool invoiced = json::hasValue(json::find(order, "invoiceId"));
    // A key that is present wins even if its value is null, which reads as 0. So an update that
    // sends only a discount is still measured against the stored labour price.
    const auto amount = [&](const char* key) { return has(payload, key) ? number(payload, key) : number(order, key); };
    if ((action == "add_part" || action == "remove_part") && invoiced)
        refuse("لا يمكن تعديل قطع الصيانة بعد إصدار الفاتورة.");
    const std::string current = textOr(order, "status", "received");
    if (action == "finalize") {
        const double total = number(order, "total");
        if (current != "completed" && current != "delivered")
            refuse("يجب إكمال الصيانة قبل إنشاء الفاتورة.");
        // Written as a negation so that a total that is not a number is refused too.
        if (!(total > 0))
            refuse("يجب أن يكون إجمالي الصيانة أكبر من صفر.");
        if (invoiced)
            refuse("فاتورة الصيانة منشأة مسبقًا.");
        const double paid = amount("paidAmount");
        if (paid < 0 || paid > total)
            refuse("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الصيانة.");
    }
    if (action != "update")
        return;
    // An update without a status stays at the current one, and so passes the transition check
    // below.
    const std::string next = textOr(payload, "status", current);
    const Json transitions = orEmptyObject(json::find(section, "statusTransitions"));
    const Json* allowed = json::find(transitions, current);
    const bool listed = allowed && allowed->is_array()
                        && std::any_of(allowed->begin(), allowed->end(), [&](const Json& s) { return json::text(s) == next; });
    // An empty transition table allows every change. Once there is a table, a status without a row
    // of its own can only stay as it is.
    if (next != current && !transitions.empty() && !listed)
        refuse("انتقال حالة الصيانة المطلوب غير مسموح.");
    // Together with the finalize rule this fixes the sequence: complete the work, issue the
    // invoice, then deliver.
    if (next == "delivered" && !invoiced)
        refuse("يجب إنشاء فاتورة الصيانة قبل تسليم الجهاز.");
    if (next == "completed" || next == "delivered") {
        // Presence decides, not content: an update that sends an empty technician is refused even
        // if the order has one, since it would clear the assignment. The diagnosis is handled the
        // same way.
        const std::string technician = has(payload, "assignedToUserId")
                                           ? textOr(payload, "assignedToUserId")
                                           : textOr(orEmptyObject(json::find(order, "assignedTo")), "id");
        if (technician.empty())
            refuse("يجب تحديد الفني المسؤول قبل إكمال الصيانة.");
        const std::string diagnosis = has(payload, "diagnosis") ? textOr(payload, "diagnosis") : textOr(order, "diagnosis");
        if (trimmed(diagnosis).empty())
            refuse("يجب تسجيل التشخيص قبل إكمال الصيانة.");
    }
    // The parts price comes from the order, the other figures from the payload where sent. Parts
    // of 200 and labour of 50 give 250; a discount of 30 then leaves at most 220 to be paid.
    const double gross = number(order, "partsPrice") + amount("laborPrice");
    const double discount = amount("discount");
    if (discount < 0 || discount > gross)
        refuse("الخصم لا يمكن أن يتجاوز قيمة القطع وأجرة العمل.");
    const double paid = amount("paidAmount");
    if (paid < 0 || paid > gross - discount)
        refuse("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الصيانة.");
}

void MaintenanceOrders::validateStock(const Json& section, const Json& payload)
{
    const Json products = StoreLocalRules::list(section.value("products", Json()));
    const Ref productId = textOf(payload, "productId");
    const Ref productClientRef = textOf(payload, "productClientRef");
    const Json* product = nullptr;
    for (const Json& candidate : products) {
        // Each reference is tested for presence first, because two missing texts compare as equal
        // and would match a product that has no such key.
        if ((productId && textOf(candidate, "id") == productId)
            || (productClientRef && textOf(candidate, "clientRef") == productClientRef)) {
            product = &candidate;
            break;
        }
    }
    if (!product)
        refuse("تعذر العثور على قطعة الصيانة محليًا.");
    const Json units = StoreLocalRules::list(product->value("units", Json()));
    const Json* unit = nullptr;
    if (const Ref unitId = textOf(payload, "productUnitId"))
        unit = findById(&units, "id", *unitId);
    // No unit named, or one the product does not have, falls back to its first unit. A product
    // without units is counted with a factor of 1.
    if (!unit && !units.empty())
        unit = &units[0];
    double factor = 1;
    if (unit) {
        const Json* value = json::hasValue(json::find(*unit, "factor")) ? json::find(*unit, "factor") : json::find(*unit, "factorToBase");
        factor = json::toDouble(value).value_or(1);
    }
    // Stock is compared in base units: 2 of a unit with factor 12 ask for 24, which a warehouse
    // holding 20 refuses.
    const double base = number(payload, "quantity") * factor;
    if (base <= 0)
        refuse("يجب أن تكون كمية قطعة الصيانة أكبر من صفر.");
    if (base > stockIn(*product, textOr(payload, "warehouseId")) + StoreLocalRules::kStockSlack) {
        const Ref name = textOf(*product, "name");
        // Thrown directly, since refuse() takes a fixed text and this one names the product.
        throw StoreStateError(QStringLiteral("الكمية المطلوبة من ") + QString::fromStdString(name.value_or("القطعة"))
                              + QStringLiteral(" غير متوفرة في المخزن المحدد."));
    }
}

// Works on copies of the section and its orders and writes them back at the end. If a step throws,
// the snapshot's maintenance section is still the old one.
void MaintenanceOrders::applyLocalMaintenance(Json& snapshot, const Json& operation)
{
    Json section = orEmptyObject(json::find(snapshot, "maintenance"));
    Json orders = StoreLocalRules::list(section.value("orders", Json()));
    const std::string action = textOr(operation, "action");
    if (action == "create") {
        // The only action that needs no existing order. Any other that names an unknown order
        // changes no order, and the reports are still rebuilt.
        applyCreate(orders, operation);
    } else if (const std::optional<size_t> at = findOrder(orders, textOf(operation, "orderClientRef"), textOf(operation, "orderId"))) {
        Json order = orders[*at];
        if (action == "update")
            applyUpdate(section, order, operation);
        else if (action == "add_part")
            applyAddPart(section, snapshot, order, operation);
        else if (action == "remove_part")
            applyRemovePart(section, snapshot, order, operation);
        else if (action == "contact")
            applyContact(order, operation);
        else if (action == "finalize")
            applyFinalize(order, operation);
        // `order` is a copy, so without this the change would be lost.
        orders[*at] = std::move(order);
    }
    section["orders"] = std::move(orders);
    // Must follow the line above, because the reports are counted from the orders inside the
    // section.
    refreshReports(section);
    snapshot["maintenance"] = std::move(section);
}

// Derives every total from the parts and the entered amounts. Parts priced 120 and 80, labour 50
// and discount 30 give a total of 220; with 100 paid, 120 is due. If the parts cost 140 and other
// cost is 10, the profit is 70.
void MaintenanceOrders::recalculateOrder(Json& order)
{
    double prices = 0, costs = 0;
    for (const Json& part : StoreLocalRules::list(order.value("parts", Json()))) {
        prices += number(part, "priceTotal");
        costs += number(part, "costTotal");
    }
    // Never below zero, even when the discount is larger than parts and labour together.
    const double total = std::max(0.0, prices + number(order, "laborPrice") - number(order, "discount"));
    order["partsPrice"] = money(prices);
    // Cost and profit are updated only where the order already shows them, so an order that came
    // without them is not given figures its reader was not shown.
    if (json::hasValue(json::find(order, "partsCost")))
        order["partsCost"] = money(costs);
    order["total"] = money(total);
    order["dueAmount"] = std::max(0.0, money(total - number(order, "paidAmount")));
    if (json::hasValue(json::find(order, "profit")))
        order["profit"] = money(total - costs - number(order, "otherCost"));
}

// Rebuilds the figures from the whole order list each time instead of adjusting them, so they
// cannot drift from the orders.
void MaintenanceOrders::refreshReports(Json& section)
{
    const Json permissions = orEmptyObject(json::find(section, "permissions"));
    const bool reports = isTrue(permissions, "canViewStoreReports");
    const bool profits = isTrue(permissions, "canViewStoreProfits");
    const std::string today = isoLocal(Clock::now()).substr(0, 10);
    const Json orders = StoreLocalRules::list(section.value("orders", Json()));
    std::int64_t active = 0, waiting = 0, completed = 0;
    // These point into `orders`, the local copy above, which must not change until the rows are
    // built.
    std::vector<const Json*> periods[3];
    for (const Json& order : orders) {
        const std::string status = statusOf(order);
        active += isActive(QString::fromStdString(status)) ? 1 : 0;
        waiting += status == "waiting_customer" ? 1 : 0;
        completed += status == "completed" ? 1 : 0;
        if (const std::optional<std::string> date = localDate(order)) {
            // Dates are "yyyy-MM-dd", so comparing 10, 7 or 4 characters means same day, month or
            // year. An order taken today lands in all three periods; one whose date does not parse
            // is in none but still counts in the status figures.
            const size_t lengths[3] = {10, 7, 4};
            for (int p = 0; p < 3; ++p) {
                if (date->compare(0, lengths[p], today, 0, lengths[p]) == 0)
                    periods[p].push_back(&order);
            }
        }
    }
    Json summary{{"active", active}, {"waitingCustomer", waiting}, {"completed", completed}};
    if (reports) {
        summary["today"] = periodTotals(periods[0], profits);
        summary["month"] = periodTotals(periods[1], profits);
        summary["year"] = periodTotals(periods[2], profits);
    }
    section["summary"] = std::move(summary);
    // Without the report permission the summary holds only the three status counts, and the
    // technicians' figures are left untouched.
    if (!reports)
        return;
    // Keeps the technicians in the order in which they first appear, since the map would sort them
    // by id.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<const Json*>> groups;
    for (const Json& order : orders) {
        const Json* assigned = json::find(order, "assignedTo");
        if (!assigned || !assigned->is_object())
            continue;
        const std::string key = textOr(*assigned, "id");
        if (key.empty())
            continue;
        if (!groups.count(key))
            keys.push_back(key);
        groups[key].push_back(&order);
    }
    Json rows = Json::array();
    for (const std::string& key : keys) {
        const std::vector<const Json*>& group = groups[key];
        std::int64_t activeCount = 0, completedCount = 0;
        double revenue = 0, profit = 0;
        for (const Json* order : group) {
            const std::string status = statusOf(*order);
            activeCount += isActive(QString::fromStdString(status)) ? 1 : 0;
            // Delivered orders count as completed work here, while the summary's `completed`
            // counts only those still waiting to be handed over.
            completedCount += status == "completed" || status == "delivered" ? 1 : 0;
            revenue += number(*order, "total");
            profit += number(*order, "profit");
        }
        // The employee record is taken from the group's first order. A group is created only
        // together with an order, so there is always one.
        rows.push_back(Json{{"employee", (*group.front())["assignedTo"]},
                            {"ordersCount", static_cast<std::int64_t>(group.size())},
                            {"activeCount", activeCount},
                            {"completedCount", completedCount},
                            {"revenue", money(revenue)},
                            {"profit", profits ? Json(money(profit)) : Json()}});
    }
    section["technicianPerformance"] = std::move(rows);
}

QString MaintenanceOrders::statusLabel(const QString& code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("received"), QStringLiteral("مستلمة")},
        {QStringLiteral("diagnosing"), QStringLiteral("قيد الفحص")},
        {QStringLiteral("waiting_customer"), QStringLiteral("بانتظار العميل")},
        {QStringLiteral("waiting_parts"), QStringLiteral("بانتظار قطع")},
        {QStringLiteral("in_progress"), QStringLiteral("قيد الصيانة")},
        {QStringLiteral("completed"), QStringLiteral("جاهزة للتسليم")},
        {QStringLiteral("delivered"), QStringLiteral("تم التسليم")},
        {QStringLiteral("cancelled"), QStringLiteral("ملغاة")},
    };
    if (code.isEmpty())
        return QStringLiteral("-");
    // A code without a label is shown as it is, so a status unknown here stays visible.
    return labels.value(code, code);
}

bool MaintenanceOrders::isActive(const QString& status)
{
    // Defined by exclusion: a completed order stays active until it is delivered, and so does one
    // with an unknown or empty status.
    return status != QLatin1String("delivered") && status != QLatin1String("cancelled");
}

QByteArray MaintenanceOrders::ordersCsv(const Json& orders)
{
    CsvWriter writer(QStringLiteral("order_number,status,priority,customer_name,customer_phone,device_type,brand,model,"
                                    "serial_number,location,technician,total,paid,due,created_at"));
    // Anything that is not a list gives a file with the header row alone.
    for (const Json& order : StoreLocalRules::list(orders)) {
        const auto cell = [&](const char* key) { return CsvWriter::Cell{csv::valueText(json::find(order, key)), true}; };
        const Json& assigned = orEmptyObject(json::find(order, "assignedTo"));
        // The cells must keep the order of the header's names, as nothing but position ties them
        // together. The status is written as its label, not its code.
        writer.addRow({cell("orderNumber"),
                       {statusLabel(csv::valueText(json::find(order, "status"))), true},
                       cell("priority"),
                       cell("customerName"),
                       cell("customerPhone"),
                       cell("deviceType"),
                       cell("brand"),
                       cell("model"),
                       cell("serialNumber"),
                       cell("location"),
                       {csv::valueText(json::find(assigned, "name")), true},
                       cell("total"),
                       cell("paidAmount"),
                       cell("dueAmount"),
                       cell("createdAt")});
    }
    return writer.bytes();
}

QString MaintenanceOrders::csvFileBaseName(TimePoint now)
{
    // Uses the local date without the time, so exports made on the same day share one base name.
    return QStringLiteral("maintenance_") + QString::fromStdString(isoLocal(now).substr(0, 10));
}

} // namespace pelvora
