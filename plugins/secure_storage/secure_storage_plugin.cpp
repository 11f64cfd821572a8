#include "plugins/secure_storage/secure_storage_plugin.h"

namespace pelvora::plugins {

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar)
{
    // Its service is added once the platform implementation is in place.
    (void)registrar;
}

} // namespace pelvora::plugins
