// The account routes in the table over the route table.
#include "shell_language/route_rows.h"

#include "app/account/account_settings_screen.h"
#include "app/account/account_verification_screen.h"
#include "app/account/affiliate_center_screen.h"
#include "app/account/sub_users_screen.h"
#include "app/core/app_localizer.h"

#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

namespace pelvora {
namespace {

// The expected text comes from a localizer built for the language asked, not from the page, so it
// stays independent of the language the page happens to show. False stands for Arabic.
QString inLanguage(const QString& key, bool english)
{
    return AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic)).tr(key);
}

// Finds the button by object name anywhere below the page and clicks its centre with a real mouse
// event. A null page or an unknown name does nothing here, so such a slip shows only later, when
// no request follows.
void press(QWidget* page, const char* name)
{
    if (auto* button = page ? page->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr)
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A dialog of the page's window shows this title.
bool dialogTitled(QWidget* page, const QString& title)
{
    // The window is asked of the page below, so a null page has to be answered first.
    if (!page)
        return false;
    // The search starts at the window, so a dialog that belongs to another widget of the same
    // window is found too. Direction isolates, U+2066 to U+2069, are taken out of the label before
    // comparing, because a title holding them would never equal the plain text of the table.
    for (QDialog* dialog : page->window()->findChildren<QDialog*>())
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
            label && label->text().remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]"))) == title)
            return true;
    return false;
}

// Both the list's load and the answer to the save use this one record, so the list looks the same
// before and after, and the save is recognised by its dialog. It must stay above the rows, which
// read it while they are being built.
const Json subUser{{"id", 31}, {"username", "rami"}, {"fullName", "Rami Saleh"}, {"permissions", {{"canTransfer", true}}}};

// The values are given by position, so one left out shifts those after it: the name and route come
// first, the field to type into is eighth, the flag for typing nothing ninth and the action tenth.
// The object is built at program start, before main runs.
const test::AddRouteRows rows({
    {QStringLiteral("account settings: profile saved"), AccountSettingsScreen::routeName, {}, Json::object(), Json::object(), {},
     {}, QStringLiteral("fullName"), false,
     test::RouteRow::Action{"PUT", QStringLiteral("/auth/profile"),
                            test::FakeResponse::json(Json{{"user", {{"id", 42}, {"username", "cashier"}}}}),
                            [](QWidget* page) { press(page, "saveButton"); }, {},
                            [](QWidget* page, bool english) {
                                return dialogTitled(page, inLanguage(QStringLiteral("screens_account_settings_screen.001"), english));
                            }}},
    // Sending needs two images picked from the device: the row types and switches.
    {QStringLiteral("account verification"), AccountVerificationScreen::routeName, {}, Json{{"canRequestVerification", true}},
     Json::object(),
     [](test::FakeService& service) {
         service.on("GET", QStringLiteral("/auth/verification"),
                    test::FakeResponse::json(Json{{"verification", {{"status", "unverified"}}}}));
     },
     {}, QStringLiteral("notesField"), false, std::nullopt},
    {QStringLiteral("sub-users: a new one saved"), SubUsersScreen::routeName, {}, Json{{"canManageSubUsers", true}}, Json::object(),
     [](test::FakeService& service) {
         service.on("GET", QStringLiteral("/sub-users"), test::FakeResponse::json(Json{{"subUsers", {subUser}}}));
     },
     // The editor is the screen's second tab.
     [](QWidget* screen, Navigator*) -> QWidget* {
         auto* subUsers = qobject_cast<SubUsersScreen*>(screen);
         auto* tabs = screen->findChild<QTabWidget*>(QStringLiteral("tabs"));
         // The editor tab joins the screen once the load says the user may manage.
         if (!subUsers || !tabs ||
             !test::waitUntil([&] { return !subUsers->isLoading() && tabs->count() >= 2 && tabs->isVisible(); }))
             return nullptr;
         // The row itself types only into usernameField, so the password the form also holds is
         // filled here, before the page is handed back.
         auto* password = screen->findChild<QLineEdit*>(QStringLiteral("passwordField"));
         if (!password)
             return nullptr;
         // Index 1 exists because the wait above asked for at least two tabs.
         tabs->setCurrentIndex(1);
         password->setText(QStringLiteral("secret1"));
         return screen;
     },
     QStringLiteral("usernameField"), false,
     test::RouteRow::Action{"POST", QStringLiteral("/sub-users"), test::FakeResponse::json(Json{{"subUsers", {subUser}}}),
                            [](QWidget* page) { press(page, "saveButton"); }, {},
                            [](QWidget* page, bool english) {
                                // The title's key carries the prefix of the permissions screen,
                                // although the row opens the sub-users screen.
                                return dialogTitled(page, inLanguage(QStringLiteral("screens_admin_permissions_screen.001"), english));
                            }}},
    // The refresh under way ends with the dashboard it brought, drawn in the language shown.
    {QStringLiteral("affiliate center: refreshed"), AffiliateCenterScreen::routeName, {}, Json{{"canViewAffiliateCenter", true}},
     Json::object(),
     [](test::FakeService& service) {
         // This first dashboard is enabled and the one answering the refresh is not; the share
         // code is the same in both. The result is therefore judged by heroText.
         service.on("GET", QStringLiteral("/affiliate/dashboard"),
                    test::FakeResponse::json(Json{{"affiliate", {{"enabled", true}, {"shareCode", "sam"}}}}));
     },
     {}, {}, true,
     test::RouteRow::Action{"GET", QStringLiteral("/affiliate/dashboard"),
                            test::FakeResponse::json(Json{{"affiliate", {{"enabled", false}, {"shareCode", "sam"}}}}),
                            [](QWidget* page) { press(page, "refreshButton"); }, {},
                            [](QWidget* page, bool english) {
                                auto* hero = page ? page->findChild<QLabel*>(QStringLiteral("heroText")) : nullptr;
                                // The text is compared as it stands, without removing direction
                                // isolates as dialogTitled does.
                                return hero && hero->text() == inLanguage(QStringLiteral("screens_affiliate_center_screen.014"), english);
                            }}},
});

} // namespace
} // namespace pelvora
