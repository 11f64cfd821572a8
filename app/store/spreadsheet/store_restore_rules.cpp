/*
 * Decides which sheets of a workbook a restore reads, by scoring header rows against five kinds of
 * sheet. Each kind pairs a synonym table with the keys that count and a minimum score, and both
 * the workbook score and the choice of sheets are built from these same kinds. chooseSheets
 * searches for just the kinds the rights allow, and defersStock then works on its result.
 */
#include "app/store/spreadsheet/store_restore_rules.h"

#include "app/store/spreadsheet/invoice_import_rules.h"
#include "app/store/spreadsheet/party_import_rules.h"
#include "app/store/spreadsheet/product_import_rules.h"
#include "app/store/spreadsheet/warehouse_import_rules.h"

#include <algorithm>

namespace pelvora::store_restore {

using store_import::SynonymTable;

namespace {

// The synonyms are held by reference, so the table must outlive the kind; headerScore copies it,
// so a finished score no longer needs either.
struct SheetKind {
    const SynonymTable& synonyms;
    QStringList counted;
    int minimum;
};

SheetKind warehousesKind() { return {store_import::warehouseSynonyms(), {"name", "code", "client_ref"}, 2}; }
SheetKind accountsKind() { return {store_import::partySynonyms(), {"name", "type"}, 2}; }
SheetKind itemsKind() { return {store_import::inventorySynonyms(), store_import::kInventoryScoringKeys, 3}; }
SheetKind invoicesKind() { return {invoice_import::invoiceSynonyms(), invoice_import::requiredInvoiceKeys(), 4}; }
SheetKind stocksKind()
{
    return {store_import::warehouseStockSynonyms(), store_import::kWarehouseStockScoringKeys, 4};
}

std::optional<SpreadsheetTable> best(const QList<std::pair<QString, SpreadsheetTable>>& sheets, const SheetKind& kind)
{
    return spreadsheet::bestSheet(sheets, store_import::headerScore(kind.synonyms, kind.counted), kind.minimum);
}

} // namespace

bool canImportStoreWorkbook(const AppPermissions& permissions)
{
    return permissions.canManageStoreInventory() || permissions.canManageStoreDebts() || permissions.canCreateStoreSales()
           || permissions.canCreateStorePurchases();
}

int storeWorkbookHeaderScore(const QStringList& row)
{
    // Built on the first call and kept, so the synonyms of the five kinds are normalised once and
    // not for each row scored.
    static const QList<HeaderScore> scores = [] {
        QList<HeaderScore> made;
        for (const SheetKind& kind : {warehousesKind(), accountsKind(), itemsKind(), invoicesKind(), stocksKind()})
            made.append(store_import::headerScore(kind.synonyms, kind.counted));
        return made;
    }();
    int score = 0;
    // The highest score is taken, not the sum: a row scoring 2 as accounts and 3 as items gives 3,
    // so titles shared by several kinds are not added up.
    for (const HeaderScore& kindScore : scores)
        score = std::max(score, kindScore(row));
    return score;
}

RestoreSheets chooseSheets(const QList<std::pair<QString, SpreadsheetTable>>& sheets, const AppPermissions& permissions)
{
    RestoreSheets chosen;
    // A kind whose right is missing is not searched for and stays none, which later steps can't
    // tell from a workbook without such a sheet.
    const bool inventory = permissions.canManageStoreInventory();
    if (inventory) {
        chosen.warehouses = best(sheets, warehousesKind());
        chosen.items = best(sheets, itemsKind());
        chosen.warehouseStocks = best(sheets, stocksKind());
    }
    if (permissions.canManageStoreDebts())
        chosen.accounts = best(sheets, accountsKind());
    if (permissions.canCreateStoreSales() || permissions.canCreateStorePurchases())
        chosen.invoices = best(sheets, invoicesKind());
    return chosen;
}

bool defersStock(const RestoreSheets& sheets, const AppPermissions& permissions)
{
    // Without an invoices sheet, or without the right to manage inventory, the items keep their
    // own stock. The sheet is none also when the user may create neither sales nor purchases.
    if (!sheets.invoices || !permissions.canManageStoreInventory())
        return false;
    if (sheets.warehouseStocks)
        return true;
    // With no warehouse stocks sheet, stock is deferred only if the items sheet has a column for
    // it; an items sheet with just names and prices gives false.
    return sheets.items
           && store_import::canonicalKeys(store_import::inventorySynonyms(), sheets.items->headers).contains(QStringLiteral("stock_quantity"));
}

} // namespace pelvora::store_restore
