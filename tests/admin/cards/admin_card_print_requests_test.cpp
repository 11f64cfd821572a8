// The staff print-request queue driven offscreen over the fake service: the query each change
// sends (with the search's delay on the settable clock), the page correction, the workflow
// actions, the card output and the staff-created requests with their idempotency key.
#include "app/admin/cards/admin_card_print_requests_screen.h"
#include "app/admin/cards/admin_print_request_dialog.h"
#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/app_localizer.h"
#include "app/cards/issue/pdf_service.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"

#include "admin/dashboard/admin_screen_fixture.h"
#include "support/held_workers.h"
#include "tests/support/biometrics.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// SetUp serves this same user from /auth/me, so a refresh of the signed-in user keeps the
// permission the screen asks for.
const Json kStaff{{"id", 3}, {"username", "desk"}, {"permissions", {{"canReviewCardPrintRequests", true}}}};
// One path for two uses: GET loads the queue and POST creates a request, so the tests always tell
// them apart by method.
const QString kList = QStringLiteral("/admin/card-print-requests");

// The three rows cover the cases the buttons depend on: 11 has no status and counts as pending, 12
// is approved with two cards, and 13 is ready without cards and brings its own status label. A new
// object is built on each call, so a test may change its copy.
Json requestsAnswer(int currentPage = 1, int lastPage = 1)
{
    Json answer = Json::parse(R"({"requests": [
        {"id": 11, "displayName": "Sam Shop", "whatsapp": "0599000111", "quantity": 35, "cardValue": 10, "totalAmount": 350,
         "deferredIssueCostAmount": 2, "customerNotes": "Blue ink"},
        {"id": 12, "status": "approved", "businessName": "Maha", "cardType": "delivery", "printCount": 2,
         "lastPrintedAt": "2026-03-04T07:05:00Z", "printDesign": {"logoText": "Maha Cards", "showStamp": false},
         "cards": [{"id": 1, "barcode": "B-1", "value": 10}, {"id": 2, "barcode": "B-2", "value": 10}]},
        {"id": 13, "status": "ready", "statusLabel": "Ready at desk", "sourceType": "local"}
    ]})");
    answer["pagination"] = {{"currentPage", currentPage}, {"lastPage", lastPage}};
    return answer;
}

class AdminCardPrintRequestsTest : public test::AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        // The service is a single instance for the whole process, so a card design left by an
        // earlier test would show up in this one.
        PDFService::instance().resetForTesting();
        // The confirmation passes by biometrics.
        test::turnOnBiometrics(fakes);
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", kStaff}}));
        server->on("GET", kList, FakeResponse::json(requestsAnswer()));
    }
    void TearDown() override
    {
        // Reset here and not at the end of each test, because a failed ASSERT leaves the test
        // early and the set time would carry over to the next one.
        Clock::reset();
        AdminScreenTest::TearDown();
    }
    // Returns once the first load is over, so tests can count on one list request having been
    // made. For a user without the permission no list is loaded.
    AdminCardPrintRequestsScreen* openScreen(const Json& user = kStaff)
    {
        auto* screen = open<AdminCardPrintRequestsScreen>(AdminCardPrintRequestsScreen::routeName, user);
        EXPECT_TRUE(screen && settled(screen));
        return screen;
    }
    bool settled(AdminCardPrintRequestsScreen* screen)
    {
        // The two loading flags are not enough on their own: while access is still being checked
        // the list may not have started to load, and the screen would look finished too early.
        return waitUntil([&] {
            return screen->face() != AdminCardPrintRequestsScreen::Face::CheckingAccess && !screen->isLoading() &&
                   !screen->isRefreshing();
        });
    }
    QList<test::FakeRequest> listRequests() const { return server->requestsTo("GET", kList); }
    bool listRequestsBecome(qsizetype count) const
    {
        // Returns as soon as the count is equal, and fails if it is already higher. It can't see a
        // request that comes later, so tests that expect no more of them drain the events and
        // check the size again.
        return waitUntil([&] { return listRequests().size() == count; });
    }
    // Finds the card by its request id, so the order of the list doesn't matter. Null means that
    // the card is missing or does not offer the action; a button that is offered but can't be used
    // is returned disabled.
    static PelveraButton* button(QWidget* screen, const char* id, const QString& action)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("requestCard")))
            if (card->property("requestId").toString() == QLatin1String(id))
                return card->findChild<PelveraButton*>(QStringLiteral("request:") + action);
        return nullptr;
    }
    static QStringList labelsOf(QWidget* screen, const char* id)
    {
        // An unknown id gives an empty list. Tests look up whole label texts in it, so a text that
        // is only part of a label does not count.
        QStringList texts;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("requestCard")))
            if (card->property("requestId").toString() == QLatin1String(id))
                for (QLabel* label : card->findChildren<QLabel*>())
                    texts.append(label->text());
        return texts;
    }
};

