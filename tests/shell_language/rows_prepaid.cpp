// Rows of the prepaid cards and the contact screen in the table over the route table.

#include "route_rows.h"

#include "app/auth/local_security_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/platform/platform.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/prepaid/prepaid_form_page.h"
#include "app/services/navigator.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;

const QString kCards = QStringLiteral("/prepaid-multipay-cards");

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
    if (auto* authentication = dynamic_cast<test::FakeLocalAuthentication*>(&platform::Platform::localAuthentication())) {
        authentication->deviceSupported = true;
        authentication->biometrics = true;
        authentication->answer = true;
    }
    test::await(LocalSecurityService::setBiometricEnabled(true));
}

QWidget* shownChild(const QPointer<QWidget>& root, const QString& name)
{
    QWidget* widget = root ? root->findChild<QWidget*>(name) : nullptr;
    return widget && widget->isVisible() ? widget : nullptr;
}

// Presses `opener` on the loaded screen (after opening the card when `onCard`) and returns the form
// it pushes.
QWidget* pushForm(QWidget* shown, Navigator* navigator, const QString& opener, bool onCard)
{
    QPointer<QWidget> screen = shown;
    auto* cards = qobject_cast<PrepaidMultipayCardsScreen*>(shown);
    if (!cards || !test::waitUntil([&] { return screen && cards->loadsFinished() >= 1; }))
        return nullptr;
    if (onCard) {
        if (!test::waitUntil([&] { return shownChild(screen, QStringLiteral("prepaidCardRow")); }))
            return nullptr;
        QTest::mouseClick(shownChild(screen, QStringLiteral("prepaidCardRow")), Qt::LeftButton);
    }
    if (!test::waitUntil([&] { return shownChild(screen, opener); }))
        return nullptr;
    QTest::mouseClick(shownChild(screen, opener), Qt::LeftButton);
    PrepaidFormPage* page = nullptr;
    test::waitUntil([&] { return (page = qobject_cast<PrepaidFormPage*>(navigator->currentPage())) != nullptr; });
    return page;
}

// A dialog on show whose title is the table's text `number` in the language asked.
bool dialogShown(const char* number, bool english)
{
    const QString title = AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic))
                              .tr(QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        for (const char* name : {"alertTitle", "dialogTitle"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)); label && stripIsolates(label->text()) == title)
                return true;
    }
    return false;
}

void confirmForm(QWidget* page, const QList<std::pair<const char*, const char*>>& alsoTyped)
{
    QPointer<QWidget> form = page;
    for (const auto& [name, text] : alsoTyped)
        if (auto* field = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr)
            field->setText(QString::fromLatin1(text));
    if (auto* confirm = form ? form->findChild<PelveraButton*>(QStringLiteral("confirmButton")) : nullptr)
        confirm->click();
}

const test::AddRouteRows rows({
    {QStringLiteral("prepaid cards: new card"),
     PrepaidMultipayCardsScreen::routeName,
     {},
     Json{{"canUsePrepaidMultipayCards", true}},
     Json{{"fullName", "Maha Saleh"}},
     arrangeCards,
     [](QWidget* screen, Navigator* navigator) { return pushForm(screen, navigator, QStringLiteral("listAddCard"), false); },
     QStringLiteral("nameField"),
     false,
     test::RouteRow::Action{"POST", kCards, FakeResponse::json(Json{{"card", {{"id", 1}}}}),
                            [](QWidget* page) { confirmForm(page, {{"amountField", "5"}, {"codeField", "123"}}); },
                            {},
                            [](QWidget*, bool english) { return dialogShown("022", english); }}},
    {QStringLiteral("prepaid cards: reload"),
     PrepaidMultipayCardsScreen::routeName,
     {},
     Json{{"canUsePrepaidMultipayCards", true}},
     Json{{"fullName", "Maha Saleh"}},
     arrangeCards,
     [](QWidget* screen, Navigator* navigator) { return pushForm(screen, navigator, QStringLiteral("prepaidAction:reload"), true); },
     QStringLiteral("amountField"),
     false,
     test::RouteRow::Action{"POST", QStringLiteral("/prepaid-multipay-cards/1/reload"), FakeResponse::json(Json{{"card", {{"id", 1}}}}),
                            [](QWidget* page) { confirmForm(page, {}); },
                            {},
                            [](QWidget*, bool english) { return dialogShown("007", english); }}},
    // The payment amount sends nothing: the amount page is opened, typed into and switched.
    {QStringLiteral("prepaid cards: payment amount"),
     PrepaidMultipayCardsScreen::routeName,
     {},
     Json{{"canUsePrepaidMultipayCards", true}},
     Json{{"fullName", "Maha Saleh"}},
     arrangeCards,
     [](QWidget* screen, Navigator* navigator) {
         return pushForm(screen, navigator, QStringLiteral("prepaidAction:viewForPayment"), true);
     },
     QStringLiteral("amountField"),
     false,
     std::nullopt},
    {QStringLiteral("contact us"),
     QStringLiteral("/contact-us"),
     {},
     Json{{"canViewContact", true}},
     Json::object(),
     [](test::FakeService& service) {
         service.on("GET", QStringLiteral("/app/contact-info"),
                    FakeResponse::json(Json{{"contact", {{"title", "Pelvora Help Desk"}, {"supportWhatsapp", "+970 59 912 3456"}}}}));
     },
     {},
     {},
     true,
     std::nullopt},
});

} // namespace
} // namespace pelvora
