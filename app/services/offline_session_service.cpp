/*
 * Keeps one process-wide offline flag and decides which route may open under it. setOfflineMode
 * announces changes through the single instance, while canOpenRoute asks resolveRoute, so the
 * check and the redirection follow the same rules.
 */
#include "app/services/offline_session_service.h"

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
    // Stored before the signal, so a slot that reads isOfflineMode sees the new value.
    service.offline = value;
    emit service.offlineModeChanged(value);
}

const QStringList& OfflineSessionService::offlineRoutes()
{
    static const QStringList routes{
        QStringLiteral("/home"),
        QStringLiteral("/prepaid-multipay-cards"),
        QStringLiteral("/prepaid-multipay-contactless-accept"),
        QStringLiteral("/scan-card-offline"),
        QStringLiteral("/scan-card-offline-camera"),
        QStringLiteral("/debt-book"),
        QStringLiteral("/store-management"),
        QStringLiteral("/inventory"),
        QStringLiteral("/maintenance-management"),
        QStringLiteral("/affiliate-center"),
        QStringLiteral("/login-offline"),
        QStringLiteral("/unlock"),
    };
    return routes;
}

QString OfflineSessionService::resolveRoute(const QString& name)
{
    // Trimming and the default apply online too: " /home " opens "/home" in both modes.
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("/app-shell");
    if (!isOfflineMode())
        return trimmed;
    // "/app-shell" is not in the list, so an empty name in offline mode ends at "/home".
    if (offlineRoutes().contains(trimmed))
        return trimmed;
    if (trimmed == QLatin1String("/scan-card"))
        return QStringLiteral("/scan-card-offline");
    if (trimmed == QLatin1String("/scan-card-camera"))
        return QStringLiteral("/scan-card-offline-camera");
    if (trimmed == QLatin1String("/login") || trimmed == QLatin1String("/register") ||
        trimmed == QLatin1String("/forgot-password"))
        return QStringLiteral("/login-offline");
    return QStringLiteral("/home");
}

bool OfflineSessionService::canOpenRoute(const QString& name)
{
    if (!isOfflineMode())
        return true;
    // The comparison is exact: "/scan-card" is refused because it resolves to its twin, and "
    // /inventory " because of its spaces.
    return resolveRoute(name) == name;
}

} // namespace pelvora
