/*
 * Drives the inventory screen as a merchant and as an administrator against a fake server, a
 * settable clock and fake printing and biometrics. A test signs in, opens the screen, starts an
 * action, and then checks the requests sent, the documents printed and the dialogs recorded.
 * Actions whose dialogs the fixture answers are awaited; those that need the test to act in
 * between are detached and followed by polling. Being offline is played by the health route, and
 * the cards held by the fixture are read anew for each request, so a test can change them midway.
 */
#include "app/cards/issue/inventory_screen.h"

#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/cards/issue/inventory_card_rows.h"
#include "app/cards/issue/inventory_followup_panel.h"
#include "app/cards/issue/inventory_rules.h"
#include "app/core/app_localizer.h"
#include "app/cards/issue/pdf_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "tests/cards/loaded_screen.h"
#include "tests/cards/card_screen_fixture.h"
#include "tests/support/biometrics.h"
#include "tests/support/held_workers.h"
#include "tests/support/record_lists.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace pelvora;
using namespace std::chrono_literals;
using test::FakeResponse;

namespace {

// The barcode is "70" followed by the id, so card "1" has barcode "701". The default owner is the
// id of the merchant below.
Json cardJson(const std::string& id, const char* status = "unused", const char* owner = "m1")
{
    return Json{{"id", id},          {"barcode", "70" + id}, {"value", 5},
                {"status", status},  {"ownerId", owner},     {"createdAt", "2026-03-05T10:00:00"},
                {"issuedByUsername", "sam"}};
}

// The array is taken by value because the buffer needs one it can point to. The buffer is declared
// before the document, so it is still there while the document reads from it.
int pdfPages(QByteArray pdf)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

// Events are drained before the search, so that widgets built late are found, and after the click,
// so that its queued effects have run. A failed assertion leaves this helper, not the calling
// test.
void press(QWidget* root, const QString& name)
{
    test::drainEvents();
    auto* button = root->findChild<PelveraButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    test::drainEvents();
}

class InventoryScreenTest : public test::CardScreenTest {
protected:
    // Confirmation dialogs are accepted unless a test's own answer takes them, so actions run
    // through without further setup.
    InventoryScreenTest() { confirmConfirmations = true; }

    void SetUp() override
    {
        CardScreenTest::SetUp();
        setOnline(true);
        // The reply lists the cards whose status was asked for, but the paging is fixed at two
        // pages and 15 cards in total. The totals on screen therefore come from the reply and not
        // from counting the rows.
        server->on("GET", "/cards", [this](const test::FakeRequest& request) {
            const int asked = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            const QString status = request.queryValue(QStringLiteral("status")).value_or(QString());
            Json cards = Json::array();
            for (const Json& card : myCards)
                if (QString::fromStdString(card["status"].get<std::string>()) == status)
                    cards.push_back(card);
            return FakeResponse::json(Json{{"cards", cards},
                                           {"pagination", {{"lastPage", 2}, {"currentPage", asked}, {"total", 15}}}});
        });
        // Reveal times are compared against this clock. Fixing it lets the tests pass the waiting
        // time by advancing it, without sleeping.
        Clock::set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 9h);
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown, so without this the screen would outlive the
        // services and the clock setting it was used with.
        screen.reset();
        Clock::reset();
        CardScreenTest::TearDown();
    }

    // Only the health answer changes. The other routes stay registered, so a screen that ignored
    // connectivity would still get its cards and fail the offline checks.
    void setOnline(bool online)
    {
        server->on("GET", "/health", online ? FakeResponse::json(Json{{"ok", true}}) : FakeResponse::empty(503));
        // The next probe asks again instead of repeating a recent answer.
        ConnectivityService::instance().resetForTesting();
    }

    // Biometrics are switched on with every sign-in, because printing, deleting and transferring
    // ask for a local confirmation.
    void signInWith(Json user)
    {
        signIn(QStringLiteral("tok"), std::move(user));
        test::turnOnBiometrics(fakes);
    }

    // The fixture keeps ownership. The returned pointer must not be used after the screen is
    // reset.
    InventoryScreen* open(const QString& language = QStringLiteral("en"))
    {
        test::showLoaded(screen, language, QSize(1000, 1100));
        test::drainEvents();
        return screen.get();
    }

    void reload()
    {
        test::await(screen->load());
        test::drainEvents();
    }

