/*
 * Wraps one native window in a C++ object. create() passes the object to CreateWindowExW,
 * windowProc stores it in the window's user data at WM_NCCREATE, and later messages reach the
 * virtual handleMessage through that pointer. Teardown can start from destroy() or from the
 * system's WM_DESTROY, and both paths call onDestroyed. The window class is shared: liveWindows
 * counts objects, not native windows, and the class is given up only when that count is zero.
 */
#include "host/win32/win32_window.h"

#include "engine/engine.h"
#include "host/host_rules.h"
#include "host/win32/resource.h"
#include "host/win32/title_bar.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

namespace pelvora::win32 {
namespace {

// Shared by every Win32Window of the process; all of them live on the main thread.
int liveWindows = 0;
bool classRegistered = false;

// Fails while a window of the class still exists (as during its WM_DESTROY); the flag then stays
// set and the next attempt, once the window is gone, succeeds.
void unregisterWindowClass()
{
    if (UnregisterClassW(Win32Window::kClassName, GetModuleHandleW(nullptr)))
        classRegistered = false;
}

// Non-client DPI scaling is looked up at run time: older systems do not have it.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    if (auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
            reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    // Drops only the reference LoadLibraryW added; the library stays loaded for the rest of the
    // process.
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window() { ++liveWindows; }

Win32Window::~Win32Window()
{
    // Counted down before destroy(), which must see zero to unregister the class for the last
    // object.
    --liveWindows;
    destroy();
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size)
{
    // A repeated create() replaces the old window. This object is still counted, so the class
    // stays registered through the call.
    destroy();

    if (!classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
        classRegistered = true;
    }

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    host::WindowRect scaled = host::scaleToDpi({origin.x, origin.y, size.width, size.height}, engine::monitorDpi(monitor));
    // The outer size, frame included, within the monitor's work area (less the task bar): a large
    // scale would otherwise put the window's bottom off the screen.
    MONITORINFO info{};
    // GetMonitorInfoW rejects a structure whose size is not filled in.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        // Edges become an origin and a size: a work area from left 1920 to right 3840 gives x 1920
        // and width 1920.
        const RECT& work = info.rcWork;
        scaled = host::fitInAvailableArea(scaled, {work.left, work.top, work.right - work.left, work.bottom - work.top});
    }

    // The last argument is what windowProc receives in WM_NCCREATE. That message is handled inside
    // this call, so window_ is already set when onCreated runs.
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled.x, scaled.y, scaled.width,
                                  scaled.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    // A false result leaves the native window in existence, still hidden, until destroy() or the
    // destructor removes it.
    return onCreated();
}

void Win32Window::destroy()
{
    // Runs even when there is no window, and again from WM_DESTROY when DestroyWindow sends it, so
    // an override must tolerate repeated calls.
    onDestroyed();
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // The attempt made during WM_DESTROY fails because the window still exists then; this one
    // comes after it is gone.
    if (liveWindows == 0 && classRegistered)
        unregisterWindowClass();
}

void Win32Window::show() { ShowWindow(window_, SW_SHOWNORMAL); }

void Win32Window::attachChildView(HWND content)
{
    childContent_ = content;
    SetParent(content, window_);
    const RECT frame = clientArea();
    // Sized here because a WM_SIZE that came before the content was recorded did nothing for it;
    // later ones keep it filling the client area.
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

void Win32Window::quitOnClose(bool quit) { quitOnClose_ = quit; }

RECT Win32Window::clientArea() const
{
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

bool Win32Window::onCreated() { return true; }

void Win32Window::onDestroyed() {}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* that = static_cast<Win32Window*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        enableNonClientDpiScaling(window);
        // Recorded before creation continues, so handlers of the messages that follow can already
        // use window_.
        that->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO; those get the
    // default handling.
    if (auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return that->handleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first: when the user closes the window, a later destroy() then finds no handle
        // to destroy a second time.
        window_ = nullptr;
        onDestroyed();
        if (liveWindows == 0 && classRegistered)
            unregisterWindowClass();
        // Makes GetMessageW return 0, which ends the loop in runHost.
        if (quitOnClose_)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // The system suggests a rectangle for the new DPI as edges: left 100 and right 1380 give a
        // width of 1280. The resize brings a WM_SIZE, which fits the content in turn.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (childContent_) {
            const RECT frame = clientArea();
            MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (childContent_)
            SetFocus(childContent_);
        return 0;
    // The theme is read again here, so the title bar can follow a change while the window is open.
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    }
    // The message's own handle: after WM_DESTROY the recorded one is gone, and WM_NCDESTROY still
    // needs the default handling.
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace pelvora::win32
