/*
 * Drives the debt book, its administrators' archive and the ledger of one customer through their
 * real widgets, against a fake server, fake storage and fake printing and saving. A test usually
 * stores an encrypted book, chooses online or offline, opens a screen, waits until it is idle, and
 * then clicks. Forms are answered by steps, which must be set before the click that opens the
 * dialog. Shown dialogs pile up over a whole test, so the expected counts are running totals.
 * Results are checked on the screen, in the stored book and queue, and in the requests the server
 * received.
 */
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_screen.h"

#include "signin/screen_fixture.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/services/connectivity_service.h"
#include "app/services/error_hooks.h"

#include "support/held_workers.h"
#include "support/long_list_checks.h"
#include "support/stored_data_outage.h"
#include "app/base/work_in_flight.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <QLayout>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::FakeResponse;
using test::drainEvents;

// Has to equal the id signed in by SetUp, since the stored book and the queue are looked up by
// user.
const QString kUser = QStringLiteral("7");

// The same JSON serves as the stored book and as the service's snapshot. Sara has a client ref, a
// debt of 1500 and the single entry; Omar has neither a ref nor a debt. Tests rely on this order
// and on these amounts.
Json book()
{
    return Json{
        {"customers", Json::array({Json{{"id", 17}, {"clientRef", "c17"}, {"fullName", "Sara Ali"}, {"phone", "0599111222"},
                                        {"totalDebt", 1500}, {"totalPaid", 0}, {"remainingAmount", 1500},
                                        {"lastEntryAt", "2024-01-31T21:05:00Z"}},
                                   Json{{"id", 18}, {"fullName", "Omar"}, {"remainingAmount", 0}}})},
        {"entries", Json::array({Json{{"id", 500}, {"customerId", 17}, {"type", "debt"}, {"amount", 1500},
                                      {"note", "Flour"}, {"occurredAt", "2024-01-31T06:30:00Z"}}})},
        {"summary", {{"customersCount", 2}, {"openCustomersCount", 1}, {"totalDebt", 1500}, {"totalPaid", 0}}},
        {"syncedAt", "2024-01-31T21:05:00Z"},
    };
}

class DebtBookScreensTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The connectivity service is one instance for the whole process, so it is reset before
        // and after a test; otherwise an offline test could leave the next one offline.
        ConnectivityService::instance().resetForTesting();
        // The ledger has no route here, which is why openLedger pushes it as a page. Other names
        // give a null widget.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == DebtBookScreen::routeName)
                return DebtBookScreen::create(arguments);
            if (name == AdminDebtBookScreen::routeName)
                return AdminDebtBookScreen::create(arguments);
            return nullptr;
        };
        signIn(Json{{"id", 7}, {"username", "merchant"}});
        // These are the answers of a working service. A test that needs a failure registers
        // another answer for the same path.
        server->on("GET", "/debt-book/snapshot", FakeResponse::json(book()));
        server->on("GET", "/health", FakeResponse::json(Json::object()));
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        ConnectivityService::instance().resetForTesting();
    }

    // Goes offline the way the application finds out: the health check answers 503 and a check is
    // run to its end. The assertion leaves just this helper when it fails, not the test that
    // called it.
    void goOffline()
    {
        server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
        Clock::advance(10s);
        await(ConnectivityService::instance().checkNow());
        ASSERT_FALSE(ConnectivityService::instance().isOnline());
    }

    // Writes the encrypted snapshot straight into the preferences, past the service's editing
    // methods, so no pending operation is queued by it. Calling it again replaces the book, which
    // the reload tests use to change data behind an open screen.
    void storeBook(const Json& value = book())
    {
        fakes.preferences->setString(DebtBookService::kSnapshotPrefix + kUser,
                                     await(EncryptedValueCodec(DebtBookService::kKeyEntry).encode(value)));
    }
    // Both readers use a service object of their own, so they show what was stored and not what a
    // screen holds in memory.
    Json storedBook() { return await(DebtBookService().getSnapshot(kUser)); }
    Json queue() { return await(DebtBookService().getPendingOperations(kUser)); }

    // A step that fills the customer dialog.
    static DialogStep fillCustomer(QString name, QString phone = {}, QString notes = {})
    {
        // The step runs later, when the dialog is open and this function has returned, so the
        // texts are captured by value. References to the parameters would dangle by then.
        return [=](QDialog* dialog) {
            dialog->findChild<QWidget*>("nameField")->findChild<QLineEdit*>()->setText(name);
            dialog->findChild<QWidget*>("phoneField")->findChild<QLineEdit*>()->setText(phone);
            dialog->findChild<QWidget*>("notesField")->findChild<QPlainTextEdit*>()->setPlainText(notes);
            pressButton(dialog, QStringLiteral("confirmButton"));
        };
    }

    // Opens a route and waits until the screen neither loads nor synchronises, so later checks see
    // a settled state. A page of another type fails the test and gives null, which callers that go
    // on to use the pointer have to expect.
    template <typename Screen>
    Screen* openLoaded(const QString& route)
    {
        QWidget* page = open(route);
        auto* screen = qobject_cast<Screen*>(page);
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && !screen->isLoading() && !screen->isSyncing(); });
        return screen;
    }

    // The archive on its summary tab, where its report is printed and exported.
    QWidget* openArchiveSummary()
    {
        auto* archive = openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName);
        if (!archive)
            return nullptr;
        // The report buttons are used from the summary tab, so the tab is opened and its events
        // are handled before the page is returned.
        click(archive->findChild<QWidget*>("summaryTab"));
        drainEvents();
        return archive;
    }

    // The ref may be the server id or the client ref: "17" and "c17" both open Sara's ledger. A
    // ref that matches nobody still gives a page, with its not-found text.
    DebtBookCustomerScreen* openLedger(const QString& ref)
    {
        auto* ledger = new DebtBookCustomerScreen(ref);
        navigator->pushPage(ledger);
        drainEvents();
        waitUntil([&] { return !ledger->isLoading() && !ledger->isSyncing(); });
        return ledger;
    }

    // Gives the titles of all dialogs since the test began, so a success message is found even
    // when another dialog followed it.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const test::ShownDialog& dialog : dialogs)
            titles.append(dialog.title);
        return titles;
    }
};