    // The search goes through all descendants and does not ask whether they are visible, so a
    // count of 0 means that the widget does not exist.
    int count(const QString& name) const { return int(screen->findChildren<QWidget*>(name).size()); }

    // Runs an action to its end (every dialog answered).
    void run(QCoro::Task<void> task)
    {
        test::await(std::move(task));
        test::drainEvents();
    }

    // Records have the form "name:texts". The anchor and the colon keep the filter from matching a
    // name inside a dialog's text or at the start of a longer name.
    QStringList dialogsNamed(const QString& name) const { return dialogs.filter(QRegularExpression(QLatin1Char('^') + name + QLatin1Char(':'))); }

    const Json merchant{{"id", "m1"},
                        {"username", "sam"},
                        {"canViewInventory", true},
                        {"canIssueCards", true},
                        {"canPrintCards", true},
                        {"canDeleteCards", true},
                        {"canMonitorOfflineCards", true}};
    const Json admin{{"id", "a1"}, {"username", "boss"}, {"canManageUsers", true}, {"canPrintCards", true}};
    // Two unused cards around a used one: the list shows two rows under the unused filter, and
    // model positions 0 and 1 are ids 1 and 3.
    Json myCards = Json::array({cardJson("1"), cardJson("2", "used"), cardJson("3")});
    std::unique_ptr<InventoryScreen> screen;
};

} // namespace

TEST_F(InventoryScreenTest, MerchantListOnlineThenFromTheOfflineCopy)
{
    signInWith(merchant);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // The previous language ended offline, so each round has to go online again before it
        // opens the screen.
        setOnline(true);
        InventoryScreen* page = open(language);
        ASSERT_TRUE(page->model().access);
        ASSERT_NE(page->cardList(), nullptr);
        EXPECT_EQ(page->cardList()->shownCount(), 2) << "the unused cards";
        EXPECT_EQ(count(QStringLiteral("printVisibleButton")), 1);
        EXPECT_EQ(count(QStringLiteral("offlineFollowupPanel")), 1);
        EXPECT_EQ(count(QStringLiteral("offlineBanner")), 0);
        auto* paging = page->findChild<QLabel*>(QStringLiteral("pagingText"));
        ASSERT_NE(paging, nullptr);
        if (language == QLatin1String("en")) {
            // 15 is the total from the reply, although two cards are listed.
            EXPECT_EQ(paging->text(), QStringLiteral("15 card • page 1 of 2"));
        }
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("inventoryPagination"))->findChild<PelveraButton*>(), nullptr)
            << "two pages: the pager";
        test::saveScreenshot(page, QStringLiteral("inventory_online_") + language);

        // Connectivity is read during a load, so the switch shows after the reload. The rows then
        // come from the copy saved by the online load.
        setOnline(false);
        reload();
        EXPECT_TRUE(page->model().offline);
        EXPECT_EQ(count(QStringLiteral("offlineBanner")), 1);
        EXPECT_EQ(count(QStringLiteral("offlineFollowupPanel")), 1);
        ASSERT_NE(page->cardList(), nullptr);
        EXPECT_EQ(page->cardList()->shownCount(), 2) << "the saved page";
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("inventoryPagination"))->findChild<PelveraButton*>(), nullptr)
            << "one page: the text alone";
        test::saveScreenshot(page, QStringLiteral("inventory_offline_") + language);

        // The online load asked for unused cards, so nothing is saved under this status. An empty
        // page has no list, no pager and no print button.
        page->model().statusFilter = CardStatus::used;
        reload();
        EXPECT_EQ(count(QStringLiteral("emptyInventory")), 1) << "only unused cards were saved";
        EXPECT_EQ(page->cardList(), nullptr);
        EXPECT_EQ(count(QStringLiteral("inventoryPagination")), 0);
        EXPECT_EQ(count(QStringLiteral("printVisibleButton")), 0);
        page->model().statusFilter = CardStatus::unused;
    }
}

TEST_F(InventoryScreenTest, NoRightShowsTheLockAndAsksNothing)
{
    signInWith(Json{{"id", "x"}, {"canViewInventory", false}});
    open();
    EXPECT_EQ(count(QStringLiteral("lockedPage")), 1);
    // The right is checked before loading: a locked page must not ask for cards and then hide
    // them.
    EXPECT_TRUE(server->requestsTo("GET", QStringLiteral("/cards")).isEmpty());
}