TEST_F(AdminCardPrintRequestsTest, SearchWaitsForTypingToStopAndFiltersGoOutAsGiven)
{
    // Freezes the time before the screen opens, so the search delay passes only when the test
    // advances the clock.
    Clock::set(Clock::now());
    AdminCardPrintRequestsScreen* screen = openScreen();
    ASSERT_EQ(screen->face(), AdminCardPrintRequestsScreen::Face::List);
    ASSERT_TRUE(listRequestsBecome(1));
    click(screen->findChild<QToolButton*>(QStringLiteral("printRequestFilters")));
    // The raw text pins the order of the parameters and shows that an empty search sends no q at
    // all.
    EXPECT_EQ(listRequests().first().rawQuery, "status=all&page=1&perPage=8&compact=false");

    QTest::keyClicks(screen->searchField(), QStringLiteral(" sam"));
    Clock::advance(std::chrono::milliseconds(549));
    drainEvents();
    EXPECT_EQ(listRequests().size(), 1) << "nothing before 550 ms without typing";
    // Typed 549 ms after the first keys. At the next check 1098 ms have passed in all, but only
    // 549 since the last key, so there must still be no request; the one millisecond after that
    // completes the 550.
    QTest::keyClicks(screen->searchField(), QStringLiteral("a "));
    Clock::advance(std::chrono::milliseconds(549));
    drainEvents();
    EXPECT_EQ(listRequests().size(), 1) << "each keystroke starts the wait again";
    Clock::advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(listRequestsBecome(2));
    // The field holds " sama " from both rounds of typing, and the query carries it trimmed.
    EXPECT_EQ(listRequests().last().queryValue("q"), QStringLiteral("sama"));
    ASSERT_TRUE(settled(screen));

    // Only blanks added: the trimmed text is the one already loaded.
    QTest::keyClicks(screen->searchField(), QStringLiteral("   "));
    Clock::advance(std::chrono::milliseconds(600));
    drainEvents();
    EXPECT_EQ(listRequests().size(), 2);
    // Enter always loads, from page 1.
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(listRequestsBecome(3));
    ASSERT_TRUE(settled(screen));

    // A change of filter sends one request at once, without the search delay, and goes back to
    // page 1, since the old page number may not exist in the new selection.
    for (const char* status : {"archive", "rejected", "all"}) {
        const qsizetype before = listRequests().size();
        screen->setStatusFilter(QString::fromLatin1(status));
        ASSERT_TRUE(listRequestsBecome(before + 1));
        ASSERT_TRUE(settled(screen));
        EXPECT_EQ(listRequests().last().queryValue("status"), QString::fromLatin1(status));
        EXPECT_EQ(listRequests().last().queryValue("page"), QStringLiteral("1"));
    }
}

TEST_F(AdminCardPrintRequestsTest, APageBeyondTheLastIsAskedForAgainAndShown)
{
    // The answers are used in order. The first load reports six pages, so page 5 can be asked for;
    // by then the queue has shrunk to two, and the third answer is for the corrected page.
    server->on("GET", kList,
               QList<FakeResponse>{FakeResponse::json(requestsAnswer(1, 6)), FakeResponse::json(requestsAnswer(5, 2)),
                                   FakeResponse::json(requestsAnswer(2, 2))});
    AdminCardPrintRequestsScreen* screen = openScreen();
    EXPECT_EQ(screen->lastPage(), 6);
    screen->goToPage(5);
    // Three requests: the first load, page 5 and page 2. The correction asks once, since page 2
    // lies within the last page its own answer reports.
    ASSERT_TRUE(listRequestsBecome(3));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(listRequests()[1].queryValue("page"), QStringLiteral("5"));
    EXPECT_EQ(listRequests()[2].queryValue("page"), QStringLiteral("2")) << "once more, with the last page";
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(screen->lastPage(), 2);
    EXPECT_EQ(screen->requests().size(), 3);

    // A failed load keeps the page and the list it had.
    server->on("GET", kList, FakeResponse::json(Json{{"message", "queue offline"}}, 500));
    screen->goToPage(1);
    // Waits for the end of loading as well as the dialog, so the list is checked after the failure
    // has been dealt with in full.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->isLoading(); }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.load_error_title")));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("queue offline"));
    EXPECT_EQ(screen->requests().size(), 3);
}

