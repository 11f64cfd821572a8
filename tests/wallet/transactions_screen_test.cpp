// The ledger against the fake service: what it asks for, the debounced search, superseded answers,
// the export of the loaded page, the disabled view, and how it looks.

#include "app/wallet/transactions_screen.h"

#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_widgets.h"
#include "tests/support/keys.h"
#include "wallet/wallet_fixture.h"

#include <QApplication>
#include <QToolButton>

#include <atomic>
#include <future>
#include <memory>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::drainEvents;
using test::FakeRequest;
using test::FakeResponse;
using test::waitUntil;

const Json kViewer{{"id", 5}, {"username", "noor"}, {"permissions", {{"canViewTransactions", true}}}};

Json page(Json rows, int current = 1, int last = 1)
{
    return Json{{"transactions", std::move(rows)},
                {"pagination", {{"currentPage", current}, {"lastPage", last}}},
                {"summary", {{"currentBalance", 120.5}, {"totalCredits", 200}, {"totalDebits", 79.5}}}};
}

Json row(const char* id, const char* type, double delta)
{
    return Json{{"id", id}, {"type", type}, {"amount", std::abs(delta)}, {"balanceDelta", delta}, {"fee", 0},
                {"createdAt", "2026-04-10 14:30"}};
}

class TransactionsScreenTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == TransactionsScreen::routeName)
                return TransactionsScreen::create(arguments);
            return new QWidget;
        });
    }

    TransactionsScreen* open(const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(TransactionsScreen::routeName);
        TransactionsScreen* screen = top<TransactionsScreen>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(idle(screen));
        return screen;
    }

    static bool idle(TransactionsScreen* screen)
    {
        const bool done = waitUntil([screen] { return !screen->isLoading() && !screen->isRefreshing(); });
        drainEvents();
        return done;
    }

    QList<FakeRequest> loads() const { return server->requestsTo("GET", "/transactions/me"); }
};

TEST_F(TransactionsScreenTest, AsksForThePageWithTheFiltersAndKeepsTheRowsWhileRefreshing)
{
    server->on("GET", "/transactions/me", FakeResponse::json(page(Json::array({row("t1", "topup", 10)}), 1, 3)));
    TransactionsScreen* screen = open(kViewer);
    ASSERT_EQ(loads().size(), 1);
    EXPECT_EQ(loads()[0].rawQuery, "page=1&perPage=10");
    EXPECT_EQ(screen->transactions().size(), 1u);
    EXPECT_EQ(screen->totalCredits(), 200);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("statementPager")));

    struct Case {
        std::function<void()> choose;
        const char* query;
    };
    const QList<Case> cases{
        {[screen] { screen->chooseAuditFilter(TransactionsScreen::AuditFilter::printingDebt); },
         "printingDebtOnly=true&page=1&perPage=10"},
        {[screen] { screen->chooseDateFilter(TransactionsScreen::DateFilter::last7Days); },
         "dateFilter=last7days&printingDebtOnly=true&page=1&perPage=10"},
        {[screen] { screen->chooseAuditFilter(TransactionsScreen::AuditFilter::nearBranch); },
         "locationFilter=near_branch&dateFilter=last7days&page=1&perPage=10"},
        {[screen] { screen->choosePage(2); }, "locationFilter=near_branch&dateFilter=last7days&page=2&perPage=10"},
    };
    for (const Case& c : cases) {
        server->clear();
        c.choose();
        if (!screen->isLoading()) {
            EXPECT_TRUE(screen->isRefreshing()) << c.query << ": the rows stay while a filter loads";
        }
        ASSERT_TRUE(idle(screen));
        ASSERT_EQ(loads().size(), 1) << c.query;
        EXPECT_EQ(loads()[0].rawQuery, c.query);
    }
}

TEST_F(TransactionsScreenTest, SearchWaitsForTheTypingToStopAndSendsOnlyAChange)
{
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 4 / 10)));
    server->on("GET", "/transactions/me", FakeResponse::json(page(Json::array({row("t1", "topup", 10)}))));
    TransactionsScreen* screen = open(kViewer);
    server->clear();

    // Typed and deleted again within the wait: nothing.
    screen->editSearch(QStringLiteral("abc"));
    Clock::advance(300ms);
    screen->editSearch(QString());
    Clock::advance(600ms);
    drainEvents();
    // Only blanks: the same as nothing.
    screen->editSearch(QStringLiteral("   "));
    Clock::advance(600ms);
    drainEvents();
    EXPECT_TRUE(loads().isEmpty());

    screen->editSearch(QStringLiteral(" card 7"));
    Clock::advance(549ms);
    drainEvents();
    EXPECT_TRUE(loads().isEmpty()) << "not before 550 ms";
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([this] { return loads().size() == 1; }));
    EXPECT_EQ(loads()[0].queryValue(QStringLiteral("q")), QStringLiteral("card 7"));
    ASSERT_TRUE(idle(screen));
}

