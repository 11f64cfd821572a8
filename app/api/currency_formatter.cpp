/*
 * Turns an amount into display text in steps: fixed-decimal text shows whether the fraction is
 * worth keeping, the whole part is grouped by threes, and a last step can isolate the result for
 * right-to-left surroundings. The functions keep no state and decide on the text, not on the
 * double.
 */
#include "app/api/currency_formatter.h"

#include "app/base/number_text.h"
#include "app/core/bidi_text.h"

#include <string>

namespace pelvora {

bool CurrencyFormatter::shouldShowDecimals(double amount, int decimals)
{
    if (decimals < 1)
        return false;
    const std::string fixed = fixedDecimals(amount, decimals);
    std::string zeros(static_cast<size_t>(decimals) + 1, '0');
    zeros.front() = '.';
    // Judged after rounding: 4.999 with two decimals becomes "5.00", ends in ".00" and counts as
    // whole.
    return !(fixed.size() >= zeros.size() && fixed.compare(fixed.size() - zeros.size(), zeros.size(), zeros) == 0);
}

QString CurrencyFormatter::formatAmount(double amount)
{
    const int decimals = shouldShowDecimals(amount, 2) ? 2 : 0;
    const std::string fixed = fixedDecimals(amount, decimals);
    // fixedDecimals gives "-?digits(.digits)?" below 1e21; group the whole part.
    size_t start = fixed.empty() || fixed[0] != '-' ? 0 : 1;
    size_t point = fixed.find('.');
    if (point == std::string::npos)
        point = fixed.size();
    for (size_t i = start; i < point; ++i) {
        if (fixed[i] < '0' || fixed[i] > '9')
            return QString::fromStdString(fixed); // exponent form or not finite: shown as it is
    }
    std::string grouped = fixed.substr(0, start);
    const size_t digits = point - start;
    for (size_t i = 0; i < digits; ++i) {
        // A comma goes where a multiple of three digits is left: "1234567" gets one at i = 1 and i
        // = 4.
        if (i > 0 && (digits - i) % 3 == 0)
            grouped += ',';
        grouped += fixed[start + i];
    }
    grouped += fixed.substr(point);
    return QString::fromStdString(grouped);
}

QString CurrencyFormatter::ils(double amount)
{
    return isolateLeftToRight(formatAmount(amount));
}

} // namespace pelvora
