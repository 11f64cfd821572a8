/*
 * Runs the native plugin registration against a recording engine and checks the order in which
 * plugins ask for a registrar and the services they then provide. registerNativePlugins drives the
 * engine by plugin name; the registrars it gets back share one registry, which the second test
 * reads once registration is done.
 */
#include "plugins/registrant.h"

#include "app/platform/platform.h"

#include <gtest/gtest.h>

namespace pelvora::plugins {
namespace {

// Records which registrars the plugins asked for, in order.
class RecordingEngine : public engine::Engine {
public:
    engine::PluginRegistrar& registrarForPlugin(const std::string& name) override
    {
        asked.push_back(name);
        registrars.push_back(std::make_unique<engine::PluginRegistrar>(name, registry));
        // The vector holds pointers, so a registrar handed out earlier keeps its address when a
        // later push_back makes the vector grow.
        return *registrars.back();
    }
    void setNextFrameCallback(std::function<void()>) override {}
    void reloadSystemFonts() override {}

    std::vector<std::string> asked;
    // Declared before the registrars built on it, so it is destroyed after them.
    engine::PluginRegistry registry;
    std::vector<std::unique_ptr<engine::PluginRegistrar>> registrars;
};

TEST(NativePlugins, RegistersTheNinePluginsInTheirFixedOrder)
{
    RecordingEngine engine;
    registerNativePlugins(engine);
    EXPECT_EQ(engine.asked, (std::vector<std::string>{"file_saver", "file_selector", "firebase_core",
                                                      "secure_storage", "geolocation", "local_auth",
                                                      "bluetooth_printing", "printing", "url_launcher"}));
}

TEST(NativePlugins, EachProvidesItsPlatformServiceAndBluetoothPrintingNone)
{
    using engine::PluginService;
    RecordingEngine engine;
    registerNativePlugins(engine);
    std::vector<std::pair<std::string, std::string>> provided;
    for (const auto& service : engine.registry.services())
        provided.emplace_back(service.plugin(), service.interfaceName());
    // Eight pairs for nine plugins: bluetooth_printing gets a registrar but adds no service.
    // Comparing whole vectors also fixes the order and fails on a duplicate.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"file_saver", PluginService::interfaceNameOf<platform::FileSaver>()},
        {"file_selector", PluginService::interfaceNameOf<platform::FileSelector>()},
        {"firebase_core", PluginService::interfaceNameOf<platform::PushMessaging>()},
        {"secure_storage", PluginService::interfaceNameOf<platform::SecureStorage>()},
        {"geolocation", PluginService::interfaceNameOf<platform::Geolocation>()},
        {"local_auth", PluginService::interfaceNameOf<platform::LocalAuthentication>()},
        {"printing", PluginService::interfaceNameOf<platform::Printing>()},
        {"url_launcher", PluginService::interfaceNameOf<platform::UrlLauncher>()},
    };
    EXPECT_EQ(provided, expected);
}

} // namespace
} // namespace pelvora::plugins
