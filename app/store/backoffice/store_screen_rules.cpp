/*
 * Answers the store screen's questions about money text, sync state, stock levels, warehouses and
 * units from the JSON records it is given. The functions keep no state, so they can be called in
 * any order. Stock lists walk the products in place and copy only the records they return, and the
 * alerts and the two stock lists rest on the same stockHealth judgement.
 */
#include "app/store/backoffice/store_screen_rules.h"

#include "app/base/number_text.h"
#include "app/store/backoffice/store_backoffice_rules.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace pelvora::store_screen {

Json summaryOf(const Json& snapshot)
{
    const Json* summary = json::find(snapshot, "summary");
    return summary && summary->is_object() ? *summary : Json::object();
}

QString money(std::optional<double> value)
{
    return QString::fromStdString(fixedDecimals(value.value_or(0), 2)) + QStringLiteral(" ₪");
}

QString money(const Json* value) { return money(json::toDouble(value)); }

bool searchMatches(const QString& candidate, const QString& query)
{
    // A query that normalises to nothing matches every candidate, since any text contains the
    // empty one.
    return normalizeSearch(candidate).contains(normalizeSearch(query));
}

bool isLocalRecord(const Json& record)
{
    return textOf(record, "id").startsWith(QLatin1String("local:")) || textOf(record, "syncStatus") == QLatin1String("pending");
}

QString syncLabel(const Json& record)
{
    return isLocalRecord(record) ? QStringLiteral("Local - pending sync") : QStringLiteral("Synced");
}

double productStock(const Json& product) { return numberOf(product, "stockQuantity"); }

double productMinimumStock(const Json& product) { return numberOf(product, "minimumStock"); }

namespace {

bool isOut(const Json& product) { return stockHealth(product) == StockHealth::Out; }

bool isLow(const Json& product) { return stockHealth(product) == StockHealth::Low; }

// The products the rule picks, copied; the others are only read in place.
Json productsWhere(const Json& snapshot, bool (*rule)(const Json&))
{
    Json chosen = Json::array();
    for (const Json& product : recordsOf(snapshot, "products"))
        if (rule(product))
            chosen.push_back(product);
    return chosen;
}

} // namespace

Json outOfStockProducts(const Json& snapshot) { return productsWhere(snapshot, isOut); }

Json lowStockProducts(const Json& snapshot) { return productsWhere(snapshot, isLow); }

Json stockAlerts(const Json& snapshot)
{
    // Points into the snapshot, so the sort moves small entries and not whole records. The
    // snapshot must stay unchanged until the records are copied into the list at the end.
    struct Alert {
        const Json* product;
        double stock;
        QString name;
    };
    // Out of stock first, then low: the order equal stocks and names keep. One walk, in place.
    std::vector<Alert> alerts, low;
    for (const Json& product : recordsOf(snapshot, "products")) {
        const StockHealth health = stockHealth(product);
        if (health != StockHealth::InStock)
            (health == StockHealth::Out ? alerts : low).push_back({&product, productStock(product), textOf(product, "name")});
    }
    alerts.insert(alerts.end(), low.begin(), low.end());
    std::stable_sort(alerts.begin(), alerts.end(), [](const Alert& a, const Alert& b) {
        if (a.stock != b.stock)
            return a.stock < b.stock;
        // Names compare by character code, not by the alphabetical order of a language.
        return a.name < b.name;
    });
    Json list = Json::array();
    for (const Alert& alert : alerts)
        list.push_back(*alert.product);
    return list;
}

double availableStockForWarehouse(const Json& product, const std::optional<QString>& warehouseId)
{
    if (!warehouseId)
        return productStock(product);
    const Records entries = recordsOf(product, "warehouseStocks");
    if (entries.empty())
        return productStock(product);
    // Once a product has entries, a warehouse missing from them holds 0, not the total: with a
    // single entry of 5 for warehouse A, asking for B gives 0.
    for (const Json& entry : entries)
        if (textOf(entry, "warehouseId") == *warehouseId)
            return numberOf(entry, "quantity");
    return 0;
}

QHash<QString, WarehouseFigures> warehouseFigures(const Json& snapshot)
{
    QHash<QString, WarehouseFigures> figures;
    // Cleared for each product, as it only guards against a second entry for the same warehouse
    // within one product. Taking the first entry agrees with availableStockForWarehouse.
    QSet<QString> counted;
    for (const Json& product : recordsOf(snapshot, "products")) {
        counted.clear();
        const double cost = numberOf(product, "averagePurchaseCost");
        for (const Json& entry : recordsOf(product, "warehouseStocks")) {
            // A product's first entry for a warehouse is its stock there.
            const QString id = textOf(entry, "warehouseId");
            if (counted.contains(id))
                continue;
            counted.insert(id);
            const double quantity = numberOf(entry, "quantity");
            // Creates the warehouse's figures on first sight, so one with only zero entries is
            // present with zeros, while one no product mentions is absent from the result. A
            // quantity of 4 at a cost of 2.5 adds one item and a value of 10.
            WarehouseFigures& shown = figures[id];
            if (quantity != 0)
                ++shown.stockedItems;
            shown.stockValue += quantity * cost;
        }
    }
    return figures;
}

bool transferSubmittable(bool itemChosen, const std::optional<QString>& from, const std::optional<QString>& to,
                         const QString& quantityText)
{
    // Text that does not parse as a number counts as 0 and so is refused.
    return itemChosen && from && to && !from->isEmpty() && !to->isEmpty() && *from != *to &&
           json::parseDouble(quantityText).value_or(0) > 0;
}

std::optional<Json> baseUnitOf(const Json& product)
{
    const Records units = recordsOf(product, "units");
    // The first unit marked as base wins if several are.
    for (const Json& unit : units)
        if (json::toBool(json::find(unit, "isBase")).value_or(false))
            return unit;
    if (!units.empty())
        return *units.begin();
    return std::nullopt;
}

} // namespace pelvora::store_screen
