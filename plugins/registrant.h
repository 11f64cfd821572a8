#pragma once

#include "engine/engine.h"

namespace pelvora::plugins {

// Registers the nine native plugins with the engine, each under its own registration name, in
// their fixed order.
void registerNativePlugins(engine::Engine& engine);

} // namespace pelvora::plugins
