/*
 * Blends colours channel by channel and drives a tile's fade from a repeating timer. Each tick
 * computes its share from the time elapsed, so late ticks skip ahead and do not lengthen the fade.
 */
#include "app/core/widgets/highlight_fade.h"

#include "app/base/clock.h"
#include "app/base/clock_timer.h"

#include <QWidget>

#include <algorithm>

namespace pelvora {

QColor mixColors(const QColor& from, const QColor& to, qreal t)
{
    const auto part = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(part(from.redF(), to.redF()), part(from.greenF(), to.greenF()), part(from.blueF(), to.blueF()),
                            part(from.alphaF(), to.alphaF()));
}

void fadeHighlight(QWidget* tile, qreal from, qreal to, std::function<void(qreal)> apply)
{
    const auto draw = [tile, apply](qreal t) {
        tile->setProperty("highlight", t);
        apply(t);
    };
    draw(from);
    if (from == to)
        return;
    const TimePoint start = Clock::now();
    auto* ticks = new ClockTimer(tile);
    QObject::connect(ticks, &ClockTimer::timeout, tile, [=] {
        // Capped at 1 so a late tick cannot overshoot `to`; 90 ms into a fade from 0 to 1 draws
        // 0.5.
        const qreal done = std::min<qreal>(1, std::chrono::duration<qreal>(Clock::now() - start) / highlightFadeLength);
        draw(from + (to - from) * done);
        if (done >= 1)
            ticks->stop();
    });
    ticks->start(std::chrono::milliseconds(16));
}

} // namespace pelvora
