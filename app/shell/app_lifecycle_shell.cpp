/*
 * Turns changes of the application state into security, connectivity and account work, and
 * rebuilds the entry screen after a relock. Leaving the active state marks the application as
 * backgrounded; returning to it settles the relock first and then starts the probe and the user
 * refresh without waiting for them. If a relock has just happened on the app-shell route, a signal
 * asks the shell to remount, which starts a fresh launch decision.
 */
#include "app/shell/app_lifecycle_shell.h"

#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/services/connectivity_service.h"
#include "app/shell/app_entry_point.h"
#include "app/services/app_route_observer.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/route_guards.h"
#include "app/shell/route_table.h"

#include <QGuiApplication>
#include <QStackedLayout>

namespace pelvora {

// ---- Lifecycle observer ----

AppLifecycleObserver& AppLifecycleObserver::instance()
{
    static AppLifecycleObserver observer;
    return observer;
}

void AppLifecycleObserver::install()
{
    // Returning without setting installed when no application object exists leaves a later call
    // free to connect; after that, repeated calls do nothing, so a state change is not handled
    // twice.
    if (installed || !qGuiApp)
        return;
    installed = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycleObserver::handleStateChange);
}

void AppLifecycleObserver::handleStateChange(Qt::ApplicationState state)
{
    // Inactive, hidden and suspended all count as background, so merely losing the focus is
    // enough.
    if (state == Qt::ApplicationActive)
        ErrorHooks::detach(handleAppResumed());
    else
        ErrorHooks::detach(background());
}

QCoro::Task<void> AppLifecycleObserver::background()
{
    const Running counted;
    co_await LocalSecurityService::markAppBackgrounded();
}

QCoro::Task<void> AppLifecycleObserver::handleAppResumed()
{
    const Running counted;
    const bool relockedNow = co_await LocalSecurityService::handleAppResumed();
    ErrorHooks::detach(probe());
    // Asked after the relock check has finished, so the user is not refreshed while an unlock is
    // still due.
    if (!LocalSecurityService::relockRequired())
        ErrorHooks::detach(refreshCurrentUserAfterResume());
    if (relockedNow && AppRouteObserver::instance().currentRouteName() == RouteTable::appShellRoute)
        emit instance().remountRequested();
}

QCoro::Task<void> AppLifecycleObserver::probe()
{
    const Running counted;
    try {
        co_await ConnectivityService::instance().checkNow();
    } catch (...) {
        // The probe reports through the online flag only.
    }
}

QCoro::Task<void> AppLifecycleObserver::refreshCurrentUserAfterResume()
{
    const Running counted;
    try {
        // Lives in the coroutine frame, so the service object outlasts the awaited call.
        AuthService auth;
        co_await auth.tryRefreshCurrentUser();
    } catch (...) {
        // Ignored: the next screen load refreshes again.
    }
}

// ---- The shell of "/app-shell" ----

AppLifecycleShell::AppLifecycleShell(QWidget* parent) : QWidget(parent), layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("appLifecycleShell"));
    layout->setContentsMargins(0, 0, 0, 0);
    // The observer is a static object and outlives the shell; passing this as context ends the
    // connection when the shell is destroyed.
    connect(&AppLifecycleObserver::instance(), &AppLifecycleObserver::remountRequested, this, [this] {
        if (isOnTop())
            remount();
    });
    entry = new AppEntryPoint;
    layout->addWidget(entry);
}

AppEntryPoint* AppLifecycleShell::entryPoint() const { return entry.data(); }

// A shell outside any navigator counts as on top, whereas one whose navigator finds no page for it
// does not.
bool AppLifecycleShell::isOnTop() const
{
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        return true;
    QWidget* page = navigator->pageOf(this);
    return page && page == navigator->currentPage();
}

void AppLifecycleShell::remount()
{
    ++remounts;
    if (AppEntryPoint* old = entry.data()) {
        layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // The new entry point starts its own decision in its constructor. A decision still pending in
    // the old one is dropped once that widget has been deleted.
    entry = new AppEntryPoint;
    layout->addWidget(entry);
    layout->setCurrentWidget(entry);
}

} // namespace pelvora
