/*
 * Reads the user's app theme from the registry, has host::darkTitleBarFor decide on it and hands
 * any decision to a replaceable setter.
 */
#include "host/win32/title_bar.h"

#include "host/host_rules.h"

#include <dwmapi.h>

#include <optional>

namespace pelvora::win32 {
namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;

WindowAttributeSetter& attributeSetter()
{
    // Returned by reference, so setWindowAttributeSetter replaces the very pointer that
    // applyTitleBarTheme calls.
    static WindowAttributeSetter setter = &DwmSetWindowAttribute;
    return setter;
}

std::optional<std::uint32_t> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

// Null restores DwmSetWindowAttribute, so the stored pointer can be called without a check.
void setWindowAttributeSetter(WindowAttributeSetter setter) { attributeSetter() = setter ? setter : &DwmSetWindowAttribute; }

void applyTitleBarTheme(HWND window)
{
    const auto dark = host::darkTitleBarFor(appsUseLightTheme());
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL; a one-byte bool would not fit the size passed.
    const BOOL value = *dark ? TRUE : FALSE;
    attributeSetter()(window, kUseImmersiveDarkMode, &value, sizeof(value));
}

} // namespace pelvora::win32
