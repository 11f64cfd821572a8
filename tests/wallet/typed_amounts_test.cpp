#include "app/admin/customers/balance_adjustment_rules.h"
#include "app/base/json.h"
#include "app/debtbook/debt_book_widgets.h"
#include "app/prepaid/prepaid_cards_state.h"
#include "app/wallet/wallet_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelvora {
namespace {

// Every money screen reads a typed amount the same way: what one screen takes, every other one
// takes as the same number, and what one refuses (0 to the screens), all refuse.
TEST(TypedAmounts, EveryMoneyScreenReadsATextAlike)
{
    const std::pair<const char*, std::function<double(const QString&)>> readers[] = {
        {"one reader", [](const QString& t) { return json::parseDouble(t).value_or(0); }},
        {"wallet", typedAmount},
        {"prepaid", prepaid_cards::typedAmount},
        {"debt book", typedDebtAmount},
        {"balance adjustment", balance_adjustment::sentAmount},
    };
    const struct {
        const char* text;
        double amount;
    } cases[] = {
        {"12.5", 12.5},        {" 12,5 ", 12.5},        {"0,75", 0.75},          {"1,000", 1000},
        {"1,250.50", 1250.5},  {"12,500,000", 12500000}, {"١٢", 12},             {"١٬٢٥٠٫٥", 1250.5},
        {"۱۲۵", 125},          {"١٢,٥", 12.5},          {"\u00a015\u202f", 15}, {"\u2068\u200f42\u2069", 42},
        {"-3", -3},            {".5", 0.5},             {"1e3", 1000},           {"1,2,3", 0},
        {"1,000,5", 0},        {"12,5.5", 0},           {"1 000", 0},            {"", 0},
        {"   ", 0},            {"abc", 0},              {"12abc", 0},            {"0x1A", 0},
        {"Infinity", 0},       {"-inf", 0},             {"nan", 0},              {"1e999", 0},
    };
    for (const auto& [name, read] : readers)
        for (const auto& c : cases)
            EXPECT_EQ(read(QString::fromUtf8(c.text)), c.amount) << name << " read \"" << c.text << "\"";
}

} // namespace
} // namespace pelvora
