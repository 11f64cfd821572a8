// The store's change requests: each checks its input in a fixed order, fails at the first broken
// rule with a finished Arabic sentence, and builds one operation with its members in a fixed order
// (the duplicate check compares their texts).
#include "app/store/service/store_management_service.h"

#include "app/base/clock.h"
#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/store/service/store_storage.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <vector>

namespace pelvora {
namespace {

// Turns a screen's request into one JSON operation and hands it to `enqueueAndApply`, which does
// the storing. Requests that need only their own fields are checked and built in the member method
// itself. Stock adjustments, transfers and invoices go through free coroutines that first read the
// working snapshot strictly, because their rules depend on products, warehouses and parties stored
// there. Records are looked up in copies of the snapshot's lists, so the pointers found are good
// only while the local copy lives. A broken rule reaches the caller as `StoreStateError` when the
// returned task is awaited, before anything has been queued.
[[noreturn]] void refuse(const char* message) { throw StoreStateError(QString::fromUtf8(message)); }

// Absent, empty and white-space-only text count the same here, whereas `addGiven` tests only for
// presence.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

std::string utf8(const QString& text) { return text.toStdString(); }

// The kind goes under "type" for most entities but under "action" for payment methods, hence the
// key parameter. The opId is new on each call, so two requests with equal input still differ in
// that member.
Json startOperation(const char* entity, const char* kindKey, const char* kind)
{
    Json operation = Json::object();
    operation["opId"] = utf8(uuid::v4());
    operation["entity"] = entity;
    operation[kindKey] = kind;
    return operation;
}

// An absent value leaves the key out instead of writing null; a given empty text is still written.
void addGiven(Json& operation, const char* key, const std::optional<QString>& value)
{
    if (value)
        operation[key] = utf8(*value);
}

// Only an absent ref is replaced by a new id; a given one is kept as it stands.
std::string clientRefOrNew(const std::optional<QString>& clientRef) { return utf8(clientRef.value_or(uuid::v4())); }

std::string nowText() { return isoLocal(Clock::now()); }

// Brings a request's optional text to the type `findRecord` takes, keeping absent as absent so
// that no lookup runs on an empty ref by accident.
std::optional<std::string> given(const std::optional<QString>& value)
{
    return value ? std::optional<std::string>(utf8(*value)) : std::nullopt;
}

// Gives nullopt rather than an empty text for a missing value, which lets callers fall through to
// the next ref with `value_or` or a second lookup.
std::optional<std::string> textOf(const Json& object, std::string_view key)
{
    const Json* value = json::find(object, key);
    return json::hasValue(value) ? std::optional<std::string>(json::text(*value)) : std::nullopt;
}

// A missing number reads as 0, so it fails the "greater than zero" checks on quantities and
// factors but passes the "not negative" checks on prices.
double numberOf(const Json& object, std::string_view key) { return json::toDouble(json::find(object, key)).value_or(0); }

// Gives the first match in list order, or nullptr. The pointer refers into `list`: callers must
// keep that list in a named variable, since a temporary from `section` would be gone before the
// pointer is used.
const Json* findRecord(const Json& list, const std::optional<std::string>& clientRef, const std::optional<std::string>& id)
{
    for (const Json& record : list) {
        if (record.is_object() && StoreLocalRules::matchesRef(record, clientRef, id))
            return &record;
    }
    return nullptr;
}

// Returns a copy, so changing it leaves the snapshot alone. A missing key is handed to `list` as
// null.
Json section(const Json& snapshot, const char* key) { return StoreLocalRules::list(snapshot.value(key, Json())); }

// The unit of a line: by its id (or "unitId") or clientRef, else the product's first unit.
const Json* lineUnit(const Json& units, const Json& line)
{
    // "unitId" is read only when the line has no "productUnitId"; with both present the latter
    // decides.
    std::optional<std::string> unitId = textOf(line, "productUnitId");
    if (!unitId)
        unitId = textOf(line, "unitId");
    // A ref that matches no unit also ends at the first unit instead of being refused. The result
    // points into `units`, and is nullptr for a product without units, which callers treat as a
    // factor of 1.
    if (const Json* unit = findRecord(units, textOf(line, "unitClientRef"), unitId))
        return unit;
    return units.empty() ? nullptr : &units[0];
}

// Works in two passes: the first adds up the wanted quantity per product in base units, the second
// compares the sums with the stock. Checking line by line would let two lines each pass and
// together exceed the stock. Example: 2 of a unit with factor 12 plus 5 of a unit with factor 1
// ask for 2 * 12 + 5 = 29 base units of the one product.
void checkStock(const Json& snapshot, const Json& lines, const std::optional<QString>& warehouseId,
                const std::optional<QString>& warehouseClientRef)
{
    const Json warehouses = section(snapshot, "warehouses");
    const Json* warehouse = findRecord(warehouses, given(warehouseClientRef), given(warehouseId));
    // The warehouse is chosen in three steps: the one the refs match, else the first marked
    // default, else the first in the list.
    if (!warehouse) {
        for (const Json& candidate : warehouses) {
            // Compared as Json on purpose: a missing, null or non-boolean member is simply not
            // equal to true, while `value` with a bool default would throw on a member of another
            // type.
            if (candidate.value("isDefault", Json()) == true) {
                warehouse = &candidate;
                break;
            }
        }
    }
    if (!warehouse && !warehouses.empty())
        warehouse = &warehouses[0];
    // Stock entries are keyed by warehouse id, so a record found without an id falls back to the
    // id the caller gave. With neither, the product's overall quantity is used below.
    std::optional<std::string> resolved = warehouse ? textOf(*warehouse, "id") : std::nullopt;
    if (!resolved)
        resolved = given(warehouseId);

    const Json products = section(snapshot, "products");
    // Keeps the order in which products first appear in the lines. The maps sort by key, so
    // without this list the product named in the refusal would depend on its id and not on its
    // place in the invoice.
    std::vector<std::string> keys;
    std::map<std::string, double> requested;
    std::map<std::string, double> available;
    std::map<std::string, QString> names;
    for (const Json& line : StoreLocalRules::list(lines)) {
        // Must come before the product lookup: a manually entered line may have no catalogue
        // product and would be refused there. For invoices, `validateInvoiceInput` has already
        // limited this flag to manual lines of a quick sale.
        if (line.value("allowNegativeStock", Json()) == true)
            continue;
        const Json* product = findRecord(products, textOf(line, "productClientRef"), textOf(line, "productId"));
        if (!product)
            refuse("تعذر العثور على الصنف في البيانات المحلية.");
        const Json units = section(*product, "units");
        const Json* unit = lineUnit(units, line);
        // Without a unit, or without a readable factor, the quantity is taken as already being in
        // base units.
        const double factor = unit ? json::toDouble(json::find(*unit, "factorToBase")).value_or(1) : 1;
        // A product without an id is summed under the line's own ref, so several lines naming it
        // that way still add up.
        const std::string key = textOf(*product, "id").value_or(textOf(line, "productClientRef").value_or(std::string()));
        if (!requested.count(key))
            keys.push_back(key);
        requested[key] += numberOf(line, "quantity") * factor;
        names[key] = QString::fromStdString(textOf(*product, "name").value_or("الصنف"));

        const Json stocks = section(*product, "warehouseStocks");
        std::optional<double> quantity;
        if (resolved) {
            for (const Json& entry : stocks) {
                if (textOf(entry, "warehouseId") == resolved) {
                    quantity = json::toDouble(json::find(entry, "quantity"));
                    break;
                }
            }
        }
        // No entry for the chosen warehouse means 0 when the product has entries for others, but
        // the overall quantity when it has none or no warehouse id is known. With one entry of 5
        // in warehouse A, a check on B finds 0; with no entries and a `stockQuantity` of 7, it
        // finds 7.
        if (!quantity)
            quantity = stocks.empty() || !resolved ? numberOf(*product, "stockQuantity") : 0.0;
        // Set, not added: each line of the same product finds the same stock, and adding it would
        // count the goods twice.
        available[key] = *quantity;
    }
    for (const std::string& key : keys) {
        // The slack keeps rounding in the multiplied and added quantities from refusing a sale
        // that takes exactly what is there.
        if (requested[key] > available[key] + StoreLocalRules::kStockSlack)
            throw StoreStateError(QStringLiteral("الكمية المطلوبة من ") + names[key]
                                  + QStringLiteral(" غير متوفرة في المخزن المحدد."));
    }
}

QCoro::Task<void> validateStock(QString userId, Json lines, std::optional<QString> warehouseId,
                                std::optional<QString> warehouseClientRef)
{
    // A strict read fails when the shop cannot be opened; read as empty, it would blame the first
    // line's product for being unknown.
    const Json snapshot = co_await StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
    checkStock(snapshot, lines, warehouseId, warehouseClientRef);
}

// A free coroutine taking the service and its input by value: its frame then owns what it needs
// after a suspension, while a member coroutine would hold only `this` and break when the caller
// drops the instance before the task ends.
QCoro::Task<void> queueStockAdjustmentChecked(StoreManagementService service, QString userId,
                                              StoreStockAdjustmentRequest r)
{
    // A target of 0 is accepted, as it empties the stock; an absent cost is not checked.
    if (r.targetQuantity < 0 || (r.unitCost && *r.unitCost < 0))
        refuse("كمية أو تكلفة الرصيد الافتتاحي غير صالحة.");
    if (isBlank(r.productId) && isBlank(r.productClientRef))
        refuse("يجب ربط تسوية المخزون بصنف.");
    const Json snapshot = co_await StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
    const Json products = section(snapshot, "products");
    const Json warehouses = section(snapshot, "warehouses");
    const Json* product = findRecord(products, given(r.productClientRef), given(r.productId));
    const Json* warehouse = findRecord(warehouses, given(r.warehouseClientRef), given(r.warehouseId));
    // Both records must be found. Unlike `checkStock`, this does not fall back to a default
    // warehouse, since the quantity would then be set in a place the user did not name.
    if (!product || !warehouse)
        refuse("تعذر ربط الصنف أو المخزن لتسوية المخزون.");

    const QString clientRef = r.clientRef.trimmed().isEmpty() ? uuid::v4() : r.clientRef.trimmed();
    // The request's own value wins, else the found record's member is used, so the operation
    // carries both id and clientRef even when the request held only one. A member the record lacks
    // is written as null, not left out as `addGiven` would do.
    const auto orFound = [](const std::optional<QString>& value, const Json& record, const char* key) {
        return value ? Json(utf8(*value)) : record.value(key, Json());
    };
    Json operation = startOperation("stock_adjustment", "type", "set_quantity");
    operation["clientRef"] = utf8(clientRef);
    operation["productId"] = orFound(r.productId, *product, "id");
    operation["productClientRef"] = orFound(r.productClientRef, *product, "clientRef");
    operation["warehouseId"] = orFound(r.warehouseId, *warehouse, "id");
    operation["warehouseClientRef"] = orFound(r.warehouseClientRef, *warehouse, "clientRef");
    // The unit refs are passed on as given, without being looked up in the product.
    addGiven(operation, "productUnitId", r.productUnitId);
    addGiven(operation, "unitClientRef", r.unitClientRef);
    // The quantity to end at, not a difference: applying the operation again leads to the same
    // stock.
    operation["targetQuantity"] = r.targetQuantity;
    if (r.unitCost)
        operation["unitCost"] = *r.unitCost;
    operation["occurredAt"] = nowText();
    operation["actorUserId"] = utf8(r.actorUserId);
    operation["actorName"] = utf8(r.actorName);
    // Written only when set, so a missing member means the adjustment is not deferred.
    if (r.deferUntilNoPendingInvoices)
        operation["deferUntilNoPendingInvoices"] = true;
    co_await service.enqueueAndApply(userId, std::move(operation));
}

QCoro::Task<void> queueStockTransferChecked(StoreManagementService service, QString userId, StoreTransferRequest r)
{
    if (r.fromWarehouseId == r.toWarehouseId)
        refuse("يجب اختيار مخزنين مختلفين للتحويل.");
    const Json items = StoreLocalRules::list(r.items);
    // Written as "not greater than zero" so that NaN is refused too, along with 0, negative and
    // missing quantities.
    const bool badQuantity =
        std::any_of(items.begin(), items.end(), [](const Json& item) { return !(numberOf(item, "quantity") > 0); });
    // The empty list needs its own test, because `any_of` over no items is false.
    if (items.empty() || badQuantity)
        refuse("يجب إضافة كمية صحيحة للتحويل.");
    const Json snapshot = co_await StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
    const Json products = section(snapshot, "products");
    const Json warehouses = section(snapshot, "warehouses");

    Json completed = Json::array();
    for (Json item : items) {
        const Json* product = nullptr;
        // Only a line with a "productId" has its product looked up here. One naming its product by
        // clientRef alone keeps that ref, and its missing unit ref becomes null.
        if (const std::optional<std::string> productId = textOf(item, "productId"))
            product = findRecord(products, std::nullopt, productId);
        // Refs are completed from the snapshot so the operation can be matched by clientRef as
        // well as by id; one the line already carries is kept.
        if (!json::find(item, "productClientRef"))
            item["productClientRef"] = product ? product->value("clientRef", Json()) : Json();
        if (!json::find(item, "unitClientRef")) {
            const Json units = product ? section(*product, "units") : Json::array();
            const Json* unit = nullptr;
            if (const std::optional<std::string> unitId = textOf(item, "productUnitId"))
                unit = findRecord(units, std::nullopt, unitId);
            item["unitClientRef"] = unit ? unit->value("clientRef", Json()) : Json();
        }
        completed.push_back(std::move(item));
    }
    // Gives null for a warehouse that is not found or has no clientRef; the operation then names
    // it by its id alone.
    const auto warehouseRef = [&](const QString& id) {
        const Json* warehouse = findRecord(warehouses, std::nullopt, utf8(id));
        return warehouse ? warehouse->value("clientRef", Json()) : Json();
    };
    const Json fromRef = warehouseRef(r.fromWarehouseId);
    // Only the source warehouse is checked, as the target just receives goods. This runs on the
    // completed lines and has to precede their move into the operation. A null ref is turned into
    // an absent one so it is not compared as text.
    checkStock(snapshot, completed, r.fromWarehouseId,
               fromRef.is_null() ? std::nullopt : std::optional<QString>(json::qtext(fromRef)));

    Json operation = startOperation("transfer", "type", "create");
    operation["clientRef"] = utf8(uuid::v4());
    operation["fromWarehouseId"] = utf8(r.fromWarehouseId);
    operation["fromWarehouseClientRef"] = fromRef;
    operation["toWarehouseId"] = utf8(r.toWarehouseId);
    operation["toWarehouseClientRef"] = warehouseRef(r.toWarehouseId);
    operation["items"] = std::move(completed);
    operation["notes"] = "";
    operation["occurredAt"] = nowText();
    co_await service.enqueueAndApply(userId, std::move(operation));
}

// ---- invoices ---------------------------------------------------------------------------------

double lineSum(const Json& lines) { return StoreLocalRules::invoiceSubtotal(lines); }

// Holds the rules that need no snapshot. The caller passes rights already combined, so an actor
// who may edit prices arrives here with the discount right and a limit of 100 percent. The order
// decides which message the user sees, and later rules build on earlier ones: the subtotal is
// taken only after the lines' quantities and prices have passed.
void validateInvoiceInput(bool canApplyDiscount, bool canManageStoreDebts, const QString& invoiceType, const Json& lines,
                          const std::optional<QString>& partyClientRef, const std::optional<QString>& partyId,
                          double discount, double maxDiscountPercent, double paidAmount, bool quickSale)
{
    const bool sale = invoiceType == QLatin1String("sale");
    if (!sale && invoiceType != QLatin1String("purchase"))
        refuse("نوع الفاتورة غير صالح.");
    if (lines.empty())
        refuse("يجب إضافة صنف واحد على الأقل للفاتورة.");
    for (const Json& line : lines) {
        const double quantity = numberOf(line, "quantity");
        const double price = numberOf(line, "unitPrice");
        const bool manual = line.value("manualEntry", Json()) == true;
        if (!(quantity > 0))
            refuse("كمية الصنف يجب أن تكون أكبر من صفر.");
        // A price of 0 is allowed, so goods can be given away on a line.
        if (price < 0)
            refuse("سعر الصنف لا يمكن أن يكون سالبًا.");
        if (manual && isBlank(json::qtext(json::find(line, "productName"))))
            refuse("اسم الصنف اليدوي مطلوب.");
        // This rule backs the skip in `checkStock`: without it, a line could set the flag for a
        // catalogue product and pass with no stock.
        if (line.value("allowNegativeStock", Json()) == true && !(quickSale && sale && manual))
            refuse("السماح بالمخزون السالب متاح للصنف اليدوي في البيع السريع فقط.");
    }
    const double subtotal = lineSum(lines);
    const bool hasParty = !isBlank(partyId) || !isBlank(partyClientRef);
    if (!sale && !hasParty)
        refuse("يجب اختيار المورد لفاتورة الشراء.");
    if (discount < 0 || discount > subtotal)
        refuse("الخصم لا يمكن أن يتجاوز إجمالي الفاتورة.");
    if (sale && discount > 0 && !canApplyDiscount)
        refuse("لا تملك صلاحية اعتماد خصم على فاتورة البيع.");
    // The percentage limit holds for sales only. With a subtotal of 200 and a limit of 10 percent
    // the bound is 20.009: a discount of 20 passes and one of 20.01 is refused.
    if (sale && discount > subtotal * maxDiscountPercent / 100 + 0.009)
        refuse("قيمة الخصم تتجاوز الحد المعتمد لهذا المستخدم.");
    if (paidAmount < 0 || paidAmount > subtotal - discount)
        refuse("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة.");
    // Not negative at this point, since the paid amount was held to the subtotal less the
    // discount.
    const double due = subtotal - discount - paidAmount;
    if (quickSale && (discount > 0 || due > 0.009))
        refuse("البيع السريع يجب أن يكون مدفوعًا بالكامل وبدون خصم.");
    // An invoice paid in full needs neither the debt right nor, for a sale, a party. With a
    // subtotal of 100 and a discount of 10, paying 90 leaves 0 and ends here; paying 50 leaves 40
    // and goes on to both checks below.
    if (due <= 0.009)
        return;
    if (!canManageStoreDebts)
        refuse("لا تملك صلاحية تسجيل فواتير آجلة أو جزئية.");
    if (!hasParty)
        refuse("يجب اختيار حساب زبون أو مورد للفواتير الآجلة.");
}

// A sale's unit prices as the catalogue gives them, for an actor who may not set prices.
void repriceFromCatalogue(Json& lines, const Json& snapshot)
{
    const Json products = section(snapshot, "products");
    for (Json& line : lines) {
        const Json* product = findRecord(products, textOf(line, "productClientRef"), textOf(line, "productId"));
        // A line without a catalogue product keeps the price it came with, as there is nothing to
        // compare it to. In a sale, `checkStock` later refuses such a line unless it allows
        // negative stock.
        if (!product)
            continue;
        const Json units = section(*product, "units");
        const Json* unit = lineUnit(units, line);
        const double salePrice = unit ? numberOf(*unit, "salePrice") : 0;
        const double factor = unit ? json::toDouble(json::find(*unit, "factorToBase")).value_or(1) : 1;
        // The unit's own price comes first; without one, the product's base price is scaled to the
        // unit. A default price of 2.5 and a factor of 12 give 30, while a unit price of 28 is
        // used as it is.
        line["unitPrice"] = salePrice > 0 ? salePrice : numberOf(*product, "defaultSalePrice") * factor;
    }
}

// Compares the party's present debt plus this invoice's unpaid part with its credit limit. A limit
// of 0 means none is set, and a party that is not found reads as having none.
void checkCreditLimit(const Json& snapshot, const StoreInvoiceRequest& r, const Json& lines)
{
    const double total = lineSum(lines);
    // The upper bound is itself kept at 0 or more because `std::clamp` is undefined when it lies
    // below the lower one.
    const double due = std::clamp(total - r.discount - r.paidAmount, 0.0, std::max(total, 0.0));
    if (!(due > 0.009))
        return;
    const Json parties = section(snapshot, "parties");
    const Json* party = findRecord(parties, given(r.partyClientRef), given(r.partyId));
    const double limit = party ? numberOf(*party, "creditLimit") : 0;
    const double receivable = party ? numberOf(*party, "receivableBalance") : 0;
    if (limit > 0 && receivable + due > limit + 0.009) {
        // With a limit of 500 and 450 owed, an unpaid 60 makes 510 and is refused, and the message
        // names 50 as what is left. The clamp shows 0, not a negative amount, to a party already
        // over its limit.
        const double remaining = std::clamp(StoreLocalRules::money(limit - receivable), 0.0, limit);
        throw StoreStateError(QStringLiteral("تم إيقاف البيع الآجل: المتبقي من حد الدين ")
                              + QString::fromStdString(numberText(remaining)) + QStringLiteral("."));
    }
}

// The steps depend on their order: catalogue prices are set first, because the subtotal, the
// credit check and the stored lines must all use the same prices. The general rules follow, then
// the two checks against the snapshot, and the operation is built last.
QCoro::Task<void> queueInvoiceChecked(StoreManagementService service, QString userId, StoreInvoiceRequest r)
{
    Json lines = StoreLocalRules::list(r.items);
    const bool sale = r.invoiceType == QLatin1String("sale");
    const Json snapshot = co_await StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
    // For an actor who may not set prices, the discount is tested on the prices sent and again on
    // the catalogue prices in `validateInvoiceInput`; it has to pass both. With a limit of 10
    // percent, a discount of 10 on lines sent as 100 passes here, but is refused if the catalogue
    // brings them to 80.
    if (sale && !r.canEditStorePrices && !r.canOverrideSalePrice) {
        if (r.discount > 0 && !r.canApplyDiscount)
            refuse("لا تملك صلاحية اعتماد خصم على فاتورة البيع.");
        if (r.discount > lineSum(lines) * r.maxDiscountPercent / 100 + 0.009)
            refuse("قيمة الخصم تتجاوز الحد المعتمد لهذا المستخدم.");
        repriceFromCatalogue(lines, snapshot);
    }
    validateInvoiceInput(r.canEditStorePrices || r.canApplyDiscount, r.canManageStoreDebts, r.invoiceType, lines,
                         r.partyClientRef, r.partyId, r.discount, r.canEditStorePrices ? 100 : r.maxDiscountPercent,
                         r.paidAmount, r.quickSale);
    if (sale && (r.partyId || r.partyClientRef))
        checkCreditLimit(snapshot, r, lines);
    // A purchase brings goods in, so only a sale is held against the stock.
    if (sale)
        checkStock(snapshot, lines, r.warehouseId, r.warehouseClientRef);

    // No subtotal or total is written: whoever applies the operation works them out from the
    // lines, the discount and the paid amount.
    Json operation = startOperation("invoice", "type", "create");
    operation["clientRef"] = clientRefOrNew(r.clientRef);
    operation["invoiceType"] = utf8(r.invoiceType);
    addGiven(operation, "partyId", r.partyId);
    addGiven(operation, "partyClientRef", r.partyClientRef);
    addGiven(operation, "partyName", r.partyName);
    addGiven(operation, "warehouseId", r.warehouseId);
    addGiven(operation, "warehouseClientRef", r.warehouseClientRef);
    operation["paidAmount"] = r.paidAmount;
    operation["paymentMethod"] = utf8(r.paymentMethod);
    addGiven(operation, "paymentMethodId", r.paymentMethodId);
    addGiven(operation, "paymentMethodClientRef", r.paymentMethodClientRef);
    operation["discount"] = r.discount;
    operation["notes"] = utf8(r.notes.trimmed());
    addGiven(operation, "invoiceNumber", r.invoiceNumber);
    operation["quickSale"] = r.quickSale;
    // Written only when set; `enqueueAndApply` must then queue the sale without applying it to the
    // working snapshot.
    if (r.requiresServerApproval)
        operation["requiresServerApproval"] = true;
    operation["actorUserId"] = utf8(r.actorUserId);
    operation["actorName"] = utf8(r.actorName);
    operation["occurredAt"] = r.occurredAt ? isoLocal(*r.occurredAt) : nowText();
    // Moved in last, since the checks above still read the lines.
    operation["items"] = std::move(lines);
    co_await service.enqueueAndApply(userId, std::move(operation));
}

// The request methods below are plain functions, so a direct throw would escape from the call
// itself. Thrown inside this coroutine, the refusal is kept in the task and comes out at the
// caller's `co_await`, as it does for the coroutine requests. The `co_return` is what makes this a
// coroutine.
QCoro::Task<void> refused(const char* message)
{
    refuse(message);
    co_return;
}

} // namespace

QCoro::Task<void> StoreManagementService::queueWorkspace(QString userId, StoreWorkspaceRequest r) const
{
    if (r.name.trimmed().isEmpty())
        return refused("اسم المحل مطلوب.");
    // Static, so the pattern is compiled once and reused by later calls.
    static const QRegularExpression currency(QStringLiteral("^[A-Za-z]{3}$"));
    if (!currency.match(r.currency.trimmed()).hasMatch())
        return refused("رمز العملة يجب أن يتكون من ثلاثة أحرف.");
    Json operation = startOperation("workspace", "type", "upsert");
    operation["name"] = utf8(r.name.trimmed());
    operation["businessType"] = utf8(r.businessType);
    operation["currency"] = utf8(r.currency);
    operation["publicEnabled"] = r.publicEnabled;
    operation["publicName"] = utf8(r.publicName.trimmed());
    operation["publicDescription"] = utf8(r.publicDescription.trimmed());
    operation["publicOrderMode"] = utf8(r.publicOrderMode);
    operation["publicMinOrderTotal"] = r.publicMinOrderTotal;
    // The operation and user id are moved into the task's own parameters, because this function's
    // locals end when it returns, possibly before the task is finished.
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queueProduct(QString userId, StoreProductRequest r) const
{
    if (r.name.trimmed().isEmpty())
        return refused("اسم الصنف مطلوب.");
    if (r.baseUnit.trimmed().isEmpty())
        return refused("الوحدة الأساسية مطلوبة.");
    if (r.minimumStock < 0 || r.defaultSalePrice < 0)
        return refused("الرصيد الأدنى والأسعار لا يمكن أن تكون سالبة.");
    // An empty list is accepted; lines of such a product then count in base units.
    Json units = StoreLocalRules::list(r.units);
    for (Json& unit : units) {
        // A missing factor reads as 0 and is refused here, because stock sums and derived prices
        // multiply by it.
        if (!(numberOf(unit, "factorToBase") > 0))
            return refused("معامل تحويل الوحدة يجب أن يكون أكبر من صفر.");
        if (numberOf(unit, "salePrice") < 0 || numberOf(unit, "purchasePrice") < 0)
            return refused("أسعار الوحدة لا يمكن أن تكون سالبة.");
        const Json* clientRef = json::find(unit, "clientRef");
        // Each unit needs a ref of its own so that invoice and transfer lines can name it by
        // "unitClientRef". A missing, blank or non-text one is replaced; a usable one is kept so
        // existing lines still match.
        if (!clientRef || !clientRef->is_string() || isBlank(json::qtext(*clientRef)))
            unit["clientRef"] = utf8(uuid::v4());
    }
    Json operation = startOperation("product", "type", "upsert");
    addGiven(operation, "serverId", r.serverId);
    // Taken from the request as it is; no new ref is made here, unlike for warehouses and parties.
    operation["clientRef"] = utf8(r.clientRef);
    operation["name"] = utf8(r.name.trimmed());
    addGiven(operation, "sku", r.sku);
    operation["baseUnit"] = utf8(r.baseUnit);
    operation["minimumStock"] = r.minimumStock;
    operation["defaultSalePrice"] = r.defaultSalePrice;
    operation["publicVisible"] = r.publicVisible;
    operation["publicAllowOnlineSale"] = r.publicAllowOnlineSale;
    if (r.publicMaxQuantity)
        operation["publicMaxQuantity"] = *r.publicMaxQuantity;
    operation["units"] = std::move(units);
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queueWarehouse(QString userId, StoreWarehouseRequest r) const
{
    if (r.name.trimmed().isEmpty())
        return refused("اسم المخزن مطلوب.");
    Json operation = startOperation("warehouse", "type", "upsert");
    addGiven(operation, "serverId", r.serverId);
    operation["clientRef"] = clientRefOrNew(r.clientRef);
    operation["name"] = utf8(r.name.trimmed());
    operation["code"] = utf8(r.code.trimmed());
    operation["notes"] = utf8(r.notes.trimmed());
    operation["isActive"] = r.isActive;
    // Left out when the request does not say, so that an edit of the name, for instance, makes no
    // statement about the default warehouse.
    if (r.isDefault)
        operation["isDefault"] = *r.isDefault;
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queueParty(QString userId, StorePartyRequest r) const
{
    if (r.name.trimmed().isEmpty())
        return refused("اسم العميل أو المورد مطلوب.");
    // The comparison is exact, so a type in other letter case or with spaces around it is refused.
    if (r.partyType != QLatin1String("customer") && r.partyType != QLatin1String("supplier")
        && r.partyType != QLatin1String("both"))
        return refused("نوع الحساب غير صالح.");
    if (r.creditLimit < 0)
        return refused("حد الدين لا يمكن أن يكون سالبًا.");
    Json operation = startOperation("party", "type", "upsert");
    addGiven(operation, "serverId", r.serverId);
    operation["clientRef"] = clientRefOrNew(r.clientRef);
    addGiven(operation, "debtBookCustomerId", r.debtBookCustomerId);
    operation["creditLimit"] = r.creditLimit;
    operation["partyType"] = utf8(r.partyType);
    operation["name"] = utf8(r.name.trimmed());
    operation["phone"] = utf8(r.phone.trimmed());
    operation["notes"] = utf8(r.notes.trimmed());
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queuePaymentMethod(QString userId, StorePaymentMethodRequest r) const
{
    if (r.name.trimmed().isEmpty())
        return refused("اسم طريقة الدفع مطلوب.");
    // Uses "action" where the other entities use "type", and "id" where products, warehouses and
    // parties use "serverId"; code reading operations has to look for these names.
    Json operation = startOperation("payment_method", "action", "upsert");
    addGiven(operation, "id", r.id);
    operation["clientRef"] = clientRefOrNew(r.clientRef);
    operation["name"] = utf8(r.name.trimmed());
    operation["sortOrder"] = r.sortOrder;
    operation["isActive"] = r.isActive;
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queueDeletePaymentMethod(QString userId, QString id,
                                                                   std::optional<QString> clientRef) const
{
    // Has no input checks and does not look the method up, so a deletion is queued for the id as
    // given.
    Json operation = startOperation("payment_method", "action", "delete");
    operation["id"] = utf8(id);
    addGiven(operation, "clientRef", clientRef);
    return enqueueAndApply(std::move(userId), std::move(operation));
}

QCoro::Task<void> StoreManagementService::queuePayment(QString userId, StorePaymentRequest r) const
{
    if (!(r.amount > 0))
        return refused("قيمة الدفعة يجب أن تكون أكبر من صفر.");
    // One non-blank ref out of the four is enough. The snapshot is not read, so an invoice or
    // party that does not exist is not noticed here.
    if (isBlank(r.invoiceId) && isBlank(r.invoiceClientRef) && isBlank(r.partyId) && isBlank(r.partyClientRef))
        return refused("يجب ربط الدفعة بفاتورة أو حساب.");
    Json operation = startOperation("payment", "type", "create");
    operation["clientRef"] = clientRefOrNew(r.clientRef);
    addGiven(operation, "invoiceId", r.invoiceId);
    addGiven(operation, "invoiceClientRef", r.invoiceClientRef);
    addGiven(operation, "partyId", r.partyId);
    addGiven(operation, "partyClientRef", r.partyClientRef);
    operation["direction"] = utf8(r.direction);
    operation["amount"] = r.amount;
    operation["method"] = utf8(r.method);
    addGiven(operation, "paymentMethodId", r.paymentMethodId);
    addGiven(operation, "paymentMethodClientRef", r.paymentMethodClientRef);
    addGiven(operation, "reference", r.reference);
    operation["notes"] = utf8(r.notes.trimmed());
    operation["actorUserId"] = utf8(r.actorUserId);
    operation["actorName"] = utf8(r.actorName);
    // A time given by the caller is kept, so a payment can be entered after the fact; otherwise it
    // is the moment of the request.
    operation["occurredAt"] = r.occurredAt ? isoLocal(*r.occurredAt) : nowText();
    return enqueueAndApply(std::move(userId), std::move(operation));
}

// Only hands over to the coroutine, passing a copy of the service so the task does not depend on
// this instance; transfers and invoices do the same.
QCoro::Task<void> StoreManagementService::queueStockAdjustment(QString userId, StoreStockAdjustmentRequest r) const
{
    return queueStockAdjustmentChecked(*this, std::move(userId), std::move(r));
}

QCoro::Task<void> StoreManagementService::queueStockTransfer(QString userId, StoreTransferRequest r) const
{
    return queueStockTransferChecked(*this, std::move(userId), std::move(r));
}

QCoro::Task<void> StoreManagementService::queueInvoice(QString userId, StoreInvoiceRequest r) const
{
    return queueInvoiceChecked(*this, std::move(userId), std::move(r));
}

// Runs the same stock check as a sale or transfer but queues nothing. Its answer holds for the
// snapshot read at that moment, so the requests check again themselves.
QCoro::Task<void> StoreManagementService::validateStoreStock(QString userId, Json lines, std::optional<QString> warehouseId,
                                                             std::optional<QString> warehouseClientRef) const
{
    return validateStock(std::move(userId), std::move(lines), std::move(warehouseId), std::move(warehouseClientRef));
}

} // namespace pelvora
