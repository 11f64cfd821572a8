#pragma once

#include <QString>

#include <vector>

namespace pelvora {

// One row of the built-in calling-code table. Rows have no equality of their own: every lookup
// compares dial codes.
struct CountryOption {
    QString name;     // Arabic name, shown as it is in every interface language
    QString dialCode; // 1 to 3 ASCII digits, no "+"
    QString isoCode;  // ISO 3166-1 alpha-2, upper case ("XK" for Kosovo)

    // "فلسطين (+970)"
    QString label() const;
};

// The 192 rows in their fixed order (Palestine first). The order is behaviour: pickers list the
// rows unsorted, and shared codes ("1", "7") resolve to the first row that carries them.
const std::vector<CountryOption>& countryOptions();

// The first row whose dial code equals the given text exactly; row 1 (Palestine) when none does.
const CountryOption& countryOptionForDialCode(const QString& dialCode);

// The pickers' search: name or ISO code containing the lower-cased, trimmed query, or dial code
// containing the query's ASCII digits. Table order is kept; an empty query gives every row.
std::vector<CountryOption> searchCountryOptions(const QString& query);

} // namespace pelvora
