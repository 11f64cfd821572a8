/*
 * Declares the function that offers secure storage to the engine's registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
