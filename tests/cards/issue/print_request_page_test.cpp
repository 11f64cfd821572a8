/*
 * Builds the print request page and its user picker as live widgets and drives them the way a
 * person would: text goes into named fields, tiles and chips are clicked, and the outcome is read
 * back from widgets, signals and the form behind the page. The fixture puts a fake server behind
 * the requests and a hook behind the dialogs, so a test can check what was sent and what was
 * shown. Page state starts from the user JSON set on the model, which therefore has to be filled
 * before the page is constructed. Redraws and searches finish later in the event loop, so such
 * results are polled with a wait and not read at once.
 */
#include "app/cards/issue/card_print_requests_model.h"
#include "app/cards/issue/print_request_page.h"
#include "app/cards/issue/print_request_rules.h"
#include "app/cards/issue/print_target_users_page.h"

#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/biometrics.h"
#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pelvora;
using test::FakeResponse;

namespace {

// The page reads its language when it is built: it is built inside a window of that language.
PrintRequestPage* openInWindow(QWidget& window, CardPrintRequestsModel* model, const QString& language, QSize size)
{
    test::setInterfaceLanguage(&window, language);
    // The window owns the page as its child, so the page goes away with the window and must not be
    // deleted or kept beyond it.
    auto* page = new PrintRequestPage(model, &window);
    auto* frame = new QVBoxLayout(&window);
    // Without margins the page gets the full width of the window, so the widths the tests ask for
    // are the widths the page has to lay out.
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(page);
    window.resize(size);
    window.show();
    return page;
}

// Fixture for the page tests. It records the text of each dialog the alert host reports and then
// dismisses that dialog, so a test that awaits a submit does not hang on a modal window.
class PrintRequestPageTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        AppTheme::applyLightTheme(*qApp);
        // State left in the alert host by an earlier test is cleared before the new hook goes in,
        // since the host is reached through static calls and outlives a single fixture.
        AlertHost::resetForTesting();
        AlertHost::TestHook hook;
        // The hook captures this fixture, so it may stay installed only as long as the fixture
        // lives; TearDown takes it out.
        hook.dialogOpened = [this](QDialog* dialog) {
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts.append(label->text());
            dialogs.append(texts.join(QLatin1Char('|')));
            // Rejecting is put off to the next turn of the event loop, so the code that is opening
            // the dialog can finish first. The dialog is also the timer's context: if it is
            // destroyed earlier, the call is dropped and no dangling pointer is used.
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        };
        AlertHost::setTestHook(hook);
        server->on("GET", "/contact-info", FakeResponse::json(Json{{"supportWhatsapp", "+970 599 111 222"}}));
    }
    // Undoes the process-wide changes. The clock goes back to real time because a test may have
    // frozen it, and the hook is removed while the fixture it points to still exists.
    void TearDown() override
    {
        Clock::reset();
        AlertHost::clearTestHook();
        ServiceTest::TearDown();
    }

    // One entry per opened dialog, made of its label texts joined with a bar. Tests that loop over
    // cases clear it before each submit, so that the count belongs to that case alone.
    QStringList dialogs;
};

} // namespace

