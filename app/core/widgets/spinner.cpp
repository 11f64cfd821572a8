#include "app/core/widgets/spinner.h"

#include "app/core/app_theme.h"

#include <QPainter>

#include <cmath>

namespace pelvora {

PelveraSpinner::PelveraSpinner(int size, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), strokeColor(AppTheme::primaryTeal), stroke(strokeWidth)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] {
        phase += timer.interval();
        update();
    });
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
    paintFrame(painter, rect(), strokeColor, stroke, phase);
}

void PelveraSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer.start();
}

void PelveraSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer.stop();
}

} // namespace pelvora
