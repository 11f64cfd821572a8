#pragma once

#include "app/base/json.h"

#include <QString>

namespace pelvora {

// The card number as digits: `rawCardNumber` trimmed when it is not empty, else the digits of the
// display form `cardNumber`; empty when the card has neither.
QString prepaidResolvedRawCardNumber(const Json& card);

// The text a merchant's scanner reads for a direct card payment: compact JSON of type,
// cardNumber, expiryMonth, expiryYear, amount (two decimals of the stored value, always with a
// fraction) and label. It never carries the card's code. A month or year that is no number
// throws std::invalid_argument.
QString prepaidCardPaymentPayload(const Json& card, double amount);

} // namespace pelvora
