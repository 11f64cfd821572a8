#pragma once

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/service/store_management_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace pelvora {

class StoreManagementScreen;

namespace store_import {

// The items of a spreadsheet, one row per item, with their units from a units sheet and their
// stock from the row's quantity or from a warehouse-stocks sheet of the same file.
const SynonymTable& inventorySynonyms();
const SynonymTable& productUnitSynonyms();
const SynonymTable& warehouseStockSynonyms();
QString canonicalInventoryHeader(const QString& title);
QString canonicalProductUnitHeader(const QString& title);
QString canonicalWarehouseStockHeader(const QString& title);

// The keys each sheet's header score counts.
inline const QStringList kInventoryScoringKeys = {QStringLiteral("name"), QStringLiteral("base_unit"),
                                                  QStringLiteral("sale_price")};
inline const QStringList kProductUnitScoringKeys = {
    QStringLiteral("product_ref"), QStringLiteral("product"), QStringLiteral("unit_ref"),
    QStringLiteral("name"),        QStringLiteral("code"),    QStringLiteral("factor"),
    QStringLiteral("is_base"),     QStringLiteral("barcode"), QStringLiteral("sale_price")};
inline const QStringList kWarehouseStockScoringKeys = {QStringLiteral("product_ref"), QStringLiteral("product"),
                                                       QStringLiteral("warehouse_ref"), QStringLiteral("warehouse"),
                                                       QStringLiteral("quantity")};
// The least score of a companion sheet.
inline constexpr int kProductUnitMinimumScore = 5;
inline constexpr int kWarehouseStockMinimumScore = 4;

// The reference of one warehouse-stock adjustment: the same user, product, warehouse and quantity
// always give the same reference, so importing a file again queues nothing new for it.
QString stockImportRef(const QString& userId, const std::optional<QString>& productRef,
                       const std::optional<QString>& warehouseRef, double quantity);

// The first record whose reference equals `ref` (when given) or whose normalised name equals the
// normalised `name` (when given).
std::optional<Json> findByRefOrName(const Json& records, const QString& ref, const QString& name);
// A set-quantity adjustment of the product's stock in the warehouse, counted in `unit`, by the
// run's user.
StoreStockAdjustmentRequest stockAdjustment(const ImportContext& context, QString clientRef, const Json& product,
                                            const Json& unit, const Json& warehouse, double quantity);

// Offered only to users with the store-inventory right (its button, the restore).
QCoro::Task<void> importProducts(QPointer<StoreManagementScreen> screen, ImportOptions options);

} // namespace store_import

} // namespace pelvora
