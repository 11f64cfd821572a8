/*
 * Drives the card creation wizard and its quick mode against a fake server and fake devices, from
 * choosing a type to issuing, printing, saving and cancelling. A test signs in an issuer, opens
 * the screen, types and presses through helpers that look widgets up by name, then checks the form
 * state, the dialogs recorded and the JSON sent. Dialogs are handled by a callback in `answer`,
 * which has to be in place before the action that opens them. The helpers process pending events
 * around each step because the screen redraws itself later. Tests about time freeze the clock and
 * advance it by hand.
 */
#include "app/cards/issue/create_card_screen.h"

#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/cards/issue/create_card_dialogs.h"
#include "app/cards/issue/pdf_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/shell/route_table.h"
#include "tests/support/held_workers.h"
#include "tests/support/biometrics.h"
#include "tests/support/keys.h"
#include "tests/support/screenshot.h"
#include "tests/cards/card_screen_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <functional>

using namespace pelvora;
using namespace std::chrono_literals;
using test::FakeResponse;

namespace {

// The default issuer has no right for appointment tickets and none for subscriptions; one test
// adds the first and another relies on the second being absent. The id 5 appears as the text "5"
// where cached cards and offline slots are looked up.
Json issuer()
{
    return Json{{"id", 5},
                {"username", "noor"},
                {"displayName", "متجر النور"},
                {"role", "admin"},
                {"canIssueCards", true},
                {"canIssuePrivateCards", true},
                {"canIssueQueueTickets", true},
                {"canRequestCardPrinting", true},
                {"canTransfer", true},
                {"transferVerificationStatus", "approved"},
                {"balance", 250}};
}

// One card in the service's own form, by default a restricted, unused queue ticket. Tests use it
// both as the answer to an issue and, through VirtualCard::fromMap, as a card handed straight to
// the screen.
Json issuedCard(const std::string& id, const std::string& barcode, double value = 10)
{
    return Json{{"id", id}, {"barcode", barcode}, {"value", value}, {"cardType", "queue"}, {"visibilityScope", "restricted"},
                {"status", "unused"}, {"issueCost", 0.5}, {"createdAt", "2026-03-01T10:00:00Z"}};
}

// Adds the opening, typing and pressing helpers to the card fixture. Entries in `dialogs` begin
// with the dialog's object name and also hold its wording, so tests match either the start or a
// part. A handler in `answer` returns true when it has dealt with the dialog itself.
class CreateCardScreenTest : public test::CardScreenTest {
protected:
    void SetUp() override
    {
        CardScreenTest::SetUp();
        server->on("GET", "/admin/settings/fees", FakeResponse::json(Json{{"fees", {{"queueTicketIssueCost", 0.5}}}}));
    }

    // Biometrics approve every device confirmation.
    void signInIssuer(Json user = issuer())
    {
        signIn(QStringLiteral("tok"), user);
        test::turnOnBiometrics(fakes);
    }

    // Builds the screen through the same factories that take route arguments, then waits for its
    // first load. Locale and direction are set before it is shown, so the first drawing already
    // uses them. The wait relies on `loaded` being emitted after show() has returned, since the
    // connection is made only then. The caller owns the result.
    std::unique_ptr<CreateCardScreen> open(QVariantMap arguments, bool quick = false, QLocale locale = QLocale(QLocale::Arabic))
    {
        std::unique_ptr<QWidget> built(quick ? CreateCardScreen::createQuick(arguments) : CreateCardScreen::create(arguments));
        // Both factories are declared to return a plain QWidget but belong to CreateCardScreen,
        // hence the cast. Releasing the first pointer passes ownership on without a second delete.
        std::unique_ptr<CreateCardScreen> screen(static_cast<CreateCardScreen*>(built.release()));
        screen->setLocale(locale);
        screen->setLayoutDirection(locale.language() == QLocale::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        screen->resize(1000, 900);
        screen->show();
        bool done = false;
        QObject scope;
        QObject::connect(screen.get(), &CreateCardScreen::loaded, &scope, [&done] { done = true; });
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function has to return a screen.
        EXPECT_TRUE(test::waitUntil([&] { return done; }));
        test::drainEvents();
        return screen;
    }

    // Processes pending events first, so the widget found belongs to the current drawing. Pointers
    // are best fetched again after each action, as a redraw can replace the widget. A wrong name
    // or a different class gives null.
    template <typename T>
    static T* child(QWidget* screen, const QString& name)
    {
        test::drainEvents();
        return screen->findChild<T*>(name);
    }

    static void type(QWidget* screen, const QString& field, const QString& text)
    {
        auto* edit = child<QLineEdit>(screen, field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setText(text);
        // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for changes made
        // by the user. Emitting it here lets code that listens for real typing see the new text.
        emit edit->textEdited(text);
        test::drainEvents();
    }

    static void press(QWidget* screen, const QString& name)
    {
        auto* button = child<PelveraButton>(screen, name);
        // An ASSERT in a helper ends only the helper. The test goes on after a missing button, so
        // the message names the button to explain the failures that follow.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        test::drainEvents();
    }

    // Looks through the dialogs recorded so far, including old ones. A test that waits for a new
    // dialog clears the list first, or an earlier match would end the wait at once. An empty
    // prefix is met by any dialog.
    bool dialogOpened(const QString& prefix)
    {
        return test::waitUntil([&] {
            for (const QString& d : dialogs)
                if (d.startsWith(prefix))
                    return true;
            return false;
        });
    }

};

} // namespace

// First walks through the steps in both languages without issuing, then issues once on a fresh
// screen. Keeping the two apart means exactly one POST is expected at the end.
TEST_F(CreateCardScreenTest, RouteTypeStepsAndAnIssueThatCachesTheCardsAndReloads)
{
    signInIssuer();
    server->on("POST", "/cards/issue",
               FakeResponse::json(Json{{"cards", {issuedCard("c1", "1111222233334444"), issuedCard("c2", "5555666677778888")}}}));
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Arabic)}) {
        const QString suffix = locale.language() == QLocale::English ? QStringLiteral("_en") : QStringLiteral("_ar");
        std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, locale);
        EXPECT_EQ(screen->form().selectedType, QStringLiteral("queue"));
        EXPECT_EQ(screen->form().step, 1);
        test::saveScreenshot(screen.get(), QStringLiteral("create_card_step1") + suffix);

        // Without the ticket title only steps 0 and 1 open.
        screen->openStepHeader(2);
        // The route named a type, so step 0 is settled and the wizard opened on step 1. Step 2 is
        // refused as long as the details lack a title, while going back to 0 is possible.
        EXPECT_EQ(screen->form().step, 1);
        screen->openStepHeader(0);
        EXPECT_EQ(screen->form().step, 0);
        test::saveScreenshot(screen.get(), QStringLiteral("create_card_step0") + suffix);
        screen->goToStep(1);
        // Cleared so that the any-dialog wait below can only be met by the dialog this press
        // causes. The warning must leave the wizard on step 1.
        dialogs.clear();
        press(screen.get(), QStringLiteral("forwardButton"));
        ASSERT_TRUE(dialogOpened(QString())) << suffix.toStdString();
        EXPECT_TRUE(dialogs.join("\n").contains(locale.language() == QLocale::English ? QStringLiteral("Check Data") : QStringLiteral("تحقق من البيانات")));
        EXPECT_EQ(screen->form().step, 1);

        type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("شباك 3"));
        type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("2"));
        press(screen.get(), QStringLiteral("forwardButton"));
        ASSERT_TRUE(test::waitUntil([&] { return screen->form().step == 2; }));
        // The preview image is drawn apart from the change of step, so the picture waits for it
        // and not just for the step number.
        ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(screen.get(), QStringLiteral("previewImage")) != nullptr; }));
        test::saveScreenshot(screen.get(), QStringLiteral("create_card_step2") + suffix);
        press(screen.get(), QStringLiteral("forwardButton"));
        ASSERT_EQ(screen->form().step, 3);
        test::saveScreenshot(screen.get(), QStringLiteral("create_card_step3") + suffix);
    }

    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}});
    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("شباك 3"));
    type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("2"));
    screen->goToStep(3);
    // Counted after opening and before the issue, because opening the screen reads the fees too.
    // One more read afterwards is the sign of the reload.
    const int feeReads = int(server->requestsTo("GET", QStringLiteral("/admin/settings/fees")).size());
    dialogs.clear();
    press(screen.get(), QStringLiteral("forwardButton"));
    ASSERT_TRUE(dialogOpened(QStringLiteral("issueSuccessDialog")));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("2"))) << dialogs.last().toStdString();
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/admin/settings/fees")).size(), feeReads + 1) << "reloaded after the issue";
    const auto posts = server->requestsTo("POST", QStringLiteral("/cards/issue"));
    ASSERT_EQ(posts.size(), 1);
    // The whole object is compared, so details left empty, such as the location or the
    // description, must not be sent as blank entries.
    EXPECT_EQ(posts[0].json()["cardDetails"], (Json{{"title", "شباك 3"}, {"ticketKind", "queue"}}));
    EXPECT_EQ(posts[0].json()["localAuthMethod"], "biometric");
    // The issued cards have to be readable offline under the issuer's id. Their number comes from
    // the service's answer, which holds two.
    const QList<VirtualCard> cached = test::await(OfflineCardService().getCachedCards(QStringLiteral("5")));
    EXPECT_EQ(cached.size(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return child<PelveraCard>(screen.get(), QStringLiteral("latestIssuancePanel")) != nullptr; }));
    EXPECT_EQ(screen->recentIssuedCards().size(), 2);
    EXPECT_EQ(screen->form().step, 3) << "the wizard keeps its step";
    EXPECT_EQ(platform::Platform::preferences().getString(QStringLiteral("create_card.last_details_title")), QStringLiteral("شباك 3"));
}

