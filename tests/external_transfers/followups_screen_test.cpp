/*
 * Runs the follow-ups screen against a fake server, fake secure storage and a clock that the tests
 * set. Rows reach the screen from three places: the service's list, the queue of transfers not yet
 * sent, and stored snapshots used when the service cannot be reached. The tests prepare these
 * sources, open the screen, and then check its rows, requests, dialogs and stored data. Polls and
 * the delayed search wait for the clock to be moved, while network answers arrive over the event
 * loop and have to be waited for. The export test also has the workbook read by a separate Python
 * process.
 */
#include "screen_support.h"
#include "transfer_fixture.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "tests/support/held_answer.h"
#include "tests/support/held_workers.h"
#include "tests/support/long_list_checks.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace pelvora::test {
namespace {

using Screen = ExternalTransferFollowupsScreen;

// A row as the service sends it, with snake_case keys. Transfers put into the queue use camelCase
// keys such as beneficiaryName, yet must appear under beneficiary_name in the screen's rows, so
// names() can read both kinds.
Json serviceRow(int id, const char* name, const char* status = "pending")
{
    return Json{{"id", id},
                {"beneficiary_name", name},
                {"beneficiary_mobile", "0599123456"},
                {"amount", 120.5},
                {"destination_type", "bank"},
                {"destination_name", "بنك فلسطين"},
                {"destination_account", "PS-4410"},
                {"delivery_status", status},
                {"assigned_to_name", "سامي"},
                {"created_by_name", "محمود"},
                {"created_at", "2026-03-04T10:20:30.000Z"}};
}

// One flag switches the three permissions together. There are two employees and no sub-user, which
// is the case where the employee filter is shown.
Json listReply(Json rows, bool flags = true)
{
    return Json{{"transfers", std::move(rows)},
                {"employees", Json::array({Json{{"id", 7}, {"name", "Sami"}}, Json{{"id", 9}, {"name", "Lina"}}})},
                {"deliveryStats", Json::object()},
                {"canCreate", flags},
                {"canManage", flags},
                {"canReview", flags},
                {"isSubUser", false}};
}

// A row without a name gives an empty entry instead of being skipped, so the list keeps the length
// and order of the rows.
QStringList names(const QList<Json>& rows)
{
    QStringList list;
    for (const Json& row : rows)
        list.append(QString::fromStdString(row.value("beneficiary_name", "")));
    return list;
}

// By default the list holds one pending row, "Rami", and posting succeeds. Tests that need a
// transfer to stay queued must make the POST fail before the screen opens, since queued transfers
// are sent when it loads.
class FollowupsScreenTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // Timers run on the set clock: polls and the search delay fire only when a test moves it.
        Clock::set(std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now()));
        signIn();
        dialogs.install();
        server->on("GET", "/external-transfers", FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami")}))));
        server->on("POST", "/external-transfers", FakeResponse::json(Json{{"transfer", Json::object()}}, 201));
    }

    void TearDown() override
    {
        screen.reset();
        TransferTest::TearDown();
    }

    // The width selects the layout: at 800 the list shows cards, while the default of 1280 is for
    // the table.
    Screen* open(int width = 1280)
    {
        screen = std::make_unique<Screen>();
        screen->resize(width, 900);
        screen->show();
        // Waiting for one completed load is not enough: a load asked for meanwhile starts another,
        // and a test that then cleared the requests would count it by mistake.
        EXPECT_TRUE(waitUntil([&] { return screen->completedLoads() >= 1 && !screen->isLoadInFlight(); }));
        return screen.get();
    }

    // The count is taken before the call, so an earlier load cannot satisfy the wait. With silent
    // set, the load is of the kind that may report a changed status in a snack.
    void reload(bool silent = false)
    {
        const int done = screen->completedLoads();
        await(screen->load(silent));
        ASSERT_TRUE(waitUntil([&] { return screen->completedLoads() > done && !screen->isLoadInFlight(); }));
    }

    // The health answer separates the two kinds of failure. If the list fails while the service is
    // reachable, the user sees an error; if /health fails as well, the screen falls back to stored
    // lists.
    void unreachable() { server->on("GET", "/health", FakeResponse::empty(503)); }
    void listFails() { server->on("GET", "/external-transfers", FakeResponse::json(Json{{"message", "down"}}, 500)); }

    // Works on the same fake storage as the screen, so a transfer queued or a list saved through
    // it before the screen loads is found there.
    ExternalTransferOfflineService store;
    DialogRecorder dialogs;
    std::unique_ptr<Screen> screen;
};

