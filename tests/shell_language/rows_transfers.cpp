/*
 * Registers three rows that send a request from a transfer screen and check the dialog that
 * reports its outcome: a refused lookup, a failing report and a period that closes. Two reply
 * builders supply the data the external transfer screens load on opening, and each action's start
 * function then works the widgets that send the request. The outcome is read from the visible
 * alert dialog, whose texts must fit the language asked for. The rows are filled by position, so
 * their values must stay in the order in which RouteRow and its Action declare their members.
 */
#include "app/core/app_localizer.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/wallet/quick_transfer_screen.h"

#include "shell_language/route_rows.h"
#include "support/language_check.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::FakeService;

// The search starts at the window, because a dialog need not be a child of the page itself. A
// closed dialog can remain in the object tree under the same name, so hidden ones are skipped;
// null means none is on show.
QDialog* shownDialog(QWidget* page, const QString& name)
{
    for (QDialog* dialog : page->window()->findChildren<QDialog*>(name))
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// The success or error dialog of the action is open, its button in the language `english` says;
// `title` is the screen's own fixed Arabic one; with `programMessage` the message is the program's own
// words (the service gave none), in that language.
bool resultDialogShown(QWidget* page, bool english, const QString& title, bool programMessage)
{
    QDialog* dialog = shownDialog(page, QStringLiteral("alertDialog"));
    if (!dialog)
        return false;
    const TextTables& tables = TextTables::builtIn();
    // Only the button's wording follows the language here. The heading is compared with the same
    // title in both languages, so a failure on the heading does not point to the language switch.
    const QString acknowledge =
        (english ? tables.english : tables.arabic).value(QStringLiteral("services_app_alert_service.006"));
    auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"));
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("alertMessage"));
    if (!button || button->text() != acknowledge || !heading || heading->text() != title || !message)
        return false;
    // Without programMessage the message label only has to exist; its text is not compared, since
    // it may hold words that came from the service.
    if (!programMessage)
        return true;
    // The message passes when the presence of Arabic letters is the opposite of `english`: a text
    // with none gives false != true and passes for English, while one Arabic letter makes it fail.
    // An empty text has no Arabic letters either and would pass as English, hence the separate
    // check.
    const bool arabicLetters = !test::withArabicLetters({message->text()}).isEmpty();
    return !message->text().isEmpty() && arabicLetters != english;
}

// One pending transfer and two employees, with the three permission flags on and isSubUser off, so
// the answer itself does not limit what the screen offers.
Json followupsReply()
{
    return Json{{"transfers", Json::array({Json{{"id", 1},
                                                {"beneficiary_name", "Rami"},
                                                {"amount", 120.5},
                                                {"destination_type", "bank"},
                                                {"delivery_status", "pending"},
                                                {"created_at", "2026-03-04T10:20:30.000Z"}}})},
                {"employees", Json::array({Json{{"id", 7}, {"name", "Sami"}}, Json{{"id", 9}, {"name", "Lina"}}})},
                {"deliveryStats", Json::object()},
                {"canCreate", true},
                {"canManage", true},
                {"canReview", true},
                {"isSubUser", false}};
}

// Lina has 3 of her 4 open transfers ready to settle, worth 250.5 of 300, and the settlement
// answer in the last row repeats that 3 and 250.5. Omar is listed as an employee but has no
// summary line. The empty daily rows agree with the zero totals.
Json accountingReply()
{
    return Json{{"employees", Json::array({Json{{"id", 5}, {"name", "Lina"}}, Json{{"id", 6}, {"name", "Omar"}}})},
                {"summary", Json::array({Json{{"employeeId", 5},
                                              {"employeeName", "Lina"},
                                              {"openTransfers", 4},
                                              {"openAmount", 300},
                                              {"settleableTransfers", 3},
                                              {"settleableAmount", 250.5}}})},
                {"dailyRows", Json::array()},
                {"dailyTotals", Json{{"transfers", 0}, {"amount", 0}}},
                {"settlements", Json::array()}};
}

// The error dialog of a lookup the service refused without a word, all of it in one language:
// its title, the program's wording of the refusal and its button.
bool refusedLookupShown(QWidget* page, bool english)
{
    // Title, message and button must match the same language at once, so a dialog left half in the
    // old language is refused. Here the title comes from the tables too, unlike the fixed one in
    // resultDialogShown.
    QDialog* dialog = shownDialog(page, QStringLiteral("alertDialog"));
    if (!dialog)
        return false;
    auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"));
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("alertMessage"));
    return button && heading && message
        && button->text() == test::tableText(english, QStringLiteral("services_app_alert_service.006"))
        && heading->text() == test::tableText(english, QStringLiteral("screens_quick_transfer_screen.024"))
        && message->text() == test::tableText(english, QStringLiteral("services_error_message_service.001"));
}