TEST_F(DebtBookScreensTest, OfflineTheBookWorksLocallyAndSaysSo)
{
    goOffline();
    // Nothing was stored beforehand, so the screen opens on an empty book although the server has
    // one to offer.
    auto* screen = openLoaded<DebtBookScreen>(DebtBookScreen::routeName);
    EXPECT_TRUE(server->requestsTo("GET", "/debt-book/snapshot").isEmpty()) << "no synchronisation offline";
    EXPECT_TRUE(find<QWidget>("emptyBookCard"));
    EXPECT_TRUE(find<QToolButton>("statusToggle")->property("highlighted").toBool());

    // Sync offline: only the notice.
    click(find<QWidget>("syncButton"));
    expectDialogs(1);
    EXPECT_EQ(dialogs.last().title, test::arText("screens_debt_book_screen.002"));

    // A name of blanks is refused after the dialog closed; a real one is saved locally.
    steps = {fillCustomer(QStringLiteral("   "))};
    click(find<QWidget>("addCustomerButton"));
    // Adding a customer shows two dialogs, the form and then its outcome: one notice so far plus
    // two makes 3, and the next attempt makes 5.
    expectDialogs(3);
    EXPECT_EQ(dialogs.last().message, test::arText("screens_debt_book_screen.011"));
    EXPECT_TRUE(queue().empty());

    steps = {fillCustomer(QStringLiteral("Lina"), QStringLiteral("0599"))};
    click(find<QWidget>("addCustomerButton"));
    expectDialogs(5);
    EXPECT_EQ(dialogs.last().title, test::arText("screens_debt_book_screen.012"));
    // The list is reloaded after the save, so the new customer is waited for before the queue and
    // the row are checked.
    waitUntil([&] { return screen->visibleCustomers().size() == 1; });
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_TRUE(server->requestsTo("POST", "/debt-book/sync").isEmpty());
    auto* list = find<RecordList>("customerList");
    ASSERT_TRUE(list && list->shownCount() == 1);
    EXPECT_EQ(list->shownRow(0)->card.title, QStringLiteral("Lina"));
    EXPECT_EQ(list->shownRow(0)->card.chip, test::arText("screens_debt_book_screen.046")) << "the pending badge";

    click(find<QWidget>("statusToggle"));
    test::saveScreenshot(window.get(), QStringLiteral("debt_book_offline_ar"));
}

