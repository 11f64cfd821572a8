#pragma once

#include "app/store/spreadsheet/store_import_rules.h"

#include <QString>

#include <optional>

namespace pelvora::store_import {

// The titles and words of the accounts (customers and suppliers) import.
const SynonymTable& partySynonyms();
QString canonicalPartyHeader(const QString& title);
// "supplier", "both" or "customer" for a type cell; none for any other word (blank included).
std::optional<QString> partyTypeWord(const QString& cell);

} // namespace pelvora::store_import
