#pragma once

#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/store_restore_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace pelvora {

class StoreManagementScreen;

// The whole-workbook restore: one workbook (typically the whole-store export) read once and fed,
// sheet kind by sheet kind and as the user's rights allow, to the imports in a fixed order:
// warehouses, accounts, items, invoices with their payments. With invoices and stock balances
// together, stock is first set to the file's quantities plus what the file's sales take out, the
// invoices replay, and stock is finally set to the file's quantities once no invoice is queued.
namespace store_restore {

// One stock pass over the screen's current snapshot: the seed pass adds what the sale lines of
// the invoices sheet take out; the final pass is held by the service until no invoice is queued.
QCoro::Task<void> applyRestoredStockSnapshot(QPointer<StoreManagementScreen> screen, QString runId, bool seed,
                                             SpreadsheetTable items, std::optional<SpreadsheetTable> invoices,
                                             std::optional<SpreadsheetTable> warehouseStocks,
                                             bool deferUntilNoPendingInvoices = false);

QCoro::Task<void> restoreStoreWorkbook(QPointer<StoreManagementScreen> screen);

} // namespace store_restore

} // namespace pelvora