TEST_F(DebtBookScreensTest, OnlineTheBookSynchronisesQuietlyOnOpenAndLoudlyOnSync)
{
    storeBook();
    // Queues one change before the screen opens. With an operation waiting the synchronisation
    // goes out as a POST, which the next line makes fail.
    await(DebtBookService().upsertCustomerLocally(kUser, QStringLiteral("18"), QStringLiteral("Omar N"), {}, {}));
    server->on("POST", "/debt-book/sync", FakeResponse::json(Json{{"message", "down"}}, 500));

    auto* screen = openLoaded<DebtBookScreen>(DebtBookScreen::routeName);
    // Waits for the request first and for the end of the synchronisation second. Idle alone would
    // not be enough, as it is also true before the synchronisation has begun.
    waitUntil([&] { return server->requestsTo("POST", "/debt-book/sync").size() == 1; });
    waitUntil([&] { return !screen->isSyncing(); });
    EXPECT_TRUE(dialogs.isEmpty()) << "the synchronisation after loading is silent";
    // The refused operation stays in the queue, so the button below has something to send again.
    EXPECT_EQ(screen->pendingOperations().size(), 1u);

    click(find<QWidget>("syncButton"));
    expectDialogs(1);
    // One request came from opening the screen and one from the button.
    EXPECT_EQ(server->requestsTo("POST", "/debt-book/sync").size(), 2);

    // Acknowledged: the service's book is taken and nothing is pending.
    const std::string opId = queue()[0]["opId"];
    Json answer = book();
    answer["applied"] = Json::array({Json{{"opId", opId}}});
    server->on("POST", "/debt-book/sync", FakeResponse::json(answer));
    click(find<QWidget>("syncButton"));
    waitUntil([&] { return screen->pendingOperations().empty() && !screen->isSyncing(); });
    // The local name was "Omar N". The service's answer says "Omar", and it replaces the local
    // book once the operation is acknowledged.
    EXPECT_EQ(screen->visibleCustomers()[1]["fullName"], "Omar");

    // The summary tab: metrics and the top debtors.
    click(find<QWidget>("summaryTab"));
    drainEvents();
    // Sara owes 1500 and Omar 0, so there is a single card.
    EXPECT_EQ(window->findChildren<QWidget*>("topDebtorCard").size(), 1);
    test::saveScreenshot(window.get(), QStringLiteral("debt_book_summary_ar"));
    // The language is changed first and a new screen is pushed after it, so the second picture is
    // of a page built in English.
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    navigator->push(DebtBookScreen::routeName);
    drainEvents();
    // The push gives no pointer here, so the page is looked up on each poll, and the cast also
    // covers a moment when another page is current.
    waitUntil([&] {
        auto* top = qobject_cast<DebtBookScreen*>(navigator->currentPage());
        return top && !top->isLoading() && !top->isSyncing();
    });
    test::saveScreenshot(window.get(), QStringLiteral("debt_book_customers_en"));
}

TEST_F(DebtBookScreensTest, LedgerAddsEntriesOfflineAndRefusesBadAmounts)
{
    storeBook();
    goOffline();
    DebtBookCustomerScreen* ledger = openLedger(QStringLiteral("c17"));
    ASSERT_TRUE(ledger->customer());
    EXPECT_EQ(ledger->entries().size(), 1u);

    // Commas are accepted as grouping in "1,500", but not where they split the digits wrongly. The
    // form closes first and the refusal follows, which makes two dialogs.
    steps = {type(QStringLiteral("amountField"), QStringLiteral("1,50,0"), QStringLiteral("confirmButton"))};
    click(ledger->findChild<QWidget*>("addDebtButton"));
    expectDialogs(2);
    EXPECT_EQ(dialogs.last().message, test::arText("screens_debt_book_customer_screen.035"));
    EXPECT_TRUE(queue().empty());

    steps = {type(QStringLiteral("amountField"), QStringLiteral(" 12.5 "), QStringLiteral("confirmButton"))};
    click(ledger->findChild<QWidget*>("addPaymentButton"));
    expectDialogs(4);
    EXPECT_EQ(dialogs.last().title, test::arText("screens_debt_book_customer_screen.036"));
    waitUntil([&] { return ledger->entries().size() == 2; });
    // The new payment comes before the older debt of January 2024, so it is entry 0 and the debt
    // moves to entry 1.
    EXPECT_EQ(ledger->entries()[0]["amount"], 12.5);
    EXPECT_EQ(ledger->entries()[0]["type"], "payment");
    auto* entries = ledger->findChild<RecordList*>("entryList");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->shownRow(0)->card.chip, test::arText("screens_debt_book_customer_screen.066")) << "the pending badge";
    // The customer's total follows the local entry without the service: 1500 - 12.5 = 1487.5.
    EXPECT_EQ(ledger->customer()->value("remainingAmount", 0.0), 1487.5);

    // Editing the entry of 1500 opens with 1500 and keeps its type.
    QString prefilled;
    // The step reads the field before it confirms, because the dialog is gone afterwards.
    // Capturing by reference is fine here, as prefilled lives until the end of the test.
    steps = {[&](QDialog* dialog) {
        prefilled = dialog->findChild<QWidget*>("amountField")->findChild<QLineEdit*>()->text();
        pressButton(dialog, QStringLiteral("confirmButton"));
    }};
    ASSERT_EQ(entries->shownCount(), 2);
    // Row 1 is the debt of 1500, below the payment just added. The form and its outcome bring the
    // dialogs from 4 to 6.
    ASSERT_TRUE(test::chooseByKeyboard(test::openActionsByKeyboard(entries, 1), QStringLiteral("editEntryButton")));
    expectDialogs(6);
    EXPECT_EQ(prefilled, "1500");
    // The edit is the newest operation, so it is at the back, behind the payment. Confirming
    // unchanged text must not turn the debt into a payment or alter its amount.
    EXPECT_EQ(queue().back()["entryType"], "debt");
    EXPECT_EQ(queue().back()["amount"], 1500.0);

    test::saveScreenshot(window.get(), QStringLiteral("debt_book_ledger_ar"));
}

