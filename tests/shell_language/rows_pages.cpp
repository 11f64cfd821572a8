// Pages pushed by screens that follow the language in place, in the table over the route table: each
// is opened through the screen's own button, typed into, and its request sent across the switches.
#include "shell_language/route_rows.h"

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/services/navigator.h"
#include "app/wallet/balance_screen.h"

#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

QString inLanguage(const QString& key, bool english)
{
    return AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic)).tr(key);
}

void press(QWidget* widget)
{
    if (widget)
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Presses the button `name` of `screen` once it is shown, and returns the page of `pageName` the
// navigator then shows; null when either never came.
QWidget* pushThrough(QWidget* screen, Navigator* navigator, const char* name, const char* pageName)
{
    QAbstractButton* button = nullptr;
    if (!waitUntil([&] { return (button = screen->findChild<QAbstractButton*>(QLatin1String(name))) && button->isVisible(); }))
        return nullptr;
    press(button);
    QWidget* page = nullptr;
    waitUntil([&] {
        page = navigator->currentPage();
        return page && page->objectName() == QLatin1String(pageName) && page->isVisible();
    });
    return page && page->objectName() == QLatin1String(pageName) ? page : nullptr;
}

// A dialog of the window shows this title and this message.
bool alertShown(QWidget* anyWidget, const QString& title, const QString& message)
{
    for (QDialog* dialog : anyWidget->window()->findChildren<QDialog*>()) {
        auto* heading = dialog->isVisible() ? dialog->findChild<QLabel*>(QStringLiteral("alertTitle")) : nullptr;
        auto* text = heading ? dialog->findChild<QLabel*>(QStringLiteral("alertMessage")) : nullptr;
        if (text && stripIsolates(heading->text()) == title && stripIsolates(text->text()) == message)
            return true;
    }
    return false;
}

const Json kWalletRights{{"canViewBalance", true}};

Json walletUser()
{
    return Json{{"id", 42}, {"username", "cashier"}, {"role", "merchant"}, {"fullName", "Sami Khalil"},
                {"balance", 80}, {"permissions", kWalletRights}};
}

const test::AddRouteRows rows({
    // The top-up request page sends its request itself; the page closes on the answer and the
    // balance screen below tells the outcome, in the program's own words (the service gave none).
    // Fails today: the page builds those words before the request, in the language of then.
    {
        .name = QStringLiteral("balance: a top-up request"),
        .route = BalanceScreen::routeName,
        .permissions = kWalletRights,
        .userExtra = Json{{"role", "merchant"}, {"fullName", "Sami Khalil"}},
        .arrange =
            [](test::FakeService& service) {
                service.on("GET", QStringLiteral("/balance/me"),
                           FakeResponse::json(Json{{"user", walletUser()}, {"transactions", Json::array()}}));
                service.on("GET", QStringLiteral("/app/topup-request-settings"),
                           FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}}}));
                service.on("GET", QStringLiteral("/wallet/topup-request/options"),
                           FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}},
                                                   {"methods", {{{"id", "m1"}, {"title", "Bank of Palestine"}, {"accountNumber", "12345"}}}}}));
            },
        .pushPage = [](QWidget* screen, Navigator* navigator) {
            return pushThrough(screen, navigator, "topupRequestAction", "topupRequestPage");
        },
        .field = QStringLiteral("amountField"),
        .action =
            test::RouteRow::Action{
                .method = "POST",
                .path = QStringLiteral("/wallet/topup-request"),
                .answer = FakeResponse::json(Json::object()),
                .start = [](QWidget* page) { press(page->findChild<QAbstractButton*>(QStringLiteral("submitButton"))); },
                .finish = {},
                .resultShown = [](QWidget* shown, bool english) {
                    return alertShown(shown, inLanguage(QStringLiteral("screens_balance_screen.057"), english),
                                      inLanguage(QStringLiteral("screens_balance_screen.058"), english));
                },
            },
    },
});

} // namespace
} // namespace pelvora
