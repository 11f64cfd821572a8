/*
 * Opens the program's dialogs over a test page, presses keys and buttons in them, and checks both
 * the value each awaited call returns and where the keyboard focus ends up. The plain dialog tests
 * hand over a script before they await the dialog, since the await ends only when the script has
 * closed it. The keyboard tests instead record each dialog as it opens, keep its task running and
 * act on page and dialog in between. A shared lookup counter on the page reveals input that gets
 * past an open dialog, so it has to be zero whenever a dialog is being checked.
 */
#include "app/auth/local_security_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/cashier_sound.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "app/signin/local_security_prompt.h"
#include "app/core/rejection_reason_dialog.h"

#include "support/async.h"
#include "support/dialog_fixture.h"
#include "support/fake_platform.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pelvora {
namespace {

using test::await;
using test::waitUntil;

// Adds nothing to the scripted fixture; it names the suite and is the base of the keyboard fixture
// further down.
class DialogTest : public test::ScriptedDialogTest {};

TEST_F(DialogTest, RejectionReasonIsRequiredAndTrimmed)
{
    // The script has to be registered before the dialog is shown, because the await below does not
    // return until the script's last click closes it.
    answer({[this](QDialog* dialog) {
        auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"));
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("reasonError"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(dialog->focusWidget(), field) << "focused at once";
        EXPECT_FALSE(error->isVisible());
        // Three spaces are text but trim to nothing, so the confirmation has to judge the trimmed
        // reason rather than the raw one.
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "a blank reason keeps the dialog open";
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QStringLiteral("A rejection reason is required before you continue."));
        // Trailing spaces are typed on purpose: the result expected below is "Duplicate request"
        // with nothing around it.
        QTest::keyClicks(field, QStringLiteral("Duplicate request  "));
        EXPECT_TRUE(error->isVisible()) << "the error stays until the next confirmation";
        test::saveScreenshot(page.get(), QStringLiteral("rejection_reason_dialog_en"));
        QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton);
    }});
    const auto reason = await(showRejectionReasonDialog(page.get(), QStringLiteral("Confirm rejection"),
                                                        QStringLiteral("Rejection reason")));
    EXPECT_EQ(reason, QStringLiteral("Duplicate request"));
}

TEST_F(DialogTest, RejectionReasonOptionalGivesAnEmptyText)
{
    // Confirms without typing. The last argument of the call below, false, is what lets an empty
    // reason through.
    answer({[this](QDialog* dialog) { QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton); }});
    const auto reason = await(showRejectionReasonDialog(page.get(), QStringLiteral("Reject"), QStringLiteral("Reject request"), false));
    // An accepted empty reason and a dismissed dialog are different answers: the first holds an
    // empty string, the second is nullopt. The check also guards the dereference that follows.
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, QString());
}

TEST_F(DialogTest, RejectionReasonClosedAnyOtherWayGivesNone)
{
    // Three ways out: the cancel button, Esc in the focused widget (or in the dialog if none has
    // focus), and a click on the parent near its top left corner, beside the dialog.
    const QList<std::function<void(QDialog*)>> ways = {
        [this](QDialog* dialog) { QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton); },
        [](QDialog* dialog) { QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape); },
        [](QDialog* dialog) { QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4)); },
    };
    for (int i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        // Text is typed before each dismissal, so a nullopt result shows that the typed reason is
        // dropped and not returned. The way is copied into the script, which then does not depend
        // on the loop.
        answer({[way = ways[i]](QDialog* dialog) {
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField")), QStringLiteral("typed"));
            way(dialog);
        }});
        EXPECT_EQ(await(showRejectionReasonDialog(page.get(), QStringLiteral("Confirm"), QStringLiteral("Title"))),
                  std::nullopt);
    }
    // Deletion may still be waiting in the event queue when the await returns, so the events are
    // run before the page's children are counted.
    test::drainEvents();
    EXPECT_TRUE(page->findChildren<QDialog*>().isEmpty()) << "closed dialogs are deleted";
}

TEST_F(DialogTest, CashierBeepIsTheSystemClick)
{
    await(playCashierBeep());
    await(playCashierBeep());
    // Two calls give two clicks: a second beep straight after the first is not merged with it.
    EXPECT_EQ(fakes.systemSound->clicks, 2);
}

// ---- Dialogs hold the keyboard ----

