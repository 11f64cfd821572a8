/*
 * Drives the card print requests screen against a fake server and checks what ends up on screen:
 * texts, widget positions and the requests sent. The fixture registers default answers for the
 * account, fees, request list and usage report; a test replaces a route before it opens the page,
 * because the page loads from those routes. Widgets are found by object name, and layout is polled
 * with waitUntil since it settles over several turns of the event loop. Most tests use the
 * fixture's own screen, while the one about leaving a page during a send builds its own inside a
 * navigator.
 */
#include "app/cards/issue/card_print_requests_screen.h"
#include "app/cards/issue/print_request_page.h"

#include "app/auth/local_security_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/shell/app_top_actions.h"
#include "app/services/navigator.h"
#include "app/shell/sidebar/app_sidebar.h"

#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/split_row.h"
#include "tests/api/service_test_fixture.h"
#include "tests/cards/loaded_screen.h"
#include "tests/support/biometrics.h"
#include "tests/support/held_answer.h"
#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace pelvora;
using test::FakeResponse;

namespace {

// Flattens the texts of the labels below each widget with this object name into one list. The size
// therefore counts labels, not widgets: two tiles with a caption and a value each give 4. Nothing
// found gives an empty list, so a "contains" check fails rather than crashes.
QStringList labelsIn(QWidget* root, const QString& name)
{
    QStringList texts;
    for (QWidget* part : root->findChildren<QWidget*>(name))
        for (QLabel* label : part->findChildren<QLabel*>())
            texts.append(label->text());
    return texts;
}

// Shared ground for the screen tests. The default account may request printing and the service has
// two requests and two usage items ready, so a test states only what differs from that.
class CardPrintRequestsScreenTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the routes below are registered on the server it
        // provides.
        ServiceTest::SetUp();
        AppTheme::applyLightTheme(*qApp);
        AlertHost::resetForTesting();
        // Must describe the same account as the one signed in. A test that signs in another
        // account registers this route again, or the service would answer with this merchant's
        // rights.
        server->on("GET", "/users/me", FakeResponse::json(Json{{"user", merchant}}));
        server->on("GET", "/admin/settings/fees", FakeResponse::json(Json{{"fees", Json::object()}}));
        // The first request carries figures and a date, the second only a status and its wording.
        // Together they give two cards and cover a request in which most fields are absent.
        server->on("GET", "/cards/print-requests",
                   FakeResponse::json(Json{{"requests",
                                            {Json{{"status", "printing"}, {"cardType", "queue"}, {"quantity", 12.0},
                                                  {"totalAmount", 30}, {"deferredIssueCostAmount", 1},
                                                  {"createdAt", "2026-03-04 10:00"}},
                                             Json{{"status", "rejected"}, {"statusLabel", "مرفوض لعدم الرصيد"}}}}}));
        // The count of 3.7 used cards is deliberate input for the usage tab, which is expected to
        // show 3. Of the two items, the first has a redeemer and a time and the second has
        // neither, so its row has to fall back to a waiting text.
        server->on("GET", "/cards/usage-report",
                   FakeResponse::json(Json{{"summary", {{"totalCards", 40}, {"usedCards", 3.7}}},
                                           {"items", {Json{{"status", "used"}, {"redeemedByUsername", "sara"},
                                                           {"redeemedAt", "2025-03-04T07:05:00Z"}, {"barcode", "7001"}},
                                                      Json{{"status", "available"}, {"cardType", "queue"},
                                                           {"visibilityScope", "restricted"}}}}}));
    }
    // The screen is destroyed before the base takes its services down, so no page outlives them.
    // The shell chrome is set on the class rather than on a page, and without the reset one test's
    // actions and drawer would show up in the next.
    void TearDown() override
    {
        screen.reset();
        PageScaffold::setShellChrome({});
        ServiceTest::TearDown();
    }

    // Ownership stays with the fixture's member; the returned pointer is for use only while that
    // screen lives. Tests that loop over languages or accounts therefore fetch it again in each
    // round.
    CardPrintRequestsScreen* open(const QString& language)
    {
        return test::showLoaded(screen, language, QSize(1000, 900));
    }

    // Without a fee percentage or an outstanding debt this account gets two info tiles, for the
    // balance of 250 and the debt limit of 100. The sub-user limit of 50 is the number searched
    // for in the info card. Changing a figure here changes what several tests count.
    const Json merchant{{"id", 5},
                        {"username", "sam"},
                        {"canRequestCardPrinting", true},
                        {"availablePrintingBalance", 250},
                        {"printingDebtLimit", 100},
                        {"isSubUser", true},
                        {"subUserOperationalLimits", {{"printRequestMaxAmount", 50}}}};
    // Kept as a member, not a local, so that a test stopped by a failed ASSERT still has its
    // screen destroyed in TearDown before the services go.
    std::unique_ptr<CardPrintRequestsScreen> screen;
};

} // namespace

