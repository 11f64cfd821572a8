// The staff desk over the fake service: the staff rule, loads that fail or arrive out of order,
// claiming and opening, the ticket actions' pages, follower searches that answer late, staff-
// created tickets and replies.
#include "app/support/admin_support_tickets_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/file_selector.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_ticket_records.h"
#include "app/support/support_widgets.h"

#include "signin/screen_fixture.h"
#include "support_tickets/shell_chrome_stand_in.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace pelvora {
namespace {

using support::textOr;
using test::FakeResponse;
using test::HeldAnswer;

// The role "support" passes the desk's staff rule; the first test shows that "merchant" does not.
const Json staff{{"id", 1}, {"username", "rana"}, {"role", "support"}};
// First row of the default list. Its "claimed" is a string, not a boolean, and the desk counts
// that as not yet claimed, so a click on the row sends a claim. Tests also rely on its having a
// number and no creator.
const Json waiting{{"id", 31}, {"title", "Refund"}, {"claimed", "true"}, {"contactWhatsapp", "970599000111"}};
// Second row of the default list, claimed with a real boolean, with a creator and no number. Its
// status "pending" is left out of the options served in SetUp, which the status page test needs.
const Json claimed{{"id", 32}, {"title", "Card"}, {"claimed", true}, {"createdByUserId", 9}, {"status", "pending"}};

// Serves two tickets, the status options and the details of ticket 32. Tests sign in themselves,
// and register a route again when they need another answer than the default.
class AdminSupportTicketsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        // Other names yield null, among them "/elsewhere", which the download test uses to leave
        // the desk.
        routes = [](const QString& name, const QVariantMap&) -> QWidget* {
            return name == AdminSupportTicketsScreen::routeName ? new AdminSupportTicketsScreen : nullptr;
        };
        ScreenTest::SetUp();
        server->on("GET", "/admin/support/tickets", FakeResponse::json({{"tickets", {waiting, claimed}}}));
        server->on("GET", "/admin/support/tickets/status-options",
                   FakeResponse::json({{"statuses", {{{"value", "open"}, {"label", "Open"}}, {{"value", "custom"}, {"label", "Custom"}}}}}));
        server->on("GET", "/admin/support/tickets/32", FakeResponse::json({{"ticket", claimed}}));
    }

    // Returns once the desk has left its loading state, whether it ended up refused, failed or
    // showing tickets, so the caller must check the view where it matters. Sign in before calling
    // it, since the staff rule is applied as the desk loads.
    AdminSupportTicketsScreen* openDesk()
    {
        open(AdminSupportTicketsScreen::routeName);
        auto* desk = qobject_cast<AdminSupportTicketsScreen*>(navigator->currentPage());
        EXPECT_TRUE(desk);
        waitUntil([&] { return desk->currentView() != AdminSupportTicketsScreen::View::loading; });
        test::drainEvents();
        return desk;
    }
    // Searches anew on each call, so the rows match the list as it stands after a reload.
    QList<PelveraCard*> rows(AdminSupportTicketsScreen* desk) { return desk->findChildren<PelveraCard*>(QStringLiteral("ticketRow")); }
    // Clicks the second row, so the list served must hold ticket 32 in second place. Waiting for
    // both isOpening() and isBusy() to end means the ticket's details have been answered before a
    // test acts on the chat.
    void openClaimed(AdminSupportTicketsScreen* desk)
    {
        click(rows(desk)[1]);
        waitUntil([&] { return desk->isChatOpen() && !desk->isOpening() && !desk->isBusy(); });
        test::drainEvents();
    }
    // Null while another page lies on top of the chat, which the title test uses to tell when its
    // page has closed.
    support::SupportChatPage* chatPage() { return qobject_cast<support::SupportChatPage*>(navigator->currentPage()); }
    QWidget* top() { return navigator->currentPage(); }
    // Searches the current page alone, so a button of the same name on a page beneath it is not
    // pressed. A failed ASSERT here leaves this helper but not the calling test, which carries on
    // with the failure recorded.
    void pressOnTop(const QString& name)
    {
        auto* button = top()->findChild<QWidget*>(name);
        ASSERT_TRUE(button) << qPrintable(name);
        click(button);
    }
    test::ShellChromeStandIn chrome;
    void shoot(const QString& name) { test::saveScreenshot(window.get(), name); }
};

