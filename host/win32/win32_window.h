#pragma once

#include <windows.h>

#include <string>

namespace pelvora::win32 {

// A top-level window whose messages go to a virtual handler, with one child window as its content.
// The window class is registered by the first create() and unregistered when the last object goes.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    // The same name registers, creates and unregisters the class.
    static constexpr const wchar_t* kClassName = L"PELVORA_HOST_WINDOW";

    Win32Window();
    virtual ~Win32Window();

    // Title, origin and size in logical pixels, scaled to the DPI of the monitor at the origin.
    // The window starts hidden.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    void destroy();
    void show();
    void attachChildView(HWND content);
    // When set, destroying the window ends the message loop.
    void quitOnClose(bool quit);

    HWND handle() const { return window_; }
    RECT clientArea() const;

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool onCreated();
    virtual void onDestroyed();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    HWND window_ = nullptr;
    HWND childContent_ = nullptr;
    bool quitOnClose_ = false;
};

} // namespace pelvora::win32
