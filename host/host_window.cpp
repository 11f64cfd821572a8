#include "host/host_window.h"

#include "plugins/registrant.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace pelvora::host {

HostWindow::HostWindow(engine::EngineProject project) : project_(std::move(project)) {}

HostWindow::~HostWindow() { onDestroyed(); }

bool HostWindow::create(const QString& title, WindowRect logical)
{
    onDestroyed();
    const QPoint origin(logical.x, logical.y);
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const WindowRect physical = scaleToDpi(logical, engine::monitorDpi(screen));
    // Qt places and sizes windows in its own device-independent pixels.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    setWindowTitle(title);
    WindowRect wanted{static_cast<int>(physical.x / ratio), static_cast<int>(physical.y / ratio),
                      static_cast<int>(physical.width / ratio), static_cast<int>(physical.height / ratio)};
    // Within what the screen leaves free of its panels: a large scale would otherwise put the
    // window's bottom off the screen. Its frame is not known before it is shown (fitOnScreen then).
    if (screen) {
        const QRect area = screen->availableGeometry();
        wanted = fitInAvailableArea(wanted, {area.x(), area.y(), area.width(), area.height()});
    }
    move(wanted.x, wanted.y);
    resize(wanted.width, wanted.height);
    return onCreated();
}

void HostWindow::fitOnScreen()
{
    QScreen* shown = screen();
    if (!shown)
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const FrameExtents frame{inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom()};
    const QRect area = shown->availableGeometry();
    const WindowRect fitted = fitInAvailableArea({inner.x(), inner.y(), inner.width(), inner.height()},
                                                 {area.x(), area.y(), area.width(), area.height()}, frame);
    if (fitted != WindowRect{inner.x(), inner.y(), inner.width(), inner.height()})
        setGeometry(fitted.x, fitted.y, fitted.width, fitted.height);
}

void HostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fittedWithFrame_)
        return;
    // Fitted as it is shown, and again once the window manager has told its frame.
    QTimer::singleShot(0, this, [this] { fitOnScreen(); });
    fitOnceFramed();
}

void HostWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fitOnceFramed();
}

void HostWindow::fitOnceFramed()
{
    // The window manager tells the frame only after the window is shown, with a move or a resize
    // of it; the first time a frame is known the window is fitted with it, so that at a large text
    // scale its bottom edge is not left off the screen.
    if (fittedWithFrame_ || !isVisible() || frameGeometry() == geometry())
        return;
    fittedWithFrame_ = true;
    QTimer::singleShot(0, this, [this] { fitOnScreen(); });
}

bool HostWindow::onCreated()
{
    const qreal ratio = devicePixelRatioF();
    viewController_ = engine::createViewController(static_cast<int>(width() * ratio),
                                                   static_cast<int>(height() * ratio), project_);
    engine::Engine* engine = viewController_->engine();
    engine::View* view = viewController_->view();
    if (!engine || !view)
        return false;
    plugins::registerNativePlugins(*engine);
    attachChildView(view->nativeWindow());
    engine->setNextFrameCallback([this] { show(); });
    viewController_->forceRedraw();
    return true;
}

void HostWindow::onDestroyed()
{
    child_ = nullptr;
    viewController_.reset();
}

void HostWindow::attachChildView(QWidget* child)
{
    child_ = child;
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    child->setFocus();
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
    fitOnceFramed();
}

void HostWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && child_)
        child_->setFocus();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    hide();
    onDestroyed();
    if (quitOnClose_)
        QCoreApplication::quit();
}

} // namespace pelvora::host
