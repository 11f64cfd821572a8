/*
 * Makes file picking available to the application by adding a shared FileSelectorService under the
 * platform::FileSelector interface.
 */
#include "plugins/file_selector/file_selector_plugin.h"

#include "plugins/file_selector/file_selector_service.h"

#include <memory>

namespace pelvora::plugins {

void registerFileSelectorPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::FileSelector>(std::make_shared<FileSelectorService>());
}

} // namespace pelvora::plugins
