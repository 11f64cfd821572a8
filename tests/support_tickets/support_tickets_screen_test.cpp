// The customer's support screen over the fake service: a guest opens a ticket, proves the number
// and chats; the form's checks; late answers for a ticket no longer open; realtime notices and the
// periodic refresh; attachments going up as multipart and coming down to the file saver.
#include "app/support/support_tickets_screen.h"

#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/file_saver.h"
#include "app/platform/file_selector.h"
#include "app/support/support_attachments.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_ticket_records.h"
#include "app/support/support_widgets.h"

#include "signin/screen_fixture.h"
#include "support_tickets/shell_chrome_stand_in.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using support::textOr;

// Drives the support screen by clicking and typing into widgets found by object name, with a fake
// server answering, and checks both what is shown and the exact requests sent. The tests register
// answers before the step that needs them, then wait on state such as isBusy or isTicketLoading
// before asserting. server->clear() empties the request log but keeps the registered answers.
// Several tests share this ticket: attachment 3 hangs on a message, while attachment 4 belongs to
// the ticket itself and so gets its own timeline entry.
const Json verifiedTicket{
    {"id", 12},
    {"title", "Card not charged"},
    {"status", "open"},
    {"statusLabel", "Open"},
    {"messages",
     {{{"senderKind", "customer"}, {"body", "My card was not charged"}, {"createdAt", "2026-12-18T10:00:00"},
       {"readAt", "2026-12-18T10:05:00"}},
      {{"senderKind", "support"}, {"displayName", "Rana"}, {"body", "We are checking it"},
       {"createdAt", "2026-12-18T10:06:00"},
       {"attachments", {{{"id", 3}, {"name", "receipt.pdf"}, {"mimeType", "application/pdf"}, {"sizeBytes", 1536}}}}}}},
    {"statusEvents", {{{"toStatusLabel", "In progress"}, {"actorDisplayName", "Rana"}, {"createdAt", "2026-12-18T10:05:30"}}}},
    {"attachments",
     {{{"id", 4}, {"name", "photo.png"}, {"mimeType", "image/png"}, {"uploaderKind", "customer"}, {"sizeBytes", 2048},
       {"createdAt", "2026-12-18T10:01:00"}}}},
};

