#include "app/core/widgets/spinner.h"

#include "app/base/clock.h"
#include "app/core/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pelvora {

PelveraSpinner::PelveraSpinner(int size, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), strokeColor(AppTheme::primaryTeal), stroke(strokeWidth)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One frame at a time, started again after each: a long jump of a set clock then costs one
    // frame, not one per 16 ms it skipped.
    timer.setSingleShot(true);
    timer.setInterval(std::chrono::milliseconds(16));
    connect(&timer, &ClockTimer::timeout, this, &PelveraSpinner::turn);
}

void PelveraSpinner::turn()
{
    // The phase follows the time that passed, so a late frame does not slow the turn; a clock set
    // back never turns it backwards.
    const TimePoint now = Clock::now();
    phaseMs += std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTurn).count());
    lastTurn = now;
    update();
    timer.start();
}

void PelveraSpinner::setColor(const QColor& color)
{
    strokeColor = color;
    update();
}

void PelveraSpinner::paintFrame(QPainter& painter, const QRectF& rect, const QColor& color, qreal strokeWidth,
                                qint64 phase)
{
    // A turning arc whose length breathes between a quarter and three quarters of the circle.
    const qreal turn = std::fmod(phase / 1333.0, 1.0);
    const qreal breath = (std::sin(phase / 1333.0 * 2 * M_PI) + 1) / 2;
    const int span = int((90 + 180 * breath) * 16);
    const int start = int(-turn * 360 * 16) + 90 * 16;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = strokeWidth / 2;
    painter.drawArc(rect.adjusted(inset, inset, -inset, -inset), start, -span);
    painter.restore();
}

void PelveraSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter, rect(), strokeColor, stroke, phaseMs);
}

void PelveraSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    lastTurn = Clock::now();
    timer.start();
}

void PelveraSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer.stop();
}

} // namespace pelvora
