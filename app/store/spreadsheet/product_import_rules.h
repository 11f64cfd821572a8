#pragma once

#include "app/base/json.h"
#include "app/store/spreadsheet/store_import_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora::store_import {

// The titles of the items import's three sheets (the items, their units, their stock per
// warehouse) and the references and matching of its rows.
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

} // namespace pelvora::store_import