// Holds the route set-up and the widget helpers the tests share. The expected texts are Arabic
// unless a subclass picks another language before SetUp.
class SupportTicketsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        // Without a "tracking" argument the missing value converts to false, so openScreen() with
        // no arguments starts on the new-ticket form.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == SupportTicketsScreen::routeName)
                return new SupportTicketsScreen(arguments.value(QStringLiteral("tracking")).toBool());
            return nullptr;
        };
        ScreenTest::SetUp();
        // Registered here, before a test can open the screen, so that the contact details have an
        // answer in each test.
        server->on("GET", "/app/contact-info", FakeResponse::json({{"contact", {{"supportWhatsapp", "+970 599 111 222"}}}}));
    }
    bool showsShellActions(QWidget* screen)
    {
        return test::ShellChromeStandIn::shows(screen->findChild<PageScaffold*>(QStringLiteral("supportPage")));
    }
    test::ShellChromeStandIn chrome;

    // Returns once the first load is over, so answers the screen needs while loading, such as the
    // ticket list of a signed-in user, must be registered before this call.
    SupportTicketsScreen* openScreen(const QVariantMap& arguments = {})
    {
        open(SupportTicketsScreen::routeName, arguments);
        auto* screen = qobject_cast<SupportTicketsScreen*>(navigator->currentPage());
        EXPECT_TRUE(screen);
        waitUntil([&] { return !screen->isLoading(); });
        test::drainEvents(); // widgets put into a shown layout appear from the event loop
        return screen;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the field's name is
    // printed to show which lookup went wrong.
    static void setField(QWidget* screen, const QString& name, const QString& value)
    {
        auto* field = screen->findChild<support::SupportField*>(name);
        ASSERT_TRUE(field) << qPrintable(name);
        field->setText(value);
    }
    static void press(QWidget* screen, const QString& button)
    {
        auto* widget = screen->findChild<QWidget*>(button);
        ASSERT_TRUE(widget) << qPrintable(button);
        click(widget);
    }
    void shoot(const QString& name) { test::saveScreenshot(window.get(), name); }
    // Null while another page is on top. Look the page up again after opening or closing a chat
    // instead of keeping the pointer.
    support::SupportChatPage* chatPage() { return qobject_cast<support::SupportChatPage*>(navigator->currentPage()); }
    // Lists entries as kind:objectName in child order, which is how the tests see both the
    // sequence and the side an entry stands on. Direct children without a timelineKind property,
    // such as a notice, are skipped, and widgets nested inside an entry are not searched.
    QStringList timelineKinds()
    {
        QStringList kinds;
        if (auto* page = chatPage())
            for (QWidget* entry : page->findChild<QWidget*>(QStringLiteral("timelineContent"))->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (entry->property("timelineKind").isValid())
                    kinds << entry->property("timelineKind").toString() + QLatin1Char(':') + entry->objectName();
        return kinds;
    }
};

TEST_F(SupportTicketsScreenTest, GuestOpensATicketProvesTheNumberAndChats)
{
    // The ticketId in this reply is what leads to the code step, and the later paths under
    // /support/tickets/12 are built from it.
    server->on("POST", "/support/tickets", FakeResponse::json({{"ticketId", 12}, {"whatsapp", "970599123456"}}));
    server->on("POST", "/support/tickets/12/verify",
               FakeResponse::json({{"accessToken", "guest-token"}, {"ticket", verifiedTicket}, {"message", "Welcome"}}));
    server->on("GET", "/support/tickets/12", FakeResponse::json({{"ticket", verifiedTicket}}));
    server->on("POST", "/support/tickets/12/messages", FakeResponse::json(Json::object()));
    SupportTicketsScreen* screen = openScreen();
    EXPECT_EQ(screen->currentView(), SupportTicketsScreen::View::entry);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("directSupport"))->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("nameField"))->isVisible());
    // A guest gets no bell, quick logout or side menu.
    EXPECT_FALSE(showsShellActions(screen));
    shoot(QStringLiteral("support_intake_ar"));

    // The blanks around the name and title are deliberate: the request below must carry them
    // trimmed, while the field itself keeps them.
    setField(screen, QStringLiteral("nameField"), QStringLiteral(" Sara "));
    setField(screen, QStringLiteral("whatsappField"), QStringLiteral("0599 123 456"));
    setField(screen, QStringLiteral("titleField"), QStringLiteral(" Card not charged "));
    setField(screen, QStringLiteral("detailsField"), QStringLiteral("Call me after 5"));
    press(screen, QStringLiteral("startButton"));
    // The view and the busy flag are waited for together, because the next press needs the code
    // step shown and the previous request finished.
    waitUntil([&] { return screen->currentView() == SupportTicketsScreen::View::otp && !screen->isBusy(); });
    const QList<test::FakeRequest> created = server->requestsTo("POST", "/support/tickets");
    ASSERT_EQ(created.size(), 1);
    // The number goes out as typed, inner blanks included, with the country code in a field of its
    // own; nothing is normalised on this side.
    EXPECT_EQ(created[0].json(), (Json{{"name", "Sara"}, {"whatsapp", "0599 123 456"}, {"countryCode", "970"},
                                       {"title", "Card not charged"}, {"details", "Call me after 5"}}));
    // A ticket token exists only after the code is verified, so the request that creates the
    // ticket has none to send.
    EXPECT_FALSE(created[0].hasHeader("X-Support-Ticket-Token"));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs.last().message, QStringLiteral("تم إرسال الرمز."));
    // A normal build never shows a code the service reveals.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("debugCodeLine"))->isVisible());

    // Two characters are refused on the spot. The dialog count goes to 2 because the "code sent"
    // message was the first, and no verify request may be logged.
    setField(screen, QStringLiteral("otpField"), QStringLiteral("12"));
    press(screen, QStringLiteral("verifyButton"));
    expectDialogs(2);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("أدخل رمز التحقق."));
    EXPECT_TRUE(server->requestsTo("POST", "/support/tickets/12/verify").isEmpty());

    // The blanks around the code are cut before it is sent, as the body "4321" shows.
    setField(screen, QStringLiteral("otpField"), QStringLiteral(" 4321 "));
    press(screen, QStringLiteral("verifyButton"));
    // Verifying opens the chat page on top of the screen, so the screen's own flag, the page and
    // the end of the request are awaited together.
    waitUntil([&] { return screen->isChatOpen() && chatPage() && !screen->isBusy(); });
    EXPECT_EQ(server->requestsTo("POST", "/support/tickets/12/verify")[0].json(), (Json{{"otpCode", "4321"}}));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Welcome"));
    // This token is the guest's access to the ticket from here on: both requests made after
    // sending a message must carry it.
    EXPECT_EQ(screen->accessToken(), QStringLiteral("guest-token"));
    EXPECT_TRUE(screen->isChatTimerActive());
    // Two messages, one status change and one ticket attachment, newest at the bottom, each on its side.
    EXPECT_EQ(timelineKinds(), (QStringList{"message:ownMessage", "attachment:ownAttachment", "status:statusEvent",
                                            "message:otherMessage"}));
    support::SupportChatPage* page = chatPage();
    // The subtitle joins the ticket id with statusLabel, "Open", and not with the raw status
    // "open".
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("chatSubtitle"))->property("fullText").toString(), QStringLiteral("#12 - Open"));
    QList<QLabel*> statuses = page->findChildren<QLabel*>(QStringLiteral("messageStatus"));
    // Two labels for four timeline entries: the messages have a status line, the ticket attachment
    // and the status change do not.
    ASSERT_EQ(statuses.size(), 2);
    // The customer's own message has a readAt, so its line gives the read mark; the support
    // message shows its createdAt instead.
    EXPECT_EQ(statuses[0]->text(), QStringLiteral("تمت القراءة"));
    EXPECT_EQ(statuses[1]->text(), QStringLiteral("2026-12-18T10:06:00"));
    EXPECT_EQ(page->findChildren<QLabel*>(QStringLiteral("messageSender"))[1]->text(), QStringLiteral("Rana"));
    shoot(QStringLiteral("support_chat_ar"));

    auto* send = page->findChild<QAbstractButton*>(QStringLiteral("sendButton"));
    auto* composer = page->findChild<QPlainTextEdit*>(QStringLiteral("composerField"));
    // Blank text counts as empty, so the button stays disabled and no message of blanks can be
    // sent.
    composer->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled());
    composer->setPlainText(QStringLiteral("  Thanks  "));
    ASSERT_TRUE(send->isEnabled());
    // Drops the requests made while opening the chat. Otherwise the wait below could be met by an
    // earlier GET of the ticket rather than by the reload that follows the send.
    server->clear();
    click(send);
    waitUntil([&] { return !screen->isBusy() && !server->requestsTo("GET", "/support/tickets/12").isEmpty(); });
    const QList<test::FakeRequest> sent = server->requestsTo("POST", "/support/tickets/12/messages");
    ASSERT_EQ(sent.size(), 1);
    // The body is trimmed too: "  Thanks  " goes out as "Thanks".
    EXPECT_EQ(sent[0].json(), (Json{{"body", "Thanks"}}));
    EXPECT_EQ(sent[0].header("X-Support-Ticket-Token"), "guest-token");
    EXPECT_EQ(server->requestsTo("GET", "/support/tickets/12")[0].header("X-Support-Ticket-Token"), "guest-token");
    // The composer is emptied once the message has been accepted, ready for the next one.
    EXPECT_TRUE(composer->toPlainText().isEmpty());

    // Closing the chat forgets the ticket and its token; the form keeps what was typed.
    click(page->findChild<QWidget*>(QStringLiteral("chatBackButton")));
    // Closing the page is noticed from the event loop, so the state is checked only after
    // isChatOpen turns false.
    waitUntil([&] { return !screen->isChatOpen(); });
    EXPECT_FALSE(screen->ticket().has_value());
    EXPECT_TRUE(screen->accessToken().isEmpty());
    EXPECT_FALSE(screen->isChatTimerActive());
    // The blanks typed at the start are still there, which shows that trimming touched the request
    // and not the field.
    EXPECT_EQ(screen->findChild<support::SupportField*>(QStringLiteral("titleField"))->text(), QStringLiteral(" Card not charged "));
}

