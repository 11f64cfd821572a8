/*
 * Reads items from a picked spreadsheet and queues one product request per accepted row, then the
 * stock balances that go with them. importProducts drives the run: it takes the table, resolves
 * the columns, asks for confirmation, and then handles the rows one at a time. Two copies of the
 * store take part: the shown snapshot decides which product a row matches, and the device's copy
 * from storedForChange supplies the values to keep. Units are indexed before the first row because
 * itemUnits looks them up for each item. Rows of a stocks sheet come last, so that they can refer
 * to products queued in the same run.
 */
#include "app/store/backoffice/product_import.h"

#include "app/base/uuid.h"
#include "app/core/app_localizer.h"
#include "app/platform/preferences.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pelvora::store_import {

using store_screen::baseUnitOf;
using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

namespace {

Json text(const QString& value) { return Json(value.toStdString()); }

// A unit without a readable "isBase" value counts as not being the base unit.
bool isBaseUnit(const Json& unit) { return json::toBool(json::find(unit, "isBase")).value_or(false); }

// The unit records of the units sheet, under "ref:" + the item's reference and "name:" + its
// normalised name.
using UnitsIndex = QHash<QString, Json>;

UnitsIndex unitsIndex(const std::optional<SpreadsheetTable>& sheet, bool canViewProfits)
{
    UnitsIndex index;
    // An absent sheet gives an empty index, and itemUnits then falls back on the stored units or
    // on a single base unit.
    if (!sheet)
        return index;
    const QStringList keys = canonicalKeys(productUnitSynonyms(), sheet->headers);
    for (const QStringList& cells : sheet->rows) {
        const ImportRow row(keys, cells);
        if (row.isBlank())
            continue;
        const QString name = row.value(QStringLiteral("name"));
        const QString code = row.value(QStringLiteral("code"));
        const std::optional<double> factor = spreadsheet::parseNumber(row.value(QStringLiteral("factor")));
        // A unit needs a name, a code and a factor above 0. Writing the test as !(factor > 0)
        // refuses NaN as well as 0 and negative numbers. Such rows are left out without being
        // added to the skipped count of the summary.
        if (name.isEmpty() || code.isEmpty() || !factor || !(*factor > 0))
            continue;
        Json unit = Json::object();
        if (const QString ref = row.value(QStringLiteral("unit_ref")); !ref.isEmpty())
            unit["clientRef"] = text(ref);
        unit["name"] = text(name);
        unit["code"] = text(code);
        unit["factorToBase"] = *factor;
        unit["isBase"] = isTrueWord(row.value(QStringLiteral("is_base")));
        unit["barcode"] = text(row.value(QStringLiteral("barcode")));
        // A blank or unreadable sale price becomes 0; the unit itself is kept.
        unit["salePrice"] = spreadsheet::parseNumber(row.value(QStringLiteral("sale_price"))).value_or(0);
        // Without the profits right the column is ignored and the key stays absent, which lets
        // itemUnits fill the price from the item row or from the stored unit.
        if (canViewProfits) {
            const QString purchase = row.value(QStringLiteral("purchase_price"));
            if (!purchase.isEmpty()) {
                const std::optional<double> price = spreadsheet::parseNumber(purchase);
                // A filled cell that does not read as a number stores a null under the key. The
                // later contains() checks in itemUnits treat that as present, whereas a blank cell
                // leaves no key at all.
                unit["purchasePrice"] = price ? Json(*price) : Json();
            }
        }
        // A unit naming both the product's reference and its name is filed under both keys, so an
        // items row can find it either way. The first push_back turns the new null entry into an
        // array.
        if (const QString ref = row.value(QStringLiteral("product_ref")); !ref.isEmpty())
            index[QStringLiteral("ref:") + ref].push_back(unit);
        if (const QString product = row.value(QStringLiteral("product")); !product.isEmpty())
            index[QStringLiteral("name:") + normalizeSearch(product)].push_back(unit);
    }
    return index;
}

// The existing product a row names: by a unit's barcode, else the item code, else the name.
std::optional<Json> matchedProduct(const Json& products, const QString& barcode, const QString& sku, const QString& name)
{
    // Each identifier is tried against all products before the next, weaker one. If the second
    // product has the row's barcode and the first only shares its name, the second is returned. An
    // identifier that matches nothing does not end the search: the next one is tried.
    if (!barcode.isEmpty())
        for (const Json& product : products)
            for (const Json& unit : listOf(product, "units"))
                if (textOf(unit, "barcode").trimmed() == barcode)
                    return product;
    if (!sku.isEmpty())
        for (const Json& product : products)
            if (normalizeSearch(textOf(product, "sku")) == normalizeSearch(sku))
                return product;
    for (const Json& product : products)
        if (normalizeSearch(textOf(product, "name")) == normalizeSearch(name))
            return product;
    return std::nullopt;
}

// The same record in another copy of the store: by reference, else by id.
std::optional<Json> sameRecord(const Json& records, const Json& record)
{
    // The two copies may hold different fields of the record, so only these keys are compared. The
    // isEmpty checks below matter because two records that both lack a reference would otherwise
    // count as the same one.
    const QString ref = textOf(record, "clientRef");
    const QString id = textOf(record, "id");
    for (const Json& candidate : records)
        if ((!ref.isEmpty() && textOf(candidate, "clientRef") == ref) || (!id.isEmpty() && textOf(candidate, "id") == id))
            return candidate;
    return std::nullopt;
}

// One accepted items row. An empty optional means that the cell gave no value, which differs from
// 0: a stock of 0 sets the balance to zero, while an empty stock queues no adjustment.
struct ItemRow {
    QString name;
    // Holds a unit code: itemUnits compares it with the "code" of the listed units and derives the
    // display name from it.
    QString baseUnit;
    std::optional<double> purchasePrice;
    double salePrice = 0;
    std::optional<double> stock;
    std::optional<double> minimumStock;
    QString barcode;
    QString sku;
    QString ref;
};

// The row's values; none for a row to skip.
std::optional<ItemRow> itemRow(const ImportRow& row, bool stocksSheetInUse)
{
    ItemRow item;
    item.name = row.value(QStringLiteral("name"));
    item.baseUnit = row.value(QStringLiteral("base_unit"));
    item.barcode = row.value(QStringLiteral("barcode"));
    item.sku = row.value(QStringLiteral("sku"));
    item.ref = row.value(QStringLiteral("client_ref"));
    // Unlike the prices, an unreadable minimum does not drop the row; it stays empty and
    // importProducts sends 0 for it.
    item.minimumStock = spreadsheet::parseNumber(row.value(QStringLiteral("minimum_stock")));
    if (item.name.isEmpty() || item.baseUnit.isEmpty())
        return std::nullopt;
    // The sale price is the one number a row must have. 0 is accepted; a negative or unreadable
    // price drops the row.
    const std::optional<double> sale = spreadsheet::parseNumber(row.value(QStringLiteral("sale_price")));
    if (!sale || *sale < 0)
        return std::nullopt;
    item.salePrice = *sale;
    // A non-empty price or quantity must read as a number of 0 or more.
    const auto optionalAmount = [&row](const char* key, std::optional<double>* target) {
        const QString cell = row.value(QLatin1String(key));
        if (cell.isEmpty())
            return true;
        *target = spreadsheet::parseNumber(cell);
        // With a quantity of "0" the row passes and stock becomes 0; with "-2" it is refused; a
        // blank cell has already returned true above and leaves the target empty.
        return *target && **target >= 0;
    };
    if (!optionalAmount("purchase_price", &item.purchasePrice))
        return std::nullopt;
    // With a stocks sheet in use the quantity cell is not even read, so a bad value there cannot
    // drop an item whose stock comes from the other sheet.
    if (!stocksSheetInUse && !optionalAmount("stock_quantity", &item.stock))
        return std::nullopt;
    if (stocksSheetInUse)
        item.stock.reset();
    return item;
}

// Detects repeated rows within the file, using the strongest identifier the row has, in the same
// order as matchedProduct. Two rows named "Tea" with barcodes 111 and 222 both pass, while a
// second row with 111 is a repeat whatever its name. The prefix keeps a barcode and an item code
// with the same text apart.
QString identityKey(const ItemRow& item)
{
    if (!item.barcode.isEmpty())
        return QStringLiteral("barcode:") + normalizeSearch(item.barcode);
    if (!item.sku.isEmpty())
        return QStringLiteral("sku:") + normalizeSearch(item.sku);
    return QStringLiteral("name:") + normalizeSearch(item.name);
}

// The stored unit a listed one stands for: by reference, else by code.
const Json* storedUnit(const Json& stored, const Json& unit)
{
    // References are searched through the whole list before codes, so a reference match further
    // down wins over an earlier unit that only shares the code. The returned pointer points into
    // `stored`, which must stay alive and unchanged while it is used.
    const QString ref = textOf(unit, "clientRef");
    for (const Json& candidate : stored)
        if (!ref.isEmpty() && textOf(candidate, "clientRef") == ref)
            return &candidate;
    const QString code = textOf(unit, "code");
    for (const Json& candidate : stored)
        if (textOf(candidate, "code") == code)
            return &candidate;
    return nullptr;
}

// The units sent for an item. `stored` are the matched product's units as the device holds them
// (unredacted), empty for a new item.
Json itemUnits(const ItemRow& item, const UnitsIndex& index, const Json& stored)
{
    // The name is tried when the row has no reference or when no unit was filed under it. A row
    // with a reference can thus still find units that the sheet lists by product name only.
    Json listed = index.value(QStringLiteral("ref:") + item.ref);
    if (item.ref.isEmpty() || listed.empty())
        listed = index.value(QStringLiteral("name:") + normalizeSearch(item.name));

    if (listed.empty() && !stored.empty()) {
        // A file that lists no units for a known item keeps the units it has (an items list
        // carries only the base unit's values), with the row's prices and barcode on the base one.
        Json units = stored;
        for (Json& unit : units)
            if (isBaseUnit(unit)) {
                // Only the first base unit takes the row's values. The sale price is always
                // written, because itemRow demands one; a blank purchase price or barcode leaves
                // the stored value in place.
                unit["salePrice"] = item.salePrice;
                if (item.purchasePrice)
                    unit["purchasePrice"] = *item.purchasePrice;
                if (!item.barcode.isEmpty())
                    unit["barcode"] = text(item.barcode);
                break;
            }
        return units;
    }
    if (listed.empty()) {
        // A new item without listed units gets a single unit built from the row. It is its own
        // base, hence the factor of 1.
        Json unit = Json::object();
        unit["name"] = text(StoreLocalRules::unitName(item.baseUnit));
        unit["code"] = text(item.baseUnit);
        unit["factorToBase"] = 1.0;
        unit["isBase"] = true;
        if (item.purchasePrice)
            unit["purchasePrice"] = *item.purchasePrice;
        unit["salePrice"] = item.salePrice;
        unit["barcode"] = text(item.barcode);
        return Json::array({std::move(unit)});
    }

    Json units = listed;
    // Stock is counted in the base unit, so at least one listed unit has to carry the flag. With
    // none marked, units "box" and "piece" and a row base unit of "piece", the second is flagged;
    // if no code matches, the first unit is.
    if (std::none_of(units.begin(), units.end(), isBaseUnit)) {
        auto base = std::find_if(units.begin(), units.end(),
                                 [&item](const Json& unit) { return textOf(unit, "code") == item.baseUnit; });
        (base == units.end() ? units.front() : *base)["isBase"] = true;
    }
    // The price of the units sheet wins over that of the items row, which only fills a base unit
    // whose price key is absent. This has to run before the stored prices are copied below, or an
    // old price would take the place of the row's.
    if (item.purchasePrice)
        for (Json& unit : units)
            if (isBaseUnit(unit)) {
                if (!unit.contains("purchasePrice"))
                    unit["purchasePrice"] = *item.purchasePrice;
                break;
            }
    // A listed unit the item already has stays the same unit, with its price unless the file gives one.
    for (Json& unit : units)
        if (const Json* known = storedUnit(stored, unit)) {
            // The stored identity replaces any reference the units sheet gave, so that a unit
            // matched by its code is sent under the reference and id it already has.
            for (const char* key : {"id", "clientRef"})
                if (json::hasValue(json::find(*known, key)))
                    unit[key] = (*known)[key];
            // The stored price is the last resort, after the units sheet and the items row. It
            // also keeps the price when the user has no right to see purchase prices.
            if (!unit.contains("purchasePrice") && json::hasValue(json::find(*known, "purchasePrice")))
                unit["purchasePrice"] = (*known)["purchasePrice"];
        }
    return units;
}

std::optional<QString> optionalText(const Json& record, const char* key) { return nonEmptyText(textOf(record, key)); }

// Tallies for the closing summary. One items row can raise two of them, since its product and its
// stock balance are counted separately.
struct Counters {
    int imported = 0;
    int adjusted = 0;
    int skipped = 0;
};

// The device's copy, read strictly for a change built from it: a read that fails (the key cannot be
// had now, the preferences file failed the read) is shown and gives nothing, so the run ends
// instead of matching against an empty copy.
QCoro::Task<std::optional<Json>> storedForChange(QPointer<StoreManagementScreen> screen, QString userId)
{
    // Set by both handlers, since the try block returns on success; the message below can
    // therefore read it without a check. Other exceptions go on to the caller.
    std::optional<QString> failure;
    try {
        co_return co_await StoreManagementService().getSnapshotStrict(userId);
    } catch (const StoreStateError& error) {
        failure = error.message();
    } catch (const platform::PreferencesError&) {
        // The store's own save-failure text: nothing was changed, and a later try may succeed.
        failure = StoreStorage::persistError();
    }
    // The screen may have been closed while the read was awaited; the empty result ends the run in
    // either case.
    if (screen)
        store_screen::showMessage(screen.data(), *failure);
    co_return std::nullopt;
}

// The stock of the warehouse-stocks sheet, after all items: a row the service refuses is skipped;
// false when the device's copy could not be read (shown), which ends the run.
QCoro::Task<bool> queueWarehouseStocks(QPointer<StoreManagementScreen> screen, ImportContext context,
                                       SpreadsheetTable sheet, Counters* counters)
{
    const StoreManagementService store;
    const QStringList keys = canonicalKeys(warehouseStockSynonyms(), sheet.headers);
    for (const QStringList& cells : sheet.rows) {
        const ImportRow row(keys, cells);
        if (row.isBlank())
            continue;
        const std::optional<double> quantity = spreadsheet::parseNumber(row.value(QStringLiteral("quantity")));
        if (!quantity || *quantity < 0) {
            ++counters->skipped;
            continue;
        }
        // The copy is read again for each row, so a row is matched against the state left by the
        // products and adjustments queued before it. The read stays outside the try below: its
        // failure ends the run instead of counting as one skipped row.
        const std::optional<Json> read = co_await storedForChange(screen, context.userId);
        if (!read)
            co_return false;
        const Json& working = *read;
        try {
            const std::optional<Json> product = findByRefOrName(listOf(working, "products"), row.value(QStringLiteral("product_ref")),
                                                            row.value(QStringLiteral("product")));
            const std::optional<Json> warehouse = findByRefOrName(listOf(working, "warehouses"), row.value(QStringLiteral("warehouse_ref")),
                                                              row.value(QStringLiteral("warehouse")));
            // The sheet's quantity is taken in the product's base unit, so a product without one
            // cannot be adjusted and its row is skipped.
            const std::optional<Json> unit = product ? baseUnitOf(*product) : std::nullopt;
            if (!product || !warehouse || !unit) {
                ++counters->skipped;
                continue;
            }
            // The reference is made from the user, the product, the warehouse and the quantity,
            // not from a fresh uuid as for the quantities of the items sheet.
            const QString ref = stockImportRef(context.userId, optionalText(*product, "clientRef"),
                                               optionalText(*warehouse, "clientRef"), *quantity);
            StoreStockAdjustmentRequest request = stockAdjustment(context, ref, *product, *unit, *warehouse, *quantity);
            // The cost is the base unit's stored purchase price, and is attached only if the user
            // may see purchase prices.
            if (context.permissions.canViewStoreProfits())
                request.unitCost = json::toDouble(json::find(*unit, "purchasePrice"));
            co_await store.queueStockAdjustment(context.userId, std::move(request));
            ++counters->adjusted;
        } catch (...) {
            // Whatever the lookups, the request or the queueing throw costs this row alone.
            // `adjusted` is raised only after the queueing has returned, so a refused row is not
            // counted twice.
            ++counters->skipped;
        }
    }
    co_return true;
}

ImportSetup productSetup(const AppLocalizer& texts)
{
    ImportSetup setup;
    setup.synonyms = inventorySynonyms();
    setup.scoringKeys = kInventoryScoringKeys;
    setup.requiredKeys = kInventoryScoringKeys;
    setup.requiredLabels = [](const AppLocalizer& texts) {
        return QStringList{texts.text(QStringLiteral("اسم الصنف"), QStringLiteral("Item name")),
                           texts.text(QStringLiteral("الوحدة الأساسية"), QStringLiteral("Base unit")),
                           texts.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price"))};
    };
    setup.mappingTitle = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("مطابقة أعمدة الأصناف"), QStringLiteral("Match item columns")); };
    setup.emptyMessage = texts.text(QStringLiteral("ملف الاستيراد فارغ."), QStringLiteral("The import file is empty."));
    setup.confirmTitle = texts.text(QStringLiteral("استيراد الأصناف"), QStringLiteral("Import products"));
    setup.confirmLabel = setup.confirmTitle;
    // The lambda keeps its own copy of `texts`, so it does not depend on how long the caller's
    // reference lives.
    setup.confirmMessage = [texts](qsizetype rows) {
        return texts.text(QStringLiteral("سيتم استيراد أو تحديث ما يصل إلى %1 صنف. المطابقة بالباركود ثم الرمز ثم الاسم. إذا احتوى الملف على عمود الكمية الحالية فسيُضبط رصيد كل صنف في المخزن الافتراضي. عند استيراد الحركات، أدخل فواتير ما بعد تاريخ هذا الرصيد فقط لتجنب تكرار المخزون."),
                          QStringLiteral("Up to %1 products will be imported or updated. Matching uses barcode, item code, then name. If the file has a current quantity column, it sets the default warehouse balance. When importing transactions too, include only invoices after that balance date to avoid duplicating stock."))
            .arg(rows);
    };
    return setup;
}

} // namespace

