#include "app/store/service/store_local_rules.h"

#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/uuid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace pelvora {
namespace {

using json::find;
using json::hasValue;

// ---- reading members --------------------------------------------------------------------------

// The member's text form; absent and null give none.
std::optional<std::string> textOf(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    if (!hasValue(value))
        return std::nullopt;
    return json::text(*value);
}

std::string textOr(const Json& object, std::string_view key, std::string fallback)
{
    return textOf(object, key).value_or(std::move(fallback));
}

bool isBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

std::optional<std::string> nonBlankText(const Json& object, std::string_view key)
{
    std::optional<std::string> text = textOf(object, key);
    if (text && isBlank(*text))
        return std::nullopt;
    return text;
}

bool isTrue(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool isFalse(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    return value && value->is_boolean() && !value->get<bool>();
}

double numberOr(const Json& object, std::string_view key, double fallback)
{
    return json::toDouble(find(object, key)).value_or(fallback);
}

// The member as a number, keeping a JSON number as it is written (an integer stays one); a text is
// read as a decimal number; anything else gives the fallback.
Json numberValue(const Json& object, std::string_view key, Json fallback)
{
    const Json* value = find(object, key);
    if (value && value->is_number())
        return *value;
    if (const std::optional<double> number = json::toDouble(value))
        return *number;
    return fallback;
}

// The member as it is, or the fallback when it is absent or null.
Json valueOr(const Json& object, std::string_view key, Json fallback)
{
    const Json* value = find(object, key);
    return hasValue(value) ? *value : fallback;
}

bool textEquals(const Json& record, std::string_view key, const std::string& expected)
{
    const std::optional<std::string> text = textOf(record, key);
    return text && *text == expected;
}

std::string idText(const Json& record) { return textOr(record, "id", std::string()); }

std::string newUuid() { return uuid::v4().toStdString(); }

std::string firstSix(const std::string& text) { return QString::fromStdString(text).left(6).toStdString(); }

std::string nowLocalText() { return isoLocal(Clock::now()); }

double round4(double value) { return StoreLocalRules::decimal(Json(value), 4); }
double money(double value) { return StoreLocalRules::decimal(Json(value), 2); }

// ---- lists --------------------------------------------------------------------------------------

bool allObjects(const Json& list)
{
    return std::all_of(list.begin(), list.end(), [](const Json& element) { return element.is_object(); });
}

template <typename Predicate>
std::optional<size_t> findIndex(const Json& list, Predicate matches)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (matches(list[i]))
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> findByRef(const Json& list, const std::optional<std::string>& clientRef,
                                const std::optional<std::string>& id)
{
    return findIndex(list, [&](const Json& record) { return StoreLocalRules::matchesRef(record, clientRef, id); });
}

// Changes to the records of one list that are kept apart until the rule has passed every check,
// so a refused operation leaves the list untouched, and only the records a rule changes are copied.
class StagedRecords {
public:
    explicit StagedRecords(Json& list) : base(list) {}

    size_t size() const { return base.size() + added.size(); }
    const Json& at(size_t i) const
    {
        if (i >= base.size())
            return added[i - base.size()];
        const auto found = changed.find(i);
        return found == changed.end() ? base[i] : found->second;
    }
    Json& edit(size_t i)
    {
        if (i >= base.size())
            return added[i - base.size()];
        auto found = changed.find(i);
        if (found == changed.end())
            found = changed.emplace(i, base[i]).first;
        return found->second;
    }
    size_t append(Json record)
    {
        added.push_back(std::move(record));
        return size() - 1;
    }
    std::optional<size_t> findByRef(const std::optional<std::string>& clientRef,
                                    const std::optional<std::string>& id) const
    {
        for (size_t i = 0; i < size(); ++i) {
            if (StoreLocalRules::matchesRef(at(i), clientRef, id))
                return i;
        }
        return std::nullopt;
    }
    // The indexes of the base records the commit changes, in order, and how many it adds.
    std::vector<size_t> changedIndexes() const
    {
        std::vector<size_t> indexes;
        indexes.reserve(changed.size());
        for (const auto& entry : changed)
            indexes.push_back(entry.first);
        return indexes;
    }
    size_t addedCount() const { return added.size(); }
    void commit()
    {
        for (auto& [index, record] : changed)
            base[index] = std::move(record);
        for (Json& record : added)
            base.push_back(std::move(record));
        changed.clear();
        added.clear();
    }

private:
    Json& base;
    std::map<size_t, Json> changed;
    std::vector<Json> added;
};

// Where the rule running now tells what it did to the record lists (none when nobody asked). The
// rules are synchronous, so one slot serves.
StoreLocalRules::Changes*& reportedChanges()
{
    static StoreLocalRules::Changes* changes = nullptr;
    return changes;
}

// The warehouse-stock entry of a product's stock list for one warehouse.
std::optional<size_t> stockEntry(const Json& stocks, const std::string& warehouseId)
{
    return findIndex(stocks, [&](const Json& entry) { return textEquals(entry, "warehouseId", warehouseId); });
}

// Moves `amount` base units of a product's stock in one warehouse: an existing entry is rounded to 4
// places; a new one (only for a known warehouse) takes the amount as it is.
void moveWarehouseStock(Json& stocks, const Json& product, const std::optional<std::string>& warehouseId,
                        double amount)
{
    if (!warehouseId)
        return;
    if (const std::optional<size_t> at = stockEntry(stocks, *warehouseId)) {
        Json& entry = stocks[*at];
        entry["quantity"] = round4(numberOr(entry, "quantity", 0) + amount);
        return;
    }
    if (warehouseId->empty())
        return;
    stocks.push_back(Json{{"warehouseId", *warehouseId},
                          {"quantity", amount},
                          {"minimumStock", numberValue(product, "minimumStock", 0)}});
}

// ---- errors ------------------------------------------------------------------------------------

QString productNameForError(const Json& product)
{
    const std::optional<std::string> name = textOf(product, "name");
    return name ? QString::fromStdString(*name) : QStringLiteral("الصنف");
}

[[noreturn]] void throwSaleStockError(const Json& product)
{
    throw StoreStateError(QStringLiteral("الكمية المطلوبة من ") + productNameForError(product)
                          + QStringLiteral(" غير متوفرة في المخزن المحدد."));
}

[[noreturn]] void throwTransferError(const Json& product)
{
    throw StoreStateError(QStringLiteral("الكمية المطلوبة من ") + productNameForError(product)
                          + QStringLiteral(" غير متوفرة للتحويل."));
}

[[noreturn]] void throwAdjustmentError()
{
    throw StoreStateError(QStringLiteral("تسوية المخزون لا يمكن أن تجعل الرصيد سالبًا."));
}

// ---- workspace, products, warehouses, parties, payment methods ----------------------------------

Json defaultWorkspace()
{
    return Json{{"id", "local:workspace"}, {"name", "المحل"}, {"businessType", "shop"}, {"currency", "ILS"}};
}

void applyWorkspace(Json& working, const Json& op)
{
    const Json* current = find(working, "workspace");
    Json workspace = current && current->is_object() ? *current : Json::object();
    if (!hasValue(find(workspace, "id")))
        workspace["id"] = "local:workspace";
    if (const std::optional<std::string> name = textOf(op, "name"))
        workspace["name"] = *name;
    else if (!hasValue(find(workspace, "name")))
        workspace["name"] = "المحل";
    workspace["businessType"] = valueOr(op, "businessType", valueOr(workspace, "businessType", "shop"));
    workspace["currency"] = valueOr(op, "currency", valueOr(workspace, "currency", "ILS"));
    workspace["publicEnabled"] = isTrue(op, "publicEnabled");
    workspace["publicName"] = valueOr(op, "publicName", "");
    workspace["publicDescription"] = valueOr(op, "publicDescription", "");
    workspace["publicOrderMode"] = valueOr(op, "publicOrderMode", "manual");
    workspace["publicMinOrderTotal"] = numberValue(op, "publicMinOrderTotal", 0);
    workspace["syncStatus"] = "pending";
    working["workspace"] = std::move(workspace);
}

Json localUnits(const Json& opUnits, const std::string& baseUnit)
{
    Json units = Json::array();
    for (const Json& unit : StoreLocalRules::list(opUnits)) {
        const Json clientRef = valueOr(unit, "clientRef", newUuid());
        const std::string code = textOr(unit, "code", baseUnit);
        const Json factor = numberValue(unit, "factorToBase", 1);
        Json made = Json::object();
        made["id"] = valueOr(unit, "id", "local:" + json::text(clientRef));
        made["clientRef"] = clientRef;
        made["name"] = valueOr(unit, "name", StoreLocalRules::unitName(QString::fromStdString(code)).toStdString());
        made["code"] = code;
        made["factorToBase"] = factor;
        made["barcode"] = valueOr(unit, "barcode", nullptr);
        made["purchasePrice"] = numberValue(unit, "purchasePrice", 0);
        made["salePrice"] = numberValue(unit, "salePrice", 0);
        made["isBase"] = isTrue(unit, "isBase") || factor.get<double>() == 1.0;
        units.push_back(std::move(made));
    }
    if (units.empty()) {
        const std::string u = newUuid();
        units.push_back(Json{{"id", "local:" + u},
                             {"clientRef", u},
                             {"name", StoreLocalRules::unitName(QString::fromStdString(baseUnit)).toStdString()},
                             {"code", baseUnit},
                             {"factorToBase", 1},
                             {"barcode", nullptr},
                             {"purchasePrice", 0},
                             {"salePrice", 0},
                             {"isBase", true}});
    }
    return units;
}

// The id a product or party upsert looks for: the service's id when one is given, else the local one.
std::string candidateId(const Json& op, const std::string& clientRef)
{
    if (const std::optional<std::string> serverId = nonBlankText(op, "serverId"))
        return *serverId;
    return "local:" + clientRef;
}

void upsert(Json& list, const std::optional<size_t>& at, Json record)
{
    if (at)
        list[*at] = std::move(record);
    else
        list.push_back(std::move(record));
}

void applyProduct(Json& working, const Json& op)
{
    const std::string clientRef = textOf(op, "clientRef").value_or(newUuid());
    const std::string candidate = candidateId(op, clientRef);
    Json& products = working["products"];
    const std::optional<size_t> at = findByRef(products, clientRef, candidate);
    Json product = at ? products[*at] : Json::object();
    const std::string baseUnit = textOr(op, "baseUnit", "piece");

    product["id"] = valueOr(product, "id", candidate);
    product["clientRef"] = clientRef;
    product["syncStatus"] = "pending";
    product["name"] = textOr(op, "name", "");
    product["sku"] = valueOr(op, "sku", valueOr(product, "sku", nullptr));
    product["baseUnit"] = baseUnit;
    product["stockQuantity"] = numberValue(product, "stockQuantity", 0);
    product["minimumStock"] = numberValue(op, "minimumStock", 0);
    product["averagePurchaseCost"] = valueOr(product, "averagePurchaseCost", 0);
    product["defaultSalePrice"] = valueOr(op, "defaultSalePrice", 0);
    product["publicVisible"] = isTrue(op, "publicVisible");
    product["publicAllowOnlineSale"] = isTrue(op, "publicAllowOnlineSale");
    product["publicMaxQuantity"] = valueOr(op, "publicMaxQuantity", nullptr);
    product["estimatedStockProfit"] = valueOr(product, "estimatedStockProfit", 0);
    product["isActive"] = valueOr(op, "isActive", true);
    const Json* opUnits = find(op, "units");
    product["units"] = localUnits(opUnits ? *opUnits : Json(), baseUnit);
    upsert(products, at, std::move(product));
}

void applyWarehouse(Json& working, const Json& op)
{
    const std::string clientRef = textOf(op, "clientRef").value_or(newUuid());
    const std::optional<std::string> serverId = textOf(op, "serverId");
    Json& warehouses = working["warehouses"];
    const std::optional<size_t> at = findIndex(warehouses, [&](const Json& warehouse) {
        return (serverId && textEquals(warehouse, "id", *serverId)) || textEquals(warehouse, "clientRef", clientRef);
    });
    Json warehouse = at ? warehouses[*at] : Json::object();

    const Json* opDefault = find(op, "isDefault");
    bool isDefault = false;
    if (isTrue(op, "isDefault"))
        isDefault = true;
    else if (!hasValue(opDefault))
        isDefault = at && isTrue(warehouse, "isDefault");
    if (isTrue(op, "isDefault")) {
        for (Json& other : warehouses)
            other["isDefault"] = false;
    }

    std::string code = textOr(op, "code", "");
    if (code.empty()) {
        const std::optional<std::string> found = textOf(warehouse, "code");
        code = found ? *found : "WH-" + QString::fromStdString(firstSix(clientRef)).toUpper().toStdString();
    }
    const std::optional<std::string> foundId = textOf(warehouse, "id");
    warehouse["id"] = foundId ? *foundId : "local:" + clientRef;
    warehouse["clientRef"] = clientRef;
    warehouse["name"] = textOr(op, "name", "");
    warehouse["code"] = code;
    warehouse["notes"] = textOr(op, "notes", "");
    warehouse["isDefault"] = isDefault;
    warehouse["isActive"] = !isFalse(op, "isActive");
    warehouse["syncStatus"] = "pending";
    upsert(warehouses, at, std::move(warehouse));
}

void applyParty(Json& working, const Json& op)
{
    const std::string clientRef = textOf(op, "clientRef").value_or(newUuid());
    const std::string candidate = candidateId(op, clientRef);
    const Json* linked = nullptr;
    if (const std::optional<std::string> accountId = textOf(op, "debtBookCustomerId")) {
        const Json& accounts = working["debtBookAccounts"];
        if (const auto found = findIndex(accounts, [&](const Json& a) { return textEquals(a, "id", *accountId); }))
            linked = &accounts[*found];
    }
    const Json noAccount = Json::object();
    const Json& account = linked ? *linked : noAccount;

    Json& parties = working["parties"];
    const std::optional<size_t> at = findByRef(parties, clientRef, candidate);
    Json party = at ? parties[*at] : Json::object();

    const auto textOrLinked = [&](std::string_view key, std::string_view accountKey) -> std::string {
        if (const std::optional<std::string> text = nonBlankText(op, key))
            return *text;
        return textOr(account, accountKey, "");
    };
    party["id"] = valueOr(party, "id", candidate);
    party["clientRef"] = clientRef;
    party["debtBookCustomerId"] = valueOr(op, "debtBookCustomerId", nullptr);
    party["syncStatus"] = "pending";
    party["type"] = valueOr(op, "partyType", "customer");
    party["name"] = textOrLinked("name", "fullName");
    party["phone"] = textOrLinked("phone", "phone");
    party["notes"] = textOr(op, "notes", "");
    party["creditLimit"] = numberValue(op, "creditLimit", valueOr(party, "creditLimit", 0));
    party["receivableBalance"] = valueOr(party, "receivableBalance", 0);
    party["payableBalance"] = valueOr(party, "payableBalance", 0);
    upsert(parties, at, std::move(party));
}

void applyPaymentMethod(Json& working, const Json& op)
{
    const std::optional<std::string> id = textOf(op, "id");
    const std::optional<std::string> clientRef = textOf(op, "clientRef");
    Json& methods = working["paymentMethods"];
    const std::optional<size_t> at = findIndex(methods, [&](const Json& method) {
        return (id && textEquals(method, "id", *id)) || (clientRef && textEquals(method, "clientRef", *clientRef));
    });
    if (textOf(op, "action") == std::optional<std::string>("delete")) {
        if (at)
            methods.erase(*at);
    } else {
        Json method = at ? methods[*at] : Json::object();
        const bool wasSystem = at && isTrue(method, "isSystem");
        method["id"] = valueOr(op, "id", "local:" + clientRef.value_or(std::string()));
        method["clientRef"] = valueOr(op, "clientRef", nullptr);
        method["name"] = valueOr(op, "name", nullptr);
        method["sortOrder"] = valueOr(op, "sortOrder", 0);
        method["isActive"] = !isFalse(op, "isActive");
        method["isSystem"] = wasSystem;
        upsert(methods, at, std::move(method));
    }
    std::stable_sort(methods.begin(), methods.end(), [](const Json& a, const Json& b) {
        return json::toInt(find(a, "sortOrder")).value_or(0) < json::toInt(find(b, "sortOrder")).value_or(0);
    });
}

// ---- balances ---------------------------------------------------------------------------------

void bumpParty(Json& parties, const std::string& partyId, std::string_view balanceKey, double amount)
{
    const std::optional<size_t> at =
        findIndex(parties, [&](const Json& party) { return textEquals(party, "id", partyId); });
    if (!at)
        return;
    Json& party = parties[*at];
    party[std::string(balanceKey)] = money(numberOr(party, balanceKey, 0) + amount);
    party["syncStatus"] = "pending";
}

void bumpPartyBalance(Json& parties, const std::string& partyId, const std::string& invoiceType, double amount)
{
    bumpParty(parties, partyId, invoiceType == "purchase" ? "payableBalance" : "receivableBalance", amount);
}

void bumpPartyPayment(Json& parties, const std::string& partyId, const std::string& direction, double amount)
{
    bumpParty(parties, partyId, direction == "out" ? "payableBalance" : "receivableBalance", -amount);
}

void bumpDebtAccount(Json& working, const Json& party, double debt, double paid)
{
    const std::optional<std::string> accountId = textOf(party, "debtBookCustomerId");
    if (!accountId || accountId->empty())
        return;
    Json& accounts = working["debtBookAccounts"];
    const std::optional<size_t> at =
        findIndex(accounts, [&](const Json& account) { return textEquals(account, "id", *accountId); });
    if (!at)
        return;
    Json& account = accounts[*at];
    const double totalDebt = money(numberOr(account, "totalDebt", 0) + debt);
    const double totalPaid = money(numberOr(account, "totalPaid", 0) + paid);
    account["totalDebt"] = totalDebt;
    account["totalPaid"] = totalPaid;
    account["balance"] = money(totalDebt - totalPaid);
    account["syncStatus"] = "pending";
}

// ---- invoices ---------------------------------------------------------------------------------

Json autoDefaultWarehouse()
{
    return Json{{"id", "local:auto-default-warehouse"},
                {"clientRef", "auto-default-warehouse"},
                {"name", "المخزن الرئيسي"},
                {"code", "MAIN"},
                {"isDefault", true},
                {"isActive", true},
                {"syncStatus", "local"}};
}

Json manualEntryProduct(const Json& item, bool purchase)
{
    const std::string clientRef = textOf(item, "productClientRef").value_or(newUuid());
    const std::string name = QString::fromStdString(textOr(item, "productName", "")).trimmed().toStdString();
    std::string unit = QString::fromStdString(textOr(item, "unitName", "")).trimmed().toStdString();
    if (unit.empty())
        unit = "piece";
    const std::string unitClientRef = nonBlankText(item, "unitClientRef").value_or(newUuid());
    Json units = Json::array();
    units.push_back(Json{{"id", "local:" + unitClientRef},
                         {"clientRef", unitClientRef},
                         {"name", unit},
                         {"code", unit},
                         {"factorToBase", 1},
                         {"isBase", true},
                         {"salePrice", valueOr(item, "salePrice", 0)},
                         {"purchasePrice", purchase ? valueOr(item, "unitPrice", 0) : Json(0)},
                         {"barcode", textOr(item, "barcode", "")}});
    Json product = Json::object();
    product["id"] = "local:" + clientRef;
    product["clientRef"] = clientRef;
    product["syncStatus"] = "pending";
    product["name"] = name.empty() ? std::string("صنف جديد") : name;
    product["sku"] = textOf(item, "sku") ? Json(*textOf(item, "sku")) : Json(nullptr);
    product["baseUnit"] = unit;
    product["stockQuantity"] = 0;
    product["minimumStock"] = numberValue(item, "minimumStock", 0);
    product["averagePurchaseCost"] = 0;
    product["defaultSalePrice"] = numberValue(item, "salePrice", 0);
    product["isActive"] = true;
    product["warehouseStocks"] = Json::array();
    product["units"] = std::move(units);
    return product;
}

void applyInvoice(Json& working, const Json& op)
{
    Json& warehouses = working["warehouses"];
    const std::optional<std::string> opWarehouseId = textOf(op, "warehouseId");
    const std::optional<std::string> opWarehouseRef = textOf(op, "warehouseClientRef");
    // Found by its clientRef too: a warehouse made offline keeps it once the service has given it its id.
    const std::optional<size_t> named = findByRef(warehouses, opWarehouseRef, opWarehouseId);
    std::optional<size_t> fallback = named;
    if (!fallback)
        fallback = findIndex(warehouses, [](const Json& w) { return isTrue(w, "isDefault"); });
    if (!fallback && !warehouses.empty())
        fallback = 0;
    // Added at the end, with the other changes, so a refused invoice leaves no trace.
    const bool addAutoWarehouse = warehouses.empty();
    const Json autoWarehouse = addAutoWarehouse ? autoDefaultWarehouse() : Json();
    const Json& fallbackWarehouse = fallback ? warehouses[*fallback] : autoWarehouse;

    std::optional<std::string> warehouseId;
    if (named)
        warehouseId = textOf(warehouses[*named], "id");
    if (!warehouseId)
        warehouseId = opWarehouseId ? opWarehouseId : textOf(fallbackWarehouse, "id");

    const std::string clientRef = textOf(op, "clientRef").value_or(newUuid());
    Json& invoices = working["invoices"];
    if (findByRef(invoices, clientRef, "local:" + clientRef)) {
        if (addAutoWarehouse)
            warehouses.push_back(autoWarehouse);
        return;
    }

    const std::string type = textOr(op, "invoiceType", "sale");
    const bool purchase = type == "purchase";
    const std::string occurredAt = textOf(op, "occurredAt").value_or(nowLocalText());
    Json& parties = working["parties"];
    const std::optional<size_t> partyAt = findByRef(parties, textOf(op, "partyClientRef"), textOf(op, "partyId"));

    StagedRecords products(working["products"]);
    Json lines = Json::array();
    double lineSum = 0;
    double costSum = 0;
    for (const Json& item : StoreLocalRules::list(valueOr(op, "items", Json()))) {
        std::optional<size_t> productAt = products.findByRef(textOf(item, "productClientRef"), textOf(item, "productId"));
        if (!productAt && isTrue(item, "manualEntry"))
            productAt = products.append(manualEntryProduct(item, purchase));
        if (!productAt)
            continue;

        const Json units = StoreLocalRules::list(valueOr(products.at(*productAt), "units", Json()));
        std::optional<std::string> unitId = textOf(item, "productUnitId");
        if (!unitId)
            unitId = textOf(item, "unitId");
        std::optional<size_t> unitAt = findByRef(units, textOf(item, "unitClientRef"), unitId);
        if (!unitAt && !units.empty())
            unitAt = 0;
        const Json noUnit = Json::object();
        const Json& unit = unitAt ? units[*unitAt] : noUnit;
        const double factor = numberOr(unit, "factorToBase", 1);
        const double quantity = numberOr(item, "quantity", 0);
        if (!(quantity > 0))
            continue;
        const double price = json::toDouble(find(item, "unitPrice"))
                                 .value_or(numberOr(unit, purchase ? "purchasePrice" : "salePrice", 0));

        const double lineTotal = StoreLocalRules::lineTotal(quantity, price);
        const double baseQuantity = quantity * factor;
        Json& product = products.edit(*productAt);
        const double lineCost = purchase ? lineTotal : money(numberOr(product, "averagePurchaseCost", 0) * baseQuantity);

        Json stocks = StoreLocalRules::list(valueOr(product, "warehouseStocks", Json()));
        const std::optional<size_t> entryAt = warehouseId ? stockEntry(stocks, *warehouseId) : std::nullopt;
        const double onHand = entryAt ? numberOr(stocks[*entryAt], "quantity", 0) : 0;
        if (!purchase && !isTrue(item, "allowNegativeStock") && baseQuantity > onHand + StoreLocalRules::kStockSlack)
            throwSaleStockError(product);

        const double movement = purchase ? baseQuantity : -baseQuantity;
        product["stockQuantity"] = round4(numberOr(product, "stockQuantity", 0) + movement);
        moveWarehouseStock(stocks, product, warehouseId, movement);
        product["warehouseStocks"] = std::move(stocks);
        product["syncStatus"] = "pending";

        Json line = Json::object();
        line["id"] = "local:" + newUuid();
        line["productId"] = valueOr(product, "id", nullptr);
        line["productUnitId"] = unitAt ? valueOr(unit, "id", nullptr) : Json(nullptr);
        line["productName"] = valueOr(product, "name", nullptr);
        line["unitName"] = unitAt && hasValue(find(unit, "name")) ? unit["name"] : valueOr(product, "baseUnit", nullptr);
        line["unitFactor"] = factor;
        if (isTrue(item, "manualEntry"))
            line["manualEntry"] = true;
        if (isTrue(item, "allowNegativeStock"))
            line["allowNegativeStock"] = true;
        line["quantity"] = quantity;
        line["baseQuantity"] = baseQuantity;
        line["unitPrice"] = price;
        line["lineTotal"] = lineTotal;
        line["costTotal"] = lineCost;
        line["profitTotal"] = purchase ? 0.0 : money(lineTotal - lineCost);
        lines.push_back(std::move(line));
        lineSum += lineTotal;
        costSum += lineCost;
    }

    // Every check has passed: from here on nothing is refused.
    if (addAutoWarehouse)
        warehouses.push_back(autoWarehouse);
    if (lines.empty())
        return;
    StoreLocalRules::ListChange productChange{products.changedIndexes(), 0, products.addedCount()};
    products.commit();

    const double discount = StoreLocalRules::money(valueOr(op, "discount", 0));
    const double total = std::clamp(money(lineSum - discount), 0.0, std::max(lineSum, 0.0));
    const double paid = std::clamp(money(numberOr(op, "paidAmount", 0)), 0.0, std::max(total, 0.0));
    const double due = money(total - paid);
    std::string paymentStatus = "unpaid";
    if (paid > 0 && paid >= total)
        paymentStatus = "paid";
    else if (paid > 0)
        paymentStatus = "partial";

    std::string warehouseName;
    if (warehouseId) {
        if (const auto at = findIndex(warehouses, [&](const Json& w) { return textEquals(w, "id", *warehouseId); }))
            warehouseName = textOr(warehouses[*at], "name", "");
    }
    std::string partyName;
    if (const std::optional<std::string> name = partyAt ? textOf(parties[*partyAt], "name") : std::nullopt)
        partyName = *name;
    else
        partyName = textOr(op, "partyName", purchase ? "" : "زبون نقدي");

    Json invoice = Json::object();
    invoice["id"] = "local:" + clientRef;
    invoice["clientRef"] = clientRef;
    invoice["syncStatus"] = "pending";
    invoice["invoiceNumber"] = nonBlankText(op, "invoiceNumber").value_or("محلي-" + firstSix(clientRef));
    invoice["type"] = type;
    invoice["warehouseId"] = warehouseId ? Json(*warehouseId) : Json(nullptr);
    invoice["warehouseName"] = warehouseName;
    invoice["partyId"] = textOf(op, "partyId") ? Json(*textOf(op, "partyId")) : Json(nullptr);
    invoice["partyName"] = partyName;
    invoice["status"] = "posted";
    invoice["paymentStatus"] = paymentStatus;
    invoice["paymentMethodId"] = valueOr(op, "paymentMethodId", nullptr);
    invoice["paymentMethodName"] = paid > 0 ? textOr(op, "paymentMethod", "") : std::string();
    invoice["subtotal"] = money(lineSum);
    invoice["discount"] = discount;
    invoice["total"] = total;
    invoice["paidAmount"] = paid;
    invoice["dueAmount"] = due;
    invoice["costTotal"] = money(costSum);
    invoice["profitTotal"] = purchase ? 0.0 : money(total - costSum);
    invoice["notes"] = textOr(op, "notes", "");
    invoice["publicToken"] = "";
    invoice["shareUrl"] = "";
    invoice["createdByUserId"] = textOr(op, "actorUserId", "");
    invoice["cashierName"] = textOr(op, "actorName", "");
    invoice["occurredAt"] = occurredAt;
    invoice["items"] = std::move(lines);
    invoices.insert(invoices.begin(), std::move(invoice));
    if (StoreLocalRules::Changes* changes = reportedChanges()) {
        (*changes)["products"] = std::move(productChange);
        (*changes)["invoices"] = StoreLocalRules::ListChange{{}, 1, 0};
    }

    std::string partyId;
    if (partyAt)
        partyId = idText(parties[*partyAt]);
    if (partyId.empty())
        partyId = textOr(op, "partyId", "");
    if (!partyId.empty() && due > 0)
        bumpPartyBalance(parties, partyId, type, due);
    if (partyAt) {
        const Json party = parties[*partyAt];
        bumpDebtAccount(working, party, total, paid);
    }
}

// ---- payments, stock adjustments, transfers ---------------------------------------------------

void applyPayment(Json& working, const Json& op)
{
    const std::string clientRef = textOf(op, "clientRef").value_or(newUuid());
    Json& payments = working["payments"];
    if (findByRef(payments, clientRef, "local:" + clientRef))
        return;
    Json& invoices = working["invoices"];
    const std::optional<size_t> invoiceAt =
        findByRef(invoices, textOf(op, "invoiceClientRef"), textOf(op, "invoiceId"));

    const double requested = StoreLocalRules::money(valueOr(op, "amount", 0));
    double applied = requested;
    bool touchParty = true;
    std::optional<std::string> invoicePartyId;
    std::string direction = textOr(op, "direction", "in");
    if (invoiceAt) {
        Json& invoice = invoices[*invoiceAt];
        const bool purchase = textEquals(invoice, "type", "purchase");
        direction = purchase ? "out" : "in";
        invoicePartyId = textOf(invoice, "partyId");
        const Json* total = find(invoice, "total");
        if (total && total->is_number()) {
            const double invoiceTotal = total->get<double>();
            const double paidBefore = numberOr(invoice, "paidAmount", 0);
            const double due = std::max(invoiceTotal - paidBefore, 0.0);
            applied = std::min(requested, due);
            const double paid = std::clamp(money(paidBefore + applied), 0.0, std::max(invoiceTotal, 0.0));
            invoice["paidAmount"] = paid;
            invoice["dueAmount"] = money(invoiceTotal - paid);
            invoice["paymentStatus"] = paid > 0 && paid >= invoiceTotal ? "paid" : (paid > 0 ? "partial" : "unpaid");
            invoice["syncStatus"] = "pending";
        } else if (purchase) {
            touchParty = false;
        }
    }

    std::optional<std::string> partyId = textOf(op, "partyId");
    if (!partyId)
        partyId = invoicePartyId;
    Json payment = Json::object();
    payment["id"] = "local:" + clientRef;
    payment["clientRef"] = clientRef;
    payment["syncStatus"] = "pending";
    payment["invoiceId"] = textOf(op, "invoiceId") ? Json(*textOf(op, "invoiceId")) : Json(nullptr);
    payment["partyId"] = partyId ? Json(*partyId) : Json(nullptr);
    payment["direction"] = direction;
    payment["paymentMethodId"] = valueOr(op, "paymentMethodId", nullptr);
    payment["method"] = valueOr(op, "method", "cash");
    payment["amount"] = applied;
    payment["reference"] = valueOr(op, "reference", "");
    payment["notes"] = valueOr(op, "notes", "");
    payment["createdByUserId"] = textOr(op, "actorUserId", "");
    payment["actorName"] = textOr(op, "actorName", "");
    payment["occurredAt"] = textOf(op, "occurredAt").value_or(nowLocalText());
    payments.insert(payments.begin(), std::move(payment));

    if (!touchParty)
        return;
    Json& parties = working["parties"];
    const std::optional<size_t> partyAt = findByRef(parties, textOf(op, "partyClientRef"), partyId);
    if (!partyAt)
        return;
    std::string bumpId = idText(parties[*partyAt]);
    if (!hasValue(find(parties[*partyAt], "id")))
        bumpId = partyId.value_or(std::string());
    bumpPartyPayment(parties, bumpId, direction, applied);
    // An outgoing payment settles what the shop owes a supplier; the linked debt-book account holds
    // what a customer owes the shop, so only money received moves it.
    if (direction == "in") {
        const Json party = parties[*partyAt];
        bumpDebtAccount(working, party, 0, applied);
    }
}

void applyStockAdjustment(Json& working, const Json& op)
{
    Json& products = working["products"];
    const std::optional<size_t> productAt =
        findByRef(products, textOf(op, "productClientRef"), textOf(op, "productId"));
    if (!productAt)
        return;
    const Json& warehouses = working["warehouses"];
    const std::optional<size_t> warehouseAt =
        findByRef(warehouses, textOf(op, "warehouseClientRef"), textOf(op, "warehouseId"));
    if (!warehouseAt)
        return;
    const std::string warehouseId = idText(warehouses[*warehouseAt]);
    if (warehouseId.empty())
        return;

    const Json& current = products[*productAt];
    Json stocks = StoreLocalRules::list(valueOr(current, "warehouseStocks", Json()));
    const std::optional<size_t> entryAt = stockEntry(stocks, warehouseId);
    const double counted = entryAt ? numberOr(stocks[*entryAt], "quantity", 0) : 0;
    const double target = numberOr(op, "targetQuantity", 0);
    const double total = target - counted + numberOr(current, "stockQuantity", 0);
    if (target < 0 || total < -StoreLocalRules::kStockSlack)
        throwAdjustmentError();

    Json product = current;
    if (entryAt)
        stocks[*entryAt]["quantity"] = round4(target);
    else
        stocks.push_back(Json{{"warehouseId", warehouseId},
                              {"quantity", round4(target)},
                              {"minimumStock", numberValue(product, "minimumStock", 0)}});
    product["warehouseStocks"] = std::move(stocks);
    product["stockQuantity"] = round4(total > 0 ? total : 0.0);
    const Json* unitCost = find(op, "unitCost");
    if (unitCost && unitCost->is_number() && unitCost->get<double>() >= 0) {
        const double cost = round4(unitCost->get<double>());
        product["averagePurchaseCost"] = cost;
        Json units = StoreLocalRules::list(valueOr(product, "units", Json()));
        if (const auto baseAt = findIndex(units, [](const Json& unit) { return isTrue(unit, "isBase"); })) {
            units[*baseAt]["purchasePrice"] = cost;
            product["units"] = std::move(units);
        }
    }
    product["syncStatus"] = "pending";
    products[*productAt] = std::move(product);
    if (StoreLocalRules::Changes* changes = reportedChanges())
        (*changes)["products"] = StoreLocalRules::ListChange{{*productAt}, 0, 0};
}

// The warehouse a transfer names: found by its clientRef too, so stock lands under the warehouse's
// current id once the service has confirmed one made offline.
std::optional<std::string> transferWarehouse(const Json& warehouses, const Json& op, std::string_view idKey,
                                             std::string_view refKey)
{
    const std::optional<std::string> id = textOf(op, idKey);
    if (const std::optional<size_t> at = findByRef(warehouses, textOf(op, refKey), id)) {
        if (std::optional<std::string> current = textOf(warehouses[*at], "id"))
            return current;
    }
    return id;
}

void applyTransfer(Json& working, const Json& op)
{
    const Json& warehouses = working["warehouses"];
    const std::optional<std::string> from = transferWarehouse(warehouses, op, "fromWarehouseId", "fromWarehouseClientRef");
    const std::optional<std::string> to = transferWarehouse(warehouses, op, "toWarehouseId", "toWarehouseClientRef");
    StagedRecords products(working["products"]);
    for (const Json& item : StoreLocalRules::list(valueOr(op, "items", Json()))) {
        const std::optional<size_t> productAt =
            products.findByRef(textOf(item, "productClientRef"), textOf(item, "productId"));
        if (!productAt)
            continue;
        Json& product = products.edit(*productAt);
        const Json units = StoreLocalRules::list(valueOr(product, "units", Json()));
        const std::optional<size_t> unitAt = findByRef(units, textOf(item, "unitClientRef"), textOf(item, "productUnitId"));
        const double factor = unitAt ? numberOr(units[*unitAt], "factorToBase", 1) : 1;
        const double quantity = numberOr(item, "quantity", 0) * factor;

        Json stocks = StoreLocalRules::list(valueOr(product, "warehouseStocks", Json()));
        const std::optional<size_t> sourceAt = from ? stockEntry(stocks, *from) : std::nullopt;
        const double available = sourceAt ? numberOr(stocks[*sourceAt], "quantity", 0) : 0;
        if (!(quantity > 0) || quantity > available + StoreLocalRules::kStockSlack)
            throwTransferError(product);
        moveWarehouseStock(stocks, product, from, -quantity);
        moveWarehouseStock(stocks, product, to, quantity);
        product["warehouseStocks"] = std::move(stocks);
        product["syncStatus"] = "pending";
    }
    StoreLocalRules::ListChange productChange{products.changedIndexes(), 0, products.addedCount()};
    products.commit();
    if (StoreLocalRules::Changes* changes = reportedChanges())
        (*changes)["products"] = std::move(productChange);
}

// ---- the dispatcher ---------------------------------------------------------------------------

StoreLocalRules::MaintenanceRule& maintenanceRule()
{
    static StoreLocalRules::MaintenanceRule rule;
    return rule;
}

// What the dispatcher changed before the rule ran, to put back when the rule refuses.
class Undo {
public:
    explicit Undo(Json& snapshot) : snapshot(snapshot) {}
    // Keeps the member as it is now (absent included) before it is replaced.
    void keep(const std::string& key)
    {
        const Json* value = find(snapshot, key);
        saved.emplace_back(key, value ? std::optional<Json>(std::move(snapshot[key])) : std::nullopt);
    }
    void restore()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                snapshot[it->first] = std::move(*it->second);
            else
                snapshot.erase(it->first);
        }
        saved.clear();
    }

private:
    Json& snapshot;
    std::vector<std::pair<std::string, std::optional<Json>>> saved;
};

