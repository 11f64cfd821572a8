#pragma once

// The items of the store benchmarks' shops.
#include "app/base/json.h"

#include <string>

namespace pelvora::bench {

inline std::string numbered(const char* prefix, int n) { return std::string(prefix) + std::to_string(n); }

// Item `j`: id 1000 + j, a piece (its base unit, id 50000 + 2j, with a barcode) and a carton of 12,
// 100,000 in stock in the warehouse "w1".
inline Json shopProduct(int j)
{
    return Json{{"id", 1000 + j},
                {"name", numbered("صنف رقم ", j)},
                {"sku", numbered("SKU-", j)},
                {"baseUnit", "piece"},
                {"stockQuantity", 100000},
                {"minimumStock", 5},
                {"averagePurchaseCost", 2.5 + j % 7},
                {"defaultSalePrice", 4.0 + j % 9},
                {"isActive", true},
                {"units",
                 {{{"id", 50000 + 2 * j}, {"name", "حبة"}, {"code", "piece"}, {"factorToBase", 1},
                   {"barcode", numbered("629", 1000000 + j)}, {"purchasePrice", 2.5}, {"salePrice", 4.0}, {"isBase", true}},
                  {{"id", 50001 + 2 * j}, {"name", "كرتونة"}, {"code", "carton"}, {"factorToBase", 12},
                   {"barcode", nullptr}, {"purchasePrice", 30.0}, {"salePrice", 45.0}, {"isBase", false}}}},
                {"warehouseStocks", {{{"warehouseId", "w1"}, {"quantity", 100000}}}}};
}

} // namespace pelvora::bench
