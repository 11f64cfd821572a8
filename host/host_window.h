#pragma once

#include "engine/engine.h"
#include "host/host_rules.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace pelvora::host {

// The program's main window on Qt: it hosts the engine's view as its only child and stays hidden
// until the engine has drawn its first frame.
class HostWindow : public QWidget {
public:
    explicit HostWindow(engine::EngineProject project);
    ~HostWindow() override;

    // Title, origin and size in logical pixels, scaled by the DPI of the monitor at the origin.
    // False when the engine or its view could not be made; the window is then never shown.
    bool create(const QString& title, WindowRect logical);
    void quitOnClose(bool quit) { quitOnClose_ = quit; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool onCreated();
    void onDestroyed();
    void attachChildView(QWidget* child);
    // Moves and shrinks the shown window, frame included, into its screen's available area.
    void fitOnScreen();

    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> viewController_;
    QPointer<QWidget> child_;
    bool quitOnClose_ = false;
    bool fittedWithFrame_ = false;
    void fitOnceFramed();
};

} // namespace pelvora::host
