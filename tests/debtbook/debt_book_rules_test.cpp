/*
 * Runs the debt book's free and static functions on literal JSON and text, with no window, server
 * or stored data set up. One constant customer list is searched, filtered and sorted, while queued
 * operations and typed amounts come from tables of cases. Nothing is changed between tests, so
 * they do not depend on their order.
 */
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/debtbook/debt_book_widgets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelvora {
namespace {

// A customer without fullName gives an empty string, so the result has one item per customer, in
// the given order.
QStringList names(const Json& customers)
{
    QStringList list;
    for (const Json& customer : customers)
        list.append(json::qtext(customer.value("fullName", Json(""))));
    return list;
}

// Omar has balance in place of remainingAmount and still counts as owing 30. Sara's -20 and Nour's
// 0 both count as settled. The amounts are in no sorted order, so a kept order can be told from a
// sorted one.
const Json kCustomers = Json::array({
    Json{{"id", 1}, {"fullName", "Abdullah"}, {"phone", "0599123"}, {"remainingAmount", 100}},
    Json{{"id", 2}, {"fullName", "Sara"}, {"phone", "0568 0599"}, {"remainingAmount", -20}},
    Json{{"id", 3}, {"fullName", "Omar"}, {"balance", 30}},
    Json{{"id", 4}, {"fullName", "Lina"}, {"remainingAmount", 250}},
    Json{{"id", 5}, {"fullName", "Nour"}, {"remainingAmount", 0}},
});

TEST(DebtBookRules, SearchAndFilterKeepTheGivenOrder)
{
    struct Case {
        QString search;
        DebtCustomerFilter filter;
        QStringList expected;
    };
    // Outer blanks and letter case do not matter to a search. "0599" matches the start of
    // Abdullah's phone and the second half of Sara's; with the settled filter both conditions must
    // hold, which leaves Sara.
    const std::vector<Case> cases{
        {QString(), DebtCustomerFilter::all, {"Abdullah", "Sara", "Omar", "Lina", "Nour"}},
        {QString(), DebtCustomerFilter::debtors, {"Abdullah", "Omar", "Lina"}},
        {QString(), DebtCustomerFilter::settled, {"Sara", "Nour"}},
        {QStringLiteral("  ABD "), DebtCustomerFilter::all, {"Abdullah"}},
        {QStringLiteral("0599"), DebtCustomerFilter::all, {"Abdullah", "Sara"}},
        {QStringLiteral("0599"), DebtCustomerFilter::settled, {"Sara"}},
        {QStringLiteral("zz"), DebtCustomerFilter::all, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(visibleDebtCustomers(kCustomers, c.search, c.filter)), c.expected) << c.search.toStdString();

    // The administrators' list comes by remaining amount, largest first.
    EXPECT_EQ(names(AdminDebtBookScreen::sortedCustomers(kCustomers)),
              (QStringList{"Lina", "Abdullah", "Omar", "Nour", "Sara"}));
    // Of 250, 100, 30, 0 and -20 the last two are dropped, so a settled list gives no top debtors
    // at all.
    EXPECT_EQ(names(DebtBookScreen::topDebtors(kCustomers)), (QStringList{"Lina", "Abdullah", "Omar"}));
    EXPECT_TRUE(DebtBookScreen::topDebtors(visibleDebtCustomers(kCustomers, {}, DebtCustomerFilter::settled)).empty());
}

TEST(DebtBookRules, PendingMarks)
{
    const Json local = {{"id", "local:c1"}, {"clientRef", "c1"}};
    const Json service = {{"id", 17}, {"clientRef", "c17"}};
    const Json bare = {{"id", 18}};
    struct Case {
        const char* name;
        Json operation;
        bool local, service, bare;
    };
    // The flags stand in the order local, service, bare. Operations carry ids as text while the
    // customers hold numbers, so "17" has to match 17.
    const std::vector<Case> cases{
        {"any customer change marks a local customer", {{"entity", "customer"}, {"clientRef", "x"}}, true, false, false},
        {"customer by server id", {{"entity", "customer"}, {"serverId", "17"}}, true, true, false},
        {"customer by client ref", {{"entity", "customer"}, {"clientRef", "c17"}}, true, true, false},
        {"entry by customer id", {{"entity", "entry"}, {"customerId", "18"}}, false, false, true},
        {"entry by customer client ref", {{"entity", "entry"}, {"customerClientRef", "c1"}}, true, false, false},
        {"no entity", {{"serverId", "17"}}, false, false, false},
    };
    for (const Case& c : cases) {
        const Json queue = Json::array({c.operation});
        EXPECT_EQ(debtCustomerHasPendingChanges(local, queue), c.local) << c.name;
        EXPECT_EQ(debtCustomerHasPendingChanges(service, queue), c.service) << c.name;
        EXPECT_EQ(debtCustomerHasPendingChanges(bare, queue), c.bare) << c.name;
    }

    const Json queue = Json::array({Json{{"entity", "entry"}, {"serverId", "500"}}, Json{{"entity", "entry"}, {"clientRef", "e2"}}});
    // A local: id is enough to count as pending, even with an empty queue.
    EXPECT_TRUE(debtEntryHasPendingChanges(Json{{"id", "local:e9"}}, Json::array()));
    EXPECT_TRUE(debtEntryHasPendingChanges(Json{{"id", 500}}, queue));
    EXPECT_TRUE(debtEntryHasPendingChanges(Json{{"id", 501}, {"clientRef", "e2"}}, queue));
    EXPECT_FALSE(debtEntryHasPendingChanges(Json{{"id", 502}}, queue));
}

TEST(DebtBookRules, TypedAmountsAndTheAmountField)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Text that is not a finite number gives 0, just like a typed 0, so the result alone cannot
    // tell them apart. A negative amount comes through as it is.
    const std::vector<Case> cases{
        {" 12.5 ", 12.5}, {"1e3", 1000}, {"0", 0}, {"-5", -5}, {"abc", 0},
        {"1,500", 1500},  {"١٢", 12},     {"NaN", 0}, {"Infinity", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedDebtAmount(QString::fromUtf8(c.text)), c.expected) << c.text;

    EXPECT_EQ(debtAmountFieldText(1500), "1500");
    EXPECT_EQ(debtAmountFieldText(12.5), "12.50");
    // 7.001 rounds to 7.00 and loses its decimals, while 12.5 is padded to two. Zero and negative
    // amounts leave the field empty.
    EXPECT_EQ(debtAmountFieldText(7.001), "7");
    EXPECT_EQ(debtAmountFieldText(0), "");
    EXPECT_EQ(debtAmountFieldText(-3), "");
}

} // namespace
} // namespace pelvora
