// Both support screens in the program as it is composed, with a ticket's chat open over them: a
// change of language in the sidebar keeps the screen, its chat page and what was typed, and a send
// or refresh pressed before, during or after the switch is sent once and ends in the new language.
#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/support/admin_support_tickets_screen.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_tickets_screen.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

// The answer for one ticket: a customer message and a support reply, and with withReply a third
// message, as the service would give it after a successful send.
Json conversation(const Json& ticket, bool withReply = false)
{
    Json full = ticket;
    full["messages"] = {{{"senderKind", "customer"}, {"body", "Card not charged"}, {"createdAt", "2026-12-18T10:00:00"}},
                        {{"senderKind", "support"}, {"body", "We are on it"}, {"createdAt", "2026-12-18T10:02:00"}}};
    // The sender of the third message is read from the ticket's replyKind, with "customer" when
    // the key is missing. The customer's test leaves it out and the staff test sets "support", so
    // both use this one function.
    if (withReply)
        full["messages"].push_back({{"senderKind", ticket.value("replyKind", std::string("customer"))},
                                    {"body", "Still waiting"}, {"createdAt", "2026-12-18T10:09:00"}});
    return full;
}

// Starts the program with either support screen and records the title of each dialog that comes
// up. The tests build on its helpers to type a message, press a button and count the requests
// sent.
class SupportLanguageSwitchTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        onboardingSeen();
        service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
        service.on("GET", QStringLiteral("/app/contact-info"), FakeResponse::json(Json{{"contact", {{"supportWhatsapp", "+970 599 111 222"}}}}));
        // Dialogs are answered from here, so none is left waiting for a user. The hook captures
        // this fixture and must be cleared before the fixture goes away.
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    const auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
                                    // Direction marks are stripped so the title compares equal to
                                    // a plain string. A dialog without a title label is recorded
                                    // by its object name, so it still counts in the checks on
                                    // titles.
                                    titles.append(title ? stripIsolates(title->text()) : dialog->objectName());
                                    // A dialog with an acknowledge button is closed through it;
                                    // one without is rejected, which closes it without agreeing to
                                    // anything.
                                    if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
                                        button->click();
                                    else
                                        dialog->reject();
                                },
                                {}});
    }
    void TearDown() override
    {
        // Done before the base class tears the program down, so a dialog shown that late does not
        // reach this fixture.
        AlertHost::clearTestHook();
        test::useLanguage("ar");
        ComposedAppTest::TearDown();
    }

    // Signs in as `role`, starts the program in Arabic and opens `route`.
    template <typename Screen>
    Screen* start(const char* role, const QString& route)
    {
        signIn(user(Json::object(), Json{{"role", role}, {"fullName", "Sam Saleh"}}));
        test::await(SessionStore::token());
        setPin(true);
        test::useLanguage("ar");
        // ASSERT cannot be used in a function that returns a value, so a failed start is reported
        // as null and the calling test asserts on the result.
        if (!startApplication())
            return nullptr;
        return open<Screen>(route);
    }

    // Types into the chat's composer, with the keyboard and the cursor in it.
    static QPlainTextEdit* type(QWidget* chat, const QString& text)
    {
        // Gives null when the chat has no composer; callers must assert on the result before using
        // it.
        auto* composer = chat->findChild<QPlainTextEdit*>(QStringLiteral("composerField"));
        if (!composer)
            return nullptr;
        composer->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(composer, text);
        // textCursor() returns a copy, so moving it has no effect until it is set back. Position 4
        // falls inside the first word, after "Stil"; refilling the editor would move the cursor
        // and show up in the checks.
        QTextCursor cursor = composer->textCursor();
        cursor.setPosition(4);
        composer->setTextCursor(cursor);
        return composer;
    }
    static void press(QWidget* page, const char* name)
    {
        auto* button = page->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        // click() does nothing on a disabled button, so without this wait a press made too early
        // would be lost and the test would hang on a request that was not sent.
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); })) << name << " is enabled";
        // Unlike a mouse click, click() does not need the button to be visible on screen.
        button->click();
    }
    // The sender names shown in the chat, which are the page's own words and so tell which
    // language it is in. Their number also tells how many messages are shown.
    static QStringList senders(QWidget* chat)
    {
        QStringList shown;
        for (QLabel* label : chat->findChildren<QLabel*>(QStringLiteral("messageSender")))
            if (label->isVisibleTo(chat))
                shown.append(label->text());
        return shown;
    }
    // Counts from the start of the test, so callers either remember a count and compare with it
    // later or expect the running total.
    qsizetype sent(const char* method, const char* path) const { return service.requestsTo(method, QLatin1String(path)).size(); }

    // Filled by the dialog hook and not emptied during a test, so a size of 1 at the end means
    // that no second dialog followed the expected one.
    QStringList titles;
};

