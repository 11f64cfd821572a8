#pragma once

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/spreadsheet/warehouse_import_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace pelvora {

class StoreManagementScreen;

namespace store_import {

// The warehouses of a spreadsheet: one warehouse upsert per named row, matched to the store's
// warehouses by reference, code, then name. Needs the store-inventory right; without it nothing
// happens.
QCoro::Task<void> importWarehouses(QPointer<StoreManagementScreen> screen, ImportOptions options);

} // namespace store_import

} // namespace pelvora
