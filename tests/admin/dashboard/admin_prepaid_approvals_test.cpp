/*
 * Tests the prepaid-card approvals screen on two levels: its static rules called directly, and
 * whole flows run in a window against a fake service. A flow registers responses, opens the screen
 * and clicks a button on a card; the base fixture's hook then records each dialog and hands it to
 * `answer`. The test waits until the expected request or dialog has come and lockedId() is empty,
 * then reads the request bodies and dialog titles. A response has to be registered before the
 * click that needs it, and the lock has to be free before the next click.
 */
#include "app/admin/dashboard/admin_prepaid_approvals_screen.h"
#include "app/auth/local_security_service.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin_screen_fixture.h"
#include "tests/support/biometrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <cmath>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// The default user of openScreen. With canManageSystemSettings true the cards and the add button
// show; the test of the hidden list replaces it with the string "0".
const Json kSettingsAdmin{{"id", 4},
                          {"role", "admin"},
                          {"username", "rev"},
                          {"permissions", {{"canManageSystemSettings", true}, {"canUsePrepaidMultipayCards", true}}}};

// Order and count matter here: tests reach cards 61 and 62 by id, take cards().last() as the card
// without an id, and expect four in all.
Json cardsAnswer()
{
    // nlohmann::json turns a brace list into an object when each element is a pair that starts
    // with a string, and into an array otherwise. The cards are objects themselves, so the list
    // around them becomes an array.
    return Json{{"cards",
                 {{{"id", 61}, {"label", "Family"}, {"status", "pending_approval"}, {"balance", 25}, {"ownerUsername", " maha "}},
                  {{"id", 62}, {"status", "active"}, {"notifications", {{"enabled", true}, {"phone", "0599"}}}},
                  {{"id", 63}, {"status", "frozen"}},
                  {{"status", "spent"}}}}};
}

TEST(AdminPrepaidRulesTest, StatusesAmountsAndActions)
{
    EXPECT_EQ(AdminPrepaidApprovalsScreen::statusLabel("frozen"), QStringLiteral("مجمدة"));
    // A status without a translation comes back as it was given, while an empty one becomes a
    // dash, so the label is not blank.
    EXPECT_EQ(AdminPrepaidApprovalsScreen::statusLabel("lost"), QStringLiteral("lost"));
    EXPECT_EQ(AdminPrepaidApprovalsScreen::statusLabel(""), QStringLiteral("-"));
    EXPECT_EQ(AdminPrepaidApprovalsScreen::actionsFor("pending_approval"), (QStringList{"approve", "reject", "adjust", "cancel"}));
    EXPECT_EQ(AdminPrepaidApprovalsScreen::actionsFor("active"), (QStringList{"freeze", "adjust", "cancel"}));
    EXPECT_EQ(AdminPrepaidApprovalsScreen::actionsFor("frozen"), (QStringList{"activate", "adjust", "cancel"}));
    // Closed statuses and an unknown one get the same narrow set, so a status the screen does not
    // know offers neither approval nor freezing.
    for (const char* other : {"spent", "cancelled", "rejected", "expired", "mystery"})
        EXPECT_EQ(AdminPrepaidApprovalsScreen::actionsFor(other), QStringList{"adjust"}) << other;
    // The limit is on the size of the amount, not on its rounded value: -0.009 would round to
    // -0.01 and is still refused, while -0.01 itself passes. The other texts are blanks, words,
    // spellings of infinity and not-a-number, a number too large for a double (1e999) and
    // hexadecimal.
    for (const char* refused : {"0", "0.004", "-0.009", "", "  ", "abc", "inf", "-Infinity", "nan", "1e999", "0x10"})
        EXPECT_EQ(AdminPrepaidApprovalsScreen::adjustmentAmount(QString::fromLatin1(refused)), std::nullopt) << refused;
    EXPECT_EQ(AdminPrepaidApprovalsScreen::adjustmentAmount("-0.01"), -0.01);
    // Outer spaces go and the comma is a decimal sign: " 12,5 " gives 12.5, not 125.
    EXPECT_EQ(AdminPrepaidApprovalsScreen::adjustmentAmount(" 12,5 "), 12.5);
}