// The crash path: the chat of a ticket open over the customer's screen, a message typed, the language
// switched both ways, then refresh and Send pressed, each with the switch made while it is in flight.
TEST_F(SupportLanguageSwitchTest, TheCustomersChatKeepsItsScreenAndMessageAndEndsItsWorkInTheNewLanguage)
{
    // Has no replyKind, so the message added after the send comes from the customer.
    const Json own{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}};
    service.on("GET", QStringLiteral("/support/tickets"), FakeResponse::json(Json{{"tickets", {own}}}));
    service.on("GET", QStringLiteral("/support/tickets/12"), FakeResponse::json(Json{{"ticket", conversation(own)}}));
    QPointer<SupportTicketsScreen> screen = start<SupportTicketsScreen>("merchant", SupportTicketsScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->findChild<PelveraCard*>(QStringLiteral("ticketTile")); }));
    test::drainEvents();
    // Remembered once the list has loaded. Later checks compare with it, so neither a switch, a
    // refresh nor a send in the chat may load the list again.
    const qsizetype listLoads = sent("GET", "/support/tickets");
    PelveraCard* tile = screen->findChild<PelveraCard*>(QStringLiteral("ticketTile"));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil([&] { return screen->chatPage() && navigator()->currentPage() == screen->chatPage() && !screen->isTicketLoading(); }));
    // Guarded pointers turn null when their object is destroyed, which lets the checks tell a page
    // that was kept from one that was rebuilt.
    QPointer<support::SupportChatPage> chat = screen->chatPage();
    test::drainEvents();
    QPointer<QPlainTextEdit> composer = type(chat, QStringLiteral("Still waiting"));
    ASSERT_TRUE(composer);
    // Everything a switch must leave alone, checked after a switch while the message is still
    // unsent. It cannot be used after a successful send, because it expects the typed text.
    const auto kept = [&](const char* when) {
        SCOPED_TRACE(when);
        // Comes first because the lines below dereference all three pointers; a failure here
        // leaves the lambda.
        ASSERT_TRUE(screen && chat && composer) << "the same screen and chat page";
        EXPECT_EQ(root->findChild<SupportTicketsScreen*>(), screen.data());
        EXPECT_EQ(navigator()->currentPage(), chat.data());
        EXPECT_EQ(screen->chatPage(), chat.data());
        EXPECT_EQ(composer->toPlainText(), QStringLiteral("Still waiting"));
        // Text that was saved and put back would pass the check above, but the cursor would no
        // longer be at 4.
        EXPECT_EQ(composer->textCursor().position(), 4);
        EXPECT_EQ(composer->window()->focusWidget(), composer.data()) << "the keyboard stays";
        EXPECT_EQ(sent("GET", "/support/tickets"), listLoads) << "the list is not loaded again";
    };
    ASSERT_TRUE(switchLanguage("en"));
    kept("in English");
    ASSERT_TRUE(switchLanguage("ar"));
    kept("back in Arabic");

    // Refresh, answered after a switch to English: the chat shows the ticket in English.
    const qsizetype ticketLoads = sent("GET", "/support/tickets/12");
    {
        // Holds the answer back until release(), which lets the test place the language switch
        // between the request and its answer.
        HeldAnswer held(FakeResponse::json(Json{{"ticket", conversation(own)}}));
        service.on("GET", QStringLiteral("/support/tickets/12"), held.handler());
        press(chat, "chatRefreshButton");
        // The switch must wait until the request has reached the service; otherwise it could come
        // before the refresh was really under way.
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("en"));
        kept("refresh in flight");
        held.release();
        ASSERT_TRUE(waitUntil([&] { return screen && !screen->isTicketLoading(); }));
    }
    test::drainEvents();
    EXPECT_EQ(sent("GET", "/support/tickets/12"), ticketLoads + 1) << "refreshed once";
    // The refresh was pressed in Arabic and answered in English, so English names show that the
    // language is taken when the answer is shown. The extra parentheses keep the macro from
    // splitting the braces at the comma.
    EXPECT_EQ(senders(chat), (QStringList{"You", "Support"}));

    // Send, failing after a switch to Arabic: the error in Arabic, the message kept.
    {
        // Status 500 makes the send fail, which is what brings up the error dialog awaited below.
        HeldAnswer held(FakeResponse::json(Json{{"message", "Service down"}}, 500));
        service.on("POST", QStringLiteral("/support/tickets/12/messages"), held.handler());
        press(chat, "sendButton");
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("ar"));
        kept("send in flight");
        held.release();
        // Waits for the dialog and for the end of the work, so the send button can be pressed
        // again afterwards.
        ASSERT_TRUE(waitUntil([&] { return !titles.isEmpty() && screen && !screen->isBusy(); }));
    }
    // Send was pressed in English, yet the title must be in Arabic, the language at the time of
    // the failure. Comparing the whole list also proves there was exactly one dialog.
    EXPECT_EQ(titles, QStringList{QStringLiteral("تعذر متابعة التذكرة")});
    EXPECT_EQ(sent("POST", "/support/tickets/12/messages"), 1);
    ASSERT_TRUE(chat && composer);
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("Still waiting")) << "kept until it is sent";

    // Send again, answered after a switch to English: sent, the composer empty, the new message shown in English.
    {
        HeldAnswer held(FakeResponse::json(Json{{"message", "Sent"}}));
        service.on("POST", QStringLiteral("/support/tickets/12/messages"), held.handler());
        // Registered before Send is pressed, because the chat is expected to load the ticket again
        // after a successful send and must then find the third message.
        service.on("GET", QStringLiteral("/support/tickets/12"), FakeResponse::json(Json{{"ticket", conversation(own, true)}}));
        press(chat, "sendButton");
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("en"));
        held.release();
        // Three senders appear only once the ticket with the new message is shown, so this waits
        // for the send and for the reload after it.
        ASSERT_TRUE(waitUntil([&] { return screen && !screen->isBusy() && chat && senders(chat).size() == 3; }));
    }
    // The total for the test: the failed send and this one. A third would mean that a switch had
    // repeated the request.
    EXPECT_EQ(sent("POST", "/support/tickets/12/messages"), 2);
    // The second attempt must carry the text kept from the first, unchanged and with no other
    // field.
    EXPECT_EQ(service.requestsTo("POST", QStringLiteral("/support/tickets/12/messages")).last().json(), (Json{{"body", "Still waiting"}}));
    EXPECT_TRUE(composer->toPlainText().isEmpty());
    // The last "You" is the added message, sent by the customer because this ticket has no
    // replyKind.
    EXPECT_EQ(senders(chat), (QStringList{"You", "Support", "You"}));
    EXPECT_EQ(titles.size(), 1) << "no other dialog";
    EXPECT_EQ(sent("GET", "/support/tickets"), listLoads) << "the list is not loaded again";
}