TEST_F(CreateCardScreenTest, RouteArgumentsGiveTheTypeAsTextAndQuickModeWithoutOne)
{
    signInIssuer();
    // The width of a type card does not simply follow the space: 600 is filled by one card, 700
    // gives 240, 900 gives 292 and 1200 no more than 320. At 900, three cards and two gaps of 12
    // fill the row: 3 * 292 + 24.
    for (const auto& [available, width] : {std::pair{900, 292}, std::pair{1200, 320}, std::pair{600, 600}, std::pair{700, 240}})
        EXPECT_EQ(CreateCardScreen::typeCardWidth(available), width) << available;
    // A route argument may arrive as a number. It is kept as the text "7", and reading it needs
    // neither showing nor loading the screen.
    std::unique_ptr<QWidget> numbered(CreateCardScreen::create({{QStringLiteral("cardType"), 7}}));
    EXPECT_EQ(static_cast<CreateCardScreen*>(numbered.get())->form().initialCardType, QStringLiteral("7"));
    // The issuer has no right for subscriptions. The route's type is dropped instead of being
    // selected, which leaves the choice empty and the steps behind it closed.
    std::unique_ptr<CreateCardScreen> refused = open({{QStringLiteral("cardType"), QStringLiteral("subscription")}});
    EXPECT_EQ(refused->form().step, 0) << "a type the account may not issue opens on the type step";
    EXPECT_TRUE(refused->form().selectedType.isEmpty());
    EXPECT_NE(child<PelveraCard>(refused.get(), QStringLiteral("typeCard_queue")), nullptr);
    EXPECT_FALSE(child<PelveraButton>(refused.get(), QStringLiteral("forwardButton"))->hasOnPressed()) << "no type, no way on";
    refused->openStepHeader(1);
    EXPECT_EQ(refused->form().step, 0);
    test::saveScreenshot(refused.get(), QStringLiteral("create_card_types_ar"));
    // Quick mode has no wizard to ask for a count, so the quantity starts at 1.
    std::unique_ptr<CreateCardScreen> quick = open({}, true, QLocale(QLocale::English));
    EXPECT_TRUE(quick->form().quickMode);
    EXPECT_EQ(quick->form().quantityText, QStringLiteral("1"));
    EXPECT_EQ(child<PelveraCard>(quick.get(), QStringLiteral("latestIssuancePanel")), nullptr);
    test::saveScreenshot(quick.get(), QStringLiteral("create_card_quick_en"));
}