class AdminPrepaidApprovalsTest : public test::AdminScreenTest {
protected:
    void SetUp() override
    {
        // Runs first because the base prepares the fake service and the dialog hook. The list
        // response must then be in place before openScreen pushes the route, since opening the
        // screen loads the list.
        AdminScreenTest::SetUp();
        // The confirmation passes by biometrics.
        test::turnOnBiometrics(fakes);
        server->on("GET", "/admin/prepaid-multipay/approvals", FakeResponse::json(cardsAnswer()));
    }
    AdminPrepaidApprovalsScreen* openScreen(const Json& user = kSettingsAdmin)
    {
        auto* screen = open<AdminPrepaidApprovalsScreen>(AdminPrepaidApprovalsScreen::routeName, user);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT can't be used in a function that
        // returns a value. The null check covers an open() that found no screen.
        EXPECT_TRUE(waitUntil([&] { return screen && !screen->isLoading(); }));
        test::drainEvents();
        return screen;
    }
    // Cards share their button names, so the card is found first by its cardId property, compared
    // as text, and the button is then searched inside it. With no such card the result is null,
    // which click() reports as a failure.
    static PelveraButton* button(QWidget* screen, const char* id, const char* name)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("prepaidCard")))
            if (card->property("cardId").toString() == QLatin1String(id) && !card->isHidden())
                return card->findChild<PelveraButton*>(QLatin1String(name));
        return nullptr;
    }
    // Fills the form dialog through `fill`, then saves it.
    void fillForm(std::function<void(QDialog*)> fill)
    {
        // `fill` is captured by value because the lambda is kept in `answer` and runs after
        // fillForm has returned. It stays in force for later dialogs until `answer` is set again.
        answer = [fill](QDialog* dialog) {
            // Returning false hands the dialog back to onDialog, which presses its acknowledge
            // button or else rejects it. Result alerts are thus dismissed without a script of
            // their own.
            if (dialog->objectName() != QStringLiteral("adminFormDialog"))
                return false;
            fill(dialog);
            dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
            return true;
        };
    }
};

TEST_F(AdminPrepaidApprovalsTest, TheQueryCarriesTheFilterAndTheTrimmedSearch)
{
    AdminPrepaidApprovalsScreen* screen = openScreen();
    auto first = server->requestsTo("GET", "/admin/prepaid-multipay/approvals").first();
    EXPECT_EQ(first.queryValue("status"), QStringLiteral("all"));
    // An empty search leaves the parameter out altogether; it is not sent as an empty text.
    EXPECT_EQ(first.queryValue("q"), std::nullopt);
    EXPECT_EQ(first.queryValue("perPage"), QStringLiteral("50"));
    screen->searchField()->setText(QStringLiteral("  maha "));
    screen->setStatusFilter(QStringLiteral("frozen"));
    // Two requests are the opening load and one reload that carries both the new text and the new
    // filter.
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("GET", "/admin/prepaid-multipay/approvals").size() == 2 && !screen->isLoading(); }));
    auto second = server->requestsTo("GET", "/admin/prepaid-multipay/approvals").last();
    EXPECT_EQ(second.queryValue("status"), QStringLiteral("frozen"));
    EXPECT_EQ(second.queryValue("q"), QStringLiteral("maha"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("addPrepaidCard"))->isVisibleTo(screen));
}

TEST_F(AdminPrepaidApprovalsTest, RefusedAmountsSendNothingAndFreeTheCard)
{
    server->on("POST", "/admin/prepaid-multipay/cards/62/adjust-balance", FakeResponse::json(Json::object()));
    AdminPrepaidApprovalsScreen* screen = openScreen();
    // One text for each way to be refused: zero, not a number at all, and a word that a number
    // parser may accept but that is not finite.
    for (const char* typed : {"0", "abc", "nan"}) {
        fillForm([typed](QDialog* dialog) { dialog->findChild<QLineEdit*>(QStringLiteral("amountField"))->setText(typed); });
        // The list of dialogs grows through the loop, so each round counts from its own start: 0
        // to 2, 2 to 4, 4 to 6. The two are the form and the alert about the invalid value.
        const qsizetype before = dialogs.size();
        click(button(screen, "62", "prepaid:adjust"));
        // The lock is part of the condition because the next round clicks the same card again.
        ASSERT_TRUE(waitUntil([&] { return dialogs.size() == before + 2 && !screen->lockedId(); })) << typed;
        EXPECT_EQ(dialogs.last().title, QStringLiteral("قيمة غير صالحة"));
        test::drainEvents();
    }
    // The check comes after all three rounds and before the valid amount, which does send a
    // request to this path.
    EXPECT_TRUE(server->requestsTo("POST", "/admin/prepaid-multipay/cards/62/adjust-balance").isEmpty());

    fillForm([](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("amountField"))->setText(QStringLiteral("-0.01"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("noteField"))->setPlainText(QStringLiteral(" refund "));
    });
    // The same card is used after three refusals, which also shows that none of them left it
    // locked.
    click(button(screen, "62", "prepaid:adjust"));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/prepaid-multipay/cards/62/adjust-balance").size() == 1 && !screen->lockedId(); }));
    const Json body = server->requestsTo("POST", "/admin/prepaid-multipay/cards/62/adjust-balance").first().json();
    EXPECT_DOUBLE_EQ(body.at("amount").get<double>(), -0.01);
    // The note was typed as " refund " and arrives trimmed.
    EXPECT_EQ(body.at("note"), "refund");
    EXPECT_EQ(body.at("localAuthMethod"), "biometric");
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم التنفيذ"));
}

