#include "app/shell/entry_point.h"

#include "app/platform/platform.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace pelvora::shell {

void installPlatformService(const engine::PluginService& service)
{
    if (auto storage = service.as<platform::SecureStorage>())
        platform::Platform::setSecureStorage(std::move(storage));
}

namespace {

void uninstallPlatformServices()
{
    platform::Platform::setSecureStorage(nullptr);
}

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
    QWidget* root = pelvora::shell::buildRootView();
    if (pelvora::engine::PluginRegistry* plugins = start.plugins) {
        plugins->setListener(pelvora::shell::installPlatformService);
        // The services belong to the program's engine; let go of them with the root view, before
        // the engine shuts down.
        QObject::connect(root, &QObject::destroyed, [plugins] {
            plugins->setListener(nullptr);
            pelvora::shell::uninstallPlatformServices();
        });
    }
    return root;
}
