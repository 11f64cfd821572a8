/*
 * Declares the plugin's registration function, which adds no service to the registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerBluetoothPrintingPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
