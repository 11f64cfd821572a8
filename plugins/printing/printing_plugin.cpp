/*
 * Registers one shared PrintingService with the engine under the platform's Printing interface.
 */
#include "plugins/printing/printing_plugin.h"

#include "plugins/printing/printing_service.h"

#include <memory>

namespace pelvora::plugins {

void registerPrintingPlugin(engine::PluginRegistrar& registrar)
{
    registrar.addService<platform::Printing>(std::make_shared<PrintingService>());
}

} // namespace pelvora::plugins
