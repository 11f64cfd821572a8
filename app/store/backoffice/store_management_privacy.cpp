/*
 * Blanks the costs, profits and purchase amounts in a snapshot for a user without the right to
 * profits. Products, invoices, payments and the summary are each copied, changed and put into the
 * result, and the remaining keys stay as they were. Invoices must come before payments, since the
 * purchase ids gathered there decide which payments lose their amount.
 */
#include "app/store/backoffice/store_management_privacy.h"

#include "app/store/service/store_local_rules.h"

#include <QSet>

namespace pelvora {

namespace {

Json member(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    return value ? *value : Json();
}

// Assigning creates a key that was not there, so after this each key exists and is null.
void clear(Json& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        record[key] = nullptr;
}

// An invoice whose type is absent or not text does not count as a purchase.
bool isPurchase(const Json& invoice)
{
    const Json* type = json::find(invoice, "type");
    return type && type->is_string() && type->get_ref<const std::string&>() == "purchase";
}

} // namespace

Json StoreManagementPrivacy::redactSnapshotForStaff(Json snapshot, bool canViewProfits)
{
    if (!snapshot.is_object())
        snapshot = Json::object();
    if (canViewProfits)
        return snapshot;
    Json result = snapshot;

    Json products = StoreLocalRules::list(member(snapshot, "products"));
    for (Json& product : products) {
        clear(product, {"averagePurchaseCost", "estimatedStockProfit"});
        Json units = StoreLocalRules::list(member(product, "units"));
        for (Json& unit : units)
            clear(unit, {"purchasePrice"});
        product["units"] = std::move(units);
    }
    result["products"] = std::move(products);

    QSet<QString> purchaseIds;
    Json invoices = StoreLocalRules::list(member(snapshot, "invoices"));
    for (Json& invoice : invoices) {
        const bool purchase = isPurchase(invoice);
        if (purchase)
            if (const std::optional<QString> id = json::qtext(json::find(invoice, "id")))
                purchaseIds.insert(*id);
        clear(invoice, {"costTotal", "profitTotal"});
        if (purchase)
            clear(invoice, {"subtotal", "discount", "total", "paidAmount", "dueAmount"});
        Json lines = StoreLocalRules::list(member(invoice, "items"));
        for (Json& line : lines) {
            clear(line, {"costTotal", "profitTotal"});
            if (purchase)
                clear(line, {"unitPrice", "lineTotal"});
        }
        invoice["items"] = std::move(lines);
    }
    result["invoices"] = std::move(invoices);

    Json payments = StoreLocalRules::list(member(snapshot, "payments"));
    for (Json& payment : payments) {
        const Json* direction = json::find(payment, "direction");
        const bool out = direction && direction->is_string() && direction->get_ref<const std::string&>() == "out";
        const std::optional<QString> invoiceId = json::qtext(json::find(payment, "invoiceId"));
        // Either sign is enough. A payment with direction "in" still loses its amount if its
        // invoiceId is a purchase's; one for a sale keeps it.
        if (out || (invoiceId && purchaseIds.contains(*invoiceId)))
            clear(payment, {"amount"});
    }
    result["payments"] = std::move(payments);

    // An absent summary, or one that is not an object, becomes an object with just the two null
    // keys.
    const Json* summary = json::find(snapshot, "summary");
    Json redactedSummary = summary && summary->is_object() ? *summary : Json::object();
    clear(redactedSummary, {"inventoryValue", "profitToday"});
    result["summary"] = std::move(redactedSummary);
    return result;
}

} // namespace pelvora