TEST_F(CardPrintRequestsScreenTest, ShowsTheThreeTabsInEitherLanguage)
{
    signIn(QStringLiteral("tok"), merchant);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        CardPrintRequestsScreen* page = open(language);
        ASSERT_NE(page->findChild<QTabBar*>(QStringLiteral("printRequestTabs")), nullptr);
        const QStringList tiles = labelsIn(page, QStringLiteral("metricTile"));
        EXPECT_EQ(tiles.size(), 4) << "balance and debt limit, label and value each";
        EXPECT_FALSE(labelsIn(page, QStringLiteral("printInfoCard")).filter(QStringLiteral("50")).isEmpty())
            << "the sub-user policy names the request limit";
        test::drainEvents(); // the heading row settles beside the button
        test::saveScreenshot(page, QStringLiteral("card_print_requests_details_") + language);

        page->selectTab(1);
        const QStringList cards = labelsIn(page, QStringLiteral("printRequestCard"));
        EXPECT_TRUE(cards.contains(QStringLiteral("مرفوض لعدم الرصيد"))) << "the service's status wording is the title";
        EXPECT_TRUE(cards.contains(QStringLiteral("2026-03-04 10:00")));
        EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("printRequestCard")).size(), 2);
        // Polled because the row is laid out after the tab is chosen. The chevron's left edge is
        // mapped into the card and half its width added, so its middle is compared with the
        // card's: in a card 900 wide, a chevron 20 wide at 870 has its middle at 880, which passes
        // in English and fails in Arabic. With no cards at all the loop would pass, hence the
        // count of two checked before it.
        EXPECT_TRUE(test::waitUntil([&] {
            for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("printRequestCard"))) {
                QWidget* chevron = card->findChild<QWidget*>(QStringLiteral("requestChevron"));
                const int x = chevron ? chevron->mapTo(card, QPoint()).x() + chevron->width() / 2 : -1;
                if (!chevron || !card->isVisible() || (language == QLatin1String("ar") ? x > card->width() / 2 : x < card->width() / 2))
                    return false;
            }
            return true;
        })) << "the chevron closes each request's row";
        test::saveScreenshot(page, QStringLiteral("card_print_requests_list_") + language);

        // The report can still be missing when the page already counts as loaded. The usage tab is
        // selected only once the model holds it, so that the rows are there to read.
        ASSERT_TRUE(test::waitUntil([&] { return !page->model().usageReport.empty(); }));
        page->selectTab(2);
        const QStringList usage = labelsIn(page, QStringLiteral("usageRow"));
        EXPECT_TRUE(usage.contains(QStringLiteral("sara")));
        // The redemption time is expected exactly as the service sent it, with its T and Z, unlike
        // the creation date of a request card, which is rewritten for display.
        EXPECT_TRUE(usage.contains(QStringLiteral("2025-03-04T07:05:00Z")));
        EXPECT_TRUE(usage.contains(QStringLiteral("بانتظار الاستخدام")));
        // The service sent 3.7 used cards: the figure is cut to 3, not rounded to 4.
        EXPECT_TRUE(labelsIn(page, QStringLiteral("usageReport")).contains(QStringLiteral("3")));
        test::saveScreenshot(page, QStringLiteral("card_print_requests_usage_") + language);
    }
}

