/*
 * Maps the names of the sign-in, unlock and security routes to the factory functions that create
 * their pages. The name constants live in the screen classes, and both functions here read them
 * from there.
 */
#include "app/signin/auth_routes.h"

#include "app/signin/device_unlock_screen.h"
#include "app/signin/forgot_password_screen.h"
#include "app/signin/login_screen.h"
#include "app/signin/register_screen.h"
#include "app/signin/security_settings_screen.h"

namespace pelvora {

QStringList authRouteNames()
{
    // This list and the branches of buildAuthRoute() have to change together: a name added only
    // here would be announced as a route but build null.
    return {LoginScreen::routeName,         LoginScreen::offlineRouteName, RegisterScreen::routeName,
            ForgotPasswordScreen::routeName, DeviceUnlockScreen::routeName, SecuritySettingsScreen::routeName};
}

QWidget* buildAuthRoute(const QString& name, const QVariantMap& arguments)
{
    if (name == LoginScreen::routeName)
        return LoginScreen::create(arguments);
    if (name == LoginScreen::offlineRouteName)
        return LoginScreen::createOffline(arguments);
    if (name == RegisterScreen::routeName)
        return RegisterScreen::create(arguments);
    if (name == ForgotPasswordScreen::routeName)
        return ForgotPasswordScreen::create(arguments);
    if (name == DeviceUnlockScreen::routeName)
        return DeviceUnlockScreen::create(arguments);
    if (name == SecuritySettingsScreen::routeName)
        return SecuritySettingsScreen::create(arguments);
    return nullptr;
}

} // namespace pelvora
