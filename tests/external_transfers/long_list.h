/*
 * Builds JSON replies of a chosen length for the transfer list and the settlement screen. The
 * content follows from the row number alone, without clock or random values, so two calls with the
 * same arguments give equal replies and a test can work out what row n must hold. The transfer
 * reply gets its rows one by one from the row builder, while the settlement reply fills its two
 * lists in a single loop.
 */
#pragma once

// A follow-up list as long as a busy shop's, for the tests and the benchmarks that open it: rows of
// every kind (transfers to each destination, notifications, all three statuses) with long names.

#include "app/base/json.h"

#include <string>

namespace pelvora::test {

// Expects n of zero or more, since a negative remainder would index before the start of the two
// tables.
inline Json longTransferRow(int n)
{
    static const char* const destinations[] = {"bank", "wallet", "jawwal_pay", "palpay", "cash", "other"};
    static const char* const statuses[] = {"pending", "arrived", "not_arrived"};
    const std::string number = std::to_string(n);
    // One row in fifty (7, 57, 107 and so on) is a notification and returns early, without
    // beneficiary, amount or destination fields.
    if (n % 50 == 7)
        return Json{{"id", n},
                    {"record_type", "app_notification"},
                    {"source_app_name", "PalPay " + number},
                    {"source_notification_title", "تم استلام حوالة بقيمة " + number + " شيكل من حساب التاجر الرئيسي"},
                    {"delivery_status", statuses[n % 3]},
                    {"created_by_name", "محمود"},
                    {"created_at", "2026-03-04T10:20:30.000Z"}};
    const std::string name = n % 2 == 0 ? "عبد الرحمن محمد سليمان أبو الخير الفلسطيني " + number
                                        : "Rami Abdelrahman Suleiman Al-Khalili of Nablus " + number;
    // Row 1 gets mobile 0599100001, amount 101.25 (100 + 1 + 0.25), a wallet destination and
    // status arrived. The mobile keeps six digits after 0599 and is unique below 900000 rows, so
    // searching for one finds a single row. As 6 is a multiple of 3, each destination comes with
    // one status only: bank is always pending.
    return Json{{"id", n},
                {"beneficiary_name", name},
                {"beneficiary_mobile", "0599" + std::to_string(100000 + n % 900000)},
                {"amount", 100 + n % 900 + (n % 4) * 0.25},
                {"destination_type", destinations[n % 6]},
                {"destination_name", "بنك فلسطين فرع رام الله التحتا"},
                {"destination_account", "PS-" + std::to_string(4410000 + n)},
                {"delivery_status", statuses[n % 3]},
                {"assigned_to_name", "سامي عبد الكريم"},
                {"created_by_name", "محمود الخطيب"},
                {"notes", n % 5 == 0 ? "ملاحظة طويلة عن التحويل والمتابعة مع المستفيد" : ""},
                {"created_at", "2026-03-04T10:20:30.000Z"}};
}

// The service's answer to the list: `count` rows, ids 1 to count, in that order.
inline Json longTransferReply(int count, bool rights = true)
{
    // Starts as an array so that a count of zero still sends an empty list.
    Json rows = Json::array();
    // Id n lands at index n - 1: a test that edits index 41 changes id 42.
    for (int n = 1; n <= count; ++n)
        rows.push_back(longTransferRow(n));
    return Json{{"transfers", std::move(rows)},
                {"employees", Json::array({Json{{"id", 7}, {"name", "Sami"}}, Json{{"id", 9}, {"name", "Lina"}}})},
                {"deliveryStats", Json::object()},
                {"canCreate", rights},
                {"canManage", rights},
                {"canReview", rights},
                {"isSubUser", false}};
}

// The settlement screen's answer with `count` daily rows and as many closed periods.
inline Json longAccountingReply(int count)
{
    Json daily = Json::array();
    Json closed = Json::array();
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        // Stays within 1 to 28, so row 1 is 2026-03-02 and row 28 is 2026-03-01. Dates repeat
        // every 28 rows, and the number in the name tells such rows apart.
        const int day = 1 + n % 28;
        daily.push_back(Json{{"day", std::string(day < 10 ? "2026-03-0" : "2026-03-") + std::to_string(day)},
                             {"employeeName", "سامي عبد الكريم أبو الخير " + number},
                             {"transfers", n % 30},
                             {"totalAmount", 40 + n % 900},
                             {"openTransfers", n % 7}});
        closed.push_back(Json{{"id", n},
                              {"employee_name", "Lina Abdelrahman Suleiman " + number},
                              {"transfer_count", n % 40},
                              {"total_amount", 250.5 + n % 100},
                              {"period_end", "2026-03-04T10:20:30.000Z"},
                              {"closed_by_name", "محمود الخطيب"}});
    }
    // The summary and daily totals are fixed figures that do not follow count, so they cannot be
    // checked against the rows.
    return Json{{"employees", Json::array({Json{{"id", 5}, {"name", "Lina"}}, Json{{"id", 6}, {"name", "Omar"}}})},
                {"summary", Json::array({Json{{"employeeId", 5}, {"employeeName", "Lina"}, {"openTransfers", 4}, {"openAmount", 300},
                                              {"openProfit", 12}, {"settleableTransfers", 3}, {"settleableAmount", 250.5}}})},
                {"dailyRows", std::move(daily)},
                {"dailyTotals", Json{{"transfers", 12}, {"amount", 240}, {"profit", 1.5}}},
                {"settlements", std::move(closed)}};
}

} // namespace pelvora::test
