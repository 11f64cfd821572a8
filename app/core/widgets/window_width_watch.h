#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace pelvora {

// Calls back when the width of the window that holds `owner` changes, or when `owner` moves to
// another window, so components that follow the window width (phone layouts) restyle themselves.
class WindowWidthWatch : public QObject {
public:
    WindowWidthWatch(QWidget* owner, std::function<void()> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rehook();

    QWidget* owner;
    QPointer<QWidget> window;
    std::function<void()> onChange;
    int lastWidth = -1;
};

} // namespace pelvora
