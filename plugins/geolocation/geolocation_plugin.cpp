/*
 * Makes location available to the application by adding a shared GeolocationService under the
 * platform::Geolocation interface.
 */
#include "plugins/geolocation/geolocation_plugin.h"

#include "plugins/geolocation/geolocation_service.h"

#include <memory>

namespace pelvora::plugins {

void registerGeolocationPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::Geolocation>(std::make_shared<GeolocationService>());
}

} // namespace pelvora::plugins