TEST_F(CreateCardScreenTest, TheStepperMarksItsStepsAndItsHeadersOpenOnlyReachableSteps)
{
    signInIssuer();
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    // Per step: A when active, C when marked complete.
    const auto marks = [&] {
        // Gives two characters per step: on step 1 with a type chosen the result is AC, A-, --,
        // --. A step that cannot be found gives a single entry naming it, so the comparison fails
        // with a readable text instead of a null access.
        QStringList all;
        for (int i = 0; i < 4; ++i) {
            QWidget* step = child<QWidget>(screen.get(), QStringLiteral("wizardStep%1").arg(i));
            if (!step)
                return QStringList{QStringLiteral("no step %1").arg(i)};
            all.append(QString(step->property("active").toBool() ? 'A' : '-') + QString(step->property("complete").toBool() ? 'C' : '-'));
        }
        return all;
    };
    // Clicks the header with the mouse, so the path from the event to the step is covered as well,
    // not just the method behind it.
    const auto tapHeader = [&](int i) {
        QWidget* header = child<QWidget>(screen.get(), QStringLiteral("stepHeader%1").arg(i));
        ASSERT_NE(header, nullptr) << i;
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
        test::drainEvents();
    };
    EXPECT_EQ(marks(), (QStringList{"AC", "A-", "--", "--"}));
    tapHeader(3);
    EXPECT_EQ(screen->form().step, 1) << "a ticket without its title reaches no further than the data";
    EXPECT_EQ(marks(), (QStringList{"AC", "A-", "--", "--"}));

    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("Desk"));
    type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("2"));
    // With title and quantity present the header leads from step 1 straight to step 3, and the
    // steps passed over count as complete.
    tapHeader(3);
    EXPECT_EQ(screen->form().step, 3);
    EXPECT_EQ(marks(), (QStringList{"AC", "AC", "AC", "A-"})) << "the last step is never marked complete";
    test::saveScreenshot(screen.get(), QStringLiteral("create_card_stepper_step3_en"));
    tapHeader(2);
    EXPECT_EQ(marks(), (QStringList{"AC", "AC", "A-", "--"}));
    tapHeader(0);
    EXPECT_EQ(screen->form().step, 0);
    // Going back takes the marks from the steps ahead although their data is still in the form:
    // the marks depend on the current position too. Step 0 is complete while it is current,
    // because a type is chosen.
    EXPECT_EQ(marks(), (QStringList{"AC", "--", "--", "--"}));

    // Changing the type clears the choice, and with it the condition for leaving step 0. The mark
    // "complete" disappears while "active" stays.
    press(screen.get(), QStringLiteral("changeCardTypeButton"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->form().selectedType.isEmpty(); }));
    EXPECT_EQ(marks(), (QStringList{"A-", "--", "--", "--"}));
    tapHeader(1);
    EXPECT_EQ(screen->form().step, 0) << "without a type only the type step opens";
}

TEST_F(CreateCardScreenTest, ATypeCardFadesBetweenItsLooksOver180Milliseconds)
{
    signInIssuer();
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}});
    // Stops the clock, so the fade moves only when the test advances it. On a running clock the
    // value half way could not be hit.
    Clock::set(Clock::now());
    screen->openStepHeader(0);
    const auto tile = [&](const char* name) { return child<PelveraCard>(screen.get(), QLatin1String(name)); };
    // A missing tile gives -1, which no expected value equals, so a wait goes on polling instead
    // of using a null pointer. The tile is looked up at each call because redraws can replace it.
    const auto highlight = [&](const char* name) { return tile(name) ? tile(name)->property("highlight").toDouble() : -1.0; };
    EXPECT_EQ(highlight("typeCard_queue"), 1.0) << "back on the type step the choice shows as it is";
    // While a type is chosen, the type step shows no card for the others. They appear only after
    // the choice is cleared.
    EXPECT_EQ(tile("typeCard_standard"), nullptr);

    press(screen.get(), QStringLiteral("changeCardTypeButton"));
    ASSERT_TRUE(test::waitUntil([&] { return tile("typeCard_standard") != nullptr; }));
    EXPECT_EQ(highlight("typeCard_queue"), 1.0) << "the cleared card starts from its selected look";
    EXPECT_EQ(highlight("typeCard_standard"), 0.0);
    Clock::advance(90ms);
    // 90 of 180 milliseconds have passed, so the highlight is half way from 1 to 0. The border
    // follows it: 1.2 wide here and 1.0 at the end. The small tolerance allows for rounding in the
    // division.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(highlight("typeCard_queue") - 0.5) < 1e-9; })) << highlight("typeCard_queue");
    EXPECT_DOUBLE_EQ(tile("typeCard_queue")->look().lineWidth, 1.2);
    EXPECT_EQ(highlight("typeCard_standard"), 0.0);
    Clock::advance(90ms);
    ASSERT_TRUE(test::waitUntil([&] { return highlight("typeCard_queue") == 0.0; }));
    const PelveraCard::Look plain = tile("typeCard_queue")->look();
    EXPECT_EQ(plain.lineColor, AppTheme::line);
    EXPECT_DOUBLE_EQ(plain.lineWidth, 1.0);
    // Compared with a card that was never selected, which proves that the fade ends in the normal
    // look and leaves no tint behind.
    EXPECT_EQ(plain.fill, tile("typeCard_standard")->look().fill);
}

TEST_F(CreateCardScreenTest, AnswerWithoutCardsAndOneRetryAfterAFreshConfirmation)
{
    signInIssuer();
    // The answers are used in order. The wording of the first refusal asks for a confirmation and
    // leads to the retry; the second succeeds but has no cards in it, which must read as zero
    // cards and not as an error.
    server->on("POST", "/cards/issue",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Please confirm with your PIN or OTP"}}, 400),
                                   FakeResponse::json(Json::object())});
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("Desk"));
    type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("1"));
    screen->goToStep(3);
    press(screen.get(), QStringLiteral("forwardButton"));
    ASSERT_TRUE(dialogOpened(QStringLiteral("issueSuccessDialog")));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("Created 0 cards"))) << dialogs.last().toStdString();
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/cards/issue")).size(), 2);
    EXPECT_EQ(child<PelveraCard>(screen.get(), QStringLiteral("latestIssuancePanel")), nullptr);
    for (const QString& d : dialogs)
        EXPECT_FALSE(d.contains(QStringLiteral("Unable to issue cards"))) << "the first refusal is retried silently";
}