// Calls the static builder directly, so no sign-in, server answer or open screen takes part. Three
// requests are built in turn: one without an issue fee, one with a fee charged now and one with a
// fee deferred.
TEST_F(CardPrintRequestsScreenTest, RequestDetailsShowTheFiguresAndTheFreeFee)
{
    const AppLocalizer texts = AppLocalizer::current();
    // The builder hands over a widget without a parent, so the unique_ptr owns it. Each later
    // reset destroys the previous details, and widgets found in them must not be used after that.
    std::unique_ptr<QWidget> details(CardPrintRequestsScreen::buildRequestDetails(
        Json{{"status", "approved"}, {"cardType", "delivery"}, {"quantity", 35}, {"cardValue", 10}, {"totalAmount", 350},
             {"sourceType", "local"}, {"adminNotes", "جاهز للاستلام"}},
        texts));
    // Bidi isolate characters are invisible but would make an exact comparison fail, so they are
    // removed from the shown text before it is matched.
    const auto shownIn = [](QWidget* root) {
        QStringList shown;
        for (QLabel* label : root->findChildren<QLabel*>())
            shown.append(stripIsolates(label->text()));
        return shown;
    };
    // Shortens the text keys: "045" becomes "screens_card_print_requests_screen.045".
    const auto key = [](const char* n) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(n); };
    QStringList shown = shownIn(details.get());
    // No fee field is given, so the wording for a free offer has to appear. Text 034 takes the
    // admin's notes as its argument, while 033, used further down, takes the customer's.
    for (const QString& expected :
         {texts.tr(QStringLiteral("shared.delivery_card_payments_note")), QStringLiteral("مجانا عرض خاص"), texts.tr(key("045")),
          texts.tr(key("034"), {{QStringLiteral("notes"), QStringLiteral("جاهز للاستلام")}}), texts.tr(key("036")),
          texts.tr(key("048"))})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
    // The same three texts are expected later in this test once a fee exists: 073 and 102 for a
    // fee charged now, 101 for a deferred one. That shows they are absent here because of the data
    // and not because a key is misspelt.
    for (const char* absent : {"073", "101", "102"})
        EXPECT_FALSE(shown.contains(texts.tr(key(absent)))) << absent << ": no issue fee, no fee tile or fee note";

    // A fee charged now: its tile and the note that everything is in this charge, under the merchant's notes.
    details.reset(CardPrintRequestsScreen::buildRequestDetails(
        Json{{"chargedIssueCostAmount", 2}, {"customerNotes", " for the fair "}, {"lastPrintedAt", "2025-03-04T07:05:00Z"}}, texts));
    // Read again because the earlier list holds the texts of the destroyed widget. The printing
    // time 2025-03-04T07:05:00Z is expected as 2025-03-04 07:05, without seconds or zone.
    shown = shownIn(details.get());
    for (const QString& expected : {texts.tr(key("073")), QStringLiteral("2025-03-04 07:05"), texts.tr(key("102"))})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
    // The notes are compared as a whole list, which fixes both their number and their order:
    // customer's notes first, fee note second. The spaces around " for the fair " must be gone.
    QStringList notes;
    for (QLabel* note : details->findChildren<QLabel*>(QStringLiteral("requestNote")))
        notes.append(stripIsolates(note->text()));
    // The picture is asked for at 700 by 520 before the width is read, so the check below is about
    // details laid out for that width and not about a widget that was never sized.
    test::saveScreenshot(details.get(), QStringLiteral("card_print_request_details"), QSize(700, 520));
    EXPECT_LE(details->width(), 700) << "the tiles wrap instead of widening the page";
    EXPECT_EQ(notes, (QStringList{texts.tr(key("033"), {{QStringLiteral("notes"), QStringLiteral("for the fair")}}), texts.tr(key("102"))}));
    details.reset(CardPrintRequestsScreen::buildRequestDetails(Json{{"deferredIssueCostAmount", 1}}, texts));
    EXPECT_TRUE(shownIn(details.get()).contains(texts.tr(key("101")))) << "a fee on use: the note that fees are separated";
}

