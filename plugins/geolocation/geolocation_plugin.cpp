#include "plugins/geolocation/geolocation_plugin.h"

namespace pelvora::plugins {

void registerGeolocationPlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
