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
    held = false;
    if (screen)
        screen->installEventFilter(this);
}

bool ShownScreenTimer::isScreenHidden() const
{
    if (!screen || screen->isVisible())
        return false;
    // Hidden by the application: it or a widget above it in its window was hidden on purpose (a page
    // the navigator covered). A screen not yet placed or whose window was never shown is not.
    for (const QWidget* widget = screen; widget; widget = widget->parentWidget()) {
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

void ShownScreenTimer::fired()
{
    if (isScreenHidden()) {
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
        if (event->type() == QEvent::Hide && isScreenHidden()) {
            if (timer.isActive()) {
                timer.stop();
                held = true;
            }
        } else if (event->type() == QEvent::Show && held) {
            held = false;
            // After the navigation that shows it, not inside it.
            QMetaObject::invokeMethod(this, &ShownScreenTimer::resume, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ShownScreenTimer::resume()
{
    if (isScreenHidden()) {
        held = true;
        return;
    }
    if (timer.isSingleShot()) {
        // Armed again while covered: that run replaces the one held back.
        if (timer.isActive())
            return;
    } else {
        timer.start();
    }
    tick();
}

ShownScreenTimer* tickWhileShown(ClockTimer& timer, QWidget* screen, std::function<void()> tick)
{
    return new ShownScreenTimer(timer, screen, std::move(tick));
}

} // namespace pelvora