TEST_F(DebtBookScreensTest, AnEditTheStoreRefusesShowsItsFailureAndNoSuccess)
{
    // The keyring stops answering after the form was filled: nothing is stored, and the user reads
    // the store's save-failure text instead of a success.
    const QString refused = QStringLiteral("تعذر حفظ البيانات المحلية: التخزين الآمن لا يستجيب الآن. أعد المحاولة بعد قليل.");
    storeBook();
    goOffline();
    auto* screen = openLoaded<DebtBookScreen>(DebtBookScreen::routeName);
    ASSERT_TRUE(screen);
    const qsizetype before = dialogs.size();
    // The failure starts after the screen has loaded, so it meets the save and not the load. A
    // failure set earlier would show the unavailable card in place of the form's button.
    fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError, DebtBookService::kKeyEntry);
    steps = {fillCustomer(QStringLiteral("Lina"))};
    click(find<QWidget>("addCustomerButton"));
    // The form and the failure message are the two new dialogs.
    expectDialogs(int(before) + 2);
    EXPECT_EQ(dialogs.last().message, refused);
    EXPECT_FALSE(shownTitles().contains(test::arText("screens_debt_book_screen.012")));

    // The key must be readable again for the ledger to load the book; it is taken away a second
    // time once the ledger is open.
    fakes.secureStorage->recover();
    DebtBookCustomerScreen* ledger = openLedger(QStringLiteral("c17"));
    ASSERT_TRUE(ledger->customer());
    const qsizetype shown = dialogs.size();
    fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError, DebtBookService::kKeyEntry);
    steps = {type(QStringLiteral("amountField"), QStringLiteral("12"), QStringLiteral("confirmButton"))};
    click(ledger->findChild<QWidget*>("addDebtButton"));
    expectDialogs(int(shown) + 2);
    EXPECT_EQ(dialogs.last().message, refused);
    EXPECT_FALSE(shownTitles().contains(test::arText("screens_debt_book_customer_screen.036")));
    // Storage answers again before the queue is read, so the check looks at what was really stored
    // by either attempt.
    fakes.secureStorage->recover();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(ledger->entries().size(), 1u);
}

TEST_F(DebtBookScreensTest, LedgerStatementCopyExportAndPrintFailure)
{
    storeBook();
    goOffline();
    // Set before the ledger opens, since the statement and the dialog titles are compared with
    // English words.
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    DebtBookCustomerScreen* ledger = openLedger(QStringLiteral("17"));
    ASSERT_TRUE(ledger->customer());

    click(ledger->findChild<QWidget*>("copyStatementButton"));
    expectDialogs(1);
    ASSERT_TRUE(fakes.clipboard->content);
    EXPECT_TRUE(fakes.clipboard->content->startsWith(QStringLiteral("Debt book statement\nCustomer name: Sara Ali\n")));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Copied"));

    click(ledger->findChild<QWidget*>("exportButton"));
    waitUntil([&] { return fakes.fileSaver->saves.size() == 1; });
    // The blank in "Sara Ali" becomes an underscore in the suggested file name, and the extension
    // is passed separately.
    EXPECT_EQ(fakes.fileSaver->saves[0].name, "debt_book_Sara_Ali");
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, "pdf");
    EXPECT_TRUE(fakes.fileSaver->saves[0].bytes.startsWith("%PDF"));

    // The answer applies to the exports that follow. The total of 2 counts the copy notice and
    // this failure, so the successful export showed no dialog of its own.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Failed;
    click(ledger->findChild<QWidget*>("exportButton"));
    expectDialogs(2);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Export failed"));

    click(ledger->findChild<QWidget*>("printButton"));
    waitUntil([&] { return fakes.printing->printed.size() == 1; });
    // Two exports and a print have been made by now, and the count is still 2, so later reports
    // reuse the fonts already read.
    EXPECT_EQ(ledger->reportFonts().reads(), 2) << "the fonts are read once per screen";
    test::saveScreenshot(window.get(), QStringLiteral("debt_book_ledger_en"));
}

// A report still being made when its screen closes ends there: no print or save dialog, no message.
TEST_F(DebtBookScreensTest, ClosedWhileItsReportIsMadeItShowsNothing)
{
    storeBook();
    goOffline();
    // The page the screens are left for.
    navigator->pushPage(new QWidget);
    // The lambdas open a page when called, not when the table is built, so each case starts with a
    // fresh screen.
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        const char* button;
    } cases[] = {
        {"ledger print", [&] { return openLedger(QStringLiteral("17")); }, "printButton"},
        {"ledger export", [&] { return openLedger(QStringLiteral("17")); }, "exportButton"},
        {"archive print", [&] { return openArchiveSummary(); }, "printButton"},
        {"archive export", [&] { return openArchiveSummary(); }, "exportButton"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // A QPointer turns null when the page is deleted, which lets the test wait for its
        // destruction without touching a dead object.
        const QPointer<QWidget> page = one.open();
        ASSERT_TRUE(page);
        const qsizetype shown = dialogs.size();
        // Must exist before the click, or the report could be finished before the screen closes.
        // It belongs to one round of the loop, so the next screen loads with free workers.
        test::HeldWorkers workers;
        click(page->findChild<QWidget*>(QLatin1String(one.button)));
        // Proves that work is really held back. Without it the empty lists below could just mean
        // that no report was started.
        ASSERT_TRUE(workers.holding()) << "the report is made on a worker";
        ASSERT_TRUE(navigator->pop());
        ASSERT_TRUE(waitUntilGone(page));
        // The work is released after the page is gone, so its result arrives with no screen to
        // receive it. Draining the events afterwards lets a late dialog, print or save show up
        // before the checks.
        ASSERT_TRUE(workers.releaseAndSettle());
        drainEvents();
        EXPECT_TRUE(fakes.printing->printed.isEmpty());
        EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
        EXPECT_EQ(dialogs.size(), shown);
    }
}

