#pragma once

#include "app/auth/app_permissions.h"
#include "app/auth/session_store.h"
#include "app/services/navigator.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace pelvora {

// One named route: its screen's builder and its access rule for a signed-in user.
struct RouteDefinition {
    QString name;
    std::function<QWidget*(const QVariantMap& arguments)> build;
    std::function<bool(const AppPermissions& permissions)> allows;
};

// The table of named routes and the factory that turns every request, the navigator's first
// route included, into a page: the requested name goes through the offline mapping, a name
// outside the table becomes "/app-shell", and the screen sits inside the offline, local-security
// and permission guards, outermost first. A screen's route is added here, as one row, by the work
// that builds the screen.
class RouteTable {
public:
    static const QList<RouteDefinition>& routes();
    static const RouteDefinition* find(const QString& name);

    // The route sets of the guards, by exact name.
    static bool isPublicRoute(const QString& name);
    static bool isLocalSecurityExemptRoute(const QString& name);
    static bool isOfflineOnlyRoute(const QString& name);
    // Offline-only, or anything while offline mode is on.
    static bool isOfflinePermittedRoute(const QString& name);

    // Public routes and "/app-shell" always; otherwise a user is needed and the route's rule
    // decides; a name outside the table is refused.
    static bool routeAllowedForUser(const QString& name, const std::optional<SessionUser>& user);

    // A user with an id, the permission canOfflineCardScan and an offline workspace on this
    // device. The two names apply the same test.
    static QCoro::Task<bool> canUseOfflineWorkspaceForUser(std::optional<SessionUser> user);
    static QCoro::Task<bool> canUseOfflineCardScanForUser(std::optional<SessionUser> user);

    // The navigator's route builder.
    static Navigator::BuiltRoute buildNamedRoute(const QString& requestedName, const QVariantMap& arguments);
    // `build` inside the three guards for the route `name`, as the factory does it.
    static QWidget* guardedPage(const QString& name, const QVariantMap& arguments,
                                std::function<QWidget*(const QVariantMap&)> build);
    // The screen of a route of the table, without guards (the entry screen shows the screens of
    // its outcomes in its own place); null when the table has no such route.
    static QWidget* buildScreen(const QString& name, const QVariantMap& arguments = {});

    static inline const QString appShellRoute = QStringLiteral("/app-shell");
    static inline const QString homeRoute = QStringLiteral("/home");
    static inline const QString loginRoute = QStringLiteral("/login");
    static inline const QString unlockRoute = QStringLiteral("/unlock");
};

} // namespace pelvora
