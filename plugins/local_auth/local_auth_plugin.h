/*
 * Declares the function that offers local authentication to the engine's registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerLocalAuthPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
