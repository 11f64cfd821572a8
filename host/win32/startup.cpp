#include "host/win32/startup.h"

#include "engine/engine.h"
#include "host/win32/host_window.h"
#include "host/win32/win32_utils.h"

#include <windows.h>

#include <objbase.h>

namespace pelvora::win32 {

int runHost()
{
    // Started from a console, write to it; otherwise only a debugger gets a console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openDebugConsole();

    // For the plugins that use COM; the result does not matter to the host.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    engine::EngineProject project(L"data");
    // The application receives the arguments and does not use them.
    project.entryPointArguments = commandLineArguments();

    HostWindow window(project);
    if (!window.create(L"Pelvora | بيلفورا", {10, 10}, {1280, 720}))
        return EXIT_FAILURE;
    window.quitOnClose(true);

    MSG message;
    // GetMessageW gives -1 on failure: that ends the loop too instead of spinning on it.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return EXIT_SUCCESS;
}

} // namespace pelvora::win32