// The keys alone: F5 reloads; the tools' search typed key by key keeps its text and the keyboard
// while the loads it starts redraw the screen and the sheet; Escape closes the sheet.
TEST_F(TransactionsScreenTest, F5ReloadsTheSearchTypedByKeysLoadsOnceAndEscapeClosesTheTools)
{
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 4 / 10)));
    server->on("GET", "/transactions/me", FakeResponse::json(page(Json::array({row("t1", "topup", 10)}))));
    TransactionsScreen* screen = open(kViewer);
    server->clear();
    screen->setFocus();
    test::pressKey(&window, QKeyCombination(Qt::Key_F5));
    ASSERT_TRUE(waitUntil([this] { return loads().size() == 1; }));
    ASSERT_TRUE(idle(screen));

    server->clear();
    when(QStringLiteral("transactionToolsSheet"), [](QDialog*) {}); // left open for the keys
    screen->findChild<QToolButton*>(QStringLiteral("toolsButton"))->click();
    QPointer<QDialog> sheet;
    ASSERT_TRUE(waitUntil([&sheet] {
        for (QWidget* shown : QApplication::allWidgets())
            if (shown->objectName() == QLatin1String("transactionToolsSheet") && shown->isVisible())
                sheet = qobject_cast<QDialog*>(shown);
        return !sheet.isNull();
    }));
    QLineEdit* search = sheet->findChild<QLineEdit*>(QStringLiteral("transactionSearch"));
    test::typeKeys(search, QStringLiteral("card 7"));
    ASSERT_EQ(search->text(), QStringLiteral("card 7"));
    ASSERT_EQ(screen->searchText(), QStringLiteral("card 7"));
    Clock::advance(550ms);
    ASSERT_TRUE(waitUntil([this] { return loads().size() == 1; }));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(loads()[0].queryValue(QStringLiteral("q")), QStringLiteral("card 7"));
    ASSERT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("transactionSearch")), search);
    EXPECT_EQ(search->text(), QStringLiteral("card 7"));
    EXPECT_TRUE(search->hasFocus()) << "the load's redraw leaves the keyboard where it was";

    test::pressKey(sheet, QKeyCombination(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(loads().size(), 1);
}

TEST_F(TransactionsScreenTest, OnlyTheLatestLoadIsAppliedOrReported)
{
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    // Shared with the handler, which the fake service keeps after this test.
    const auto calls = std::make_shared<std::atomic<int>>(0);
    server->on("GET", "/transactions/me", [calls, released](const FakeRequest& request) {
        const int call = ++*calls;
        if (call == 2) {
            released.wait();
            return FakeResponse::json(Json{{"message", "stale failure"}}, 422);
        }
        return FakeResponse::json(page(Json::array({row(call == 3 ? "latest" : "first", "topup", 1)}), 1, 2));
    });
    TransactionsScreen* screen = open(kViewer);
    screen->chooseAuditFilter(TransactionsScreen::AuditFilter::outsideBranches);
    ASSERT_TRUE(waitUntil([&calls] { return *calls == 2; }));
    screen->choosePage(2);
    ASSERT_TRUE(waitUntil([&] { return *calls == 3 && !screen->isLoading(); }));
    gate.set_value();
    ASSERT_TRUE(waitUntil([] { return ApiService::detachedWorkInFlight() == 0; }));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(screen->transactions()[0]["id"], "latest");
    EXPECT_TRUE(dialogs.isEmpty()) << "a superseded failure shows nothing";
}

TEST_F(TransactionsScreenTest, ExportsTheLoadedPageByteForByte)
{
    const Json rows = Json::array(
        {Json{{"id", 31}, {"type", "transfer_out"}, {"amount", 25.0}, {"fee", 0}, {"description", "Rent, \"April\""},
              {"createdAt", "2026-04-10T14:30:00.000Z"},
              {"metadata", {{"locationAudit", {{"isNearSupportedBranch", true}, {"nearestBranch", {{"title", "Ramallah"}}}}}}}},
         Json{{"id", "t-32"}, {"type", "topup"}, {"amount", 10}, {"fee", 0.5}, {"createdAt", "2026-04-09"}}});
    server->on("GET", "/transactions/me", QList<FakeResponse>{FakeResponse::json(page(Json::array())),
                                                               FakeResponse::json(page(rows, 2, 2))});
    TransactionsScreen* screen = open(kViewer);

    await(screen->exportTransactions());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("There are no transactions available for export right now."));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());

    screen->choosePage(2);
    ASSERT_TRUE(idle(screen));
    await(screen->exportTransactions());
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    const QByteArray expected = QByteArray("\xEF\xBB\xBF")
        + "id,type,amount,fee,description,location_status,nearest_branch,created_at\n"
          "31,transfer_out,25.0,0,\"Rent, \"\"April\"\"\",near_branch,\"Ramallah\",2026-04-10T14:30:00.000Z\n"
          "t-32,topup,10,0.5,\"\",,\"\",2026-04-09\n";
    EXPECT_EQ(fakes.fileSaver->saves[0].bytes, expected);
    EXPECT_EQ(fakes.fileSaver->saves[0].name, QStringLiteral("customer_noor_transactions"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Transaction history exported successfully."));
}

TEST_F(TransactionsScreenTest, OnlyASavedExportIsReportedAsExported)
{
    using Status = platform::FileSaveResult::Status;
    server->on("GET", "/transactions/me", FakeResponse::json(page(Json::array({Json{{"id", 1}, {"type", "topup"}, {"amount", 5}}}))));
    TransactionsScreen* screen = open(kViewer);
    ASSERT_TRUE(idle(screen));
    const struct {
        Status answer;
        std::optional<test::SeenDialog> shown;
    } cases[] = {
        {Status::Saved, test::SeenDialog{{}, QStringLiteral("Success"), QStringLiteral("Transaction history exported successfully.")}},
        {Status::Failed, test::SeenDialog{{}, QStringLiteral("Could not export transactions"), QStringLiteral("disk full")}},
        {Status::Cancelled, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        dialogs.clear();
        fakes.fileSaver->answer = c.answer;
        await(screen->exportTransactions());
        if (!c.shown) {
            EXPECT_TRUE(dialogs.isEmpty()) << "a cancelled save says nothing";
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].title, c.shown->title);
        EXPECT_EQ(dialogs[0].message, c.shown->message);
    }
}

TEST_F(TransactionsScreenTest, WithoutThePermissionNothingIsAskedAndTheCardSaysSo)
{
    TransactionsScreen* screen = open(Json{{"id", 5}, {"permissions", {{"canViewBalance", true}}}});
    EXPECT_FALSE(screen->mayView());
    EXPECT_TRUE(loads().isEmpty());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("transactionsDisabledCard")));
}

