// The rows of the support screens and of the verification requests in the table over the route
// table: each opens what its screen pushes (a ticket's chat, a request's details) and sends the
// screen's main request across the switches.
#include "app/admin/dashboard/admin_verification_requests_screen.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/navigator.h"
#include "app/support/admin_support_tickets_screen.h"
#include "app/support/support_tickets_screen.h"

#include "shell_language/route_rows.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// The detail answer is the list ticket with two messages added, so id, title and status agree
// between the list and the opened chat. The copy leaves the shared constant unchanged. One message
// comes from each side, so both chats have a customer and a support sender to name.
Json conversation(const Json& ticket)
{
    Json full = ticket;
    full["messages"] = {{{"senderKind", "customer"}, {"body", "Card not charged"}, {"createdAt", "2026-12-18T10:00:00"}},
                        {{"senderKind", "support"}, {"body", "We are on it"}, {"createdAt", "2026-12-18T10:02:00"}}};
    return full;
}

// Sends a real mouse press and release to the centre of the widget, which also works for cards
// that have no click() of their own. A null widget is passed over, so a missing one shows up as a
// result that never comes and not as a crash here.
void tap(QWidget* widget)
{
    if (widget)
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// click() does nothing on a disabled button, so a press made too early would be lost without a
// trace. The wait lets the button become enabled first; if it never does, or the button or page is
// missing, nothing is pressed and no request goes out.
void pressWhenEnabled(QWidget* page, const char* name)
{
    auto* button = page ? page->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    if (button && waitUntil([&] { return button->isEnabled(); }))
        button->click();
}

// The chat after a send: the composer empty and a sender named in the language shown.
bool sentAndNamed(QWidget* chat, const QString& sender)
{
    // Text still in the composer means the send has not finished, so the sender names are not
    // looked at before it is empty.
    auto* composer = chat->findChild<QPlainTextEdit*>(QStringLiteral("composerField"));
    if (!composer || !composer->toPlainText().isEmpty())
        return false;
    // One matching label is enough, since the conversation holds messages of two senders and the
    // other labels carry other words.
    for (QLabel* label : chat->findChildren<QLabel*>(QStringLiteral("messageSender")))
        if (label->text() == sender)
            return true;
    return false;
}

// The ids 12 and 32 come back inside the detail and message paths of the rows below; change them
// together, or the screen asks for a path that has no answer arranged.
const Json ownTicket{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}};
const Json claimedTicket{{"id", 32}, {"title", "Card"}, {"claimed", true}, {"status", "pending"}};

