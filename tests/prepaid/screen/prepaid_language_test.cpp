// The prepaid cards screen in the composed program follows a change of language in place: the
// form it pushed stays open with what was typed, the screen stays the same object and loads
// nothing again, and an action confirmed after the switch is sent once with its result shown in
// the language of the moment, even when the switch comes while its answer is awaited.

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/prepaid/prepaid_form_page.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "tests/support/biometrics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Runs the whole program against a fake service and switches its language while a form is open,
// while a confirmed request is unanswered and while the screen is scrolled. The fixture's hook
// records each dialog's name and title as it opens and then dismisses it, and the first test
// searches that record from the point where it pressed confirm. Loads are checked by comparing the
// number of list requests before and after the switches. Sign-in, token and PIN have to be in
// place before the application starts.
const char* kCards = "/prepaid-multipay-cards";

// Completes the key of one of the screen's texts: "022" becomes
// "screens_prepaid_multipay_cards_screen.022", looked up in English or Arabic.
QString tableText(bool english, const char* number)
{
    return test::tableText(english, QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number));
}

Json cardsAnswer()
{
    const Json card{{"id", 1},          {"status", "active"},     {"label", "Family"},     {"cardNumber", "6000 **** **** 0001"},
                    {"expiryMonth", 3}, {"rawCardNumber", "6000123412340001"},            {"expiryYear", 2027},
                    {"balance", 50},    {"loadedAmount", 80},     {"spentAmount", 30}};
    return Json{{"cards", {card}}, {"payments", Json::array()}, {"selfService", {{"canCreate", true}}}};
}

class PrepaidLanguageTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        onboardingSeen();
        test::turnOnBiometrics(fakes);
        fakes.nfc->state = platform::NfcAvailability::NotSupported;
        // The list is the same at each load, so a needless reload would not show on the screen;
        // the tests count requests to notice one.
        service.on("GET", QString::fromLatin1(kCards), FakeResponse::json(cardsAnswer()));
        // Every dialog is read as it opens: its title and its message, in the language of then.
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    // Isolate marks are stripped so that the title compares equal
                                    // to the plain text of the table. A missing label gives an
                                    // empty string, which lets the title fall back to the second
                                    // label name.
                                    const auto text = [dialog](const char* name) {
                                        auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
                                        return label ? stripIsolates(label->text()) : QString();
                                    };
                                    const QString title = text("alertTitle");
                                    // Recorded before any button is pressed, since the press may
                                    // close the dialog.
                                    dialogs.append({dialog->objectName(), title.isEmpty() ? text("dialogTitle") : title});
                                    // Acknowledge is tried before cancel and the first one found
                                    // ends the hook; a dialog with neither is rejected. This way
                                    // no dialog stays open and blocks the flow that the test is
                                    // driving.
                                    for (const char* button : {"acknowledgeButton", "cancelButton"})
                                        if (auto* press = dialog->findChild<QAbstractButton*>(QLatin1String(button))) {
                                            press->click();
                                            return;
                                        }
                                    dialog->reject();
                                },
                                {}});
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is removed first; a dialog opened during the base
        // teardown then no longer reaches it.
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    struct Seen {
        QString name;
        QString title;
    };
    // In order of opening and not emptied between rows, so a reader has to remember the size from
    // which its own dialogs begin.
    QList<Seen> dialogs;
};