// One screen is reused for the whole table, so a refused attempt must leave the form usable for
// the next row.
TEST_F(SupportTicketsScreenTest, TheFormsCheckLengthsOfTheTrimmedTextBeforeAnyRequest)
{
    struct Case {
        const char* title;
        const char* details;
        const char* name;
        const char* whatsapp;
        const char* refusal; // none: the request goes out
    };
    // The rows sit on either side of the limits: title 3, details 4, name 2 and number 8
    // characters. " ab " is four characters long but two after trimming, so it fails, while "abc"
    // passes. The number is measured in characters, not digits.
    const Case cases[] = {
        {" ab ", "abcd", "Sa", "12345678", "أدخل عنوان التذكرة وتفاصيل التواصل بوضوح."},
        {"abc", "abc", "Sa", "12345678", "أدخل عنوان التذكرة وتفاصيل التواصل بوضوح."},
        {"abc", "abcd", "S", "12345678", "أدخل الاسم ورقم واتساب للتواصل."},
        {"abc", "abcd", "Sa", "1234567", "أدخل الاسم ورقم واتساب للتواصل."},
        // Eight characters with a "+" and a blank pass, although they hold six digits.
        {"abc", "abcd", "Sa", "+970 123", nullptr},
    };
    // The accepted row gets a reply with a message but no ticket id, so it ends in one dialog,
    // just as the refused rows do, and the loop can expect one in both cases.
    server->on("POST", "/support/tickets", FakeResponse::json({{"message", "No ticket"}}));
    SupportTicketsScreen* screen = openScreen();
    for (const Case& c : cases) {
        // Dialogs and the request log are emptied for each row, because the checks below use index
        // 0 and exact counts.
        dialogs.clear();
        server->clear();
        setField(screen, QStringLiteral("titleField"), QString::fromUtf8(c.title));
        setField(screen, QStringLiteral("detailsField"), QString::fromUtf8(c.details));
        setField(screen, QStringLiteral("nameField"), QString::fromUtf8(c.name));
        setField(screen, QStringLiteral("whatsappField"), QString::fromUtf8(c.whatsapp));
        press(screen, QStringLiteral("startButton"));
        expectDialogs(1);
        waitUntil([&] { return !screen->isBusy(); });
        EXPECT_EQ(dialogs[0].message, c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("No ticket")) << c.title;
        // A refusal must come before the network: zero requests for the refused rows, exactly one
        // for the row that passes.
        EXPECT_EQ(server->requestsTo("POST", "/support/tickets").size(), c.refusal ? 0 : 1) << c.title;
        // A reply without a ticket id leaves the entry view.
        EXPECT_EQ(screen->currentView(), SupportTicketsScreen::View::entry);
    }

    // Tracking needs eight characters; the code request clears the verified-number list.
    dialogs.clear();
    click(screen->findChild<support::SegmentedChoice*>(QStringLiteral("modeSwitch"))->button(QStringLiteral("track")));
    EXPECT_TRUE(screen->isTracking());
    // The number left by the last row survives the switch to tracking, so a customer need not type
    // it again.
    EXPECT_EQ(screen->findChild<support::SupportField*>(QStringLiteral("whatsappField"))->text(), QStringLiteral("+970 123"));
    // Seven characters, one short of the limit, are refused with the tracking form's own message.
    setField(screen, QStringLiteral("whatsappField"), QStringLiteral("1234567"));
    press(screen, QStringLiteral("trackButton"));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("أدخل رقم واتساب الذي تم فتح التذاكر عليه."));
}

