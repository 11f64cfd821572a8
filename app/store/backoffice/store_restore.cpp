/*
 * Restores a workbook in one run: the user picks and confirms it, the rules choose the sheets, and
 * each sheet with rows goes to its import, awaited before the next one starts. When stock is
 * deferred, two extra passes around the invoice import queue stock adjustments worked out from the
 * screen's snapshot at that moment. Both passes name a product in a warehouse by the same key and
 * share one run id. The screen is held through a guarded pointer because it can go away during an
 * await.
 */
#include "app/store/backoffice/store_restore.h"

#include "app/base/uuid.h"
#include "app/core/app_localizer.h"
#include "app/store/backoffice/invoice_import.h"
#include "app/store/backoffice/party_import.h"
#include "app/store/backoffice/product_import.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_import_flow.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/backoffice/store_spreadsheet_actions.h"
#include "app/store/backoffice/warehouse_import.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/invoice_import_rules.h"

#include <QHash>

#include <algorithm>

namespace pelvora::store_restore {

using store_import::ImportRow;
using store_screen::baseUnitOf;
using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

namespace {

// A sheet that has headers but no rows counts as absent, so its import is not started.
bool hasRows(const std::optional<SpreadsheetTable>& sheet) { return sheet && !sheet->rows.isEmpty(); }

// What an import is handed by the restore: the chosen sheet with the whole workbook, confirmed,
// reloading without synchronising.
store_import::ImportOptions handOver(const SpreadsheetTable& sheet, const QList<std::pair<QString, SpreadsheetTable>>& all)
{
    store_import::ImportOptions options;
    PickedSpreadsheet picked;
    picked.headers = sheet.headers;
    picked.rows = sheet.rows;
    picked.sheets = all;
    options.selectedData = std::move(picked);
    options.confirmed = true;
    options.syncAfter = false;
    return options;
}

// A missing field, or one that does not read as a boolean, counts as false.
bool flag(const Json& record, const char* key) { return json::toBool(json::find(record, key)).value_or(false); }

// A product's or warehouse's part of a target key: its reference, else its id.
QString keyPart(const Json& record)
{
    // Targets::set and soldQuantities must build their keys through this one function, or the seed
    // pass would not find what was sold. A product with reference p1 in a warehouse that has only
    // the id 7 gives "p1|7".
    const QString ref = textOf(record, "clientRef");
    return ref.isEmpty() ? textOf(record, "id") : ref;
}

// The records are held by value, so a target outlives the product and warehouse lists it was found
// in, which are local to stockTargets.
struct Target {
    Json product;
    double quantity = 0;
    Json warehouse;
};

// Targets in first-insertion order; a later target under the same key takes the earlier's place.
class Targets {
public:
    // Quantities under one key are not added up: rows of 5 and then 8 for the same product and
    // warehouse leave one target of 8, standing where the 5 stood.
    void set(const Json& product, const Json& warehouse, double quantity)
    {
        const QString key = keyPart(product) + QLatin1Char('|') + keyPart(warehouse);
        if (const auto at = index.constFind(key); at != index.constEnd()) {
            list[*at].second = Target{product, quantity, warehouse};
            return;
        }
        index.insert(key, list.size());
        list.append({key, Target{product, quantity, warehouse}});
    }
    const QList<std::pair<QString, Target>>& entries() const { return list; }

private:
    // The position in `list` of each key. It stays right because entries are only appended or
    // replaced in place; removing one would shift the positions after it.
    QHash<QString, qsizetype> index;
    QList<std::pair<QString, Target>> list;
};

// None when no warehouse carries the flag; soldQuantities then turns to the first warehouse of the
// list.
std::optional<Json> firstDefault(const Json& warehouses)
{
    for (const Json& warehouse : warehouses)
        if (flag(warehouse, "isDefault"))
            return warehouse;
    return std::nullopt;
}

// Works out the stock each product should have in each warehouse. A stocks sheet, when there is
// one, is the only source, even if none of its rows gives a target. Without it the quantity column
// of the items sheet is used, all of it for the default warehouse.
Targets stockTargets(const Json& snapshot, const SpreadsheetTable& items, const std::optional<SpreadsheetTable>& stocks)
{
    const Json products = listOf(snapshot, "products");
    const Json warehouses = listOf(snapshot, "warehouses");
    Targets targets;
    if (stocks) {
        const QStringList keys = store_import::canonicalKeys(store_import::warehouseStockSynonyms(), stocks->headers);
        for (const QStringList& cells : stocks->rows) {
            const ImportRow row(keys, cells);
            const std::optional<double> quantity = spreadsheet::parseNumber(row.value(QStringLiteral("quantity")));
            // An unreadable or negative quantity drops the row, while 0 is kept: it is a real
            // target that empties the stock.
            if (!quantity || *quantity < 0)
                continue;
            const std::optional<Json> product = store_import::findByRefOrName(
                products, row.value(QStringLiteral("product_ref")), row.value(QStringLiteral("product")));
            // A row naming no known warehouse sets no stock anywhere, as in the items import.
            const std::optional<Json> warehouse = store_import::findByRefOrName(
                warehouses, row.value(QStringLiteral("warehouse_ref")), row.value(QStringLiteral("warehouse")));
            if (product && warehouse)
                targets.set(*product, *warehouse, *quantity);
        }
        return targets;
    }
    const QStringList keys = store_import::canonicalKeys(store_import::inventorySynonyms(), items.headers);
    const std::optional<Json> warehouse = store_screen::defaultWarehouse(snapshot);
    // Without a quantity column, or without a warehouse to put the stock in, there are no targets,
    // and the pass that asked for them queues nothing.
    if (!keys.contains(QStringLiteral("stock_quantity")) || !warehouse)
        return targets;
    for (const QStringList& cells : items.rows) {
        const ImportRow row(keys, cells);
        const std::optional<double> quantity = spreadsheet::parseNumber(row.value(QStringLiteral("stock_quantity")));
        if (!quantity || *quantity < 0)
            continue;
        const std::optional<Json> product = store_import::findByRefOrName(
            products, row.value(QStringLiteral("client_ref")), row.value(QStringLiteral("name")));
        if (product)
            targets.set(*product, *warehouse, *quantity);
    }
    return targets;
}

// What the sale lines of the invoices sheet take out, in base units, by target key.
QHash<QString, double> soldQuantities(const Json& snapshot, const SpreadsheetTable& invoices)
{
    // Unlike the targets, lines under one key are summed here. Sale lines of 2 units with factor
    // 12 and of 3 base units give 2 * 12 + 3 * 1 = 27.
    const Json products = listOf(snapshot, "products");
    const Json warehouses = listOf(snapshot, "warehouses");
    const QStringList keys = store_import::canonicalKeys(invoice_import::invoiceSynonyms(), invoices.headers);
    QHash<QString, double> sold;
    for (const QStringList& cells : invoices.rows) {
        const ImportRow row(keys, cells);
        const QString type = normalizeSearch(row.value(QStringLiteral("type")));
        // The English word has to be the whole normalised cell, while either Arabic word may stand
        // anywhere in it.
        if (type != QLatin1String("sale") && !type.contains(QStringLiteral("بيع")) && !type.contains(QStringLiteral("مبيعات")))
            continue;
        const std::optional<Json> product = store_import::findByRefOrName(
            products, row.value(QStringLiteral("product_ref")), row.value(QStringLiteral("product")));
        const std::optional<double> quantity = spreadsheet::parseNumber(row.value(QStringLiteral("quantity")));
        // Written as a negated comparison so that a quantity that is not a number is dropped too,
        // along with zero and negative ones.
        if (!product || !quantity || !(*quantity > 0))
            continue;

        const Json units = listOf(*product, "units");
        const QString unitRef = row.value(QStringLiteral("unit_ref"));
        const QString unitName = normalizeSearch(row.value(QStringLiteral("unit")));
        // The first unit that fits by reference, name or code is taken. The checks for empty cells
        // matter: without them a row with no unit would match any unit that lacks a reference or a
        // name.
        auto unit = std::find_if(units.begin(), units.end(), [&](const Json& candidate) {
            return (!unitRef.isEmpty() && textOf(candidate, "clientRef") == unitRef)
                   || (!unitName.isEmpty() && (normalizeSearch(textOf(candidate, "name")) == unitName
                                               || normalizeSearch(textOf(candidate, "code")) == unitName));
        });
        // A row whose unit is not found is counted in the product's base unit, and a missing unit
        // or factor counts as 1, so the quantity is then taken as it stands.
        std::optional<Json> chosen = unit != units.end() ? std::optional<Json>(*unit) : baseUnitOf(*product);
        const double factor = chosen ? json::toDouble(json::find(*chosen, "factorToBase")).value_or(1) : 1;

        const QString warehouseName = row.value(QStringLiteral("warehouse"));
        // Here a warehouse that is not named or not known falls back to the default one and then
        // to the first one, so a sale is dropped only when the snapshot has no warehouse at all.
        // stockTargets, in contrast, drops a stock row with an unknown warehouse.
        std::optional<Json> warehouse =
            warehouseName.isEmpty() ? std::nullopt : store_import::findByRefOrName(warehouses, QString(), warehouseName);
        if (!warehouse)
            warehouse = firstDefault(warehouses);
        if (!warehouse && !warehouses.empty())
            warehouse = warehouses.front();
        if (!warehouse)
            continue;
        // The same key form as in Targets::set, since applyRestoredStockSnapshot looks the sum up
        // by the target's key.
        sold[keyPart(*product) + QLatin1Char('|') + keyPart(*warehouse)] += *quantity * factor;
    }
    return sold;
}

} // namespace

// With 10 in the file and sales of 4, the seed pass asks for 14, the replayed sales bring that
// down to 10, and the final pass asks for 10 again. The sheets are taken by value because a
// coroutine's reference parameters could dangle once it has suspended.
QCoro::Task<void> applyRestoredStockSnapshot(QPointer<StoreManagementScreen> screen, QString runId, bool seed,
                                             SpreadsheetTable items, std::optional<SpreadsheetTable> invoices,
                                             std::optional<SpreadsheetTable> warehouseStocks,
                                             bool deferUntilNoPendingInvoices)
{
    if (!screen)
        co_return;
    // The screen is read only here, before the first await; the loop works from this context and
    // so goes on even if the screen is closed meanwhile.
    const store_import::ImportContext context = store_import::contextOf(*screen);
    const Targets targets = stockTargets(context.snapshot, items, warehouseStocks);
    // Empty in the final pass and when there is no invoices sheet. Sales of a product that has no
    // target are left out, as the loop below walks the targets only.
    const QHash<QString, double> sold = seed && invoices ? soldQuantities(context.snapshot, *invoices) : QHash<QString, double>();
    const StoreManagementService store;
    for (const auto& [key, target] : targets.entries()) {
        const std::optional<Json> unit = baseUnitOf(target.product);
        const double quantity = target.quantity + (seed ? sold.value(key, 0) : 0);
        // A version 5 id depends only on its text, so the same user, run, key and pass give the
        // same reference again. The last word keeps the seed and the final adjustment of one key
        // apart; with equal references they could not be told from each other.
        const QString clientRef = uuid::v5Url(QStringLiteral("store-restore-stock:") + context.userId + QLatin1Char(':') + runId
                                              + QLatin1Char(':') + key + QLatin1Char(':')
                                              + (seed ? QStringLiteral("seed") : QStringLiteral("final")));
        StoreStockAdjustmentRequest request =
            store_import::stockAdjustment(context, clientRef, target.product, unit.value_or(Json::object()), target.warehouse, quantity);
        // The purchase price goes along only for users with the profits right; otherwise the
        // request's cost is left as stockAdjustment made it.
        if (unit && context.permissions.canViewStoreProfits())
            request.unitCost = json::toDouble(json::find(*unit, "purchasePrice"));
        request.deferUntilNoPendingInvoices = deferUntilNoPendingInvoices;
        // A refusal ends the restore here, for the caller's error handling.
        co_await store.queueStockAdjustment(context.userId, std::move(request));
    }
}

QCoro::Task<void> restoreStoreWorkbook(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    const AppPermissions permissions = screen->permissions();
    // Checked before the file picker opens, so a user without the right is not asked for a file.
    if (!canImportStoreWorkbook(permissions))
        co_return;
    const AppLocalizer texts = AppLocalizer::of(screen);
    HeaderScore score = storeWorkbookHeaderScore;
    const std::optional<PickedSpreadsheet> picked =
        co_await store_spreadsheet::pickSpreadsheetRows(QPointer<QWidget>(screen.data()), std::move(score));
    if (!picked || !screen)
        co_return;
    const QList<std::pair<QString, SpreadsheetTable>> all = picked->sheets;
    const RestoreSheets sheets = chooseSheets(all, permissions);
    const bool deferStock = defersStock(sheets, permissions);
    // The warehouse stocks sheet is not in this test: a workbook with nothing but stock balances
    // ends here with the message.
    if (!hasRows(sheets.warehouses) && !hasRows(sheets.accounts) && !hasRows(sheets.items) && !hasRows(sheets.invoices)) {
        store_screen::showMessage(QPointer<QWidget>(screen.data()),
                                  texts.text(QStringLiteral("لم أجد أوراقًا قابلة للاستيراد أو لا تسمح صلاحياتك بذلك."),
                                             QStringLiteral("No importable sheets were found, or your permissions do not allow importing them.")));
        co_return;
    }
    const QString title = texts.text(QStringLiteral("استعادة بيانات المحل"), QStringLiteral("Restore store data"));
    const QString label = texts.text(QStringLiteral("بدء الاستعادة"), QStringLiteral("Start restore"));
    const QString message = texts.text(
        QStringLiteral("سيُقرأ المصنف مرة واحدة وتُعالج الأوراق المتاحة بالترتيب وفق صلاحياتك. تُطابق السجلات بالمراجع والرموز والأسماء، وتُتجاوز الفواتير المكررة. عند وجود الفواتير والأرصدة معًا، يعاد تشغيل الفواتير ثم يُضبط المخزون ليطابق الرصيد النهائي في الملف. الأرصدة الافتتاحية للحسابات لا تُنشأ من عمود الرصيد؛ تُعاد الأرصدة من الفواتير والدفعات المستوردة فقط."),
        QStringLiteral("The workbook will be read once and available sheets processed in order under your permissions. Records are matched by references, codes, and names; duplicate invoices are skipped. When both invoices and stock balances are present, invoices replay first and stock is then reset to the final quantities in the file. Account opening balances are not created from balance columns; balances are rebuilt from imported invoices and payments only."));
    const bool go = co_await store_import::confirmImport(screen, false, title, label, message);
    if (!go || !screen)
        co_return;
    // Made once for each confirmed restore and given to both passes. Restoring the same file again
    // gets a new id, and with it new adjustment references.
    const QString runId = uuid::v4();

    if (hasRows(sheets.warehouses)) {
        store_import::ImportOptions options = handOver(*sheets.warehouses, all);
        co_await store_import::importWarehouses(screen, std::move(options));
    }
    if (hasRows(sheets.accounts)) {
        store_import::ImportOptions options = handOver(*sheets.accounts, all);
        co_await store_import::importParties(screen, std::move(options));
    }
    // The passes read the items sheet through its optional, so it has to be present, but it may
    // have no rows: the warehouse stocks sheet can still give targets.
    const bool stockPasses = deferStock && sheets.items;
    if (hasRows(sheets.items)) {
        store_import::ImportOptions options = handOver(*sheets.items, all);
        // Tells the product import that stock is set by the two passes instead.
        options.deferStockAdjustments = deferStock;
        co_await store_import::importProducts(screen, std::move(options));
    }
    // Awaited before the invoices, so that the seed quantities are queued ahead of the sales that
    // draw on them.
    if (stockPasses)
        co_await applyRestoredStockSnapshot(screen, runId, true, *sheets.items, sheets.invoices, sheets.warehouseStocks);
    if (hasRows(sheets.invoices)) {
        store_import::ImportOptions options = handOver(*sheets.invoices, all);
        co_await invoice_import::importInvoicesFile(screen, std::move(options));
    }
    // The last argument holds these adjustments back until no invoice is pending. In the example
    // of 10 and 4, setting 10 before a queued sale of 4 was applied would leave 6.
    if (stockPasses)
        co_await applyRestoredStockSnapshot(screen, runId, false, *sheets.items, sheets.invoices, sheets.warehouseStocks, true);
    // Each import was told not to synchronise, so the whole restore is reloaded and synchronised
    // once, here.
    if (screen)
        co_await screen->showLocalThenSync(true);
}

} // namespace pelvora::store_restore