const test::AddRouteRows rows({
    {
        .name = QStringLiteral("customer support chat"),
        .route = SupportTicketsScreen::routeName,
        .userExtra = Json{{"fullName", "Sam Saleh"}},
        .arrange =
            [](test::FakeService& service) {
                // The inner braces wrap the ticket in a one-element array for the list, while the
                // detail answer below holds a single object under "ticket".
                service.on("GET", QStringLiteral("/support/tickets"), FakeResponse::json(Json{{"tickets", {ownTicket}}}));
                service.on("GET", QStringLiteral("/support/tickets/12"), FakeResponse::json(Json{{"ticket", conversation(ownTicket)}}));
                service.on("GET", QStringLiteral("/app/contact-info"),
                           FakeResponse::json(Json{{"contact", {{"supportWhatsapp", "+970 599 111 222"}}}}));
            },
        .pushPage = [](QWidget* screen, Navigator*) -> QWidget* {
            auto* support = qobject_cast<SupportTicketsScreen*>(screen);
            PelveraCard* tile = nullptr;
            // The condition looks for the tile only after loading has ended and stores it as it
            // polls, so the pointer tapped is the one found by the last, successful poll.
            if (!support || !waitUntil([&] { return !support->isLoading() && (tile = support->findChild<PelveraCard*>(QStringLiteral("ticketTile"))); }))
                return nullptr;
            tap(tile);
            // The chat page can exist while its ticket is still on the way. Waiting for both keeps
            // the row from typing into a chat whose conversation has not arrived.
            if (!waitUntil([&] { return support->chatPage() && !support->isTicketLoading(); }))
                return nullptr;
            return support->chatPage();
        },
        .field = QStringLiteral("composerField"),
        .action =
            test::RouteRow::Action{
                .method = "POST",
                .path = QStringLiteral("/support/tickets/12/messages"),
                .answer = FakeResponse::json(Json{{"message", "Sent"}}),
                .start = [](QWidget* chat) { pressWhenEnabled(chat, "sendButton"); },
                .finish = {},
                .resultShown = [](QWidget* chat, bool english) {
                    // The expected words are written out here and not read from the translation
                    // tables, so a change of wording in the screen must be repeated here. The same
                    // applies to the staff row.
                    return sentAndNamed(chat, english ? QStringLiteral("You") : QStringLiteral("أنت"));
                },
            },
    },
    {
        .name = QStringLiteral("staff support chat"),
        .route = AdminSupportTicketsScreen::routeName,
        .userExtra = Json{{"role", "support"}, {"fullName", "Rana"}},
        .arrange =
            [](test::FakeService& service) {
                service.on("GET", QStringLiteral("/admin/support/tickets"), FakeResponse::json(Json{{"tickets", {claimedTicket}}}));
                service.on("GET", QStringLiteral("/admin/support/tickets/status-options"),
                           FakeResponse::json(Json{{"statuses", {{{"value", "open"}, {"label", "Open"}}}}}));
                service.on("GET", QStringLiteral("/admin/support/tickets/32"),
                           FakeResponse::json(Json{{"ticket", conversation(claimedTicket)}}));
            },
        .pushPage = [](QWidget* screen, Navigator*) -> QWidget* {
            auto* desk = qobject_cast<AdminSupportTicketsScreen*>(screen);
            PelveraCard* row = nullptr;
            // The staff screen has more than one view, so the ticket row counts only once the desk
            // view is the current one.
            if (!desk || !waitUntil([&] {
                    return desk->currentView() == AdminSupportTicketsScreen::View::desk &&
                           (row = desk->findChild<PelveraCard*>(QStringLiteral("ticketRow")));
                }))
                return nullptr;
            tap(row);
            // An open chat is not enough: the ticket must also have finished opening and no other
            // work may be running before the page is handed over.
            if (!waitUntil([&] { return desk->isChatOpen() && !desk->isOpening() && !desk->isBusy(); }))
                return nullptr;
            return desk->chatPage();
        },
        .field = QStringLiteral("composerField"),
        .action =
            test::RouteRow::Action{
                .method = "POST",
                .path = QStringLiteral("/admin/support/tickets/32/messages"),
                .answer = FakeResponse::json(Json{{"message", "Sent"}}),
                .start = [](QWidget* chat) { pressWhenEnabled(chat, "sendButton"); },
                .finish = {},
                .resultShown = [](QWidget* chat, bool english) {
                    return sentAndNamed(chat, english ? QStringLiteral("Customer") : QStringLiteral("العميل"));
                },
            },
    },
    {
        .name = QStringLiteral("verification request details"),
        .route = AdminVerificationRequestsScreen::routeName,
        .permissions = Json{{"canManageUsers", true}},
        .userExtra = Json{{"role", "admin"}, {"fullName", "Rami Haddad"}},
        .arrange =
            [](test::FakeService& service) {
                // The outer braces under "requests" make an array holding one request, and "user"
                // is a nested object. Its id 7 is the one in the approve path below.
                service.on("GET", QStringLiteral("/admin/verifications/pending"),
                           FakeResponse::json(Json{{"requests", {{{"id", 7}, {"user", {{"fullName", "Huda Nasser"}}}}}}}));
            },
        .pushPage = [](QWidget* screen, Navigator* navigator) -> QWidget* {
            auto* queue = qobject_cast<AdminVerificationRequestsScreen*>(screen);
            QWidget* card = nullptr;
            if (!queue || !waitUntil([&] {
                    // The card is looked up again on each poll and set to null while the queue
                    // loads, so a pointer from an earlier poll is not kept across a reload. It
                    // must also be visible, because it is tapped with the mouse.
                    card = !queue->isLoading() ? queue->findChild<QWidget*>(QStringLiteral("verificationCard")) : nullptr;
                    return card && card->isVisible();
                }))
                return nullptr;
            tap(card);
            // The details open as a page of the navigator, not inside the queue, so they are
            // recognised by the object name of the current page. The null check comes first
            // because there may be no current page yet.
            if (!waitUntil([&] { return navigator->currentPage() && navigator->currentPage()->objectName() == "verificationDetails"; }))
                return nullptr;
            return navigator->currentPage();
        },
        .typeNothing = true,
        .action =
            test::RouteRow::Action{
                .method = "POST",
                .path = QStringLiteral("/admin/verifications/7/approve"),
                .answer = FakeResponse::json(Json::object()),
                .start = [](QWidget* details) { tap(details->findChild<QWidget*>(QStringLiteral("approveVerification"))); },
                .finish = {},
                // The details close after the decision: the result is the dialog that tells it.
                .resultShown = [](QWidget*, bool english) {
                    const QString title = english ? QStringLiteral("Verification approved") : QStringLiteral("تم اعتماد التوثيق");
                    // The search covers the widgets of the whole application and leaves the page
                    // argument unused, since the details page may already be gone. Isolate
                    // characters are stripped from the label before comparing, because the
                    // expected title is plain text.
                    for (QWidget* widget : QApplication::allWidgets())
                        if (widget->objectName() == QLatin1String("alertTitle") && widget->isVisible())
                            if (auto* label = qobject_cast<QLabel*>(widget); label && stripIsolates(label->text()) == title)
                                return true;
                    return false;
                },
            },
    },
});

} // namespace
} // namespace pelvora