// A choice list that a click beside it closes, as the screens' sheets are.
class ChoiceSheet : public PelveraDialog {
public:
    // The list and the button make up two focus stops. The list is built first and is the widget
    // expected to have the keyboard on opening.
    ChoiceSheet() : PelveraDialog(true)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("choices"));
        list->addItems({QStringLiteral("CARD-1"), QStringLiteral("CARD-2")});
        column->addWidget(list);
        auto* choose = new QPushButton(QStringLiteral("Choose"), this);
        column->addWidget(choose);
        connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    }
};

// A page over the whole window with a close button before its code field, as the transfer code
// page is; Esc closes it.
class CodePage : public PelveraDialog {
public:
    // The counter belongs to the caller and is written through the pointer on each Enter in the
    // code field, so it must outlive the page.
    explicit CodePage(int* verified) : PelveraDialog(true)
    {
        // The width limit is raised together with the size hint below; with only one of them the
        // page could stay narrower than the window.
        setMaximumDialogWidth(100000);
        auto* column = new QVBoxLayout(this);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        // The button comes before the code field in the layout and in creation order, so focusing
        // simply the first widget would land here instead of in the field.
        column->addWidget(close);
        auto* code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("codeField"));
        connect(code, &QLineEdit::returnPressed, this, [verified] { ++*verified; });
        column->addWidget(code);
        column->addStretch(1);
    }
    // Far larger than the 900 by 700 test page, so the page asks for all the room there is.
    QSize sizeHint() const override { return {100000, 100000}; }
};

// A card lookup page: Enter in the card field, the lookup button and F5 each count as a lookup.
class DialogKeyboardTest : public DialogTest {
protected:
    // The base set-up runs first because everything after it builds on the page. The card field,
    // the button and F5 all raise the same counter, so a single comparison with zero covers every
    // route.
    void SetUp() override
    {
        DialogTest::SetUp();
        test::setInterfaceLanguage(page.get(), QStringLiteral("ar"));
        auto* column = new QVBoxLayout(page.get());
        field = new QLineEdit(QStringLiteral("CARD-1"), page.get());
        field->setObjectName(QStringLiteral("cardField"));
        QObject::connect(field, &QLineEdit::returnPressed, [this] { ++lookups; });
        column->addWidget(field);
        lookupButton = new QPushButton(QStringLiteral("Look up"), page.get());
        QObject::connect(lookupButton, &QPushButton::clicked, [this] { ++lookups; });
        column->addWidget(lookupButton);
        note = new QLineEdit(page.get());
        column->addWidget(note);
        column->addStretch(1);
        // A shortcut reacts to the window's key events whichever widget has the focus, so holding
        // the focus alone would not keep F5 from the page.
        auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), page.get());
        QObject::connect(reload, &QShortcut::activated, [this] { ++lookups; });
        page->resize(900, 700);
        page->activateWindow();
        // Focus is only reported for an active window; without this wait focusWidget() could be
        // null and the focus checks would say nothing.
        ASSERT_TRUE(waitUntil([this] { return page->isActiveWindow(); }));
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        // The hook only records the dialog and presses nothing, so the dialog stays open until the
        // test closes it.
        AlertHost::setTestHook({[this](QDialog* dialog) { openedDialogs.append(dialog); }, {}});
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Opens a dialog with `open` on the card field and waits until it is open.
    QDialog* openDialog(const std::function<QCoro::Task<void>(QWidget*)>& open, QWidget* context = nullptr)
    {
        // The count is taken before the call because a QCoro task starts running at once and may
        // have opened its dialog by the time it returns. With one dialog recorded, a new one makes
        // the size 2 > 1.
        const qsizetype before = openedDialogs.size();
        // Keeping the task lets the tests ask later whether this dialog has completed. Without a
        // context the card field is the one that opened it.
        running.push_back(open(context ? context : field));
        // Null when no dialog opens in time, so callers assert on the result before using it.
        return waitUntil([&] { return openedDialogs.size() > before; }) ? openedDialogs.last().data() : nullptr;
    }
    // The last dialog opened has completed.
    bool waitClosed() { return waitUntil([this] { return running.back().isReady(); }); }

    // Everything the page offers, tried while `dialog` is open: none of it reaches the page, and
    // the keyboard stays in the dialog.
    void expectHeldBy(QDialog* dialog)
    {
        // A failed ASSERT leaves just this helper, and the calling test goes on after it.
        ASSERT_NE(focused(), nullptr);
        EXPECT_TRUE(dialog->isAncestorOf(focused())) << "focus in the dialog, not on " << qPrintable(focused()->objectName());
        // These events are aimed at the page's own widgets, past the focus, while the later ones
        // sent to the window handle take the route of real keys. Both routes have to be blocked.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("77"));
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::keyClick(page.get(), Qt::Key_Return);
        QTest::mouseClick(lookupButton, Qt::LeftButton);
        QTest::keyClick(page->windowHandle(), Qt::Key_F5);
        EXPECT_EQ(lookups, 0);
        EXPECT_EQ(field->text(), QStringLiteral("CARD-1"));

        // Tab and Shift+Tab, as the window delivers them, go round the dialog and never leave it.
        for (int i = 0; i < 6; ++i) {
            // Even steps press Tab and odd ones Shift+Tab, so six steps go forward and back three
            // times. In a dialog with a single focusable button each step has to wrap round to it.
            QTest::keyClick(page->windowHandle(), Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_TRUE(dialog->isAncestorOf(focused()));
        }
        // The page taking the focus back (a refresh that focuses its field) is sent back inside.
        note->setFocus();
        // Checked with no event processing in between, so the focus has to be back inside by the
        // time setFocus() returns.
        EXPECT_TRUE(dialog->isAncestorOf(focused()));
    }

    QLineEdit* field = nullptr;
    QPushButton* lookupButton = nullptr;
    QLineEdit* note = nullptr;
    int lookups = 0;
    // Guarded pointers, because a closed dialog is deleted while its entry stays in the list.
    QList<QPointer<QDialog>> openedDialogs;
    std::vector<QCoro::Task<void>> running; // the dialogs' tasks, in the order they opened
};