TEST_F(AdminCardPrintRequestsTest, CardsShowTheirFiguresAndTheButtonsTheirStatusAllows)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(&window, language);
        AdminCardPrintRequestsScreen* screen = openScreen();
        click(screen->findChild<QToolButton*>(QStringLiteral("printRequestFilters")));
        // Built from the window's locale, so the expected texts follow the language of the current
        // round.
        const AppLocalizer texts(window.locale());
        const QStringList pending = labelsOf(screen, "11");
        EXPECT_TRUE(pending.contains(texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.pending_status"))));
        EXPECT_TRUE(pending.contains(texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.046"))));
        // The label is the translated sentence with the note in place of {notes}. The note goes
        // through isolate, so a label with the bare note would not match.
        EXPECT_TRUE(pending.contains(texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.customer_notes"))
                                         .replace(QStringLiteral("{notes}"), isolate(QStringLiteral("Blue ink")))));
        EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("approvalHint")), nullptr);
        // Print is offered but disabled because request 11 has no cards, while complete, two lines
        // on, is not offered at all. The checks differ on purpose: one reads a button's state, the
        // other expects null.
        EXPECT_FALSE(button(screen, "11", QStringLiteral("print"))->isEnabled()) << "no cards prepared yet";
        EXPECT_TRUE(button(screen, "11", QStringLiteral("approve"))->isEnabled());
        EXPECT_EQ(button(screen, "11", QStringLiteral("complete")), nullptr);

        const QStringList approved = labelsOf(screen, "12");
        // The time of the last print is shown to the minute, without the seconds and the zone mark
        // of the service's text.
        EXPECT_TRUE(approved.contains(QStringLiteral("2026-03-04 07:05")));
        EXPECT_TRUE(approved.contains(texts.tr(QStringLiteral("shared.delivery_card_payments_note"))));
        EXPECT_TRUE(button(screen, "12", QStringLiteral("print"))->isEnabled());
        EXPECT_EQ(button(screen, "12", QStringLiteral("complete")), nullptr) << "its cards are ready: print them";
        EXPECT_EQ(button(screen, "12", QStringLiteral("approve")), nullptr);

        // A label sent by the service is shown as it is, in both languages, in place of the
        // screen's own text for the status.
        EXPECT_TRUE(labelsOf(screen, "13").contains(QStringLiteral("Ready at desk")));
        // Request 13 has no cards to print, so it can be completed by hand; request 12 above has
        // its cards and offers printing in its place.
        EXPECT_NE(button(screen, "13", QStringLiteral("complete")), nullptr);
        screenshot(QStringLiteral("admin_card_print_requests_") + language, QSize(1280, 1500));
        // Each language opens a screen of its own, so the old one leaves the stack before the next
        // round looks for cards.
        navigator.pop();
        drainEvents();
    }
}

TEST_F(AdminCardPrintRequestsTest, WorkflowActionsSendTheirRequestsAndReload)
{
    server->on("POST", "/admin/card-print-requests/11/approve", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/card-print-requests/11/reject", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/card-print-requests/13/complete", FakeResponse::json(Json{{"message", "no stock"}}, 422));
    AdminCardPrintRequestsScreen* screen = openScreen();

    click(button(screen, "11", QStringLiteral("approve")));
    ASSERT_TRUE(listRequestsBecome(2));
    // The next click has to wait until the request is no longer busy and the reload is over, or it
    // would meet a card in the middle of its update.
    ASSERT_TRUE(waitUntil([&] { return !screen->busyRequestId() && !screen->isLoading(); }));
    EXPECT_EQ(server->requestsTo("POST", "/admin/card-print-requests/11/approve").first().json(), Json::object());

    // A cancelled reason sends nothing.
    answer = [](QDialog* dialog) {
        dialog->reject();
        return true;
    };
    click(button(screen, "11", QStringLiteral("reject")));
    // The only dialog so far is the one for the reason, which also shows that approving put up no
    // dialog of its own.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->busyRequestId(); }));
    answer = [](QDialog* dialog) { return test::confirmReason(dialog, QStringLiteral("  wrong logo ")); };
    click(button(screen, "11", QStringLiteral("reject")));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/card-print-requests/11/reject").size() == 1; }));
    // The reason is sent trimmed under "notes". Only this one rejection reached the service, so
    // the cancelled one above sent nothing.
    EXPECT_EQ(server->requestsTo("POST", "/admin/card-print-requests/11/reject").first().json(), Json({{"notes", "wrong logo"}}));
    ASSERT_TRUE(listRequestsBecome(3));
    ASSERT_TRUE(waitUntil([&] { return !screen->busyRequestId() && !screen->isLoading(); }));

    // Removes the hook that filled in the reason, so the error alert is not taken for a reason
    // dialog.
    answer = nullptr;
    click(button(screen, "13", QStringLiteral("complete")));
    // The third dialog, after the two for a reason, is the alert for the refused completion.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 3 && !screen->busyRequestId(); }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.update_error_title")));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("no stock"));
    EXPECT_EQ(listRequests().size(), 3) << "a failed action does not reload";
}

