// The Windows host under Wine: windows made through Win32Window and HostWindow with the test
// engine's view as their child, the title-bar theme, the resources and the start-up.
#include "app/platform/file_lock.h"
#include "engine/engine.h"
#include "host/host_rules.h"
#include "host/win32/host_window.h"
#include "host/win32/resource.h"
#include "host/win32/startup.h"
#include "host/win32/title_bar.h"
#include "host/win32/win32_utils.h"
#include "test_engine.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef WM_DPICHANGED
// The Windows headers define these two messages only for a high enough target version, hence the
// fallbacks.
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

using namespace pelvora;
using win32::HostWindow;

namespace {

int passed = 0;
int failed = 0;

// A failed check is printed and counted but does not stop the run, so the checks after it still
// report.
void check(bool ok, const char* what, int line)
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED line %d: %s\n", line, what);
}
// A condition with commas inside braces needs parentheses of its own, or the preprocessor splits
// it into several arguments.
#define CHECK(condition) check((condition), #condition, __LINE__)

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The child's rectangle in its parent's client coordinates.
RECT childRect(HWND child)
{
    // A null source window means screen coordinates, and the rectangle is passed as two points. A
    // child at screen (14, 40) in a client area that starts there maps to (0, 0).
    RECT rect = windowRect(child);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Left and top are zero here, so right and bottom are the client width and height.
RECT clientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

HWND onlyChild(HWND window) { return GetWindow(window, GW_CHILD); }

// Asks for the class under this module's handle, which shows whether the last window object has
// taken its registration back.
bool classRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), win32::Win32Window::kClassName, &info) != 0;
}

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
std::vector<AttributeCall> attributeCalls;

// Takes the place of the system call that sets a window attribute. It reads the value as a BOOL,
// so the caller must pass at least that many bytes.
HRESULT WINAPI captureAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    attributeCalls.push_back({window, attribute, *static_cast<const BOOL*>(value), size});
    return S_OK;
}

const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A null value deletes the entry, which gives the case of a system without the setting; the key
// itself is created if it is missing.
void setAppsUseLightTheme(const DWORD* value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (value)
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
    else
        RegDeleteValueW(key, L"AppsUseLightTheme");
    RegCloseKey(key);
}

engine::EngineProject project() { return engine::EngineProject(L"data"); }

void conversions()
{
    // 0xD800 opens a surrogate pair but is followed by a plain letter. The whole text then
    // converts to an empty string, not to the part before the fault.
    const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    CHECK(win32::utf8FromWide(nullptr).empty());
    CHECK(win32::utf8FromWide(L"").empty());
    CHECK(win32::utf8FromWide(unpaired).empty());
    // U+0628 becomes the bytes D8 A8 and U+064A becomes D9 8A, so two wide characters give four
    // bytes.
    CHECK(win32::utf8FromWide(L"\x0628\x064A") == "\xd8\xa8\xd9\x8a");
    // The test runner passes exactly these.
    CHECK((win32::commandLineArguments() == std::vector<std::string>{"--one", "two words"}));
}

std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        return {};
    // The reported length may include the closing zero, which is dropped: "Pelvora" reported as 8
    // gives 7 characters. The length is tested first so that 0 does not index before the start.
    return std::wstring(value, length && !value[length - 1] ? length - 1 : length);
}

void resources()
{
    CHECK(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON)) != nullptr);
    CHECK(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) != nullptr);

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The size is 0 when the program carries no version resource; the check below then stops at
    // the empty block and does not try to load it.
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, nullptr));
    CHECK(!block.empty() && GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()));
    CHECK(versionString(block, L"CompanyName") == L"Trunel");
    CHECK(versionString(block, L"FileDescription") == L"Pelvora digital wallet");
    CHECK(versionString(block, L"ProductName") == L"Pelvora");
    CHECK(versionString(block, L"InternalName") == L"pelvora");
    CHECK(versionString(block, L"OriginalFilename") == L"pelvora.exe");
    CHECK(versionString(block, L"FileVersion") == PELVORA_CONFIGURED_PRODUCT_VERSION);
    const std::wstring product = versionString(block, L"ProductVersion");
    CHECK(product == PELVORA_CONFIGURED_PRODUCT_VERSION);
    // What the application reads from it: the default build's "1.0.24+41" is version "1.0.24", build "41".
    const auto split = host::splitProductVersion(win32::utf8FromWide(product.c_str()));
    // The exact parts are known just for this version; a build configured with another one has to
    // yield a version that is not empty.
    if (product == L"1.0.24+41")
        CHECK(split.version == "1.0.24" && split.buildNumber == "41");
    CHECK(!split.version.empty());
}