TEST_F(AdminSupportTicketsScreenTest, WithoutTheStaffRuleNothingIsAsked)
{
    // The first pass has no session, the second a signed-in merchant; both must be refused without
    // a request for tickets or options.
    for (const bool signedIn : {false, true}) {
        if (signedIn)
            signIn(Json{{"id", 7}, {"username", "sam"}, {"role", "merchant"}});
        // Forgets the requests made so far, so the checks for emptiness speak of this pass alone.
        server->clear();
        AdminSupportTicketsScreen* desk = openDesk();
        EXPECT_EQ(desk->currentView(), AdminSupportTicketsScreen::View::refused);
        EXPECT_EQ(desk->findChild<QLabel*>(QStringLiteral("refusal"))->text(), QStringLiteral("لا تملك صلاحية متابعة التذاكر."));
        EXPECT_TRUE(server->requestsTo("GET", "/admin/support/tickets").isEmpty());
        EXPECT_TRUE(server->requestsTo("GET", "/admin/support/tickets/status-options").isEmpty());
        // Notices are ignored until a load was allowed.
        RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_message"}});
        // Gives the notice a chance to start a load; without this the check below would pass
        // before anything could have happened.
        test::drainEvents();
        EXPECT_TRUE(server->requestsTo("GET", "/admin/support/tickets").isEmpty());
        // Removes the refused desk, so the second pass opens a new one that applies the rule to
        // the merchant.
        navigator->pop();
    }
}

TEST_F(AdminSupportTicketsScreenTest, FailedAndOverlappingLoads)
{
    // Full time limits: the held answer arrives late, it does not time out.
    TimeLimits::setScaleForTesting(1.0);
    signIn(staff);
    // The first load gets the 500 and the retry gets both tickets; the last answer would repeat
    // for further loads.
    server->on("GET", "/admin/support/tickets",
               QList<FakeResponse>{FakeResponse::json({{"message", "Desk is down"}}, 500), FakeResponse::json({{"tickets", {waiting, claimed}}})});
    AdminSupportTicketsScreen* desk = openDesk();
    ASSERT_EQ(desk->currentView(), AdminSupportTicketsScreen::View::failed);
    // A failed load is reported by the card inside the desk, not by a dialog.
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(test::ShellChromeStandIn::shows(desk->findChild<QWidget*>(QStringLiteral("deskPage"))));
    auto* card = desk->findChild<AdminLoadErrorCard*>();
    ASSERT_TRUE(card);
    click(card->retryButton());
    waitUntil([&] { return desk->currentView() == AdminSupportTicketsScreen::View::desk; });
    test::drainEvents();
    ASSERT_EQ(rows(desk).size(), 2);
    EXPECT_TRUE(test::ShellChromeStandIn::shows(desk->findChild<QWidget*>(QStringLiteral("deskPage"))));
    // A waiting ticket whose "claimed" is the text "true"; the creator item only where one is given.
    EXPECT_EQ(stripIsolates(rows(desk)[0]->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->text()), QStringLiteral("970599000111 - بانتظار الفتح"));
    // The subtitle wraps its parts in invisible bidi isolates; stripping them leaves the visible
    // text to compare.
    EXPECT_EQ(stripIsolates(rows(desk)[1]->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->text()), QStringLiteral("منشئ المتابعة #9 - قيد المتابعة"));
    // The copy button depends on the ticket having a WhatsApp number: 31 has one, 32 has none.
    EXPECT_TRUE(rows(desk)[0]->findChild<QWidget*>(QStringLiteral("copyNumberButton")));
    EXPECT_FALSE(rows(desk)[1]->findChild<QWidget*>(QStringLiteral("copyNumberButton")));
    shoot(QStringLiteral("support_desk_ar"));

    click(rows(desk)[0]->findChild<QWidget*>(QStringLiteral("copyNumberButton")));
    expectDialogs(1);
    EXPECT_EQ(fakes.clipboard->content, QStringLiteral("970599000111"));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("تم النسخ"));

    // Two loads answered in reverse order leave the second one's list.
    HeldAnswer older(FakeResponse::json({{"tickets", {waiting}}}));
    server->on("GET", "/admin/support/tickets", older.handler());
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_new"}});
    // The first load must have reached the server before the route is replaced, or it could take
    // the answer meant for the second.
    waitUntil([&] { return older.arrived(); });
    server->on("GET", "/admin/support/tickets", FakeResponse::json({{"tickets", {claimed}}}));
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_new"}});
    // One row with id 32 can only be the second load's list: the desk started with two rows, and
    // the held answer contains ticket 31 alone.
    waitUntil([&] { return desk->tickets().size() == 1 && textOr(desk->tickets()[0], "id") == QLatin1String("32"); });
    // Releases the older answer now that the newer list is shown; if the desk accepted it, the row
    // would turn into ticket 31.
    deliver(older, QStringLiteral("/admin/support/tickets"));
    EXPECT_EQ(textOr(desk->tickets()[0], "id"), QStringLiteral("32"));

    // A failing reload keeps the rows, with the error card above them.
    server->on("GET", "/admin/support/tickets", FakeResponse::json({{"message", "Desk is down"}}, 500));
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_new"}});
    // Waits for the error and not for a change of view, because the desk stays in its normal view
    // when it already has rows.
    waitUntil([&] { return desk->loadError().has_value(); });
    test::drainEvents();
    EXPECT_EQ(desk->currentView(), AdminSupportTicketsScreen::View::desk);
    EXPECT_EQ(rows(desk).size(), 1);
    EXPECT_TRUE(desk->findChild<AdminLoadErrorCard*>());
}

