/*
 * Compares the CSV text built from service records byte for byte: the leading mark, the header
 * line, the order of the columns and the quoting of each. The records are parsed from JSON text,
 * because the spelling of a number and the absence of a member both show in the output. The last
 * tests check that misshapen records throw, and that a name from the service becomes one file name
 * with no path in it.
 */
#include "app/api/csv_export.h"

#include "app/api/api_exception.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

// The UTF-8 byte order mark expected in front of an export, even one with no rows. It is a
// separate constant because, written directly before a header such as date, the last escape would
// swallow the d and the a as further hex digits.
const QByteArray kMark = "\xEF\xBB\xBF";

TEST(CsvExportTest, LedgerColumnsAndLocationStatus)
{
    // The four records cover the location column: a true isNearSupportedBranch gives near_branch,
    // an empty audit gives a blank, the string "true" is no boolean and gives outside_branches,
    // and a record without metadata gives a blank.
    const Json transactions = Json::parse(R"([
        {"id": 1, "type": "transfer", "amount": 10.0, "fee": 0, "description": "say \"hi\", then go",
         "metadata": {"locationAudit": {"isNearSupportedBranch": true, "nearestBranch": {"title": "Main \"A\""}}},
         "createdAt": "2025-01-31T10:00:00.000Z"},
        {"id": "t2", "amount": 10, "metadata": {"locationAudit": {}}},
        {"id": 3, "amount": -2.5, "metadata": {"locationAudit": {"isNearSupportedBranch": "true"}}},
        {"id": 4, "type": "a,b", "description": null}
    ])");
    // Description and nearest_branch are quoted even when empty, and a null description counts as
    // missing. Numbers keep their JSON spelling, so 10.0 and 10 come out differently.
    EXPECT_EQ(csv::ledger(transactions),
              kMark + "id,type,amount,fee,description,location_status,nearest_branch,created_at\n"
                      "1,transfer,10.0,0,\"say \"\"hi\"\", then go\",near_branch,\"Main \"\"A\"\"\",2025-01-31T10:00:00.000Z\n"
                      "t2,,10,,\"\",,\"\",\n"
                      "3,,-2.5,,\"\",outside_branches,\"\",\n"
                      // An unquoted value that holds a comma is quoted, or the row would fall apart.
                      "4,\"a,b\",,,\"\",,\"\",\n");
    EXPECT_EQ(csv::ledger(Json::array()), kMark + "id,type,amount,fee,description,location_status,nearest_branch,created_at\n");
}

TEST(CsvExportTest, PrepaidPaymentsQuoteAllButTheAmount)
{
    const Json payments = Json::parse(R"([
        {"id": 9, "buyerUsername": "sam", "merchantUsername": "shop", "cardLabel": "خاص", "cardNumber": "4000 1",
         "cardStatus": "active", "amount": 12.0, "status": "paid", "note": "he said \"ok\"", "createdAt": "2025-01-01"},
        {"id": 10}
    ])");
    // Even the numeric id 9 comes out in quotes. A missing amount leaves nothing between its
    // commas, where a missing text leaves a quoted empty field.
    EXPECT_EQ(csv::prepaidPayments(payments),
              kMark + "id,buyer,merchant,card_label,card_number,card_status,amount,status,note,created_at\n"
                      "\"9\",\"sam\",\"shop\",\"" + QByteArray("خاص") + "\",\"4000 1\",\"active\",12.0,\"paid\","
                      "\"he said \"\"ok\"\"\",\"2025-01-01\"\n"
                      "\"10\",\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\"\n");
}

TEST(CsvExportTest, AttendanceEventsAndDailySummaries)
{
    const QByteArray eventsHeader = "event_id,barcode,action,employee_name,employee_code,department,attendance_system,"
                                    "integration_reference,scanner,owner,created_at,location,latitude,longitude,accuracy\n";
    EXPECT_EQ(csv::attendanceEvents(Json::array()), kMark + eventsHeader);
    const Json events = Json::parse(R"([
        {"id": 1, "barcode": "B1", "attendanceAction": {"label": "Check in"}, "employeeName": "Ali", "employeeCode": "E1",
         "department": "Ops", "attendanceSystem": "zk", "integrationReference": "R", "scannerName": "S", "ownerName": "O",
         "createdAt": "t", "locationKey": "gaza", "latitude": 31.5, "longitude": 34, "accuracy": 12.25},
        {"id": 2}
    ])");
    // The action column is the label inside attendanceAction. Latitude, longitude and accuracy are
    // written bare, so the second record ends in three empty fields without quotes.
    EXPECT_EQ(csv::attendanceEvents(events),
              kMark + eventsHeader
                  + "\"1\",\"B1\",\"Check in\",\"Ali\",\"E1\",\"Ops\",\"zk\",\"R\",\"S\",\"O\",\"t\",\"gaza\",31.5,34,12.25\n"
                    "\"2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",,,\n");

    const Json summaries = Json::parse(R"([
        {"date": "2025-01-31", "barcode": "B1", "employeeName": "Ali", "employeeCode": "E1", "department": "Ops",
         "attendanceSystem": "zk", "firstCheckInAt": "08:00", "lastCheckOutAt": "16:00", "workedMinutes": 480,
         "scanCount": 2, "status": "present"}
    ])");
    EXPECT_EQ(csv::attendanceDailySummaries(summaries),
              kMark + "date,barcode,employee_name,employee_code,department,attendance_system,first_check_in,"
                      "last_check_out,worked_minutes,scan_count,status\n"
                      "\"2025-01-31\",\"B1\",\"Ali\",\"E1\",\"Ops\",\"zk\",\"08:00\",\"16:00\",480,2,\"present\"\n");
}

TEST(CsvExportTest, RecordsOfTheWrongTypeFailWithATypeError)
{
    EXPECT_THROW(csv::ledger(Json::array({1})), ResponseTypeError);
    EXPECT_THROW(csv::ledger(Json::object()), ResponseTypeError);
    EXPECT_THROW(csv::prepaidPayments(Json::array({"x"})), ResponseTypeError);
    // Nested members are checked as well: the action is plain text here instead of an object.
    EXPECT_THROW(csv::attendanceEvents(Json::array({Json{{"attendanceAction", "in"}}})), ResponseTypeError);
    EXPECT_THROW(csv::attendanceDailySummaries(Json::array({Json::array()})), ResponseTypeError);
    // A metadata member of another shape is no audit at all.
    EXPECT_NO_THROW(csv::ledger(Json::array({Json{{"metadata", "x"}}})));
}

TEST(CsvExportTest, FileBaseNamesFromServiceDataStayOneName)
{
    // A lone dot stays, while a run of two or more becomes one underscore. Each slash, backslash,
    // colon, line break or tab becomes its own underscore, so ../../etc/passwd starts with four.
    const std::pair<QString, QString> cases[] = {
        {"sam", "sam"},
        {"سامي.ع", "سامي.ع"},
        {"../../etc/passwd", "____etc_passwd"},
        {"a\\b:c", "a_b_c"},
        {"x...y", "x_y"},
        {"line\nbreak\t", "line_break_"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(csv::safeFileBaseName(name), expected) << name.toStdString();
}

} // namespace
} // namespace pelvora
