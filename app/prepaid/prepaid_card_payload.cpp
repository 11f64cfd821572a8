/*
 * Settles which number stands for a prepaid card and wraps it, with expiry, amount and label, in
 * the compact JSON that serves as the payment text.
 */
#include "app/prepaid/prepaid_card_payload.h"

#include "app/base/number_text.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"

#include <stdexcept>

namespace pelvora {

namespace {

// An absent or valueless field becomes JSON null, so the payload keeps the key. A value that is
// present but not a whole number throws and names the key.
Json wholeOrNull(const Json& card, const char* key)
{
    const Json* value = json::find(card, key);
    if (!json::hasValue(value))
        return nullptr;
    const std::optional<std::int64_t> whole = json::toInt(*value);
    if (!whole)
        throw std::invalid_argument(std::string("the card's ") + key + " is not a number");
    return *whole;
}

} // namespace

QString prepaidResolvedRawCardNumber(const Json& card)
{
    // Trimming comes before the test, so a raw number of only spaces also falls through to the
    // digits of `cardNumber`.
    const QString raw = json::qtext(json::find(card, "rawCardNumber")).value_or(QString()).trimmed();
    if (!raw.isEmpty())
        return raw;
    return prepaidCardDigits(json::qtext(json::find(card, "cardNumber")).value_or(QString()));
}

QString prepaidCardPaymentPayload(const Json& card, double amount)
{
    Json payload = Json::object();
    payload["type"] = "prepaid_multipay_card";
    payload["cardNumber"] = prepaidResolvedRawCardNumber(card).toStdString();
    payload["expiryMonth"] = wholeOrNull(card, "expiryMonth");
    payload["expiryYear"] = wholeOrNull(card, "expiryYear");
    // A real, so the compact text always shows its fraction (25.0).
    payload["amount"] = roundToDecimals(amount, 2);
    const Json* label = json::find(card, "label");
    payload["label"] = json::hasValue(label) ? Json(json::text(*label)) : Json(nullptr);
    return QString::fromStdString(json::compact(payload));
}

} // namespace pelvora