TEST_F(AdminCardPrintRequestsTest, AnOverrideReplacesTheRowFromItsAnswer)
{
    // The first answer carries the changed request, the second only a message. The screen has to
    // handle both, replacing the row in one case and keeping it in the other.
    server->on("POST", "/admin/card-print-requests/12/override-status",
               QList<FakeResponse>{FakeResponse::json(Json{{"request", {{"id", 12}, {"status", "completed"}, {"username", "maha"}}}}),
                                   FakeResponse::json(Json{{"message", "kept"}})});
    AdminCardPrintRequestsScreen* screen = openScreen();
    QStringList preselected;
    // The hook sees each dialog the screen opens. It returns true for the one it has answered and
    // false for the others, so the notice after the change is left to the fixture.
    answer = [&preselected](QDialog* dialog) {
        if (dialog->objectName() != QStringLiteral("overrideStatusDialog"))
            return false;
        auto* statuses = dialog->findChild<QComboBox*>(QStringLiteral("overrideStatusField"));
        EXPECT_EQ(statuses->count(), 6);
        // Read before the choice is changed, so the list records what the dialog offered at first
        // each time.
        preselected.append(statuses->currentData().toString());
        statuses->setCurrentIndex(statuses->findData(QStringLiteral("completed")));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("overrideNotesField"))->setPlainText(QStringLiteral(" done by hand "));
        dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
        return true;
    };
    click(button(screen, "12", QStringLiteral("override")));
    // Two dialogs for each override: the one for the choice and the notice after it.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 2; }));
    EXPECT_EQ(server->requestsTo("POST", "/admin/card-print-requests/12/override-status").first().json(),
              Json({{"status", "completed"}, {"notes", "done by hand"}}));
    // The row is replaced whole and not merged: the business name, the cards and the design that
    // were not in the answer are gone.
    EXPECT_EQ(screen->requests()[1], Json({{"id", 12}, {"status", "completed"}, {"username", "maha"}}));
    // Without a message in the answer the screen uses its own text; the second override shows the
    // message it was sent.
    EXPECT_EQ(dialogs.last().message, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.057")));
    EXPECT_EQ(listRequests().size(), 1) << "no reload";

    const QList<Json> before = screen->requests();
    click(button(screen, "12", QStringLiteral("override")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 4; }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("kept"));
    // An answer without a request leaves the list as it was.
    EXPECT_EQ(screen->requests(), before);
    EXPECT_EQ(preselected, (QStringList{"approved", "completed"})) << "each opens at the request's status";
}