TEST_F(SupportTicketsScreenTest, DuplicatesSwitchToTrackingAndPhoneAccessListsTheNumbersTickets)
{
    // The duplicate answer does carry a ticket id, but duplicateTicket takes precedence: the
    // screen goes to tracking and not to the code step.
    server->on("POST", "/support/tickets", FakeResponse::json({{"duplicateTicket", true}, {"ticketId", 5}}));
    server->on("POST", "/support/tickets/request-phone-access",
               FakeResponse::json({{"whatsapp", "970599123456"}, {"debugOtpCode", "9999"}}));
    // Two special records: a title of one blank, which must show the default title, and a ticket
    // without an accessToken, which must be listed but not open.
    server->on("POST", "/support/tickets/verify-phone-access",
               FakeResponse::json({{"tickets", {{{"id", 5}, {"title", " "}, {"status", "open"}, {"accessToken", "t5"}},
                                                {{"id", 6}, {"title", "No token"}}}}}));
    server->on("GET", "/support/tickets/5", FakeResponse::json({{"ticket", {{"id", 5}, {"title", "Five"}}}}));
    SupportTicketsScreen* screen = openScreen();
    setField(screen, QStringLiteral("nameField"), QStringLiteral("Sara"));
    setField(screen, QStringLiteral("whatsappField"), QStringLiteral("0599123456"));
    setField(screen, QStringLiteral("titleField"), QStringLiteral("Again"));
    setField(screen, QStringLiteral("detailsField"), QStringLiteral("Same problem"));
    press(screen, QStringLiteral("startButton"));
    waitUntil([&] { return screen->isTracking() && !screen->isBusy(); });
    // Without a test code there is no code step: the number stays typed in the tracking form.
    EXPECT_EQ(screen->currentView(), SupportTicketsScreen::View::entry);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("لديك تذكرة قائمة. تابع نفس التذكرة برقم واتساب و OTP."));

    press(screen, QStringLiteral("trackButton"));
    // The code view serves tracking as well; which verify address is called depends on how the
    // view was reached.
    waitUntil([&] { return screen->currentView() == SupportTicketsScreen::View::otp && !screen->isBusy(); });
    EXPECT_EQ(server->requestsTo("POST", "/support/tickets/request-phone-access")[0].json(),
              (Json{{"whatsapp", "0599123456"}, {"countryCode", "970"}}));
    setField(screen, QStringLiteral("otpField"), QStringLiteral("9999"));
    press(screen, QStringLiteral("verifyButton"));
    // Proving a number leads back to the entry view with its list of tickets and opens no chat by
    // itself.
    waitUntil([&] { return screen->currentView() == SupportTicketsScreen::View::entry && !screen->isBusy(); });
    // The number is sent here as "+970 599123456", although the code request above carried the
    // typed "0599123456".
    EXPECT_EQ(server->requestsTo("POST", "/support/tickets/verify-phone-access")[0].json(),
              (Json{{"whatsapp", "+970 599123456"}, {"otpCode", "9999"}, {"countryCode", "970"}}));
    ASSERT_EQ(screen->phoneTickets().size(), 2);
    const QList<PelveraCard*> tiles = screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"));
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->findChild<QLabel*>(QStringLiteral("ticketTitle"))->text(), QStringLiteral("تذكرة دعم"));
    shoot(QStringLiteral("support_verified_tickets_ar"));

    // A ticket of the list without its token does not open.
    dialogs.clear();
    // Tile 1 is ticket 6, the record without a token; the refusal is a dialog, and the chat stays
    // closed.
    click(tiles[1]);
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("تعذر فتح التذكرة، أعد التحقق من الرقم."));
    EXPECT_FALSE(screen->isChatOpen());

    click(tiles[0]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });
    // The token comes from the list record, so each ticket of a proved number is fetched with its
    // own.
    EXPECT_EQ(server->requestsTo("GET", "/support/tickets/5")[0].header("X-Support-Ticket-Token"), "t5");
    // The fetched record has replaced the list's one, whose title was blank.
    EXPECT_EQ(textOr(*screen->ticket(), "title"), QStringLiteral("Five"));

    // Asking for a new tracking code forgets the verified list until the number is proved again.
    navigator->pop();
    // Popping the route directly must end the chat just as the page's own back button does.
    waitUntil([&] { return !screen->isChatOpen(); });
    press(screen, QStringLiteral("trackButton"));
    waitUntil([&] { return screen->currentView() == SupportTicketsScreen::View::otp && !screen->isBusy(); });
    EXPECT_TRUE(screen->phoneTickets().isEmpty());
}

