/*
 * Turns account route names into newly built screens and gives the account tests a base class that
 * installs this mapping in its constructor, so it is in place before a test body opens a route.
 */
#pragma once

// The window, navigator, fake service and dialog script of the screen tests, with the account
// routes opening the real screens.
#include "app/account/account_settings_screen.h"
#include "app/account/account_verification_screen.h"
#include "app/account/affiliate_center_screen.h"
#include "app/account/sub_users_screen.h"
#include "app/core/widgets/page_loading.h"
#include "signin/screen_fixture.h"

namespace pelvora::test {

inline QWidget* buildAccountRoute(const QString& name, const QVariantMap& arguments)
{
    if (name == AccountSettingsScreen::routeName)
        return AccountSettingsScreen::create(arguments);
    if (name == AccountVerificationScreen::routeName)
        return AccountVerificationScreen::create(arguments);
    if (name == AffiliateCenterScreen::routeName)
        return AffiliateCenterScreen::create(arguments);
    if (name == SubUsersScreen::routeName)
        return SubUsersScreen::create(arguments);
    // Null means the name matches none of the screens above; a new account screen needs its own
    // branch here before tests can open it.
    return nullptr;
}

class AccountScreenTest : public ScreenTest {
protected:
    AccountScreenTest() { routes = &buildAccountRoute; }

    // The suffix keeps pictures of one page in two languages apart: sub_users_list becomes
    // sub_users_list_en under "en".
    void shoot(const QString& name) { saveScreenshot(window.get(), name + QLatin1Char('_') + language); }

    QStringList titles() const
    {
        QStringList all;
        for (const ShownDialog& shown : dialogs)
            all.append(shown.title);
        return all;
    }
};

} // namespace pelvora::test
