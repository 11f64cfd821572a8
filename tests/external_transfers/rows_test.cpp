/*
 * Tests the plain logic behind the transfer list and its entry form. Queue entries become rows
 * shaped like the service's own, which are then filtered, counted and worded; filters become
 * queries whose exact text matters. The form tests go the other way, from typed text or an
 * existing row to the request body. One test changes the time zone of the process and has to put
 * it back.
 */
#include "app/external_transfers/external_transfer_dialog.h"
#include "app/external_transfers/external_transfer_export.h"
#include "app/external_transfers/external_transfer_rows.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pelvora::external_transfers {
namespace {

// Builds a queue entry in the form the store keeps it. The extra members are laid over the
// defaults last, so {"syncStatus": "failed"} replaces "pending".
Json entry(Json payload, Json extra = Json::object())
{
    Json value{{"clientRef", "r1"}, {"localId", "local:r1"}, {"payload", std::move(payload)},
               {"queuedAt", "2026-03-04T10:20:30.000"}, {"syncStatus", "pending"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        value[it.key()] = it.value();
    return value;
}

TEST(TransferRows, QueuedRowTakesThePayloadAndFallsBackWhereItIsSilent)
{
    // The payload gives no destination name, delivery status or assigned user, so these come out
    // as "", "pending" and the account "7". The entry's own syncStatus goes to sync_status and
    // leaves delivery_status alone: a row that failed to send is still pending delivery.
    const Json row = queuedRow(entry(Json{{"beneficiaryName", "Rami"}, {"amount", -50.0}, {"destinationType", "cash"}},
                                     Json{{"syncStatus", "failed"}}),
                               "7", Json{{"id", 7}, {"username", "shop"}});
    EXPECT_EQ(row["id"], "local:r1");
    EXPECT_EQ(row["client_ref"], "r1");
    EXPECT_EQ(row["record_type"], "transfer");
    EXPECT_EQ(row["beneficiary_name"], "Rami");
    EXPECT_EQ(row["amount"], -50.0);
    EXPECT_EQ(row["destination_name"], "");
    EXPECT_EQ(row["delivery_status"], "pending");
    EXPECT_EQ(row["assigned_user_id"], "7");
    EXPECT_EQ(row["created_by_name"], "shop");
    EXPECT_EQ(row["created_at"], "2026-03-04T10:20:30.000");
    EXPECT_EQ(row["offline_pending"], true);
    EXPECT_EQ(row["sync_status"], "failed");
    EXPECT_TRUE(isQueued(row));

    EXPECT_EQ(queuedRow(entry(Json::object()), "7", Json{{"id", 7}})["created_by_name"], "أنا");
    // An assigned user in the payload wins over the account and stays the number 9, while the
    // fallback above is the text "7". Code that compares these ids must allow for both types.
    EXPECT_EQ(queuedRow(entry(Json{{"assignedUserId", 9}}), "7", Json::object())["assigned_user_id"], 9);
}

TEST(TransferRows, LocalFilterOfQueuedRows)
{
    const Json row = queuedRow(entry(Json{{"beneficiaryName", "Rami Saleh"}, {"beneficiaryMobile", "0599"}}), "7", Json::object());
    Json undated = row;
    // A text that is no date, for the cases where a row cannot be placed in a date range.
    undated["created_at"] = "yesterday";
    // Starts from the defaults and changes one thing, so each case below tests a single filter.
    const auto filters = [](auto change) {
        Filters f;
        change(f);
        return f;
    };
    // Both ends of the date range are inclusive: a row of 4 March passes with from or to set to
    // that day. A row without a readable date fails as soon as a date filter is set, even one
    // ending in 2030. The search is trimmed, ignores case and matches inside a value, so "  rami s
    // " finds "Rami Saleh" and "059" finds "0599".
    struct Case {
        const char* what;
        Json row;
        Filters filters;
        bool passes;
    } cases[] = {
        {"no filter", row, Filters{}, true},
        {"status pending", row, filters([](Filters& f) { f.status = "pending"; }), true},
        {"status arrived", row, filters([](Filters& f) { f.status = "arrived"; }), false},
        {"status not arrived", row, filters([](Filters& f) { f.status = "not_arrived"; }), false},
        {"from the same day", row, filters([](Filters& f) { f.from = QDate(2026, 3, 4); }), true},
        {"from the next day", row, filters([](Filters& f) { f.from = QDate(2026, 3, 5); }), false},
        {"to the same day", row, filters([](Filters& f) { f.to = QDate(2026, 3, 4); }), true},
        {"to the day before", row, filters([](Filters& f) { f.to = QDate(2026, 3, 3); }), false},
        {"date filter, no date", undated, filters([](Filters& f) { f.to = QDate(2030, 1, 1); }), false},
        {"no date filter, no date", undated, Filters{}, true},
        {"own account", row, filters([](Filters& f) { f.employee = "7"; }), true},
        {"other account", row, filters([](Filters& f) { f.employee = "8"; }), false},
        {"search by name, any case", row, filters([](Filters& f) { f.search = "  rami s "; }), true},
        {"search by mobile", row, filters([](Filters& f) { f.search = "059"; }), true},
        {"search misses", row, filters([](Filters& f) { f.search = "khaled"; }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesLocalFilter(c.row, c.filters, "7"), c.passes) << c.what;
}

TEST(TransferRows, DeliveryStatsPreferTheServiceFigures)
{
    // An amount given as text counts by its value, a row without a status counts as outstanding,
    // and "x" adds nothing: the outstanding rows are 2 with 3 + 0 = 3. The notification is not a
    // transfer, so its 100 appears in neither sum.
    const QList<Json> rows{
        Json{{"delivery_status", "arrived"}, {"amount", "12.5"}},
        Json{{"delivery_status", "not_arrived"}, {"amount", 3}},
        Json{{"amount", "x"}},
        Json{{"record_type", "app_notification"}, {"delivery_status", "arrived"}, {"amount", 100}},
    };
    const DeliveryStats counted = deliveryStats(rows, Json::object());
    EXPECT_EQ(counted.arrivedCount, 1);
    EXPECT_DOUBLE_EQ(counted.arrivedAmount, 12.5);
    EXPECT_EQ(counted.outstandingCount, 2);
    EXPECT_DOUBLE_EQ(counted.outstandingAmount, 3);

    // Each figure is chosen on its own. The text "4" is accepted as a whole number, while 1.5 is
    // not a possible count, so that one figure falls back to the 2 counted from the rows.
    const DeliveryStats given =
        deliveryStats(rows, Json{{"arrivedCount", "4"}, {"arrivedAmount", 40.25}, {"outstandingCount", 1.5}});
    EXPECT_EQ(given.arrivedCount, 4);
    EXPECT_DOUBLE_EQ(given.arrivedAmount, 40.25);
    EXPECT_EQ(given.outstandingCount, 2) << "1.5 is no whole number";
    EXPECT_EQ(money(given.arrivedAmount), QStringLiteral("40.25 ₪"));
}

TEST(TransferRows, QueriesKeepTheirOrderAndSnapshotTexts)
{
    Filters filters;
    // No filter gives "{}", not an empty text; the two lead to different snapshot keys.
    EXPECT_EQ(filterText(listQuery(filters)), QStringLiteral("{}"));
    // The fields are set in another order than they are written. The text becomes part of the
    // snapshot key, so equal filters must give equal text, or a saved list would not be found
    // again.
    filters.search = "  ram ";
    filters.employee = "9";
    filters.status = "arrived";
    filters.to = QDate(2026, 2, 1);
    filters.from = QDate(2026, 1, 2);
    const Json query = listQuery(filters);
    EXPECT_EQ(filterText(query),
              QStringLiteral(R"({"from":"2026-01-02","to":"2026-02-01","status":"arrived","employeeId":"9","search":"ram"})"));
    EXPECT_EQ(filterText(withoutSearch(query)),
              QStringLiteral(R"({"from":"2026-01-02","to":"2026-02-01","status":"arrived","employeeId":"9"})"));
    // The report takes neither status nor search, although both are set here.
    EXPECT_EQ(json::compact(reportQuery("week", filters)),
              R"({"period":"week","from":"2026-01-02","to":"2026-02-01","employeeId":"9"})");
}

TEST(TransferRows, StatusChangesCountOnlyForRowsShownBefore)
{
    // The second row has no status, and neither list below contains it; a row that is gone does
    // not count as a change.
    const QList<Json> before{Json{{"id", 1}, {"delivery_status", "pending"}}, Json{{"id", "local:a"}}};
    const QHash<QString, QString> known = statusById(before);
    // Row 2 is already "arrived" but was not shown before, so it is new rather than changed.
    EXPECT_FALSE(anyStatusChanged(known, {Json{{"id", 1}, {"delivery_status", "pending"}}, Json{{"id", 2}, {"delivery_status", "arrived"}}}));
    // Ids are compared as text, so "1" is the same row as the number 1.
    EXPECT_TRUE(anyStatusChanged(known, {Json{{"id", "1"}, {"delivery_status", "not_arrived"}}}));
}

TEST(TransferRows, NotesOfOnlySeparatorsAreLeftOut)
{
    EXPECT_EQ(shownNotes(Json{{"notes", " • - . , : ، ؛ · "}}), QString());
    // Only the blanks at the ends go. A separator beside real text stays, so the dash is kept.
    EXPECT_EQ(shownNotes(Json{{"notes", " - paid "}}), QStringLiteral("- paid"));
    EXPECT_EQ(displayDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6))), QStringLiteral("2026-03-04  05:06"));
}

// Rows worded by the thousand read their dates through a table of the day's offset; they must read
// as each date read alone does, on the days the clocks change too.
TEST(TransferRows, DatesReadThroughTheDaysOffsetsReadAsAlone)
{
    // A null result means the variable was not set, as opposed to set but empty. The restore at
    // the end relies on that difference.
    const QByteArray previous = qgetenv("TZ");
    // A POSIX rule in place of a zone name, so the test needs no time zone database: UTC+1, and
    // UTC+2 from the last Sunday of March to the last Sunday of October. In 2026 these are 29
    // March and 25 October.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The C library reads TZ again when told to, so a change of the variable is followed by this
    // call.
    tzset();
    // On 29 March 00:59Z reads 01:59 but 01:00Z reads 03:00, so one offset for the whole day would
    // be wrong for one of them. On 25 October 00:30Z and 01:30Z both read 02:30. The 1969 case has
    // a negative time since the epoch. A null text marks the local time 02:30 that the clocks
    // skip; there only the agreement of both ways is checked.
    const struct {
        const char* createdAt;
        const char* shown;
    } cases[] = {
        {"2026-03-04T10:20:30.000Z", "2026-03-04  11:20"},
        {"2026-03-28T23:30:00Z", "2026-03-29  00:30"},
        {"2026-03-29T00:59:00Z", "2026-03-29  01:59"},
        {"2026-03-29T01:00:00Z", "2026-03-29  03:00"},
        {"2026-03-29T23:59:59.999Z", "2026-03-30  01:59"},
        {"2026-10-25T00:30:00Z", "2026-10-25  02:30"},
        {"2026-10-25T01:30:00Z", "2026-10-25  02:30"},
        {"1969-12-31T23:59:00Z", "1970-01-01  00:59"},
        {"2026-07-01T12:00:00+03:00", "2026-07-01  11:00"},
        {"2026-03-29T02:30:00", nullptr},
        {"yesterday", "—"},
    };
    // One table serves all the cases, so offsets remembered for one day must not leak into the
    // next.
    LocalTimes times;
    for (const auto& c : cases) {
        const Json row{{"created_at", c.createdAt}};
        const QString alone = displayCreatedAt(row);
        if (c.shown) {
            EXPECT_EQ(alone, QString::fromUtf8(c.shown)) << c.createdAt;
        }
        EXPECT_EQ(displayCreatedAt(row, &times), alone) << c.createdAt;
    }
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

// ---- The entry form ----

const QList<Json> twoEmployees{Json{{"id", 7}, {"name", "Sami"}}, Json{{"id", "9"}, {"name", ""}}};

// Everything but the amount is acceptable, with blanks around each text to show that the body is
// trimmed.
ExternalTransferForm filled(ExternalTransferEntryInput input, const QString& amount)
{
    ExternalTransferForm form(std::move(input));
    form.beneficiaryName = QStringLiteral("  Rami ");
    form.beneficiaryMobile = QStringLiteral(" 0599000000 ");
    form.amount = amount;
    form.notes = QStringLiteral(" n ");
    return form;
}

TEST(TransferForm, AmountMustBeANumberOtherThanZero)
{
    // "-0" and "0.00" are zero despite their spelling, and "1e400" is beyond the range of a
    // double.
    for (const char* refused : {"0", "0.00", "  0  ", "-0", "", "abc", "1e400"})
        EXPECT_FALSE(filled({std::nullopt, twoEmployees, true, "7"}, refused).payload().has_value()) << refused;
    // A negative amount is allowed, and the account "7" is sent as the number 7.
    const std::optional<Json> body = filled({std::nullopt, twoEmployees, true, "7"}, " -50 ").payload();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(json::compact(*body),
              R"({"beneficiaryName":"Rami","beneficiaryMobile":"0599000000","amount":-50.0,"assignedUserId":7,)"
              R"("assignedToName":"Sami","destinationType":"bank","destinationName":"","destinationAccount":"",)"
              R"("notes":"n","profitMode":"rate","profitRate":0,"profitFlat":0})");
}

TEST(TransferForm, ChosenAccountAndPicker)
{
    // The row's assignee wins if it is among the employees, else the own account. In the last case
    // 40 is not in the list, and the choice falls to the first employee, 7, even though the
    // account is 9. The picker needs both a real choice and the right to manage.
    struct Case {
        const char* what;
        ExternalTransferEntryInput input;
        std::optional<qint64> account;
        bool picker;
    } cases[] = {
        {"no employees: nothing to record on", {std::nullopt, {}, true, "7"}, std::nullopt, false},
        {"one employee who is the account", {std::nullopt, {twoEmployees[0]}, true, "7"}, 7, false},
        {"one employee who is someone else", {std::nullopt, {twoEmployees[1]}, true, "7"}, 9, false},
        {"adding with two", {std::nullopt, twoEmployees, true, "9"}, 9, true},
        {"editing without manage", {Json{{"assigned_user_id", "9"}}, twoEmployees, false, "7"}, 9, false},
        {"editing one assigned elsewhere", {Json{{"assigned_user_id", 40}}, twoEmployees, true, "9"}, 7, true},
    };
    for (const Case& c : cases) {
        const ExternalTransferForm form(c.input);
        EXPECT_EQ(form.account, c.account) << c.what;
        EXPECT_EQ(form.showsPicker(), c.picker) << c.what;
    }
    // A valid amount is not enough: without an account to record on there is no body.
    EXPECT_FALSE(filled({std::nullopt, {}, true, "7"}, "5").payload().has_value());
    EXPECT_EQ(ExternalTransferForm({std::nullopt, twoEmployees, true, "7"}).employeeChoices().value(1).second,
              QStringLiteral("تابع"));
}

TEST(TransferForm, EditingStartsFromTheRowAndSendsProfitAsRateZero)
{
    // The row carries a flat profit of 3, which the body must not pass on.
    const Json row{{"beneficiary_name", "Rami"}, {"beneficiary_mobile", "0599"}, {"amount", 25.0},
                   {"destination_type", "wallet"},  {"destination_name", "PalPay"}, {"assigned_user_id", 7},
                   {"profit_mode", "flat"},         {"profit_flat", 3}};
    const ExternalTransferForm form({row, twoEmployees, true, "7"});
    EXPECT_EQ(form.amount, QStringLiteral("25.0"));
    EXPECT_EQ(form.destinationType, QStringLiteral("wallet"));
    // A stored type outside the usual five is added to the choices, so editing does not silently
    // change it. A new form, checked at the end, does not offer "wallet".
    EXPECT_EQ(form.destinations().value(1).first, QStringLiteral("wallet"));
    const std::optional<Json> body = form.payload();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ((*body)["profitMode"], "rate");
    EXPECT_EQ((*body)["profitFlat"], 0);
    EXPECT_EQ((*body)["destinationName"], "PalPay");

    QStringList offered;
    for (const auto& [value, label] : ExternalTransferForm({std::nullopt, twoEmployees, true, "7"}).destinations())
        offered.append(value);
    EXPECT_EQ(offered, (QStringList{"bank", "jawwal_pay", "palpay", "cash", "other"}));
}

} // namespace
} // namespace pelvora::external_transfers
