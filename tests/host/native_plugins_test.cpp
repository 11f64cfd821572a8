#include "plugins/registrant.h"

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
        return *registrars.back();
    }
    void setNextFrameCallback(std::function<void()>) override {}
    void reloadSystemFonts() override {}

    std::vector<std::string> asked;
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
    // Every service arrives under the registrar of the plugin that provides it; the Bluetooth
    // thermal printing plugin provides none.
    for (const auto& service : engine.registry.services())
        EXPECT_NE(service.plugin(), "bluetooth_printing");
}

} // namespace
} // namespace pelvora::plugins
