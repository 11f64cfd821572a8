#pragma once

// A repair shop's orders as many as a busy shop keeps, for the tests and the benchmarks that open
// them: every status, long names, with and without a technician.

#include "app/base/json.h"

#include <string>

namespace pelvora::test {

inline Json longOrder(int n)
{
    static const char* const statuses[] = {"received", "diagnosing", "waiting_customer", "waiting_parts",
                                           "in_progress", "completed", "delivered", "cancelled"};
    const std::string number = std::to_string(n);
    Json order{{"id", "o" + number},
               {"orderNumber", "M-" + number},
               {"deviceType", n % 2 == 0 ? "هاتف ذكي" : "Laptop"},
               {"customerName", n % 2 == 0 ? "عبد الرحمن محمد سليمان أبو الخير الفلسطيني " + number
                                           : "Rami Abdelrahman Suleiman Al-Khalili of Nablus " + number},
               {"customerPhone", "0597" + std::to_string(100000 + n)},
               {"brand", n % 3 == 0 ? "Samsung" : "Apple"},
               {"model", "Model " + std::to_string(n % 40)},
               {"location", n % 5 == 0 ? std::string() : "رف " + std::to_string(n % 12)},
               {"status", statuses[n % 8]},
               {"total", 50 + n % 700 + 0.5}};
    if (n % 3 != 0)
        order["assignedTo"] = Json{{"id", 5}, {"name", "سامي عبد الكريم"}};
    return order;
}

// The service's section with `count` orders (ids "o1" to "o<count>"), in that order.
inline Json longOrdersSection(int count)
{
    Json orders = Json::array();
    for (int n = 1; n <= count; ++n)
        orders.push_back(longOrder(n));
    return Json{{"orders", std::move(orders)},
                {"permissions", {{"canViewStoreReports", true}, {"canViewStoreProfits", true}}},
                {"summary", {{"today", {{"count", 1}, {"revenue", 20}, {"cost", 5}, {"profit", 15}}}}},
                {"technicianPerformance", Json::array()}};
}

} // namespace pelvora::test