TEST_F(AdminSupportTicketsScreenTest, ClaimingOpensTheChatAndOnlyTheNewestOpeningCounts)
{
    // Full time limits: the held answer arrives late, it does not time out.
    TimeLimits::setScaleForTesting(1.0);
    signIn(staff);
    server->on("POST", "/admin/support/tickets/31/claim", FakeResponse::json({{"ticket", {{"id", 31}, {"title", "Refund"}, {"claimed", true}}}}));
    // Holds back the details of ticket 31, so its opening is still unfinished when the other
    // ticket is opened.
    HeldAnswer slow(FakeResponse::json({{"ticket", {{"id", 31}, {"title", "Refund, full"}}}}));
    server->on("GET", "/admin/support/tickets/31", slow.handler());
    AdminSupportTicketsScreen* desk = openDesk();
    click(rows(desk)[0]);
    // The chat opens before the details arrive, so both can be true while the answer is held.
    waitUntil([&] { return slow.arrived() && desk->isChatOpen(); });
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets/31/claim").size(), 1);
    EXPECT_TRUE(desk->isOpening());
    // Opening another ticket meanwhile: the first answer is dropped.
    navigator->pop();
    waitUntil([&] { return !desk->isChatOpen(); });
    test::drainEvents();
    // Rows stay tappable while the claim runs.
    EXPECT_TRUE(desk->isBusy());
    click(rows(desk)[1]);
    // openClaimed() would not do here: it waits for isBusy() to end, and the held request of
    // ticket 31 keeps the desk busy. The end of isOpening() is enough to know that ticket 32 has
    // its details.
    waitUntil([&] { return desk->isChatOpen() && !desk->isOpening() && desk->selectedTicket(); });
    EXPECT_EQ(textOr(*desk->selectedTicket(), "id"), QStringLiteral("32"));
    deliver(slow, QStringLiteral("/admin/support/tickets/31"));
    // The desk turns idle once the late answer has been handled, so the checks below see its final
    // effect: the selection stays on 32.
    waitUntil([&] { return !desk->isBusy(); });
    EXPECT_EQ(textOr(*desk->selectedTicket(), "id"), QStringLiteral("32"));
    EXPECT_FALSE(desk->isOpening());
}

