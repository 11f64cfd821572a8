#include "plugins/file_selector/file_selector_plugin.h"

namespace pelvora::plugins {

void registerFileSelectorPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
