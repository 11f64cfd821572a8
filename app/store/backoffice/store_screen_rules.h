#pragma once

#include "app/base/json.h"
#include "app/store/service/store_records.h"

#include <QHash>
#include <QString>

#include <optional>

namespace pelvora::store_screen {

// The rules every tab, dialog and import of the store screen shares. Each reads the (redacted)
// snapshot it is given and changes nothing.

// The snapshot's "summary" when it is an object, else an empty object.
Json summaryOf(const Json& snapshot);

// The store's money text: two decimals of the exact binary value, an exact tie away from zero,
// no grouping, then " ₪". None counts as 0.
QString money(std::optional<double> value);
QString money(const Json* value);

// The normalised candidate contains the normalised query.
bool searchMatches(const QString& candidate, const QString& query);

// Made on this device and not yet synchronised: an id starting with "local:" or a pending status.
bool isLocalRecord(const Json& record);
// The same English words in both languages.
QString syncLabel(const Json& record);

// ---- Stock ----
double productStock(const Json& product);
double productMinimumStock(const Json& product);
Json outOfStockProducts(const Json& snapshot);
Json lowStockProducts(const Json& snapshot);
// Out of stock and low, by stock ascending, equal stocks by name.
Json stockAlerts(const Json& snapshot);
// The product's stock in one warehouse; its total without a warehouse or without per-warehouse
// entries.
double availableStockForWarehouse(const Json& product, const std::optional<QString>& warehouseId);

// Inventory stock filters: none lists every product.
inline const QString kFilterAll = QStringLiteral("all");
inline const QString kFilterOut = QStringLiteral("out");
inline const QString kFilterLow = QStringLiteral("low");

// ---- Warehouses ----
struct WarehouseFigures {
    int stockedItems = 0; // products with a non-zero entry for the warehouse
    double stockValue = 0; // quantity there times average purchase cost
};
// Every warehouse's figures, by its id, in one pass over the products.
QHash<QString, WarehouseFigures> warehouseFigures(const Json& snapshot);

// The form's rule of a stock transfer: an item, two different warehouses, a quantity above 0.
bool transferSubmittable(bool itemChosen, const std::optional<QString>& from, const std::optional<QString>& to,
                         const QString& quantityText);
// The base unit of a product, else its first unit; none without units.
std::optional<Json> baseUnitOf(const Json& product);

} // namespace pelvora::store_screen
