/*
 * Stands in for the engine and the plugin registration, and records what the host does with them
 * in the one state returned by testEngine(). createViewController notes its arguments and builds a
 * controller, which makes an engine and then a view window. A redraw request posts a message to
 * that window, and its window procedure counts the frame and runs the waiting callback. Tests set
 * the failure flags and the DPI before the host starts and read the records afterwards.
 */
#include "test_engine.h"

#include "plugins/registrant.h"

#include <memory>

namespace pelvora {
namespace test {

// The state lasts for the whole process and counts add up from window to window, so a test resets
// a counter or compares it with an earlier reading.
TestEngineState& testEngine()
{
    static TestEngineState state;
    return state;
}

namespace {

constexpr UINT kDrawFrame = WM_APP + 1;
constexpr const wchar_t* kViewClass = L"PELVORA_TEST_ENGINE_VIEW";

class TestEngine : public engine::Engine {
public:
    engine::PluginRegistrar& registrarForPlugin(const std::string& name) override
    {
        registrars_.push_back(std::make_unique<engine::PluginRegistrar>(name, registry_));
        return *registrars_.back();
    }
    void setNextFrameCallback(std::function<void()> callback) override { nextFrame = std::move(callback); }
    void reloadSystemFonts() override { ++testEngine().fontReloads; }

    std::function<void()> nextFrame;

private:
    engine::PluginRegistry registry_;
    std::vector<std::unique_ptr<engine::PluginRegistrar>> registrars_;
};

class TestView : public engine::View {
public:
    explicit TestView(HWND window) : window_(window) {}
    ~TestView() override { DestroyWindow(window_); }
    engine::NativeWindow nativeWindow() const override { return window_; }

private:
    HWND window_;
};

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kDrawFrame) {
        // Zero until the controller has stored the engine, so the pointer is tested before use.
        auto* engine = reinterpret_cast<TestEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        ++testEngine().framesDrawn;
        if (engine && engine->nextFrame) {
            // Taken out and cleared before the call: the callback runs once, and a new one it may
            // set is not wiped afterwards.
            auto callback = std::move(engine->nextFrame);
            engine->nextFrame = nullptr;
            // Exactly one registration counts: with 0 or 2 this is false, so the counter must
            // start from 0.
            testEngine().pluginsRegisteredBeforeFrame = testEngine().pluginRegistrations == 1;
            callback();
            // Read after the callback, so a window that the callback itself shows counts as
            // visible.
            testEngine().visibleAtFrame = IsWindowVisible(GetAncestor(window, GA_ROOT));
            if (testEngine().afterFirstFrame)
                testEngine().afterFirstFrame(window);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class TestViewController : public engine::ViewController {
public:
    TestViewController(int width, int height)
    {
        // failEngine leaves both pointers null; failView leaves an engine without a view.
        if (testEngine().failEngine)
            return;
        engine_ = std::make_unique<TestEngine>();
        if (testEngine().failView)
            return;
        // A static initialiser runs once, so later controllers do not register the same class name
        // again.
        static const bool registered = [] {
            WNDCLASSW viewClass{};
            viewClass.lpfnWndProc = viewProc;
            viewClass.hInstance = GetModuleHandleW(nullptr);
            viewClass.lpszClassName = kViewClass;
            return RegisterClassW(&viewClass) != 0;
        }();
        (void)registered;
        // Like a real engine's view: a child window parked under a message-only parent until the
        // host adopts it.
        HWND window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine_.get()));
        view_ = std::make_unique<TestView>(window);
    }

    ~TestViewController() override
    {
        // The window goes first because its user data points to the engine.
        view_.reset();
        engine_.reset();
    }

    engine::Engine* engine() override { return engine_.get(); }
    engine::View* view() override { return view_.get(); }

    // Posted, not drawn here: the frame comes when the host's message loop runs. Without a view
    // nothing is posted.
    void forceRedraw() override
    {
        if (view_)
            PostMessageW(view_->nativeWindow(), kDrawFrame, 0, 0);
    }

    // An empty result leaves the message to the host; the one test message is answered here with a
    // fixed value.
    std::optional<std::intptr_t> handleTopLevelWindowMessage(const engine::WindowMessage& message) override
    {
        testEngine().offeredMessages.push_back(message.message);
        if (message.message == kHandledByEngine)
            return kEngineResult;
        return std::nullopt;
    }

private:
    std::unique_ptr<TestEngine> engine_;
    std::unique_ptr<TestView> view_;
};

} // namespace
} // namespace test

// The engine's desktop interface and the plugin registration, as the host links them.
namespace engine {

std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject& project)
{
    // Recorded before the controller is built, so a start that is set to fail leaves its records
    // too.
    auto& state = test::testEngine();
    ++state.controllersMade;
    state.width = width;
    state.height = height;
    state.appLibraryPath = project.appLibraryPath;
    state.arguments = project.entryPointArguments;
    return std::make_unique<test::TestViewController>(width, height);
}

unsigned monitorDpi(NativeMonitor) { return test::testEngine().dpi; }

void resyncOutputStreams() {}

} // namespace engine

namespace plugins {

void registerNativePlugins(engine::Engine&) { ++test::testEngine().pluginRegistrations; }

} // namespace plugins
} // namespace pelvora