TEST_F(CardPrintRequestsScreenTest, RequestCardsShowTheirCreationDateInTheServicesFields)
{
    signIn(QStringLiteral("tok"), merchant);
    // Replaces the default list before the page opens. Each entry tests one form: 10:05 at +03:00
    // becomes 07:05 UTC, 07:05:09 without a zone loses its seconds, and "yesterday" passes
    // through. A date under created_at keeps its seconds, and a request without a date shows a
    // dash.
    server->on("GET", "/cards/print-requests",
               FakeResponse::json(Json{{"requests",
                                        {Json{{"createdAt", "2025-03-04T07:05:00Z"}}, Json{{"createdAt", "2025-03-04T10:05:00+03:00"}},
                                         Json{{"createdAt", "2025-03-04 07:05:09"}}, Json{{"createdAt", "yesterday"}},
                                         Json{{"created_at", "2025-03-04 07:05:00"}}, Json::object()}}}));
    CardPrintRequestsScreen* page = open(QStringLiteral("ar"));
    page->selectTab(1);
    QStringList dates;
    // Searches only the scaffold's current body, because a body replaced by a tab change can still
    // exist for a moment. The list is cleared on each poll, otherwise dates from earlier polls
    // would add up and six could be reached too early or overshot.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<QWidget*> cards = page->findChild<PageScaffold*>()->body()->findChildren<QWidget*>(QStringLiteral("printRequestCard"));
        dates.clear();
        for (QWidget* card : cards)
            dates.append(card->findChild<QLabel*>(QStringLiteral("requestDate"))->text());
        return dates.size() == 6;
    }));
    // UTC and offsets shown in UTC, a time without a zone as written, anything else unchanged.
    EXPECT_EQ(dates, (QStringList{QStringLiteral("2025-03-04 07:05"), QStringLiteral("2025-03-04 07:05"), QStringLiteral("2025-03-04 07:05"),
                                  QStringLiteral("yesterday"), QStringLiteral("2025-03-04 07:05:00"), QStringLiteral("-")}));
}

TEST_F(CardPrintRequestsScreenTest, AccountsWithoutTheRightSeeALockedPage)
{
    // The right is taken away both from the signed-in user and from the service's answer. If only
    // one of them changed, the refreshed account could unlock the page again.
    Json plain = merchant;
    plain["canRequestCardPrinting"] = false;
    signIn(QStringLiteral("tok"), plain);
    server->on("GET", "/users/me", FakeResponse::json(Json{{"user", plain}}));
    CardPrintRequestsScreen* page = open(QStringLiteral("ar"));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("lockedPage")), nullptr);
    EXPECT_EQ(page->findChild<QTabBar*>(), nullptr);
}