// The retry after a fresh confirmation happens once: it carries the new confirmation, and a second
// refusal is shown instead of asking again.
TEST_F(CreateCardScreenTest, TheOneRetryCarriesTheNewConfirmationAndASecondRefusalIsShown)
{
    signInIssuer();
    // A PIN has to be stored for the fallback to be offered when biometrics refuse.
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    // The first confirmation falls back to the PIN; once it is typed, biometrics pass, so the
    // second confirmation differs from the first.
    fakes.localAuthentication->answer = false;
    // Switches biometrics to success while the PIN dialog is open. The first confirmation is thus
    // by PIN and the next by biometrics, which makes the two requests tell apart. The PIN is typed
    // one turn later, when the dialog has finished opening.
    answer = [this](QDialog* dialog) {
        if (dialog->objectName() != QLatin1String("transferPinDialog"))
            return false;
        fakes.localAuthentication->answer = true;
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QWidget*>(QStringLiteral("pinField"))->findChild<QLineEdit*>()->setText(QStringLiteral("1234"));
            dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
        });
        return true;
    };
    // A single answer serves each request, so the retry is refused too. Retrying in a loop would
    // show up as more than two requests.
    server->on("POST", "/cards/issue", FakeResponse::json(Json{{"message", "Please confirm with your PIN or OTP"}}, 400));
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("Desk"));
    type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("1"));
    screen->goToStep(3);
    press(screen.get(), QStringLiteral("forwardButton"));

    ASSERT_TRUE(test::waitUntil([&] {
        for (const QString& d : dialogs)
            if (d.contains(QStringLiteral("Unable to issue cards")))
                return true;
        return false;
    })) << dialogs.join(QLatin1Char('\n')).toStdString();
    // Gives a further, unwanted retry the chance to be sent before the requests are counted.
    test::drainEvents();
    const QList<test::FakeRequest> sent = server->requestsTo("POST", QStringLiteral("/cards/issue"));
    ASSERT_EQ(sent.size(), 2) << "one retry at most";
    // The two kinds of confirmation exclude each other in a request. Reading with a default of ""
    // makes a missing entry fail the comparison instead of throwing.
    EXPECT_EQ(sent[0].json().value("securityPin", ""), "1234");
    EXPECT_FALSE(sent[0].json().contains("localAuthMethod"));
    EXPECT_EQ(sent[1].json().value("localAuthMethod", ""), "biometric") << "the retry sends the fresh confirmation";
    EXPECT_FALSE(sent[1].json().contains("securityPin"));
    EXPECT_FALSE(screen->isBusy());
}

TEST_F(CreateCardScreenTest, CompactFlowBelow560AndPreviewRenderedOnlyWhenItsSignatureChanges)
{
    signInIssuer();
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}});
    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("شباك"));
    screen->goToStep(2);
    ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(screen.get(), QStringLiteral("previewImage")) != nullptr; }));
    // The count at this point is the base for the two comparisons below. It is taken after the
    // first image has appeared, so that drawing is already included.
    const int renders = screen->previewRenderCount();
    screen->goToStep(1);
    // Leaves the preview, changes a value that the card does not show and returns: the image
    // already drawn has to be used again. The stamp text is part of the picture and costs exactly
    // one new drawing.
    type(screen.get(), QStringLiteral("quantityField"), QStringLiteral("7"));
    screen->goToStep(2);
    EXPECT_EQ(screen->previewRenderCount(), renders) << "the quantity is not drawn";
    type(screen.get(), QStringLiteral("stampTextField"), QStringLiteral("مدفوع"));
    EXPECT_EQ(screen->previewRenderCount(), renders + 1);
    ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>(screen.get(), QStringLiteral("previewImage")) != nullptr; }));

    // 500 lies below the limit of 560, so the screen changes to its compact form while it is open.
    // The current step has to survive that change.
    screen->resize(500, 900);
    ASSERT_TRUE(test::waitUntil([&] { return child<QWidget>(screen.get(), QStringLiteral("compactCreationFlow")) != nullptr; }));
    // Each true adds 1. On step 2 the segments 0, 1 and 2 are filled, which gives 3 of 4.
    int filled = 0;
    for (int i = 0; i < 4; ++i)
        filled += child<QWidget>(screen.get(), QStringLiteral("progressSegment%1").arg(i))->property("filled").toBool();
    EXPECT_EQ(filled, 3);
    EXPECT_EQ(screen->form().step, 2);
    test::saveScreenshot(screen.get(), QStringLiteral("create_card_compact_preview_ar"));
}

TEST_F(CreateCardScreenTest, PrintRequestEstimateAndTheKeyKeptAfterAFailure)
{
    signInIssuer();
    // The first request fails and the second succeeds, so the same print order is sent twice and
    // the handling of its key can be followed through both results.
    server->on("POST", "/cards/print-requests/existing",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "busy"}}, 500), FakeResponse::json(Json{{"message", "تم"}})});
    std::unique_ptr<CreateCardScreen> screen = open({}, false, QLocale(QLocale::English));
    QList<VirtualCard> cards;
    // The cards are p0 to p35. 36 cards are enough to need a second page, which the estimate in
    // the confirmation has to show.
    for (int i = 0; i < 36; ++i)
        cards.append(VirtualCard::fromMap(issuedCard(std::string("p").append(std::to_string(i)), std::string("1000").append(std::to_string(i)))));
    answer = [](QDialog* dialog) {
        if (dialog->objectName() != QLatin1String("scanConfirmDialog"))
            return false;
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        return true;
    };
    test::await(screen->requestCardsPrint(cards));
    ASSERT_TRUE(dialogOpened(QStringLiteral("scanConfirmDialog")));
    EXPECT_TRUE(dialogs.first().contains(QStringLiteral("36 cards will be sent to admin and printing fees deducted per system settings.\n"
                                                        "Current estimate: 2 A4 page(s), approx. 1 shekel.")))
        << dialogs.first().toStdString();
    // The key marks repeated requests as one order. After a failure the sender cannot know whether
    // the order was taken, so the key must stay the same for the next attempt; once an order has
    // succeeded, a new one needs a new key.
    EXPECT_TRUE(screen->printRequestMemory().key().has_value()) << "kept after the failure";
    test::await(screen->requestCardsPrint(cards));
    const auto posts = server->requestsTo("POST", QStringLiteral("/cards/print-requests/existing"));
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].json()["idempotencyKey"], posts[1].json()["idempotencyKey"]);
    EXPECT_EQ(posts[1].json()["cardIds"].size(), 36u);
    EXPECT_FALSE(screen->printRequestMemory().key().has_value()) << "forgotten once sent";
}

