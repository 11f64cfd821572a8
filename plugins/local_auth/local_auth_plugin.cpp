#include "plugins/local_auth/local_auth_plugin.h"

namespace pelvora::plugins {

void registerLocalAuthPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