TEST_F(InventoryScreenTest, RevealOncePerWaitingTime)
{
    signInWith(merchant);
    // A preview looks the card up by barcode. The path "/cards/701" without its first 7 characters
    // is "701". Reading the fixture's cards here lets a later change of status reach the preview
    // as well.
    server->onPrefix("GET", QStringLiteral("/cards/70"), [this](const test::FakeRequest& request) {
        const std::string barcode = request.path.mid(7).toStdString();
        for (const Json& card : myCards)
            if (card["barcode"] == barcode)
                return FakeResponse::json(Json{{"card", card}});
        return FakeResponse::empty(404);
    });
    InventoryScreen* page = open();
    // A copy, because the reloads below may replace the model's list and leave a reference
    // dangling.
    const VirtualCard first = page->model().cards[0];

    run(page->showCardPreview(first));
    ASSERT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 1);
    EXPECT_TRUE(page->model().revealedBarcodes.contains(first.barcode));
    ASSERT_NE(page->cardList(), nullptr);
    const ListCard& shown = page->cardList()->shownRow(0)->card;
    EXPECT_EQ(shown.chip, QStringLiteral("Card revealed"));
    EXPECT_TRUE(shown.lines.first().endsWith(QStringLiteral("Revealed"))) << shown.lines.first().toStdString();

    // The second try within the waiting time is answered with a message, and the number of
    // previews stays at 1.
    run(page->showCardPreview(first));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("تم عرض البطاقة مسبقًا"))) << dialogs.last().toStdString();
    EXPECT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 1);

    Clock::advance(301s);
    run(page->showCardPreview(first));
    EXPECT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 2) << "open again after the waiting time";

    // Revealed offline: blocked until an online load lists the card, then for the waiting time.
    const VirtualCard other = page->model().cards[1];
    setOnline(false);
    run(page->showCardPreview(other));
    ASSERT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 3);
    setOnline(true);
    // An hour is far more than the waiting time and still does not help, because no online load
    // has listed the card since it was revealed offline.
    Clock::advance(3600s);
    run(page->showCardPreview(other));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("عُرضت مؤخرًا"))) << dialogs.last().toStdString();
    // The wait is counted from this load: 299 seconds later the card is still refused, and 2
    // seconds after that, at 301, it opens. The refused try in between must not start the wait
    // again.
    reload();
    Clock::advance(299s);
    run(page->showCardPreview(other));
    EXPECT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 3);
    Clock::advance(2s);
    run(page->showCardPreview(other));
    EXPECT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 4);

    // Used meanwhile: the list reloads and no preview opens.
    myCards[0]["status"] = "used";
    // This passes the waiting time, so the refusal that follows is due to the status and not to an
    // earlier reveal.
    Clock::advance(301s);
    const int loads = int(server->requestsTo("GET", QStringLiteral("/cards")).size());
    run(page->showCardPreview(first));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("This card is no longer available for display."))) << dialogs.last().toStdString();
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/cards")).size(), loads + 1);
    EXPECT_EQ(dialogsNamed(QStringLiteral("cardPreviewDialog")).size(), 4);
    EXPECT_FALSE(page->isBusy());
}

