/*
 * Reads a balance form's typed amount, strictly for the check and leniently for sending, and
 * supplies a fallback success text.
 */
#include "app/admin/customers/balance_adjustment_rules.h"

#include "app/base/json.h"

namespace pelvora::balance_adjustment {

double sentAmount(const QString& text) { return json::parseDouble(text).value_or(0); }

std::optional<double> validAmount(const QString& text)
{
    const std::optional<double> amount = json::parseDouble(text);
    // "0" and "-5" read as numbers yet give none.
    if (!amount || *amount <= 0)
        return std::nullopt;
    return amount;
}

QString fallbackSuccessText(bool adding)
{
    return adding ? QStringLiteral("تمت إضافة الرصيد بنجاح.") : QStringLiteral("تم سحب الرصيد بنجاح.");
}

} // namespace pelvora::balance_adjustment