TEST_F(PrintRequestPageTest, StopsBeforeSendingOnBadInputsOrAnEmptyBalance)
{
    CardPrintRequestsModel model;
    // The user has the rights to print but no availablePrintingBalance, so input that passes the
    // field checks still stops at the balance check. The fee percent of 2 is there for the text of
    // that dialog.
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"canIssueCards", true}, {"canIssueQueueTickets", true},
                      {"transferVerificationStatus", "approved"}, {"customCardPrintRequestFeePercent", 2}};
    const AppLocalizer texts = AppLocalizer::current();
    const auto key = [](const char* n) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(n); };
    // The first two rows break one field each: a value that is no number, then a quantity with a
    // fraction. Both lead to the same title. The third row has readable input, 10 and 35, and so
    // gets as far as the balance.
    const struct {
        const char* value;
        const char* quantity;
        QString expectedTitle;
    } cases[] = {
        {"abc", "35", texts.tr(key("002"))},
        {"10", "12.5", texts.tr(key("002"))},
        {"10", "35", texts.tr(key("041"))}, // no printable balance
    };
    for (const auto& c : cases) {
        // Each case gets a new page, so text typed for one case cannot affect the next.
        PrintRequestPage page(&model);
        page.resize(800, 1000);
        page.show();
        page.findChild<QLineEdit*>(QStringLiteral("valueField"))->setText(QString::fromLatin1(c.value));
        page.findChild<QLineEdit*>(QStringLiteral("quantityField"))->setText(QString::fromLatin1(c.quantity));
        dialogs.clear();
        test::await(page.submit());
        // Exactly one dialog shows that the checks stop at the first problem. It is an ASSERT
        // because the next line reads entry 0.
        ASSERT_EQ(dialogs.size(), 1) << c.value << " " << c.quantity;
        EXPECT_TRUE(dialogs[0].contains(c.expectedTitle)) << dialogs[0].toStdString();
        if (c.expectedTitle == texts.tr(key("041"))) {
            EXPECT_TRUE(dialogs[0].contains(QStringLiteral("2.00"))) << "the fee percent with two decimals";
            test::saveScreenshot(&page, QStringLiteral("print_request_page"));
        }
    }
    // Checked once after the loop, so it covers the three cases together: none of them may reach
    // the server.
    EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/cards/print-requests")).isEmpty());
}

TEST_F(PrintRequestPageTest, PickerPageShowsChosenUsersAndReturnsOnlyFromDone)
{
    signIn(QStringLiteral("tok"));
    // The answer mixes a new user with one who is already chosen. User 3 has a username and no
    // display name, which makes the row fall back to the username.
    server->on("GET", "/users", FakeResponse::json(Json{{"users", {Json{{"id", 3}, {"username", "nour"}},
                                                                   Json{{"id", 1}, {"displayName", "سامي"}}}}}));
    // The picker starts with users 1 and 2 already chosen. User 2 is absent from the search
    // answer, so that choice has to survive a search that does not list it.
    PrintTargetUsersPage page({Json{{"id", 1}, {"displayName", "سامي"}}, Json{{"id", 2}, {"username", "lina"}}});
    page.resize(600, 700);
    page.show();
    EXPECT_EQ(page.findChildren<PelveraButton*>(QStringLiteral("chosenUser")).size(), 2);

    page.findChild<QLineEdit*>(QStringLiteral("searchField"))->setText(QStringLiteral("n"));
    // The rows come from the server's answer, so they do not exist right after the text is typed.
    // Two rows is the full answer of the fake server.
    ASSERT_TRUE(test::waitUntil([&] { return page.findChildren<QCheckBox*>(QStringLiteral("resultRow")).size() == 2; }));
    const QList<QCheckBox*> rows = page.findChildren<QCheckBox*>(QStringLiteral("resultRow"));
    EXPECT_EQ(rows[0]->text(), QStringLiteral("nour\nnour")) << "no whatsapp: the username is the subtitle";
    EXPECT_TRUE(rows[1]->isChecked()) << "already chosen by id";
    test::saveScreenshot(&page, QStringLiteral("print_target_users"));

    QList<Json> returned;
    // The list is filled by the done signal alone. Ticking a row changes the page's own choice,
    // and the caller hears of it when the done button is clicked.
    QObject::connect(&page, &PrintTargetUsersPage::done, [&returned](const QList<Json>& chosen) { returned = chosen; });
    rows[0]->setChecked(true);
    // Users 1 and 2 plus the newly ticked 3 make three. Waiting here makes sure that the choice
    // has been taken over before the button is clicked.
    ASSERT_TRUE(test::waitUntil([&] { return page.search().chosen.size() == 3; }));
    page.findChild<PelveraButton*>(QStringLiteral("doneButton"))->click();
    ASSERT_EQ(returned.size(), 3);
    // A new choice goes to the end of the list, so user 3 sits at index 2 behind 1 and 2. The id
    // is a number in the JSON and is compared as text.
    EXPECT_EQ(json::qtext(returned[2]["id"]), QStringLiteral("3"));
}