TEST_F(InventoryScreenTest, MerchantPrintsTheUnusedCardsOfThePageAndDeletesWithRefund)
{
    signInWith(merchant);
    InventoryScreen* page = open();
    // Added to the model directly, because the fake server sends cards of the requested status
    // alone and would not return a used one here.
    page->model().cards.append(VirtualCard::fromMap(cardJson("9", "used")));
    run(page->reprintFilteredCards());
    ASSERT_EQ(fakes.printing->printed.size(), 1);
    EXPECT_EQ(pdfPages(fakes.printing->printed[0]), 1);
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("The filtered results are ready to print."))) << dialogs.last().toStdString();
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 1) << "printing is confirmed";

    // The print dialog cancelled: nothing was printed, so no word of success.
    fakes.printing->printAnswer = false;
    // Only dialogs from here on are checked; the earlier print has already left its success
    // message in the list.
    const qsizetype shown = dialogs.size();
    run(page->reprintFilteredCards());
    EXPECT_EQ(fakes.printing->printed.size(), 2);
    for (qsizetype i = shown; i < dialogs.size(); ++i)
        EXPECT_FALSE(dialogs[i].contains(QStringLiteral("ready to print"))) << dialogs[i].toStdString();
    EXPECT_FALSE(page->isBusy());
    fakes.printing->printAnswer = true;

    // The refusal comes before printing, so the count stays at 2.
    run(page->reprint(VirtualCard::fromMap(cardJson("9", "used"))));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("Cannot print a used or archived card.")));
    EXPECT_EQ(fakes.printing->printed.size(), 2);

    server->on("DELETE", "/cards/1", FakeResponse::json(Json{{"ok", true}}));
    run(page->deleteCard(QStringLiteral("1")));
    const auto deletes = server->requestsTo("DELETE", QStringLiteral("/cards/1"));
    ASSERT_EQ(deletes.size(), 1);
    // The server is told how the user was confirmed, so the method has to travel in the body of
    // the delete request.
    EXPECT_EQ(deletes[0].json().value("localAuthMethod", ""), "biometric");
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("The card was deleted and the value was refunded.")));

    // Declined at the question: nothing is sent.
    answer = [](QDialog* dialog) {
        if (dialog->objectName() != QLatin1String("confirmDialog"))
            return false;
        // The rejection is queued, so the hook returns before the dialog is closed.
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        return true;
    };
    run(page->deleteCard(QStringLiteral("1")));
    EXPECT_EQ(server->requestsTo("DELETE", QStringLiteral("/cards/1")).size(), 1);
}

// A print whose sheet is still being drawn when its screen closes ends there: no print dialog, no
// message.
TEST_F(InventoryScreenTest, ClosedWhileItsSheetIsDrawnItShowsNothing)
{
    signInWith(merchant);
    QPointer<InventoryScreen> page = open();
    // The workers must be held before printing starts. Otherwise the sheet could be finished
    // before the screen is closed.
    test::HeldWorkers workers;
    // Starts the print without waiting for it, since it cannot end while the workers are held.
    test::Pending<void> printing(page->reprint(page->model().cards[0]));
    ASSERT_TRUE(workers.holding());
    ASSERT_TRUE(page->isBusy()) << "what is held is the sheet";
    const qsizetype shown = dialogs.size();
    // The screen goes away while its task is suspended. Once the workers are released, the task
    // has to resume, notice this and end without touching the destroyed screen.
    screen.reset();
    ASSERT_TRUE(workers.releaseAndSettle());
    test::drainEvents();
    EXPECT_TRUE(printing.ended());
    EXPECT_TRUE(fakes.printing->printed.isEmpty());
    EXPECT_EQ(dialogs.size(), shown);
}

