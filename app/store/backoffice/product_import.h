#pragma once

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/product_import_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace pelvora {

class StoreManagementScreen;

namespace store_import {

// A set-quantity adjustment of the product's stock in the warehouse, counted in `unit`, by the
// run's user.
StoreStockAdjustmentRequest stockAdjustment(const ImportContext& context, QString clientRef, const Json& product,
                                            const Json& unit, const Json& warehouse, double quantity);

// The items of a spreadsheet, one row per item, with their units from a units sheet and their
// stock from the row's quantity or from a warehouse-stocks sheet of the same file. Offered only
// to users with the store-inventory right (its button, the restore).
QCoro::Task<void> importProducts(QPointer<StoreManagementScreen> screen, ImportOptions options);

} // namespace store_import

} // namespace pelvora
