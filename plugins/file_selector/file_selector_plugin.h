/*
 * Declares the function that adds the file-picking service to a registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerFileSelectorPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
