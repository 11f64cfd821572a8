#include "plugins/printing/printing_plugin.h"

namespace pelvora::plugins {

void registerPrintingPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
