/*
 * Checks the accounting screen at two levels. The AccountingRules tests call the filter,
 * row-reading and text functions directly, with no window or server. The AccountingScreenTest
 * tests show a real screen against a fake server and read back the requests it sent, its cards and
 * the dialogs it raised. Replies are registered before the action that fetches them, since the
 * screen loads by itself once opened. Actions finish over the event loop, so the tests await them
 * or poll with a limit before they check.
 */
#include "screen_support.h"
#include "transfer_fixture.h"

#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "tests/support/held_answer.h"
#include "tests/support/screenshot.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QToolButton>

namespace pelvora::test {
namespace {

using Screen = ExternalTransferAccountingScreen;
namespace rules = external_transfer_accounting;

// Takes both values as Json so that a test can pass a number or text. The fixed fields cover
// number reading too: openAmount 3 must show as 3.00, and openProfit "x" is no number and must
// show as 0.00.
Json summaryRow(Json id, Json settleable)
{
    return Json{{"employeeId", std::move(id)}, {"employeeName", "Lina"},      {"openTransfers", 4},
                {"openAmount", 3},             {"openProfit", "x"},           {"settleableTransfers", std::move(settleable)},
                {"settleableAmount", 250.5}};
}

// Builds a complete reply with a single summary row for employee 5, so one employee card and one
// close button are expected from it. The argument changes just the employee list, which decides
// whether the account filter is offered.
Json reply(int employees = 2)
{
    Json list = Json::array();
    // i = 0 gives id 5, "Lina", and i = 1 gives id 6, "Omar". The filter test relies on this when
    // it picks the second employee and expects employeeId=6.
    for (int i = 0; i < employees; ++i)
        list.push_back(Json{{"id", 5 + i}, {"name", i ? "Omar" : "Lina"}});
    return Json{{"employees", list},
                {"summary", Json::array({summaryRow(5, 3)})},
                {"dailyRows", Json::array({Json{{"day", "2026-03-04"}, {"employeeName", "Lina"}, {"transfers", 2},
                                                {"totalAmount", 40}, {"openTransfers", 1}}})},
                {"dailyTotals", Json{{"transfers", 2}, {"amount", 40}, {"profit", 1.5}}},
                {"settlements", Json::array({Json{{"employee_name", "Lina"}, {"transfer_count", 6}, {"total_amount", 90},
                                                  {"period_end", "2026-03-01"}, {"closed_by_name", "Sami"}}})}};
}

// Gathers label texts at any depth below the cards of that object name. Several cards merge into
// one list, so a text found in it is not tied to a particular card.
QStringList cardTexts(QWidget* root, const QString& name)
{
    QStringList texts;
    for (QWidget* card : root->findChildren<QWidget*>(name))
        for (QLabel* label : card->findChildren<QLabel*>())
            texts.append(label->text());
    return texts;
}

// Signs in, records dialogs and serves reply() by default; a test that needs other data registers
// its own answer before open() or reload().
class AccountingScreenTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        signIn();
        dialogs.install();
        server->on("GET", "/external-transfers/accounting", FakeResponse::json(reply()));
    }
    void TearDown() override
    {
        // The screen goes first, so that it does not outlive what the base fixture tears down.
        screen.reset();
        TransferTest::TearDown();
    }

    Screen* open()
    {
        screen = std::make_unique<Screen>();
        screen->resize(900, 1000);
        screen->show();
        // No load is started here: the wait relies on the screen loading by itself. It is an
        // EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return screen->completedLoads() >= 1; }));
        drainEvents();
        return screen.get();
    }

    // Asks for a load and proves that one completed by the counter having grown. A failed load
    // counts as well, which the wrong-kind test depends on. The events are drained so that
    // replaced cards are gone before a test counts widgets.
    void reload()
    {
        const int done = screen->completedLoads();
        await(screen->load());
        ASSERT_GT(screen->completedLoads(), done);
        drainEvents();
    }

