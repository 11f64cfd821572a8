#pragma once

#include "engine/plugin_registrar.h"

#include <string>
#include <vector>

class QWidget;

// The contract between the engine and the application library it loads.
namespace pelvora::engine {

// What the engine hands to the application's entry point.
struct AppStart {
    std::vector<std::string> arguments;
    // The plugins' services; they are registered after the entry point has returned, so the
    // application listens for them.
    PluginRegistry* plugins = nullptr;
};

// Builds the root view, which the engine then owns; null when there is none.
using AppEntryPoint = QWidget* (*)(const AppStart& start);

// The entry point used when the project names none.
inline constexpr const char kDefaultEntryPoint[] = "pelvora_app_main";

} // namespace pelvora::engine
