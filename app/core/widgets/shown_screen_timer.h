#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pelvora {

class ClockTimer;

// Lets a screen's timer tick only while the screen is shown. A screen that the navigator has covered
// with another page is hidden: its timer stops there (a tick that comes due then is held back), and
// once the screen is shown again it ticks once at once and, unless the timer is single-shot, goes on
// with its interval; a one-off timer that its owner armed again while covered keeps that new run
// instead. Only hiding by the application counts; a minimised window keeps its screens going. The
// screen's state is read as it is, so a screen built into a page that is already covered is quiet
// from the start. The timer's ticks must reach `tick` through this object, never through their own
// connection, so that a timer started while the screen is covered stays quiet too.
class ShownScreenTimer : public QObject {
    Q_OBJECT

public:
    // Owned by `timer`; `screen` may be null (then nothing is watched until watch()).
    ShownScreenTimer(ClockTimer& timer, QWidget* screen, std::function<void()> tick);

    // Watches another screen, for a timer that outlives the page it serves.
    void watch(QWidget* screen);
    bool isScreenHidden() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fired();
    void resume();

    ClockTimer& timer;
    QPointer<QWidget> screen;
    std::function<void()> tick;
    bool held = false; // stopped here while hidden, to tick once shown again
};

// The usual form: `tickWhileShown(tickTimer, this, [this] { tick(); });` in place of the timer's own
// connection to the tick.
ShownScreenTimer* tickWhileShown(ClockTimer& timer, QWidget* screen, std::function<void()> tick);

} // namespace pelvora
