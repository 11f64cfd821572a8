#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include "external_transfers/long_list.h"
#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/long_list_checks.h"
#include "support/screenshot.h"

#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

namespace pelvora {
namespace {

using Screen = ExternalTransferFollowupsScreen;
using test::FakeResponse;
using test::waitUntil;

constexpr int kRows = 10000;

class TransferLongListTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        onboardingSeen();
        signIn(user(Json::object(), Json{{"fullName", "Sami Khalil"}}));
        setPin(true);
        service.on("GET", QStringLiteral("/external-transfers"), test::longAnswer(test::longTransferReply(kRows)));
    }
    void TearDown() override
    {
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    Screen* openList(QSize size = QSize(1280, 800))
    {
        if (!startApplication(size))
            return nullptr;
        // Polls and the search delay run on the set clock: they fire when the test moves it.
        Clock::set(std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now()));
        QPointer<Screen> screen = open<Screen>(Screen::routeName);
        if (!screen || !waitUntil([&] { return screen && screen->completedLoads() >= 1 && !screen->isLoadInFlight(); },
                                  std::chrono::minutes(2)))
            return nullptr;
        test::drainEvents();
        return screen;
    }
};

// Ten thousand transfers open as rows of one view: few widgets, the rows read as the service sent
// them, the search narrows over the list's own rows, and a row's actions are reached by the keyboard.
TEST_F(TransferLongListTest, TenThousandRowsReadAsTheDataWithFewWidgets)
{
    Screen* screen = openList();
    ASSERT_TRUE(screen);
    RecordList* list = screen->transferList();
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_LT(test::widgetsUnder(screen), 400) << "nothing is made per row";
    ASSERT_EQ(list->shownCount(), kRows);
    const QStringList ids = test::shownIds(list);
    EXPECT_EQ(ids.first(), QStringLiteral("1"));
    EXPECT_EQ(ids.last(), QString::number(kRows));
    EXPECT_TRUE(test::viewText(list, 0).startsWith(QStringLiteral("Rami Abdelrahman Suleiman Al-Khalili of Nablus 1\n")));
    EXPECT_TRUE(test::viewText(list, kRows - 1).startsWith(QStringLiteral("عبد الرحمن محمد سليمان أبو الخير الفلسطيني 10000")));
    EXPECT_EQ(list->model()->rows()[0].cells[1].text, QStringLiteral("101.25 ₪"));

    // One number typed: the one row with that mobile.
    QToolButton* filters = screen->findChild<QToolButton*>(QStringLiteral("filterToggle"));
    filters->click();
    QLineEdit* search = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(search && search->isVisible());
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("0599104321"));
    ASSERT_EQ(test::shownIds(list), QStringList{QStringLiteral("4321")});
    EXPECT_LT(test::widgetsUnder(screen), 400);
    search->clear();
    ASSERT_EQ(list->shownCount(), kRows);

    // A row near the end (a pending transfer): its actions by the menu key, its delete by Enter; the
    // question is asked.
    const test::DialogsClosedAsOpened dialogs;
    QMenu* menu = test::openActionsByKeyboard(list, kRows - 2);
    ASSERT_TRUE(menu);
    EXPECT_EQ(test::actionNames(menu), (QStringList{"editButton", "deleteButton", "changeTimeButton", "status:pending",
                                                    "status:arrived", "status:not_arrived"}));
    ASSERT_TRUE(test::chooseByKeyboard(menu, QStringLiteral("deleteButton")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("confirmDialog")); }));
    EXPECT_TRUE(service.requestsTo("DELETE", QStringLiteral("/external-transfers/9999")).isEmpty()) << "declined";
}

// The poll every 15 s that brings the same transfers changes nothing on screen: the model announces
// nothing; one status that changed moves that row alone.
TEST_F(TransferLongListTest, APollWithTheSameRowsChangesNothingAndAChangeMovesOneRow)
{
    Screen* screen = openList();
    ASSERT_TRUE(screen);
    RecordList* list = screen->transferList();
    test::ModelChanges changes(list->model());
    const auto poll = [&] {
        const int done = screen->completedLoads();
        Clock::advance(Screen::pollInterval);
        return waitUntil([&] { return screen->completedLoads() > done && !screen->isLoadInFlight(); }, std::chrono::minutes(2));
    };
    ASSERT_TRUE(poll());
    test::drainEvents();
    EXPECT_EQ(changes.total(), 0) << "inserted " << changes.inserted << ", removed " << changes.removed << ", changed "
                                  << changes.changed << ", reset " << changes.reset << ", layout " << changes.layout;

    Json reply = test::longTransferReply(kRows);
    reply["transfers"][41]["delivery_status"] = "arrived"; // id 42 was pending
    service.on("GET", QStringLiteral("/external-transfers"), test::longAnswer(reply));
    ASSERT_TRUE(poll());
    test::drainEvents();
    EXPECT_EQ(changes.inserted + changes.removed + changes.reset + changes.layout, 0);
    EXPECT_EQ(changes.changedRows, QList<int>{41});
    EXPECT_EQ(list->model()->rows()[41].cells[3].text, QStringLiteral("وصلت"));
    EXPECT_EQ(list->shownCount(), kRows);
}