TEST_F(PrintRequestPageTest, ConfirmedSendPostsOnceAndAFailedSendKeepsTheKey)
{
    const Json user{{"id", 5}, {"canRequestCardPrinting", true}, {"canIssueCards", true},
                    {"transferVerificationStatus", "approved"}, {"canManageCardPrintRequests", true},
                    {"availablePrintingBalance", 1000}};
    signIn(QStringLiteral("tok"), user);
    // With biometrics turned on, the submit can be confirmed without a PIN being typed; the
    // localAuthMethod in the posted body below shows which way was taken.
    test::turnOnBiometrics(fakes);
    // The two answers are served in order: the first submit gets the 500, the second the success.
    // Swapping them would leave the retry untested.
    server->on("POST", "/cards/print-requests",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "busy"}}, 500),
                                   FakeResponse::json(Json{{"message", "تم استلام الطلب"}})});
    CardPrintRequestsModel model;
    model.user = user;
    PrintRequestPage page(&model);
    page.show();
    // Only the value is typed. The quantity keeps its starting text, which is 1 when the account
    // sets no minimum, so the charge of 10 x 1 stays within the balance of 1000.
    page.findChild<QLineEdit*>(QStringLiteral("valueField"))->setText(QStringLiteral("10"));
    QString sentMessage;
    QObject::connect(&page, &PrintRequestPage::sent, [&sentMessage](const QString& m) { sentMessage = m; });

    // The first send fails. The page must not report it as sent, and the model must leave its busy
    // state, or the second submit could not go out.
    test::await(page.submit());
    EXPECT_TRUE(sentMessage.isEmpty());
    EXPECT_FALSE(model.busy) << "a failed send frees the buttons";
    test::await(page.submit());
    EXPECT_EQ(sentMessage, QStringLiteral("تم استلام الطلب"));

    const auto posts = server->requestsTo("POST", QStringLiteral("/cards/print-requests"));
    ASSERT_EQ(posts.size(), 2);
    // Nothing was edited between the two submits, so both carry one idempotency key. That lets a
    // server recognise the retry if the first attempt did get through, and keeps it from becoming
    // a second order.
    EXPECT_EQ(posts[0].json()["idempotencyKey"], posts[1].json()["idempotencyKey"]) << "same content, same key";
    EXPECT_EQ(posts[1].json()["localAuthMethod"], "biometric");
    EXPECT_EQ(posts[1].json()["value"], 10.0);
}