void runRule(Json& working, const Json& op)
{
    const std::string entity = textOr(op, "entity", "");
    if (entity == "product")
        applyProduct(working, op);
    else if (entity == "workspace")
        applyWorkspace(working, op);
    else if (entity == "party")
        applyParty(working, op);
    else if (entity == "warehouse")
        applyWarehouse(working, op);
    else if (entity == "payment_method")
        applyPaymentMethod(working, op);
    else if (entity == "invoice")
        applyInvoice(working, op);
    else if (entity == "transfer")
        applyTransfer(working, op);
    else if (entity == "stock_adjustment")
        applyStockAdjustment(working, op);
    else if (entity == "payment")
        applyPayment(working, op);
    else if (entity == "maintenance" && maintenanceRule())
        maintenanceRule()(working, op);
}

// Today's date as the summary compares it, and an invoice's date in the same form.
std::string dateOf(const DateTime& value) { return (value.utc ? isoUtc(value.time) : isoLocal(value.time)).substr(0, 10); }

} // namespace

void StoreLocalRules::setMaintenanceRule(MaintenanceRule rule) { maintenanceRule() = std::move(rule); }

Json StoreLocalRules::applyLocalOperation(const Json& snapshot, const Json& operation)
{
    Json working = snapshot.is_object() ? snapshot : Json::object();
    applyLocalOperationInPlace(working, operation);
    return working;
}

