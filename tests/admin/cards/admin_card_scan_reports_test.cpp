// The card-scan and attendance reports over the fake service: who may see them, the page size
// that follows the answers, the locations page, the attendance filters and both CSV exports,
// read back byte for byte.
#include "app/admin/cards/admin_card_scan_reports_screen.h"
#include "app/core/app_localizer.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"

#include "admin/dashboard/admin_screen_fixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// The default user of openReports. The single permission here is enough for the report to open and
// load.
const Json kReporter{{"id", 2}, {"username", "ops"}, {"permissions", {{"canManageUsers", true}}}};
const QString kUsers = QStringLiteral("/admin/reports/card-scans/users");
const QString kAttendance = QStringLiteral("/admin/reports/attendance-cards");
// The UTF-8 byte order mark. Both expected CSV files begin with it, so the byte comparisons fail
// if an export leaves it out.
const QByteArray kMark = "\xEF\xBB\xBF";

// Passing nullptr makes a null Json, and the answer then carries no pagination key at all. That is
// a different case from a pagination object with other numbers.
Json usersAnswer(Json pagination = Json{{"perPage", 12}, {"pages", 2}})
{
    // The figures sit on edges: 9.8 and 33.333 show how fractions are displayed, while the second
    // user has no id, no ratio and just one count, so the screen must fill in the rest.
    Json answer = Json::parse(R"({"items": [
        {"user": {"id": 7, "fullName": "Sara"}, "scanCount": 9.8, "redeemCount": 3, "scanWithoutUse": 6, "redeemRatioPercent": 33.333},
        {"user": {"username": "ghost"}, "scanCount": 1}
    ]})");
    if (!pagination.is_null())
        answer["pagination"] = pagination;
    return answer;
}

// Builds a page with the given number of events. The pagination is independent of that number:
// perPage stays 25 and pages is whatever the caller passes, so a test can announce more pages than
// it serves, or none.
Json attendanceAnswer(int events, Json summary = Json::object(), int pages = 3)
{
    Json items = Json::array();
    // Ids count from 1 but names and barcodes from 0: the first event is id 1, "Emp 0", "A0".
    for (int i = 0; i < events; ++i)
        items.push_back({{"id", i + 1}, {"employeeName", "Emp " + std::to_string(i)}, {"barcode", std::string("A").append(std::to_string(i))}});
    return Json{{"items", items}, {"pagination", {{"perPage", 25}, {"pages", pages}}}, {"summary", summary}};
}

// Flattens the chips under root into "label=value" strings, so one list comparison checks labels,
// values and order together. Each metricChip must contain a metricValue label, because its text is
// read without a null check.
QStringList chipValues(QWidget* root)
{
    QStringList values;
    for (QWidget* chip : root->findChildren<QWidget*>(QStringLiteral("metricChip")))
        values.append(chip->property("metricLabel").toString() + QLatin1Char('=') +
                      chip->findChild<QLabel*>(QStringLiteral("metricValue"))->text());
    return values;
}