// Position and size both grow by dpi / 96. At 144 the factor is 1.5: 10 becomes 15 and 1280
// becomes 1920. At 120 it is 1.25: 10 becomes 12.5, cut to 12, and 720 becomes 900.
void scaledToTheMonitorDpi()
{
    struct Case {
        unsigned dpi;
        RECT expected;
    };
    for (const Case& c : {Case{144, {15, 15, 15 + 1920, 15 + 1080}}, Case{120, {12, 12, 12 + 1600, 12 + 900}}}) {
        // Set before create(), which places the window by the monitor's DPI.
        test::testEngine().dpi = c.dpi;
        HostWindow window(project());
        CHECK(window.create(L"scaled", {10, 10}, {1280, 720}));
        CHECK(windowRect(window.handle()) == c.expected);
        CHECK(!IsWindowVisible(window.handle()));
    }
    // The checks that follow expect unscaled rectangles, so the default comes back.
    test::testEngine().dpi = 96;
}

void childViewFollowsTheWindow()
{
    HostWindow window(project());
    CHECK(window.create(L"child", {10, 10}, {640, 480}));
    HWND top = window.handle();
    HWND view = onlyChild(top);
    CHECK(view != nullptr && GetParent(view) == top);
    CHECK(childRect(view) == clientRect(top));
    // The engine is asked for a view of the client size, not of the 640 by 480 outer size, which
    // includes the frame.
    CHECK(test::testEngine().width == clientRect(top).right && test::testEngine().height == clientRect(top).bottom);

    // WM_SIZE: the child covers the whole new client area.
    MoveWindow(top, 30, 40, 900, 700, TRUE);
    CHECK(childRect(view) == clientRect(top));
    // Shows that the move really enlarged the client area; the comparison above would also hold if
    // nothing had changed.
    CHECK(clientRect(top).right > 640);

    // WM_DPICHANGED: exactly the suggested rectangle.
    RECT suggested{100, 50, 1300, 950};
    // The message is sent, not posted, so the local rectangle is still alive while it is handled.
    // Its 1200 by 900 must be used as given, without scaling by 144 / 96 again.
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    CHECK(windowRect(top) == suggested);
    CHECK(childRect(view) == clientRect(top));

    // The engine sees top-level messages first.
    CHECK(SendMessageW(top, test::kHandledByEngine, 0, 0) == test::kEngineResult);
    // The counter is never reset, so the difference is what counts.
    const int reloads = test::testEngine().fontReloads;
    SendMessageW(top, WM_FONTCHANGE, 0, 0);
    CHECK(test::testEngine().fontReloads == reloads + 1);
}

// Empties the thread's message queue without dispatching anything. That also removes the quit
// message, which would otherwise end the next message loop, such as the one in runHost, at once.
bool quitPosted()
{
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        quit = quit || message.message == WM_QUIT;
    return quit;
}

// The window class lives as long as a window object does, not as long as the window: it is still
// registered after the close and gone when the object leaves its scope. The second block shows
// that a window not told to quit on close posts no quit.
void closingPostsTheQuit()
{
    {
        HostWindow window(project());
        CHECK(window.create(L"close", {10, 10}, {320, 240}));
        window.quitOnClose(true);
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        // The window object gives up its handle when its window is destroyed, so the handle tells
        // whether the close went through.
        CHECK(window.handle() == nullptr);
        CHECK(quitPosted());
        CHECK(classRegistered());
    }
    CHECK(!classRegistered());
    {
        HostWindow window(project());
        CHECK(window.create(L"close", {10, 10}, {320, 240}));
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        CHECK(!quitPosted());
    }
}

// Follows the setting into the attribute: 0 (dark) gives TRUE, 1 (light) gives FALSE, and a
// missing value makes no call. The list is cleared before every step, so a size of 1 means one
// call for that step.
void titleBarTheme()
{
    const DWORD dark = 0;
    const DWORD light = 1;
    attributeCalls.clear();
    {
        // "wine reg add" set AppsUseLightTheme to 0 before the test started.
        HostWindow window(project());
        CHECK(window.create(L"theme", {10, 10}, {320, 240}));
        CHECK(attributeCalls.size() == 1);
        CHECK(!attributeCalls.empty() && attributeCalls[0].window == window.handle() &&
              attributeCalls[0].attribute == 20 && attributeCalls[0].value == TRUE &&
              attributeCalls[0].size == 4);

        setAppsUseLightTheme(&light);
        attributeCalls.clear();
        // The setting is read again on this message, so an open window follows a change without
        // being made anew.
        SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        CHECK(attributeCalls.size() == 1 && attributeCalls[0].value == FALSE);

        setAppsUseLightTheme(&dark);
        attributeCalls.clear();
        SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        CHECK(attributeCalls.size() == 1 && attributeCalls[0].value == TRUE);
    }
    {
        setAppsUseLightTheme(&light);
        attributeCalls.clear();
        HostWindow window(project());
        CHECK(window.create(L"theme", {10, 10}, {320, 240}));
        CHECK(attributeCalls.size() == 1 && attributeCalls[0].value == FALSE && attributeCalls[0].size == 4);
    }
    {
        setAppsUseLightTheme(nullptr);
        attributeCalls.clear();
        HostWindow window(project());
        CHECK(window.create(L"theme", {10, 10}, {320, 240}));
        CHECK(attributeCalls.empty());
    }
    // Puts back the dark value that the run began with.
    setAppsUseLightTheme(&dark);
}