TEST_F(AdminCardPrintRequestsTest, PrintingMarksTheRequestOnlyOnceThePrintWasSent)
{
    server->on("POST", "/admin/card-print-requests/12/printed", FakeResponse::json(Json::object()));
    AdminCardPrintRequestsScreen* screen = openScreen();

    // No cards: the information alone, no confirmation.
    click(button(screen, "11", QStringLiteral("export")));
    EXPECT_FALSE(button(screen, "11", QStringLiteral("export"))->isEnabled());
    // The disabled button can't start this, so the method is called directly. It has to notice the
    // missing cards itself and stop before it asks for a confirmation.
    EXPECT_TRUE(QMetaObject::invokeMethod(screen, [screen] { ErrorHooks::detach(screen->printRequestCards(screen->requests()[0])); }));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1; }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.file_unavailable_title")));
    EXPECT_TRUE(fakes.localAuthentication->prompts.isEmpty());

    // Closed without printing, and a print that failed: the service is told nothing.
    fakes.printing->printAnswer = false;
    click(button(screen, "12", QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([&] { return fakes.printing->printed.size() == 1; }));
    ASSERT_TRUE(settled(screen));
    fakes.printing->printAnswer = true;
    fakes.printing->printError = QStringLiteral("The printer is offline");
    click(button(screen, "12", QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 2; }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.print_failed_title")));
    ASSERT_TRUE(settled(screen));
    EXPECT_TRUE(server->requestsTo("POST", "/admin/card-print-requests/12/printed").isEmpty());
    EXPECT_EQ(listRequests().size(), 1) << "no reload";
    // Both earlier outcomes are cleared by now, so the next print succeeds and is the first to be
    // marked.
    fakes.printing->printError.reset();

    click(button(screen, "12", QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/card-print-requests/12/printed").size() == 1; }));
    ASSERT_TRUE(listRequestsBecome(2));
    // One confirmation for each of the three tries at printing request 12, whatever became of
    // them. None came from request 11.
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 3);
    // The design sent with the request is in force in the PDF service when its cards are drawn, so
    // the sheet follows the customer's choices and not the last ones used.
    EXPECT_EQ(PDFService::instance().designSettings().logoText, QStringLiteral("Maha Cards"));
    EXPECT_FALSE(PDFService::instance().designSettings().showStamp);

    // The screen closes while the print dialog is open: the request is still marked, nothing reloads.
    ASSERT_TRUE(settled(screen));
    // Keeps the print call open until fire(), which gives the test time to close the screen in the
    // middle of it.
    fakes.printing->holdPrint = std::make_shared<detail::Event>();
    click(button(screen, "12", QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([&] { return fakes.printing->printed.size() == 3; }));
    // Turns null when the screen is deleted. The print may only finish after that, or the test
    // would not show that marking works without the screen.
    QPointer<AdminCardPrintRequestsScreen> gone(screen);
    navigator.pushReplacement(QStringLiteral("/elsewhere"));
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    fakes.printing->holdPrint->fire();
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/card-print-requests/12/printed").size() == 2; }));
    drainEvents();
    // Still the first load and the reload after the successful print; the second mark caused no
    // load.
    EXPECT_EQ(listRequests().size(), 2);
}

// Cards whose sheet is still being drawn when the screen closes are neither printed nor saved, and
// the request is not marked: no dialog over another page.
TEST_F(AdminCardPrintRequestsTest, ClosedWhileItsSheetIsDrawnNothingIsShownOrMarked)
{
    server->on("POST", "/admin/card-print-requests/12/printed", FakeResponse::json(Json::object()));
    for (const char* action : {"print", "export"}) {
        SCOPED_TRACE(action);
        const QPointer<AdminCardPrintRequestsScreen> screen = openScreen();
        ASSERT_TRUE(screen);
        // The notice of a file being made waits on the clock: a slow turn shows none over the screen.
        Clock::set(Clock::now());
        // Dialogs and snacks add up over both rounds, so each round compares with its own starting
        // counts.
        const qsizetype shownDialogs = dialogs.size();
        const qsizetype shownSnacks = snacks.size();
        // Has to exist before the click, so that the drawing it starts is held back.
        test::HeldWorkers workers;
        click(button(screen, "12", QLatin1String(action)));
        ASSERT_TRUE(workers.holding()) << "the sheet is drawn on a worker";
        navigator.pushReplacement(QStringLiteral("/elsewhere"));
        ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
        // The drawing may finish only now that the screen is gone. What would follow it, a print,
        // a save, a notice or a mark, has then had its chance before the checks below.
        ASSERT_TRUE(workers.releaseAndSettle());
        drainEvents();
        EXPECT_TRUE(fakes.printing->printed.isEmpty());
        EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
        EXPECT_EQ(dialogs.size(), shownDialogs);
        EXPECT_EQ(snacks.size(), shownSnacks);
        EXPECT_TRUE(server->requestsTo("POST", "/admin/card-print-requests/12/printed").isEmpty());
        // The next round opens a new screen and loads its list, which should run on the real clock
        // again.
        Clock::reset();
    }
}

TEST_F(AdminCardPrintRequestsTest, SavingNamesTheFileAndMarksOnlyASavedRequestWithAnId)
{
    server->on("POST", "/admin/card-print-requests/12/printed", FakeResponse::json(Json::object()));
    Json list = requestsAnswer();
    // The row at index 1 loses its id and a complete copy goes to the end. The buttons of request
    // 12 therefore belong to the copy, while index 1 gives the case without an id further down.
    list["requests"][1].erase("id");
    list["requests"].push_back(requestsAnswer()["requests"][1]);
    server->on("GET", kList, FakeResponse::json(list));
    AdminCardPrintRequestsScreen* screen = openScreen();

    fakes.fileSaver->answer = platform::FileSaveResult::Status::Cancelled;
    click(button(screen, "12", QStringLiteral("export")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1; }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.pdf_failed_title")));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("لم يتم اختيار مكان لحفظ الملف."));
    // The name is handed over without an extension; the path in the success message further down
    // ends in .pdf.
    EXPECT_EQ(fakes.fileSaver->saves.last().name, QStringLiteral("card_print_request_12"));

    // The cancel is the user's own: told, never reported. A save that fails is reported.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Failed;
    click(button(screen, "12", QStringLiteral("export")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 2; }));
    EXPECT_EQ(dialogs.last().message, fakes.fileSaver->failureMessage);
    ASSERT_TRUE(waitUntil([&] { return !server->requestsTo("POST", "/app/report-crash").isEmpty(); }));
    // Gives a second report time to arrive, so the count of one shows that the cancelled save
    // before it sent none.
    drainEvents();
    const QList<test::FakeRequest> reported = server->requestsTo("POST", "/app/report-crash");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(reported[0].body).contains(fakes.fileSaver->failureMessage)) << reported[0].body.toStdString();

    fakes.fileSaver->answer = platform::FileSaveResult::Status::Saved;
    click(button(screen, "12", QStringLiteral("export")));
    // Only this third export is marked. The cancelled and the failed one sent nothing, or the
    // count would be higher than one.
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/card-print-requests/12/printed").size() == 1; }));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr(QStringLiteral("screens_admin_card_print_requests_screen.pdf_generated_title")));
    EXPECT_TRUE(dialogs.last().message.contains(QStringLiteral("/fake/card_print_request_12.pdf")));
    ASSERT_TRUE(listRequestsBecome(2));
    ASSERT_TRUE(settled(screen));

    // Without an id: named by the time, and nothing to mark.
    Clock::set(Clock::now());
    // The name is made from the milliseconds since the epoch, which the test can only predict
    // because the clock stands still from the line above.
    const qint64 now = toQDateTime(Clock::nowUtc()).toMSecsSinceEpoch();
    // Remembers how many requests were made so far, so the loop at the end looks only at those
    // caused by the export without an id.
    const qsizetype marks = server->requests().size();
    // Called directly because button() finds a card by its id, and this row has none.
    EXPECT_TRUE(QMetaObject::invokeMethod(screen, [screen] { ErrorHooks::detach(screen->exportRequestPdf(screen->requests()[1])); }));
    // Four of each, as every export brings one save and one dialog: cancelled, failed, saved and
    // this one.
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 4 && dialogs.size() == 4; }));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, QStringLiteral("card_print_request_%1").arg(now));
    drainEvents();
    for (qsizetype i = marks; i < server->requests().size(); ++i)
        EXPECT_FALSE(server->requests()[i].path.endsWith(QStringLiteral("/printed")));
}

