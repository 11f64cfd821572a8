#include "app/store/backoffice/store_screen_rules.h"

#include "app/base/number_text.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/service/store_local_rules.h"


#include <algorithm>
#include <vector>

namespace pelvora::store_screen {

QString textOf(const Json& record, const char* key) { return json::qtext(json::find(record, key)).value_or(QString()); }

double numberOf(const Json& record, const char* key) { return json::toDouble(json::find(record, key)).value_or(0); }

Json listOf(const Json& snapshot, const char* key)
{
    const Json* value = json::find(snapshot, key);
    return value ? StoreLocalRules::list(*value) : Json::array();
}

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

QString normalizeSearch(const QString& text)
{
    QString key = text.trimmed().toLower();
    QString out;
    out.reserve(key.size());
    // One pass, no regular expression: the invoice search prepares the texts of every product.
    bool inSpace = false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x064B && u <= 0x065F)
            continue;
        // A run of white space of any kind becomes one space: a name pasted from a spreadsheet often
        // holds a no-break or thin space where the stored one has a plain one.
        if (c.isSpace()) {
            if (!inSpace)
                out.append(QLatin1Char(' '));
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (u == u'أ' || u == u'إ' || u == u'آ')
            out.append(QChar(u'ا'));
        else if (u == u'ة')
            out.append(QChar(u'ه'));
        else
            out.append(c);
    }
    return out;
}

bool searchMatches(const QString& candidate, const QString& query)
{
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

Json productsWhere(const Json& snapshot, bool (*rule)(const Json&))
{
    Json chosen = Json::array();
    for (const Json& product : listOf(snapshot, "products"))
        if (rule(product))
            chosen.push_back(product);
    return chosen;
}

} // namespace

Json outOfStockProducts(const Json& snapshot) { return productsWhere(snapshot, isOut); }

Json lowStockProducts(const Json& snapshot) { return productsWhere(snapshot, isLow); }

Json stockAlerts(const Json& snapshot)
{
    std::vector<Json> alerts;
    for (const Json& product : outOfStockProducts(snapshot))
        alerts.push_back(product);
    for (const Json& product : lowStockProducts(snapshot))
        alerts.push_back(product);
    std::stable_sort(alerts.begin(), alerts.end(), [](const Json& a, const Json& b) {
        const double sa = productStock(a), sb = productStock(b);
        if (sa != sb)
            return sa < sb;
        return textOf(a, "name") < textOf(b, "name");
    });
    Json list = Json::array();
    for (Json& product : alerts)
        list.push_back(std::move(product));
    return list;
}

double availableStockForWarehouse(const Json& product, const std::optional<QString>& warehouseId)
{
    if (!warehouseId)
        return productStock(product);
    const Json entries = listOf(product, "warehouseStocks");
    if (entries.empty())
        return productStock(product);
    for (const Json& entry : entries)
        if (textOf(entry, "warehouseId") == *warehouseId)
            return numberOf(entry, "quantity");
    return 0;
}

WarehouseFigures warehouseFigures(const Json& snapshot, const QString& warehouseId)
{
    WarehouseFigures figures;
    for (const Json& product : listOf(snapshot, "products")) {
        for (const Json& entry : listOf(product, "warehouseStocks")) {
            if (textOf(entry, "warehouseId") != warehouseId)
                continue;
            const double quantity = numberOf(entry, "quantity");
            if (quantity != 0)
                ++figures.stockedItems;
            figures.stockValue += quantity * numberOf(product, "averagePurchaseCost");
            break;
        }
    }
    return figures;
}

bool transferSubmittable(bool itemChosen, const std::optional<QString>& from, const std::optional<QString>& to,
                         const QString& quantityText)
{
    return itemChosen && from && to && !from->isEmpty() && !to->isEmpty() && *from != *to &&
           json::parseDouble(quantityText).value_or(0) > 0;
}

std::optional<Json> baseUnitOf(const Json& product)
{
    const Json units = listOf(product, "units");
    for (const Json& unit : units)
        if (json::toBool(json::find(unit, "isBase")).value_or(false))
            return unit;
    if (!units.empty())
        return units.front();
    return std::nullopt;
}

} // namespace pelvora::store_screen
