#pragma once

#include <windows.h>

namespace pelvora::win32 {

// Dark or light title bar, following the user's app theme ("AppsUseLightTheme"); without that
// value the title bar keeps the system default.
void applyTitleBarTheme(HWND window);

// Where the title-bar attribute is set: DwmSetWindowAttribute unless replaced, as the tests do to
// see the value it was given.
using WindowAttributeSetter = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
void setWindowAttributeSetter(WindowAttributeSetter setter);

} // namespace pelvora::win32