// Drives the staff request dialog from the test body: picks accounts, sets the fields, creates.
class StaffRequestTest : public AdminCardPrintRequestsTest {
protected:
    void SetUp() override
    {
        AdminCardPrintRequestsTest::SetUp();
        // The answer depends on the letters typed: "o" finds only the owner and "p" only the
        // payer, so a single letter picks one certain account. "owner" would not do for a single
        // result check with "p" in it, and the two ids, 40 and 50, tell them apart in the bodies.
        server->on("GET", "/users", [](const test::FakeRequest& request) {
            const QString q = request.queryValue("q").value_or(QString());
            Json users = Json::array();
            if (q.contains(QLatin1Char('o')))
                users.push_back({{"id", 40}, {"username", "owner"}, {"whatsapp", "0599"}});
            if (q.contains(QLatin1Char('p')))
                users.push_back({{"id", 50}, {"fullName", "Payer"}});
            return FakeResponse::json(Json{{"users", users}});
        });
        // Keeps the request dialog open and hands it to the test body, which fills it in itself.
        // Any other dialog is left to the fixture, so alerts do not end up in opened.
        answer = [this](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("adminPrintRequestDialog"))
                return false;
            opened = qobject_cast<AdminPrintRequestDialog*>(dialog);
            return true;
        };
    }
    // Types the text and takes the first result. It answers false when none arrives in time, so
    // callers wrap it in ASSERT_TRUE and don't go on with an empty box.
    bool pick(UserSearchBox* box, const QString& text)
    {
        QTest::keyClicks(box->field(), text);
        if (!waitUntil([&] { return !box->isSearching() && !box->results().isEmpty(); }))
            return false;
        box->findChild<QPushButton*>(QStringLiteral("userResult"))->click();
        return true;
    }
    // Opens the dialog, lets `fill` set it up, and creates the request.
    void create(AdminCardPrintRequestsScreen* screen, const std::function<void(AdminPrintRequestDialog*)>& fill)
    {
        // Cleared first, so the wait below ends with the new dialog and not with the one before.
        opened = nullptr;
        // The alert of the request before has closed.
        ASSERT_TRUE(waitUntil([&] { return !DialogBarrier::holderOf(&window); }));
        click(screen->findChild<PelveraButton*>(QStringLiteral("createPrintRequest")));
        ASSERT_TRUE(waitUntil([&] { return !opened.isNull(); }));
        fill(opened);
        opened->confirmButton()->click();
    }
    // In the order they were sent, so an index stands for an attempt. The loads of the list use
    // the same path but are left out by their method.
    QList<Json> bodies() const
    {
        QList<Json> sent;
        for (const test::FakeRequest& request : server->requestsTo("POST", kList))
            sent.append(request.json());
        return sent;
    }
    // Becomes null when the dialog is deleted, which is how a test can wait for it to close.
    QPointer<AdminPrintRequestDialog> opened;
};