// Sends both the reference and the id of each record where it has them, and leaves empty ones
// unset. The cost is not filled in here; both callers add it according to their own source.
StoreStockAdjustmentRequest stockAdjustment(const ImportContext& context, QString clientRef, const Json& product,
                                       const Json& unit, const Json& warehouse, double quantity)
{
    StoreStockAdjustmentRequest request;
    request.actorUserId = context.userId;
    request.actorName = context.actorName;
    request.clientRef = std::move(clientRef);
    request.productClientRef = optionalText(product, "clientRef");
    request.productId = optionalText(product, "id");
    request.targetQuantity = quantity;
    request.productUnitId = optionalText(unit, "id");
    request.unitClientRef = optionalText(unit, "clientRef");
    request.warehouseClientRef = optionalText(warehouse, "clientRef");
    request.warehouseId = optionalText(warehouse, "id");
    return request;
}

QCoro::Task<void> importProducts(QPointer<StoreManagementScreen> screen, ImportOptions options)
{
    if (!screen)
        co_return;
    // Texts and rights are taken before the first co_await, while the screen is known to exist.
    // After each wait for the user the pointer is checked again, since the screen may have been
    // closed meanwhile.
    const AppLocalizer texts = AppLocalizer::of(screen);
    const bool canViewProfits = screen->permissions().canViewStoreProfits();
    HeaderScore score = headerScore(inventorySynonyms(), kInventoryScoringKeys);
    std::optional<PickedSpreadsheet> table = co_await takeTable(screen, std::move(options.selectedData), std::move(score));
    if (!table || !screen)
        co_return;
    ImportSetup setup = productSetup(texts);
    if (reportEmpty(screen, *table, setup.emptyMessage))
        co_return;
    std::optional<QStringList> keys = co_await resolveKeys(screen, *table, setup.synonyms, setup.requiredKeys,
                                                           setup.requiredLabels, setup.mappingTitle);
    if (!keys || !screen)
        co_return;

    const std::optional<SpreadsheetTable> unitsSheet =
        spreadsheet::bestSheet(table->sheets, headerScore(productUnitSynonyms(), kProductUnitScoringKeys), kProductUnitMinimumScore);
    const std::optional<SpreadsheetTable> stocksSheet = spreadsheet::bestSheet(
        table->sheets, headerScore(warehouseStockSynonyms(), kWarehouseStockScoringKeys), kWarehouseStockMinimumScore);
    const UnitsIndex index = unitsIndex(unitsSheet, canViewProfits);

    const QString message = setup.confirmMessage(nonBlankRowCount(table->rows));
    const bool go = co_await confirmImport(screen, options.confirmed, setup.confirmTitle, setup.confirmLabel, message);
    if (!go || !screen)
        co_return;

    // Taken after the confirmation, so the run works with the rights and the snapshot of that
    // moment. From here on the loop uses these copies, not the screen, and closing the screen does
    // not stop it.
    const ImportContext context = contextOf(*screen);
    const bool syncAfter = options.syncAfter;
    const bool deferStock = options.deferStockAdjustments;
    const std::optional<Json> defaultWarehouse = store_screen::defaultWarehouse(context.snapshot);
    const Json shownProducts = listOf(context.snapshot, "products");
    const StoreManagementService store;
    // The device's own copy, unredacted: a matched item keeps what the shown copy hides from staff.
    const std::optional<Json> stored = co_await storedForChange(screen, context.userId);
    if (!stored)
        co_return;
    // Read once, before anything is queued: rows are compared with the store as it was at the
    // start, and repeats within the file are caught by `seen`.
    const Json storedProducts = listOf(*stored, "products");

    Counters counters;
    QSet<QString> seen;
    for (const QStringList& cells : table->rows) {
        const ImportRow row(*keys, cells);
        if (row.isBlank())
            continue;
        const std::optional<ItemRow> item = itemRow(row, stocksSheet.has_value());
        // A refused row is not entered in `seen`, so a later, valid row for the same item is still
        // imported.
        if (!item || seen.contains(identityKey(*item))) {
            ++counters.skipped;
            continue;
        }
        seen.insert(identityKey(*item));

        const std::optional<Json> existing = matchedProduct(shownProducts, item->barcode, item->sku, item->name);
        // The match is made on the shown copy and then carried over to the device's copy. If the
        // device holds no such record, the units are built as for a new item.
        const std::optional<Json> storedItem = existing ? sameRecord(storedProducts, *existing) : std::nullopt;
        StoreProductRequest request;
        // A known item keeps its reference, which makes the request an update. Otherwise the
        // file's reference is used, and only without that a new uuid.
        request.clientRef = existing ? textOf(*existing, "clientRef") : QString();
        if (request.clientRef.isEmpty())
            request.clientRef = item->ref.isEmpty() ? uuid::v4() : item->ref;
        request.name = item->name;
        request.baseUnit = item->baseUnit;
        request.sku = nonEmptyText(item->sku);
        request.units = itemUnits(*item, index, storedItem ? listOf(*storedItem, "units") : Json::array());
        request.minimumStock = item->minimumStock.value_or(0);
        request.defaultSalePrice = item->salePrice;
        if (existing) {
            request.serverId = serverIdOf(*existing);
            // The storefront is set on the item's form, not in a file: a known item keeps it.
            const Json& flags = storedItem ? *storedItem : *existing;
            request.publicVisible = json::toBool(json::find(flags, "publicVisible")).value_or(false);
            request.publicAllowOnlineSale = json::toBool(json::find(flags, "publicAllowOnlineSale")).value_or(false);
            request.publicMaxQuantity = json::toDouble(json::find(flags, "publicMaxQuantity"));
        }
        // Copied before the request is moved away below, because the stock step needs the
        // reference to find the product again.
        const QString clientRef = request.clientRef;
        // A refusal of the service ends the run here, for the caller's error handling.
        co_await store.queueProduct(context.userId, std::move(request));
        ++counters.imported;

        // No adjustment is queued here if the row gave no quantity, if the stocks sheet supplies
        // the balances, or if the caller asked for stock to be deferred.
        if (!item->stock || stocksSheet || deferStock)
            continue;
        if (!defaultWarehouse) {
            // The product itself is already queued and counted; only its balance is skipped. One
            // such row reports 1 imported, 0 adjusted and 1 skipped.
            ++counters.skipped;
            continue;
        }
        // A fresh read is needed because `stored` was taken before this product was queued and
        // does not hold a new item or its unit.
        const std::optional<Json> working = co_await storedForChange(screen, context.userId);
        if (!working)
            co_return;
        // The empty name leaves the lookup to the reference alone, so another product of the same
        // name is not picked.
        const std::optional<Json> product = findByRefOrName(listOf(*working, "products"), clientRef, QString());
        const std::optional<Json> unit = product ? baseUnitOf(*product) : std::nullopt;
        if (!product || !unit) {
            ++counters.skipped;
            continue;
        }
        StoreStockAdjustmentRequest opening = stockAdjustment(context, uuid::v4(), *product, *unit, *defaultWarehouse, *item->stock);
        opening.unitCost = item->purchasePrice;
        co_await store.queueStockAdjustment(context.userId, std::move(opening));
        ++counters.adjusted;
    }
    if (stocksSheet && !deferStock) {
        const bool read = co_await queueWarehouseStocks(screen, context, *stocksSheet, &counters);
        // The failed read has already shown its message, so the run stops here without a summary.
        // Products queued by the loop are not withdrawn.
        if (!read)
            co_return;
    }

    QString summary = texts.text(QStringLiteral("تم استيراد %1 صنف، وضبط رصيد %2 صنف"), QStringLiteral("Imported %1 items and adjusted stock for %2"))
                          .arg(counters.imported)
                          .arg(counters.adjusted);
    if (counters.skipped > 0)
        summary += texts.text(QStringLiteral("، وتجاوز %1 صف أو رصيد"), QStringLiteral("; skipped %1 rows or stock balances")).arg(counters.skipped);
    // Added last because the part about skipped rows is optional.
    summary += QLatin1Char('.');
    co_await finishImport(screen, counters.imported > 0, syncAfter, summary);
}

} // namespace pelvora::store_import