TEST_F(AdminPrepaidApprovalsTest, AbandonedDialogsFreeTheLockAndAlertsSendTheSwitch)
{
    server->on("POST", "/admin/prepaid-multipay/cards/62/notifications", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/prepaid-multipay/approvals/61", FakeResponse::json(Json::object()));
    AdminPrepaidApprovalsScreen* screen = openScreen();
    answer = [](QDialog* dialog) {
        dialog->findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
        return true;
    };
    // Cancelling the first dialog must end the action: the wait expects exactly one dialog, so no
    // confirmation or result may follow it.
    click(button(screen, "62", "prepaid:cancel"));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->lockedId(); }));
    test::drainEvents();
    // Looks at card 61 although card 62 was acted on, since the lock of one card holds back the
    // others too.
    EXPECT_TRUE(button(screen, "61", "prepaid:approve")->isEnabled()) << "every card works again";

    // Card 62 arrived with alerts on and a phone number; the form turns the first off and blanks
    // the second.
    fillForm([](QDialog* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("alertsSwitch"))->setChecked(false);
        dialog->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("  "));
    });
    click(button(screen, "62", "prepaidAlertsButton"));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/prepaid-multipay/cards/62/notifications").size() == 1 && !screen->lockedId(); }));
    // Comparing the whole body shows that a blank phone is left out, not sent as an empty text.
    EXPECT_EQ(server->requestsTo("POST", "/admin/prepaid-multipay/cards/62/notifications").first().json(),
              (Json{{"enabled", false}, {"localAuthMethod", "biometric"}}));

    // A card without an id cannot be acted on.
    test::drainEvents();
    // The method is called directly, because button() looks cards up by id and this one has none.
    // Awaiting it and finding no new dialog shows that it returned before opening the form.
    const qsizetype before = dialogs.size();
    screen->findChildren<QWidget*>(QStringLiteral("prepaidCard")).last();
    test::await(screen->adjustBalance(screen->cards().last()));
    EXPECT_EQ(dialogs.size(), before);

    // Approval: the note dialog, the confirmation, the review and its own success text.
    fillForm([](QDialog* dialog) { dialog->findChild<QPlainTextEdit*>(QStringLiteral("noteField"))->setPlainText(""); });
    click(button(screen, "61", "prepaid:approve"));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/prepaid-multipay/approvals/61").size() == 1 && !screen->lockedId(); }));
    // The empty note is left out of the body, as the blank phone was above.
    EXPECT_EQ(server->requestsTo("POST", "/admin/prepaid-multipay/approvals/61").first().json(),
              (Json{{"action", "approve"}, {"localAuthMethod", "biometric"}}));
    // Approval has a title of its own, unlike the general one that a balance adjustment ends with.
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم اعتماد البطاقة"));
}

TEST_F(AdminPrepaidApprovalsTest, WithoutTheSettingsKeyTheListStaysHidden)
{
    // The permission comes as the string "0" here, which must count as not granted just like a
    // boolean false.
    AdminPrepaidApprovalsScreen* screen = openScreen(Json{{"id", 9}, {"permissions", {{"canManageSystemSettings", "0"}}}});
    // The four cards are loaded and held even for this user; the checks below show that they are
    // simply not drawn.
    EXPECT_EQ(screen->cards().size(), 4);
    EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("prepaidCard")).isEmpty());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addPrepaidCard"))->isVisibleTo(screen));
}

TEST_F(AdminPrepaidApprovalsTest, Screenshots)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // The language is set before the screen is opened, so the screen is built in it.
        test::setInterfaceLanguage(&window, language);
        AdminPrepaidApprovalsScreen* screen = openScreen();
        screen->toggleFilters();
        screenshot(QStringLiteral("admin_prepaid_approvals_") + language, QSize(1280, 900));
        navigator.pop();
    }
}

} // namespace
} // namespace pelvora