// Compares one page at 1000 and at 520 wide in both languages, so the same widgets have to
// rearrange themselves after a resize instead of being opened at their final size.
TEST_F(CardPrintRequestsScreenTest, NarrowWindowsStackTheHeadingAndTheUsageRows)
{
    signIn(QStringLiteral("tok"), merchant);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        CardPrintRequestsScreen* page = open(language);
        ASSERT_TRUE(test::waitUntil([&] { return !page->model().usageReport.empty(); }));
        for (const int width : {1000, 520}) {
            const bool wide = width == 1000;
            page->resize(width, 900);
            page->selectTab(0);
            // Looks the widget up again on each call. Choosing a tab redraws the body, so a
            // pointer kept from before could belong to a widget on its way out.
            const auto find = [page](const char* name) { return page->findChild<QWidget*>(QLatin1String(name)); };
            EXPECT_TRUE(test::waitUntil([&] {
                auto* head = qobject_cast<SplitRow*>(find("printInfoHead"));
                return head && head->isSideBySide() == wide;
            })) << width;
            EXPECT_TRUE(test::waitUntil([&] {
                QWidget* button = find("newPrintRequestButton");
                return button && (wide ? button->width() == 190 : button->width() > 300);
            })) << width << ": stacked, the button spans the panel";

            page->selectTab(2);
            // Beside each other, the word's top may not lie above that of the details. Stacked, it
            // must end before they begin: a word at y 0 and 20 high has its bottom at 19, which is
            // below 20 even when no gap is left between the two.
            EXPECT_TRUE(test::waitUntil([&] {
                QWidget* word = find("usageState");
                QWidget* details = find("usageDetails");
                return word && details && (wide ? word->y() >= details->y() : word->geometry().bottom() < details->y());
            })) << width << ": the state word goes above the details when narrow";
            if (!wide)
                test::saveScreenshot(page, QStringLiteral("card_print_requests_usage_narrow_") + language);
        }
        page->selectTab(0);
        page->resize(520, 900);
        test::drainEvents();
        test::saveScreenshot(page, QStringLiteral("card_print_requests_details_narrow_") + language);
    }
}

// Holds back the answer to a send, leaves the page, then lets the answer come. The order matters:
// the request has to be at the server before the page goes, and the page has to be gone before the
// answer is released, or the test would cover an ordinary send.
TEST_F(CardPrintRequestsScreenTest, ASendStillRunningWhenThePageIsLeftShowsNothingAndReloadsNothing)
{
    // Lifts what could stop the request before it is sent: the sub-user limits, missing rights, an
    // unfinished verification and a small balance.
    Json verified = merchant;
    verified["isSubUser"] = false;
    verified["canIssueCards"] = true;
    verified["canManageCardPrintRequests"] = true;
    verified["transferVerificationStatus"] = "approved";
    verified["availablePrintingBalance"] = 1000;
    signIn(QStringLiteral("tok"), verified);
    server->on("GET", "/users/me", FakeResponse::json(Json{{"user", verified}}));
    // Lets the device confirmation pass without a dialog. A PIN dialog would be rejected by the
    // hook below and would also count among the dialogs that must not appear.
    test::turnOnBiometrics(fakes);
    test::HeldAnswer held(FakeResponse::json(Json{{"message", "تم استلام الطلب"}}));
    server->on("POST", "/cards/print-requests", held.handler());
    QStringList dialogs;
    AlertHost::TestHook hook;
    // Notes each dialog and rejects it one turn later, once it has finished opening, so an
    // unexpected dialog is recorded instead of blocking the test. The dialog is also the timer's
    // context, which drops the call if the dialog is destroyed first.
    hook.dialogOpened = [&dialogs](QDialog* dialog) {
        dialogs.append(dialog->objectName());
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    };
    AlertHost::setTestHook(hook);

    QWidget host;
    host.resize(1000, 900);
    auto* navigator = new Navigator(&host);
    navigator->setGeometry(0, 0, 1000, 900);
    AppAlertService::setNavigator(navigator);
    host.show();
    // This local hides the fixture's member of the same name, which stays empty in this test. The
    // page is shown by the navigator, since only there can another page be pushed over it and left
    // again.
    auto* screen = new CardPrintRequestsScreen;
    bool loaded = false;
    // Context of the connection. It is declared after the flag and so destroyed before it, which
    // cuts the connection while the flag the lambda writes to still exists.
    QObject scope;
    QObject::connect(screen, &CardPrintRequestsScreen::loaded, &scope, [&loaded] { loaded = true; });
    navigator->pushPage(screen);
    ASSERT_TRUE(test::waitUntil([&] { return loaded; }));
    const auto listLoads = [&] { return server->requestsTo("GET", QStringLiteral("/cards/print-requests")).size(); };
    const auto loadsBefore = listLoads();

    screen->showCreateRequestDialog();
    // A QPointer turns null when the page is destroyed, which is how the test learns that the page
    // is really gone and not merely hidden.
    QPointer<PrintRequestPage> page = qobject_cast<PrintRequestPage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->findChild<QLineEdit*>(QStringLiteral("valueField"))->setText(QStringLiteral("10"));
    // The coroutine starts running at the call and is kept, not awaited: awaiting it here would
    // wait for an answer that the test itself is holding back.
    QCoro::Task<void> sending = page->submit();
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
    EXPECT_TRUE(screen->model().busy);

    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("cancelButton"))->isEnabled()) << "busy";
    back->click(); // leaving stays possible while the answer is held
    ASSERT_TRUE(test::waitUntil([&] { return page.isNull(); }));
    held.release();
    // The absence of dialogs and reloads proves something only after the send has run to its end.
    // The task is awaited and the remaining events are processed before anything is checked.
    test::await(std::move(sending));
    test::drainEvents();

    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(listLoads(), loadsBefore) << "the screen is not reloaded for a page that is gone";
    EXPECT_FALSE(screen->model().busy) << "leaving the page frees the screen";
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/cards/print-requests")).size(), 1);

    // A request's details page closes by its own back button too.
    screen->showRequestDetails(Json{{"status", "ready"}});
    QPointer<QWidget> details = navigator->currentPage();
    ASSERT_TRUE(details && details->objectName() == QLatin1String("printRequestDetailsPage"));
    // The back button is clicked only when the push has come to rest, so the click does not fall
    // into a running page transition.
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->isInTransition(); }));
    details->findChild<QAbstractButton*>(QStringLiteral("backButton"))->click();
    EXPECT_TRUE(test::waitUntil([&] { return navigator->currentPage() == screen; }));
    // Both are global and refer to locals of this test: the hook writes to the dialog list and the
    // navigator dies with its host. They are released before those go out of scope.
    AlertHost::clearTestHook();
    AppAlertService::setNavigator(nullptr);
}