// This and the following coroutines give every kind of dialog the same shape, a context in and no
// result out, so that openDialog() can start any of them.
QCoro::Task<void> errorDialog(QWidget* context)
{
    AppAlertService::ErrorOptions options;
    options.reportVisibleError = false;
    co_await AppAlertService::showError(context, ErrorValue(QStringLiteral("لم يتم العثور على البطاقة CARD-1")), options);
}

QCoro::Task<void> infoDialog(QWidget* context)
{
    co_await AppAlertService::showInfo(context, QStringLiteral("Saved"), QStringLiteral("Notice"));
}

QCoro::Task<void> confirmation(QWidget* context) { co_await showOptionalLocalSecuritySetupPrompt(context); }

QCoro::Task<void> reasonDialog(QWidget* context)
{
    co_await showRejectionReasonDialog(context, QStringLiteral("Confirm rejection"), QStringLiteral("Reason"));
}

QCoro::Task<void> sheet(QWidget* context) { co_await AlertHost::runDialog(context, new ChoiceSheet, true); }

// Takes a second argument, so the table below wraps it in a lambda to fit openDialog().
QCoro::Task<void> codePage(QWidget* context, int* verified)
{
    co_await AlertHost::runDialog(context, new CodePage(verified), true);
}

TEST_F(DialogKeyboardTest, EveryDialogKindHoldsTheKeyboardAndGivesTheFocusBack)
{
    int verified = 0;
    const auto press = [](const char* name) {
        return [name](QDialog* dialog) { dialog->findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); };
    };
    // Sent to the window rather than to a button, so it closes the dialog only if the focus really
    // is on the button that acknowledges it.
    const auto enterInWindow = [this](QDialog*) { QTest::keyClick(page->windowHandle(), Qt::Key_Return); };
    struct Kind {
        const char* name;
        std::function<QCoro::Task<void>(QWidget*)> open;
        QString focusedName; // what has the keyboard when it opens
        std::function<void(QDialog*)> close;
    };
    const QList<Kind> kinds = {
        // Enter presses the focused acknowledge button, and only that.
        {"error", &errorDialog, QStringLiteral("acknowledgeButton"), enterInWindow},
        {"information", &infoDialog, QStringLiteral("acknowledgeButton"), press("acknowledgeButton")},
        {"confirmation", &confirmation, QStringLiteral("cancelButton"), press("openSettingsButton")},
        {"reason", &reasonDialog, QStringLiteral("reasonField"), press("cancelButton")},
        {"sheet", &sheet, QStringLiteral("choices"),
         [](QDialog* dialog) { QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4)); }},
        {"full-window page",
         [&verified](QWidget* context) { return codePage(context, &verified); },
         QStringLiteral("codeField"),
         [this, &verified](QDialog*) {
             // Enter in its own field is the page's, and does not reach the card field.
             QTest::keyClick(page->windowHandle(), Qt::Key_Return);
             // Exactly one: the Enter just sent arrived in the code field, and none of the Enter
             // keys that expectHeldBy() aimed at the page was passed on to it.
             EXPECT_EQ(verified, 1);
             QTest::keyClick(page->windowHandle(), Qt::Key_Escape);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The confirmation comes from the local security prompt, so that state is put back before
        // each round and no round depends on an earlier one.
        resetLocalSecurityStateForTests();
        QDialog* dialog = openDialog(kind.open);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->objectName(), kind.focusedName);
        expectHeldBy(dialog);
        kind.close(dialog);
        ASSERT_TRUE(waitClosed());
        // Checked again after closing, since the Enter or click that closes a dialog could
        // otherwise carry on to the card field that regains the focus.
        EXPECT_EQ(lookups, 0);
        EXPECT_EQ(focused(), field) << "focus back where it was";
        // The page has its keyboard again.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(lookups, 1);
        // Back to zero for the next kind, because expectHeldBy() requires that no lookup has been
        // counted.
        lookups = 0;
    }
}