    // Finds the first such button, or null without one, so it suits replies with a single summary
    // row.
    PelveraButton* closeButton() { return screen->findChild<PelveraButton*>(QStringLiteral("closePeriodButton")); }
    // Sets how later dialogs are answered. A dialog without the wanted button, such as a plain
    // message, is rejected so that the code awaiting it can go on.
    void answerConfirm(bool yes)
    {
        dialogs.answer = [yes](QDialog* d) {
            if (auto* b = d->findChild<QAbstractButton*>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton")))
                b->click();
            else
                d->reject();
        };
        dialogs.install();
    }

    DialogRecorder dialogs;
    std::unique_ptr<Screen> screen;
};

TEST(AccountingRules, DatesPullEachOtherAndGoOutAsDays)
{
    rules::Filters filters;
    EXPECT_EQ(rules::query(filters), Json::object());
    // The date chosen last wins. With the end at 1 March, choosing 9 March as start moves the end
    // to 9 March; choosing 2 February as end then moves the start back to 2 February.
    rules::chooseTo(filters, QDate(2026, 3, 1));
    rules::chooseFrom(filters, QDate(2026, 3, 9));
    EXPECT_EQ(filters.to, QDate(2026, 3, 9));
    rules::chooseTo(filters, QDate(2026, 2, 2));
    EXPECT_EQ(filters.from, QDate(2026, 2, 2));
    filters.account = "6";
    EXPECT_EQ(json::compact(rules::query(filters)), R"({"from":"2026-02-02","to":"2026-02-02","employeeId":"6"})");
}

TEST(AccountingRules, SummaryRowsReadTheirNumbersFromText)
{
    // Text is trimmed and read (" 12 " gives 12), "id" stands in for a missing "employeeId", and a
    // fraction is not cut down: 1.5 counts as 0, not 1. An unreadable id gives no value instead of
    // 0.
    struct Case {
        Json row;
        std::optional<int> id;
        qint64 settleable;
    } cases[] = {
        {summaryRow(5, 3), 5, 3},
        {summaryRow(" 12 ", "2"), 12, 2},
        {Json{{"id", 8}, {"settleableTransfers", 1.5}}, 8, 0},
        {Json{{"employeeId", "abc"}}, std::nullopt, 0},
        {Json::object(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::employeeId(c.row), c.id) << c.row.dump();
        EXPECT_EQ(rules::wholeNumber(c.row, "settleableTransfers"), c.settleable) << c.row.dump();
    }
    // The row has no amount, so the text must say 0.00. The isolates are stripped because the
    // expected text is written without those invisible direction marks.
    EXPECT_EQ(stripIsolates(rules::confirmationText(Json{{"name", "Omar"}, {"settleableTransfers", 2}})),
              QStringLiteral("سيتم إغلاق 2 حركة وصلت لحساب Omar بإجمالي 0.00 ₪. ستبقى الحركات المعلقة أو التي لم تصل مفتوحة وقابلة للتحديث."));
    EXPECT_EQ(stripIsolates(rules::settledText(Json{{"employeeName", "Lina"}, {"transferCount", 3}, {"totalAmount", "12.5"}})),
              QStringLiteral("Lina • 3 حركة • 12.50 ₪"));
}

TEST_F(AccountingScreenTest, ShowsTheReplyAndOffersTheAccountFilterFromTwoEmployees)
{
    open();
    screen->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
    drainEvents();
    auto* accounts = screen->findChild<QComboBox*>(QStringLiteral("accountFilter"));
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->itemText(0), QStringLiteral("كل الحسابات"));
    // Three entries: "all accounts" and the two employees.
    EXPECT_EQ(accounts->count(), 3);
    const QStringList employee = cardTexts(screen.get(), "employeeCard");
    EXPECT_TRUE(employee.contains(QStringLiteral("الإجمالي: 3.00 ₪")));
    EXPECT_TRUE(employee.contains(QStringLiteral("الربح: 0.00 ₪")));
    EXPECT_TRUE(employee.contains(QStringLiteral("وصلت وجاهزة للإغلاق: 3 • 250.50 ₪")));
    EXPECT_TRUE(cardTexts(screen.get(), "totalsCard").contains(QStringLiteral("الربح: 1.50 ₪")));
    saveScreenshot(screen.get(), QStringLiteral("external_transfer_accounting_ar"));

    server->clear();
    accounts->setCurrentIndex(2);
    // setCurrentIndex() from code does not emit activated(), which Qt keeps for the user's choice,
    // so the signal is sent by hand. Index 2 is Omar, id 6.
    emit accounts->activated(2);
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/external-transfers/accounting").size() == 1; }));
    EXPECT_EQ(server->requestsTo("GET", "/external-transfers/accounting")[0].rawQuery, QByteArray("employeeId=6"));

    // With one employee there is nothing to choose between, and the filter must be gone, not
    // merely hidden.
    server->on("GET", "/external-transfers/accounting", FakeResponse::json(reply(1)));
    reload();
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("accountFilter")), nullptr);
}

