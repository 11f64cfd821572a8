/*
 * Registers one shared UrlLauncherService with the engine under the platform's UrlLauncher
 * interface.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "plugins/url_launcher/url_launcher_service.h"

#include <memory>

namespace pelvora::plugins {

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::UrlLauncher>(std::make_shared<UrlLauncherService>());
}

} // namespace pelvora::plugins
