// The Firebase core plugin is where the push messaging service comes from.
#include "plugins/firebase_core/firebase_core_plugin.h"

#include "plugins/firebase_core/firebase_core_service.h"

#include <memory>

namespace pelvora::plugins {

void registerFirebaseCorePlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::PushMessaging>(std::make_shared<FirebaseCoreService>());
}

} // namespace pelvora::plugins
