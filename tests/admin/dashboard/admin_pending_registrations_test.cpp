/*
 * Checks the pending registration screen on two levels: its static search and number helpers with
 * plain data, then the whole screen with clicks against a fake server. The fixture finds cards by
 * request id and buttons by object name within a card, so a test can act on one registration
 * without relying on list order. Actions typically run from a click through a form dialog to a
 * request, a result message and a reload, and tests wait for busyId() to clear before the next
 * step. Expected dialog counts are running totals for the test.
 */
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/admin/dashboard/admin_pending_registrations_screen.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin_screen_fixture.h"

#include <QPushButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

const Json kManager{{"id", 4}, {"role", "admin"}, {"username", "rev"}, {"permissions", {{"canManageUsers", true}}}};

// Registration 51 has a confirmation time, while 52 has only blanks there and no full name or
// username. The pair therefore covers both the confirmed and the unconfirmed form of a card.
Json queue()
{
    return Json{{"requests",
                 {{{"id", 51}, {"fullName", "Rami Odeh"}, {"username", "rami"}, {"whatsapp", "059 912-3456"},
                   {"otpVerifiedAt", "2025-01-02T10:00:00Z"}, {"nationalId", "4011"}},
                  {{"id", 52}, {"businessName", "Sun Cafe"}, {"whatsapp", "0599111222"}, {"otpVerifiedAt", "  "}}}}};
}

TEST(AdminRegistrationRulesTest, SearchAndCopiedNumber)
{
    // The null displayName in the third entry checks that the filter copes with a null field.
    const QList<Json> requests{Json{{"fullName", "rami odeh"}, {"username", "ro"}},
                               Json{{"businessName", "Sun Cafe"}, {"whatsapp", "0599"}, {"nationalId", "77"}},
                               Json{{"displayName", nullptr}, {"username", "zed"}}};
    struct Case {
        const char* search;
        QList<int> kept;
    };
    // Each case lists the indexes that must remain, in order. "RAMI " finds "rami odeh", so case
    // and outer spaces do not matter, and a blank search keeps all three. "0599 77" and "odeh ro"
    // are not contained in any single field: the first needs the number and the national id, the
    // second the full name and the username, so a match has to reach across fields.
    for (const Case& c : {Case{"RAMI ", {0}}, Case{"   ", {0, 1, 2}}, Case{"0599 77", {1}}, Case{"odeh ro", {0}},
                          Case{"nobody", {}}}) {
        // Adds the search text to a failure message, since all cases share one assertion.
        SCOPED_TRACE(c.search);
        QList<Json> expected;
        for (int index : c.kept)
            expected.append(requests[index]);
        EXPECT_EQ(AdminPendingRegistrationsScreen::filtered(requests, QString::fromLatin1(c.search)), expected);
    }
    // A number without a plus loses its spaces and hyphen and gains one, so "059 912-3456" becomes
    // "+0599123456". One that already starts with a plus keeps its spacing, and a blank one gives
    // an empty text instead of a lone plus.
    for (const auto& [whatsapp, copied] : {std::pair{"059 912-3456", "+0599123456"}, std::pair{"+970 599 12", "+970 599 12"},
                                           std::pair{"  ", ""}, std::pair{" 0599111222 ", "+0599111222"}}) {
        EXPECT_EQ(AdminPendingRegistrationsScreen::copyableNumber(Json{{"whatsapp", whatsapp}}), QString::fromLatin1(copied));
    }
}

class AdminPendingRegistrationsTest : public test::AdminScreenTest {
protected:
    AdminPendingRegistrationsScreen* openQueue(const Json& user = kManager)
    {
        auto* screen = open<AdminPendingRegistrationsScreen>(AdminPendingRegistrationsScreen::routeName, user);
        EXPECT_TRUE(waitUntil([&] { return screen && !screen->isLoading(); }));
        test::drainEvents();
        return screen;
    }
    // A card that is explicitly hidden counts as absent, so callers need not know whether
    // filtering hides or removes it. isHidden() is used rather than isVisible() because it does
    // not depend on the ancestors being shown. The id property is compared as text, which works
    // for numeric ids too.
    static QWidget* card(QWidget* screen, const char* id)
    {
        for (QWidget* found : screen->findChildren<QWidget*>(QStringLiteral("registrationCard")))
            if (found->property("requestId").toString() == QLatin1String(id) && !found->isHidden())
                return found;
        return nullptr;
    }
    // Returns null both when the card is missing and when the card lacks the button. A check for
    // an absent button therefore means something only if the same test also shows that the card
    // exists.
    static PelveraButton* button(QWidget* screen, const char* id, const char* name)
    {
        QWidget* found = card(screen, id);
        return found ? found->findChild<PelveraButton*>(QLatin1String(name)) : nullptr;
    }
    static Json bodyOf(const test::FakeRequest& request) { return request.json(); }
};