TEST_F(InventoryScreenTest, AdministratorFiltersBecomeTheQuery)
{
    signInWith(admin);
    server->on("GET", "/admin/cards", FakeResponse::json(Json{{"cards", {cardJson("1", "unused", "x")}},
                                                              {"pagination", {{"lastPage", 1}, {"total", 1}}}}));
    InventoryScreen* page = open();
    EXPECT_TRUE(page->model().adminMode);
    EXPECT_EQ(count(QStringLiteral("offlineFollowupPanel")), 0) << "an administrator never sees the panel";
    EXPECT_EQ(count(QStringLiteral("adminActions")), 1);
    EXPECT_EQ(count(QStringLiteral("reprintResultsButton")), 1);

    struct Case {
        const char* name;
        std::function<void(InventoryModel&)> set;
        QByteArray query;
    };
    // The expected queries are compared as raw text, so order counts too. Filters that are not set
    // are left out, the creator is trimmed, and limits are sent as reals, so "5" becomes "5.0".
    const QList<Case> cases{
        {"status only", [](InventoryModel& m) { m.statusFilter = CardStatus::archived; }, "page=1&perPage=24&status=archived"},
        {"creator and values",
         [](InventoryModel& m) {
             m.issuerFilter = QStringLiteral(" sam ");
             m.minimumValue = QStringLiteral("5");
             m.maximumValue = QStringLiteral("20.5");
         },
         "page=1&perPage=24&status=unused&creator=sam&valueMin=5.0&valueMax=20.5"},
        {"dates", [](InventoryModel& m) { m.issuedFrom = QDate(2026, 1, 2); m.issuedTo = QDate(2026, 2, 3); },
         "page=1&perPage=24&status=unused&issuedFrom=2026-01-02&issuedTo=2026-02-03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from page 3 shows that applying filters goes back to page 1, as each expected
        // query says.
        page->model().page = 3;
        c.set(page->model());
        // Forgets the requests so far but keeps the routes, so index 0 below is the request made
        // by the filters.
        server->clear();
        page->applyAdminFilters();
        ASSERT_TRUE(test::waitUntil([&] { return !server->requestsTo("GET", QStringLiteral("/admin/cards")).isEmpty(); }));
        EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/admin/cards"))[0].rawQuery, c.query);
        // The first load has to finish before the filters are cleared, so that the clearing makes
        // a second request of its own.
        ASSERT_TRUE(test::waitUntil([&] { return !page->model().loading; }));
        page->clearAdminFilters();
        ASSERT_TRUE(test::waitUntil([&] { return server->requestsTo("GET", QStringLiteral("/admin/cards")).size() == 2; }));
        // The first case changes the status, and the later ones expect "unused" in their queries,
        // so it is put back by hand.
        page->model().statusFilter = CardStatus::unused;
    }

    // Through the tools sheet, which stays open until the test acts: Enter in the creator field
    // applies and closes the sheet.
    answer = [](QDialog* dialog) { return dialog->objectName() == QLatin1String("inventoryTools"); };
    // The task lasts as long as the sheet is open. Awaiting it here would block before the test
    // could act on the sheet.
    ErrorHooks::detach(page->openInventoryTools());
    ASSERT_TRUE(test::waitUntil([&] { return page->toolsOpen(); }));
    test::saveScreenshot(page->window(), QStringLiteral("inventory_admin_tools_en"));
    server->clear();
    auto* creator = page->window()->findChild<QLineEdit*>(QStringLiteral("creatorFilter"));
    ASSERT_NE(creator, nullptr);
    creator->setText(QStringLiteral("lina"));
    // Setting text from code does not emit the signal for user edits, so typing is imitated by
    // emitting it.
    emit creator->textEdited(creator->text());
    emit creator->returnPressed();
    ASSERT_TRUE(test::waitUntil([&] { return !page->toolsOpen() && !server->requestsTo("GET", QStringLiteral("/admin/cards")).isEmpty(); }));
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/admin/cards"))[0].queryValue(QStringLiteral("creator")), QStringLiteral("lina"));
}

TEST_F(InventoryScreenTest, F5LoadsThePageAgain)
{
    signInWith(merchant);
    InventoryScreen* page = open();
    // The opening load is already counted, so the key must add exactly one request to this number.
    const auto loads = server->requestsTo("GET", QStringLiteral("/cards")).size();
    test::pressReloadKey(page);
    EXPECT_TRUE(test::waitUntil([&] { return server->requestsTo("GET", QStringLiteral("/cards")).size() == loads + 1; }));
}

TEST_F(InventoryScreenTest, TheToolsSheetOpensAt82PercentAndItsHandleDragsItBetween46And94)
{
    signInWith(merchant);
    InventoryScreen* page = open(QStringLiteral("ar"));
    answer = [](QDialog* dialog) { return dialog->objectName() == QLatin1String("inventoryTools"); };
    ErrorHooks::detach(page->openInventoryTools());
    DraggableSheet* sheet = nullptr;
    // The sheet is built after the detached task has started, so the search is repeated until it
    // exists and is visible.
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = page->window()->findChild<DraggableSheet*>(QStringLiteral("inventoryTools"));
        return sheet && sheet->isVisible();
    }));
    const int windowHeight = page->window()->height();
    // The sheet's lower edge in window coordinates. It must stay at the window height whatever the
    // share is, so resizing moves the top edge alone.
    const auto bottomEdge = [&] { return sheet->mapTo(page->window(), QPoint(0, sheet->height())).y(); };
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.82);
    EXPECT_EQ(sheet->height(), int(windowHeight * 0.82));
    EXPECT_EQ(bottomEdge(), windowHeight) << "it stands on the window's bottom edge";
    test::saveScreenshot(page->window(), QStringLiteral("inventory_tools_sheet_ar"));

    struct Drag {
        int dy;
        qreal share;
    };
    // Up past the top limit, down a little, then down past the bottom limit.
    for (const Drag& drag : {Drag{-500, 0.94}, Drag{110, 0.94 - 110.0 / windowHeight}, Drag{2000, 0.46}}) {
        SCOPED_TRACE(drag.dy);
        // The handle is at the top centre of the sheet. The point is in the sheet's own
        // coordinates, so it fits whatever height the last drag left.
        const QPoint grip(sheet->width() / 2, 10);
        QTest::mousePress(sheet, Qt::LeftButton, {}, grip);
        QTest::mouseMove(sheet, grip + QPoint(0, drag.dy));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, grip + QPoint(0, drag.dy));
        // The share comes from a division, so it is compared with a tiny tolerance, while the
        // height in pixels must match exactly.
        EXPECT_NEAR(sheet->heightShare(), drag.share, 1e-9);
        EXPECT_EQ(sheet->height(), int(windowHeight * drag.share));
        EXPECT_EQ(bottomEdge(), windowHeight);
    }
    // A drag that starts below the handle moves nothing.
    const QPoint inside(sheet->width() / 2, 200);
    QTest::mousePress(sheet, Qt::LeftButton, {}, inside);
    QTest::mouseMove(sheet, inside + QPoint(0, -300));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, inside + QPoint(0, -300));
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.46);

    // Choosing a status closes the sheet and starts again from page 1.
    page->model().page = 2;
    press(sheet, QStringLiteral("statusChip_used"));
    ASSERT_TRUE(test::waitUntil([&] { return !page->toolsOpen() && !page->model().loading; }));
    EXPECT_EQ(page->model().statusFilter, CardStatus::used);
    EXPECT_EQ(page->model().page, 1);
}