// The customer's screen itself, before any chat: its own texts follow, what was typed and chosen stays.
TEST_F(SupportLanguageSwitchTest, TheCustomersFormsFollowTheLanguageInPlace)
{
    service.on("GET", QStringLiteral("/support/tickets"), FakeResponse::json(Json{{"tickets", {{{"id", 12}, {"title", ""}, {"status", "open"}}}}}));
    QPointer<SupportTicketsScreen> screen = start<SupportTicketsScreen>("merchant", SupportTicketsScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->findChild<QWidget*>(QStringLiteral("directSupport")); }));
    test::drainEvents();
    // The named widget wraps the editor, and the keys and the cursor belong to the line edit
    // inside.
    auto* title = screen->findChild<QWidget*>(QStringLiteral("titleField"))->findChild<QLineEdit*>();
    title->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(title, QStringLiteral("Card 44"));
    // Between the start and the end of "Card 44", where the cursor would not land by itself if the
    // text were set again.
    title->setCursorPosition(2);
    // Taken after the typing, as the reading to which the screen must return when the language
    // goes back to Arabic.
    const QStringList arabic = test::shownTexts(screen);
    const qsizetype asked = service.requests().size();
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool english = QLatin1String(to) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(to));
        EXPECT_TRUE(test::readsInNewLanguage(screen, english, arabic));
        // The title editor is held by a plain pointer and lives inside the screen, so the screen
        // must be known to exist before the editor is touched.
        ASSERT_TRUE(screen) << "the same screen";
        EXPECT_EQ(title->text(), QStringLiteral("Card 44"));
        EXPECT_EQ(title->cursorPosition(), 2);
        EXPECT_EQ(title->window()->focusWidget(), title) << "the keyboard stays";
        // Looked up again in each pass, so the check holds whether the label was kept or replaced
        // by the switch.
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("ticketTitle"))->text(), english ? QStringLiteral("Support ticket")
                                                                                          : QStringLiteral("تذكرة دعم"));
        EXPECT_EQ(service.requests().size(), asked) << "nothing is asked again";
    }
}

