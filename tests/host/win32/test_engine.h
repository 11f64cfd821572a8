#pragma once

// A test engine behind the engine's desktop interface: its view is a plain child window, its
// frames are posted messages, and everything the host asks of it is recorded.
#include "engine/engine.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pelvora::test {

inline constexpr UINT kHandledByEngine = WM_APP + 7;
inline constexpr LRESULT kEngineResult = 42;

struct TestEngineState {
    // Set by the tests.
    unsigned dpi = 96;
    bool failEngine = false;
    bool failView = false;
    // Runs right after the frame callback, with the view's window.
    std::function<void(HWND view)> afterFirstFrame;

    // Recorded.
    int controllersMade = 0;
    int width = 0;
    int height = 0;
    std::wstring appLibraryPath;
    std::vector<std::string> arguments;
    int pluginRegistrations = 0;
    int fontReloads = 0;
    int framesDrawn = 0;
    bool visibleAtFrame = false;
    bool pluginsRegisteredBeforeFrame = false;
    std::vector<UINT> offeredMessages;
};

TestEngineState& testEngine();

} // namespace pelvora::test