// The desk closes while an attachment download waits for its headers (the keyring read of the
// session token held); the download goes on past that wait without the desk, and its try then runs
// out, which moves it on to the next API address and past the last one.
TEST_F(AdminSupportTicketsScreenTest, ADownloadOutlivesTheDeskThatStartedIt)
{
    signIn(staff);
    // A copy, because the shared ticket is constant and the other tests expect it without
    // attachments.
    Json withFile = claimed;
    withFile["attachments"] = Json::array({{{"id", 5}, {"name", "statement.pdf"}, {"mimeType", "application/pdf"}, {"sizeBytes", 900}}});
    server->on("GET", "/admin/support/tickets/32", FakeResponse::json({{"ticket", withFile}}));
    HeldAnswer download(FakeResponse::bytes("%PDF-1.4 statement", "application/pdf"));
    server->on("GET", "/support/tickets/32/attachments/5", download.handler());
    AdminSupportTicketsScreen* desk = openDesk();
    openClaimed(desk);
    QWidget* tile = chatPage()->findChild<QWidget*>(QStringLiteral("attachmentTile"));
    ASSERT_TRUE(tile);

    SessionStore::resetMemoryForTesting(); // the headers read the token from the keyring again
    const auto keyring = std::make_shared<detail::Event>();
    // While this event is set, reads of the fake keyring wait for it, which stops the download
    // before its request can be sent.
    fakes.secureStorage->holdReads = keyring;
    const int reads = fakes.secureStorage->readCount;
    click(tile);
    // A count above the one taken before the click shows that the download has begun its keyring
    // read, so the desk really closes in the middle of that wait.
    waitUntil([&] { return desk->isBusy() && fakes.secureStorage->readCount > reads; });
    // The guarded pointer turns null when the desk is deleted, so the wait below covers its
    // destruction and not just its removal from the navigator.
    const QPointer<QWidget> page(desk);
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/elsewhere"));
    ASSERT_TRUE(waitUntilGone(page));

    // The hold is lifted before the event fires, so later reads pass straight through. The local
    // shared pointer keeps the event alive for the read that is still waiting on it.
    fakes.secureStorage->holdReads.reset();
    keyring->fire();
    waitUntil([&] { return download.arrived(); });
    // Uses up the time limit of one try on the set clock, without a real wait, while the server
    // still holds the answer.
    Clock::advance(TimeLimits::fallbackTry());
    test::drainEvents();
    deliver(download, QStringLiteral("/support/tickets/32/attachments/5"));
    // With the desk gone, neither an error dialog nor a saved file may come from the late answer.
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
}