TEST_F(PrepaidLanguageTest, AFormConfirmedAcrossSwitchesIsSentOnceAndAnsweredInTheNewLanguage)
{
    struct Row {
        const char* name;
        const char* opener; // pressed on the screen or its bar
        bool onCard;        // the card is opened first, for its actions
        // Typed in this order; the last field is the one whose text, cursor and focus are followed
        // through the switches.
        QList<std::pair<const char*, const char*>> typed;
        const char* path;   // the request the form's confirm sends, none for the payment code
        const char* resultDialog;
        // Takes the language as an argument so that one row gives both the title that must appear
        // and the Arabic one that must not.
        std::function<QString(bool english)> resultTitle;
    };
    // The paths carry the id of the single card, 1. The payment of 12 stays within its balance of
    // 50.
    const Row rows[] = {
        {"new card", "listAddCard", false, {{"codeField", "123"}, {"amountField", "5"}, {"nameField", "Gift"}}, kCards, "",
         [](bool english) { return tableText(english, "022"); }},
        {"reload", "prepaidAction:reload", true, {{"amountField", "25"}}, "/prepaid-multipay-cards/1/reload", "",
         [](bool english) { return tableText(english, "007"); }},
        {"payment amount", "prepaidAction:viewForPayment", true, {{"amountField", "12"}}, nullptr, "directPaymentReady",
         [](bool english) { return english ? QStringLiteral("Prepaid Card Ready") : QStringLiteral("بطاقة دفع مسبق جاهزة"); }},
    };
    signIn(user(Json{{"canUsePrepaidMultipayCards", true}}, Json{{"fullName", "Maha Saleh"}}));
    test::await(SessionStore::token());
    setPin(true);
    ASSERT_TRUE(startApplication());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row ends in English, so from the second row on the language has to go back to Arabic
        // before the form opens and its Arabic texts are read.
        if (AppLocaleService::instance().effectiveLocale().language() == QLocale::English) {
            ASSERT_TRUE(switchLanguage("ar"));
        }
        QPointer<PrepaidMultipayCardsScreen> screen = open<PrepaidMultipayCardsScreen>(PrepaidMultipayCardsScreen::routeName);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil([&] { return screen && screen->loadsFinished() >= 1; }));
        test::drainEvents();
        // Looks the widget up afresh at each call and gives null once the screen is gone, so the
        // waits below do not hold on to a widget that was replaced.
        const auto child = [&screen](const char* name) { return screen ? screen->findChild<QWidget*>(QLatin1String(name)) : nullptr; };
        if (row.onCard) {
            ASSERT_TRUE(child("prepaidCardRow"));
            QTest::mouseClick(child("prepaidCardRow"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return child(row.opener) && child(row.opener)->isVisible(); }));
        }
        QWidget* opener = child(row.opener);
        ASSERT_TRUE(screen) << "the same screen";
        ASSERT_TRUE(opener && opener->isVisible());
        QTest::mouseClick(opener, Qt::LeftButton);
        QPointer<PrepaidFormPage> page;
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<PrepaidFormPage*>(navigator()->currentPage())); }));
        test::drainEvents();
        QPointer<QLineEdit> field;
        for (const auto& [name, text] : row.typed) {
            ASSERT_TRUE(page);
            field = page->findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_TRUE(field) << name;
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, QString::fromLatin1(text));
        }
        // The last field typed into keeps its text, its cursor and the keyboard.
        ASSERT_TRUE(page && field);
        // Typing leaves the cursor at the end, and so does setting the text of a line edit.
        // Position 1, after the G of "Gift", is therefore kept only if the field was left alone or
        // its cursor was restored.
        field->setCursorPosition(1);
        const QString typed = field->text();
        // The rows share one service, so the count is compared with its value here and not with a
        // fixed number.
        const int loads = int(service.requestsTo("GET", QString::fromLatin1(kCards)).size());
        const QStringList arabic = test::shownTexts(page);

        // Ends in English, the language in which confirm is then pressed.
        for (const char* to : {"en", "ar", "en"}) {
            SCOPED_TRACE(to);
            const bool english = QLatin1String(to) == QLatin1String("en");
            ASSERT_TRUE(switchLanguage(to));
            EXPECT_TRUE(test::readsInNewLanguage(page, english, arabic));
            ASSERT_TRUE(page) << "the same form";
            EXPECT_EQ(navigator()->currentPage(), page.data());
            ASSERT_TRUE(screen) << "the same screen";
            ASSERT_TRUE(field);
            EXPECT_EQ(field->text(), typed);
            EXPECT_EQ(field->cursorPosition(), 1);
            EXPECT_EQ(QApplication::focusWidget(), field.data());
        }
        EXPECT_EQ(service.requestsTo("GET", QString::fromLatin1(kCards)).size(), loads) << "nothing loaded again";

        // Confirmed in English; the answer held while the language goes to Arabic and back.
        std::optional<test::HeldAnswer> held;
        if (row.path) {
            held.emplace(FakeResponse::json(Json{{"card", {{"id", 1}}}}));
            // Registered before confirm is pressed, so the request finds the held answer waiting
            // for it.
            service.on("POST", QString::fromLatin1(row.path), held->handler());
        }
        // Marks where this row's dialogs start; entries left by earlier rows are skipped.
        const qsizetype before = dialogs.size();
        ASSERT_TRUE(page);
        page->confirmButton()->click();
        if (held) {
            // The request must have arrived before the language moves, otherwise the switches
            // would not fall between sending and answer.
            ASSERT_TRUE(waitUntil([&] { return held->arrived(); })) << "sent";
            ASSERT_TRUE(switchLanguage("ar"));
            ASSERT_TRUE(switchLanguage("en"));
            ASSERT_TRUE(held->deliver(QString::fromLatin1(row.path)));
        }
        // Scans the record anew on each poll. The title must match in English, and the dialog's
        // name is compared only when the row gives one.
        const auto shown = [&] {
            for (qsizetype i = before; i < dialogs.size(); ++i)
                if (dialogs[i].title == row.resultTitle(true) && (!*row.resultDialog || dialogs[i].name == QLatin1String(row.resultDialog)))
                    return true;
            return false;
        };
        EXPECT_TRUE(waitUntil(shown)) << "its result, in English";
        // Covers each dialog since confirm, so an Arabic title shown beside the English one fails
        // too.
        for (qsizetype i = before; i < dialogs.size(); ++i)
            EXPECT_NE(dialogs[i].title, row.resultTitle(false)) << "not in Arabic";
        if (row.path) {
            // The new card is posted to the same path the list is read from, so counting by method
            // keeps the loads out of this number.
            EXPECT_EQ(service.requestsTo("POST", QString::fromLatin1(row.path)).size(), 1) << "sent once";
        }
        ASSERT_TRUE(screen) << "the same screen";
        // The form has to give way to the screen that pushed it, which is also where the next row
        // starts from.
        EXPECT_TRUE(waitUntil([&] { return screenOf(navigator()->currentPage()) == screen.data(); }));
    }
}