// Opens ticket 1 with its answer held back, leaves it, opens ticket 2 and only then lets the first
// answer through.
TEST_F(SupportTicketsScreenTest, AnAnswerForATicketNoLongerOpenIsDropped)
{
    // Full time limits: the held answer arrives late, it does not time out.
    TimeLimits::setScaleForTesting(1.0);
    signIn(Json{{"id", 7}, {"username", "sam"}, {"fullName", "Sam Saleh"}, {"whatsapp", "970599123456"}});
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", {{{"id", 1}, {"title", "First"}}, {{"id", 2}, {"title", "Second"}}}}}));
    // HeldAnswer keeps the reply back until deliver() is called, and arrived() tells that the
    // request has reached the server.
    HeldAnswer first(FakeResponse::json({{"ticket", {{"id", 1}, {"title", "First, full"}}}}));
    server->on("GET", "/support/tickets/1", first.handler());
    server->on("GET", "/support/tickets/2", FakeResponse::json({{"ticket", {{"id", 2}, {"title", "Second, full"}}}}));
    SupportTicketsScreen* screen = openScreen();
    // Signed in: no name or number in the new-ticket form, but the profile is put in its fields.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("nameField"))->isVisible());
    // The counterpart of the guest case: with a session the page does show the shell actions.
    EXPECT_TRUE(showsShellActions(screen));
    EXPECT_EQ(screen->findChild<support::SupportField*>(QStringLiteral("whatsappField"))->text(), QStringLiteral("+970 599123456"));
    QList<PelveraCard*> tiles = screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"));
    ASSERT_EQ(tiles.size(), 2);

    click(tiles[0]);
    // Waiting for arrived() makes sure that the fetch is really under way before the chat is left.
    waitUntil([&] { return first.arrived() && screen->isChatOpen(); });
    // Until the fetch answers, the chat works from the list record: title "First", no timeline
    // entries, and a notice in their place.
    EXPECT_EQ(textOr(*screen->ticket(), "title"), QStringLiteral("First"));
    EXPECT_TRUE(screen->isTicketLoading());
    EXPECT_EQ(timelineKinds(), QStringList());
    EXPECT_TRUE(chatPage()->findChild<QLabel*>(QStringLiteral("timelineNotice")));
    navigator->pop();
    waitUntil([&] { return !screen->isChatOpen(); });

    // The tiles are looked up again after the chat has closed instead of trusting the pointers
    // taken before it.
    tiles = screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"));
    click(tiles[1]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });
    EXPECT_EQ(textOr(*screen->ticket(), "title"), QStringLiteral("Second, full"));
    // The late answer must change neither the record nor the loading flag of ticket 2. Applying it
    // by arrival alone would put "First, full" into the open chat.
    deliver(first, QStringLiteral("/support/tickets/1"));
    EXPECT_EQ(textOr(*screen->ticket(), "title"), QStringLiteral("Second, full"));
    EXPECT_FALSE(screen->isTicketLoading());
    // A signed-in user reads tickets through the session, so the guest's token header is absent.
    EXPECT_FALSE(server->requestsTo("GET", "/support/tickets/2")[0].hasHeader("X-Support-Ticket-Token"));
}

