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

#include "app/api/http_client.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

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

namespace {

// The program is closing: work still waiting for the keyring or the service ends now, so that no
// coroutine is left suspended, holding its frame, when the program ends.
void endWorkInFlight()
{
    // Keyring operations still waiting end first, while the services their callers go on to use
    // are still here.
    try {
        platform::Platform::secureStorage().close();
    } catch (const std::logic_error&) {
        // No keyring was ever installed: nothing waits for one.
    }
    // Then the requests: an aborted request ends at once with an error, and its caller, whose
    // screen is gone, goes no further. A caller may try once more (another address, a renewed
    // session), so the requests made meanwhile are aborted in turn.
    QNetworkAccessManager& network = NetworkClientService::manager();
    for (int round = 0; round < 8; ++round) {
        bool aborted = false;
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
            if (reply->isRunning()) {
                reply->abort();
                aborted = true;
            }
        }
        if (!aborted)
            break;
    }
}

// The program's root view: the application's root inside it, and the plugins' services installed
// for as long as it lives. As it goes, the application's screens go first, so the work they left
// waiting ends without reaching a screen; then that work ends, while the services it goes on to use
// are still there; and the services go last, before the engine shuts down.
class ProgramRoot : public QWidget {
public:
    explicit ProgramRoot(engine::PluginRegistry* plugins) : plugins(plugins), application(new AppRoot(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(application);
        // Registration is a platform callback: its errors go to the dispatcher hook.
        plugins->setListener(ErrorHooks::platformCallback<const engine::PluginService&>(&installPlatformService));
    }

    ~ProgramRoot() override
    {
        delete application;
        plugins->setListener(nullptr);
        endWorkInFlight();
        platform::Platform::clear();
    }

private:
    engine::PluginRegistry* plugins;
    AppRoot* application;
};

} // namespace

} // namespace pelvora::shell

// The arguments reach the application and are not used by it.
extern "C" Q_DECL_EXPORT QWidget* pelvora_app_main(const pelvora::engine::AppStart& start)
{
    pelvora::platform::installDesktopServices();
    pelvora::shell::installApplicationServices();
    // The plugins' services belong to the program's engine: the root lets go of them as it goes.
    if (pelvora::engine::PluginRegistry* plugins = start.plugins)
        return new pelvora::shell::ProgramRoot(plugins);
    return new pelvora::AppRoot;
}