TEST_F(DialogKeyboardTest, AStackedDialogHoldsTheOneBelowToo)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        test::setInterfaceLanguage(page.get(), language);
        QDialog* first = openDialog(&infoDialog);
        ASSERT_NE(first, nullptr);
        QWidget* firstButton = first->findChild<QWidget*>(QStringLiteral("acknowledgeButton"));
        ASSERT_EQ(focused(), firstButton);
        // Opened from the first dialog's button, as a failing action inside a dialog does.
        QDialog* second = openDialog(&errorDialog, firstButton);
        ASSERT_NE(second, nullptr);
        test::saveScreenshot(page.get(), QStringLiteral("dialog_stacked_") + language);
        expectHeldBy(second);
        // Either of these would acknowledge the first dialog if it were on top, so its staying
        // visible shows that they were stopped.
        QTest::keyClick(firstButton, Qt::Key_Space);
        QTest::mouseClick(firstButton, Qt::LeftButton);
        EXPECT_TRUE(first->isVisible()) << "the dialog below takes no key or click";

        QTest::keyClick(page->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(focused(), firstButton) << "back to the first dialog";
        // The front task is the first dialog's: closing the upper one must not complete the one
        // below.
        EXPECT_FALSE(running.front().isReady());
        expectHeldBy(first);
        QTest::keyClick(page->windowHandle(), Qt::Key_Return);
        // waitClosed() would look at the second dialog's task, which is already complete, so the
        // first one is waited for by position.
        ASSERT_TRUE(waitUntil([this] { return running.front().isReady(); }));
        EXPECT_EQ(focused(), field);
        EXPECT_EQ(lookups, 0);
        // Emptied so that in the next language front() is again that round's first dialog.
        running.clear();
        openedDialogs.clear();
    }
}

TEST_F(DialogKeyboardTest, TheEnterThatClosedADialogIsNotRepeatedBelowWhileHeld)
{
    QDialog* dialog = openDialog(&errorDialog);
    ASSERT_NE(dialog, nullptr);
    // A press without its release: the dialog closes on the press, and the key is still down when
    // the card field gets the focus back.
    QTest::keyPress(page->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitClosed());
    ASSERT_EQ(focused(), field);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress}) {
        // The last argument marks the event as an auto-repeat. Press, release, press is what a
        // held key goes on producing, and here it goes straight to the card field.
        QKeyEvent repeat(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(field, &repeat);
    }
    EXPECT_EQ(lookups, 0);
    // The real release ends the hold; only after it does an Enter count again, which takes the
    // lookups from 0 to 1.
    QTest::keyRelease(page->windowHandle(), Qt::Key_Return);
    QTest::keyClick(page->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(lookups, 1) << "a new press is the page's";
}

TEST_F(DialogKeyboardTest, ASnackBarLeavesTheKeyboardWithThePage)
{
    AlertHost::resetForTesting();
    AlertHost::showSnack(field, QStringLiteral("Card saved"), std::chrono::seconds(3), AppAlertType::success);
    test::drainEvents();
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("pelveraSnackBar")), nullptr);
    EXPECT_EQ(focused(), field);
    QTest::keyClick(page->windowHandle(), Qt::Key_Return);
    QTest::mouseClick(lookupButton, Qt::LeftButton);
    // One lookup from Enter in the card field and one from the button, so neither keys nor clicks
    // are held back by the snack bar.
    EXPECT_EQ(lookups, 2);
}