void StoreLocalRules::applyLocalOperationInPlace(Json& snapshot, const Json& operation, Changes& changes)
{
    changes.clear();
    Changes found;
    Changes* const outer = reportedChanges();
    reportedChanges() = &found;
    try {
        applyLocalOperationInPlace(snapshot, operation);
    } catch (...) {
        reportedChanges() = outer;
        throw;
    }
    reportedChanges() = outer;
    changes = std::move(found);
}

void StoreLocalRules::applyLocalOperationInPlace(Json& snapshot, const Json& operation)
{
    // What the rule reports is about the lists as it found them; a list replaced here is not.
    std::vector<std::string> replaced;
    if (!snapshot.is_object())
        snapshot = Json::object();
    Undo undo(snapshot);
    if (!hasValue(find(snapshot, "workspace"))) {
        undo.keep("workspace");
        snapshot["workspace"] = defaultWorkspace();
    }
    for (const std::string_view section :
         {"products", "warehouses", "parties", "invoices", "payments", "paymentMethods", "debtBookAccounts"}) {
        const std::string key(section);
        const Json* value = find(snapshot, key);
        if (value && value->is_array() && allObjects(*value))
            continue;
        Json normalized = value ? list(*value) : Json::array();
        replaced.push_back(key);
        undo.keep(key);
        snapshot[key] = std::move(normalized);
    }
    try {
        // The maintenance rule is not ours: what it may change is kept whole in case it refuses.
        if (textOf(operation, "entity") == std::optional<std::string>("maintenance")) {
            const Json products = snapshot["products"];
            const Json* maintenance = find(snapshot, "maintenance");
            const std::optional<Json> keptMaintenance = maintenance ? std::optional<Json>(*maintenance) : std::nullopt;
            try {
                runRule(snapshot, operation);
            } catch (...) {
                snapshot["products"] = products;
                if (keptMaintenance)
                    snapshot["maintenance"] = *keptMaintenance;
                else
                    snapshot.erase("maintenance");
                throw;
            }
        } else {
            runRule(snapshot, operation);
        }
    } catch (...) {
        undo.restore();
        throw;
    }
    snapshot["summary"] = summaryFor(snapshot);
    if (!find(snapshot, "syncedAt"))
        snapshot["syncedAt"] = nullptr;
    if (Changes* changes = reportedChanges()) {
        for (const std::string& key : replaced)
            changes->erase(key);
    }
}

