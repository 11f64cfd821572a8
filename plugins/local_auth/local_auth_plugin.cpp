/*
 * Registers one shared LocalAuthService with the engine under the platform's LocalAuthentication
 * interface.
 */
#include "plugins/local_auth/local_auth_plugin.h"

#include "plugins/local_auth/local_auth_service.h"

#include <memory>

namespace pelvora::plugins {

void registerLocalAuthPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::LocalAuthentication>(std::make_shared<LocalAuthService>());
}

} // namespace pelvora::plugins