TEST_F(AdminSupportTicketsScreenTest, TheHeaderShowsFourActionsFrom700AndRepliesGoAsTheChosenSide)
{
    signIn(staff);
    server->on("POST", "/admin/support/tickets/32/messages", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/support/tickets/32/attachments", FakeResponse::json(Json::object()));
    AdminSupportTicketsScreen* desk = openDesk();
    openClaimed(desk);
    support::SupportChatPage* page = chatPage();
    ASSERT_TRUE(page);
    QWidget* header = page->findChild<QWidget*>(QStringLiteral("chatHeader"));
    // Tests both sides of the boundary: 700 shows the four buttons, 699 the menu. The width is
    // forced on the header itself, so the size of the window plays no part.
    for (const auto& [width, wide] : {std::pair{700, true}, std::pair{699, false}}) {
        header->setFixedWidth(width);
        test::drainEvents();
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wideActions"))->isVisible(), wide) << width;
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("actionsMenu"))->isVisible(), !wide) << width;
    }
    // setFixedWidth() set both the minimum and the maximum, so both are put back to let the layout
    // size the header again.
    header->setMinimumWidth(0);
    header->setMaximumWidth(QWIDGETSIZE_MAX);

    click(page->findChild<support::SegmentedChoice*>(QStringLiteral("replyAsChoice"))->button(QStringLiteral("admin")));
    // The spaces at both ends check the trimming: "  On it  " must be sent as "On it".
    page->findChild<QPlainTextEdit*>(QStringLiteral("composerField"))->setPlainText(QStringLiteral("  On it  "));
    // Drops the fetch made when the chat opened, so the wait below can be satisfied only by the
    // refresh that follows sending.
    server->clear();
    click(page->findChild<QWidget*>(QStringLiteral("sendButton")));
    waitUntil([&] { return !desk->isBusy() && !server->requestsTo("GET", "/admin/support/tickets/32").isEmpty(); });
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets/32/messages")[0].json(), (Json{{"body", "On it"}, {"replyAs", "admin"}}));

    // The fake selector hands over this file at once, so the attach button leads straight to an
    // upload.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("notes.txt"), QByteArray("hello"), {}};
    server->clear();
    click(page->findChild<QWidget*>(QStringLiteral("attachButton")));
    waitUntil([&] { return !desk->isBusy() && !server->requestsTo("GET", "/admin/support/tickets/32").isEmpty(); });
    const QList<test::FakeRequest> uploads = server->requestsTo("POST", "/admin/support/tickets/32/attachments");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    EXPECT_EQ(uploads[0].parts[0].fileName, "notes.txt");
    // The desk uploads without the ticket token header.
    EXPECT_FALSE(uploads[0].hasHeader("X-Support-Ticket-Token"));

    // The choice outlives the chat page.
    navigator->pop();
    waitUntil([&] { return !desk->isChatOpen(); });
    test::drainEvents();
    openClaimed(desk);
    // The page is a new one, so "admin" must have come from the desk, which keeps the choice
    // between chats.
    EXPECT_EQ(chatPage()->findChild<support::SegmentedChoice*>(QStringLiteral("replyAsChoice"))->selected(), QStringLiteral("admin"));
}

TEST_F(AdminSupportTicketsScreenTest, TheStatusPageStartsFromTheTicketAndLeavesBlankFieldsOut)
{
    signIn(staff);
    server->on("POST", "/admin/support/tickets/32/status", FakeResponse::json({{"ticket", claimed}}));
    AdminSupportTicketsScreen* desk = openDesk();
    openClaimed(desk);
    // "pending" is not among the options: nothing shows chosen and "pending" is sent unchanged.
    pressOnTop(QStringLiteral("action:status"));
    waitUntil([&] { return top()->objectName() == QLatin1String("statusPage"); });
    EXPECT_EQ(top()->findChild<QComboBox*>(QStringLiteral("statusOptions"))->currentIndex(), -1);
    // The page starts with "support" chosen as the actor, and the request below carries it
    // although nothing was clicked.
    EXPECT_EQ(top()->findChild<support::SegmentedChoice*>(QStringLiteral("actorChoice"))->selected(), QStringLiteral("support"));
    pressOnTop(QStringLiteral("confirmButton"));
    waitUntil([&] { return !server->requestsTo("POST", "/admin/support/tickets/32/status").isEmpty() && !desk->isBusy(); });
    // Compares the whole body, so a blank note or custom label sent as an extra key would fail the
    // test.
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets/32/status")[0].json(),
              (Json{{"status", "pending"}, {"actorKind", "support"}}));
    expectDialogs(1);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم تغيير الحالة"));

    // Clears the first change, so that index 0 below is the second request.
    server->clear();
    pressOnTop(QStringLiteral("action:status"));
    waitUntil([&] { return top()->objectName() == QLatin1String("statusPage"); });
    auto* options = top()->findChild<QComboBox*>(QStringLiteral("statusOptions"));
    options->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. Index 1 is the "custom" option.
    emit options->activated(1);
    EXPECT_TRUE(top()->findChild<QWidget*>(QStringLiteral("customStatusField"))->isVisibleTo(top()));
    top()->findChild<support::SupportField*>(QStringLiteral("customStatusField"))->setText(QStringLiteral(" Waiting for bank "));
    // A note of spaces counts as blank and must be missing from the body, while the custom label
    // above is sent without its outer spaces.
    top()->findChild<support::SupportField*>(QStringLiteral("noteField"))->setText(QStringLiteral("  "));
    click(top()->findChild<support::SegmentedChoice*>(QStringLiteral("actorChoice"))->button(QStringLiteral("admin")));
    shoot(QStringLiteral("support_desk_status_ar"));
    pressOnTop(QStringLiteral("confirmButton"));
    waitUntil([&] { return !server->requestsTo("POST", "/admin/support/tickets/32/status").isEmpty() && !desk->isBusy(); });
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets/32/status")[0].json(),
              (Json{{"status", "custom"}, {"customStatusLabel", "Waiting for bank"}, {"actorKind", "admin"}}));
    // The page's own choice leaves the composer's as it was.
    EXPECT_EQ(desk->replyAs(), QStringLiteral("support"));
}