TEST_F(InventoryScreenTest, AdministratorReprintTakesAtMost250OfTheWholeResult)
{
    signInWith(admin);
    // Sends as many cards as were asked for, with each fifth one used. A request for 250 therefore
    // holds 50 used and 200 unused cards.
    server->on("GET", "/admin/cards", [](const test::FakeRequest& request) {
        const int perPage = request.queryValue(QStringLiteral("perPage")).value_or(QStringLiteral("24")).toInt();
        Json cards = Json::array();
        for (int i = 0; i < perPage; ++i)
            cards.push_back(cardJson(std::to_string(i), i % 5 == 0 ? "used" : "unused", "x"));
        return FakeResponse::json(Json{{"cards", cards},
                                       {"pagination", {{"lastPage", 17}, {"total", 400}}},
                                       {"summary", {{"total", 400}}}});
    });
    InventoryScreen* page = open();
    // Drops the load that opened the screen, so the one request counted below belongs to the
    // reprint.
    server->clear();
    ClientErrorReportService::resetForTesting(); // the same failure again is otherwise held back for a while
    run(page->reprintFilteredCards());
    const auto asked = server->requestsTo("GET", QStringLiteral("/admin/cards"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("perPage")), QStringLiteral("250"));
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("page")), QStringLiteral("1"));
    ASSERT_EQ(fakes.printing->printed.size(), 1);
    // Five sheets hold 175 cards and the sixth takes the other 25. With the used cards left in,
    // 250 would need eight sheets, so the page count also shows that they were dropped.
    EXPECT_EQ(pdfPages(fakes.printing->printed[0]), 6) << "the 200 unused of 250, 35 a sheet";
}