class ScanReportsTest : public test::AdminScreenTest {
protected:
    // Default answers for both reports. A test that needs others registers the same path again
    // before the load that should receive them.
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        server->on("GET", kUsers, FakeResponse::json(usersAnswer()));
        server->on("GET", kAttendance, FakeResponse::json(attendanceAnswer(3)));
    }
    // The language is set before the screen opens, so the first page is already drawn in it. On
    // return the first load has ended, in a report, an error or a refusal, and the widgets can be
    // looked up.
    AdminCardScanReportsScreen* openReports(const Json& user = kReporter, const QString& language = QStringLiteral("en"))
    {
        test::setInterfaceLanguage(&window, language);
        auto* screen = open<AdminCardScanReportsScreen>(AdminCardScanReportsScreen::routeName, user);
        EXPECT_TRUE(screen && idle(screen));
        // The page of that state is drawn after the turn that decided it.
        drainEvents();
        return screen;
    }
    // The face alone is not enough: an export has its own busy flag, so both must have settled.
    static bool idle(AdminCardScanReportsScreen* screen)
    {
        return waitUntil([&] { return screen->face() != AdminCardScanReportsScreen::Face::Loading && !screen->isExporting(); });
    }
    // The page is drawn again in the turn after a state change: press the button the page shows once
    // it takes presses, not one left over from the busy state.
    void pressExport(AdminCardScanReportsScreen* screen, const QString& name = QStringLiteral("attendanceExport"))
    {
        // The button is looked up again on every poll because a redraw can replace it; the click
        // goes to the one found by the last poll. A failed ASSERT here leaves just this helper,
        // and the calling test runs on.
        PelveraButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            button = screen->findChild<PelveraButton*>(name);
            return button && button->hasOnPressed();
        }));
        click(button);
    }
    // The log covers the whole test, so counts add up: the users report loaded by openReports is
    // already request 1, and a reload makes it 2.
    QList<test::FakeRequest> sent(const QString& path) const { return server->requestsTo("GET", path); }
    // True once the attendance list has rows or an error. An empty answer without an error never
    // meets the last condition, so handlers used with this helper must serve at least one event.
    // When a second screen is opened in the same test, the request check is already met by the
    // first one, and the later waits do the work.
    bool attendanceMode(AdminCardScanReportsScreen* screen)
    {
        ErrorHooks::detach(screen->setMode(true));
        return waitUntil([&] { return screen->isAttendanceMode() && !sent(kAttendance).isEmpty(); }) && idle(screen) &&
               waitUntil([&] { return screen->items().size() > 0 || screen->error(); });
    }
};

TEST_F(ScanReportsTest, OnlyUserManagersWithTheWorkspaceSeeTheReport)
{
    const QList<Json> refused{
        Json{{"id", 3}, {"permissions", {{"canViewCustomers", false}}}},
        // canManageUsers also opens the workspace; a role without it does not pass.
        Json{{"id", 4}, {"role", "support"}, {"permissions", Json::object()}},
    };
    for (const Json& user : refused) {
        AdminCardScanReportsScreen* screen = openReports(user);
        EXPECT_EQ(screen->face(), AdminCardScanReportsScreen::Face::NotAuthorised);
        EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("scanReportsNotAuthorised")), nullptr);
        // Takes the refused screen off the stack before the next user's is opened.
        navigator.pop();
        drainEvents();
    }
    // Neither refused user caused a request, so the refusal comes before loading and does not
    // depend on the server's answer.
    EXPECT_TRUE(sent(kUsers).isEmpty());
}

TEST_F(ScanReportsTest, UserRowsShowTheirFiguresAndOpenTheirPlaces)
{
    // The answers are served in order: the first request fails and the retry gets the two places.
    // The second place has a latitude but no longitude.
    server->on("GET", "/admin/reports/card-scans/users/7/locations",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "locations down"}}, 500),
                                   FakeResponse::json(Json::parse(R"({"items": [
                                       {"locationKey": "Gaza HQ", "latitude": 31.5, "longitude": 34.46667, "scanCount": 4},
                                       {"latitude": 31.5, "redeemRatioPercent": 50}]})"))});
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_EQ(screen->face(), AdminCardScanReportsScreen::Face::Report);
    // Sent before any answer has arrived, so 12 is the screen's own starting page size, not one
    // taken from the server.
    EXPECT_EQ(sent(kUsers).first().rawQuery, "scope=private&page=1&perPage=12");
    const QList<QWidget*> rows = screen->findChildren<QWidget*>(QStringLiteral("scanUserRow"));
    ASSERT_EQ(rows.size(), 2);
    // Counts are cut, not rounded: 9.8 reads 9. The ratio keeps two decimals, so 33.333 reads
    // 33.33%.
    EXPECT_EQ(chipValues(rows[0]), (QStringList{"Scans=9", "Used=3", "Unused=6", "Usage rate=33.33%"}));
    EXPECT_EQ(chipValues(rows[1]), (QStringList{"Scans=1", "Used=0", "Unused=0", "Usage rate=0.00%"}));
    screenshot(QStringLiteral("admin_card_scan_reports_en"), QSize(1280, 900));

    // A row without a user id opens nothing.
    const qsizetype depth = navigator.depth();
    click(rows[1]);
    drainEvents();
    EXPECT_EQ(navigator.depth(), depth);

    click(rows[0]);
    UserLocationsScreen* places = nullptr;
    // The cast gives null until the locations page is on top, so the wait covers both the
    // navigation and the page's first load.
    ASSERT_TRUE(waitUntil([&] {
        places = qobject_cast<UserLocationsScreen*>(navigator.currentPage());
        return places && !places->isLoading();
    }));
    EXPECT_EQ(places->error(), QStringLiteral("locations down"));
    click(places->findChild<PelveraButton*>(QStringLiteral("userLocationsRetry")));
    ASSERT_TRUE(waitUntil([&] { return !places->isLoading() && places->items().size() == 2; }));
    QStringList coordinates;
    for (QLabel* label : places->findChildren<QLabel*>(QStringLiteral("userLocationCoordinates")))
        coordinates.append(label->text());
    // Coordinates are padded to five decimals, 31.5 becoming 31.50000. With one half missing the
    // pair reads N/A, not a lone latitude.
    EXPECT_EQ(coordinates, (QStringList{"31.50000, 34.46667", "N/A"}));
    EXPECT_EQ(server->requestsTo("GET", "/admin/reports/card-scans/users/7/locations").last().rawQuery, "scope=private");
}