double StoreLocalRules::invoiceSubtotal(const Json& lines)
{
    double sum = 0;
    for (const Json& line : list(lines))
        sum += lineTotal(json::toDouble(find(line, "quantity")).value_or(0),
                         json::toDouble(find(line, "unitPrice")).value_or(0));
    return money(Json(sum));
}

double StoreLocalRules::decimal(const Json& value, int places)
{
    double number = 0;
    if (value.is_number())
        number = value.get<double>();
    else if (!value.is_null())
        number = json::parseDouble(json::text(value)).value_or(0);
    const double factor = std::pow(10.0, places);
    return std::round(number * factor) / factor;
}

Json StoreLocalRules::list(const Json& value)
{
    Json records = Json::array();
    if (!value.is_array())
        return records;
    for (const Json& element : value) {
        if (element.is_object())
            records.push_back(element);
    }
    return records;
}

bool StoreLocalRules::matchesRef(const Json& record, const std::optional<std::string>& clientRef,
                                 const std::optional<std::string>& id)
{
    return (id && textEquals(record, "id", *id)) || (clientRef && textEquals(record, "clientRef", *clientRef));
}

Json StoreLocalRules::summaryFor(const Json& snapshot)
{
    const Json none = Json::array();
    const auto section = [&](std::string_view key) -> const Json& {
        const Json* value = find(snapshot, key);
        return value && value->is_array() ? *value : none;
    };
    std::int64_t productsCount = 0;
    std::int64_t lowStockCount = 0;
    double inventoryValue = 0;
    for (const Json& product : section("products")) {
        if (!product.is_object())
            continue;
        if (!isFalse(product, "isActive"))
            ++productsCount;
        const double minimum = numberOr(product, "minimumStock", 0);
        const double stock = numberOr(product, "stockQuantity", 0);
        if (minimum > 0 && stock <= minimum)
            ++lowStockCount;
        inventoryValue += stock * numberOr(product, "averagePurchaseCost", 0);
    }
    const std::string today = dateOf(Clock::nowLocal());
    double salesToday = 0;
    double profitToday = 0;
    for (const Json& invoice : section("invoices")) {
        if (!invoice.is_object() || !textEquals(invoice, "type", "sale"))
            continue;
        const std::optional<std::string> occurredAt = textOf(invoice, "occurredAt");
        const std::optional<DateTime> when = occurredAt ? parseIso(*occurredAt) : std::nullopt;
        if (!when || dateOf(*when) != today)
            continue;
        salesToday += numberOr(invoice, "total", 0);
        profitToday += numberOr(invoice, "profitTotal", 0);
    }
    double customerDebts = 0;
    double supplierDebts = 0;
    for (const Json& party : section("parties")) {
        if (!party.is_object())
            continue;
        customerDebts += numberOr(party, "receivableBalance", 0);
        supplierDebts += numberOr(party, "payableBalance", 0);
    }
    Json summary = Json::object();
    summary["productsCount"] = productsCount;
    summary["lowStockCount"] = lowStockCount;
    summary["inventoryValue"] = money(inventoryValue);
    summary["salesToday"] = money(salesToday);
    summary["profitToday"] = money(profitToday);
    summary["customerDebts"] = money(customerDebts);
    summary["supplierDebts"] = money(supplierDebts);
    return summary;
}

QString StoreLocalRules::unitName(const QString& code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("piece"), QStringLiteral("حبة")},   {QStringLiteral("carton"), QStringLiteral("كرتونة")},
        {QStringLiteral("bag"), QStringLiteral("كيس")},     {QStringLiteral("pallet"), QStringLiteral("مشطاح")},
        {QStringLiteral("kg"), QStringLiteral("كيلو")},     {QStringLiteral("liter"), QStringLiteral("لتر")},
        {QStringLiteral("box"), QStringLiteral("صندوق")},
    };
    return names.value(code, code);
}

} // namespace pelvora
