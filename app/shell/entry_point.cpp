#include "app/shell/entry_point.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/notifications/notification_navigation_service.h"
#include "app/platform/platform.h"
#include "app/shell/app_lifecycle_shell.h"
#include "app/shell/app_root.h"
#include "app/shell/app_top_actions.h"
#include "app/services/quick_logout.h"
#include "app/shell/desktop_sidebar_shell.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/services/error_hooks.h"
#include "app/shell/route_table.h"

#include <QApplication>
#include <QWidget>

namespace pelvora::shell {

void installPlatformService(const engine::PluginService& service)
{
    using platform::Platform;
    if (auto storage = service.as<platform::SecureStorage>())
        Platform::setSecureStorage(std::move(storage));
    else if (auto saver = service.as<platform::FileSaver>())
        Platform::setFileSaver(std::move(saver));
    else if (auto selector = service.as<platform::FileSelector>())
        Platform::setFileSelector(std::move(selector));
    else if (auto push = service.as<platform::PushMessaging>())
        Platform::setPushMessaging(std::move(push));
    else if (auto geolocation = service.as<platform::Geolocation>())
        Platform::setGeolocation(std::move(geolocation));
    else if (auto localAuth = service.as<platform::LocalAuthentication>())
        Platform::setLocalAuthentication(std::move(localAuth));
    else if (auto printing = service.as<platform::Printing>())
        Platform::setPrinting(std::move(printing));
    else if (auto launcher = service.as<platform::UrlLauncher>())
        Platform::setUrlLauncher(std::move(launcher));
}

void installApplicationServices()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ErrorHooks::install();
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppTheme::applyLightTheme(*application);
    AppLifecycleObserver::instance().install();

    AdaptiveDesktopSidebarShell::setPersistentSidebar(
        {[]() -> QWidget* { return new AppSidebar(true); },
         [](QWidget* sidebar, const QString& route) {
             if (auto* menu = qobject_cast<AppSidebar*>(sidebar))
                 menu->setCurrentRouteName(route);
         },
         [](QWidget* sidebar) {
             if (auto* menu = qobject_cast<AppSidebar*>(sidebar))
                 menu->refreshUser();
         }});
    AppSidebar::setLogoutAction(&quickLogout);
    // An opened push message leads to the screen it concerns.
    NotificationNavigationService::receiveOpenedPushMessages();

    PageScaffold::ShellChrome chrome = PageScaffold::shellChrome();
    chrome.drawer = [](QWidget* page, const QString& currentRouteName) -> QWidget* {
        return AppSidebar::drawerFor(page, currentRouteName);
    };
    chrome.drawerWanted = [](const QWidget* page) { return !AppSidebar::usesPersistentNavigation(page); };
    chrome.appBarActions = [](QWidget* appBar) {
        QList<QWidget*> actions;
        // The bell only once its screen is part of the application.
        if (RouteTable::find(AppNotificationAction::notificationsRoute))
            actions.append(new AppNotificationAction(appBar));
        actions.append(new QuickLogoutAction(appBar));
        return actions;
    };
    PageScaffold::setShellChrome(std::move(chrome));
}

} // namespace pelvora::shell

// The arguments reach the application and are not used by it.
extern "C" Q_DECL_EXPORT QWidget* pelvora_app_main(const pelvora::engine::AppStart& start)
{
    pelvora::platform::installDesktopServices();
    pelvora::shell::installApplicationServices();
    QWidget* root = new pelvora::AppRoot;
    if (pelvora::engine::PluginRegistry* plugins = start.plugins) {
        // Registration is a platform callback: its errors go to the dispatcher hook.
        plugins->setListener(
            pelvora::ErrorHooks::platformCallback<const pelvora::engine::PluginService&>(&pelvora::shell::installPlatformService));
        // The plugins' services belong to the program's engine: let go of every service with the
        // root view, before the engine shuts down.
        QObject::connect(root, &QObject::destroyed, [plugins] {
            plugins->setListener(nullptr);
            pelvora::platform::Platform::clear();
        });
    }
    return root;
}
