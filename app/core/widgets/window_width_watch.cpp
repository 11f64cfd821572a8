/*
 * Watches the owner and its top-level window through one event filter and calls back when the
 * width to follow may have changed. The owner's events reveal a move to another window, and the
 * window's filter then moves there too.
 */
#include "app/core/widgets/window_width_watch.h"

#include <QEvent>
#include <QWidget>

namespace pelvora {

WindowWidthWatch::WindowWidthWatch(QWidget* owner, std::function<void()> onChange)
    : QObject(owner), owner(owner), onChange(std::move(onChange))
{
    owner->installEventFilter(this);
    rehook();
}

void WindowWidthWatch::rehook()
{
    QWidget* current = owner->window();
    if (current == window)
        return;
    // When the owner is itself the window, the filter set in the constructor already covers it and
    // must stay, or later moves would go unnoticed.
    if (window && window != owner)
        window->removeEventFilter(this);
    window = current;
    if (window && window != owner)
        window->installEventFilter(this);
}

bool WindowWidthWatch::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched == owner && (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::Polish))
        rehook();
    const bool relevant = (watched == window && type == QEvent::Resize) ||
                          (watched == owner && (type == QEvent::ParentChange || type == QEvent::Show ||
                                                (window == owner && type == QEvent::Resize)));
    if (relevant && window) {
        const int width = window->width();
        // Resizes that change only the height are dropped; a show or a new parent calls back even
        // at the same width.
        if (width != lastWidth || type != QEvent::Resize) {
            lastWidth = width;
            onChange();
        }
    }
    return false;
}

} // namespace pelvora