TEST_F(PrintRequestPageTest, TypeTilesWrapInLinesOrTakeTheWidthOfANarrowWindow)
{
    CardPrintRequestsModel model;
    // Four rights give four types and so four tiles, which is just enough to need a second line in
    // the wide window.
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"canIssueCards", true}, {"canIssueQueueTickets", true},
                      {"canIssueSingleUseTickets", true}, {"canIssueAppointmentTickets", true},
                      {"transferVerificationStatus", "approved"}};
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")})
        for (const int width : {800, 480}) {
            QWidget window;
            auto* page = openInWindow(window, &model, language, QSize(width, 1000));
            QWidget* row = page->findChild<QWidget*>(QStringLiteral("typeTiles"));
            ASSERT_NE(row, nullptr);
            // The search is limited to direct children of the row, so a widget nested inside a
            // tile is not counted as a tile even if its name starts the same way.
            const QList<QWidget*> tiles = row->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^type_")),
                                                                      Qt::FindDirectChildrenOnly);
            ASSERT_EQ(tiles.size(), 4);
            // Returns true once the layout has settled into its final shape. It is polled because
            // tiles may still have provisional positions right after the window is shown.
            const auto placed = [&] {
                std::set<int> lines;
                for (QWidget* tile : tiles) {
                    if (!row->rect().contains(tile->geometry()))
                        return false; // a tile past the column
                    // In the wide window a tile is 198 pixels. Three tiles with two gaps of 10
                    // take 614, while four with three gaps would take 822 and pass the 800 of the
                    // window. In the narrow window a tile fills the row, so each has its own line.
                    if (width == 800 ? tile->width() != 198 : tile->width() != row->width())
                        return false;
                    // Tiles on one line share the same y, so the number of different y values is
                    // the number of lines.
                    lines.insert(tile->y());
                }
                // Four tiles of 198 do not fit the column of a 800 wide window: three, then one.
                return int(lines.size()) == (width == 800 ? 2 : 4);
            };
            EXPECT_TRUE(test::waitUntil(placed)) << width << " " << language.toStdString();
            if (width == 800) {
                const bool rightToLeft = language == QLatin1String("ar");
                // QRect::right() is the last pixel inside the tile, not the one after it, hence
                // the extra 1. A tile at x 0 with width 198 ends at 197, and the next at 208 gives
                // 208 - 197 - 1 = 10. In Arabic the first tile is on the right, so the two swap
                // roles.
                EXPECT_EQ(rightToLeft ? tiles[0]->x() - tiles[1]->geometry().right() - 1 : tiles[1]->x() - tiles[0]->geometry().right() - 1, 10)
                    << "10 apart, in the reading direction";
            }
            EXPECT_LE(page->findChild<QWidget*>(QStringLiteral("printRequestContent"))->width(), width)
                << "nothing wider than the window";
            test::saveScreenshot(&window, QStringLiteral("print_request_types_%1_%2").arg(width).arg(language));
        }
}

TEST_F(PrintRequestPageTest, RecipientChipsTakeTheirNumberOrEveryEntryOfTheirUserOff)
{
    CardPrintRequestsModel model;
    // A single option makes the page open on tickets, the kind of card for which recipients can be
    // listed.
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"cardIssuanceOptions", {"queue"}},
                      {"transferVerificationStatus", "approved"}};
    PrintRequestPage page(&model);
    page.resize(800, 1200);
    page.show();
    ASSERT_EQ(page.form().cardType(), QStringLiteral("queue"));
    // Id 1 appears twice, once as a number and once as text. Both entries stay in the list and get
    // a chip, but they count as the same user when one is removed.
    page.form().setChosenUsers({Json{{"id", 1}, {"displayName", "سامي"}}, Json{{"id", "1"}, {"username", "sami2"}},
                                Json{{"id", 2}, {"username", "lina"}}});
    page.findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("+970 599-123 456"));
    // The form is changed directly before this call, so the chips for both users and phone are
    // looked for after it. Spaces and the hyphen are dropped from the number and the leading plus
    // is kept.
    page.addAllowedPhone();
    // Collects the chip labels in drawing order. The isolate marks that keep mixed Arabic and
    // Latin text in order are stripped, otherwise the labels would not equal the plain strings.
    const auto chips = [&](const char* name) {
        QStringList texts;
        for (PelveraButton* chip : page.findChildren<PelveraButton*>(QLatin1String(name)))
            texts.append(stripIsolates(chip->label()));
        return texts;
    };
    ASSERT_TRUE(test::waitUntil([&] { return chips("phoneChip") == QStringList{QStringLiteral("+970599123456")}; }));
    EXPECT_EQ(chips("userChip"), (QStringList{QStringLiteral("سامي"), QStringLiteral("sami2"), QStringLiteral("lina")}));
    test::saveScreenshot(&page, QStringLiteral("print_request_recipients"));

    // The chips are looked up again for each click, since a change of the list may replace the
    // widgets and leave an older pointer dangling.
    page.findChildren<PelveraButton*>(QStringLiteral("userChip")).first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return chips("userChip") == QStringList{QStringLiteral("lina")}; }))
        << "both entries of id 1 go";
    page.findChild<PelveraButton*>(QStringLiteral("phoneChip"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return chips("phoneChip").isEmpty(); }));
    EXPECT_TRUE(page.form().allowedPhones().isEmpty());
    ASSERT_EQ(page.form().chosenUsers().size(), 1);

    page.findChildren<PelveraButton*>(QStringLiteral("userChip")).first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page.form().chosenUsers().isEmpty(); }));
    EXPECT_EQ(page.findChild<PelveraButton*>(QStringLiteral("pickUsersButton"))->label(),
              AppLocalizer::current().tr(QStringLiteral("screens_card_print_requests_screen.082")))
        << "no user left: the button asks to select again";
}