TEST_F(AdminSupportTicketsScreenTest, AFollowerSearchAnsweredAfterANewerOneIsDropped)
{
    signIn(staff);
    HeldAnswer late(FakeResponse::json({{"users", {{{"id", 5}, {"fullName", "Old answer"}}}}}));
    // Answers by search text: "a" is held back, anything else is answered at once with one user
    // whose full name is blank.
    server->on("GET", "/users", [&late](const test::FakeRequest& request) {
        if (request.queryValue(QStringLiteral("q")) == QStringLiteral("a"))
            return late.handler()(request);
        return FakeResponse::json({{"users", {{{"id", 6}, {"fullName", " "}, {"username", "amal"}, {"whatsapp", "9705"}}}}});
    });
    server->on("POST", "/admin/support/tickets/32/follower", FakeResponse::json({{"ticket", claimed}}));
    AdminSupportTicketsScreen* desk = openDesk();
    openClaimed(desk);
    pressOnTop(QStringLiteral("action:follower"));
    waitUntil([&] { return top()->objectName() == QLatin1String("followerPage"); });
    QWidget* page = top();
    // There is no action on the button until a user is chosen, so an empty follower cannot be
    // submitted.
    EXPECT_FALSE(page->findChild<PelveraButton*>(QStringLiteral("addButton"))->hasOnPressed());
    auto* search = page->findChild<support::SupportField*>(QStringLiteral("followerSearch"));
    search->setText(QStringLiteral("a"));
    // The first search must be on its way before the text changes; otherwise the two would not
    // overlap and there would be no late answer to drop.
    waitUntil([&] { return late.arrived(); });
    search->setText(QStringLiteral(" am "));
    waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("userTile")) != nullptr; });
    deliver(late, QStringLiteral("/users"));
    test::drainEvents();
    const QList<QLabel*> titles = page->findChildren<QLabel*>(QStringLiteral("userTitle"));
    // If the late answer were accepted, the title would read "Old answer".
    ASSERT_EQ(titles.size(), 1);
    // The blank full name falls back to the username, which also appears in the subtitle with the
    // number and the id.
    EXPECT_EQ(titles[0]->text(), QStringLiteral("amal"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("userSubtitle"))->text(), QStringLiteral("amal | 9705 | #6"));
    EXPECT_EQ(server->requestsTo("GET", "/users").last().queryValue(QStringLiteral("q")), QStringLiteral("am"));

    click(page->findChild<PelveraCard*>(QStringLiteral("userTile")));
    test::drainEvents();
    ASSERT_TRUE(page->findChild<PelveraButton*>(QStringLiteral("addButton"))->hasOnPressed());
    click(page->findChild<PelveraButton*>(QStringLiteral("addButton")));
    waitUntil([&] { return !server->requestsTo("POST", "/admin/support/tickets/32/follower").isEmpty() && !desk->isBusy(); });
    // The id is sent as text, although the search answer gave it as the number 6.
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets/32/follower")[0].json(), (Json{{"userId", "6"}}));
}

