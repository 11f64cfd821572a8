/*
 * Declares the function that adds the push messaging service to a registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerFirebaseCorePlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