// Request counts stand in for refreshes: one counter for the open ticket, one for the account's
// list.
TEST_F(SupportTicketsScreenTest, NoticesAndTheTimerRefreshOnlyTheOpenTicket)
{
    signIn();
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", {{{"id", 5}, {"title", "Five"}}}}}));
    server->on("GET", "/support/tickets/5", FakeResponse::json({{"ticket", {{"id", 5}, {"title", "Five"}}}}));
    SupportTicketsScreen* screen = openScreen();
    const auto fetches = [&] { return server->requestsTo("GET", "/support/tickets/5").size(); };
    const auto lists = [&] { return server->requestsTo("GET", "/support/tickets").size(); };

    // No ticket open: a support notice reloads the account's list; another kind does nothing.
    const qsizetype listed = lists();
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "wallet_topup"}});
    // This notice has no ticket id, yet its type is enough to reload the list while no chat is
    // open.
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_reply"}});
    // The list must grow by one although two notices were sent. The same figure is checked again
    // further down, where a late second reload would show.
    waitUntil([&] { return lists() == listed + 1; });

    click(screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"))[0]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });
    ASSERT_EQ(fetches(), 1);
    // Ticket 6 is not the open one, so this notice must cause no fetch. The next one has an
    // unrelated type, but "5:reply" yields the id 5 and does refresh.
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "support_ticket_message"}, {"ticketId", "6"}});
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "anything"}, {"sourceId", "5:reply"}});
    waitUntil([&] { return fetches() == 2; });
    // The wait above ends at the second fetch; draining the loop gives an unwanted third one the
    // chance to appear before the count is checked.
    test::drainEvents();
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(lists(), listed + 1);
    // The refetched ticket holds no messages, so a refresh alone must not raise the new-message
    // mark.
    EXPECT_FALSE(screen->hasNewMessage());

    // The clock is moved by hand. At 59 seconds nothing may happen, and the sixtieth brings the
    // third fetch, which fixes the period at one minute.
    Clock::advance(std::chrono::seconds(59));
    test::drainEvents();
    EXPECT_EQ(fetches(), 2);
    Clock::advance(std::chrono::seconds(1));
    waitUntil([&] { return fetches() == 3; });
}

