#include "plugins/url_launcher/url_launcher_plugin.h"

namespace pelvora::plugins {

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