TEST_F(ScanReportsTest, AFailedFirstLoadShowsTheErrorAboveAnEmptyReport)
{
    server->on("GET", kUsers,
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "report down"}}, 500), FakeResponse::json(usersAnswer(nullptr))});
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_EQ(screen->face(), AdminCardScanReportsScreen::Face::Report) << "authorised, with the error on top";
    EXPECT_EQ(screen->error(), QStringLiteral("report down"));
    EXPECT_TRUE(screen->items().isEmpty());
    click(screen->findChild<PelveraButton*>(QStringLiteral("adminLoadErrorRetry")));
    // The request count reaches 2 as soon as the retry is sent, so the error and the items are
    // awaited as well before the state is checked.
    ASSERT_TRUE(waitUntil([&] { return sent(kUsers).size() == 2 && !screen->error() && !screen->items().isEmpty(); }));
    EXPECT_EQ(sent(kUsers).last().queryValue("page"), QStringLiteral("1"));
    EXPECT_EQ(screen->pageCount(), 1) << "no pagination: one page";
    EXPECT_EQ(screen->pageSize(), 12) << "and the page size unchanged";
}

TEST_F(ScanReportsTest, ModesSwitchEmptyTheListAndThePageSizeFollowsTheLastAnswer)
{
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_TRUE(attendanceMode(screen));
    // The users answer had set a page size of 12, yet the first attendance request asks for 25:
    // entering this mode does not carry the old size over.
    EXPECT_EQ(sent(kAttendance).first().rawQuery, "page=1&perPage=25");
    EXPECT_EQ(screen->pageSize(), 25);

    ErrorHooks::detach(screen->setMode(true)); // already shown: nothing
    drainEvents();
    EXPECT_EQ(sent(kAttendance).size(), 1);

    // The checks below follow without a wait, so the list must be emptied and the face changed
    // within the call itself, not when the answer comes.
    ErrorHooks::detach(screen->setMode(false));
    EXPECT_TRUE(screen->items().isEmpty()) << "emptied at once";
    EXPECT_EQ(screen->face(), AdminCardScanReportsScreen::Face::Loading);
    ASSERT_TRUE(waitUntil([&] { return sent(kUsers).size() == 2 && !screen->items().isEmpty(); }));
    // The way back does carry the size over: the users report now asks for the 25 of the last
    // attendance answer, not its earlier 12.
    EXPECT_EQ(sent(kUsers).last().queryValue("perPage"), QStringLiteral("25"));
}