TEST_F(PrintRequestPageTest, ChoosingATypeMovesTheHighlightOver180Milliseconds)
{
    CardPrintRequestsModel model;
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"canIssueCards", true}, {"canIssueQueueTickets", true},
                      {"transferVerificationStatus", "approved"}};
    // Freezes the clock at the current moment. The highlight then moves just when the test
    // advances the clock, so a slow machine cannot change the measured values.
    Clock::set(Clock::now());
    PrintRequestPage page(&model);
    page.resize(800, 1000);
    page.show();
    // A missing tile gives -1, a value the highlight does not take in these checks, so a wait
    // cannot succeed in the moment between two drawings.
    const auto highlight = [&](const char* name) {
        QWidget* tile = page.findChild<QWidget*>(QLatin1String(name));
        return tile ? tile->property("highlight").toDouble() : -1.0;
    };
    EXPECT_EQ(highlight("type_standard"), 1.0) << "the first drawing does not fade in";
    EXPECT_EQ(highlight("type_queue"), 0.0);

    // The QPointer turns null when the old tile is deleted. The wait below uses this to tell the
    // newly drawn queue tile from the clicked one, which also had a highlight of 0.
    QPointer<QWidget> queue = page.findChild<QWidget*>(QStringLiteral("type_queue"));
    QTest::mouseClick(queue, Qt::LeftButton, {}, queue->rect().center());
    // The tiles are drawn anew for the new choice; the new queue tile starts plain.
    ASSERT_TRUE(test::waitUntil([&] { return !queue && highlight("type_queue") == 0.0; }));
    EXPECT_EQ(page.form().cardType(), QStringLiteral("queue"));
    // The form has already switched, but no time has passed on the frozen clock, so the former
    // choice is still fully highlighted.
    EXPECT_EQ(highlight("type_standard"), 1.0);

    // 90 of 180 milliseconds is half way: the new tile has risen to 0.5 and the old one has fallen
    // to 0.5. The next 90 complete the change.
    Clock::advance(std::chrono::milliseconds(90));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(highlight("type_queue") - 0.5) < 1e-9 && std::abs(highlight("type_standard") - 0.5) < 1e-9; }))
        << highlight("type_queue");
    Clock::advance(std::chrono::milliseconds(90));
    EXPECT_TRUE(test::waitUntil([&] { return highlight("type_queue") == 1.0 && highlight("type_standard") == 0.0; }));
}