TEST_F(DialogTest, ChoiceDialogsAnswerOnlyThroughTheirConfirmButton)
{
    // Each step: what to do with the dialog, then which button closes it ("" dismisses with Esc).
    QString pressed;
    // The hook below captures these variables by reference, so each step changes what is done to
    // the next dialog by assigning them before the call.
    std::function<void(QDialog*)> edit;
    QStringList seen;
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                      // Logs object name and title, such as
                                      // "confirmDialog:Delete?", for the comparison at the end.
                                      seen.append(dialog->objectName() + QLatin1Char(':') +
                                                  dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text());
                                      if (edit)
                                          edit(dialog);
                                      if (pressed.isEmpty())
                                          QTest::keyClick(dialog, Qt::Key_Escape);
                                      else
                                          QTest::mouseClick(dialog->findChild<QWidget*>(pressed), Qt::LeftButton);
                                  },
                                  {}});

    choice_dialogs::DateChoice date;
    date.initial = QDate(2000, 1, 1);
    date.first = QDate(1950, 1, 1);
    date.last = QDate(2026, 12, 19);
    edit = [](QDialog* dialog) {
        auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
        EXPECT_EQ(calendar->minimumDate(), QDate(1950, 1, 1));
        EXPECT_EQ(calendar->selectedDate(), QDate(2000, 1, 1));
        // Differs from the initial date and lies within the limits, so getting 7 March 1990 back
        // shows that the answer is the calendar's selection. The same edit runs in the two
        // dismissed steps, where it must not come back.
        calendar->setSelectedDate(QDate(1990, 3, 7));
    };
    pressed = QStringLiteral("confirmButton");
    EXPECT_EQ(test::await(choice_dialogs::pickDate(QPointer<QWidget>(page.get()), date)), QDate(1990, 3, 7));
    pressed = QStringLiteral("cancelButton");
    EXPECT_EQ(test::await(choice_dialogs::pickDate(QPointer<QWidget>(page.get()), date)), std::nullopt);
    pressed.clear();
    EXPECT_EQ(test::await(choice_dialogs::pickDate(QPointer<QWidget>(page.get()), date)), std::nullopt);

    choice_dialogs::TimeChoice time;
    // The seconds are there to be dropped: 9:30:45 goes in, and both the editor and the answer
    // hold 9:30:00.
    time.initial = QTime(9, 30, 45);
    time.texts = choice_dialogs::Texts::FixedArabic;
    edit = [](QDialog* dialog) {
        EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft); // Arabic texts in an English interface
        EXPECT_EQ(dialog->findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->time(), QTime(9, 30));
    };
    pressed = QStringLiteral("confirmButton");
    EXPECT_EQ(test::await(choice_dialogs::pickTime(QPointer<QWidget>(page.get()), time)), QTime(9, 30));

    choice_dialogs::Question question;
    question.title = QStringLiteral("Delete?");
    // An empty function makes the hook skip editing; the previous one looks for a time editor,
    // which belongs to the time picker. The confirm button is still set from the step before.
    edit = {};
    EXPECT_TRUE(test::await(choice_dialogs::ask(QPointer<QWidget>(page.get()), question)));
    pressed = QStringLiteral("cancelButton");
    EXPECT_FALSE(test::await(choice_dialogs::ask(QPointer<QWidget>(page.get()), question)));
    // Six entries for six calls, in order, so each call opened exactly one dialog. The time
    // picker's title is Arabic among English ones because of its fixed texts.
    EXPECT_EQ(seen, QStringList({QStringLiteral("datePicker:Pick a date"), QStringLiteral("datePicker:Pick a date"),
                                 QStringLiteral("datePicker:Pick a date"), QStringLiteral("timePicker:اختر الوقت"),
                                 QStringLiteral("confirmDialog:Delete?"), QStringLiteral("confirmDialog:Delete?")}));
}

} // namespace
} // namespace pelvora
