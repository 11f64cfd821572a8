/*
 * Ends a session by locking or by signing out, then replaces the page stack. Realtime
 * notifications stop first, and the trusted unlock check decides between the two ways. The context
 * widget can be deleted while the coroutine is suspended, so it is checked again before the work
 * that follows a wait.
 */
#include "app/services/quick_logout.h"

#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/services/app_alert_service.h"
#include "app/services/navigator.h"
#include "app/services/realtime_notification_service.h"

#include <QtGlobal>

#include <exception>

namespace pelvora {

QCoro::Task<void> quickLogout(QPointer<QWidget> context)
{
    co_await RealtimeNotificationService::stop();
    if (!context)
        co_return;
    bool trusted = false;
    try {
        trusted = co_await LocalSecurityService::canUseTrustedUnlock();
    } catch (const std::exception& error) {
        // A keyring that cannot answer cannot unlock either: sign out.
        qWarning("Quick logout: the trusted unlock check failed: %s", error.what());
        trusted = false;
    }
    if (!context)
        co_return;
    if (!trusted) {
        AuthService auth;
        co_await auth.logout();
        co_await LocalSecurityService::clearTrustedState();
        // The sign-out is complete by now; without the widget just the navigation is skipped.
        if (!context)
            co_return;
    } else {
        // Locked before the unlock screen opens, so no later navigation passes the lock.
        LocalSecurityService::markRelockRequired();
    }
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        navigator = navigatorOf(context);
    // No predicate is passed, so every earlier route goes and the back arrow cannot return to a
    // page of the ended session.
    if (navigator)
        navigator->pushNamedAndRemoveUntil(trusted ? QStringLiteral("/unlock") : QStringLiteral("/login"));
}

} // namespace pelvora
