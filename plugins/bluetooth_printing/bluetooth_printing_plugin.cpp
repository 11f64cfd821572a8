#include "plugins/bluetooth_printing/bluetooth_printing_plugin.h"

namespace pelvora::plugins {

void registerBluetoothPrintingPlugin(engine::PluginRegistrar& registrar)
{
    // Registered with the engine like every native plugin, but the application never calls it,
    // so it offers no service.
    (void)registrar;
}

} // namespace pelvora::plugins