TEST_F(FollowupsScreenTest, ReachableServiceShowsTheErrorAndKeepsTheRows)
{
    open();
    ASSERT_EQ(names(screen->rows()), QStringList{"Rami"});
    // The list fails but /health is left alone, so this is an error to show and not a reason to
    // use stored data.
    listFails();
    reload();
    EXPECT_TRUE(waitUntil([&] { return dialogs.titles().contains(QStringLiteral("تعذر التحميل")); }));
    EXPECT_EQ(names(screen->rows()), QStringList{"Rami"});
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(FollowupsScreenTest, UnreachableServiceFallsBackToStoredLists)
{
    const Json fullReply = listReply(Json::array({serviceRow(2, "Farah")}));
    const Json unsearched = listReply(Json::array({serviceRow(3, "Rana"), serviceRow(4, "Omar")}));
    // storeFull saves a list under the exact filters of the case, storeUnsearched one under no
    // filters. For the search "ra" the second list, Rana and Omar, is narrowed to Rana, as "Omar"
    // does not contain "ra". When both are stored, the exact one wins and gives Farah.
    struct Case {
        const char* what;
        bool storeFull, storeUnsearched;
        QString search;
        QStringList shown;
        bool canCreate;
    } cases[] = {
        {"nothing stored", false, false, "", {}, false},
        {"the list of the same filters", true, false, "", {"Farah"}, true},
        {"with a search, the list without it, narrowed here", false, true, "ra", {"Rana"}, true},
        {"with a search, its own list first", true, true, "ra", {"Farah"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Storage and the remembered connection state would otherwise carry over from the case
        // before and decide this one.
        fakes.secureStorage->entries.clear();
        ConnectivityService::instance().resetForTesting();
        unreachable();
        listFails();
        Json query = Json::object();
        if (!c.search.isEmpty())
            query["search"] = c.search.toStdString();
        // A snapshot is filed under user id and compact query text: {"search":"ra"} with a search,
        // {} without. Text that differs from what the screen builds would not be found.
        if (c.storeFull)
            await(store.saveSnapshot("7", fullReply, QString::fromStdString(json::compact(query))));
        if (c.storeUnsearched)
            await(store.saveSnapshot("7", unsearched, "{}"));
        screen = std::make_unique<Screen>();
        // The search is set before the load, so the lookup already includes it. The clock stands
        // still, so the delayed request of the search does not interfere.
        screen->setSearchText(c.search);
        await(screen->load());
        EXPECT_EQ(names(screen->visibleRows()), c.shown);
        // The permission comes from the stored reply too; with nothing stored it must stay off.
        EXPECT_EQ(screen->canCreate(), c.canCreate);
        EXPECT_TRUE(dialogs.dialogs.isEmpty());
    }
}

TEST_F(FollowupsScreenTest, EmployeeFilterNeedsTwoEmployeesOfAMainAccount)
{
    struct Case {
        const char* what;
        int employees;
        bool subUser;
        bool shown;
    } cases[] = {{"two", 2, false, true}, {"one", 1, false, false}, {"two, sub-user", 2, true, false}};
    for (const Case& c : cases) {
        Json reply = listReply(Json::array());
        reply["isSubUser"] = c.subUser;
        // Removes the second employee, leaving one.
        if (c.employees < 2)
            reply["employees"].erase(1);
        server->on("GET", "/external-transfers", FakeResponse::json(reply));
        open();
        // isVisible() is false below a hidden parent, so the filters are unfolded first; otherwise
        // the hidden cases would pass for the wrong reason.
        screen->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("employeeFilter"))->isVisible(), c.shown) << c.what;
    }
}

TEST_F(FollowupsScreenTest, SubUserDataStaysUnderItsOwnId)
{
    // User 31 belongs to main account 7. Queue and snapshot must be kept under 31, or the two
    // users would see each other's unsent transfers.
    signIn(Json{{"id", 31}, {"username", "clerk"}, {"parent_user_id", 7}});
    // The failing POST keeps the queued transfers in the queue, so that they can show up as rows.
    server->on("POST", "/external-transfers", FakeResponse::json(Json{{"message", "down"}}, 503));
    await(store.enqueue(Json{{"beneficiaryName", "Mine"}, {"amount", 1.0}}, "31"));
    await(store.enqueue(Json{{"beneficiaryName", "Owner's"}, {"amount", 1.0}}, "7"));
    open();
    // "Owner's" is queued under 7 and must not appear; "Rami" comes from the service.
    EXPECT_EQ(names(screen->rows()), (QStringList{"Mine", "Rami"}));
    EXPECT_TRUE(fakes.secureStorage->entries.contains(ExternalTransferOfflineService::snapshotKey("31", "{}")));
    EXPECT_FALSE(fakes.secureStorage->entries.contains(ExternalTransferOfflineService::snapshotKey("7", "{}")));
}

TEST_F(FollowupsScreenTest, FailedSnapshotWriteKeepsTheFreshRows)
{
    // Fails the write of this one key, the snapshot of the unfiltered list. Keeping a copy is
    // secondary: the rows just received must be shown, and without an error dialog.
    fakes.secureStorage->failWrites(FakeSecureStorage::noAnswerError,
                                    ExternalTransferOfflineService::snapshotKey("7", "{}"));
    open();
    EXPECT_EQ(names(screen->rows()), QStringList{"Rami"});
    EXPECT_TRUE(dialogs.dialogs.isEmpty());
}

TEST_F(FollowupsScreenTest, QueuedTransfersComeFirstAndStayOnTheDevice)
{
    // A 422 is a refusal by the service. The transfer must not be dropped: it stays queued and its
    // row is marked "failed".
    server->on("POST", "/external-transfers", FakeResponse::json(Json{{"message", "refused"}}, 422));
    await(store.enqueue(Json{{"beneficiaryName", "Queued"}, {"amount", 5.0}}, "7", QStringLiteral("q1")));
    open(800);
    ASSERT_EQ(names(screen->rows()), (QStringList{"Queued", "Rami"}));
    EXPECT_EQ(screen->rows()[0]["sync_status"], "failed");

    RecordList* list = screen->transferList();
    ASSERT_EQ(list->shownCount(), 2);
    EXPECT_TRUE(list->showsCards());
    EXPECT_EQ(list->shownRow(0)->cells[3].detail, QStringLiteral("بانتظار المزامنة"));
    EXPECT_EQ(list->shownRow(1)->cells[3].detail, QString());
    // A queued transfer cannot be reviewed or re-dated before it is synchronised.
    QMenu* menu = test::openActionsByKeyboard(list, 0);
    EXPECT_EQ(test::actionNames(menu), (QStringList{"editButton", "deleteButton"}));
    saveScreenshot(screen.get(), QStringLiteral("external_transfers_cards_ar"));

    // Editing is offered in the menu but answered with a message while the transfer is still
    // queued.
    ASSERT_TRUE(test::chooseByKeyboard(menu, QStringLiteral("editButton")));
    EXPECT_TRUE(waitUntil([&] { return dialogs.snacks.contains(QStringLiteral("تعذر تعديل العملية قبل مزامنتها.")); }));

    server->clear();
    dialogs.answer = [](QDialog* d) { d->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click(); };
    dialogs.install();
    // Deleting a queued transfer asks for confirmation, then removes it from the stored queue. The
    // service does not know the row, whose id is "local:" followed by its reference, here
    // local:q1, so no DELETE may go out.
    await(screen->deleteTransfer(screen->rows()[0]));
    EXPECT_TRUE(storedQueue("7").is_null());
    EXPECT_TRUE(server->requestsTo("DELETE", "/external-transfers/local:q1").isEmpty());
    EXPECT_EQ(dialogs.titles(), QStringList{"حذف العملية"});
}

TEST_F(FollowupsScreenTest, LoadsAskedForMeanwhileFoldIntoOneSilentReload)
{
    open();
    server->clear();
    // Holds the first answer back so that the further loads surely arrive while one is in flight.
    HeldAnswer list(FakeResponse::json(listReply(Json::array())));
    server->on("GET", "/external-transfers", list.handler());
    auto first = screen->load();
    ASSERT_TRUE(waitUntil([&] { return list.arrived(); }));
    // These calls return although the first answer is still held: they leave a note that a reload
    // is wanted instead of sending requests of their own.
    for (int i = 0; i < 3; ++i)
        await(screen->load(true));
    // The answer held until now lets the reload asked for meanwhile through as well.
    list.release();
    await(std::move(first));
    // Two requests in all: the first load and one reload standing for the three calls. The count
    // is checked again after draining the events, so that a late third request would be noticed.
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/external-transfers").size() == 2 && !screen->isLoadInFlight(); }));
    drainEvents();
    EXPECT_EQ(server->requestsTo("GET", "/external-transfers").size(), 2);
}

TEST_F(FollowupsScreenTest, SilentReloadTellsWhenAShownRowChangedStatus)
{
    open();
    // Row 1 is unchanged and row 5 is new. A new row has no earlier status to compare with, so
    // even "arrived" gives no message.
    server->on("GET", "/external-transfers",
               FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami"), serviceRow(5, "New", "arrived")}))));
    reload(true);
    EXPECT_TRUE(dialogs.snacks.isEmpty()) << "a row not shown before does not count";
    // Row 1 goes from pending to not_arrived, which is a change of a shown row. The second reload
    // brings the same status again and must not add another message.
    server->on("GET", "/external-transfers",
               FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami", "not_arrived")}))));
    reload(true);
    reload(true);
    EXPECT_EQ(dialogs.snacks, QStringList{"تم تحديث حالة إحدى التحويلات الخارجية."});
}

TEST_F(FollowupsScreenTest, SearchNarrowsAtOnceThenAsksTheServiceAndPollsRepeat)
{
    server->on("GET", "/external-transfers",
               FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami"), serviceRow(2, "Omar")}))));
    open();
    server->clear();
    // The rows at hand are narrowed at once and without regard to case: "OM" finds "Omar". The
    // request for the same search waits for the delay, so none is out until the clock moves.
    screen->setSearchText(QStringLiteral("OM"));
    EXPECT_EQ(names(screen->visibleRows()), QStringList{"Omar"});
    drainEvents();
    EXPECT_TRUE(server->requestsTo("GET", "/external-transfers").isEmpty());
    Clock::advance(Screen::searchDelay);
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/external-transfers").size() == 1; }));
    EXPECT_EQ(server->requestsTo("GET", "/external-transfers")[0].queryValue("search"), QStringLiteral("OM"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadInFlight(); }));

    // The previous load has ended by now, so this second request comes from the poll and is not
    // folded into a running load.
    Clock::advance(Screen::pollInterval);
    EXPECT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/external-transfers").size() == 2; }));
}

TEST_F(FollowupsScreenTest, AddingQueuesSendsAndConfirms)
{
    open();
    dialogs.answer = [](QDialog* d) {
        // The answer is called for the dialogs that follow the entry form too, which lack its
        // fields, so those are just rejected.
        if (d->objectName() != QLatin1String("externalTransferDialog")) {
            d->reject();
            return;
        }
        saveScreenshot(d->window(), QStringLiteral("external_transfer_entry_dialog_ar"));
        d->findChild<FormField*>(QStringLiteral("nameField"))->setText(QStringLiteral("Huda"));
        d->findChild<FormField*>(QStringLiteral("mobileField"))->setText(QStringLiteral("0598"));
        // A negative amount is accepted and must reach the service as the number -50.
        d->findChild<FormField*>(QStringLiteral("amountField"))->setText(QStringLiteral("-50"));
        d->findChild<QAbstractButton*>(QStringLiteral("saveButton"))->click();
    };
    dialogs.install();
    await(screen->addTransfer());
    const QList<FakeRequest> posts = server->requestsTo("POST", "/external-transfers");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json()["amount"], -50.0);
    // 36 characters is the length of a UUID in its usual text form with hyphens.
    EXPECT_EQ(posts[0].json()["clientRef"].get<std::string>().size(), 36u);
    // The transfer is put in the queue before it is sent, so an empty queue shows that it was
    // taken out again after success.
    EXPECT_TRUE(storedQueue("7").is_null());
    EXPECT_TRUE(waitUntil([&] { return dialogs.titles().contains(QStringLiteral("تمت الإضافة")); }));

    // The same entry with the service failing: the transfer stays queued, the user is told that it
    // is kept on the device, and its row comes first.
    server->on("POST", "/external-transfers", FakeResponse::json(Json{{"message", "down"}}, 503));
    await(screen->addTransfer());
    EXPECT_EQ(storedQueue("7").size(), 1u);
    EXPECT_TRUE(dialogs.snacks.contains(QStringLiteral("حُفظت العملية محلياً وستتم مزامنتها عند عودة الاتصال.")));
    EXPECT_EQ(names(screen->rows()).first(), QStringLiteral("Huda"));
}

TEST_F(FollowupsScreenTest, ReviewSendsTheStatusUnlessTheTransferHasArrived)
{
    server->on("GET", "/external-transfers",
               FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami"), serviceRow(2, "Done", "arrived")}))));
    server->on("PUT", "/external-transfers/1", FakeResponse::json(Json::object()));
    open(800);
    RecordList* list = screen->transferList();
    QMenu* menu = test::openActionsByKeyboard(list, 0);
    // A pending transfer offers the time and the three statuses. The order is part of the check.
    EXPECT_EQ(test::actionNames(menu), (QStringList{"editButton", "deleteButton", "changeTimeButton", "status:pending",
                                                    "status:arrived", "status:not_arrived"}));
    ASSERT_TRUE(test::chooseByKeyboard(menu, QStringLiteral("status:not_arrived")));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("PUT", "/external-transfers/1").size() == 1; }));
    // The body carries the status alone, so a review cannot change other fields of the transfer.
    EXPECT_EQ(server->requestsTo("PUT", "/external-transfers/1")[0].body, QByteArray(R"({"deliveryStatus":"not_arrived"})"));

    // Once arrived, the status and the time stay.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadInFlight(); }));
    menu = test::openActionsByKeyboard(list, 1);
    EXPECT_EQ(test::actionNames(menu), (QStringList{"editButton", "deleteButton"}));
    menu->close();
    // Calls the action directly, as the menu no longer offers it. The rule must hold there too: a
    // message and no PUT for row 2.
    await(screen->setReview(screen->rows()[1], QStringLiteral("pending")));
    EXPECT_TRUE(dialogs.snacks.contains(QStringLiteral("لا يمكن تغيير حالة حركة بعد تأكيد وصولها.")));
    EXPECT_TRUE(server->requestsTo("PUT", "/external-transfers/2").isEmpty());
}

