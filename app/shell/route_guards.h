#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QStackedLayout;

namespace pelvora {

class Navigator;

// What a guard shows when it lets the route through: the next guard, or the screen itself. Built
// only then, and anew whenever the guard lets it through again.
using GuardedChild = std::function<QWidget*()>;

// A guard shows exactly one widget at a time in its place.
class RouteGuardFrame : public QWidget {
    Q_OBJECT

public:
    RouteGuardFrame(QString routeName, QWidget* parent);
    QString routeName() const { return name; }
    QWidget* content() const { return shown.data(); }

protected:
    void showContent(QWidget* widget);

    QString name;

private:
    QStackedLayout* layout;
    QPointer<QWidget> shown;
};

// Outermost. An offline-only route, or any route while offline mode is on, shows the splash until
// the offline check answers; a refusal (or a failing check) switches offline mode off and moves on
// to "/home" or "/login".
class OfflineRouteGuard : public RouteGuardFrame {
    Q_OBJECT

public:
    OfflineRouteGuard(QString routeName, GuardedChild child, QWidget* parent = nullptr);

private:
    static QCoro::Task<void> check(QPointer<OfflineRouteGuard> self, QString routeName);
    static QCoro::Task<bool> canOpenOfflineOnlyRoute(QString routeName);
    static QCoro::Task<bool> canStayInOfflineMode();

    GuardedChild child;
};

// While the device must be unlocked again, every route but the five lock-exempt ones shows the
// device-unlock screen (returning to this route) in its place, switching back without any
// navigation when the security state changes.
class LocalSecurityRouteGuard : public RouteGuardFrame {
    Q_OBJECT

public:
    LocalSecurityRouteGuard(QString routeName, QVariantMap arguments, GuardedChild child, QWidget* parent = nullptr);
    bool showsUnlock() const { return unlockShown; }

private:
    void rebuild();
    QWidget* buildUnlockScreen() const;

    QVariantMap arguments;
    GuardedChild child;
    bool unlockShown = false;
    bool decided = false;
};

// Innermost. Reads the current user afresh and shows the screen when the route's rule admits the
// user; otherwise (a failed read counts as no user) moves on to "/home" or "/login". Public routes
// show at once; the others show the splash while the user is read.
class PermissionRouteGuard : public RouteGuardFrame {
    Q_OBJECT

public:
    PermissionRouteGuard(QString routeName, GuardedChild screen, QWidget* parent = nullptr);

private:
    static QCoro::Task<void> check(QPointer<PermissionRouteGuard> self, QString routeName);
    void decide(bool allowed, bool userKnown);

    GuardedChild screen;
};

// The splash, and once, after the frame, the whole stack replaced by "/home" when a user was
// known, else by "/login" (if it is still shown by then).
class PermissionDeniedFallback : public QWidget {
    Q_OBJECT

public:
    PermissionDeniedFallback(bool userKnown, QWidget* parent = nullptr);
    bool userKnown() const { return known; }

private:
    bool known;
};

// The splash, and once, after the frame, reads the user and (if still shown) replaces the whole
// stack by "/home" with a user, else by "/login".
class OfflineAccessFallback : public QWidget {
    Q_OBJECT

public:
    explicit OfflineAccessFallback(QWidget* parent = nullptr);

private:
    static QCoro::Task<void> redirect(QPointer<OfflineAccessFallback> self);
};

} // namespace pelvora
