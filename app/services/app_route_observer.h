#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace pelvora {

class Navigator;

// A screen that wants to hear about the visibility of its own route.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    virtual void didPush() {}     // its route was pushed and is on top
    virtual void didPopNext() {}  // the route above it was popped; it is on top again
    virtual void didPushNext() {} // another route now covers it
    virtual void didPop() {}      // its route left the stack
};

// The navigator's one observer: knows the name of the route on top and tells its listeners
// (changed()) when it changes, once per turn of the event loop with the last name, never
// inside the turn in which the navigator changed. The error hooks, the sidebar shell and the
// sidebar read currentRouteName().
class AppRouteObserver : public QObject {
    Q_OBJECT

public:
    static AppRouteObserver& instance();

    // None until the navigator has reported its first route.
    std::optional<QString> currentRouteName() const { return current; }

    // Observes `navigator` from now on (the one navigator of the application; tests attach their
    // own). Null detaches.
    void attach(Navigator* navigator);
    Navigator* navigator() const;

    // Route-aware screens: `screen` hears about the route whose page holds `page` (the page or
    // a widget inside it). Unsubscribe before the screen goes away.
    void subscribe(RouteAware* screen, QWidget* page);
    void unsubscribe(RouteAware* screen);

    // Tests: forget the current route and every subscription.
    void resetForTesting();

signals:
    void changed();

private:
    AppRouteObserver() = default;
    void onRouteChanged();
    void setCurrentRoute(const std::optional<QString>& name);
    void notifyAfterBuild();

    struct Subscription {
        RouteAware* screen;
        QPointer<QWidget> page;
        bool operator==(const Subscription& other) const { return screen == other.screen; }
    };

    std::optional<QString> current;
    bool notificationPending = false;
    QPointer<Navigator> observed;
    QPointer<QWidget> lastTop;
    QList<QPointer<QWidget>> lastStack;
    QList<Subscription> subscriptions;
    QMetaObject::Connection connection;
};

} // namespace pelvora
