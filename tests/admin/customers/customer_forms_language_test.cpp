// The pages pushed over the customer screens without a route follow a change of language in place:
// the same page stays on top with what was typed, chosen and shown, and the keyboard where it was.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/core/app_localizer.h"
#include "app/core/country_selector.h"
#include "app/base/clock.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin/dashboard/admin_screen_fixture.h"
#include "support/language_check.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Both rights are needed: the list opens with canViewCustomers, and the button that adds a user
// exists only with canManageUsers.
const Json kAdmin{{"id", 1},
                  {"role", "admin"},
                  {"username", "admin"},
                  {"permissions", {{"canViewCustomers", true}, {"canManageUsers", true}}}};

using CustomerFormsLanguageTest = test::AdminLanguageTest;

TEST_F(CustomerFormsLanguageTest, PushedPagesFollowTheLanguageAndKeepWhatWasEntered)
{
    // One row describes one page: how to reach it, what to do there, and how to tell that it is
    // still as it was left. The loop further down runs the same checks on each row.
    struct Row {
        const char* name;
        // Pressed on the customer's page, else on the list.
        bool onCustomer;
        const char* press;
        const char* page;
        // Done before typing: an option chosen, an error made to show. `kept` says it still holds.
        std::function<void(QWidget* page)> act;
        // Called right after `act` and again after each change of language, so it must look its
        // widgets up anew and hold in both languages.
        std::function<bool(QWidget* page)> kept;
        // Typed into key by key, the keyboard left in it.
        const char* typed;
        // The page draws itself anew on a change (a field found again by its name), else the
        // very same widgets stay.
        bool rebuilt = false;
        // Shown in Arabic in both languages on purpose.
        QStringList fixedArabic = {};
    };
    const auto child = [](QWidget* page, const char* name) { return page->findChild<QWidget*>(QLatin1String(name)); };
    // The ASSERT leaves only this lambda when the button is not there; the test itself runs on.
    const auto press = [child](QWidget* page, const char* name) {
        QWidget* button = child(page, name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    // Confirmed with no amount: the form stays and says the amount does not read. The note the
    // form wrote in, untouched, is in the page's language.
    const auto refuseAmount = [press](QWidget* page) { press(page, "formConfirm"); };
    // Builds the check for one form from the key of its note. The expected note is translated when
    // the check runs, so the same check asks for Arabic text before the change and English after
    // it. The captures are by value because the check outlives this call.
    const auto amountRefused = [child](const char* note) {
        return [child, note](QWidget* page) {
            const QString given = loc(page).tr(QStringLiteral("screens_admin_customer_screen.") + QLatin1String(note));
            return child(page, "amountError")->isVisible() &&
                   qobject_cast<QPlainTextEdit*>(child(page, "notesField"))->toPlainText() == given;
        };
    };
    const Row rows[] = {
        {"new customer", false, "addUser", "createCustomerPage",
         [this, press](QWidget* page) {
             // A country picked in the sheet by its dial code, then the other channel.
             answer = [](QDialog* dialog) {
                 auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("countrySearch"));
                 auto* list = dialog->findChild<QListWidget*>(QStringLiteral("countryList"));
                 if (!search || !list)
                     return false;
                 QTest::keyClicks(search, QStringLiteral("972"));
                 if (list->count() == 0)
                     return false;
                 // An item's rectangle is given in the coordinates of the viewport, so the click
                 // has to go to the viewport and not to the list itself.
                 const QRect row = list->visualItemRect(list->item(0));
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                 return true;
             };
             press(page, "countrySelectorValue");
             // The chosen country has to reach the form before the next press, so the field's own
             // value is waited for.
             ASSERT_TRUE(waitUntil([page] {
                 return page->findChild<CountrySelectorField*>()->selectedDialCode() == QLatin1String("972");
             }));
             // Removes the handler so that it does not answer a dialog of a later step or row.
             answer = nullptr;
             press(page, "delivery:sms");
         },
         [child](QWidget* page) {
             return qobject_cast<QAbstractButton*>(child(page, "delivery:sms"))->isChecked() &&
                    page->findChild<CountrySelectorField*>()->selectedDialCode() == QLatin1String("972");
         },
         "usernameField"},
        {"add balance", true, "addBalance", "balanceFormPage", refuseAmount, amountRefused("081"), "amountField"},
        {"deduct balance", true, "deductBalance", "balanceFormPage", refuseAmount, amountRefused("082"), "amountField"},
        {"prepaid card", true, "createPrepaidCard", "prepaidCardFormPage",
         [](QWidget* page) {
             // Two steps down from the first entry select index 2, which is what `kept` looks for.
             // The entry's Arabic text is listed as fixed, so it does not count as left over on
             // the English page.
             auto* validity = page->findChild<QComboBox*>(QStringLiteral("cardValidityField"));
             validity->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(validity, Qt::Key_Down);
             QTest::keyClick(validity, Qt::Key_Down);
         },
         [](QWidget* page) { return page->findChild<QComboBox*>(QStringLiteral("cardValidityField"))->currentIndex() == 2; },
         "cardNameField", false, {QStringLiteral("سنة واحدة")}},
        {"customer", false, "customerCard", "adminCustomerScreen",
         [](QWidget* page) {
             auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("customerTabs"));
             tabs->setCurrentIndex(2);
             QScrollBar* bar = qobject_cast<QScrollArea*>(tabs->currentWidget())->verticalScrollBar();
             // A scroll bar limits its value to its range. Set before the tab has been laid out,
             // 40 would be cut down to the maximum of that moment, so the range must first grow
             // past it.
             ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 40; }));
             bar->setValue(40);
         },
         [](QWidget* page) {
             // This page is rebuilt on a change, so the tabs are found again; a pointer kept from
             // `act` could refer to a deleted widget.
             auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("customerTabs"));
             return tabs->currentIndex() == 2 && qobject_cast<QScrollArea*>(tabs->currentWidget())->verticalScrollBar()->value() == 40;
         },
         "profile:fullName", true},
    };
    // The customer has no full name on purpose. The typing below does not clear the field first,
    // and the result must be exactly "Sam12".
    const Json customer{{"id", 7}, {"username", "sam"}, {"balance", 40}};
    server->on("GET", "/admin/customers",
               FakeResponse::json({{"customers", {customer}}, {"pagination", {{"currentPage", 1}, {"lastPage", 1}}}}));
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", customer}}));
    server->on("GET", "/admin/users/7/devices", FakeResponse::json({{"devices", Json::array()}}));
    server->on("GET", "/admin/users/7/verification", FakeResponse::json({{"verificationRequest", nullptr}}));
    test::useLanguage("ar");
    auto* list = open<AdminCustomersScreen>(AdminCustomersScreen::routeName, kAdmin);
    ASSERT_TRUE(list);
    // Pressed once the opener has drawn its page with what it loaded.
    const auto pressWhenLoaded = [&](QWidget* opener, const char* name) {
        ASSERT_TRUE(waitUntil([&] {
            if (auto* screen = qobject_cast<AdminCustomerScreen*>(opener); screen && (screen->isLoading() || screen->isBusy()))
                return false;
            if (auto* screen = qobject_cast<AdminCustomersScreen*>(opener); screen && screen->face() != AdminCustomersScreen::Face::List)
                return false;
            test::drainEvents(); // a redraw puts the opener's new page in place from the event loop
            return child(opener, name) && child(opener, name)->isVisible();
        })) << name;
        press(opener, name);
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::useLanguage("ar");
        // Goes back to the list left by the row before. The loop also ends when pop() refuses, so
        // a page that will not close cannot keep it running for ever.
        while (navigator.depth() > 1 && navigator.pop()) {
        }
        QWidget* opener = list;
        if (row.onCustomer) {
            pressWhenLoaded(list, "customerCard");
            // The opener changes from the list to the customer's page; the assignment leaves it
            // null until that page is on top.
            ASSERT_TRUE(waitUntil([&] { return (opener = qobject_cast<AdminCustomerScreen*>(navigator.currentPage())); }));
        }
        pressWhenLoaded(opener, row.press);
        ASSERT_TRUE(waitUntil([&] {
            QWidget* top = navigator.currentPage();
            return top && top != opener && top->objectName() == QLatin1String(row.page);
        }));
        // Guarded, so that a page destroyed and replaced during the change is noticed: the pointer
        // would be null, even if a new page looked the same.
        QPointer<QWidget> pushed = navigator.currentPage();
        ASSERT_TRUE(waitUntil([&] {
            auto* screen = qobject_cast<AdminCustomerScreen*>(pushed);
            test::drainEvents();
            return pushed && (!screen || (!screen->isLoading() && !screen->isBusy())) && child(pushed, row.typed);
        }));
        row.act(pushed);
        // Proves that `act` took effect. Otherwise the later checks would say nothing about what
        // the change preserved.
        ASSERT_TRUE(row.kept(pushed));
        QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(child(pushed, row.typed));
        ASSERT_TRUE(field);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QStringLiteral("Sam12"));
        // The cursor is put after "Sa" and not at the end. Setting a field's text moves the cursor
        // to the end, so a field merely filled again would report 5 instead of 2.
        field->setCursorPosition(2);
        const qsizetype sent = server->requests().size();

        // Goes to English and back, so that texts left behind are looked for in both directions.
        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool toEnglish = QLatin1String(to) == QLatin1String("en");
            test::useLanguage(to);
            QStringList left;
            EXPECT_TRUE(waitUntil([&] {
                // A destroyed page yields an empty list, which would look like success, so the
                // return below also asks that the page still exists.
                left = pushed ? test::oldLanguageTexts(pushed, toEnglish) : QStringList();
                for (const QString& text : row.fixedArabic)
                    left.removeAll(text);
                return pushed && left.isEmpty() && child(pushed, row.typed);
            })) << "still shown: " << left.join(QStringLiteral(" | ")).toStdString();
            ASSERT_TRUE(pushed) << "the same page";
            EXPECT_EQ(navigator.currentPage(), pushed.data());
            // Found again by name for both kinds of page. Only where the page is not rebuilt must
            // it also be the very same widget.
            auto* now = qobject_cast<QLineEdit*>(child(pushed, row.typed));
            ASSERT_TRUE(now);
            if (!row.rebuilt) {
                EXPECT_EQ(now, field.data()) << "the same field";
            }
            EXPECT_EQ(now->text(), QStringLiteral("Sam12"));
            // Asks for the focus widget of the window, which is known even when the window is not
            // the active one.
            EXPECT_TRUE(waitUntil([&] { return now->window()->focusWidget() == now; })) << "the keyboard stays";
            EXPECT_EQ(now->cursorPosition(), 2);
            EXPECT_TRUE(waitUntil([&] { return row.kept(pushed); })) << "what was chosen or shown stays";
            EXPECT_EQ(pushed->layoutDirection(), toEnglish ? Qt::LeftToRight : Qt::RightToLeft);
            // The page must redraw from what it already holds: a change of language alone sends no
            // request.
            EXPECT_EQ(server->requests().size(), sent) << "nothing asked again";
        }
    }
}

} // namespace
} // namespace pelvora