TEST_F(DebtBookScreensTest, LedgerOfAnUnknownCustomerAndDeletingTheCustomerClosesIt)
{
    storeBook();
    goOffline();
    // The book screen goes underneath, so the last check can tell that the ledger closed itself
    // and nothing more.
    navigator->push(DebtBookScreen::routeName);
    drainEvents();
    DebtBookCustomerScreen* missing = openLedger(QStringLiteral("nobody"));
    EXPECT_TRUE(missing->findChild<QWidget*>("notFoundText"));
    // The button exists in the bar but is hidden, as there is no customer to edit.
    EXPECT_FALSE(missing->findChild<QWidget*>("editCustomerButton")->isVisible());
    navigator->pop();

    QPointer<QWidget> ledger = openLedger(QStringLiteral("17"));
    // Confirms the question asked before deleting. The ledger then closes without a pop from the
    // test.
    steps = {press(QStringLiteral("confirmButton"))};
    click(ledger->findChild<QWidget*>("deleteCustomerButton"));
    EXPECT_TRUE(waitUntilGone(ledger));
    // The customer is removed from the stored book at once, offline: of two, one is left.
    EXPECT_TRUE(storedBook()["customers"].size() == 1);
    EXPECT_EQ(navigator->currentRouteName(), DebtBookScreen::routeName);
}

TEST_F(DebtBookScreensTest, ReturningFromTheLedgerReloadsTheBook)
{
    storeBook();
    goOffline();
    auto* screen = openLoaded<DebtBookScreen>(DebtBookScreen::routeName);
    ASSERT_EQ(screen->visibleCustomers().size(), 2u);
    // The ledger is opened from its row and not by openLedger, because the reload on return
    // depends on the book screen having opened it.
    ASSERT_TRUE(test::activateByKeyboard(find<RecordList>("customerList"), 0));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<DebtBookCustomerScreen*>(navigator->currentPage()); }));
    auto* ledger = qobject_cast<DebtBookCustomerScreen*>(navigator->currentPage());
    waitUntil([&] { return ledger->customer().has_value(); });

    steps = {type(QStringLiteral("amountField"), QStringLiteral("500"), QStringLiteral("confirmButton"))};
    click(ledger->findChild<QWidget*>("addPaymentButton"));
    ASSERT_TRUE(test::waitUntil([&] { return ledger->entries().size() == 2; }));
    // Taken before the pop, while the raw pointer is still valid.
    QPointer<QWidget> gone(ledger);
    navigator->pop();
    ASSERT_TRUE(waitUntilGone(gone));
    // Nothing on the book screen is pressed: the payment of 500 turns 1500 into 1000 through the
    // reload alone.
    waitUntil([&] { return screen->visibleCustomers()[0].value("remainingAmount", 0.0) == 1000.0; });
    EXPECT_TRUE(screen->visibleCustomers()[0].contains("remainingAmount"));
}