// The workbook of ten thousand rows is built off the GUI thread: the click returns before it is
// made, the window answers meanwhile, and it holds the rows shown at the click.
TEST_F(TransferLongListTest, TheWorkbookOfTenThousandRowsIsBuiltWhileTheWindowAnswers)
{
    Screen* screen = openList();
    ASSERT_TRUE(screen);
    fakes.fileSaver->saves.clear();
    ErrorHooks::detach(screen->exportWorkbook());
    EXPECT_TRUE(fakes.fileSaver->saves.isEmpty()) << "the workbook is not made on the click's turn";
    // Meanwhile the user narrows the list: the window answers, and the workbook keeps what was shown.
    screen->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
    QLineEdit* search = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("0599104321"));
    EXPECT_EQ(screen->transferList()->shownCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !fakes.fileSaver->saves.isEmpty(); }, std::chrono::minutes(2)));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fakes.fileSaver->saves[0].bytes);
    file.close();
    const char* reader = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1], read_only=True).active
rows = [[c for c in row] for row in sheet.iter_rows(values_only=True)]
print(json.dumps({"count": len(rows), "first": rows[1], "last": rows[-1], "notice": rows[7]}, ensure_ascii=False))
)";
    QProcess python;
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", reader, path});
    ASSERT_TRUE(python.waitForFinished(120000)) << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Json book = json::parse(python.readAllStandardOutput()).value_or(Json());
    EXPECT_EQ(book["count"], kRows + 1);
    EXPECT_EQ(book["first"], Json::array({"Rami Abdelrahman Suleiman Al-Khalili of Nablus 1", "0599100001", 101.25,
                                          "محفظة • بنك فلسطين فرع رام الله التحتا", "PS-4410001", "وصلت", "محمود الخطيب",
                                          "2026-03-04T10:20:30.000Z", "تمت"}));
    EXPECT_EQ(book["last"][0], "عبد الرحمن محمد سليمان أبو الخير الفلسطيني 10000");
    EXPECT_EQ(book["notice"][3], "إشعار: PalPay 7");
}

// The settlement screen's ten thousand days and closings open as the rows of two views: few widgets,
// the rows as sent, and the same answer again changes nothing.
TEST_F(TransferLongListTest, TheSettlementsDaysAndClosingsAtTenThousandRows)
{
    service.on("GET", QStringLiteral("/external-transfers/accounting"), test::longAnswer(test::longAccountingReply(kRows)));
    ASSERT_TRUE(startApplication(QSize(1280, 800)));
    QPointer<ExternalTransferAccountingScreen> screen = open<ExternalTransferAccountingScreen>(ExternalTransferAccountingScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() >= 1 && !screen->isLoading(); }, std::chrono::minutes(2)));
    test::drainEvents();
    EXPECT_LT(test::widgetsUnder(screen), 400) << "nothing is made per row";
    RecordList* days = screen->dailyList();
    RecordList* closings = screen->settlementList();
    ASSERT_EQ(days->shownCount(), kRows);
    ASSERT_EQ(closings->shownCount(), kRows);
    EXPECT_EQ(days->shownRow(0)->card.title, QStringLiteral("2026-03-02"));
    EXPECT_EQ(days->shownRow(kRows - 1)->card.lines.first(), QStringLiteral("سامي عبد الكريم أبو الخير 10000"));
    EXPECT_EQ(closings->shownRow(kRows - 1)->card.title, QStringLiteral("Lina Abdelrahman Suleiman 10000"));
    EXPECT_EQ(closings->shownRow(0)->id, QStringLiteral("1"));

    test::ModelChanges dayChanges(days->model());
    test::ModelChanges closingChanges(closings->model());
    const int loads = screen->completedLoads();
    screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() > loads && !screen->isLoading(); }, std::chrono::minutes(2)));
    test::drainEvents();
    EXPECT_EQ(dayChanges.total() + closingChanges.total(), 0);
    EXPECT_LT(test::widgetsUnder(screen), 400);
    test::saveScreenshot(root.get(), QStringLiteral("external_transfer_accounting_long_ar"), QSize(1280, 800));
}

// The list at the three widths, in both languages, with long names: cards below the table's width.
TEST_F(TransferLongListTest, ScreenshotsAtThreeWidthsInBothLanguages)
{
    ASSERT_TRUE(startApplication(QSize(1280, 800)));
    Clock::set(std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now()));
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        QPointer<Screen> screen = open<Screen>(Screen::routeName);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() >= 1; }, std::chrono::minutes(2)));
        test::saveAtThreeWidths(root.get(), screen, QStringLiteral("external_transfers_list"), QLatin1String(language));
    }
    ASSERT_TRUE(switchLanguage("ar"));
}

} // namespace
} // namespace pelvora