TEST_F(CreateCardScreenTest, QuickOfflineCardSignsASlotAndClosesAtItsExpiry)
{
    signInIssuer();
    // With the clock stopped, the slot's life of 90 seconds reads as exactly 01:30 and does not
    // shrink while the test works.
    Clock::set(Clock::now());
    // The health check answering 503 is what makes the app count as offline. The state is checked
    // before going on, because an online app would issue through the server.
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    ASSERT_FALSE(ConnectivityService::instance().isOnline());
    const TimePoint expiry = Clock::now() + 90s;
    const Json slot{{"id", "slot-1"}, {"publicToken", "tok-1"}, {"signingSecret", "s3cret"},
                    {"expiresAt", isoUtc(expiry)}};
    // The slot is stored before the screen opens, since the screen reads the number of slots while
    // loading.
    test::await(OfflineTransferCodeService::replaceSlots(QStringLiteral("5"), {slot}));

    std::unique_ptr<CreateCardScreen> screen = open({}, true);
    EXPECT_EQ(screen->form().selectedType, QStringLiteral("standard"));
    EXPECT_EQ(screen->offlineSlotCount(), 1);
    type(screen.get(), QStringLiteral("valueField"), QStringLiteral("25"));
    test::saveScreenshot(screen.get(), QStringLiteral("create_card_quick_ar"));

    // Filled in by the handler while the dialog is open. The QPointer shows whether the dialog has
    // gone, and the texts are copied because the widgets go with it.
    QPointer<QDialog> qrDialog;
    QString qrText;
    QString countdown;
    answer = [&](QDialog* dialog) {
        if (dialog->objectName() == QLatin1String("quickIssueConfirmation")) {
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
            return true;
        }
        if (dialog->objectName() == QLatin1String("quickOfflineTransferCardDialog")) {
            qrDialog = dialog;
            qrText = dialog->findChild<QrCodeView*>()->text();
            countdown = dialog->findChild<QLabel*>(QStringLiteral("countdown"))->text();
            return true; // left open: it closes itself
        }
        return false;
    };
    press(screen.get(), QStringLiteral("quickCreateButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !qrDialog.isNull(); }));
    EXPECT_TRUE(stripIsolates(countdown).endsWith(QStringLiteral("01:30"))) << countdown.toStdString();
    test::saveScreenshot(qrDialog->window(), QStringLiteral("create_card_quick_offline_qr_ar"));
    EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/cards/issue")).isEmpty());

    const Json payload = Json::parse(qrText.toStdString());
    // The amount is checked in the raw text. Once parsed, 25 and 25.0 compare as equal, and a
    // change in how the number is written would go unseen.
    EXPECT_NE(qrText.indexOf(QStringLiteral("\"amount\":25.0,")), -1) << qrText.toStdString();
    EXPECT_EQ(payload.back(), "quick_card_offline");
    EXPECT_EQ(std::prev(payload.end()).key(), "source");
    // Builds the signed message independently: id, token, amount, signing time and expiry, joined
    // by bars. The amount is signed as 25.00 although the payload writes 25.0, so the two forms
    // must not be swapped.
    const std::string message = "slot-1|tok-1|25.00|" + payload["signedAt"].get<std::string>() + "|"
                                + payload["expiresAt"].get<std::string>();
    unsigned char digest[32];
    unsigned int length = 0;
    // The digest is 32 bytes and the signature its 64 hexadecimal digits in lower case. The 6 is
    // the length of the slot's secret and has to change along with it.
    HMAC(EVP_sha256(), "s3cret", 6, reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    EXPECT_EQ(payload["signature"].get<std::string>(), hex.toStdString());
    EXPECT_EQ(test::await(OfflineTransferCodeService::countAvailableSlots(QStringLiteral("5"))), 0) << "the slot is used up";

    // 89 of the 90 seconds pass and the code is still shown; the last second brings it to its
    // expiry. Closed may mean hidden or already deleted, so both are accepted.
    Clock::advance(89s);
    test::drainEvents();
    EXPECT_FALSE(qrDialog.isNull()) << "still a second left";
    Clock::advance(1s);
    EXPECT_TRUE(test::waitUntil([&] { return qrDialog.isNull() || !qrDialog->isVisible(); }));
}

TEST_F(CreateCardScreenTest, QuickOfflineCardWhosePoolCannotBeStoredTellsWhyAndSignsNothing)
{
    signInIssuer();
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    ASSERT_FALSE(ConnectivityService::instance().isOnline());
    const Json slot{{"id", "slot-1"}, {"publicToken", "tok-1"}, {"signingSecret", "s3cret"},
                    {"expiresAt", isoUtc(Clock::now() + 90s)}};
    test::await(OfflineTransferCodeService::replaceSlots(QStringLiteral("5"), {slot}));

    // The same offline start as for a successful quick card; what differs is the store failing
    // when the slot is to be taken out.
    std::unique_ptr<CreateCardScreen> screen = open({}, true);
    type(screen.get(), QStringLiteral("valueField"), QStringLiteral("25"));
    answer = [](QDialog* dialog) {
        if (dialog->objectName() != QLatin1String("quickIssueConfirmation"))
            return false;
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        return true;
    };
    // Taking the last slot empties the pool, and the keyring refuses to let it go.
    fakes.secureStorage->failRemoves(test::FakeSecureStorage::noAnswerError);
    press(screen.get(), QStringLiteral("quickCreateButton"));
    ASSERT_TRUE(dialogOpened(QStringLiteral("alertDialog:تعذر إصدار البطاقات")));
    fakes.secureStorage->recover();
    // A slot has to be out of the store before its code is shown, otherwise the same slot could
    // sign a second code. The message also has to name the real cause instead of claiming that no
    // cards are ready.
    for (const QString& d : dialogs) {
        EXPECT_FALSE(d.startsWith(QStringLiteral("quickOfflineTransferCardDialog"))) << "no code from a slot still pooled";
        EXPECT_FALSE(d.contains(QStringLiteral("لا توجد بطاقات أوفلاين جاهزة"))) << "the pool is not empty: " << d.toStdString();
    }
    // The failed attempt costs nothing: the slot is still there once the store works again.
    EXPECT_EQ(test::await(OfflineTransferCodeService::countAvailableSlots(QStringLiteral("5"))), 1);
}

TEST_F(CreateCardScreenTest, RecipientLookupSendsTheNumberAsTypedAndKeepsItNormalised)
{
    signInIssuer();
    // The service answers an unknown number with 404, yet here that is a valid result. The number
    // is invited and joins the list instead of being reported as an error.
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", false}}, 404));
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    type(screen.get(), QStringLiteral("recipientPhoneField"), QStringLiteral(" 0599123456 "));
    test::await(screen->addAllowedPhoneFromInput());
    const auto lookups = server->requestsTo("GET", QStringLiteral("/users/lookup-by-phone"));
    ASSERT_EQ(lookups.size(), 1);
    // Only the surrounding spaces are removed for the lookup, and the country code travels
    // separately. The form keeps the full number: 0599123456 loses its leading 0 and gets 970 in
    // front, giving 970599123456.
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("phone")), QStringLiteral("0599123456"));
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("countryCode")), QStringLiteral("970"));
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("invite")), QStringLiteral("1"));
    EXPECT_EQ(screen->form().recipientPhones, QStringList{QStringLiteral("970599123456")});
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("Invitation Sent"))) << dialogs.last().toStdString();
    EXPECT_NE(child<PelveraButton>(screen.get(), QStringLiteral("phoneChip_970599123456")), nullptr);
    EXPECT_FALSE(screen->isBusy());

    dialogs.clear();
    // Too short to be a number, so it is turned down on the device. The count of lookups stays at
    // one, from the first number.
    type(screen.get(), QStringLiteral("recipientPhoneField"), QStringLiteral("+1"));
    test::await(screen->addAllowedPhoneFromInput());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("Invalid Number")));
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/users/lookup-by-phone")).size(), 1);
}