TEST_F(CardPrintRequestsScreenTest, TabsAndLockedPageCarryTheShellChromeAndF5Reloads)
{
    // Supplies two factories, one for the actions in the app bar and one for the drawer. They are
    // set before a page is opened so that its scaffold can use them; TearDown takes them away
    // again.
    PageScaffold::setShellChrome(
        {[](QWidget* bar) -> QList<QWidget*> { return {new AppNotificationAction(bar), new QuickLogoutAction(bar)}; },
         [](QWidget* page, const QString& route) -> QWidget* { return AppSidebar::drawerFor(page, route); }});
    Json plain = merchant;
    plain["canRequestCardPrinting"] = false;
    for (const Json& user : {merchant, plain}) {
        signIn(QStringLiteral("tok"), user);
        server->on("GET", "/users/me", FakeResponse::json(Json{{"user", user}}));
        CardPrintRequestsScreen* page = open(QStringLiteral("ar"));
        const bool locked = page->findChild<QWidget*>(QStringLiteral("lockedPage")) != nullptr;
        EXPECT_EQ(locked, !user["canRequestCardPrinting"].get<bool>());
        auto* scaffold = page->findChild<PageScaffold*>();
        ASSERT_NE(scaffold, nullptr);
        auto* bell = scaffold->appBar()->findChild<AppNotificationAction*>();
        auto* logout = scaffold->appBar()->findChild<QuickLogoutAction*>();
        ASSERT_NE(bell, nullptr) << "locked: " << locked;
        ASSERT_NE(logout, nullptr) << "locked: " << locked;
        // Seen, not only present: each whole inside the bar's box of actions, neither over the other.
        for (QWidget* action : {static_cast<QWidget*>(bell), static_cast<QWidget*>(logout)}) {
            EXPECT_TRUE(action->isVisible());
            // An action's geometry is given in its parent's coordinates and the parent's rect
            // starts at 0, so the two compare directly. In a box 80 wide, an action 40 wide at x
            // 44 reaches to 83 and would count as cut off.
            EXPECT_TRUE(action->parentWidget()->rect().contains(action->geometry()))
                << action->objectName().toStdString() << " cut off by its box, locked: " << locked;
        }
        EXPECT_FALSE(bell->geometry().intersects(logout->geometry()));
        EXPECT_TRUE(scaffold->hasDrawer()) << "no pinned sidebar around the screen here: the side menu is a drawer";
        test::saveScreenshot(page, locked ? QStringLiteral("card_print_requests_locked") : QStringLiteral("card_print_requests_chrome"));

        // Counted right before the key is pressed, so exactly one further load is expected
        // whatever opening the page cost. The locked page has to reload in the same way.
        const auto loads = server->requestsTo("GET", QStringLiteral("/cards/print-requests")).size();
        test::pressReloadKey(page);
        EXPECT_TRUE(test::waitUntil(
            [&] { return server->requestsTo("GET", QStringLiteral("/cards/print-requests")).size() == loads + 1; }))
            << "F5 is the pull-to-refresh";
        // Destroys the first account's page before the second account signs in, so only one page
        // reacts to the change of user and answers.
        screen.reset();
    }
}

