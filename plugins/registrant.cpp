/*
 * Walks a constant table that pairs each plugin's name with its registration function. For each
 * entry it asks the engine for the registrar of that name and hands it to the function, which adds
 * the plugin's services. The table's order is the order of registration.
 */
#include "plugins/registrant.h"

#include "plugins/bluetooth_printing/bluetooth_printing_plugin.h"
#include "plugins/file_saver/file_saver_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/geolocation/geolocation_plugin.h"
#include "plugins/local_auth/local_auth_plugin.h"
#include "plugins/printing/printing_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

namespace pelvora::plugins {

void registerNativePlugins(engine::Engine& engine)
{
    struct Plugin {
        const char* name;
        // Each registration function must have exactly this signature to fit in the table; a new
        // plugin takes one entry here and its header above.
        void (*registerWith)(engine::PluginRegistrar&);
    };
    static constexpr Plugin kPlugins[] = {
        {"file_saver", registerFileSaverPlugin},
        {"file_selector", registerFileSelectorPlugin},
        {"firebase_core", registerFirebaseCorePlugin},
        {"secure_storage", registerSecureStoragePlugin},
        {"geolocation", registerGeolocationPlugin},
        {"local_auth", registerLocalAuthPlugin},
        {"bluetooth_printing", registerBluetoothPrintingPlugin},
        {"printing", registerPrintingPlugin},
        {"url_launcher", registerUrlLauncherPlugin},
    };
    for (const Plugin& plugin : kPlugins)
        plugin.registerWith(engine.registrarForPlugin(plugin.name));
}

} // namespace pelvora::plugins
