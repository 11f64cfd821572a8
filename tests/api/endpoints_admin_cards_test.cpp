/*
 * Checks the admin card calls of ApiService in both directions: the request that goes out and what
 * is made of the answer. The first test is a table handed to runCases and the last a table handed
 * to expectTypeErrors. The two between put answers on the fake server with server->on, call the
 * service, then look at the typed result or at the files the fake saver recorded. await turns a
 * call into a plain value or a thrown exception, so the next line can assert on it.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class AdminCardEndpointsTest : public test::EndpointsTest {};

const Json kCard = Json{{"id", "c1"}, {"barcode", "B-1"}, {"value", 10.0}, {"status", "used"}};

TEST_F(AdminCardEndpointsTest, EveryMethodSendsItsRequest)
{
    // Filters are trimmed before they are tested, so " all " and " " both add nothing to the
    // query. Bounds go out as reals: 5 becomes 5.0. For attendance a bare date gains a time that
    // depends on its side: from 2025-01-01 gets 00:00:00 and to 2025-01-31 gets 23:59:59, so the
    // last day counts in full. A value that already has a time, such as 2025-01-01 08:00, stays as
    // it is. In the query a space is written + and a colon %3A.
    runCases({
        {"inventory: 'all' and blanks left out", "GET", "admin/cards?page=1&perPage=20", std::nullopt,
         [](ApiService& api) { await(api.getAdminCards(1, 20, " all ", " ", std::nullopt, std::nullopt, "", " ")); }},
        {"inventory: every filter, bounds with a decimal", "GET",
         "admin/cards?page=2&perPage=10&status=used&creator=sam&valueMin=5.0&valueMax=12.5&issuedFrom=2025-01-01&issuedTo=2025-01-31",
         std::nullopt,
         [](ApiService& api) { await(api.getAdminCards(2, 10, " used", "sam ", 5, 12.5, " 2025-01-01", "2025-01-31 ")); }},
        {"delete: {} without confirmation", "DELETE", "admin/cards/c1", "{}", [](ApiService& api) { await(api.deleteAdminCard("c1")); }},
        {"transfer", "POST", "admin/cards/c1/transfer", R"({"targetUserId":"u2","otpCode":"4"})",
         [](ApiService& api) { await(api.transferAdminCard("c1", "u2", {.otpCode = " 4"})); }},
        {"cards for a user", "POST", "admin/users/u1/cards", R"({"value":5.0,"quantity":10,"cardType":"standard"})",
         [](ApiService& api) { await(api.createAdminCardForUser("u1", 5, 10, "standard")); }},
        {"print request for a user: blank payer left out", "POST", "admin/card-print-requests",
         R"({"idempotencyKey":"k1","userId":"u1","value":5.0,"quantity":10,"cardType":"standard","notes":"n"})",
         [](ApiService& api) { await(api.createAdminCardPrintRequest("u1", 5, 10, "standard", " ", " n ", " k1 ")); }},
        {"print request charged to another user", "POST", "admin/card-print-requests",
         R"({"idempotencyKey":"k1","userId":"u1","value":5.0,"quantity":1,"cardType":"private","chargeUserId":"u9","notes":"","securityPin":"7"})",
         [](ApiService& api) {
             // The payer " u9 " is trimmed and sent, while the row above drops a blank one. Notes
             // follow another rule: empty text is still sent. The PIN shows up here because this
             // caller fills it in.
             await(api.createAdminCardPrintRequest("u1", 5, 1, "private", " u9 ", "", "k1", {.securityPin = "7"}));
         }},
        {"scan report users", "GET", "admin/reports/card-scans/users?scope=private&page=1&perPage=25", std::nullopt,
         [](ApiService& api) { await(api.getAdminCardScanReportUsers(1, 25)); }},
        {"scan report locations", "GET", "admin/reports/card-scans/users/u1/locations?scope=private", std::nullopt,
         [](ApiService& api) { await(api.getAdminCardScanReportUserLocations("u1")); }},
        {"attendance: dates widened to the whole day", "GET",
         "admin/reports/attendance-cards?page=1&perPage=50&from=2025-01-01+00%3A00%3A00&to=2025-01-31+23%3A59%3A59&q=ali",
         std::nullopt,
         [](ApiService& api) { await(api.getAdminAttendanceCardReports(1, 50, " 2025-01-01 ", "2025-01-31", " ali ")); }},
        {"attendance: times kept, blanks left out", "GET",
         "admin/reports/attendance-cards?page=1&perPage=50&from=2025-01-01+08%3A00", std::nullopt,
         [](ApiService& api) { await(api.getAdminAttendanceCardReports(1, 50, "2025-01-01 08:00", " ", "")); }},
    });
}

TEST_F(AdminCardEndpointsTest, AnswersCarryCardRecords)
{
    ApiService api;
    // The answer has no pagination member, which must give an empty object and not an error.
    server->on("GET", "/admin/cards",
               FakeResponse::json({{"cards", Json::array({kCard})}, {"filters", Json{{"status", "used"}}}}));
    const AdminCardPage page = await(api.getAdminCards(1, 20));
    // ASSERT, not EXPECT: first() on an empty list would be undefined, so the test has to stop
    // here.
    ASSERT_EQ(page.cards.size(), 1);
    EXPECT_EQ(page.cards.first().status, CardStatus::used);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(page.filters, (Json{{"status", "used"}}));
    EXPECT_EQ(page.pagination, Json::object());

    server->on("POST", "/admin/cards/c1/transfer", FakeResponse::json({{"card", kCard}, {"ok", true}}));
    CardAnswer moved = await(api.transferAdminCard("c1", "u2"));
    ASSERT_TRUE(moved.card);
    EXPECT_EQ(moved.card->id, "c1");
    // The later answer for the same route wins. With no card in it, the optional is empty and the
    // caller still gets the rest through object.
    server->on("POST", "/admin/cards/c1/transfer", FakeResponse::json({{"ok", true}}));
    moved = await(api.transferAdminCard("c1", "u2"));
    EXPECT_FALSE(moved.card);
    EXPECT_EQ(moved.object, (Json{{"ok", true}}));

    server->on("POST", "/admin/users/u1/cards", FakeResponse::json({{"count", 0}}));
    const CardBatchAnswer batch = await(api.createAdminCardForUser("u1", 1, 1, "standard"));
    EXPECT_TRUE(batch.cards.isEmpty());
    EXPECT_EQ(batch.object, (Json{{"count", 0}}));

    server->on("DELETE", "/admin/cards/c2", FakeResponse::json({{"message", "Card in use"}}, 409));
    EXPECT_THROW(await(api.deleteAdminCard("c2")), ApiException);
}

TEST_F(AdminCardEndpointsTest, AttendanceExportsAreSavedUnderTheirNames)
{
    ApiService api;
    // The two exports share one saver, which records files in call order; the indexes below rely
    // on that. The empty summary is still saved as a file.
    EXPECT_TRUE(await(api.exportAttendanceCardReportsCsv(Json::array({Json{{"id", 1}, {"latitude", 31.5}}}))).isSaved());
    EXPECT_TRUE(await(api.exportAttendanceDailySummaryCsv(Json::array())).isSaved());
    ASSERT_EQ(fakes.fileSaver->saves.size(), 2);
    EXPECT_EQ(fakes.fileSaver->saves[0].name, "attendance_card_reports");
    // The row's tail shows three rules: missing text becomes a quoted empty field, a number such
    // as 31.5 stands unquoted, and the two last missing values leave nothing between the commas.
    EXPECT_TRUE(fakes.fileSaver->saves[0].bytes.endsWith("\"\",31.5,,\n"));
    EXPECT_EQ(fakes.fileSaver->saves[1].name, "attendance_daily_summary");
    EXPECT_EQ(fakes.fileSaver->saves[1].extension, "csv");
    EXPECT_EQ(fakes.fileSaver->saves[1].mimeType, "text/csv");
    // A number where text is needed fails before anything is saved, so the count below stays at 2.
    EXPECT_THROW(await(api.exportAttendanceCardReportsCsv(Json::array({Json{{"attendanceAction", 1}}}))), ResponseTypeError);
    EXPECT_EQ(fakes.fileSaver->saves.size(), 2);
}

TEST_F(AdminCardEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // An absent member is accepted, but a present one must have the right type. The second row
    // shows that elements are checked too: the list is a list, yet its element 1 is not a record.
    expectTypeErrors({
        {"GET", "/admin/cards", FakeResponse::json({{"cards", "x"}}), [](ApiService& api) { await(api.getAdminCards(1, 1)); }},
        {"GET", "/admin/cards", FakeResponse::json({{"cards", Json::array({1})}}), [](ApiService& api) { await(api.getAdminCards(1, 1)); }},
        {"GET", "/admin/cards", FakeResponse::json({{"summary", "x"}}), [](ApiService& api) { await(api.getAdminCards(1, 1)); }},
        {"GET", "/admin/cards", FakeResponse::json({{"filters", Json::array()}}), [](ApiService& api) { await(api.getAdminCards(1, 1)); }},
        {"POST", "/admin/users/u/cards", FakeResponse::json({{"cards", Json::object()}}),
         [](ApiService& api) { await(api.createAdminCardForUser("u", 1, 1, "standard")); }},
    });
}

} // namespace
} // namespace pelvora
