/*
 * Declares the function that adds the file-saving service to a registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerFileSaverPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
