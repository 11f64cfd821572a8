#include "app/core/widgets/shown_screen_timer.h"

#include "app/base/clock_timer.h"

#include <QEvent>
#include <QMetaObject>

namespace pelvora {

ShownScreenTimer::ShownScreenTimer(ClockTimer& timer, QWidget* screen, std::function<void()> tick)
    : QObject(&timer), timer(timer), tick(std::move(tick))
{
    connect(&timer, &ClockTimer::timeout, this, &ShownScreenTimer::fired);
    watch(screen);
}

void ShownScreenTimer::watch(QWidget* next)
{
    if (screen)
        screen->removeEventFilter(this);
    screen = next;
    hidden = false;
    held = false;
    if (screen)
        screen->installEventFilter(this);
}

void ShownScreenTimer::fired()
{
    if (hidden) {
        // Started or come due while covered: it waits for the screen to be shown again.
        timer.stop();
        held = true;
        return;
    }
    tick();
}

bool ShownScreenTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == screen && !event->spontaneous()) {
        if (event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            if (timer.isActive()) {
                timer.stop();
                held = true;
            }
        } else if (event->type() == QEvent::Show && hidden) {
            hidden = false;
            if (held) {
                held = false;
                // After the navigation that shows it, not inside it.
                QMetaObject::invokeMethod(this, &ShownScreenTimer::resume, Qt::QueuedConnection);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void ShownScreenTimer::resume()
{
    if (hidden) {
        held = true;
        return;
    }
    if (!timer.isSingleShot())
        timer.start();
    tick();
}

ShownScreenTimer* tickWhileShown(ClockTimer& timer, QWidget* screen, std::function<void()> tick)
{
    return new ShownScreenTimer(timer, screen, std::move(tick));
}

} // namespace pelvora