TEST_F(TransactionsScreenTest, AnswerPagingAndFiguresFallBack)
{
    server->on("GET", "/transactions/me",
               QList<FakeResponse>{FakeResponse::json(Json{{"transactions", Json::array({row("a", "topup", 1)})}}),
                                   FakeResponse::json(page(Json::array({row("b", "topup", 1)}), 3, 2)),
                                   FakeResponse::json(page(Json::array({row("c", "topup", 1)}), 2, 2))});
    TransactionsScreen* screen = open(kViewer);
    EXPECT_EQ(screen->currentBalance(), 0);
    EXPECT_EQ(screen->lastPage(), 1);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("statementPager")));
    server->clear();
    screen->choosePage(3);
    ASSERT_TRUE(waitUntil([this] { return loads().size() == 2; }));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(loads()[1].queryValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(screen->transactions()[0]["id"], "c");
}

TEST_F(TransactionsScreenTest, Screenshots)
{
    const Json rows = Json::array(
        {Json{{"id", "t1"}, {"type", "transfer_out"}, {"amount", 25}, {"balanceDelta", -25}, {"createdAt", "2026-04-10 14:30"},
              {"metadata", {{"recipientUsername", "ali"}, {"byUsername", "noor"}}}},
         Json{{"id", "t2"}, {"type", "redeem_card"}, {"amount", 50}, {"balanceDelta", 49.5}, {"fee", 0.5},
              {"createdAt", "2026-04-09 10:05"}, {"metadata", {{"cardBarcode", "PV-7781"}, {"sourceType", "card_redeem"}}}},
         Json{{"id", "t3"}, {"type", "withdrawal_request"}, {"amount", 100}, {"balanceDelta", -101.5},
              {"createdAt", "2026-04-08 18:40"}}});
    server->on("GET", "/transactions/me", FakeResponse::json(page(rows, 1, 4)));
    TransactionsScreen* screen = open(kViewer);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        test::setInterfaceLanguage(&window, language);
        drainEvents();
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_ledger_%1").arg(language), QSize(1100, 860)).isEmpty());
        when(QStringLiteral("transactionToolsSheet"), [this, language](QDialog* sheet) {
            drainEvents();
            EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_ledger_tools_%1").arg(language),
                                              QSize(1100, 860)).isEmpty());
            sheet->reject();
        });
        await(screen->openTransactionTools());
        ErrorHooks::detach(showTransactionDetails(rows[1], TransactionListing::ledger, screen));
        ASSERT_TRUE(waitUntil([this] { return navigator.depth() == 2; }));
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_ledger_details_%1").arg(language), QSize(1100, 860)).isEmpty());
        navigator.pop();
        ASSERT_TRUE(waitUntil([this] { return navigator.depth() == 1; }));
    }
}

} // namespace
} // namespace pelvora
