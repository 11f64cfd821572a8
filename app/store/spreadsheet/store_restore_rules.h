#pragma once

#include "app/auth/app_permissions.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelvora::store_restore {

// Which sheet of a whole workbook (typically the whole-store export) the restore reads for each
// kind of record, as the user's rights allow.

// Whether the user may restore anything at all.
bool canImportStoreWorkbook(const AppPermissions& permissions);
// The best of the five sheet kinds' scores of a header row.
int storeWorkbookHeaderScore(const QStringList& row);

// The sheet chosen for each kind, among all sheets of the workbook; one sheet may serve several.
struct RestoreSheets {
    std::optional<SpreadsheetTable> warehouses;
    std::optional<SpreadsheetTable> accounts;
    std::optional<SpreadsheetTable> items;
    std::optional<SpreadsheetTable> invoices;
    std::optional<SpreadsheetTable> warehouseStocks;
};
RestoreSheets chooseSheets(const QList<std::pair<QString, SpreadsheetTable>>& sheets, const AppPermissions& permissions);
// The items go in without stock, which the two stock passes set instead.
bool defersStock(const RestoreSheets& sheets, const AppPermissions& permissions);

} // namespace pelvora::store_restore
