/*
 * Holds the unlock screen's state and decides from it, without touching widgets or services. The
 * screen passes in the route arguments and the loaded security values, then asks for the return
 * route, the subtitle, the automatic prompt and the verdict on a typed PIN.
 */
#include "app/signin/device_unlock_controller.h"

namespace pelvora {

DeviceUnlockController::DeviceUnlockController(const std::optional<QString>& returnRouteInput)
{
    if (returnRouteInput && !returnRouteInput->trimmed().isEmpty())
        returnRouteValue = returnRouteInput->trimmed();
}

void DeviceUnlockController::readRouteArguments(const QVariantMap& arguments)
{
    if (argumentsRead)
        return;
    // Set before the checks, so a missing or refused argument uses up the single read too.
    argumentsRead = true;
    const auto found = arguments.constFind(QStringLiteral("returnRoute"));
    if (found == arguments.constEnd())
        return;
    const QString route = found->toString().trimmed();
    // The trimmed text is compared, so " /login " is refused as well and the constructor's route,
    // or "/home", stays.
    if (route.isEmpty() || route == QLatin1String("/unlock") || route == QLatin1String("/login")
        || route == QLatin1String("/login-offline"))
        return;
    returnRouteValue = route;
}

void DeviceUnlockController::applyLoaded(const Loaded& loaded)
{
    trustedUsername = loaded.trustedUsername.value_or(QString());
    pinSet = loaded.hasPin;
    biometricsAvailable = loaded.biometricEnabled && loaded.canUseBiometrics;
    retrySeconds = loaded.retrySeconds;
    loading = false;
}

bool DeviceUnlockController::takeAutoPrompt()
{
    if (autoPromptDone || loading || busy || !biometricsAvailable)
        return false;
    autoPromptDone = true;
    return true;
}

QString DeviceUnlockController::subtitle() const
{
    if (!trustedUsername.isEmpty())
        return QStringLiteral("أهلاً ") + trustedUsername;
    if (pinSet)
        return QStringLiteral("أدخل الرمز للمتابعة.");
    return QStringLiteral("تابع بتأكيد هويتك.");
}

DeviceUnlockController::PinEntry DeviceUnlockController::classifyPin(const QString& typed) const
{
    // The wait is tested first: with 30 seconds left even "1234" is LockedOut. With no wait, " 123
    // " trims to three characters and is Incomplete.
    if (retrySeconds > 0)
        return PinEntry::LockedOut;
    if (typed.trimmed().size() != 4)
        return PinEntry::Incomplete;
    return PinEntry::Check;
}

QString DeviceUnlockController::permissionFailureKey(bool userRefreshed)
{
    return userRefreshed ? QStringLiteral("screens_device_unlock_screen.016")
                         : QStringLiteral("screens_device_unlock_screen.017");
}

} // namespace pelvora