TEST_F(PrintRequestPageTest, StepsAreNumberedForTheTypesOnOffer)
{
    const Json base{{"id", 5}, {"canRequestCardPrinting", true}, {"transferVerificationStatus", "approved"}};
    // Works on a copy of the base user, so rights added for one case do not leak into another.
    const auto with = [&base](Json extra) {
        Json user = base;
        user.update(extra);
        return user;
    };
    // Ticket types have four steps and balance cards three, because the recipients step is left
    // out. An account with no type on offer loses step 1, yet the others keep their numbers 2 and
    // 3 and do not move up.
    const struct {
        Json user;
        const char* openedType;
        QList<int> steps;
        const char* typeSubtitle; // English subtitle of step 1, when there is one
    } cases[] = {
        {with({{"cardIssuanceOptions", {"single_use", "queue"}}}), "single_use", {1, 2, 3, 4}, "Choose the type of cards you want to print."},
        {with({{"cardIssuanceOptions", {"queue"}}}), "queue", {1, 2, 3, 4}, "The available type for your account is selected."},
        {with({{"canIssueCards", true}, {"canIssueQueueTickets", true}}), "standard", {1, 2, 3}, "Choose the type of cards you want to print."},
        {base, "standard", {2, 3}, nullptr},
    };
    // Reads number and subtitle of each step from the scaffold's present body. Searching the whole
    // page could count the steps twice during a redraw.
    const auto stepsOf = [](PrintRequestPage* page) {
        // In the body now shown: a redrawn one replaces the last, which is only on its way out.
        QList<std::pair<int, QString>> steps;
        for (QWidget* header : page->findChild<PageScaffold*>()->body()->findChildren<QWidget*>(QStringLiteral("stepHeader")))
            steps.append({header->findChild<QLabel*>(QStringLiteral("stepNumber"))->text().toInt(),
                          header->findChild<QLabel*>(QStringLiteral("stepSubtitle"))->text()});
        return steps;
    };
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")})
        for (const auto& c : cases) {
            CardPrintRequestsModel model;
            model.user = c.user;
            QWidget window;
            auto* page = openInWindow(window, &model, language, QSize(800, 2000));
            const std::string name = c.openedType + (" with steps " + std::to_string(c.steps.size())) + " " + language.toStdString();
            EXPECT_EQ(page->form().cardType(), QLatin1String(c.openedType)) << name;
            const auto steps = stepsOf(page);
            QList<int> numbers;
            for (const auto& step : steps)
                numbers.append(step.first);
            EXPECT_EQ(numbers, c.steps) << name;
            // Subtitles are compared in English alone, as the table holds English text. The null
            // entry belongs to the case without step 1, where the first header is another step.
            if (c.typeSubtitle && language == QLatin1String("en")) {
                EXPECT_EQ(steps.first().second, QLatin1String(c.typeSubtitle)) << name;
            }
            auto* value = page->findChild<QLineEdit*>(QStringLiteral("valueField"));
            // The value can be edited for balance cards; for the ticket types in the table the
            // field has to be disabled.
            EXPECT_EQ(value->isEnabled(), PrintRequestRules::isBalanceCardType(QLatin1String(c.openedType))) << name;
            const QStringList titles = [page] {
                QStringList shown;
                for (QLabel* title : page->findChild<PageScaffold*>()->body()->findChildren<QLabel*>(QStringLiteral("stepTitle")))
                    shown.append(title->text());
                return shown;
            }();
            EXPECT_TRUE(titles.contains(language == QLatin1String("ar") ? QStringLiteral("بيانات الطلب") : QStringLiteral("Request details")))
                << name << ": the titles are in the page's language";
            if (QLatin1String(c.openedType) == QLatin1String("single_use")) {
                QStringList labels;
                for (QLabel* label : page->findChild<PageScaffold*>()->body()->findChildren<QLabel*>())
                    labels.append(label->text());
                EXPECT_TRUE(labels.contains(loc(page).tr(QStringLiteral("screens_card_print_requests_screen.011"))))
                    << "the value field says the value is fixed";
                test::saveScreenshot(&window, QStringLiteral("print_request_steps_") + language);
            }
        }

    // Choosing a ticket adds the recipients step and numbers the last step 4.
    CardPrintRequestsModel model;
    // Case 2 offers standard and queue and opens on standard, so the click on queue is a real
    // change from three steps to four.
    model.user = cases[2].user;
    PrintRequestPage page(&model);
    page.resize(800, 1400);
    page.show();
    QWidget* queue = page.findChild<QWidget*>(QStringLiteral("type_queue"));
    ASSERT_NE(queue, nullptr);
    QTest::mouseClick(queue, Qt::LeftButton, {}, queue->rect().center());
    // The last number is checked along with the count, as four headers could also appear during a
    // faulty renumbering.
    EXPECT_TRUE(test::waitUntil([&] { return stepsOf(&page).size() == 4 && stepsOf(&page).last().first == 4; }));
    EXPECT_NE(page.findChild<PageScaffold*>()->body()->findChild<QWidget*>(QStringLiteral("privateCardNotice")), nullptr);
}