TEST_F(AccountingScreenTest, EmptyReplyShowsTheEmptySectionsAndZeroTotals)
{
    server->on("GET", "/external-transfers/accounting", FakeResponse::json(Json::object()));
    open();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("emptyCard")).size(), 3);
    EXPECT_EQ(cardTexts(screen.get(), "totalsCard"),
              (QStringList{"الحركات: 0", "الإجمالي: 0.00 ₪", "الربح: 0.00 ₪"}));
}

TEST_F(AccountingScreenTest, ReplyOfTheWrongKindFailsTheLoadAndKeepsThePrevious)
{
    open();
    // The summary is an object where a list is expected. The load must fail as a whole, and the
    // card from the first load must still be there.
    server->on("GET", "/external-transfers/accounting", FakeResponse::json(Json{{"summary", Json::object()}}));
    reload();
    EXPECT_TRUE(waitUntil([&] { return dialogs.titles() == QStringList{"تعذر تحميل التصفية"}; }));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("employeeCard")).size(), 1);
}

TEST_F(AccountingScreenTest, ClosingAPeriodSendsTheIdAndReloads)
{
    server->on("POST", "/external-transfers/settlements",
               FakeResponse::json(Json{{"settlement", Json{{"employeeName", "Lina"}, {"transferCount", 3}, {"totalAmount", 250.5}}}}));
    open();
    answerConfirm(false);
    // Declining the confirmation must end the call before anything is posted.
    await(screen->closeAccount(reply()["summary"][0]));
    EXPECT_TRUE(server->requestsTo("POST", "/external-transfers/settlements").isEmpty());

    answerConfirm(true);
    // Forgets the requests so far but keeps the registered answers, so the single GET expected at
    // the end is the reload after closing.
    server->clear();
    closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles().contains(QStringLiteral("تم إغلاق الفترة")); }));
    const QList<FakeRequest> posts = server->requestsTo("POST", "/external-transfers/settlements");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].body, QByteArray(R"({"employeeId":5})"));
    // The recorder was not cleared, so entry 0 is still the confirmation declined above.
    EXPECT_EQ(dialogs.dialogs[0].title, QStringLiteral("إغلاق الفترة المحاسبية"));
    EXPECT_EQ(stripIsolates(dialogs.dialogs.last().lines.join("")), QStringLiteral("Lina • 3 حركة • 250.50 ₪"));
    EXPECT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/external-transfers/accounting").size() == 1 && !screen->closingEmployee(); }));
}

