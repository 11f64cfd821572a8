#pragma once

#include <QString>

namespace pelvora {

// Every amount the application shows or prints: digits grouped by threes with ",", "." as the
// decimal point, two decimals unless the amount rounded to two places is whole.
class CurrencyFormatter {
public:
    static QString formatAmount(double amount);
    // The formatted amount between U+2066 and U+2069, so it keeps its reading order inside
    // right-to-left text. No currency sign is added.
    static QString ils(double amount);
    static bool shouldShowDecimals(double amount, int decimals);
};

} // namespace pelvora