TEST_F(ScanReportsTest, AttendanceFiltersGoOutWidenedToTheWholeDay)
{
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_TRUE(attendanceMode(screen));
    // Picks 1 March 2025 and confirms. It returns false for a dialog that is not the date picker.
    answer = [](QDialog* dialog) {
        if (dialog->objectName() != QStringLiteral("datePicker"))
            return false;
        dialog->findChild<QCalendarWidget*>(QStringLiteral("calendar"))->setSelectedDate(QDate(2025, 3, 1));
        dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
        return true;
    };
    click(screen->fromField());
    // Request 1 came from the mode switch. Confirming a date loads by itself, with no further
    // press.
    ASSERT_TRUE(waitUntil([&] { return sent(kAttendance).size() == 2; }));
    EXPECT_EQ(screen->fromField()->text(), QStringLiteral("2025-03-01"));
    ASSERT_TRUE(idle(screen));
    // A cancelled picker changes nothing and loads nothing.
    answer = [](QDialog* dialog) {
        dialog->reject();
        return true;
    };
    click(screen->toField());
    // Waits until no dialog holds the window, then drains events so that a load wrongly started by
    // the cancel would show in the count.
    ASSERT_TRUE(waitUntil([&] { return !DialogBarrier::holderOf(&window); }));
    drainEvents();
    EXPECT_EQ(sent(kAttendance).size(), 2);

    // The date is typed in without the picker, so nothing loads until Return is pressed in the
    // search field. That one request must carry both dates.
    screen->toField()->setText(QStringLiteral("2025-03-31"));
    screen->searchField()->setText(QStringLiteral("   "));
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent(kAttendance).size() == 3; }));
    const test::FakeRequest filtered = sent(kAttendance).last();
    EXPECT_EQ(filtered.queryValue("from"), QStringLiteral("2025-03-01 00:00:00"));
    EXPECT_EQ(filtered.queryValue("to"), QStringLiteral("2025-03-31 23:59:59"));
    EXPECT_EQ(filtered.queryValue("q"), std::nullopt) << "blanks send no search";
    ASSERT_TRUE(idle(screen));

    // Clearing reloads on its own, and the bare query shows that both dates and the search are
    // gone.
    click(screen->findChild<QToolButton*>(QStringLiteral("attendanceClear")));
    ASSERT_TRUE(waitUntil([&] { return sent(kAttendance).size() == 4; }));
    EXPECT_EQ(sent(kAttendance).last().rawQuery, "page=1&perPage=25");
}