// A workbook still being made when the screen closes is not saved: no save dialog over another
// page, no message.
TEST_F(FollowupsScreenTest, ClosedWhileItsWorkbookIsMadeItShowsNothing)
{
    open();
    // Counts from before the export, so that the checks at the end see just what the export added.
    const qsizetype shownDialogs = dialogs.dialogs.size();
    const qsizetype shownSnacks = dialogs.snacks.size();
    // Must exist before the export starts, since it stops the worker and keeps the workbook
    // unfinished while the screen is destroyed.
    HeldWorkers workers;
    Pending<void> exporting(screen->exportWorkbook());
    ASSERT_TRUE(workers.holding()) << "the workbook is made on a worker";
    screen.reset();
    ASSERT_TRUE(workers.releaseAndSettle());
    drainEvents();
    // The export must still run to its end after the screen is gone, not stay suspended, and it
    // must end without saving.
    EXPECT_TRUE(exporting.ended());
    EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
    EXPECT_EQ(dialogs.dialogs.size(), shownDialogs);
    EXPECT_EQ(dialogs.snacks.size(), shownSnacks);
}

TEST_F(FollowupsScreenTest, WorkbookHoldsTheVisibleRowsReadBackWithOpenpyxl)
{
    Json odd = serviceRow(2, "Omar", "not_arrived");
    // An amount that is not a number must be written as 0 in its cell.
    odd["amount"] = "n/a";
    // A notification has no beneficiary, so its destination column names the source app instead.
    Json notice{{"id", 3}, {"record_type", "app_notification"}, {"source_app_name", "PalPay"}, {"created_at", "x"}};
    server->on("GET", "/external-transfers",
               FakeResponse::json(listReply(Json::array({serviceRow(1, "Rami", "arrived"), odd, notice}))));
    // Keeps the queued transfer unsent, so that the workbook has a row with the "waiting" mark in
    // its last column.
    server->on("POST", "/external-transfers", FakeResponse::json(Json{{"message", "down"}}, 503));
    await(store.enqueue(Json{{"beneficiaryName", "Queued"}, {"amount", 5.0}, {"destinationType", "cash"}}, "7",
                        QStringLiteral("q1")));
    open();
    saveScreenshot(screen.get(), QStringLiteral("external_transfers_table_ar"));
    await(screen->exportWorkbook());
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    const FakeFileSaver::Save save = fakes.fileSaver->saves[0];
    // The name is passed without its extension, which the saver receives separately.
    EXPECT_EQ(save.name, QStringLiteral("external_transfers_") + QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(save.extension, QStringLiteral("xlsx"));
    EXPECT_EQ(save.mimeType, QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));

    QTemporaryDir folder;
    const QString path = folder.filePath("book.xlsx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(save.bytes);
    file.close();
    // Prints cells, widths and header style as one JSON object, so the comparison is against what
    // an independent reader finds in the file and not against the code that wrote it.
    const char* reader = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
head = sheet.cell(1, 1)
print(json.dumps({
  "sheets": book.sheetnames,
  "rows": [[c.value for c in row] for row in sheet.iter_rows()],
  "widths": [sheet.column_dimensions[l].width for l in "ABCDEFGHI"],
  "height": sheet.row_dimensions[1].height,
  "bold": head.font.b, "color": head.font.color.rgb, "fill": head.fill.fgColor.rgb,
  "align": [head.alignment.horizontal, head.alignment.vertical],
}, ensure_ascii=False))
)";
    QProcess python;
    // The system's own interpreter, which the Debian package of the reader serves.
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", reader, path});
    ASSERT_TRUE(python.waitForFinished(60000)) << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Json book = json::parse(python.readAllStandardOutput()).value_or(Json());
    EXPECT_EQ(book["sheets"], Json::array({"التحويلات الخارجية"}));
    const Json& rows = book["rows"];
    // The header, the queued transfer and the three rows of the service, in the order of the
    // screen.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], Json::array({"المستفيد", "الجوال", "القيمة", "الجهة", "الحساب", "حالة الوصول", "بواسطة",
                                    "التاريخ", "مزامنة محلية"}));
    EXPECT_EQ(rows[1][0], "Queued");
    EXPECT_EQ(rows[1][3], "نقدي");
    EXPECT_EQ(rows[1][5], "معلقة");
    // The queued transfer got its time when it was queued, so the expected value is taken from the
    // screen's row.
    EXPECT_EQ(rows[1][7], screen->rows()[0]["created_at"]);
    EXPECT_EQ(rows[1][8], "بانتظار المزامنة");
    EXPECT_EQ(rows[2], Json::array({"Rami", "0599123456", 120.5, "بنك • بنك فلسطين", "PS-4410", "وصلت", "محمود",
                                    "2026-03-04T10:20:30.000Z", "تمت"}));
    EXPECT_EQ(rows[3][2], 0);
    EXPECT_EQ(rows[3][5], "لم تصل");
    EXPECT_EQ(rows[4][3], "إشعار: PalPay");
    // Stored as Excel stores a width typed in its units: with the cell padding added.
    const int widths[] = {24, 18, 18, 24, 18, 18, 18, 18, 18};
    // The cast drops the fraction that the padding adds, leaving the width in whole units.
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(static_cast<int>(book["widths"][c].get<double>()), widths[c]) << c;
    EXPECT_EQ(book["height"], 26);
    EXPECT_EQ(book["bold"], true);
    // openpyxl gives colours as ARGB, so the leading FF is the opacity: white text on an opaque
    // fill.
    EXPECT_EQ(book["color"], "FFFFFFFF");
    EXPECT_EQ(book["fill"], "FF0F766E");
    EXPECT_EQ(book["align"], Json::array({"center", "center"}));

    // Narrowed by the search, only the matching rows go out.
    screen->setSearchText("rami");
    await(screen->exportWorkbook());
    ASSERT_EQ(fakes.fileSaver->saves.size(), 2);
    EXPECT_LT(fakes.fileSaver->saves[1].bytes.size(), save.bytes.size());
}