TEST_F(PrintRequestPageTest, NotesAndDetailsGrowWithTheirLinesUpToTheirLimit)
{
    CardPrintRequestsModel model;
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"cardIssuanceOptions", {"queue"}},
                      {"transferVerificationStatus", "approved"}};
    PrintRequestPage page(&model);
    page.resize(800, 1600);
    page.show();
    // Each row ties a field to the form member it writes, through a pointer to member, and to the
    // smallest and largest number of lines it may show.
    const struct {
        const char* name;
        QString PrintRequestForm::*value;
        int minLines;
        int maxLines;
    } fieldsToTry[] = {{"notesField", &PrintRequestForm::notes, 2, 4}, {"descriptionField", &PrintRequestForm::description, 2, 3}};
    for (const auto& f : fieldsToTry) {
        auto* edit = page.findChild<QPlainTextEdit*>(QLatin1String(f.name));
        ASSERT_NE(edit, nullptr) << f.name;
        std::map<int, int> heights; // lines typed -> field height
        // The counts lie below, at and just above the minimum, then at and beyond the maximum. For
        // notes that is 1, 2, 3, 4 and 7; for the description min + 1 equals max, so 3 comes twice
        // and simply overwrites its entry.
        for (const int lines : {1, f.minLines, f.minLines + 1, f.maxLines, f.maxLines + 3}) {
            QStringList text;
            for (int i = 0; i < lines; ++i)
                text.append(QStringLiteral("سطر %1").arg(i + 1));
            edit->setPlainText(text.join(QLatin1Char('\n')));
            EXPECT_EQ(page.form().*f.value, text.join(QLatin1Char('\n'))) << f.name;
            // The new height is applied by the layout in the event loop, so reading it before the
            // events are drained could return the height of the previous text.
            test::drainEvents();
            heights[lines] = edit->height();
        }
        ASSERT_EQ(page.layoutDirection(), Qt::RightToLeft);
        // The natural text rectangle covers just the drawn words, not the whole line. For these
        // short lines its left edge lies past the middle when the text is aligned to the right.
        EXPECT_GT(edit->document()->firstBlock().layout()->lineAt(0).naturalTextRect().left(), edit->viewport()->width() / 2)
            << f.name << ": Arabic lines start at the right";
        EXPECT_EQ(heights[1], heights[f.minLines]) << f.name << ": never lower than its least lines";
        EXPECT_GT(heights[f.minLines + 1], heights[f.minLines]) << f.name << ": grows with a line";
        EXPECT_EQ(heights[f.maxLines + 3], heights[f.maxLines]) << f.name << ": then scrolls";
        const QFontMetrics metrics(edit->font());
        // At this point the field holds more lines than it can show, so its height is at the
        // limit. The viewport must then have room for the full maximum, without a line cut at the
        // edge.
        EXPECT_GE(edit->viewport()->height(), f.maxLines * metrics.lineSpacing()) << f.name << ": its lines are seen whole";
    }
    auto* scroll = page.findChild<QScrollArea*>();
    // Scrolls to the end so that the picture shows the lower part of the page.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::saveScreenshot(&page, QStringLiteral("print_request_notes"));
}