TEST_F(ScanReportsTest, SummariesShowTheirChipsAndTheDailyExportWritesEveryDay)
{
    Json daily = Json::array();
    // The modulo keeps the day to one digit: i = 8 gives 2025-03-09 and i = 9 starts over at
    // 2025-03-01. Employee codes run from E0 to E9.
    for (int i = 0; i < 10; ++i)
        daily.push_back({{"date", "2025-03-0" + std::to_string(i % 9 + 1)}, {"employeeCode", std::string("E").append(std::to_string(i))}});
    // Replaces the whole first day, so its code is E1 instead of E0. The spaces around the name
    // and the quote in the barcode test trimming on screen and escaping in the file.
    daily[0] = Json::parse(R"({"date": "2025-03-01", "employeeName": " Ali ", "employeeCode": "E1", "workedMinutes": 125,
                               "status": "complete", "firstCheckInAt": "08:00", "scanCount": 2, "barcode": "B\"1"})");
    daily[1]["workedMinutes"] = 59;
    const Json summary{{"truncated", true}, {"checkIns", 2}, {"employeeCount", 1.9}, {"dailySummaries", daily}};
    server->on("GET", kAttendance, FakeResponse::json(attendanceAnswer(3, summary)));
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_TRUE(attendanceMode(screen));
    // Counts absent from the summary read 0, and 1.9 employees is cut to 1.
    EXPECT_EQ(chipValues(screen->findChild<QWidget*>(QStringLiteral("attendanceSummary"))),
              (QStringList{"Total+=3", "Check-in=2", "Check-out=0", "Employees=1", "Systems=0", "Days=0", "Complete=0",
                           "Incomplete=0", "This page=3"}));
    const QList<QWidget*> days = screen->findChildren<QWidget*>(QStringLiteral("dailySummaryRow"));
    // Ten days were sent but eight are drawn. The export below must still write all ten.
    ASSERT_EQ(days.size(), 8);
    // The name is trimmed and joined to the code, 125 minutes become 2h 5m (2 × 60 + 5), and the
    // absent check-out shows a dash.
    EXPECT_EQ(chipValues(days[0]),
              (QStringList{"Date=2025-03-01", "Employee=Ali - E1", "Check-in=08:00", "Check-out=-", "Duration=2h 5m"}));
    EXPECT_TRUE(chipValues(days[1]).contains(QStringLiteral("Duration=0h 59m")));
    // This day has neither name nor worked minutes: the code stands alone, without a separator,
    // and the duration reads Incomplete instead of 0h 0m.
    EXPECT_TRUE(chipValues(days[2]).contains(QStringLiteral("Employee=E2")));
    EXPECT_TRUE(chipValues(days[2]).contains(QStringLiteral("Duration=Incomplete")));
    screenshot(QStringLiteral("admin_attendance_reports_en"), QSize(1280, 1400));
    navigator.pop();
    drainEvents();
    AdminCardScanReportsScreen* arabic = openReports(kReporter, QStringLiteral("ar"));
    ASSERT_TRUE(attendanceMode(arabic));
    EXPECT_TRUE(chipValues(arabic->findChildren<QWidget*>(QStringLiteral("dailySummaryRow")).first()).contains(QStringLiteral("المدة=2س 5د")));
    screenshot(QStringLiteral("admin_attendance_reports_ar"), QSize(1280, 1400));
    // The English screen has been popped, so the pointer moves to the open one before the export
    // uses it.
    screen = arabic;

    pressExport(screen, QStringLiteral("attendanceExportSummary"));
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1 && !screen->isExporting(); }));
    const test::FakeFileSaver::Save& save = fakes.fileSaver->saves.first();
    EXPECT_EQ(save.name, QStringLiteral("attendance_daily_summary"));
    EXPECT_EQ(save.extension, QStringLiteral("csv"));
    // The file holds the raw values: " Ali " keeps the spaces that the screen trims, and the quote
    // in B"1 is doubled. Texts are quoted, numbers are not.
    QByteArray expected = kMark + "date,barcode,employee_name,employee_code,department,attendance_system,first_check_in,"
                                  "last_check_out,worked_minutes,scan_count,status\n"
                                  "\"2025-03-01\",\"B\"\"1\",\" Ali \",\"E1\",\"\",\"\",\"08:00\",\"\",125,2,\"complete\"\n";
    // An absent text is written as an empty pair of quotes, an absent number as nothing at all.
    // For i = 2 the row has date 2025-03-03 and code E2, then two empty number fields before the
    // empty status.
    for (int i = 1; i < 10; ++i)
        expected += QStringLiteral("\"2025-03-0%1\",\"\",\"\",\"E%2\",\"\",\"\",\"\",\"\",%3,,\"\"\n")
                        .arg(i % 9 + 1)
                        .arg(i)
                        .arg(i == 1 ? QStringLiteral("59") : QString())
                        .toUtf8();
    EXPECT_EQ(save.bytes, expected) << "all ten days, not the eight shown";
    EXPECT_EQ(snacks.last(), QStringLiteral("تم تصدير 10 سجل من الملخص اليومي."));
}