TEST_F(CreateCardScreenTest, SavingAndPrintingUseTheCurrentDesign)
{
    signInIssuer();
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    type(screen.get(), QStringLiteral("detailsTitleField"), QStringLiteral("Desk"));
    const QList<VirtualCard> cards{VirtualCard::fromMap(issuedCard("c1", "1111222233334444"))};
    test::await(screen->saveCardsPdf(cards));
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    EXPECT_TRUE(fakes.fileSaver->saves[0].name.startsWith(QStringLiteral("pelvora_cards_"))) << fakes.fileSaver->saves[0].name.toStdString();
    // The name is built when saving. A colon, as in a time of day, is not allowed in file names on
    // Windows.
    EXPECT_FALSE(fakes.fileSaver->saves[0].name.contains(QLatin1Char(':')));
    EXPECT_TRUE(fakes.fileSaver->saves[0].bytes.startsWith("%PDF"));
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("PDF Copy Saved"))) << dialogs.last().toStdString();

    // Drops drawings made earlier, so that what is found afterwards comes from printing.
    fakes.printing->rasters.clear();
    test::await(screen->printCards(cards));
    ASSERT_EQ(fakes.printing->printed.size(), 1);
    ASSERT_FALSE(fakes.printing->rasters.isEmpty());
    EXPECT_DOUBLE_EQ(fakes.printing->rasters.last().dpi, 110) << "the sheet is probed before the print dialog";

    // Makes the trial drawing fail. Printing has to stop there: the number of print jobs stays at
    // one and the user is told that the preview could not be prepared.
    fakes.printing->rasterError = QStringLiteral("broken");
    dialogs.clear();
    test::await(screen->printCards(cards));
    EXPECT_EQ(fakes.printing->printed.size(), 1);
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("تعذر تجهيز معاينة الطباعة"))) << dialogs.last().toStdString();
}

// Cards whose sheet is still being drawn when the screen closes are neither saved nor printed:
// no dialog over another page.
TEST_F(CreateCardScreenTest, ClosedWhileItsSheetIsDrawnItShowsNothing)
{
    signInIssuer();
    const QList<VirtualCard> cards{VirtualCard::fromMap(issuedCard("c1", "1111222233334444"))};
    // Saving and printing run through the same checks. The lambdas use the cards by reference, so
    // the list has to outlive the loop.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(CreateCardScreen*)> output;
    } outputs[] = {
        {"save", [&](CreateCardScreen* screen) { return screen->saveCardsPdf(cards); }},
        {"print", [&](CreateCardScreen* screen) { return screen->printCards(cards); }},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}});
        // The notice of a file being made waits on the clock: a slow turn shows none over the screen.
        Clock::set(Clock::now());
        // The fixture keeps the dialogs of both rounds, so each round compares with the number it
        // started from.
        const qsizetype shown = dialogs.size();
        // Keeps background work from finishing until it is released. That makes the moment in
        // which the sheet is half done as long as the test needs.
        test::HeldWorkers workers;
        test::Pending<void> made(output.output(screen.get()));
        // Proves that the output really is waiting for held work. Without this check the screen
        // might close before or after the drawing, and the test would pass without covering the
        // case.
        ASSERT_TRUE(workers.holding());
        ASSERT_EQ(dialogs.size(), shown) << "what is held is the sheet";
        // Destroys the screen while its coroutine is suspended. After the release the coroutine
        // must still come to an end, without using the screen, the file saver or the printer.
        screen.reset();
        ASSERT_TRUE(workers.releaseAndSettle());
        test::drainEvents();
        EXPECT_TRUE(made.ended());
        EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
        EXPECT_TRUE(fakes.printing->printed.isEmpty());
        EXPECT_TRUE(fakes.printing->rasters.isEmpty());
        EXPECT_EQ(dialogs.size(), shown);
    }
}

TEST_F(CreateCardScreenTest, ACancelledPdfSaveIsToldAndNeverReported)
{
    signInIssuer();
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    const QList<VirtualCard> cards{VirtualCard::fromMap(issuedCard("c1", "1111222233334444"))};

    // Cancelling in the file dialog is the user's own decision, so it brings a notice but no error
    // report.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Cancelled;
    test::await(screen->saveCardsPdf(cards));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.last().contains(QStringLiteral("لم يتم اختيار مكان لحفظ الملف."))) << dialogs.last().toStdString();

    // A save that fails is reported; the cancel before it was not.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Failed;
    test::await(screen->saveCardsPdf(cards));
    EXPECT_TRUE(dialogs.last().contains(fakes.fileSaver->failureMessage)) << dialogs.last().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !reports().isEmpty(); }));
    // A late report about the cancelled save would arrive here and raise the count above one. The
    // fake saver notes both attempts, including the cancelled one.
    test::drainEvents();
    const QList<test::FakeRequest> reported = reports();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(reported[0].body).contains(fakes.fileSaver->failureMessage)) << reported[0].body.toStdString();
    EXPECT_EQ(fakes.fileSaver->saves.size(), 2);
}