TEST_F(AdminSupportTicketsScreenTest, TitlesOfThreeCharactersAreSavedAndNoticesRefreshTheOpenTicket)
{
    signIn(staff);
    server->on("POST", "/admin/support/tickets/32/title", FakeResponse::json({{"ticket", claimed}}));
    AdminSupportTicketsScreen* desk = openDesk();
    openClaimed(desk);
    // Length is judged after trimming: " ab " leaves two characters and sends nothing, " abc "
    // leaves three and is saved as "abc".
    for (const auto& [typed, sent] : {std::pair{" ab ", false}, std::pair{" abc ", true}}) {
        pressOnTop(QStringLiteral("action:edit"));
        waitUntil([&] { return top()->objectName() == QLatin1String("titlePage"); });
        auto* field = top()->findChild<support::SupportField*>(QStringLiteral("titleField"));
        EXPECT_EQ(field->text(), QStringLiteral("Card"));
        field->setText(QString::fromUtf8(typed));
        pressOnTop(QStringLiteral("saveButton"));
        // The chat is on top again in both cases, so a title that is too short also closes the
        // page.
        waitUntil([&] { return chatPage() != nullptr && !desk->isBusy(); });
        test::drainEvents();
        const QList<test::FakeRequest> saved = server->requestsTo("POST", "/admin/support/tickets/32/title");
        // The record is not cleared between passes; as the first one sends nothing, the single
        // request must belong to the second.
        EXPECT_EQ(saved.size(), sent ? 1 : 0) << typed;
        if (sent && !saved.isEmpty()) {
            EXPECT_EQ(saved[0].json(), (Json{{"title", "abc"}}));
        }
    }
    EXPECT_TRUE(dialogs.isEmpty());

    // A notice about the open ticket refreshes it and the list; about another, the desk reloads.
    const auto fetches = [&] { return server->requestsTo("GET", "/admin/support/tickets/32").size(); };
    const auto lists = [&] { return server->requestsTo("GET", "/admin/support/tickets").size(); };
    // Opening the desk and the chat has already made requests, so what follows is counted from
    // here.
    const qsizetype fetched = fetches(), listed = lists();
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_message"}, {"ticketId", 32}});
    waitUntil([&] { return fetches() == fetched + 1 && lists() == listed + 1; });
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_message"}, {"ticketId", 99}});
    waitUntil([&] { return lists() == listed + 2 && !server->requestsTo("GET", "/admin/support/tickets/status-options").isEmpty(); });
    // The notice about ticket 99 reloaded the list but left the open ticket alone.
    EXPECT_EQ(fetches(), fetched + 1);
    // The open chat refreshes itself every minute.
    Clock::advance(AdminSupportTicketsScreen::chatRefreshInterval);
    // One interval gives one more fetch: the first of the two came from the notice about ticket
    // 32, the second from the timer.
    waitUntil([&] { return fetches() == fetched + 2; });
}

