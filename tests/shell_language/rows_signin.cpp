// The sign-in routes in the table over the route table: each keeps what was typed through the
// switches, and the request its main button sent ends with its message in the final language.
#include "app/api/api_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include "shell_language/route_rows.h"
#include "support/async.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::RouteRow;

QString textIn(bool english, const char* key)
{
    return AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic)).tr(QString::fromLatin1(key));
}

// An alert open over the page with this title.
bool alertShown(QWidget* page, const QString& title)
{
    for (QDialog* dialog : page->window()->findChildren<QDialog*>()) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
        if (dialog->isVisible() && label && stripIsolates(label->text()).trimmed() == title)
            return true;
    }
    return false;
}

std::function<bool(QWidget*, bool)> alertTitled(const char* key)
{
    return [key](QWidget* page, bool english) { return alertShown(page, textIn(english, key)); };
}

void setLine(QWidget* page, const char* holder, const QString& text)
{
    if (QWidget* found = page->findChild<QWidget*>(QLatin1String(holder)))
        if (auto* line = found->findChild<QLineEdit*>())
            line->setText(text);
}

// Pressed without taking the keyboard from the field typed into.
void press(QWidget* page, const char* name)
{
    if (auto* button = page->findChild<QAbstractButton*>(QLatin1String(name)))
        button->click();
}

// The screen itself, once it shows the named widget (past its loading page).
std::function<QWidget*(QWidget*, Navigator*)> onceShown(const char* name)
{
    return [name](QWidget* screen, Navigator*) -> QWidget* {
        const bool shown = test::waitUntil([&] {
            QWidget* widget = screen ? screen->findChild<QWidget*>(QLatin1String(name)) : nullptr;
            return widget && widget->isVisible();
        });
        return shown ? screen : nullptr;
    };
}

const test::AddRouteRows rows({
    // A refused sign-in sent before the switches shows its error in the final language.
    {.name = QStringLiteral("/login refused"),
     .route = QStringLiteral("/login"),
     .field = QStringLiteral("identifierField"),
     .action = RouteRow::Action{"POST", QStringLiteral("/auth/request-otp"),
                                FakeResponse::json(Json{{"message", "Wrong password"}}, 422),
                                [](QWidget* page) {
                                    setLine(page, "passwordField", QStringLiteral("secret"));
                                    press(page, "signInButton");
                                },
                                {}, alertTitled("screens_login_screen.002")}},
    {.name = QStringLiteral("/login-offline"),
     .route = QStringLiteral("/login-offline"),
     .permissions = Json{{"canOfflineCardScan", true}},
     .arrange = [](test::FakeService&) {
         test::await(OfflineCardService().enqueueUnknownCardLookup(QStringLiteral("42"), QStringLiteral("1234567812345678")));
     },
     .typeNothing = true},
    // A registration refused by the service while the language changes.
    {.name = QStringLiteral("/register refused"),
     .route = QStringLiteral("/register"),
     .arrange = [](test::FakeService& service) {
         // Not the settings an earlier row left in the cache.
         ApiService::replaceCachedAuthSettings(std::nullopt);
         service.on("GET", QStringLiteral("/app/auth-settings"), FakeResponse::json(Json{{"auth", {{"registrationEnabled", true}}}}));
         service.on("POST", QStringLiteral("/auth/register/pending"), FakeResponse::json(Json{{"hasPendingRegistration", false}}));
     },
     .pushPage = onceShown("fullNameField"),
     .field = QStringLiteral("fullNameField"),
     .action = RouteRow::Action{"POST", QStringLiteral("/auth/register"),
                                FakeResponse::json(Json{{"message", "Number already registered"}}, 422),
                                [](QWidget* page) {
                                    setLine(page, "whatsappField", QStringLiteral("0599123456"));
                                    if (auto* terms = page->findChild<QCheckBox*>(QStringLiteral("termsBox")))
                                        terms->setChecked(true);
                                    press(page, "submitButton");
                                },
                                {}, alertTitled("screens_register_screen.008")}},
    // The recovery code asked for before the switches: its confirmation in the final language.
    {.name = QStringLiteral("/forgot-password code sent"),
     .route = QStringLiteral("/forgot-password"),
     .field = QStringLiteral("nationalIdField"),
     .action = RouteRow::Action{"POST", QStringLiteral("/auth/password-reset/request-otp"),
                                FakeResponse::json(Json{{"message", "sent"}}),
                                [](QWidget* page) {
                                    setLine(page, "usernameField", QStringLiteral("sama"));
                                    press(page, "sendCodeButton");
                                },
                                {}, alertTitled("screens_forgot_password_screen.008")}},
    // Four digits would unlock at once: nothing is typed here (the screen's own test types a part).
    {.name = QStringLiteral("/unlock"),
     .route = QStringLiteral("/unlock"),
     .pushPage = onceShown("pinField"),
     .typeNothing = true},
    // A device released before the switches: the confirmation in the final language.
    {.name = QStringLiteral("/security-settings device released"),
     .route = QStringLiteral("/security-settings"),
     .arrange = [](test::FakeService& service) {
         service.on("GET", QStringLiteral("/auth/devices"),
                    FakeResponse::json(Json{{"devices", Json::array({Json{{"id", 5}, {"deviceId", "b71e99d4"},
                                                                          {"deviceName", "Front desk laptop"}}})}}));
     },
     .pushPage = [](QWidget* screen, Navigator* navigator) -> QWidget* {
         // On the devices tab.
         if (!onceShown("tab2")(screen, navigator))
             return nullptr;
         press(screen, "tab2");
         return onceShown("deleteDeviceButton")(screen, navigator);
     },
     .typeNothing = true,
     .action = RouteRow::Action{"DELETE", QStringLiteral("/auth/devices/5"), FakeResponse::json(Json{{"devices", Json::array()}}),
                                [](QWidget* page) {
                                    press(page, "deleteDeviceButton");
                                    // The question before it.
                                    QAbstractButton* confirm = nullptr;
                                    test::waitUntil([&] {
                                        for (QDialog* dialog : page->window()->findChildren<QDialog*>())
                                            if (dialog->isVisible() && (confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))))
                                                return true;
                                        return false;
                                    });
                                    if (confirm)
                                        confirm->click();
                                },
                                {}, alertTitled("screens_security_settings_screen.052")}},
});

} // namespace
} // namespace pelvora
