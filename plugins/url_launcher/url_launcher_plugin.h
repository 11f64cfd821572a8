/*
 * Declares the single function through which this plugin is handed the registrar.
 */
#pragma once

#include "engine/plugin_registrar.h"

namespace pelvora::plugins {

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar);

} // namespace pelvora::plugins