TEST_F(CreateCardScreenTest, QuickOnlineCardShowsTheReadyCardAndCanBeCancelled)
{
    signInIssuer();
    // Overrides the default queue ticket, because quick mode issues standard cards for general
    // use.
    Json card = issuedCard("q1", "9999888877776666", 25);
    card["cardType"] = "standard";
    card["visibilityScope"] = "general";
    server->on("POST", "/cards/issue", FakeResponse::json(Json{{"cards", {card}}}));
    server->on("DELETE", "/cards/q1", FakeResponse::json(Json{{"balance", 250}}));
    std::unique_ptr<CreateCardScreen> screen = open({}, true, QLocale(QLocale::English));
    // Confirms the issue, then presses cancel on the ready card and confirms that as well. The
    // cancel button is clicked one turn later, after the success dialog has finished opening.
    answer = [](QDialog* dialog) {
        const QString name = dialog->objectName();
        if (name == QLatin1String("quickIssueConfirmation") || name == QLatin1String("scanConfirmDialog")) {
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
            return true;
        }
        if (name == QLatin1String("issueSuccessDialog")) {
            EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("quickIssuedCard")), nullptr);
            QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<PelveraButton*>(QStringLiteral("cancelCardButton"))->click(); });
            return true;
        }
        return false;
    };
    type(screen.get(), QStringLiteral("valueField"), QStringLiteral("25"));
    press(screen.get(), QStringLiteral("quickCreateButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !server->requestsTo("DELETE", QStringLiteral("/cards/q1")).isEmpty(); }));
    ASSERT_TRUE(dialogOpened(QStringLiteral("alertDialog:Card Cancelled")));
    // The DELETE and its message can come before the list is cleared and the screen is free, so
    // both conditions are polled together.
    EXPECT_TRUE(test::waitUntil([&] { return screen->recentIssuedCards().isEmpty() && !screen->isBusy(); }));
    // The same card, now marked as used. It is refused at once with a single message: no
    // confirmation is asked and no second DELETE is sent.
    VirtualCard used = VirtualCard::fromMap(card);
    used.status = CardStatus::used;
    dialogs.clear();
    test::await(screen->cancelIssuedCard(used));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("The card can only be cancelled before use.")));
    EXPECT_EQ(server->requestsTo("DELETE", QStringLiteral("/cards/q1")).size(), 1) << "nothing more sent";
    const Json body = server->requestsTo("POST", QStringLiteral("/cards/issue"))[0].json();
    EXPECT_EQ(body["quantity"], 1);
    EXPECT_EQ(body["cardDetails"], (Json{{"quickIssue", true}}));
}

TEST_F(CreateCardScreenTest, PickingADateThenATimeFillsTheAppointmentAndAnEmptyValidityStart)
{
    Json user = issuer();
    // The default issuer lacks this right, and a type that may not be issued would not be selected
    // from the route.
    user["canIssueAppointmentTickets"] = true;
    signInIssuer(user);
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("appointment")}}, false, QLocale(QLocale::English));
    QDate minimum;
    QDate maximum;
    bool refuseTime = false;
    // Records the range the calendar allows and then answers both pickers. When the time is to be
    // refused, it returns false and leaves that dialog to the fixture's own handling.
    answer = [&](QDialog* dialog) {
        if (dialog->objectName() == QLatin1String("issueDatePicker")) {
            auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("dateField"));
            minimum = calendar->minimumDate();
            maximum = calendar->maximumDate();
            // Uses the current year because the range moves with it: from 1 January of last year
            // to 1 January five years ahead. A fixed year would fall out of the range in time.
            calendar->setSelectedDate(QDate(Clock::nowQt().date().year(), 5, 4));
            QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click(); });
            return true;
        }
        if (dialog->objectName() == QLatin1String("issueTimePicker") && !refuseTime) {
            dialog->findChild<QTimeEdit*>(QStringLiteral("timeField"))->setTime(QTime(9, 30));
            QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click(); });
            return true;
        }
        return false;
    };
    test::await(screen->pickDate(CardIssueForm::DateField::appointmentStart));
    const int year = Clock::nowQt().date().year();
    EXPECT_EQ(minimum, QDate(year - 1, 1, 1));
    EXPECT_EQ(maximum, QDate(year + 5, 1, 1));
    const QDateTime expected(QDate(year, 5, 4), QTime(9, 30));
    EXPECT_EQ(screen->form().appointmentStart, expected);
    // The start of validity was empty and takes over the appointment's start, 4 May at 9:30.
    EXPECT_EQ(screen->form().validFrom, expected);

    refuseTime = true;
    // The date is confirmed and only the time refused. A date alone must not be stored, so the end
    // stays empty.
    test::await(screen->pickDate(CardIssueForm::DateField::appointmentEnd));
    EXPECT_FALSE(screen->form().appointmentEnd.has_value()) << "cancelling the time picker changes nothing";
}

TEST_F(CreateCardScreenTest, OfflineQuickCardWithoutASlotOrWithoutTransferRightStopsWithItsMessage)
{
    // Both accounts are offline with no slot stored. The first has the right to transfer and fails
    // for lack of a slot; the second is stopped earlier, by its missing right.
    const struct {
        bool canTransfer;
        const char* message;
    } cases[] = {
        {true, "No Offline Cards Ready"},
        {false, "Offline Creation Unavailable"},
    };
    for (const auto& c : cases) {
        Json user = issuer();
        user["canTransfer"] = c.canTransfer;
        signInIssuer(user);
        server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
        // The connectivity service is shared by the whole process and would carry its state from
        // the first round into the second.
        ConnectivityService::instance().resetForTesting();
        test::await(ConnectivityService::instance().checkNow());
        ASSERT_FALSE(ConnectivityService::instance().isOnline());
        std::unique_ptr<CreateCardScreen> screen = open({}, true, QLocale(QLocale::English));
        fakes.localAuthentication->prompts.clear();
        answer = [](QDialog* dialog) {
            if (dialog->objectName() != QLatin1String("quickIssueConfirmation"))
                return false;
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
            return true;
        };
        type(screen.get(), QStringLiteral("valueField"), QStringLiteral("10"));
        dialogs.clear();
        test::await(screen->createCards());
        // The first dialog is the confirmation of the quick issue, the second the reason for
        // stopping. A third would mean that the flow went on after it.
        ASSERT_EQ(dialogs.size(), 2) << dialogs.join('\n').toStdString();
        EXPECT_TRUE(dialogs[1].contains(QString::fromLatin1(c.message))) << dialogs[1].toStdString();
        // With the right, the device is asked once before the missing slot is noticed. Without it,
        // the user is not asked to confirm something that cannot happen.
        EXPECT_EQ(fakes.localAuthentication->prompts.size(), c.canTransfer ? 1 : 0)
            << "the permission is checked before the device confirmation";
        EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/cards/issue")).isEmpty());
    }
}

