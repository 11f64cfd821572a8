/*
 * Builds the widget tree around one navigator and starts the background services once the window
 * first paints. The constructor registers the navigator with the alert service and the route
 * observer, applies language and text scale, and queues the first route; the destructor withdraws
 * the registrations that are still its own. The first paint event, seen by the root's own event
 * filter, queues the warm-up, which runs its tasks side by side, each under its own time limit and
 * with failures swallowed.
 */
#include "app/shell/app_root.h"

#include "app/auth/device_id.h"
#include "app/auth/referral_attribution_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/services/connectivity_service.h"
#include "app/core/toolkit_translations.h"
#include "app/core/widgets/reading_order_focus.h"
#include "app/services/realtime_notification_service.h"
#include "app/platform/platform.h"
#include "app/services/app_route_observer.h"
#include "app/shell/connectivity_banner.h"
#include "app/shell/desktop_sidebar_shell.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/root_back_navigation_guard.h"
#include "app/shell/route_guards.h"
#include "app/shell/route_table.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace pelvora {

namespace {

QCoro::Task<void> initLocale() { co_await AppLocaleService::instance().init(); }

// Starting is a plain call; the coroutine around it only supplies the signature that StartupTask
// asks for.
QCoro::Task<void> startConnectivityMonitoring()
{
    ConnectivityService::instance().startMonitoring();
    co_return;
}

QCoro::Task<void> ensureDeviceId() { co_await DeviceIdentity::getOrCreateDeviceId(); }

} // namespace

AppRoot::AppRoot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appRoot"));
    nav = new Navigator;
    nav->setObjectName(QStringLiteral("rootNavigator"));
    nav->setRouteBuilder(&RouteTable::buildNamedRoute);
    AppAlertService::setNavigator(nav);
    AppRouteObserver::instance().attach(nav);

    shell = new AdaptiveDesktopSidebarShell(nav);
    backGuard = new RootBackNavigationGuard(shell);
    layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("textScaleLayer"));
    auto* layout = new QVBoxLayout(layer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backGuard);
    // Made after the layer, so it stacks above it. Both must exist before setSystemTextScale is
    // called below, which writes to each of them.
    bannerWidget = new GlobalConnectivityBanner(this);

    applyLocale();
    // The screens stay as they are; each follows the new locale in place.
    connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, this, [this] { applyLocale(); });
    setSystemTextScale(platform::Platform::systemTextScale().factor());

    // The platform's first route is "/": the entry screen. On the next turn, once the program has
    // registered its plugins' services, which the launch decision reads.
    QTimer::singleShot(0, this, [this] { nav->push(QStringLiteral("/")); });
    installEventFilter(this);
}

AppRoot::~AppRoot()
{
    // The pages' scale belongs to this root; whatever comes after starts from the normal size.
    AppTheme::setTextScale(1.0);
    // Another root may have registered its own navigator by now, so a registration is cleared only
    // while it still names this one.
    if (AppAlertService::navigator() == nav)
        AppAlertService::setNavigator(nullptr);
    if (AppRouteObserver::instance().navigator() == nav)
        AppRouteObserver::instance().attach(nullptr);
}

void AppRoot::applyLocale()
{
    const QLocale locale = AppLocaleService::instance().effectiveLocale();
    const AppLocalizer texts(locale);
    setLocale(locale);
    setLayoutDirection(texts.textDirection());
    setWindowTitle(texts.tr(QStringLiteral("main.001")));
    if (!useToolkitTranslations(locale))
        qWarning("Qt's own Arabic texts (qtbase_ar.qm) were not found: its dialogs stay in English");
}

double AppRoot::clampTextScale(double scale) { return std::clamp(scale, minTextScale, maxTextScale); }

void AppRoot::setSystemTextScale(double scale)
{
    // A system scale of 2.0 gives the pages 1.4 and the banner 2.0. The theme is set first,
    // because the layer's font is read from it afterwards.
    appliedScale = clampTextScale(scale);
    AppTheme::setTextScale(appliedScale);
    // Text that keeps the inherited font follows the pages' scale too.
    layer->setFont(AppTheme::body().font());
    bannerWidget->setTextScale(scale);
}

void AppRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The root has no layout, so the layer is sized by hand. The banner resizes itself through its
    // own event filter on the root.
    layer->setGeometry(rect());
    bannerWidget->raise();
}

bool AppRoot::focusNextPrevChild(bool next)
{
    // Falls through to Qt's usual tab order when the focus is in no such form or the form could
    // not move the focus.
    if (QWidget* form = readingOrderFormAround(window()->focusWidget()); form && focusInReadingOrder(form, next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches and passes the event on. The flag is set before the timer fires, so
    // a second paint in between starts no second warm-up.
    if (watched == this && event->type() == QEvent::Paint && !warmUpBegun) {
        warmUpBegun = true;
        // After the frame has been drawn, not inside its painting; nobody waits for it.
        QTimer::singleShot(0, this, [this] {
            emit firstFrameDrawn();
            ErrorHooks::detach(warmUpAppServices());
        });
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> AppRoot::runStartupTask(StartupTask task, std::chrono::milliseconds limit)
{
    // The call itself can throw before there is a coroutine to wait for, so it has a try of its
    // own.
    QCoro::Task<void> running;
    try {
        running = task();
    } catch (...) {
        co_return;
    }
    try {
        co_await withTimeout(std::move(running), limit);
    } catch (...) {
        // Failed or still running: nothing reported, retried or cancelled.
    }
}

QCoro::Task<void> AppRoot::runStartupTasks(QList<StartupTask> tasks, std::chrono::milliseconds limit)
{
    std::vector<QCoro::Task<void>> running;
    // A QCoro task runs from the moment it is created, so this loop starts them all before the
    // first wait below. Five tasks that wait forever therefore take about 5 s together, not 25.
    // Failures are caught inside runStartupTask, so one of them does not cut the waiting for the
    // others short.
    for (StartupTask& task : tasks)
        running.push_back(runStartupTask(std::move(task), limit));
    for (QCoro::Task<void>& one : running)
        co_await std::move(one);
}

QCoro::Task<void> AppRoot::warmUpAppServices()
{
    QList<StartupTask> tasks;
    tasks.append(&initLocale);
    tasks.append(&startConnectivityMonitoring);
    tasks.append(&LocalNotificationService::initialize);
    tasks.append(&ensureDeviceId);
    tasks.append(&ReferralAttributionService::initialize);
    co_await runStartupTasks(std::move(tasks));
}

} // namespace pelvora
