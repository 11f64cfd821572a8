/*
 * Declares the function that offers the geolocation service to the engine's registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerGeolocationPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