// The staff desk: a reply typed in a ticket's chat, the language switched, then the header's refresh
// and Send, each answered after a switch.
TEST_F(SupportLanguageSwitchTest, TheStaffChatKeepsItsDeskAndReplyAndEndsItsWorkInTheNewLanguage)
{
    // replyKind is there for conversation(), which makes the added reply come from support instead
    // of the customer.
    const Json claimed{{"id", 32}, {"title", "Card"}, {"claimed", true}, {"status", "pending"}, {"replyKind", "support"}};
    service.on("GET", QStringLiteral("/admin/support/tickets"), FakeResponse::json(Json{{"tickets", {claimed}}}));
    service.on("GET", QStringLiteral("/admin/support/tickets/status-options"),
               FakeResponse::json(Json{{"statuses", {{{"value", "open"}, {"label", "Open"}}}}}));
    service.on("GET", QStringLiteral("/admin/support/tickets/32"), FakeResponse::json(Json{{"ticket", conversation(claimed)}}));
    QPointer<AdminSupportTicketsScreen> desk = start<AdminSupportTicketsScreen>("support", AdminSupportTicketsScreen::routeName);
    ASSERT_TRUE(desk);
    // The desk can be in view before its list has arrived, so the tickets are waited for as well;
    // a row is clicked next.
    ASSERT_TRUE(waitUntil([&] { return desk->currentView() == AdminSupportTicketsScreen::View::desk && !desk->tickets().isEmpty(); }));
    test::drainEvents();
    PelveraCard* row = desk->findChild<PelveraCard*>(QStringLiteral("ticketRow"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(waitUntil([&] { return desk->isChatOpen() && !desk->isOpening() && !desk->isBusy(); }));
    QPointer<support::SupportChatPage> chat = desk->chatPage();
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == chat.data(); }));
    // Opening the ticket reloads the list once; then nothing more comes by itself.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", "/admin/support/tickets") == 2; }));
    test::drainEvents();
    QPointer<QPlainTextEdit> composer = type(chat, QStringLiteral("Still waiting"));
    ASSERT_TRUE(composer);
    // Taken after the reload that follows opening the ticket, so it stands at 2 and later loads
    // are measured from there.
    const qsizetype listLoads = sent("GET", "/admin/support/tickets");
    // Leaves out the count of list loads that the customer's version has, because on this side a
    // refresh loads the list as well. That count is checked separately below.
    const auto kept = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(desk && chat && composer) << "the same desk and chat page";
        EXPECT_EQ(root->findChild<AdminSupportTicketsScreen*>(), desk.data());
        EXPECT_EQ(navigator()->currentPage(), chat.data());
        EXPECT_EQ(composer->toPlainText(), QStringLiteral("Still waiting"));
        EXPECT_EQ(composer->textCursor().position(), 4);
        EXPECT_EQ(composer->window()->focusWidget(), composer.data()) << "the keyboard stays";
    };
    ASSERT_TRUE(switchLanguage("en"));
    kept("in English");
    ASSERT_TRUE(switchLanguage("ar"));
    kept("back in Arabic");
    EXPECT_EQ(sent("GET", "/admin/support/tickets"), listLoads) << "the list is not loaded again";

    // The header's refresh, answered after a switch to English.
    const qsizetype ticketLoads = sent("GET", "/admin/support/tickets/32");
    {
        HeldAnswer held(FakeResponse::json(Json{{"ticket", conversation(claimed)}}));
        service.on("GET", QStringLiteral("/admin/support/tickets/32"), held.handler());
        // The header's own button, whether the header is wide enough to show it or keeps it in its menu.
        press(chat, "action:refresh");
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("en"));
        kept("refresh in flight");
        held.release();
        ASSERT_TRUE(waitUntil([&] { return sent("GET", "/admin/support/tickets/32") == ticketLoads + 1; }));
    }
    // The names are waited for, not just compared, because the answer still has to be shown after
    // it arrives. On failure the names actually shown are printed.
    ASSERT_TRUE(waitUntil([&] { return chat && senders(chat) == QStringList{"Customer", "Support"}; }))
        << senders(chat).join(' ').toStdString();
    // One load beyond the 2 counted before, so 3 in total: the refresh renews the list once and
    // the switch during it adds none.
    EXPECT_EQ(sent("GET", "/admin/support/tickets"), listLoads + 1) << "the refresh's own list";

    // Send, failing after a switch to Arabic: the error in Arabic, the reply kept.
    {
        HeldAnswer held(FakeResponse::json(Json{{"message", "Service down"}}, 500));
        service.on("POST", QStringLiteral("/admin/support/tickets/32/messages"), held.handler());
        press(chat, "sendButton");
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        // The reply was sent in English and fails in Arabic, so the title below must be the Arabic
        // one.
        ASSERT_TRUE(switchLanguage("ar"));
        kept("send in flight");
        held.release();
        // A dialog alone is not enough: the desk must also have finished, since the next step
        // presses Send again.
        ASSERT_TRUE(waitUntil([&] { return !titles.isEmpty() && desk && !desk->isBusy(); }));
    }
    EXPECT_EQ(titles, QStringList{QStringLiteral("تعذر إرسال الرد")});
    EXPECT_EQ(sent("POST", "/admin/support/tickets/32/messages"), 1);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("Still waiting")) << "kept until it is sent";

    // Send again, answered after a switch to English.
    {
        HeldAnswer held(FakeResponse::json(Json{{"message", "Sent"}}));
        service.on("POST", QStringLiteral("/admin/support/tickets/32/messages"), held.handler());
        // In place before the press, so the load that follows the send finds three messages.
        service.on("GET", QStringLiteral("/admin/support/tickets/32"), FakeResponse::json(Json{{"ticket", conversation(claimed, true)}}));
        press(chat, "sendButton");
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("en"));
        held.release();
        // Ends when the added reply is on screen, which shows both that the send finished and that
        // the ticket was loaded again.
        ASSERT_TRUE(waitUntil([&] { return desk && !desk->isBusy() && chat && senders(chat).size() == 3; }));
    }
    EXPECT_EQ(sent("POST", "/admin/support/tickets/32/messages"), 2);
    EXPECT_TRUE(composer->toPlainText().isEmpty());
    // The staff side names the customer instead of saying "You", and the last entry is the reply
    // just sent, from support by way of replyKind.
    EXPECT_EQ(senders(chat), (QStringList{"Customer", "Support", "Support"}));
    EXPECT_EQ(titles.size(), 1) << "no other dialog";
}

