// Rows of the prepaid cards and the contact screen in the table over the route table.

#include "route_rows.h"

#include "app/auth/local_security_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/platform/platform.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/prepaid/prepaid_form_page.h"
#include "app/services/app_alert_service.h"
#include "app/services/navigator.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <tuple>

namespace pelvora {
namespace {

using test::FakeResponse;

// The list is read from this path and a new card is posted to it. It must stay above the rows at
// the end, whose building already reads it.
const QString kCards = QStringLiteral("/prepaid-multipay-cards");

// One active card whose sums agree: 80 loaded less 30 spent leaves the balance of 50. Its id, 1,
// is the number in the reload path below, so the two have to change together.
Json cardsAnswer()
{
    const Json card{{"id", 1},          {"status", "active"},     {"label", "Family"},     {"cardNumber", "6000 **** **** 0001"},
                    {"expiryMonth", 3}, {"rawCardNumber", "6000123412340001"},            {"expiryYear", 2027},
                    {"balance", 50},    {"loadedAmount", 80},     {"spentAmount", 30}};
    return Json{{"cards", {card}}, {"payments", Json::array()}, {"selfService", {{"canCreate", true}}}};
}

// The cards answered, and every confirmation passing by the device's biometrics.
void arrangeCards(test::FakeService& service)
{
    service.on("GET", kCards, FakeResponse::json(cardsAnswer()));
    // The switches exist only on the fake, so with any other authentication this block is passed
    // over.
    if (auto* authentication = dynamic_cast<test::FakeLocalAuthentication*>(&platform::Platform::localAuthentication())) {
        authentication->deviceSupported = true;
        authentication->biometrics = true;
        authentication->answer = true;
    }
    // Waits for the setting to finish, so it is in place before the arranging returns.
    test::await(LocalSecurityService::setBiometricEnabled(true));
}

// Takes the first descendant of that name and gives null when it is absent, hidden, or the root
// has already been destroyed. Callers can therefore use it directly as a wait condition.
QWidget* shownChild(const QPointer<QWidget>& root, const QString& name)
{
    QWidget* widget = root ? root->findChild<QWidget*>(name) : nullptr;
    return widget && widget->isVisible() ? widget : nullptr;
}

// Presses `opener` on the loaded screen (after opening the card when `onCard`) and returns the form
// it pushes.
QWidget* pushForm(QWidget* shown, Navigator* navigator, const QString& opener, bool onCard)
{
    // The waits below let events run, and the screen may be destroyed during them; the guarded
    // pointer then turns null instead of dangling.
    QPointer<QWidget> screen = shown;
    auto* cards = qobject_cast<PrepaidMultipayCardsScreen*>(shown);
    if (!cards || !test::waitUntil([&] { return screen && cards->loadsFinished() >= 1; }))
        return nullptr;
    // The reload and payment buttons belong to a card, so its row is pressed first. The row is
    // looked up again for the click, not kept from the wait.
    if (onCard) {
        if (!test::waitUntil([&] { return shownChild(screen, QStringLiteral("prepaidCardRow")); }))
            return nullptr;
        QTest::mouseClick(shownChild(screen, QStringLiteral("prepaidCardRow")), Qt::LeftButton);
    }
    if (!test::waitUntil([&] { return shownChild(screen, opener); }))
        return nullptr;
    QTest::mouseClick(shownChild(screen, opener), Qt::LeftButton);
    PrepaidFormPage* page = nullptr;
    // The wait's own result is not needed: the page stays null if no form came, and that null is
    // what the caller receives.
    test::waitUntil([&] { return (page = qobject_cast<PrepaidFormPage*>(navigator->currentPage())) != nullptr; });
    return page;
}

// A dialog on show whose title is the table's text `number` in the language asked.
bool dialogShown(const char* number, bool english)
{
    // The number is the last part of the key: "022" asks for
    // screens_prepaid_multipay_cards_screen.022.
    const QString title = AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic))
                              .tr(QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number));
    // Goes through the widgets of the whole application, so no page is needed and the dialog may
    // have any parent. Visibility is asked as well, because a closed dialog can still exist with
    // its old title.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->isVisible() && label->objectName() == QLatin1String("alertTitle") && stripIsolates(label->text()) == title)
            return true;
    }
    return false;
}