TEST_F(CardPrintRequestsScreenTest, UsageTilesStackWrapOrShareOneRowByWidth)
{
    signIn(QStringLiteral("tok"), merchant);
    // The tiles' tops, line by line, each line in reading order.
    const auto lines = [](const QList<QWidget*>& tiles, bool rightToLeft) {
        // Tiles with the same top form a line, and QMap keeps its keys sorted, so the lines come
        // out from top to bottom. Tops of 0, 0, 0 and 90 give a line of three and a line of one.
        QMap<int, QList<QWidget*>> byTop;
        for (QWidget* tile : tiles)
            byTop[tile->y()].append(tile);
        QList<QList<QWidget*>> result;
        for (QList<QWidget*> line : byTop) {
            std::sort(line.begin(), line.end(),
                      [rightToLeft](QWidget* a, QWidget* b) { return rightToLeft ? a->x() > b->x() : a->x() < b->x(); });
            result.append(line);
        }
        return result;
    };
    // A tile is 178 wide with gaps of 10, so three need 554 and four need 742. That is why a
    // window of 700 wraps after three and one of 1000 shows a single row. At 520 two tiles would
    // fit, yet they are stacked at full width.
    const struct {
        int width;
        QList<int> perLine; // tiles on each line
        const char* name;
    } cases[] = {{520, {1, 1, 1, 1}, "stacked"}, {700, {3, 1}, "wrapped"}, {1000, {4}, "row"}};
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        CardPrintRequestsScreen* page = open(language);
        ASSERT_TRUE(test::waitUntil([&] { return !page->model().usageReport.empty(); }));
        const bool rightToLeft = language == QLatin1String("ar");
        for (const auto& c : cases) {
            page->resize(c.width, 900);
            page->selectTab(2);
            QWidget* box = nullptr;
            QList<QWidget*> tiles;
            QList<QList<QWidget*>> shown;
            const bool placed = test::waitUntil([&] {
                // In the body now shown: the one the tab was drawn in before is only on its way out.
                box = page->findChild<PageScaffold*>()->body()->findChild<QWidget*>(QStringLiteral("usageTiles"));
                // Only direct children of the box count as tiles, so a widget of the same name
                // nested deeper could not disturb the count of four.
                tiles = box ? box->findChildren<QWidget*>(QStringLiteral("metricTile"), Qt::FindDirectChildrenOnly) : tiles;
                if (tiles.size() != 4 || !box->isVisible())
                    return false;
                shown = lines(tiles, rightToLeft);
                QList<int> counts;
                for (const auto& line : shown)
                    counts.append(int(line.size()));
                return counts == c.perLine;
            });
            // Has to be an ASSERT: the checks below take the first line and its first tile, which
            // do not exist if the layout was never reached.
            ASSERT_TRUE(placed) << c.name << " at " << c.width << ", " << language.toStdString();
            EXPECT_EQ(shown.first().first(), tiles.first()) << c.name << ": the total comes first in reading order";
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QList<QWidget*>& line = shown[i];
                for (QWidget* tile : line) {
                    EXPECT_TRUE(box->rect().contains(tile->geometry())) << c.name << ": inside the panel";
                    if (c.width == 520)
                        EXPECT_EQ(tile->width(), box->width()) << "stacked tiles take the full width";
                    else
                        EXPECT_EQ(tile->width(), 178) << c.name;
                }
                // Left edges of neighbours lie one tile and one gap apart, 188 in total. The
                // absolute value makes this hold in Arabic too, where x falls along the line. A
                // stacked line has one tile and skips the loop.
                for (qsizetype j = 1; j < line.size(); ++j)
                    EXPECT_EQ(std::abs(line[j]->x() - line[j - 1]->x()), 178 + 10) << c.name << ": 10 apart";
                if (i > 0) {
                    // QRect's bottom is y plus height minus 1, so a further 1 is taken off to get
                    // the gap. A tile at 0 and 80 high has its bottom at 79; the next one at 90
                    // gives 90 - 79 - 1 = 10.
                    EXPECT_EQ(line.first()->y() - shown[i - 1].first()->geometry().bottom() - 1, c.width == 520 ? 8 : 10)
                        << c.name << ": line spacing";
                }
            }
            test::saveScreenshot(page, QStringLiteral("card_print_requests_usage_tiles_%1_%2").arg(QLatin1String(c.name), language));
        }
    }
}

