#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"

#include <QString>

#include <optional>

namespace pelvora {

// The rules of the external digital-card store: reading the mirrored catalogue and the
// purchases, the prices, and the local search.
namespace external_card_store {

// The catalogue's root level.
constexpr int rootCategoryId = 2;
QString rootTitle();
Json rootCategory();

// The value's textual form; missing or null gives empty.
QString textOf(const Json& item, const char* key);
// A category's id as the requests take it: its text as an integer, else the root.
int categoryIdOf(const Json& category);

// Trimmed, lower case, and the Arabic letters that are often typed one for another folded
// together (alef forms to alef, alef maqsura to yeh, teh marbuta to heh).
QString normalizeForSearch(const QString& text);
// Whether the title, description, id, EAN or category id holds the (normalised) query.
bool matchesSearch(const Json& item, const QString& normalizedQuery);
// The items that match the query; an empty query keeps them all.
JsonRecords filterItems(const JsonRecords& items, const QString& query);

// Unavailable only when "available" is exactly false.
bool isAvailable(const Json& card);
// The tile's price: "finalPrice", else "price", else 0.
double shownPrice(const Json& card);
// What a purchase asks for and sends: "finalPrice", else "discountedPrice", else "price", else 0.
double purchasePrice(const Json& card);
double providerPrice(const Json& card);

// An order's card is pending only when "cardPending" is exactly true.
bool isPending(const Json& order);
double chargedAmount(const Json& order);
// The delivered data: an object as it is, or the first element of a list when that is an object.
std::optional<Json> cardDetails(const Json& order);

struct Pagination {
    int currentPage = 1;
    int lastPage = 1;
    int total = 0;
};
// Numbers truncated; missing pages are 1, a missing total is the count of the page's orders.
Pagination paginationOf(const Json& pagination, int orderCount);

// An error's text for this screen's messages: its own text, less the first "Exception: ".
QString messageOf(const std::exception_ptr& error);

} // namespace external_card_store

} // namespace pelvora
