/*
 * Turns a navigator's route changes into calls on subscribed screens and a delayed changed signal.
 * Each change is judged by comparing the stack and top page remembered from last time with the
 * present ones, and the memory is then renewed. One shared instance follows one navigator at a
 * time.
 */
#include "app/services/app_route_observer.h"

#include "app/services/navigator.h"

#include <QTimer>

namespace pelvora {

AppRouteObserver& AppRouteObserver::instance()
{
    static AppRouteObserver observer;
    return observer;
}

// Drops the former navigator's connection and memory first; null only detaches. Pages already
// present are remembered, so the next change doesn't take them for new.
void AppRouteObserver::attach(Navigator* navigator)
{
    if (connection)
        QObject::disconnect(connection);
    observed = navigator;
    lastTop = nullptr;
    lastStack.clear();
    if (!navigator)
        return;
    for (QWidget* page : navigator->pages())
        lastStack.append(page);
    lastTop = navigator->currentPage();
    connection = connect(navigator, &Navigator::routeChanged, this, &AppRouteObserver::onRouteChanged);
    if (navigator->depth() > 0)
        setCurrentRoute(navigator->currentRouteName());
}

Navigator* AppRouteObserver::navigator() const { return observed.data(); }

void AppRouteObserver::onRouteChanged()
{
    Navigator* navigator = observed.data();
    if (!navigator)
        return;
    const QList<QWidget*> pages = navigator->pages();
    QWidget* top = navigator->currentPage();

    // The screens hear about their own routes first, as the navigator's bookkeeping does.
    const QList<Subscription> listeners = subscriptions;
    // Runs over a copy because a callback may subscribe or unsubscribe; entries removed meanwhile
    // are skipped.
    for (const Subscription& subscription : listeners) {
        if (!subscriptions.contains(subscription) || !subscription.page)
            continue;
        QWidget* page = navigator->pageOf(subscription.page);
        QWidget* wasPage = page;
        if (!page) {
            // Its page has left the stack: it was that page itself or inside it.
            for (const QPointer<QWidget>& old : lastStack)
                if (old && (old == subscription.page || old->isAncestorOf(subscription.page)))
                    wasPage = old;
        }
        // Going from A, B to A gives B's screens didPop and A's didPopNext. Going from A to A, C
        // gives A's didPushNext and C's didPush.
        if (wasPage && wasPage == lastTop && !pages.contains(wasPage))
            subscription.screen->didPop();
        else if (wasPage && wasPage == lastTop && wasPage != top)
            subscription.screen->didPushNext();
        else if (page && page == top && !lastStack.contains(page))
            subscription.screen->didPush();
        else if (page && page == top && page != lastTop)
            subscription.screen->didPopNext();
    }

    // Renewed only after the loop, which still needs the old stack.
    lastStack.clear();
    for (QWidget* page : pages)
        lastStack.append(page);
    lastTop = top;
    setCurrentRoute(navigator->depth() > 0 ? std::optional<QString>(navigator->currentRouteName()) : std::nullopt);
}

void AppRouteObserver::setCurrentRoute(const std::optional<QString>& name)
{
    if (name == current)
        return;
    current = name;
    notifyAfterBuild();
}

void AppRouteObserver::notifyAfterBuild()
{
    if (notificationPending)
        return;
    notificationPending = true;
    QTimer::singleShot(0, this, [this] {
        // Several changes before the timer fires share one signal. Clearing the flag before
        // emitting lets a listener's own change schedule another.
        notificationPending = false;
        emit changed();
    });
}

void AppRouteObserver::subscribe(RouteAware* screen, QWidget* page)
{
    // Keeps one entry per screen. A screen whose page is already on top gets didPush at once.
    unsubscribe(screen);
    subscriptions.append({screen, page});
    if (Navigator* navigator = observed.data()) {
        QWidget* own = navigator->pageOf(page);
        if (own && own == navigator->currentPage())
            screen->didPush();
    }
}

void AppRouteObserver::unsubscribe(RouteAware* screen)
{
    subscriptions.removeIf([screen](const Subscription& subscription) { return subscription.screen == screen; });
}

void AppRouteObserver::resetForTesting()
{
    attach(nullptr);
    current.reset();
    subscriptions.clear();
}

} // namespace pelvora