// runHost blocks in its message loop, so the window is examined from inside, in the hook that runs
// after the first frame. The hook copies what it sees into locals, and they are checked once the
// host has returned and its window is gone.
void startUp()
{
    auto& engine = test::testEngine();
    engine.framesDrawn = 0;
    // The test engine compares this count with exactly 1 at the first frame, and the earlier
    // windows may have raised it.
    engine.pluginRegistrations = 0;
    std::wstring title;
    RECT outer{};
    RECT client{};
    LRESULT engineResult = 0;
    engine.afterFirstFrame = [&](HWND view) {
        HWND top = GetAncestor(view, GA_ROOT);
        wchar_t text[64] = {};
        GetWindowTextW(top, text, 64);
        title = text;
        outer = windowRect(top);
        client = clientRect(top);
        engineResult = SendMessageW(top, test::kHandledByEngine, 0, 0);
        // Posted so that the frame handler returns before the window is destroyed; the message
        // loop then handles the close and runHost can end.
        PostMessageW(top, WM_CLOSE, 0, 0);
    };
    CHECK(win32::runHost() == 0);
    // The hook refers to locals of this function and must not outlive them.
    engine.afterFirstFrame = nullptr;
    CHECK(engine.framesDrawn == 1);
    CHECK(engine.pluginsRegisteredBeforeFrame);
    CHECK(engine.visibleAtFrame);
    CHECK(title == L"Pelvora | \x0628\x064A\x0644\x0641\x0648\x0631\x0627");
    // At 96 DPI nothing is scaled: 10 + 1280 = 1290 and 10 + 720 = 730.
    CHECK((outer == RECT{10, 10, 1290, 730}));
    CHECK(engine.width == client.right && engine.height == client.bottom);
    CHECK(engineResult == test::kEngineResult);
    CHECK(engine.appLibraryPath == L"data\\app.so");
    CHECK((engine.arguments == std::vector<std::string>{"--one", "two words"}));
    CHECK(FindWindowW(win32::Win32Window::kClassName, nullptr) == nullptr);
    CHECK(!classRegistered());
}

void startUpWithoutEngineOrView()
{
    auto& engine = test::testEngine();
    // The first round has no engine, the second an engine without a view. In both, the host must
    // return 1 before it registers plugins or draws, and leave no window or class behind.
    for (bool noEngine : {true, false}) {
        engine.failEngine = noEngine;
        engine.failView = !noEngine;
        engine.framesDrawn = 0;
        engine.pluginRegistrations = 0;
        CHECK(win32::runHost() == 1);
        CHECK(engine.framesDrawn == 0);
        CHECK(engine.pluginRegistrations == 0);
        CHECK(FindWindowW(win32::Win32Window::kClassName, nullptr) == nullptr);
        CHECK(!classRegistered());
    }
    engine.failEngine = engine.failView = false;
}

// The data folder's lock: one holder at a time, free again once let go, and the file left in place.
void folderLock()
{
    // The Arabic letter in the folder's name makes the lock work with a path outside plain ASCII.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"pelvora-lock-\x0628";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / L"pelvora.lock";
    {
        platform::FileLock first(file);
        platform::FileLock second(file);
        CHECK(first.tryLock());
        // A second try by the holder succeeds, while another object on the same file is refused.
        CHECK(first.tryLock());
        CHECK(!second.tryLock());
        first.unlock();
        CHECK(!first.isLocked());
        CHECK(second.tryLock());
        CHECK(!first.tryLock());
    }
    CHECK(std::filesystem::exists(file));
    // The file left by the earlier holders does not count as a lock: a new object can take it.
    platform::FileLock again(file);
    CHECK(again.tryLock());
    // Let go before the folder is removed, since Windows can refuse to delete a file that is still
    // open.
    again.unlock();
    std::filesystem::remove_all(folder);
}

} // namespace

int main()
{
    // Installed before any window is made, so that every attribute call of the run goes to the
    // recorder.
    win32::setWindowAttributeSetter(&captureAttribute);
    conversions();
    resources();
    scaledToTheMonitorDpi();
    childViewFollowsTheWindow();
    closingPostsTheQuit();
    titleBarTheme();
    startUp();
    startUpWithoutEngineOrView();
    folderLock();
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit status carries the result to whatever started the program: one failed check is
    // enough for 1.
    return failed == 0 ? 0 : 1;
}
