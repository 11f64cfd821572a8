/*
 * Holds one offline flag for the whole process, announces its changes by signal, and consults it
 * when turning a requested name into a route.
 */
#include "app/cards/scan/offline_session_service.h"

namespace pelvora {

OfflineSessionService& OfflineSessionService::instance()
{
    static OfflineSessionService service;
    return service;
}

void OfflineSessionService::setOfflineMode(bool value)
{
    OfflineSessionService& service = instance();
    if (service.offline == value)
        return;
    // Stored before the signal goes out, so a slot that calls isOfflineMode() already reads the
    // new value.
    service.offline = value;
    emit service.offlineModeChanged(value);
}

QString OfflineSessionService::resolveRoute(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("/app-shell");
    if (!isOfflineMode())
        return trimmed;
    // Whole, case-sensitive matches: offline, " /login " opens "/login-offline", while "/login/x"
    // comes back unchanged.
    if (trimmed == QLatin1String("/login") || trimmed == QLatin1String("/register") ||
        trimmed == QLatin1String("/forgot-password"))
        return QStringLiteral("/login-offline");
    return trimmed;
}

} // namespace pelvora
