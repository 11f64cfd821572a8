/*
 * Checks how amounts turn into text: grouped thousands, and two decimals or none.
 */
#include "app/api/currency_formatter.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

TEST(CurrencyFormatter, GroupsAndShowsDecimalsOnlyWhenTheyCount)
{
    // Decimals are judged after rounding to two places: 1999.999 becomes 2,000 and 0.004 becomes
    // 0. The tie 0.125 is exact in binary and goes up to 0.13.
    const std::pair<double, const char*> cases[] = {
        {1234, "1,234"},         {1234.5, "1,234.50"},   {0.004, "0"},          {1999.999, "2,000"},
        {-7.25, "-7.25"},        {0, "0"},               {999, "999"},          {1000, "1,000"},
        {1234567.891, "1,234,567.89"}, {0.125, "0.13"},  {-1234567, "-1,234,567"}, {100.001, "100"},
    };
    for (const auto& [amount, expected] : cases)
        EXPECT_EQ(CurrencyFormatter::formatAmount(amount), QString::fromLatin1(expected)) << amount;
}

TEST(CurrencyFormatter, IlsIsolatesTheAmount)
{
    const QString text = CurrencyFormatter::ils(1234.5);
    // Eight visible characters plus the two isolate marks, which keep the amount left-to-right
    // inside right-to-left text.
    EXPECT_EQ(text.size(), 10);
    EXPECT_EQ(text, QChar(0x2066) + QStringLiteral("1,234.50") + QChar(0x2069));
}

TEST(CurrencyFormatter, ShouldShowDecimals)
{
    EXPECT_FALSE(CurrencyFormatter::shouldShowDecimals(12.5, 0));
    EXPECT_TRUE(CurrencyFormatter::shouldShowDecimals(12.5, 1));
    EXPECT_FALSE(CurrencyFormatter::shouldShowDecimals(12.0, 3));
    EXPECT_TRUE(CurrencyFormatter::shouldShowDecimals(12.001, 3));
}

} // namespace
} // namespace pelvora