// Every field of the wizard typed key by key, with the events of each key run before the next as
// between real key strokes: the field keeps all its characters and the keyboard, and the issue
// sends what was typed (the count of 35 the wizard opens with, typed over, included).
TEST_F(CreateCardScreenTest, EveryFieldTypedKeyByKeyKeepsItsTextAndTheKeyboardAndIsWhatIsSent)
{
    signInIssuer();
    server->on("POST", "/cards/issue", FakeResponse::json(Json{{"cards", {issuedCard("c1", "1234567890123456")}}}));
    using Fields = QList<std::pair<QString, QString>>;
    // Each case lists its fields in the order they are typed and the part of the request it
    // expects; other entries of the request are not compared. A custom number is used only in the
    // case with a single card.
    const struct {
        const char* type;
        Fields data;
        bool customNumber;
        Json expected;
    } cases[] = {
        {"standard",
         {{QStringLiteral("valueField"), QStringLiteral("150")}, {QStringLiteral("quantityField"), QStringLiteral("1")}},
         true,
         Json{{"value", 150}, {"quantity", 1}, {"customBarcode", "1234567890123456"}}},
        {"queue",
         {{QStringLiteral("quantityField"), QStringLiteral("34")},
          {QStringLiteral("detailsTitleField"), QStringLiteral("Desk 3")},
          {QStringLiteral("detailsLocationField"), QStringLiteral("Hall B")},
          {QStringLiteral("detailsDescriptionField"), QStringLiteral("Ask at the door")}},
         false,
         Json{{"quantity", 34}, {"cardDetails", {{"title", "Desk 3"}, {"description", "Ask at the door"}, {"location", "Hall B"}, {"ticketKind", "queue"}}}}},
    };
    // Unlike the fixture's `type`, this sends single keys and then finds the field again. The same
    // pointer, the full text and the focus together show that no redraw replaced the field between
    // two keys.
    const auto typeInto = [](QWidget* screen, const QString& name, const QString& text) {
        auto* edit = child<QLineEdit>(screen, name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        test::typeOver(edit, text);
        auto* shown = child<QLineEdit>(screen, name);
        ASSERT_NE(shown, nullptr) << name.toStdString();
        EXPECT_EQ(shown, edit) << name.toStdString() << ": the field being typed in is never made anew";
        EXPECT_EQ(shown->text(), text) << name.toStdString();
        EXPECT_TRUE(shown->hasFocus()) << name.toStdString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QString::fromLatin1(c.type)}}, false, QLocale(QLocale::English));
        ASSERT_EQ(screen->form().step, 1);
        for (const auto& [name, text] : c.data)
            typeInto(screen.get(), name, text);
        if (c.customNumber) {
            // The count of 35 typed over with one card: the custom number opens for it.
            auto* custom = child<QCheckBox>(screen.get(), QStringLiteral("customBarcodeSwitch"));
            ASSERT_TRUE(custom->isEnabled()) << "one card: the number may be chosen";
            // Clicks near the left edge, where the box lies in the English layout. A QCheckBox
            // reacts only on its box and label, so a click in the middle of a wide one could miss.
            QTest::mouseClick(custom, Qt::LeftButton, Qt::NoModifier, QPoint(8, custom->height() / 2));
            ASSERT_TRUE(test::waitUntil([&] {
                auto* number = screen->findChild<QLineEdit*>(QStringLiteral("customBarcodeField"));
                return number && number->isVisible();
            }));
            typeInto(screen.get(), QStringLiteral("customBarcodeField"), QStringLiteral("1234567890123456"));
        }
        press(screen.get(), QStringLiteral("forwardButton"));
        // Waits for the title field as well as the step, since the step changes before its fields
        // can be relied on to exist.
        ASSERT_TRUE(test::waitUntil([&] { return screen->form().step == 2 && child<QLineEdit>(screen.get(), QStringLiteral("printTitleField")); }));
        typeInto(screen.get(), QStringLiteral("printTitleField"), QStringLiteral("Eid Sale"));
        typeInto(screen.get(), QStringLiteral("stampTextField"), QStringLiteral("Paid"));
        press(screen.get(), QStringLiteral("forwardButton"));
        ASSERT_TRUE(test::waitUntil([&] { return screen->form().step == 3; }));
        // The server collects the requests of both cases, so the new one is found by counting from
        // here and taking the last.
        const qsizetype before = server->requestsTo("POST", QStringLiteral("/cards/issue")).size();
        dialogs.clear();
        press(screen.get(), QStringLiteral("forwardButton"));
        ASSERT_TRUE(dialogOpened(QStringLiteral("issueSuccessDialog")));
        const auto posts = server->requestsTo("POST", QStringLiteral("/cards/issue"));
        ASSERT_EQ(posts.size(), before + 1);
        const Json body = posts.last().json();
        for (const auto& [name, value] : c.expected.items())
            EXPECT_EQ(body[name], value) << name;
        // The title typed for printing is sent as the design's logo text, apart from the ticket's
        // own title in the card details.
        EXPECT_EQ(body["printDesign"]["logoText"], "Eid Sale");
        EXPECT_EQ(body["printDesign"]["stampText"], "Paid");
    }
}

// Enter in the recipient's phone, typed key by key, looks the number up as typed and lists it.
TEST_F(CreateCardScreenTest, EnterInTheTypedRecipientPhoneLooksItUp)
{
    signInIssuer();
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", false}}, 404));
    std::unique_ptr<CreateCardScreen> screen = open({{QStringLiteral("cardType"), QStringLiteral("queue")}}, false, QLocale(QLocale::English));
    auto* phone = child<QLineEdit>(screen.get(), QStringLiteral("recipientPhoneField"));
    ASSERT_NE(phone, nullptr);
    test::typeKeys(phone, QStringLiteral("0599123456"));
    EXPECT_EQ(phone->text(), QStringLiteral("0599123456"));
    // Checked before pressing Enter because the key is sent to the screen and not to the field: it
    // is the focus that ties it to the phone number.
    ASSERT_TRUE(phone->hasFocus());
    test::pressKey(screen.get(), QKeyCombination(Qt::Key_Return));
    ASSERT_TRUE(dialogOpened(QString()));
    // The dialog can open while the lookup is still being finished. The list and the chip are read
    // only once the screen is free again.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy(); }));
    const auto lookups = server->requestsTo("GET", QStringLiteral("/users/lookup-by-phone"));
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("phone")), QStringLiteral("0599123456"));
    EXPECT_EQ(screen->form().recipientPhones, QStringList{QStringLiteral("970599123456")});
    EXPECT_NE(child<PelveraButton>(screen.get(), QStringLiteral("phoneChip_970599123456")), nullptr);
}