// A book that cannot be read now is never shown as an empty book (no customers, nothing waiting):
// every book screen says the local data cannot be opened and reads it again from its retry.
TEST_F(DebtBookScreensTest, ABookThatCannotBeReadNowIsSaidSoAndShownAfterRetry)
{
    // The three screens are used through their own classes, so the table hides the casts behind
    // functions and one loop can test them all.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
        std::function<QString(QWidget*)> shownName;
        std::function<bool(QWidget*)> unavailable;
    };
    // Gives the name of customer c17, or an empty string when the book has no such customer. Empty
    // therefore means that no data is shown, and "Sara Ali" that the book was read.
    const auto nameIn = [](const Json& book) {
        for (const Json& customer : book.value("customers", Json::array()))
            if (customer.value("clientRef", "") == "c17")
                return QString::fromStdString(customer.value("fullName", ""));
        return QString();
    };
    const QList<Screen> screens{
        {"book", [&] { return openLoaded<DebtBookScreen>(DebtBookScreen::routeName); },
         [&](QWidget* page) { return nameIn(qobject_cast<DebtBookScreen*>(page)->book()); },
         [](QWidget* page) { return qobject_cast<DebtBookScreen*>(page)->isUnavailable(); }},
        {"archive", [&] { return openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName); },
         [&](QWidget* page) { return nameIn(qobject_cast<AdminDebtBookScreen*>(page)->book()); },
         [](QWidget* page) { return qobject_cast<AdminDebtBookScreen*>(page)->isUnavailable(); }},
        {"ledger", [&] { return openLedger(QStringLiteral("17")); },
         [&](QWidget* page) {
             // The optional is empty both for an unknown customer and for a book that could not be
             // read, so unavailable is checked separately.
             const std::optional<Json>& customer = qobject_cast<DebtBookCustomerScreen*>(page)->customer();
             return customer ? QString::fromStdString(customer->value("fullName", "")) : QString();
         },
         [](QWidget* page) { return qobject_cast<DebtBookCustomerScreen*>(page)->isUnavailable(); }},
    };
    const QList<test::StoredDataOutage> outages = test::storedDataOutages(fakes, DebtBookService::kKeyEntry, QStringLiteral("debt_book_"));
    goOffline();
    // Stored once for all rounds and not again between them, so the last check would notice an
    // outage that had overwritten it.
    storeBook();
    for (const test::StoredDataOutage& outage : outages) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(outage.name) + ", " + screen.name);
            // Starts before the page opens, so the very first load meets it.
            outage.begin();
            QWidget* page = screen.open();
            ASSERT_TRUE(page);
            EXPECT_TRUE(screen.unavailable(page));
            EXPECT_EQ(screen.shownName(page), QString());
            auto* card = page->findChild<QWidget*>("loadErrorCard");
            ASSERT_TRUE(card && card->isVisible()) << "the screen says why nothing is shown";
            auto* text = card->findChild<QLabel*>("loadErrorText");
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), test::arText("shared.local_data_unavailable"));
            // Not every screen has all three widgets, so a missing one is accepted and a visible
            // one is not. An add button would invite edits to a book that could not be read.
            for (const char* empty : {"emptyBookCard", "notFoundText", "addCustomerButton"}) {
                auto* shown = page->findChild<QWidget*>(QLatin1String(empty));
                EXPECT_FALSE(shown && shown->isVisible()) << empty;
            }

            // The outage has to end before the retry, which reads the same storage again.
            outage.end();
            click(card->findChild<QWidget*>("retryButton"));
            waitUntil([&] { return screen.shownName(page) == QStringLiteral("Sara Ali"); });
            EXPECT_FALSE(screen.unavailable(page));
            navigator->pop();
            drainEvents();
        }
    }
    // The outage wrote nothing over the book.
    EXPECT_EQ(storedBook()["customers"].size(), 2u);
}

// Online, a book that cannot be read is not synchronised: nothing goes to the service while the
// local book cannot be opened, and once it can, the retry synchronises it.
TEST_F(DebtBookScreensTest, ABookThatCannotBeReadIsNotSynchronised)
{
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
        std::function<bool(QWidget*)> unavailable;
        std::function<bool(QWidget*)> syncing;
    };
    const QList<Screen> screens{
        {"book", [&] { return openLoaded<DebtBookScreen>(DebtBookScreen::routeName); },
         [](QWidget* page) { return qobject_cast<DebtBookScreen*>(page)->isUnavailable(); },
         [](QWidget* page) { return qobject_cast<DebtBookScreen*>(page)->isSyncing(); }},
        {"archive", [&] { return openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName); },
         [](QWidget* page) { return qobject_cast<AdminDebtBookScreen*>(page)->isUnavailable(); },
         [](QWidget* page) { return qobject_cast<AdminDebtBookScreen*>(page)->isSyncing(); }},
        {"ledger", [&] { return openLedger(QStringLiteral("17")); },
         [](QWidget* page) { return qobject_cast<DebtBookCustomerScreen*>(page)->isUnavailable(); },
         [](QWidget* page) { return qobject_cast<DebtBookCustomerScreen*>(page)->isSyncing(); }},
    };
    // The keyring that does not answer: the empty queue needs no key, so only the guard keeps a
    // synchronisation from asking the service for its book.
    const test::StoredDataOutage outage =
        test::storedDataOutages(fakes, DebtBookService::kKeyEntry, QStringLiteral("debt_book_")).front();
    storeBook();
    // A screen does not synchronise offline, so the test needs a confirmed connection. Otherwise
    // the missing requests would prove nothing about the unreadable book.
    ASSERT_TRUE(ConnectivityService::instance().isOnline() || await(ConnectivityService::instance().checkNow()));
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // Requests of the previous screen are forgotten, so that exactly one snapshot request can
        // be expected after each retry.
        server->clear();
        outage.begin();
        QWidget* page = screen.open();
        ASSERT_TRUE(page);
        ASSERT_TRUE(screen.unavailable(page));
        // Whatever the load went on to do has ended.
        drainEvents();
        // That no request was sent means something only once all work has ended; an earlier check
        // could pass just before a request goes out.
        ASSERT_TRUE(test::waitUntil([&] { return WorkInFlight::count() == 0 && !screen.syncing(page); }));
        EXPECT_TRUE(server->requestsTo("GET", "/debt-book/snapshot").isEmpty());
        EXPECT_TRUE(server->requestsTo("POST", "/debt-book/sync").isEmpty());

        outage.end();
        QWidget* retry = nullptr;
        // The card and its button are looked up on each poll, and the pointer is kept from the
        // poll that finds the button visible.
        ASSERT_TRUE(test::waitUntil([&] {
            auto* card = page->findChild<QWidget*>("loadErrorCard");
            retry = card ? card->findChild<QWidget*>("retryButton") : nullptr;
            return retry && retry->isVisible();
        }));
        click(retry);
        // The queue is empty, so the synchronisation asks for the snapshot and posts nothing.
        // Waiting for its end as well keeps it from running on into the next round.
        EXPECT_TRUE(test::waitUntil([&] { return server->requestsTo("GET", "/debt-book/snapshot").size() == 1 && !screen.syncing(page); }))
            << "read again, the book synchronises";
        EXPECT_FALSE(screen.unavailable(page));
        navigator->pop();
        drainEvents();
    }
}