TEST_F(InventoryScreenTest, AdministratorActionsSendTheirBodies)
{
    signInWith(admin);
    server->on("GET", "/admin/cards", FakeResponse::json(Json{{"cards", {cardJson("1", "unused", "x")}},
                                                              {"pagination", {{"lastPage", 1}}}}));
    // The id is a number here, but the transfer must send it as the text "9".
    server->on("GET", "/users", FakeResponse::json(Json{{"users", {Json{{"id", 9}, {"username", "sara"}, {"displayName", "Sara K"}}}}}));
    server->on("POST", "/admin/cards/1/transfer", FakeResponse::json(Json{{"card", cardJson("1", "unused", "9")}}));
    server->on("DELETE", "/admin/cards/1", FakeResponse::json(Json{{"ok", true}}));
    server->on("POST", "/admin/users/9/cards", FakeResponse::json(Json{{"cards", Json::array()}}));
    InventoryScreen* page = open();
    const VirtualCard card = page->model().cards[0];
    ASSERT_NE(page->cardList(), nullptr);
    QMenu* menu = test::openRowMenu(page->cardList(), 0);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries.append(action->objectName());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("menu_print"), QStringLiteral("menu_transfer"), QStringLiteral("menu_admin_delete")}));
    menu->close();

    // The picker: search, then choose the first result.
    QPointer<QDialog> picker;
    std::function<void(QDialog*)> fill;
    // Variables are captured by reference: the handler reports the picker to the test and uses the
    // fill function as soon as it is set. Other dialogs go back to the fixture, which accepts the
    // confirmations.
    answer = [&](QDialog* dialog) {
        if (dialog->objectName() == QLatin1String("userPickerDialog")) {
            picker = dialog;
            return true;
        }
        if (fill && dialog->objectName() == QLatin1String("createForUserDialog")) {
            fill(dialog);
            return true;
        }
        return false;
    };
    // Does what a user does in the picker. It waits for the dialog and then for a result, because
    // both arrive from a task that runs alongside the test. The spaces around the search text must
    // be gone in the request.
    const auto choose = [&] {
        ASSERT_TRUE(test::waitUntil([&] { return !picker.isNull(); }));
        auto* search = picker->findChild<QLineEdit*>(QStringLiteral("userSearchField"));
        search->setText(QStringLiteral(" sa "));
        emit search->returnPressed();
        ASSERT_TRUE(test::waitUntil([&] { return picker && picker->findChild<PelveraButton*>(QStringLiteral("userResult")); }));
        picker->findChild<PelveraButton*>(QStringLiteral("userResult"))->click();
    };

    QCoro::Task<void> transfer = page->transferAdminCard(card);
    // The transfer waits for a choice in the picker, so it is detached and then driven by the next
    // call.
    ErrorHooks::detach(std::move(transfer));
    choose();
    ASSERT_TRUE(test::waitUntil([&] { return !server->requestsTo("POST", QStringLiteral("/admin/cards/1/transfer")).isEmpty(); }));
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/users"))[0].queryValue(QStringLiteral("q")), QStringLiteral("sa"));
    const Json body = server->requestsTo("POST", QStringLiteral("/admin/cards/1/transfer"))[0].json();
    EXPECT_EQ(body.value("targetUserId", ""), "9");
    EXPECT_EQ(body.value("localAuthMethod", ""), "biometric");
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.last().contains(QStringLiteral("تم نقل البطاقة.")); }));
    // The question names the chosen receiver, so the user can see who will get the card before
    // agreeing.
    EXPECT_TRUE(dialogsNamed(QStringLiteral("confirmDialog")).last().contains(QStringLiteral("Sara K")));

    run(page->deleteAdminCard(card.id));
    ASSERT_EQ(server->requestsTo("DELETE", QStringLiteral("/admin/cards/1")).size(), 1);
    // One prompt for the transfer and one for the deletion.
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 2);

    // Creation asks no confirmation; a value that is not a number sends 0, an empty count 1.
    picker.clear();
    fill = [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("createValue"))->setText(QStringLiteral("abc"));
        dialog->findChild<QLineEdit*>(QStringLiteral("createCount"))->setText(QString());
        // The click is queued, so it comes after the dialog has finished opening and the hook has
        // returned.
        QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click(); });
    };
    ErrorHooks::detach(page->createAdminCard());
    choose();
    ASSERT_TRUE(test::waitUntil([&] { return !server->requestsTo("POST", QStringLiteral("/admin/users/9/cards")).isEmpty(); }));
    const Json created = server->requestsTo("POST", QStringLiteral("/admin/users/9/cards"))[0].json();
    EXPECT_EQ(created["value"], 0);
    EXPECT_EQ(created["quantity"], 1);
    EXPECT_EQ(created["cardType"], "standard");
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 2) << "no confirmation for creation";
    // Waits for the end of the detached task, so that it is not still running when the screen is
    // torn down.
    ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy() && dialogs.last().contains(QStringLiteral("تم إنشاء البطاقة.")); }));
}