// The screen itself: its texts follow while the card opened, its open sections, the reading place
// and the focused button stay, and nothing is loaded again.
TEST_F(PrepaidLanguageTest, TheScreenKeepsWhatIsOpenScrolledAndFocused)
{
    signIn(user(Json{{"canUsePrepaidMultipayCards", true}}, Json{{"fullName", "Maha Saleh"}}));
    test::await(SessionStore::token());
    setPin(true);
    // The window is kept low so that the opened details overflow it and there is something to
    // scroll.
    ASSERT_TRUE(startApplication(QSize(1280, 600)));
    QPointer<PrepaidMultipayCardsScreen> screen = open<PrepaidMultipayCardsScreen>(PrepaidMultipayCardsScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen && screen->loadsFinished() >= 1; }));
    // A hidden widget counts as absent, so waiting on this also waits until the widget can be
    // clicked.
    const auto shown = [&screen](const char* name) {
        QWidget* widget = screen ? screen->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        return widget && widget->isVisible() ? widget : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return shown("prepaidCardRow"); }));
    QTest::mouseClick(shown("prepaidCardRow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown("detailsToggle"); }));
    QTest::mouseClick(shown("detailsToggle"), Qt::LeftButton);
    // The advanced toggle is awaited along with the state, because it is the button that gets the
    // focus below.
    ASSERT_TRUE(waitUntil([&] { return screen->state().showCardDetails && shown("advancedToggle"); }));
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("adminPageScroll"));
    ASSERT_TRUE(scroll);
    // A scroll bar clamps its value to its maximum: with a maximum of 100, setting 120 would give
    // 100 and the later comparison would fail.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 120; })) << "the details are taller than the window";
    scroll->verticalScrollBar()->setValue(120);
    shown("advancedToggle")->setFocus(Qt::OtherFocusReason);
    test::drainEvents();
    const int loads = int(service.requestsTo("GET", QString::fromLatin1(kCards)).size());
    const QStringList arabic = test::shownTexts(screen);

    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool english = QLatin1String(to) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(to));
        EXPECT_TRUE(test::readsInNewLanguage(screen, english, arabic));
        ASSERT_TRUE(screen) << "the same screen";
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data());
        EXPECT_EQ(screen->state().viewMode, QStringLiteral("details"));
        EXPECT_EQ(screen->state().selectedCardId, QStringLiteral("1"));
        EXPECT_TRUE(screen->state().showCardDetails);
        // Waited for, as texts of another length can change the height of the page and the scroll
        // range with it.
        EXPECT_TRUE(waitUntil([&] { return scroll && scroll->verticalScrollBar()->value() == 120; })) << "the reading place";
        // Compared by object name and not by pointer, so a button rebuilt under the same name
        // passes as long as it has the focus.
        EXPECT_TRUE(waitUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && focused->objectName() == QStringLiteral("advancedToggle");
        })) << "the focus";
    }
    EXPECT_EQ(service.requestsTo("GET", QString::fromLatin1(kCards)).size(), loads) << "nothing loaded again";
}

} // namespace
} // namespace pelvora