// The desk itself: a switch leaves its page, its scroll and the keyboard where they were, and a ticket
// opened from the desk across a switch is told in the new language.
TEST_F(SupportLanguageSwitchTest, TheDeskStaysWhereItWasAndTellsAnOpenedTicketInTheNewLanguage)
{
    Json list = Json::array();
    // Thirty tickets with ids 100 to 129, the even-numbered ones claimed, make the desk long
    // enough to scroll. The contact number gives the rows the copy buttons used below.
    for (int i = 0; i < 30; ++i)
        list.push_back({{"id", 100 + i}, {"title", "Ticket " + std::to_string(i)}, {"claimed", i % 2 == 0}, {"contactWhatsapp", "0599"}});
    service.on("GET", QStringLiteral("/admin/support/tickets"), FakeResponse::json(Json{{"tickets", list}}));
    service.on("GET", QStringLiteral("/admin/support/tickets/status-options"), FakeResponse::json(Json{{"statuses", Json::array()}}));
    QPointer<AdminSupportTicketsScreen> desk = start<AdminSupportTicketsScreen>("support", AdminSupportTicketsScreen::routeName);
    ASSERT_TRUE(desk);
    ASSERT_TRUE(waitUntil([&] { return desk->currentView() == AdminSupportTicketsScreen::View::desk && !desk->tickets().isEmpty(); }));
    test::drainEvents();
    QPointer<QWidget> page = desk->findChild<QWidget*>(QStringLiteral("deskPage"));
    ASSERT_TRUE(page);
    QScrollBar* scroll = page->findChild<QScrollArea*>()->verticalScrollBar();
    // With a maximum above 400 the halfway point is at least 200 away from both ends, so a list
    // that jumped to its top or bottom is noticed.
    ASSERT_TRUE(waitUntil([&] { return scroll->maximum() > 400; }));
    scroll->setValue(scroll->maximum() / 2);
    const int scrolledTo = scroll->value();
    // The fourth copy button, a widget inside a ticket row. If a switch rebuilt the rows, this
    // pointer would turn null and the focus would be lost with it. Fewer than four buttons also
    // give null.
    QPointer<QWidget> copy = page->findChildren<QWidget*>(QStringLiteral("copyNumberButton")).value(3);
    ASSERT_TRUE(copy);
    copy->setFocus(Qt::OtherFocusReason);
    const QStringList arabic = test::shownTexts(page);
    // Read after the list has loaded and the events are drained, so the equal counts below speak
    // for the switches alone.
    const qsizetype asked = service.requests().size();
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(switchLanguage(to));
        EXPECT_TRUE(test::readsInNewLanguage(page, QLatin1String(to) == QLatin1String("en"), arabic));
        // The page and the button must be known to live before the scroll bar and the focus are
        // read.
        ASSERT_TRUE(desk && page && copy) << "the same desk page";
        EXPECT_EQ(scroll->value(), scrolledTo) << "the list stays where it was scrolled to";
        EXPECT_EQ(copy->window()->focusWidget(), copy.data()) << "the keyboard stays";
        EXPECT_EQ(service.requests().size(), asked) << "nothing is asked again";
    }

    // The loop above ended in Arabic, so the ticket is created in Arabic and the switch to English
    // falls while its request is held.
    press(page, "createButton");
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() && navigator()->currentPage()->objectName() == "createPage"; }));
    QWidget* form = navigator()->currentPage();
    // Both names belong to wrappers around a line edit, so the keys go to the editor inside. The
    // details field is handled apart because its editor holds plain text of several lines.
    for (const auto& [field, text] : {std::pair{"whatsappField", "0599123456"}, std::pair{"titleField", "Card stuck"}})
        QTest::keyClicks(form->findChild<QWidget*>(QLatin1String(field))->findChild<QLineEdit*>(), QString::fromLatin1(text));
    QTest::keyClicks(form->findChild<QWidget*>(QStringLiteral("detailsField"))->findChild<QPlainTextEdit*>(), QStringLiteral("It was charged twice"));
    HeldAnswer held(FakeResponse::json(Json{{"ticket", {{"id", 200}}}}));
    // Shares its path with the list but has another method, so the list's own GET answer is left
    // as it is.
    service.on("POST", QStringLiteral("/admin/support/tickets"), held.handler());
    press(form, "openButton");
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    ASSERT_TRUE(switchLanguage("en"));
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !titles.isEmpty() && desk && !desk->isBusy(); }));
    // The form was sent in Arabic, so an English title shows that the wording is chosen when the
    // answer comes, not when the button is pressed.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Ticket opened")});
    // The switch during the request must not send the form a second time, which would open another
    // ticket.
    EXPECT_EQ(service.requestsTo("POST", QStringLiteral("/admin/support/tickets")).size(), 1);
}

} // namespace
} // namespace pelvora