TEST_F(AdminSupportTicketsScreenTest, TheCreateFormNeedsAUserOrANumberWithATitleAndDetails)
{
    signIn(staff);
    server->on("POST", "/admin/support/tickets", FakeResponse::json(Json::object()));
    AdminSupportTicketsScreen* desk = openDesk();
    struct Case {
        const char* userId;
        const char* whatsapp;
        const char* title;
        const char* details;
        bool accepted;
    };
    // Shows the lower limits: three characters for the title, four for the details and eight
    // digits for the number, which is needed only without a user. Each refused row falls one short
    // in a single field, so a failure points at one rule.
    const Case cases[] = {
        {"1", "", "abc", "abcd", true},
        {"", "12345678", "abc", "abcd", true},
        {"1", "", "ab", "abcd", false},
        {"1", "", "abc", "abc", false},
        {"", "1234567", "abc", "abcd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdminSupportTicketsScreen::createFormAccepted(c.userId, c.whatsapp, c.title, c.details), c.accepted) << c.title;
    }

    click(desk->findChild<QWidget*>(QStringLiteral("createButton")));
    waitUntil([&] { return top()->objectName() == QLatin1String("createPage"); });
    top()->findChild<support::SupportField*>(QStringLiteral("titleField"))->setText(QStringLiteral("abc"));
    top()->findChild<support::SupportField*>(QStringLiteral("detailsField"))->setText(QStringLiteral("abcd"));
    // Seven digits are one too few, so pressing the button must show the message and keep the form
    // open with what was typed.
    top()->findChild<support::SupportField*>(QStringLiteral("whatsappField"))->setText(QStringLiteral("1234567"));
    pressOnTop(QStringLiteral("openButton"));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("أدخل مستخدماً أو رقم واتساب مع عنوان وتفاصيل واضحة."));
    EXPECT_EQ(top()->objectName(), QStringLiteral("createPage"));

    // Eight digits with a space between them are accepted, and the number is sent as typed, with
    // its space.
    top()->findChild<support::SupportField*>(QStringLiteral("whatsappField"))->setText(QStringLiteral("0599 1234"));
    top()->findChild<support::SupportField*>(QStringLiteral("nameField"))->setText(QStringLiteral(" Amal "));
    pressOnTop(QStringLiteral("openButton"));
    waitUntil([&] { return !server->requestsTo("POST", "/admin/support/tickets").isEmpty() && !desk->isBusy(); });
    // The name is trimmed, the country code 970 is filled in by the form, and the user id, left
    // blank, is not sent at all.
    EXPECT_EQ(server->requestsTo("POST", "/admin/support/tickets")[0].json(),
              (Json{{"name", "Amal"}, {"whatsapp", "0599 1234"}, {"countryCode", "970"}, {"title", "abc"}, {"details", "abcd"}}));
    // Dialogs are counted over the whole test: the refusal was the first, this is the second.
    expectDialogs(2);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم فتح التذكرة"));
}

class AdminSupportTicketsScreenEnglishTest : public AdminSupportTicketsScreenTest {
protected:
    void SetUp() override
    {
        // Chosen ahead of the parent's SetUp, in the same order as the routes there.
        language = QStringLiteral("en");
        AdminSupportTicketsScreenTest::SetUp();
    }
};

TEST_F(AdminSupportTicketsScreenEnglishTest, TheDeskAndItsChatReadInEnglish)
{
    signIn(staff);
    Json full = claimed;
    // One message from each side. The "deliveredAt" of the second is not a date; that it is
    // present is enough for the chat to show "Delivered".
    full["messages"] = {{{"senderKind", "Customer"}, {"body", "Hello"}, {"createdAt", "2026-12-18T09:00:00"}},
                        {{"senderKind", "support"}, {"body", "Hi"}, {"createdAt", "2026-12-18T09:01:00"}, {"deliveredAt", "x"}}};
    // Names both a member of staff and an actor; the line in the chat shows the staff name, Rana.
    full["statusEvents"] = {{{"toStatusLabel", "Pending"}, {"staffName", "Rana"}, {"actorDisplayName", "Support"},
                             {"note", "Waiting for the bank"}, {"createdAt", "2026-12-18T09:02:00"}}};
    server->on("GET", "/admin/support/tickets/32", FakeResponse::json({{"ticket", full}}));
    AdminSupportTicketsScreen* desk = openDesk();
    EXPECT_EQ(stripIsolates(rows(desk)[1]->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->text()), QStringLiteral("منشئ المتابعة #9 - In progress"));
    shoot(QStringLiteral("support_desk_en"));
    openClaimed(desk);
    support::SupportChatPage* page = chatPage();
    // "Customer" with a capital is the customer's on the desk; without a name the fallback says so.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("otherMessage")));
    EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("messageSender"))[0]->text(), QStringLiteral("Customer"));
    // Index 1 is the support message, the one that carries the delivery mark.
    EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("messageStatus"))[1]->text(), QStringLiteral("Delivered"));
    // The isolates U+2068 and U+2069 are kept in this comparison: they stop an inserted label or
    // name from disturbing the order of the text around it. The note follows on its own line.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("statusEvent"))->text(),
              QStringLiteral("Status changed to \u2068Pending\u2069 by \u2068Rana\u2069\nWaiting for the bank"));
    shoot(QStringLiteral("support_desk_chat_en"));
}

} // namespace
} // namespace pelvora
