#pragma once

#include "app/base/json.h"

#include <QString>

namespace pelvora {

class AppLocalizer;

// How a store record is read: the back office's tabs and the spreadsheet files read the same
// (redacted) snapshot the same way. Each changes nothing.
namespace store_screen {

// A record's member as text ("" when absent or null) and as a number (0 when absent or not one).
QString textOf(const Json& record, const char* key);
double numberOf(const Json& record, const char* key);

// The record list under `key` of a snapshot: the object elements, in order.
Json listOf(const Json& snapshot, const char* key);

// The matching key of a text: trimmed, lower case, without Arabic diacritics, with one form of
// alef and of teh marbuta, and single spaces.
QString normalizeSearch(const QString& text);

// The label of an account type; anything but "supplier" and "both" is a customer.
QString partyTypeLabel(const QString& type, const AppLocalizer& texts);

} // namespace store_screen

} // namespace pelvora
