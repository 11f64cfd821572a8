#pragma once

// A debt book as long as a busy shop's, for the tests and the benchmarks that open it: customers
// with long names, some settled, one of them with a long ledger.

#include "app/base/json.h"

#include <string>

namespace pelvora::test {

inline Json longBookCustomer(int n)
{
    const std::string number = std::to_string(n);
    const double remaining = n % 4 == 0 ? 0.0 : double((n * 37) % 5000 + 1);
    return Json{{"id", n},
                {"clientRef", "c" + number},
                {"fullName", n % 2 == 0 ? "عبد الرحمن محمد سليمان أبو الخير الفلسطيني " + number
                                        : "Rami Abdelrahman Suleiman Al-Khalili of Nablus " + number},
                {"phone", n % 10 == 3 ? std::string() : "0598" + std::to_string(100000 + n)},
                {"totalDebt", remaining + 250},
                {"totalPaid", 250},
                {"remainingAmount", remaining},
                {"lastEntryAt", "2024-01-31T21:05:00Z"}};
}

inline Json longBookEntry(int n, int customer)
{
    return Json{{"id", 100000 + n},
                {"customerId", customer},
                {"type", n % 3 == 0 ? "payment" : "debt"},
                {"amount", 10 + n % 490},
                {"note", n % 5 == 0 ? std::string() : "دقيق وسكر وزيت للمحل " + std::to_string(n)},
                {"occurredAt", "2024-01-31T06:30:00Z"}};
}

// `customers` customers (ids 1 to customers), and `entries` entries of the first one.
inline Json longBook(int customers, int entries = 0)
{
    Json list = Json::array();
    for (int n = 1; n <= customers; ++n)
        list.push_back(longBookCustomer(n));
    Json ledger = Json::array();
    for (int n = 1; n <= entries; ++n)
        ledger.push_back(longBookEntry(n, 1));
    return Json{{"customers", std::move(list)},
                {"entries", std::move(ledger)},
                {"summary", {{"customersCount", customers}, {"openCustomersCount", customers}, {"totalDebt", 1500}, {"totalPaid", 0}}},
                {"syncedAt", "2024-01-31T21:05:00Z"}};
}

} // namespace pelvora::test