// The sync button's failure while the book cannot be read is titled with the storage that failed,
// not with the generic words of an unexpected failure.
TEST_F(DebtBookScreensTest, TheSyncButtonNamesTheStorageThatCannotBeReadNow)
{
    const QList<test::StoredDataOutage> outages = test::storedDataOutages(fakes, DebtBookService::kKeyEntry, QStringLiteral("debt_book_"));
    // In the order of the outages: the secure storage first, then the data file. The count is
    // asserted because the loop uses one index for both lists.
    const QString titles[] = {QStringLiteral("التخزين الآمن على الجهاز لا يستجيب"), QStringLiteral("ملف البيانات على الجهاز لا يُقرأ الآن")};
    ASSERT_EQ(outages.size(), 2);
    storeBook();
    // With a change waiting the queue is not empty, so reading it needs the key as well.
    await(DebtBookService().upsertCustomerLocally(kUser, QStringLiteral("18"), QStringLiteral("Omar N"), {}, {}));
    // The screen loads while storage works, so the failure comes from the button and not from
    // opening.
    auto* screen = openLoaded<DebtBookScreen>(DebtBookScreen::routeName);
    ASSERT_TRUE(screen);
    for (int i = 0; i < outages.size(); ++i) {
        SCOPED_TRACE(outages[i].name);
        const int before = int(dialogs.size());
        outages[i].begin();
        click(find<QWidget>("syncButton"));
        expectDialogs(before + 1);
        EXPECT_EQ(dialogs.last().title, titles[i]);
        EXPECT_FALSE(dialogs.last().message.isEmpty());
        EXPECT_NE(dialogs.last().title, test::arText("services_error_message_service.001"));
        outages[i].end();
        // The next round clicks the same button, so the screen has to be idle first.
        waitUntil([&] { return !screen->isSyncing(); });
    }
}

TEST_F(DebtBookScreensTest, ArchiveListsByRemainingAmountAndReports)
{
    Json archive = book();
    // A negative amount sorts below zero, and Abdullah has balance alone. The expected order is
    // therefore 1500, 250, 0, -20.
    archive["customers"].push_back(Json{{"id", 19}, {"fullName", "Credit"}, {"remainingAmount", -20}});
    archive["customers"].push_back(Json{{"id", 20}, {"fullName", "Abdullah"}, {"phone", "0599"}, {"balance", 250}});
    storeBook(archive);
    goOffline();
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    auto* screen = openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName);
    QStringList names;
    for (const Json& customer : screen->visibleCustomers())
        names.append(QString::fromStdString(customer.value("fullName", "")));
    EXPECT_EQ(names, (QStringList{"Sara Ali", "Abdullah", "Omar", "Credit"}));

    // The settled filter stays in force with the panel hidden; the report lists no debtors then.
    click(find<QWidget>("searchToggle"));
    click(find<QWidget>("filterSettled"));
    click(find<QWidget>("searchToggle"));
    EXPECT_EQ(screen->visibleCustomers().size(), 2u);
    click(find<QWidget>("summaryTab"));
    drainEvents();
    click(find<QWidget>("copyReportButton"));
    expectDialogs(1);
    ASSERT_TRUE(fakes.clipboard->content);
    // The 1 equals openCustomersCount in the stored summary. It is not a count of the customers,
    // of whom two owe money here and none passes the filter, which is why the list below it is
    // empty.
    EXPECT_TRUE(fakes.clipboard->content->contains(QStringLiteral("Debtors: 1\n")));
    EXPECT_TRUE(fakes.clipboard->content->endsWith(QStringLiteral("Debtors:\n- No open debts right now\n")));

    click(find<QWidget>("exportButton"));
    waitUntil([&] { return fakes.fileSaver->saves.size() == 1; });
    EXPECT_EQ(fakes.fileSaver->saves[0].name, "admin_debt_book_archive");
    test::saveScreenshot(window.get(), QStringLiteral("admin_debt_book_summary_en"));
}

