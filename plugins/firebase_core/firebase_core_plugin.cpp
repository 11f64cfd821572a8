#include "plugins/firebase_core/firebase_core_plugin.h"

namespace pelvora::plugins {

void registerFirebaseCorePlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