TEST_F(AccountingScreenTest, SettlementOutcomesWithoutAPeriodAndFailures)
{
    open();
    answerConfirm(true);
    // A success without a "settlement" means no period was closed: its message, or a default text,
    // goes to a snack and the list reloads. A 409 gives a dialog and no reload.
    struct Case {
        FakeResponse answer;
        QString snack;
        QString dialog;
        bool reloads;
    } cases[] = {
        {FakeResponse::json(Json{{"message", "nothing arrived"}}), "nothing arrived", "", true},
        {FakeResponse::json(Json::object()), "لا توجد حركات مفتوحة.", "", true},
        {FakeResponse::json(Json{{"message", "locked"}}, 409), "", "تعذر إغلاق الحساب", false},
    };
    for (const Case& c : cases) {
        server->clear();
        dialogs.dialogs.clear();
        dialogs.snacks.clear();
        server->on("POST", "/external-transfers/settlements", c.answer);
        await(screen->closeAccount(reply()["summary"][0]));
        EXPECT_EQ(dialogs.snacks, c.snack.isEmpty() ? QStringList() : QStringList{c.snack});
        // Without an error dialog, the confirmation remains the last one recorded.
        EXPECT_EQ(dialogs.titles().last(), c.dialog.isEmpty() ? QStringLiteral("إغلاق الفترة المحاسبية") : c.dialog);
        EXPECT_EQ(server->requestsTo("GET", "/external-transfers/accounting").size(), c.reloads ? 1 : 0);
        EXPECT_FALSE(screen->closingEmployee().has_value());
        drainEvents(); // the cards of the state before go at the next turn
        EXPECT_TRUE(closeButton()->hasOnPressed());
    }
}

TEST_F(AccountingScreenTest, NothingSettleableCannotClose)
{
    Json data = reply();
    // Three ways to have nothing to close: zero, the text "1.5", which is not a whole number, and
    // no count at all.
    data["summary"] = Json::array({summaryRow(5, 0), summaryRow(6, "1.5"), Json{{"employeeName", "x"}}});
    server->on("GET", "/external-transfers/accounting", FakeResponse::json(data));
    open();
    for (PelveraButton* button : screen->findChildren<PelveraButton*>(QStringLiteral("closePeriodButton")))
        EXPECT_FALSE(button->hasOnPressed());
    // Calls the action past the disabled button: it must refuse by itself, before the
    // confirmation.
    await(screen->closeAccount(data["summary"][0]));
    EXPECT_TRUE(dialogs.dialogs.isEmpty());
}

TEST_F(AccountingScreenTest, ScreenClosedDuringASettlementShowsNothing)
{
    HeldAnswer settlement(FakeResponse::json(Json{{"message", "late"}}));
    server->on("POST", "/external-transfers/settlements", settlement.handler());
    open();
    answerConfirm(true);
    closeButton()->click();
    // Both conditions matter: the screen has marked the employee as closing and the request has
    // reached the server, so the reset below falls in the middle of the settlement.
    ASSERT_TRUE(waitUntil([&] { return screen->closingEmployee().has_value() && settlement.arrived(); }));
    screen.reset();
    ASSERT_TRUE(settlement.deliver("/external-transfers/settlements"));
    drainEvents();
    EXPECT_EQ(server->requestsTo("POST", "/external-transfers/settlements").size(), 1);
    // On a live screen the message "late" would have become a snack.
    EXPECT_TRUE(dialogs.snacks.isEmpty());
}

TEST_F(AccountingScreenTest, PickedDatesReload)
{
    open();
    dialogs.answer = [](QDialog* d) {
        d->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2026, 3, 9));
        d->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
    };
    dialogs.install();
    server->clear();
    // false picks the end date; the start stays unset and is therefore left out of the query.
    await(screen->pickDate(false));
    EXPECT_EQ(screen->filters().to, QDate(2026, 3, 9));
    ASSERT_EQ(server->requestsTo("GET", "/external-transfers/accounting").size(), 1);
    EXPECT_EQ(server->requestsTo("GET", "/external-transfers/accounting")[0].rawQuery, QByteArray("to=2026-03-09"));
}

} // namespace
} // namespace pelvora::test
