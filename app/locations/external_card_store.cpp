/*
 * Turns the JSON records of cards, categories and orders into plain values for the store screen,
 * with a defined fallback where a field is missing or has another type. Nothing here keeps state.
 * Text is read through textOf(), numbers through amount() and flags through isExactly(), so a
 * field's type is judged in one place. Search folds both the query and the fields with
 * normalizeForSearch() before it compares them.
 */
#include "app/locations/external_card_store.h"

#include "app/core/error_message_service.h"

#include <cmath>

namespace pelvora::external_card_store {

QString rootTitle() { return QStringLiteral("الأقسام"); }

Json rootCategory() { return Json{{"id", rootCategoryId}, {"title", rootTitle().toStdString()}}; }

QString textOf(const Json& item, const char* key)
{
    const Json* value = json::find(item, key);
    return json::hasValue(value) ? json::qtext(*value) : QString();
}

int categoryIdOf(const Json& category)
{
    bool ok = false;
    // The whole text must be a number: "17" gives 17, while "17a" or an empty text fails and gives
    // 2, the root.
    const int id = textOf(category, "id").toInt(&ok);
    return ok ? id : rootCategoryId;
}

QString normalizeForSearch(const QString& text)
{
    // Query and field must both pass through here; "أحمد" and "احمد" then compare equal.
    QString folded = text.trimmed().toLower();
    folded.replace(QChar(0x0623), QChar(0x0627));
    folded.replace(QChar(0x0625), QChar(0x0627));
    folded.replace(QChar(0x0622), QChar(0x0627));
    folded.replace(QChar(0x0649), QChar(0x064A));
    folded.replace(QChar(0x0629), QChar(0x0647));
    return folded;
}

bool matchesSearch(const Json& item, const QString& normalizedQuery)
{
    // The fields are tested one by one, so a query cannot match across the end of one and the
    // start of the next.
    for (const char* key : {"title", "description", "id", "ean", "categoryId"})
        if (normalizeForSearch(textOf(item, key)).contains(normalizedQuery))
            return true;
    return false;
}

JsonRecords filterItems(const JsonRecords& items, const QString& query)
{
    const QString normalized = normalizeForSearch(query);
    if (normalized.isEmpty())
        return items;
    JsonRecords kept;
    for (const Json& item : items)
        if (matchesSearch(item, normalized))
            kept.append(item);
    return kept;
}

namespace {

std::optional<double> amount(const Json& item, const char* key)
{
    const Json* value = json::find(item, key);
    // A number sent as text, such as "12.5", counts as missing, so callers go on to their next
    // choice or to 0.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

bool isExactly(const Json& item, const char* key, bool wanted)
{
    const Json* value = json::find(item, key);
    return value && value->is_boolean() && value->get<bool>() == wanted;
}

} // namespace

bool isAvailable(const Json& card) { return !isExactly(card, "available", false); }

double shownPrice(const Json& card)
{
    return amount(card, "finalPrice").value_or(amount(card, "price").value_or(0));
}

double purchasePrice(const Json& card)
{
    // The first numeric field wins even when it is 0: finalPrice 0 with price 10 gives 0.
    for (const char* key : {"finalPrice", "discountedPrice", "price"})
        if (const auto value = amount(card, key))
            return *value;
    return 0;
}

double providerPrice(const Json& card) { return amount(card, "providerPriceUsd").value_or(0); }

bool isPending(const Json& order) { return isExactly(order, "cardPending", true); }

double chargedAmount(const Json& order) { return amount(order, "chargedAmount").value_or(0); }

std::optional<Json> cardDetails(const Json& order)
{
    const Json* details = json::find(order, "cardDetails");
    if (!details)
        return std::nullopt;
    if (details->is_object())
        return *details;
    if (details->is_array() && !details->empty() && details->front().is_object())
        return details->front();
    return std::nullopt;
}

Pagination paginationOf(const Json& pagination, int orderCount)
{
    const auto whole = [&](const char* key, int fallback) {
        const auto value = amount(pagination, key);
        return value ? int(std::trunc(*value)) : fallback;
    };
    return {whole("currentPage", 1), whole("lastPage", 1), whole("total", orderCount)};
}

QString messageOf(const std::exception_ptr& error)
{
    QString text = ErrorValue(error).text();
    // The prefix is 11 characters long and may stand anywhere: "Exception: No balance" becomes "No
    // balance".
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace pelvora::external_card_store