TEST_F(StaffRequestTest, AnUnchangedRetryKeepsItsKeyAndAnyChangeOrSuccessMakesANewOne)
{
    // One answer for each attempt: two failures, a success for the retry with the same content,
    // and a success for the request after it.
    server->on("POST", kList,
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "busy"}}, 500), FakeResponse::json(Json{{"message", "busy"}}, 500),
                                   FakeResponse::json(Json::object()), FakeResponse::json(Json::object())});
    AdminCardPrintRequestsScreen* screen = openScreen();
    // Used for every attempt, so that the content is the same each time and only the outcome of
    // the attempt before can affect the key.
    const auto sameRequest = [this](AdminPrintRequestDialog* dialog) {
        ASSERT_TRUE(pick(dialog->ownerBox(), QStringLiteral("o")));
        EXPECT_EQ(dialog->feePayerBox()->selected(), dialog->ownerBox()->selected()) << "the owner pays unless another is chosen";
        dialog->findChild<QLineEdit*>(QStringLiteral("cardValueField"))->setText(QStringLiteral(" 12.5 "));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->setPlainText(QStringLiteral("for the fair"));
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        create(screen, sameRequest);
        // The next attempt may start only when this one has failed for good, since the key is kept
        // or dropped by how it ended.
        ASSERT_TRUE(waitUntil([&] { return bodies().size() == attempt + 1 && !screen->isCreating(); }));
    }
    EXPECT_EQ(bodies()[0].at("idempotencyKey"), bodies()[1].at("idempotencyKey"));
    // The ids go out as text although the search gives numbers, the value is trimmed and read as a
    // number, and 35 is the quantity of a dialog whose count was not touched. The method comes
    // from the biometric confirmation.
    const Json expected = Json::parse(R"({"userId": "40", "value": 12.5, "quantity": 35, "cardType": "standard",
                                          "chargeUserId": "40", "notes": "for the fair", "localAuthMethod": "biometric"})");
    Json first = bodies()[0];
    // The key differs from run to run, so it is taken out before the rest is compared as a whole.
    first.erase("idempotencyKey");
    EXPECT_EQ(first, expected);
    EXPECT_EQ(bodies()[0].begin().key(), "idempotencyKey") << "the key goes first";

    // The notes differ only by blanks: the same request.
    create(screen, [&](AdminPrintRequestDialog* dialog) {
        sameRequest(dialog);
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->setPlainText(QStringLiteral("  for the fair "));
        // The point is dropped, so "3.5" reads as 35, the count the earlier attempts sent. With
        // the notes trimmed the content is unchanged, and so is the key.
        dialog->findChild<QLineEdit*>(QStringLiteral("cardCountField"))->setText(QStringLiteral("3.5"));
    });
    ASSERT_TRUE(waitUntil([&] { return bodies().size() == 3 && !screen->isCreating(); }));
    EXPECT_EQ(bodies()[2].at("idempotencyKey"), bodies()[0].at("idempotencyKey")) << "3.5 cards is 35 cards";
    EXPECT_EQ(screen->idempotencyKey(), std::nullopt) << "forgotten after success";
    // The success notice has to be up before the next create, whose first step waits for alerts to
    // close and could otherwise pass before this one appears.
    ASSERT_TRUE(waitUntil([&] { return dialogs.last().title == loc(screen).tr(QStringLiteral("services_app_alert_service.001")); }));

    create(screen, sameRequest);
    ASSERT_TRUE(waitUntil([&] { return bodies().size() == 4 && !screen->isCreating(); }));
    // The content equals the first request's, but that one succeeded in the end. A new key lets
    // the service take this as a second order and not as a repeat.
    EXPECT_NE(bodies()[3].at("idempotencyKey"), bodies()[0].at("idempotencyKey"));
}

