/*
 * Ties the engine's lifetime to the native window. Once the window exists, onCreated builds a view
 * controller of the client area's size, registers the plugins and attaches the view; onDestroyed
 * and the destructor release the controller. While it exists, handleMessage offers it each message
 * first, and the base class handles what it leaves unanswered.
 */
#include "host/win32/host_window.h"

#include "plugins/registrant.h"

namespace pelvora::win32 {

HostWindow::HostWindow(const engine::EngineProject& project) : project_(project) {}

// Released while this object is still whole: the destroy() run by the base destructor reaches only
// the base onDestroyed.
HostWindow::~HostWindow() { viewController_.reset(); }

bool HostWindow::onCreated()
{
    if (!Win32Window::onCreated())
        return false;
    const RECT frame = clientArea();
    viewController_ = engine::createViewController(frame.right - frame.left, frame.bottom - frame.top, project_);
    engine::Engine* engine = viewController_->engine();
    engine::View* view = viewController_->view();
    if (!engine || !view)
        return false;
    plugins::registerNativePlugins(*engine);
    attachChildView(view->nativeWindow());
    // Set before the redraw is forced, so that the frame it produces finds the callback in place.
    engine->setNextFrameCallback([this] { show(); });
    viewController_->forceRedraw();
    return true;
}

void HostWindow::onDestroyed()
{
    // Destroying the controller shuts the engine down.
    viewController_.reset();
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (viewController_) {
        if (const auto result = viewController_->handleTopLevelWindowMessage({window, message, wparam, lparam}))
            return *result;
    }
    if (message == WM_FONTCHANGE && viewController_) {
        // A controller left over from a failed creation has no engine.
        if (engine::Engine* engine = viewController_->engine())
            engine->reloadSystemFonts();
    }
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

} // namespace pelvora::win32