TEST_F(CardPrintRequestsScreenTest, PrintInfoTilesGoOnMoreLinesRatherThanPastThePanel)
{
    // The fee percentage and the debt add two tiles to the default two. Four tiles of 210 need 840
    // even without gaps: too much for a window of 760, while 1000 has room for one line.
    Json full = merchant;
    full["customCardPrintRequestFeePercent"] = 2.5;
    full["outstandingDebt"] = 40;
    signIn(QStringLiteral("tok"), full);
    server->on("GET", "/users/me", FakeResponse::json(Json{{"user", full}}));
    CardPrintRequestsScreen* page = open(QStringLiteral("ar"));
    for (const int width : {760, 1000}) {
        page->resize(width, 900);
        page->selectTab(0);
        QWidget* box = nullptr;
        QList<QWidget*> tiles;
        // Also waits for the box to be no wider than the window, because right after the resize it
        // can still have its former width.
        ASSERT_TRUE(test::waitUntil([&] {
            box = page->findChild<PageScaffold*>()->body()->findChild<QWidget*>(QStringLiteral("printInfoTiles"));
            tiles = box ? box->findChildren<QWidget*>(QStringLiteral("metricTile")) : QList<QWidget*>();
            return tiles.size() == 4 && box->isVisible() && box->width() <= width;
        })) << width;
        // Collecting the distinct tops counts the lines. Three tiles and one or two and two both
        // give 2, so the split itself is left open.
        std::set<int> lines;
        for (QWidget* tile : tiles) {
            EXPECT_TRUE(box->rect().contains(tile->geometry())) << width << ": every tile whole inside the panel";
            EXPECT_EQ(tile->width(), 210);
            lines.insert(tile->y());
        }
        EXPECT_EQ(lines.size(), width == 760 ? 2u : 1u) << width;
        test::saveScreenshot(page, QStringLiteral("card_print_requests_details_tiles_%1").arg(width));
    }
}