// Covers four paths in turn: a cancelled choice, an upload, a download to the saver and an image
// shown in the viewer.
TEST_F(SupportTicketsScreenTest, AttachmentsGoUpAsOneFilePartAndComeDownToTheSaver)
{
    signIn();
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", {{{"id", 12}, {"title", "Twelve"}}}}}));
    server->on("GET", "/support/tickets/12", FakeResponse::json({{"ticket", verifiedTicket}}));
    server->on("POST", "/support/tickets/12/attachments", FakeResponse::json(Json::object()));
    server->on("GET", "/support/tickets/12/attachments/3", FakeResponse::bytes("%PDF-1.4 receipt", "application/pdf"));
    SupportTicketsScreen* screen = openScreen();
    click(screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"))[0]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });

    // A cancelled picker does nothing.
    click(chatPage()->findChild<QWidget*>(QStringLiteral("attachButton")));
    // No file has been given to the fake selector yet, so its answer stands for a cancelled
    // choice.
    waitUntil([&] { return fakes.fileSelector->requests.size() == 1; });
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("POST", "/support/tickets/12/attachments").isEmpty());
    // The order counts too, since the whole list of extensions is compared.
    EXPECT_EQ(fakes.fileSelector->requests[0], (QStringList{"jpg", "jpeg", "png", "webp", "pdf", "txt"}));

    // From here on the selector returns this file. Its third field is left empty, and the uploaded
    // part must still be marked image/png.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("shot.png"), QByteArray("\x89PNG-bytes"), {}};
    // Clearing the log makes the GET awaited below the reload after the upload, not the fetch that
    // opened the chat.
    server->clear();
    click(chatPage()->findChild<QWidget*>(QStringLiteral("attachButton")));
    waitUntil([&] { return !server->requestsTo("GET", "/support/tickets/12").isEmpty() && !screen->isBusy(); });
    const QList<test::FakeRequest> uploads = server->requestsTo("POST", "/support/tickets/12/attachments");
    ASSERT_EQ(uploads.size(), 1);
    ASSERT_EQ(uploads[0].parts.size(), 1);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    EXPECT_EQ(uploads[0].parts[0].fileName, "shot.png");
    EXPECT_EQ(uploads[0].parts[0].contentType, "image/png");
    EXPECT_EQ(uploads[0].parts[0].content, QByteArray("\x89PNG-bytes"));

    dialogs.clear();
    // The attachment tiles share one object name, so the right one is found through the text of
    // its name label.
    QWidget* receipt = nullptr;
    for (QWidget* tile : chatPage()->findChildren<QWidget*>(QStringLiteral("attachmentTile")))
        if (tile->findChild<QLabel*>(QStringLiteral("attachmentName"))->text() == QLatin1String("receipt.pdf"))
            receipt = tile;
    ASSERT_TRUE(receipt);
    // 1536 bytes are 1.5 KB. The characters U+2068 and U+2069 isolate the size, so that its digits
    // and Latin unit keep their order inside the Arabic line.
    EXPECT_EQ(receipt->findChild<QLabel*>(QStringLiteral("attachmentDetail"))->text(), QStringLiteral("فتح أو تحميل - \u20681.5 KB\u2069"));
    click(receipt);
    waitUntil([&] { return fakes.fileSaver->saves.size() == 1 && !screen->isBusy(); });
    // The saver gets the base name and the extension separately, so "receipt.pdf" arrives as
    // "receipt" and "pdf".
    EXPECT_EQ(fakes.fileSaver->saves[0].name, QStringLiteral("receipt"));
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, QStringLiteral("pdf"));
    EXPECT_EQ(fakes.fileSaver->saves[0].mimeType, QString(platform::MimeType::pdf));
    EXPECT_EQ(fakes.fileSaver->saves[0].bytes, QByteArray("%PDF-1.4 receipt"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("تم تجهيز الملف للفتح أو التحميل من جهازك."));

    // An image opens in the zoomable viewer instead, with the token of the ticket.
    QImage picture(40, 30, QImage::Format_RGB32);
    // A real PNG is encoded because the viewer has to decode it; the made-up bytes used for the
    // upload would not do.
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    server->on("GET", "/support/tickets/12/attachments/4", FakeResponse::bytes(png, "image/png"));
    dialogs.clear();
    qreal zoomed = 0;
    // Must be set before the click that opens the dialog. The step reads the zoom while the viewer
    // exists and then closes the dialog, which the test needs in order to go on.
    steps = {[&zoomed](QDialog* dialog) {
        auto* viewer = dialog->findChild<support::ZoomableImageView*>();
        ASSERT_TRUE(viewer);
        // 9 is meant to lie above the limit: setZoom has to clamp it, and the check below expects
        // exactly maxZoom.
        viewer->setZoom(9);
        zoomed = viewer->zoom();
        pressButton(dialog, QStringLiteral("closeButton"));
    }};
    for (QWidget* tile : chatPage()->findChildren<QWidget*>(QStringLiteral("attachmentTile")))
        if (tile->findChild<QLabel*>(QStringLiteral("attachmentName"))->text() == QLatin1String("photo.png"))
            click(tile);
    waitUntil([&] { return dialogs.size() == 1 && !screen->isBusy(); });
    EXPECT_EQ(dialogs[0].name, QStringLiteral("imageViewer"));
    EXPECT_EQ(zoomed, support::ZoomableImageView::maxZoom);
    // Still the one save from the receipt: viewing an image writes nothing through the saver.
    EXPECT_EQ(fakes.fileSaver->saves.size(), 1);
}

