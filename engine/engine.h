#pragma once

#include "engine/plugin_registrar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The engine's desktop interface: everything the host asks of the engine and nothing more. It
// includes neither Qt nor windows.h, so the Windows host code builds against it with any toolchain.
#ifdef _WIN32
struct HWND__;
struct HMONITOR__;
#else
class QWidget;
class QScreen;
#endif

namespace pelvora::engine {

#ifdef _WIN32
using NativeWindow = HWND__*;
using NativeMonitor = HMONITOR__*;
inline constexpr wchar_t kPathSeparator = L'\\';
#else
// On Qt the view's window is its widget and a monitor is a screen.
using NativeWindow = QWidget*;
using NativeMonitor = const QScreen*;
inline constexpr wchar_t kPathSeparator = L'/';
#endif

inline constexpr const wchar_t* kAssetsFolderName = L"assets";
inline constexpr const wchar_t* kIcuDataFileName = L"icudtl.dat";
inline constexpr const wchar_t* kAppLibraryFileName = L"app.so";

// What the engine is to run. Relative paths are resolved against the program's folder.
struct EngineProject {
    explicit EngineProject(const std::wstring& folder)
        : assetsPath(folder + kPathSeparator + kAssetsFolderName),
          icuDataPath(folder + kPathSeparator + kIcuDataFileName),
          appLibraryPath(folder + kPathSeparator + kAppLibraryFileName)
    {
    }

    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    // Empty: the library's default entry point.
    std::string entryPoint;
    std::vector<std::string> entryPointArguments;
    // Asked once the library is loaded, right before its entry point, which reads the
    // application's stores: false ends the start there (no engine). Empty: always true.
    std::function<bool()> mayEnter;
};

// A top-level window message as the host's window procedure received it.
struct WindowMessage {
    NativeWindow window = nullptr;
    unsigned message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual PluginRegistrar& registrarForPlugin(const std::string& pluginName) = 0;
    // Called once, on the host's thread, after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void reloadSystemFonts() = 0;
};

class View {
public:
    virtual ~View() = default;
    virtual NativeWindow nativeWindow() const = 0;
};

// Owns the engine and its view; destroying it shuts the engine down.
class ViewController {
public:
    virtual ~ViewController() = default;
    // Null when the engine could not be made (no application library, or no entry point in it).
    virtual Engine* engine() = 0;
    // Null when the application gave no root view.
    virtual View* view() = 0;
    virtual void forceRedraw() = 0;
    // The engine's answer to a top-level window message: its result when it handled the message.
    virtual std::optional<std::intptr_t> handleTopLevelWindowMessage(const WindowMessage& message) = 0;
};

// Width and height in physical pixels. Always gives a controller; see engine() and view().
std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject& project);

unsigned monitorDpi(NativeMonitor monitor);

// After the host has pointed standard output and standard error somewhere new.
void resyncOutputStreams();

} // namespace pelvora::engine