TEST_F(StaffRequestTest, AChosenFeePayerStaysAndNoOwnerSendsNothing)
{
    server->on("POST", kList, FakeResponse::json(Json::object()));
    AdminCardPrintRequestsScreen* screen = openScreen();
    create(screen, [&](AdminPrintRequestDialog* dialog) {
        EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "no owner yet";
        // The payer is picked before the owner on purpose: picking an owner fills in the fee payer
        // only when none has been chosen, and the reverse order would not show that.
        ASSERT_TRUE(pick(dialog->feePayerBox(), QStringLiteral("p")));
        ASSERT_TRUE(pick(dialog->ownerBox(), QStringLiteral("o")));
        dialog->findChild<QComboBox*>(QStringLiteral("cardTypeField"))->setCurrentIndex(1);
        // An empty value is not refused; the request goes out with 0.0.
        dialog->findChild<QLineEdit*>(QStringLiteral("cardValueField"))->clear();
        screenshot(QStringLiteral("admin_print_request_dialog_ar"), QSize(1280, 900));
    });
    ASSERT_TRUE(waitUntil([&] { return bodies().size() == 1 && !screen->isCreating(); }));
    EXPECT_EQ(bodies()[0].at("chargeUserId"), "50");
    EXPECT_EQ(bodies()[0].at("cardType"), "delivery");
    EXPECT_EQ(bodies()[0].at("value"), 0.0);

    // An owner picked and removed again: create stays off; cancelling asks for nothing.
    const qsizetype prompts = fakes.localAuthentication->prompts.size();
    opened = nullptr;
    // Opened by hand and not through create(), which would press the confirm button in the end.
    click(screen->findChild<PelveraButton*>(QStringLiteral("createPrintRequest")));
    ASSERT_TRUE(waitUntil([&] { return !opened.isNull(); }));
    ASSERT_TRUE(pick(opened->ownerBox(), QStringLiteral("o")));
    opened->ownerBox()->findChild<QToolButton*>(QStringLiteral("removeSelectedUser"))->click();
    EXPECT_FALSE(opened->confirmButton()->isEnabled());
    EXPECT_TRUE(opened->feePayerBox()->selected().has_value()) << "the fee payer filled in from the owner stays";
    opened->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return opened.isNull(); }));
    drainEvents();
    EXPECT_EQ(bodies().size(), 1);
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), prompts);
}

TEST_F(AdminCardPrintRequestsTest, WithoutThePermissionTheLockedPageShowsAndNothingLoads)
{
    const Json plain{{"id", 8}, {"username", "clerk"}, {"permissions", Json::object()}};
    auto* screen = open<AdminCardPrintRequestsScreen>(AdminCardPrintRequestsScreen::routeName, plain);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->face() == AdminCardPrintRequestsScreen::Face::NoAccess; }));
    // Lets a list request that should not have been sent reach the fake service before the count
    // is read.
    drainEvents();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noAccessCard")), nullptr);
    // The button is still part of the page, only hidden, so its visibility is checked and not its
    // absence.
    EXPECT_FALSE(screen->findChild<PelveraButton*>(QStringLiteral("createPrintRequest"))->isVisible());
    EXPECT_TRUE(listRequests().isEmpty());
}

} // namespace
} // namespace pelvora
