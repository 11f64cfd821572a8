// The engine on Qt: loads the application library, asks its entry point for the root view and
// hosts that view in a widget the host can adopt as its child.
#include "engine/app_entry.h"
#include "engine/engine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <map>

#ifdef _WIN32
#include <shellscalingapi.h>
#include <windows.h>
#endif

namespace pelvora::engine {
namespace {

QString resolved(const std::wstring& path)
{
    const QString text = QString::fromStdWString(path);
    return QDir::isAbsolutePath(text) ? text : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
}

// The view's widget: it keeps the root view covering it and reports every frame it draws.
class FrameWidget : public QWidget {
public:
    std::function<void()> onFrameDrawn;

    void adopt(QWidget* root)
    {
        root_ = root;
        root_->setParent(this);
        root_->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (root_)
            root_->setGeometry(rect());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (onFrameDrawn)
            onFrameDrawn();
    }

private:
    QPointer<QWidget> root_;
};

class QtEngine final : public Engine {
public:
    PluginRegistry& registry() { return registry_; }

    PluginRegistrar& registrarForPlugin(const std::string& pluginName) override
    {
        auto& registrar = registrars_[pluginName];
        if (!registrar)
            registrar = std::make_unique<PluginRegistrar>(pluginName, registry_);
        return *registrar;
    }

    void setNextFrameCallback(std::function<void()> callback) override { nextFrame_ = std::move(callback); }

    void reloadSystemFonts() override
    {
        if (!frame_)
            return;
        // Every widget of the view lays its text out again with the fonts the system has now.
        QEvent change(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(frame_, &change);
        for (QWidget* widget : frame_->findChildren<QWidget*>())
            QCoreApplication::sendEvent(widget, &change);
        frame_->update();
    }

    void attach(FrameWidget* frame)
    {
        frame_ = frame;
        frame->onFrameDrawn = [this] { frameDrawn(); };
    }

private:
    void frameDrawn()
    {
        if (!nextFrame_)
            return;
        // Run after the paint has finished, not inside it; dropped if the view is gone by then.
        QTimer::singleShot(0, frame_.data(), std::exchange(nextFrame_, nullptr));
    }

    PluginRegistry registry_;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
    std::function<void()> nextFrame_;
    QPointer<FrameWidget> frame_;
};

class QtView final : public View {
public:
    explicit QtView(FrameWidget* frame) : frame_(frame) {}

    ~QtView() override { delete frame_.data(); }

    NativeWindow nativeWindow() const override
    {
#ifdef _WIN32
        return reinterpret_cast<NativeWindow>(frame_->winId());
#else
        return frame_.data();
#endif
    }

    FrameWidget* frame() const { return frame_.data(); }

private:
    QPointer<FrameWidget> frame_;
};

class QtViewController final : public ViewController {
public:
    ~QtViewController() override
    {
        // The view goes first: the application lets go of the plugins' services when its root
        // view is destroyed, and the engine holds them until then.
        view_.reset();
        engine_.reset();
    }

    void start(int width, int height, const EngineProject& project)
    {
        // Qt brings its own ICU and the application's assets are compiled into the library, so of
        // the project's paths only the library's is read.
        // The application library stays loaded for the life of the process: its Qt types and
        // the services it installed must outlive any widget or object that still refers to them.
        const QString libraryPath = resolved(project.appLibraryPath);
        QLibrary library(libraryPath);
        if (!library.load()) {
            std::fprintf(stderr, "The application library %s could not be loaded: %s\n", qPrintable(libraryPath),
                         qPrintable(library.errorString()));
            return;
        }
        const std::string name = project.entryPoint.empty() ? kDefaultEntryPoint : project.entryPoint;
        const auto entryPoint = reinterpret_cast<AppEntryPoint>(library.resolve(name.c_str()));
        if (!entryPoint) {
            std::fprintf(stderr, "The application library %s has no entry point %s\n", qPrintable(libraryPath),
                         name.c_str());
            return;
        }
        if (project.mayEnter && !project.mayEnter())
            return;
        engine_ = std::make_unique<QtEngine>();

        auto* frame = new FrameWidget;
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        frame->resize(QSize(width, height) / ratio);
        engine_->attach(frame);
        QWidget* root = entryPoint(AppStart{project.entryPointArguments, &engine_->registry()});
        if (!root) {
            delete frame;
            std::fprintf(stderr, "The application gave no root view\n");
            return;
        }
        frame->adopt(root);
        view_ = std::make_unique<QtView>(frame);
    }

    Engine* engine() override { return engine_.get(); }
    View* view() override { return view_.get(); }

    void forceRedraw() override
    {
        FrameWidget* frame = view_ ? view_->frame() : nullptr;
        if (!frame)
            return;
        if (frame->isVisible()) {
            frame->repaint();
            return;
        }
        // A hidden view still draws its frame, into an image, so the host can show its window
        // only once there is something to show.
        QImage image(frame->size() * frame->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(frame->devicePixelRatioF());
        frame->render(&image);
    }

    std::optional<std::intptr_t> handleTopLevelWindowMessage(const WindowMessage& message) override
    {
#ifdef _WIN32
        // The host runs its own message loop, so Qt's native event filters would never see the
        // top-level window's messages; offer them as Qt's own loop would.
        MSG msg{};
        msg.hwnd = message.window;
        msg.message = message.message;
        msg.wParam = message.wparam;
        msg.lParam = message.lparam;
        qintptr result = 0;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher && dispatcher->filterNativeEvent("windows_generic_MSG", &msg, &result))
            return result;
#else
        // Elsewhere Qt's event loop already offers every native event to its filters.
        (void)message;
#endif
        return std::nullopt;
    }

private:
    std::unique_ptr<QtEngine> engine_;
    std::unique_ptr<QtView> view_;
};

} // namespace

std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject& project)
{
    auto controller = std::make_unique<QtViewController>();
    controller->start(width, height, project);
    return controller;
}

unsigned monitorDpi(NativeMonitor monitor)
{
#ifdef _WIN32
    UINT dpiX = 96, dpiY = 96;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
#else
    if (!monitor)
        return 96;
    return static_cast<unsigned>(qRound(monitor->logicalDotsPerInchX() * monitor->devicePixelRatio()));
#endif
}

void resyncOutputStreams()
{
    // The C++ streams follow the C streams the host reopened, and forget failures from the time
    // there was nowhere to write.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::wcout.clear();
    std::wcerr.clear();
    std::wclog.clear();
}

} // namespace pelvora::engine
