#pragma once

#include "app/base/clock_timer.h"
#include "app/base/iso_time.h"

#include <QColor>
#include <QWidget>

namespace pelvora {

// The indeterminate circular progress indicator of the design system. It turns with the Clock:
// smoothly on the system clock, and only as a test moves a set clock on (so a picture taken while
// the clock stands still always shows the same frame).
class PelveraSpinner : public QWidget {
    Q_OBJECT

public:
    explicit PelveraSpinner(int size = 24, qreal strokeWidth = 2.5, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return strokeColor; }
    qreal strokeWidth() const { return stroke; }
    // Milliseconds of turning shown so far.
    qint64 phase() const { return phaseMs; }

    // Paints one frame of the indicator at `phase` (milliseconds since it started).
    static void paintFrame(QPainter& painter, const QRectF& rect, const QColor& color, qreal strokeWidth, qint64 phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void turn();

    QColor strokeColor;
    qreal stroke;
    ClockTimer timer;
    TimePoint lastTurn;
    qint64 phaseMs = 0;
};

} // namespace pelvora
