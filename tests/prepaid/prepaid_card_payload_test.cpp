/*
 * Checks the JSON text built for paying with a prepaid card, and the choice of the card number
 * that goes into it. Payloads are mostly compared as whole strings, so field order, explicit nulls
 * and the decimal form of the amount all count.
 */
#include "app/prepaid/prepaid_card_payload.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelvora;

namespace {

TEST(PrepaidCardPayloadTest, PayloadTextAndRawNumber)
{
    const Json card{{"rawCardNumber", "1111222233334444"}, {"expiryMonth", 3}, {"expiryYear", 2027}, {"label", "Family"}};
    EXPECT_EQ(prepaidCardPaymentPayload(card, 25),
              QStringLiteral(R"({"type":"prepaid_multipay_card","cardNumber":"1111222233334444","expiryMonth":3,)"
                             R"("expiryYear":2027,"amount":25.0,"label":"Family"})"));
    // Amounts are rounded to two decimals, but at least one is kept: 7.499 becomes 7.50 and is
    // written 7.5. The double nearest to 1.005 lies slightly below it, hence 1.0.
    const std::pair<double, const char*> amounts[] = {{0.125, "0.13"}, {1.005, "1.0"}, {25.5, "25.5"}, {0, "0.0"}, {7.499, "7.5"}};
    for (const auto& [amount, text] : amounts)
        EXPECT_TRUE(prepaidCardPaymentPayload(card, amount).contains(QStringLiteral("\"amount\":%1,").arg(QLatin1String(text))))
            << amount;
    EXPECT_EQ(prepaidCardPaymentPayload(Json{{"cardNumber", "1111 2222"}}, 0),
              QStringLiteral(R"({"type":"prepaid_multipay_card","cardNumber":"11112222","expiryMonth":null,)"
                             R"("expiryYear":null,"amount":0.0,"label":null})"));
    EXPECT_THROW(prepaidCardPaymentPayload(Json{{"expiryMonth", "March"}}, 1), std::invalid_argument);

    // The raw number wins once trimmed, unless it is blank; then cardNumber is used without its
    // spaces.
    EXPECT_EQ(prepaidResolvedRawCardNumber(Json{{"rawCardNumber", " 1234 "}, {"cardNumber", "9999"}}), QStringLiteral("1234"));
    EXPECT_EQ(prepaidResolvedRawCardNumber(Json{{"rawCardNumber", "  "}, {"cardNumber", "1111 2222 3333 4444"}}),
              QStringLiteral("1111222233334444"));
    EXPECT_EQ(prepaidResolvedRawCardNumber(Json::object()), QString());
}

} // namespace
