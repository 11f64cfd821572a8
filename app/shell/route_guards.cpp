/*
 * Decides whether a page opens, and shows a splash, an unlock screen or a redirect in its place
 * when it does not. Three nested frames judge a route in turn: the offline check, the device lock,
 * then the user's permissions, and a frame calls its builder only when it lets the route through.
 * The offline and permission checks are coroutines that can outlast their frame, so they hold it
 * by QPointer and test that after waiting. A refusal shows a fallback widget, which replaces the
 * whole navigator stack on a later pass of the event loop.
 */
#include "app/shell/route_guards.h"

#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/signin/device_unlock_screen.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/route_table.h"
#include "app/shell/splash_screen.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace pelvora {

namespace {

AuthService& authService()
{
    static AuthService service;
    return service;
}

// A failed read counts as no user.
QCoro::Task<std::optional<SessionUser>> readUser()
{
    // The permission check and the offline redirect have no catch of their own, so a failed read
    // must end here as an empty result for them to go on to "/login".
    try {
        co_return co_await authService().currentUser();
    } catch (const std::exception& error) {
        qWarning("Route guard: the current user could not be read: %s", error.what());
        co_return std::nullopt;
    }
}

void replaceStack(const QWidget* from, const QString& route)
{
    if (Navigator* navigator = navigatorOf(from))
        navigator->pushNamedAndRemoveUntil(route);
}

} // namespace

// ---- Frame ----

RouteGuardFrame::RouteGuardFrame(QString routeName, QWidget* parent)
    : QWidget(parent), name(std::move(routeName)), layout(new QStackedLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
}

void RouteGuardFrame::showContent(QWidget* widget)
{
    if (shown == widget)
        return;
    if (QWidget* old = shown.data()) {
        // Taken out of the layout, the old widget is still a child of this frame, so it is hidden
        // at once. The deferred delete lets a handler of that widget which is still on the call
        // stack finish first.
        layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    shown = widget;
    if (widget) {
        layout->addWidget(widget);
        layout->setCurrentWidget(widget);
    }
}

// ---- Offline guard ----

OfflineRouteGuard::OfflineRouteGuard(QString routeName, GuardedChild child, QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), child(std::move(child))
{
    if (!RouteTable::isOfflinePermittedRoute(name)) {
        // The parameter of the same name was moved from in the initializer list, so the member has
        // to be called through this.
        showContent(this->child());
        return;
    }
    showContent(new SplashScreen);
    ErrorHooks::detach(check(this, name));
}

QCoro::Task<void> OfflineRouteGuard::check(QPointer<OfflineRouteGuard> self, QString routeName)
{
    bool allowed = false;
    try {
        if (RouteTable::isOfflineOnlyRoute(routeName))
            allowed = co_await canOpenOfflineOnlyRoute(routeName);
        else
            allowed = co_await canStayInOfflineMode();
    } catch (const std::exception& error) {
        // A check that cannot answer refuses, as a "no" does.
        qWarning("Offline route guard: the check failed: %s", error.what());
        allowed = false;
    }
    if (!self)
        co_return;
    if (allowed) {
        self->showContent(self->child());
        co_return;
    }
    // Must come before the fallback. With offline mode still on, the "/home" it opens would go
    // through this same check, be refused again and redirect without end.
    OfflineSessionService::setOfflineMode(false);
    self->showContent(new OfflineAccessFallback);
}

QCoro::Task<bool> OfflineRouteGuard::canOpenOfflineOnlyRoute(QString routeName)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (routeName == QLatin1String("/scan-card-offline") || routeName == QLatin1String("/scan-card-offline-camera"))
        co_return co_await RouteTable::canUseOfflineCardScanForUser(user);
    if (routeName == QLatin1String("/offline-sync")) {
        // The sync page needs the permission only, not a stored workspace.
        co_return user && user->is_object() && json::hasValue(json::find(*user, "id")) &&
            AppPermissions::fromUser(user).canOfflineCardScan();
    }
    // Of the four offline-only routes, just "/login-offline" gets this far.
    co_return co_await RouteTable::canUseOfflineWorkspaceForUser(user);
}

