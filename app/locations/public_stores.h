#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"

#include <QList>
#include <QPair>
#include <QString>

namespace pelvora {

// The rules of the buyer's side of the merchants' public stores: reading numbers and ids, the
// available quantity of a product, the cart and the order statuses.
namespace public_stores {

// A number as it is, else read from its text; missing or unreadable counts as 0.
double numberOf(const Json& item, const char* key);
// The id's text; missing is empty.
QString idOf(const Json& item);
QString textOf(const Json& item, const char* key);

// The cart's upper bound: the stock, capped by a positive "publicMaxQuantity".
double availableQuantity(const Json& product);
// Whole quantities without decimals, others with two.
QString quantityText(double quantity);

struct OrderStatus {
    QString label;
    bool active = true;
    bool canReceive = false;
};
// A missing or unknown status is pending.
OrderStatus statusOf(const Json& order);

// What the buyer takes from the open store: a quantity per product id, in the order products
// entered it. A product whose quantity reaches 0 leaves it.
class Cart {
public:
    // The requested quantity clamped into 0 .. the product's available quantity; a product without
    // an id is ignored.
    void setQuantity(const Json& product, double requested);
    double quantity(const QString& productId) const;
    bool isEmpty() const { return entries.isEmpty(); }
    int count() const { return int(entries.size()); }
    void clear() { entries.clear(); }
    // The sum over the store's products of their quantity times their sale price.
    double total(const JsonRecords& products) const;
    // The order lines: the product id and the quantity as a decimal number (2 goes out as 2.0).
    Json items() const;

private:
    QList<QPair<QString, double>> entries;
};

} // namespace public_stores

} // namespace pelvora
