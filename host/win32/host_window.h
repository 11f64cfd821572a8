#pragma once

#include "engine/engine.h"
#include "host/win32/win32_window.h"

#include <memory>

namespace pelvora::win32 {

// The main window: hosts the engine's view as its child content and shows itself when the engine
// has drawn its first frame.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const engine::EngineProject& project);
    ~HostWindow() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreated() override;
    void onDestroyed() override;

private:
    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> viewController_;
};

} // namespace pelvora::win32