TEST_F(ScanReportsTest, TheEventExportWalksThePagesAndSavesOnlyWhatItFetched)
{
    // One event with every exported field and one with almost none. The second has an action code
    // but no label, and its action column is expected empty: the code does not stand in for the
    // label.
    const Json firstPage = Json::parse(R"({"items": [
        {"id": 1, "barcode": "B1", "attendanceAction": {"label": "In", "action": "check_in"}, "employeeName": "Ali \"Boss\"",
         "employeeCode": "E1", "department": "Ops", "attendanceSystem": "zk", "integrationReference": "R1", "scannerName": "Gate",
         "ownerName": "Owner", "createdAt": "2026-03-01 08:00:00", "locationKey": "HQ", "latitude": 31.5, "longitude": 34.46667,
         "accuracy": 12},
        {"id": 2, "attendanceAction": {"action": "check_out"}}]})");
    // perPage tells the two callers apart: the screen loads 25 at a time and the export 100. The
    // screen is told of 3 pages, while the export finds events on page 1 alone.
    server->on("GET", kAttendance, [&](const test::FakeRequest& request) {
        if (request.queryValue("perPage") == QStringLiteral("25"))
            return FakeResponse::json(attendanceAnswer(3, Json::object(), 3));
        if (request.queryValue("page") == QStringLiteral("1"))
            return FakeResponse::json(firstPage);
        return FakeResponse::json(Json{{"items", Json::array()}});
    });
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_TRUE(attendanceMode(screen));
    // Return is not pressed, so the list is not reloaded; the export must read the search text
    // from the field itself.
    screen->searchField()->setText(QStringLiteral("ali"));
    pressExport(screen);
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1 && !screen->isExporting(); }));
    QList<QByteArray> walked;
    for (const test::FakeRequest& request : sent(kAttendance))
        if (request.queryValue("perPage") == QStringLiteral("100"))
            walked.append(request.rawQuery);
    EXPECT_EQ(walked, (QList<QByteArray>{"page=1&perPage=100&q=ali", "page=2&perPage=100&q=ali"})) << "stops at the empty page 2";
    EXPECT_EQ(fakes.fileSaver->saves.first().name, QStringLiteral("attendance_card_reports"));
    // Event ids are quoted like texts, while coordinates and accuracy are bare. Latitude is
    // written as 31.5, without the padding used on the locations page.
    EXPECT_EQ(fakes.fileSaver->saves.first().bytes,
              kMark + "event_id,barcode,action,employee_name,employee_code,department,attendance_system,integration_reference,"
                      "scanner,owner,created_at,location,latitude,longitude,accuracy\n"
                      "\"1\",\"B1\",\"In\",\"Ali \"\"Boss\"\"\",\"E1\",\"Ops\",\"zk\",\"R1\",\"Gate\",\"Owner\",\"2026-03-01 08:00:00\",\"HQ\","
                      "31.5,34.46667,12\n"
                      "\"2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",,,\n");
    EXPECT_EQ(snacks.last(), QStringLiteral("Exported 2 records from the attendance report."));

    // A cancelled save dialog reports nothing.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Cancelled;
    const qsizetype snacksBefore = snacks.size();
    pressExport(screen);
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 2 && !screen->isExporting(); }));
    drainEvents();
    EXPECT_EQ(snacks.size(), snacksBefore);
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(ScanReportsTest, AFailedPageSavesNothingAndAPageCountOfZeroStillAsksPageOne)
{
    // Any export page after the first answers 500, so an export that succeeds here cannot have
    // asked for page 2.
    server->on("GET", kAttendance, [&](const test::FakeRequest& request) {
        if (request.queryValue("perPage") == QStringLiteral("25"))
            return FakeResponse::json(attendanceAnswer(2, Json::object(), 0));
        if (request.queryValue("page") == QStringLiteral("1"))
            return FakeResponse::json(attendanceAnswer(2));
        return FakeResponse::json(Json{{"message", "export broke"}}, 500);
    });
    AdminCardScanReportsScreen* screen = openReports();
    ASSERT_TRUE(attendanceMode(screen));
    EXPECT_EQ(screen->pageCount(), 0);
    pressExport(screen);
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1 && !screen->isExporting(); }));
    // Three line ends: the header and two events.
    EXPECT_EQ(fakes.fileSaver->saves.first().bytes.count('\n'), 3) << "page 1 only: its two events";

    server->on("GET", kAttendance, [&](const test::FakeRequest& request) {
        if (request.queryValue("perPage") == QStringLiteral("25"))
            return FakeResponse::json(attendanceAnswer(2, Json::object(), 4));
        if (request.queryValue("page") == QStringLiteral("1"))
            return FakeResponse::json(attendanceAnswer(2));
        return FakeResponse::json(Json{{"message", "export broke"}}, 500);
    });
    // The new handler alone changes nothing on the screen. This load brings in the page count of
    // 4, which makes the export go on to page 2 and meet the 500.
    ErrorHooks::detach(screen->load(1));
    ASSERT_TRUE(waitUntil([&] { return screen->pageCount() == 4; }));
    pressExport(screen);
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->isExporting(); }));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Export failed"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("export broke"));
    // The one save is from the earlier export. The events already fetched from page 1 are dropped,
    // not written as a partial file.
    EXPECT_EQ(fakes.fileSaver->saves.size(), 1) << "nothing saved";
}

} // namespace
} // namespace pelvora