TEST_F(AdminPendingRegistrationsTest, CardsFollowThePhoneConfirmation)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    AdminPendingRegistrationsScreen* screen = openQueue();
    ASSERT_NE(card(screen, "51"), nullptr);
    EXPECT_NE(button(screen, "51", "approveRegistration"), nullptr);
    EXPECT_EQ(button(screen, "51", "resendRegistrationCode"), nullptr);
    EXPECT_EQ(card(screen, "51")->findChild<QLabel*>(QStringLiteral("registrationNote")), nullptr);
    // The next check finds another button in card 52, which proves that this null is not due to a
    // missing card.
    EXPECT_EQ(button(screen, "52", "approveRegistration"), nullptr) << "a blank confirmation counts as none";
    EXPECT_NE(button(screen, "52", "confirmRegistrationWithoutOtp"), nullptr);
    EXPECT_NE(card(screen, "52")->findChild<QLabel*>(QStringLiteral("registrationNote")), nullptr);

    screen->searchField()->setText(QStringLiteral("SUN "));
    test::drainEvents();
    EXPECT_EQ(card(screen, "51"), nullptr);
    EXPECT_NE(card(screen, "52"), nullptr);
    // Neither registration contains "none", so the list empties and the notice has to take its
    // place.
    screen->searchField()->setText(QStringLiteral("none"));
    test::drainEvents();
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("adminNoticeText")), nullptr);

}

TEST_F(AdminPendingRegistrationsTest, ApprovalNamesTheActionAndSendsTheChosenDelivery)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    server->on("POST", "/admin/registrations/51/approve", FakeResponse::json(Json{{"message", "Account created"}}));
    AdminPendingRegistrationsScreen* screen = openQueue();

    // Cancelled: nothing is sent and the buttons work again.
    answer = [](QDialog* dialog) {
        dialog->findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
        return true;
    };
    click(button(screen, "51", "approveRegistration"));
    // The cancelled form is the first dialog of this test, and waiting for busyId() to clear shows
    // that cancelling releases the screen.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->busyId(); }));
    test::drainEvents();
    EXPECT_TRUE(button(screen, "51", "approveRegistration")->isEnabled());
    // The same translated text is expected as the form's title and on its confirm button, so the
    // user sees which action is being confirmed.
    const QString approveLabel = loc(screen).tr("screens_admin_pending_registrations_screen.023");
    EXPECT_EQ(dialogs.first().title, approveLabel);

    answer = [&](QDialog* dialog) {
        // The result message opens after the form and also reaches this callback. Returning early
        // keeps it away from the lookups below, which expect the form's own buttons.
        if (dialog->objectName() != QStringLiteral("adminFormDialog"))
            return false;
        EXPECT_EQ(dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->label(), approveLabel);
        dialog->findChild<QAbstractButton*>(QStringLiteral("delivery:sms"))->click();
        dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
        return true;
    };
    click(button(screen, "51", "approveRegistration"));
    // Three dialogs are the cancelled form, the confirmed form and the result message.
    ASSERT_TRUE(waitUntil([&] { return !screen->busyId() && dialogs.size() == 3; }));
    const auto sent = server->requestsTo("POST", "/admin/registrations/51/approve");
    // A count of one also proves that the cancelled attempt sent nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json(), (Json{{"allowUnverifiedWhatsapp", true}, {"deliveryMethod", "sms"}}));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr("screens_admin_pending_registrations_screen.005"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Account created"));
    EXPECT_EQ(server->requestsTo("GET", "/admin/registrations/pending").size(), 2) << "reloaded after the dialog";
}

TEST_F(AdminPendingRegistrationsTest, RejectionAndNumberEditSendWhatWasTyped)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    server->on("POST", "/admin/registrations/52/reject", FakeResponse::json(Json::object()));
    server->on("PUT", "/admin/registrations/52/whatsapp", FakeResponse::json(Json::object()));
    AdminPendingRegistrationsScreen* screen = openQueue();

    // A blank reason is accepted: it is trimmed to an empty text and the rejection is still sent
    // with the field present.
    answer = [](QDialog* dialog) { return test::confirmReason(dialog, "   "); };
    click(button(screen, "52", "rejectRegistration"));
    ASSERT_TRUE(waitUntil([&] { return !screen->busyId() && dialogs.size() == 2; }));
    ASSERT_EQ(server->requestsTo("POST", "/admin/registrations/52/reject").size(), 1);
    EXPECT_EQ(server->requestsTo("POST", "/admin/registrations/52/reject").first().json(), (Json{{"rejectionReason", ""}}));
    // The server's answer carries no message, so the dialog falls back to a translated text. In
    // the approval test the server's own words are shown instead.
    EXPECT_EQ(dialogs.last().message, loc(screen).tr("screens_admin_pending_registrations_screen.013"));

    const auto typeNumber = [this](const QString& number) {
        // The number is captured by value because this callback runs later, when the dialog opens
        // and the outer call has already returned.
        answer = [number](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("adminFormDialog"))
                return false;
            dialog->findChild<QLineEdit*>(QStringLiteral("whatsappField"))->setText(number);
            dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
            return true;
        };
    };
    test::drainEvents();
    typeNumber(QStringLiteral("   "));
    // The card is looked up again for each click, since the queue may have been reloaded after the
    // previous action.
    click(card(screen, "52")->findChild<PelveraButton*>(QStringLiteral("editNumberChip")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 3; }));
    // The third dialog being counted does not mean its handling is over, so pending events run
    // before the missing PUT is checked.
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("PUT", "/admin/registrations/52/whatsapp").isEmpty());
    typeNumber(QStringLiteral(" 0599111333 "));
    click(card(screen, "52")->findChild<PelveraButton*>(QStringLiteral("editNumberChip")));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("PUT", "/admin/registrations/52/whatsapp").size() == 1 && !screen->busyId(); }));
    // The typed " 0599111333 " is trimmed and its leading 0 gives way to 970, giving
    // "970599111333". The number sent therefore differs in form from the one copyableNumber()
    // produces.
    EXPECT_EQ(server->requestsTo("PUT", "/admin/registrations/52/whatsapp").first().json(), (Json{{"whatsapp", "970599111333"}}));
}

