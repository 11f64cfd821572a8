/*
 * Reads loosely typed store records and keeps a cart whose quantities are limited by what a
 * product offers. An absent field turns into 0 or empty text instead of an error. The cart holds
 * just ids and quantities, so prices and limits are taken from the records passed in.
 */
#include "app/locations/public_stores.h"

#include "app/base/number_text.h"

#include <algorithm>
#include <cmath>

namespace pelvora::public_stores {

double numberOf(const Json& item, const char* key) { return json::toDouble(json::find(item, key)).value_or(0); }

QString textOf(const Json& item, const char* key)
{
    const Json* value = json::find(item, key);
    return json::hasValue(value) ? json::qtext(*value) : QString();
}

QString idOf(const Json& item) { return textOf(item, "id"); }

double availableQuantity(const Json& product)
{
    const double stock = numberOf(product, "stockQuantity");
    const double cap = numberOf(product, "publicMaxQuantity");
    // Stock 10 with a cap of 4 gives 4; without a cap, or with 0, it stays 10.
    return cap > 0 ? std::min(stock, cap) : stock;
}

QString quantityText(double quantity)
{
    // 2.0 gives "2" and 2.5 gives "2.50".
    if (quantity == std::floor(quantity))
        return QString::fromStdString(fixedDecimals(quantity, 0));
    return QString::fromStdString(fixedDecimals(quantity, 2));
}

OrderStatus statusOf(const Json& order)
{
    const QString status = textOf(order, "status");
    if (status == u"accepted")
        return {QStringLiteral("مؤكد"), true, false};
    if (status == u"shipped")
        return {QStringLiteral("مرسل"), true, true};
    if (status == u"received")
        return {QStringLiteral("مستلم"), false, false};
    if (status == u"cancelled")
        return {QStringLiteral("ملغي"), false, false};
    return {QStringLiteral("بانتظار التأكيد"), true, false};
}

void Cart::setQuantity(const Json& product, double requested)
{
    const QString id = idOf(product);
    if (id.isEmpty())
        return;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires: a stock of -2 gives the range 0 to 0. With 5 available, a request for 7 becomes 5.
    const double quantity = std::clamp(requested, 0.0, std::max(0.0, availableQuantity(product)));
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == id; });
    if (quantity > 0) {
        if (it != entries.end())
            it->second = quantity;
        else
            entries.append({id, quantity});
    } else if (it != entries.end()) {
        entries.erase(it);
    }
}

double Cart::quantity(const QString& productId) const
{
    for (const auto& [id, quantity] : entries)
        if (id == productId)
            return quantity;
    return 0;
}

double Cart::total(const JsonRecords& products) const
{
    double sum = 0;
    // A cart line whose product is not among these adds nothing to the sum.
    for (const Json& product : products)
        sum += quantity(idOf(product)) * numberOf(product, "salePrice");
    return sum;
}

Json Cart::items() const
{
    Json lines = Json::array();
    for (const auto& [id, quantity] : entries)
        if (quantity > 0)
            lines.push_back(Json{{"productId", id.toStdString()}, {"quantity", double(quantity)}});
    return lines;
}

} // namespace pelvora::public_stores
