#pragma once

// The host's decisions as plain functions, with no Windows or Qt types, so they build and are
// tested on every platform.
#include "app/platform/product_version.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvora::host {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Logical pixels to physical ones for a monitor of the given DPI, each value truncated toward zero.
inline WindowRect scaleToDpi(WindowRect logical, unsigned dpi)
{
    const double scale = dpi / 96.0;
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

// How far a window's frame (title bar, borders) reaches past its content on each side.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a window opens whose content asks for `wanted`, on a screen whose available area (less its
// task bar and panels) is `available`, with `frame` around the content; all in one unit. The content
// keeps its size where the framed window fits, else shrinks to the room; the framed window is then
// moved only as far as it must be to lie inside the area.
inline WindowRect fitInAvailableArea(WindowRect wanted, WindowRect available, FrameExtents frame = {})
{
    WindowRect fitted = wanted;
    fitted.width = std::clamp(wanted.width, 0, std::max(0, available.width - frame.left - frame.right));
    fitted.height = std::clamp(wanted.height, 0, std::max(0, available.height - frame.top - frame.bottom));
    const int left = available.x + frame.left;
    const int top = available.y + frame.top;
    fitted.x = std::clamp(wanted.x, left, std::max(left, available.x + available.width - frame.right - fitted.width));
    fitted.y = std::clamp(wanted.y, top, std::max(top, available.y + available.height - frame.bottom - fitted.height));
    return fitted;
}

// The value DwmSetWindowAttribute gets for the dark title bar, from "AppsUseLightTheme":
// no value leaves the title bar alone, 0 asks for dark, anything else for light.
inline std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

// UTF-16 to UTF-8. None, and text that is not valid UTF-16 (an unpaired surrogate), give "".
inline std::string utf8FromWide(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t code = *p;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                return {};
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return {};
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The process's arguments as the application receives them: everything after the program path.
inline std::vector<std::string> argumentsWithoutProgram(std::vector<std::string> all)
{
    if (all.empty())
        return {};
    return {std::make_move_iterator(all.begin() + 1), std::make_move_iterator(all.end())};
}

// The product version is split by the platform layer's one splitter.
using platform::ProductVersion;
using platform::splitProductVersion;

} // namespace pelvora::host