// Opens the form through its real button, fills it and confirms it: what the screen then sends is
// the row's action, awaited on the screen itself while the language changes.
void confirmForm(QWidget* screen, const QString& opener, bool onCard, const QList<std::pair<const char*, const char*>>& typed)
{
    // The navigator the screen pushes its pages on.
    Navigator* navigator = screen ? AppAlertService::navigator() : nullptr;
    // A missing screen gives no navigator, and a missing navigator gives no form. The steps below
    // then do nothing, and no request is sent.
    QPointer<QWidget> form = navigator ? pushForm(screen, navigator, opener, onCard) : nullptr;
    // The text goes in as key presses, so the field's validators and edit signals act as they do
    // for a user. A name the form does not have is skipped.
    for (const auto& [name, text] : typed)
        if (auto* field = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr)
            QTest::keyClicks(field, QString::fromLatin1(text));
    if (auto* confirm = form ? form->findChild<PelveraButton*>(QStringLiteral("confirmButton")) : nullptr)
        confirm->click();
}

// The part shared by the card rows: route, permission, user and arranged answers. The caller adds
// either a form to type into or an action to await.
test::RouteRow cardsRow(const char* name)
{
    test::RouteRow row;
    row.name = QStringLiteral("prepaid cards: ") + QLatin1String(name);
    row.route = PrepaidMultipayCardsScreen::routeName;
    row.permissions = Json{{"canUsePrepaidMultipayCards", true}};
    row.userExtra = Json{{"fullName", "Maha Saleh"}};
    row.arrange = arrangeCards;
    return row;
}

QList<test::RouteRow> prepaidRows()
{
    QList<test::RouteRow> rows;
    // The forms it pushes, typed into and switched over.
    for (const auto& [name, opener, onCard, field] :
         {std::tuple{"new card form", "listAddCard", false, "nameField"}, std::tuple{"reload form", "prepaidAction:reload", true, "amountField"},
          std::tuple{"payment amount form", "prepaidAction:viewForPayment", true, "amountField"}}) {
        test::RouteRow row = cardsRow(name);
        // The lambda runs after the loop has ended, so it keeps its own copies; the opener becomes
        // a QString and onCard is captured by an explicit initialiser because it is a structured
        // binding.
        row.pushPage = [opener = QString::fromLatin1(opener), onCard = onCard](QWidget* screen, Navigator* navigator) {
            return pushForm(screen, navigator, opener, onCard);
        };
        row.field = QString::fromLatin1(field);
        rows.append(row);
    }
    // A form confirmed, its request awaited over the switches, its result shown after them.
    test::RouteRow create = cardsRow("new card");
    // The row stays on the cards screen and the form is opened only when the action starts, so
    // there is no field to type into beforehand.
    create.typeNothing = true;
    // The values stand in the order method, path, answer, start, finish, result check; the empty
    // braces leave out the finish step. The answer holds just the card's id, so the expected title
    // is the program's own text.
    create.action = test::RouteRow::Action{
        "POST", kCards, FakeResponse::json(Json{{"card", {{"id", 1}}}}),
        [](QWidget* screen) {
            confirmForm(screen, QStringLiteral("listAddCard"), false, {{"nameField", "Gift"}, {"amountField", "5"}, {"codeField", "123"}});
        },
        {}, [](QWidget*, bool english) { return dialogShown("022", english); }};
    rows.append(create);
    test::RouteRow reload = cardsRow("reload");
    reload.typeNothing = true;
    // The 1 in the path is the id of the arranged card, which confirmForm opens first because
    // onCard is true. The amount typed is 25, and the dialog expected is text 007 instead of the
    // 022 of a new card.
    reload.action = test::RouteRow::Action{
        "POST", QStringLiteral("/prepaid-multipay-cards/1/reload"), FakeResponse::json(Json{{"card", {{"id", 1}}}}),
        [](QWidget* screen) { confirmForm(screen, QStringLiteral("prepaidAction:reload"), true, {{"amountField", "25"}}); },
        {}, [](QWidget*, bool english) { return dialogShown("007", english); }};
    rows.append(reload);

    // Starts from an empty row, since the contact screen needs neither the cards nor the
    // biometrics that cardsRow arranges. With no field and no action, what remains is the loaded
    // page across the language switches.
    test::RouteRow contact;
    contact.name = QStringLiteral("contact us");
    contact.route = QStringLiteral("/contact-us");
    contact.permissions = Json{{"canViewContact", true}};
    contact.arrange = [](test::FakeService& service) {
        service.on("GET", QStringLiteral("/app/contact-info"),
                   FakeResponse::json(Json{{"contact", {{"title", "Pelvora Help Desk"}, {"supportWhatsapp", "+970 59 912 3456"}}}}));
    };
    contact.typeNothing = true;
    rows.append(contact);
    return rows;
}

// Building this object at program start runs prepaidRows, so whatever that function reads from
// this file has to be defined above this line.
const test::AddRouteRows rows(prepaidRows());

} // namespace
} // namespace pelvora