TEST_F(AdminPendingRegistrationsTest, OneActionAtATime)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    // The code request for 52 stays unanswered until release(), which leaves time to try an action
    // on the other card.
    HeldAnswer held(FakeResponse::json(Json{{"message", "Code sent"}}));
    server->on("POST", "/auth/request-otp", held.handler());
    server->on("POST", "/admin/registrations/51/approve", FakeResponse::json(Json::object()));
    AdminPendingRegistrationsScreen* screen = openQueue();
    click(button(screen, "52", "resendRegistrationCode"));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/auth/request-otp").size() == 1; }));
    test::drainEvents();
    EXPECT_TRUE(button(screen, "52", "resendRegistrationCode")->isLoading());
    click(button(screen, "51", "approveRegistration"));
    test::drainEvents();
    // Approving 51 would normally open a form first, so an empty dialog list shows that the click
    // was dropped before that point.
    EXPECT_TRUE(dialogs.isEmpty()) << "another card's action is ignored";
    // The queue holds the id as the number 52, but the request carries it as text.
    EXPECT_EQ(server->requestsTo("POST", "/auth/request-otp").first().json().value("pendingRegistrationId", ""), "52");
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->busyId(); }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Code sent"));
}

TEST_F(AdminPendingRegistrationsTest, PermissionAndLoadFailures)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(Json{{"message", "Service down"}}, 500));
    AdminPendingRegistrationsScreen* screen = openQueue();
    // With no successful load so far, a failure leaves hasAccess() false and the error takes the
    // whole page.
    EXPECT_FALSE(screen->hasAccess());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("admin-load-error")), nullptr) << "the error page";

    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    // A good load followed by a failing one sets up the other case: access stays granted and the
    // earlier cards remain usable beneath the error.
    test::await(screen->load());
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(Json{{"message", "Service down"}}, 500));
    test::await(screen->load());
    test::drainEvents();
    EXPECT_TRUE(screen->hasAccess());
    EXPECT_NE(card(screen, "51"), nullptr) << "the old list stays under the error card";
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("admin-load-error")), nullptr);

    navigator.pop();
    // Earlier loads in this test already called the same route, so the record must be emptied for
    // the final check to speak only of the denied screen.
    server->clear();
    // Built by hand rather than through openQueue(), so that this user is signed in just before
    // the page is pushed.
    auto* denied = new AdminPendingRegistrationsScreen;
    signIn(QStringLiteral("t2"), Json{{"id", 8}, {"permissions", {{"canManageUsers", false}}}});
    navigator.pushPage(denied);
    ASSERT_TRUE(waitUntil([&] { return !denied->isLoading(); }));
    test::drainEvents();
    EXPECT_NE(denied->findChild<QWidget*>(QStringLiteral("adminMessageCard")), nullptr);
    EXPECT_TRUE(server->requestsTo("GET", "/admin/registrations/pending").isEmpty());
}

TEST_F(AdminPendingRegistrationsTest, Screenshots)
{
    server->on("GET", "/admin/registrations/pending", FakeResponse::json(queue()));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // The language is set before the screen opens, so its texts are built in that language
        // from the start.
        test::setInterfaceLanguage(&window, language);
        openQueue();
        screenshot(QStringLiteral("admin_pending_registrations_") + language, QSize(1280, 800));
        // Narrow: the buttons wrap onto a second line instead of running off the card.
        screenshot(QStringLiteral("admin_pending_registrations_narrow_") + language, QSize(720, 900));
        // The reject button's parent is the row that does the wrapping, so its line count and
        // edges can be checked directly.
        auto* buttons = button(navigator.currentPage(), "52", "rejectRegistration")->parentWidget();
        EXPECT_EQ(qobject_cast<admin_page::FlowRow*>(buttons)->lineCount(), 2);
        // A child's geometry is given in its parent's coordinates, so the right edge can be
        // compared with the parent's width without mapping.
        EXPECT_LE(buttons->geometry().right(), buttons->parentWidget()->width());
        // Undoes the narrow size before the next language opens its screen.
        window.resize(1280, 800);
        navigator.pop();
    }
}

} // namespace
} // namespace pelvora
