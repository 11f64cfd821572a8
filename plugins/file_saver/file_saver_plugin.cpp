/*
 * Makes file saving available to the application by adding a shared FileSaverService under the
 * platform::FileSaver interface.
 */
#include "plugins/file_saver/file_saver_plugin.h"

#include "plugins/file_saver/file_saver_service.h"

#include <memory>

namespace pelvora::plugins {

void registerFileSaverPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::FileSaver>(std::make_shared<FileSaverService>());
}

} // namespace pelvora::plugins