TEST_F(InventoryScreenTest, RowsAndTheFollowupPanelShowWhatTheyHold)
{
    const AppLocalizer texts(QLocale(QLocale::English));
    // The card is a delivery card now but was a subscription card originally. Its lines are
    // expected to name both types.
    Json driverCard = cardJson("6");
    driverCard["cardType"] = "delivery";
    driverCard["originalCardType"] = "subscription";
    VirtualCard used = VirtualCard::fromMap(cardJson("5", "used"));
    used.usedBy = QStringLiteral("lina");
    struct Case {
        const char* name;
        VirtualCard card;
        bool revealed;
        QString chip;
        QStringList inLines; // each found in one of the card's lines
    };
    const QList<Case> cases{
        {"used", used, false, QStringLiteral("Used"), {QStringLiteral("705"), QStringLiteral("lina")}},
        {"unused", VirtualCard::fromMap(cardJson("7")), false, QStringLiteral("Tap to reveal card"), {QStringLiteral("707"), QStringLiteral("sam")}},
        {"revealed delivery for a driver", VirtualCard::fromMap(driverCard), true, QStringLiteral("Card revealed"),
         {texts.tr(QStringLiteral("shared.delivery_card_label")), texts.tr(QStringLiteral("shared.balance_card_label")), QStringLiteral("Revealed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListRow row = inventory_rows::cardRow(c.card, c.revealed, texts);
        EXPECT_EQ(row.card.chip, c.chip);
        EXPECT_EQ(row.card.title, inventory_rules::headline(c.card, texts));
        // Direction marks around inserted values would break a plain text search, so they are
        // removed first.
        const QString lines = stripIsolates(row.card.lines.join(QLatin1Char('\n')));
        for (const QString& part : c.inLines)
            EXPECT_TRUE(lines.contains(part)) << part.toStdString() << " in " << lines.toStdString();
        // The table view needs one cell for each column, so a new column has to be added in both
        // places.
        EXPECT_EQ(row.cells.size(), inventory_rows::columns(texts).size());
    }

    OfflineCardOverview overview;
    overview.cachedCount = 4;
    overview.settings.values = Json{{"lastSyncAt", "2026-03-01T08:30:00"}, {"lastSyncSource", "queue"}};
    // One unknown lookup and one history entry give the two rows counted below.
    overview.unknownLookups.push_back(Json{{"barcode", "9911"}});
    overview.history.push_back(Json{{"barcode", "7001"}, {"status", "confirmed"}});
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const AppLocalizer panelTexts(QLocale(language == QLatin1String("ar") ? QLocale::Arabic : QLocale::English));
        // The builder returns a widget without a parent, so the test takes ownership and deletes
        // it at the end of each round.
        std::unique_ptr<QWidget> panel(buildInventoryFollowupPanel(inventory_rules::followup(overview, 1, panelTexts), panelTexts));
        // With no screen around it, the panel cannot take over a direction from a parent, so it is
        // set to match the language.
        panel->setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        panel->resize(900, 460);
        panel->show();
        EXPECT_EQ(panel->findChildren<QWidget*>(QStringLiteral("followupRow")).size(), 2);
        test::saveScreenshot(panel.get(), QStringLiteral("inventory_followup_") + language);
    }
}

TEST_F(InventoryScreenTest, APrintFailureIsReportedBeforeItsDialog)
{
    ClientErrorReportService::resetForTesting();
    server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
    signInWith(merchant);
    InventoryScreen* page = open();
    // The fake now fails with an error. This differs from a cancelled dialog, which is no failure
    // and is not reported.
    fakes.printing->printError = QStringLiteral("broken");
    run(page->reprint(page->model().cards[0]));
    EXPECT_TRUE(fakes.printing->printed.isEmpty());
    const auto reports = server->requestsTo("POST", QStringLiteral("/app/report-crash"));
    ASSERT_FALSE(reports.isEmpty()) << "the dialog may report its error too, after this one";
    // The first report is the one checked: the screen has to report the cause before it opens the
    // dialog, which may add a report of its own.
    const Json report = reports[0].json();
    EXPECT_EQ(report.value("errorKind", ""), "card_reprint_failed");
    EXPECT_EQ(report.value("title", ""), "Card reprint failed");
    EXPECT_EQ(report.value("route", ""), "/inventory");
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("Could not reprint card"))) << dialogs.last().toStdString();
    // A failed print must also release the busy state, or the screen would stay blocked for
    // further actions.
    EXPECT_FALSE(page->isBusy());

    // Forgets the first failure's reports, so index 0 below belongs to the list print.
    server->clear();
    ClientErrorReportService::resetForTesting(); // the same failure again is otherwise held back for a while
    run(page->reprintFilteredCards());
    const auto again = server->requestsTo("POST", QStringLiteral("/app/report-crash"));
    ASSERT_FALSE(again.isEmpty());
    // Printing the list has its own error kind and message, so its failures can be told from those
    // of a single card.
    EXPECT_EQ(again[0].json().value("errorKind", ""), "filtered_card_reprint_failed");
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("تعذر إعادة طباعة البطاقات"))) << dialogs.last().toStdString();
}
