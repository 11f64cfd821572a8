#pragma once

#include "engine/app_entry.h"

class QWidget;

// The application library's entry point, which the engine looks up by name after loading it.
extern "C" QWidget* pelvora_app_main(const pelvora::engine::AppStart& start);

namespace pelvora::shell {

// Puts a plugin's service into the platform registry when the application has an interface for
// it; other services are left alone.
void installPlatformService(const engine::PluginService& service);

// What start-up installs for the whole process before the root view exists: the error hooks, the
// theme, the lifecycle observer, and the shell's top-bar actions for every page frame. Once.
void installApplicationServices();

} // namespace pelvora::shell