QCoro::Task<bool> OfflineRouteGuard::canStayInOfflineMode()
{
    const std::optional<SessionUser> user = co_await readUser();
    co_return co_await RouteTable::canUseOfflineWorkspaceForUser(user);
}

// ---- Local-security guard ----

LocalSecurityRouteGuard::LocalSecurityRouteGuard(QString routeName, QVariantMap arguments, GuardedChild child,
                                                 QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), arguments(std::move(arguments)), child(std::move(child))
{
    if (RouteTable::isLocalSecurityExemptRoute(name)) {
        showContent(this->child());
        return;
    }
    connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged, this,
            &LocalSecurityRouteGuard::rebuild);
    rebuild();
}

QWidget* LocalSecurityRouteGuard::buildUnlockScreen() const
{
    return DeviceUnlockScreen::createForGuard(name, arguments);
}

void LocalSecurityRouteGuard::rebuild()
{
    const bool locked = LocalSecurityService::relockRequired();
    // unlockShown starts out false, so without decided a first pass on an unlocked device would
    // look like "no change" and leave the frame empty.
    if (decided && locked == unlockShown)
        return;
    decided = true;
    // Recorded before building, because building may signal a state change and re-enter this
    // method. Say the outer call found the device locked: a nested call that finds it unlocked
    // sets this to false and shows the child, and the outer call then sees false against its own
    // true and drops its unlock screen.
    unlockShown = locked;
    QWidget* next = locked ? buildUnlockScreen() : child();
    if (unlockShown != locked) {
        // Building it changed the state again and a nested rebuild already shows the newer one.
        next->deleteLater();
        return;
    }
    showContent(next);
}

// ---- Permission guard ----

PermissionRouteGuard::PermissionRouteGuard(QString routeName, GuardedChild screen, QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), screen(std::move(screen))
{
    if (RouteTable::isPublicRoute(name)) {
        // Public routes need no user: no splash while the read runs.
        showContent(this->screen());
        return;
    }
    showContent(new SplashScreen);
    ErrorHooks::detach(check(this, name));
}

QCoro::Task<void> PermissionRouteGuard::check(QPointer<PermissionRouteGuard> self, QString routeName)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (!self)
        co_return;
    // The second argument picks the redirect on a refusal: a known user goes to "/home", which
    // admits every user, and a missing one to the public "/login".
    self->decide(RouteTable::routeAllowedForUser(routeName, user), user.has_value());
}

void PermissionRouteGuard::decide(bool allowed, bool userKnown)
{
    showContent(allowed ? screen() : new PermissionDeniedFallback(userKnown));
}

// ---- Fallbacks ----

namespace {

QWidget* splashInside(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splash = new SplashScreen(parent);
    layout->addWidget(splash);
    return splash;
}

} // namespace

PermissionDeniedFallback::PermissionDeniedFallback(bool userKnown, QWidget* parent) : QWidget(parent), known(userKnown)
{
    setObjectName(QStringLiteral("permissionDeniedFallback"));
    splashInside(this);
    // The fallback is not yet in its frame while it is being constructed, and replacing the stack
    // removes the page that holds it, so this waits for the event loop. With this as context, the
    // timer is dropped if the fallback is destroyed first.
    QTimer::singleShot(0, this, [this] { replaceStack(this, known ? RouteTable::homeRoute : RouteTable::loginRoute); });
}

OfflineAccessFallback::OfflineAccessFallback(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineAccessFallback"));
    splashInside(this);
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(redirect(this)); });
}

QCoro::Task<void> OfflineAccessFallback::redirect(QPointer<OfflineAccessFallback> self)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (!self)
        co_return;
    replaceStack(self, user ? RouteTable::homeRoute : RouteTable::loginRoute);
}

} // namespace pelvora