// The screen closes while an attachment download waits for its headers (the keyring read of the
// session token held); the download goes on past that wait without the screen, and its try then
// runs out, which moves it on to the next API address and past the last one.
TEST_F(SupportTicketsScreenTest, ADownloadOutlivesTheScreenThatStartedIt)
{
    signIn();
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", {{{"id", 12}, {"title", "Twelve"}}}}}));
    server->on("GET", "/support/tickets/12", FakeResponse::json({{"ticket", verifiedTicket}}));
    // Holding the answer as well gives the test two separate stops: one before the request leaves
    // and one before its reply.
    HeldAnswer download(FakeResponse::bytes("%PDF-1.4 receipt", "application/pdf"));
    server->on("GET", "/support/tickets/12/attachments/3", download.handler());
    SupportTicketsScreen* screen = openScreen();
    click(screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"))[0]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });
    QWidget* receipt = nullptr;
    for (QWidget* tile : chatPage()->findChildren<QWidget*>(QStringLiteral("attachmentTile")))
        if (tile->findChild<QLabel*>(QStringLiteral("attachmentName"))->text() == QLatin1String("receipt.pdf"))
            receipt = tile;
    ASSERT_TRUE(receipt);

    SessionStore::resetMemoryForTesting(); // the headers read the token from the keyring again
    // Reads of the fake secure storage wait on this event, which stops the download while it is
    // still building its headers.
    const auto keyring = std::make_shared<detail::Event>();
    fakes.secureStorage->holdReads = keyring;
    // Taken before the click, so that a higher count proves the download itself has begun its
    // read.
    const int reads = fakes.secureStorage->readCount;
    click(receipt);
    waitUntil([&] { return screen->isBusy() && fakes.secureStorage->readCount > reads; });
    // A QPointer turns null when its widget is destroyed, so it can be tested after the screen is
    // gone; the plain pointer cannot.
    const QPointer<QWidget> page(screen);
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/elsewhere"));
    ASSERT_TRUE(waitUntilGone(page));

    // The hold is removed first so that later reads pass straight through; the local shared
    // pointer keeps the event alive for fire(), which releases the waiting read.
    fakes.secureStorage->holdReads.reset();
    keyring->fire();
    // The request reaches the server although its screen no longer exists, so everything the
    // download uses from here on must not depend on the screen.
    waitUntil([&] { return download.arrived(); });
    // Moves the clock by the length of one try, so the waiting attempt runs out before its answer
    // is delivered.
    Clock::advance(TimeLimits::fallbackTry());
    test::drainEvents();
    deliver(download, QStringLiteral("/support/tickets/12/attachments/3"));
    // No message and no saved file: without its screen the download has to end silently.
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
}

TEST_F(SupportTicketsScreenTest, AnAnswerAfterTheScreenWasLeftIsDropped)
{
    // Full time limits: the held answer arrives late, it does not time out.
    TimeLimits::setScaleForTesting(1.0);
    // A reply with a ticket id would normally lead to the code step and a "code sent" dialog, so a
    // stray dialog would reveal that the answer was still handled.
    HeldAnswer created(FakeResponse::json({{"ticketId", 12}}));
    server->on("POST", "/support/tickets", created.handler());
    SupportTicketsScreen* screen = openScreen();
    setField(screen, QStringLiteral("nameField"), QStringLiteral("Sara"));
    setField(screen, QStringLiteral("whatsappField"), QStringLiteral("0599123456"));
    setField(screen, QStringLiteral("titleField"), QStringLiteral("Help me"));
    setField(screen, QStringLiteral("detailsField"), QStringLiteral("Details"));
    press(screen, QStringLiteral("startButton"));
    // Leaving before the request has arrived would test a different case, so the test waits for it
    // first.
    waitUntil([&] { return created.arrived(); });
    const QPointer<QWidget> page(screen);
    navigator->pushReplacement(QStringLiteral("/elsewhere"));
    // The screen must be destroyed, not merely hidden, before the answer is let through.
    ASSERT_TRUE(waitUntilGone(page));
    deliver(created, QStringLiteral("/support/tickets"));
    EXPECT_TRUE(dialogs.isEmpty());
}

// Runs the same fixture in English, for texts whose wording depends on the language.
class SupportTicketsScreenEnglishTest : public SupportTicketsScreenTest {
protected:
    void SetUp() override
    {
        // Chosen before the base SetUp, so that the language is already in place while the fixture
        // is being built.
        language = QStringLiteral("en");
        SupportTicketsScreenTest::SetUp();
    }
};

TEST_F(SupportTicketsScreenEnglishTest, TheSignedInUsersListAndChatReadInEnglish)
{
    // This profile has no whatsapp number, unlike the one in the late-answer test.
    signIn(Json{{"id", 7}, {"username", "sam"}, {"fullName", "Sam Saleh"}});
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", {{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}}}}}));
    server->on("GET", "/support/tickets/12", FakeResponse::json({{"ticket", verifiedTicket}}));
    SupportTicketsScreen* screen = openScreen();
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("ownTicketsHeading"))->isVisible());
    // The list record has no statusLabel, so the tile falls back to the raw status "open".
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("ticketStatus"))->text(), QStringLiteral("open"));
    shoot(QStringLiteral("support_intake_en"));
    click(screen->findChildren<PelveraCard*>(QStringLiteral("ticketTile"))[0]);
    waitUntil([&] { return screen->isChatOpen() && !screen->isTicketLoading(); });
    EXPECT_EQ(chatPage()->findChildren<QLabel*>(QStringLiteral("messageStatus"))[0]->text(), QStringLiteral("Read"));
    // The sentence is filled from toStatusLabel and actorDisplayName, both wrapped in isolates
    // because service text may run in the other direction.
    EXPECT_EQ(chatPage()->findChild<QLabel*>(QStringLiteral("statusEvent"))->text(), QStringLiteral("Status changed to \u2068In progress\u2069 by \u2068Rana\u2069"));
    shoot(QStringLiteral("support_chat_en"));
}

} // namespace
} // namespace pelvora