TEST_F(FollowupsScreenTest, FailedExportIsShownAndNoRowsDisableIt)
{
    open();
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Failed;
    await(screen->exportWorkbook());
    EXPECT_EQ(dialogs.titles(), QStringList{"تعذر التصدير"});
    EXPECT_EQ(stripIsolates(dialogs.dialogs[0].lines.join(' ')), QStringLiteral("disk full"));

    // No row matches, so the button must lose its handler at once.
    screen->setSearchText("nobody");
    EXPECT_FALSE(screen->findChild<PelveraButton*>(QStringLiteral("exportButton"))->hasOnPressed());
}

TEST_F(FollowupsScreenTest, ReportShowsOneLinePerRow)
{
    server->on("GET", "/external-transfers/report",
               FakeResponse::json(Json{{"rows", Json::array({Json{{"period", "2026-03"},
                                                                 {"employeeName", "Sami"},
                                                                 {"transfers", 4},
                                                                 {"totalAmount", 250.5},
                                                                 {"arrived", 3},
                                                                 {"notArrived", 1}}})}}));
    open();
    // The status filter is set to show that the report ignores it: the query below holds the
    // period and nothing else.
    screen->setStatusFilter(QStringLiteral("arrived"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadInFlight(); }));
    await(screen->showReport(QStringLiteral("month")));
    // value(0) gives an empty request if none was sent, so the test then fails on the comparison
    // instead of reading past the end of the list.
    const FakeRequest request = server->requestsTo("GET", "/external-transfers/report").value(0);
    EXPECT_EQ(request.rawQuery, QByteArray("period=month"));
    ASSERT_EQ(dialogs.dialogs.size(), 1);
    EXPECT_EQ(dialogs.dialogs[0].title, QStringLiteral("تقرير التحويلات الخارجية"));
    // The amount appears as 250.5 here, without being filled up to two decimals.
    EXPECT_EQ(dialogs.dialogs[0].lines,
              QStringList{"2026-03 • Sami • 4 عملية • 250.5 القيمة • 3 وصلت • 1 لم تصل"});
}

} // namespace
} // namespace pelvora::test