TEST_F(DebtBookScreensTest, ArchiveNeedsTheGrantForAnAdministrator)
{
    // Replaces the merchant of SetUp, who may open the archive in the other tests, by an
    // administrator whose account carries no grant.
    signIn(Json{{"id", 7}, {"role", "admin"}});
    goOffline();
    openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName);
    auto* text = find<QLabel>("noAccessText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
}

TEST_F(DebtBookScreensTest, ArchiveSyncFailureIsShownOnlyFromTheSyncButton)
{
    storeBook();
    // Nothing is queued, so the archive synchronises with this GET, and failing it is enough.
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json{{"message", "down"}}, 500));
    auto* screen = openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName);
    // Both conditions are needed: the request shows that the silent attempt was made, and idle
    // shows that its failure has been handled.
    waitUntil([&] { return server->requestsTo("GET", "/debt-book/snapshot").size() == 1 && !screen->isSyncing(); });
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(screen->visibleCustomers().size(), 2u) << "the stored book stays";

    click(find<QWidget>("syncButton"));
    expectDialogs(1);
    test::saveScreenshot(window.get(), QStringLiteral("admin_debt_book_customers_ar"));
}

// The three book screens share their bar: the screen's own buttons, then Refresh and Sync; Refresh
// and F5 read the stored book again.
TEST_F(DebtBookScreensTest, EveryBookScreenReloadsFromItsRefreshButtonAndF5)
{
    // Takes the customers and not the whole book, so the ledger can pass its one customer wrapped
    // in an array.
    const auto nameIn = [](const Json& customers) {
        for (const Json& customer : customers)
            if (customer.value("clientRef", "") == "c17")
                return QString::fromStdString(customer.value("fullName", ""));
        return QString();
    };
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        // The screen's own buttons, in the order they must have in the bar.
        QStringList leading;
        std::function<QString(QWidget*)> shownName;
    };
    const QList<Case> cases{
        {"book", [&] { return openLoaded<DebtBookScreen>(DebtBookScreen::routeName); }, {"backToScanButton"},
         [&](QWidget* page) { return nameIn(qobject_cast<DebtBookScreen*>(page)->book().value("customers", Json::array())); }},
        {"archive", [&] { return openLoaded<AdminDebtBookScreen>(AdminDebtBookScreen::routeName); }, {"searchToggle"},
         [&](QWidget* page) {
             return nameIn(qobject_cast<AdminDebtBookScreen*>(page)->book().value("customers", Json::array()));
         }},
        {"ledger", [&] { return openLedger(QStringLiteral("17")); }, {"editCustomerButton", "deleteCustomerButton"},
         [&](QWidget* page) {
             const std::optional<Json>& customer = qobject_cast<DebtBookCustomerScreen*>(page)->customer();
             return customer ? nameIn(Json::array({*customer})) : QString();
         }},
    };
    // Offline, no synchronisation can change the book, so a new name on the screen can come just
    // from reading the store again.
    goOffline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the name back to "Sara Ali", since the previous round left "Sara C" in the store.
        storeBook();
        QWidget* page = c.open();
        ASSERT_TRUE(page);
        ASSERT_EQ(c.shownName(page), QStringLiteral("Sara Ali"));

        // Side by side in the bar: the screen's own, Refresh, then Sync.
        QWidget* refresh = page->findChild<QWidget*>("refreshButton");
        ASSERT_TRUE(refresh);
        QLayout* bar = refresh->parentWidget()->layout();
        QList<int> places;
        for (const QString& name : c.leading)
            places.append(bar->indexOf(page->findChild<QWidget*>(name)));
        places.append(bar->indexOf(refresh));
        // The sync button sits in a widget of its own, and that widget is the item in the bar.
        places.append(bar->indexOf(page->findChild<QWidget*>("syncButton")->parentWidget()));
        // The places must follow one another without a gap. For the ledger, with editing at p,
        // deleting is at p + 1, Refresh at p + 2 and Sync at p + 3.
        for (int i = 1; i < places.size(); ++i)
            EXPECT_EQ(places[i], places[0] + i) << "at " << i;

        Json renamed = book();
        renamed["customers"][0]["fullName"] = "Sara B";
        storeBook(renamed);
        click(page->findChild<QWidget*>("refreshButton"));
        waitUntil([&] { return c.shownName(page) == QStringLiteral("Sara B"); });

        // Another name than before, so F5 has to cause a reload of its own and cannot pass on the
        // result of the button.
        renamed["customers"][0]["fullName"] = "Sara C";
        storeBook(renamed);
        page->activateWindow();
        page->setFocus();
        // The key goes to the widget that has the focus, as it would for a user, and to the page
        // itself when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_F5);
        waitUntil([&] { return c.shownName(page) == QStringLiteral("Sara C"); });
        // Leaves the stack as it was, so the next screen is not opened on top of this one.
        navigator->pop();
        drainEvents();
    }
}

} // namespace
} // namespace pelvora
