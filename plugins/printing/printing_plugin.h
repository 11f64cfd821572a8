/*
 * Declares the function that offers PDF printing to the engine's registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerPrintingPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
