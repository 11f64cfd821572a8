#include "app/shell/entry_point.h"

#include "app/platform/platform.h"

#include <QLabel>
#include <QVBoxLayout>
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

namespace {

QWidget* buildRootView()
{
    auto* root = new QWidget;
    root->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(root);
    auto* title = new QLabel(QStringLiteral("بيلفورا"), root);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return root;
}

} // namespace
} // namespace pelvora::shell

// The arguments reach the application and are not used by it.
extern "C" Q_DECL_EXPORT QWidget* pelvora_app_main(const pelvora::engine::AppStart& start)
{
    pelvora::platform::installDesktopServices();
    QWidget* root = pelvora::shell::buildRootView();
    if (pelvora::engine::PluginRegistry* plugins = start.plugins) {
        plugins->setListener(pelvora::shell::installPlatformService);
        // The plugins' services belong to the program's engine: let go of every service with the
        // root view, before the engine shuts down.
        QObject::connect(root, &QObject::destroyed, [plugins] {
            plugins->setListener(nullptr);
            pelvora::platform::Platform::clear();
        });
    }
    return root;
}
