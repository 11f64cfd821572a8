#pragma once

#include "app/base/clock_timer.h"
#include "app/core/widgets/shown_screen_timer.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>

namespace pelvora {

// What a screen does when the world changes under it (the connection lost or back): done from the
// event loop while the screen is shown, and, for a page covered by others, once when it is shown
// again, however many changes came meanwhile. Requests made before the work has run share it.
class ShownCatchUp : public QObject {
public:
    // Owned by `screen`.
    ShownCatchUp(QWidget* screen, std::function<void()> work) : QObject(screen)
    {
        timer.setSingleShot(true);
        timer.setInterval(std::chrono::milliseconds(0));
        tickWhileShown(timer, screen, std::move(work));
    }

    void request()
    {
        if (!timer.isActive())
            timer.start();
    }

private:
    ClockTimer timer;
};

} // namespace pelvora
