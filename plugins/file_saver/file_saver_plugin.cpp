#include "plugins/file_saver/file_saver_plugin.h"

namespace pelvora::plugins {

void registerFileSaverPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
