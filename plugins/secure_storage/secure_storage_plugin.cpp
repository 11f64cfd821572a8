/*
 * Registers one shared SecureStorageService, built with its default service name and time limit,
 * as the platform's SecureStorage.
 */
#include "plugins/secure_storage/secure_storage_plugin.h"

#include "plugins/secure_storage/secure_storage_service.h"

#include <memory>

namespace pelvora::plugins {

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::SecureStorage>(std::make_shared<SecureStorageService>());
}

} // namespace pelvora::plugins