// `field` names a widget that contains the line edit, not the line edit itself: findChild looks
// only below the holder. The text goes in as single key presses, so it passes through the field's
// own key handling. A missing holder or line types nothing.
void typeInto(QWidget* page, const char* field, const QString& text)
{
    QWidget* holder = page->findChild<QWidget*>(QLatin1String(field));
    if (QLineEdit* line = holder ? holder->findChild<QLineEdit*>() : nullptr)
        QTest::keyClicks(line, text);
}

const test::AddRouteRows rows({
    {
        QStringLiteral("quick transfer: a refused lookup"),
        QuickTransferScreen::routeName,
        {},
        Json::object(),
        Json::object(),
        {},
        {},
        {},
        true, // the form is drawn anew in the other language; what was typed is carried over
        test::RouteRow::Action{
            "GET",
            QStringLiteral("/users/lookup-by-phone"),
            FakeResponse::json(Json::object(), 500),
            [](QWidget* page) {
                // The row has typeNothing set, so the number and the amount are entered here, and
                // both must be in before the button is pressed.
                typeInto(page, "phoneField", QStringLiteral("599123456"));
                typeInto(page, "amountField", QStringLiteral("25"));
                if (auto* go = page->findChild<QAbstractButton*>(QStringLiteral("continueButton")))
                    go->click();
            },
            {},
            refusedLookupShown,
        },
    },
    {
        QStringLiteral("external transfers: the report, failing"),
        ExternalTransferFollowupsScreen::routeName,
        {},
        Json::object(),
        Json{{"fullName", "Sami Khalil"}},
        [](FakeService& service) {
            // The list itself is answered normally, so the screen opens with data and only the
            // report request below meets the 500.
            service.on("GET", QStringLiteral("/external-transfers"), FakeResponse::json(followupsReply()));
        },
        // The search field sits in the filter bar, shown by the filters toggle.
        [](QWidget* screen, Navigator*) -> QWidget* {
            auto* toggle = screen->findChild<QAbstractButton*>(QStringLiteral("filterToggle"));
            if (!toggle)
                return nullptr;
            toggle->click();
            return screen;
        },
        QStringLiteral("searchField"),
        false,
        test::RouteRow::Action{
            "GET",
            QStringLiteral("/external-transfers/report"),
            FakeResponse::json(Json::object(), 500),
            [](QWidget* page) {
                // The report choice is an action and not a button, so it is triggered directly,
                // without opening a menu that could take the focus.
                if (auto* daily = page->findChild<QAction*>(QStringLiteral("report:day")))
                    daily->trigger();
            },
            {},
            [](QWidget* page, bool english) { return resultDialogShown(page, english, QStringLiteral("تعذر التقرير"), true); },
        },
    },
    {
        QStringLiteral("external transfer accounting: closing a period"),
        ExternalTransferAccountingScreen::routeName,
        {},
        // Only a primary trader (a merchant who is neither a sub-user nor staff) closes periods.
        Json{{"canViewExternalTransfers", true}},
        Json{{"role", "merchant"}, {"fullName", "Sami Khalil"}},
        [](FakeService& service) {
            service.on("GET", QStringLiteral("/external-transfers/accounting"), FakeResponse::json(accountingReply()));
        },
        {},
        {},
        true, // no field to type into
        test::RouteRow::Action{
            "POST",
            QStringLiteral("/external-transfers/settlements"),
            FakeResponse::json(Json{{"settlement", Json{{"employeeName", "Lina"}, {"transferCount", 3}, {"totalAmount", 250.5}}}}),
            [](QWidget* page) {
                auto* close = page->findChild<QAbstractButton*>(QStringLiteral("closePeriodButton"));
                if (!close)
                    return;
                // Closing a period asks a question first. This click has to return while the
                // question is open, because the code that answers it comes after.
                close->click();
                QAbstractButton* go = nullptr;
                // Each poll looks for the question and its button afresh. If they never appear,
                // nothing is clicked and no settlement is sent. The question is named
                // confirmDialog, so the result check, which looks for alertDialog, cannot take it
                // for the outcome.
                if (test::waitUntil([&] {
                        QDialog* question = shownDialog(page, QStringLiteral("confirmDialog"));
                        return question && (go = question->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
                    }))
                    go->click();
            },
            {},
            [](QWidget* page, bool english) { return resultDialogShown(page, english, QStringLiteral("تم إغلاق الفترة"), false); },
        },
    },
});

} // namespace
} // namespace pelvora
