/*
 * Builds paths on the icon grid and paints them through one free paint(), which maps the grid into
 * the target. icon() wraps a drawing in an engine that calls the same paint(), so a QIcon is drawn
 * from its paths at the size asked for.
 */
#include "app/core/widgets/line_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace pelvora::line_icon {

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath arc(qreal cx, qreal cy, qreal r, qreal startDegrees, qreal sweepDegrees)
{
    QPainterPath path;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    // Without this move, arcTo() would draw a line from the current point to the start of the arc.
    // Angles follow Qt: 0 is at three o'clock and positive sweeps run counter-clockwise.
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    return path;
}

void paint(QPainter& painter, const QRectF& rect, const LineIconDrawing& drawing, const QColor& color, bool mirrored,
           qreal strokeWidth)
{
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Points go through these transforms in reverse order: the grid's middle (12, 12) moves to the
    // origin, is mirrored and scaled there, then lands on the target's centre. In a 48 x 48 target
    // a 2-unit stroke comes out 4 wide.
    painter.translate(rect.center());
    painter.scale(side / 24.0, side / 24.0);
    if (mirrored)
        painter.scale(-1, 1);
    painter.translate(-12, -12);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawing.stroked);
    if (!drawing.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(drawing.filled);
    }
    painter.restore();
}

namespace {

class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(LineIconDrawing drawing, QColor color, bool mirrored)
        : drawing(std::move(drawing)), color(color), mirrored(mirrored)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor shown = color;
        if (mode == QIcon::Disabled)
            shown.setAlphaF(shown.alphaF() * 0.45f);
        line_icon::paint(*painter, rect, drawing, shown, mirrored);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new QPixmap starts with undefined contents, so it is cleared before the strokes are
        // drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new LineIconEngine(drawing, color, mirrored); }

private:
    LineIconDrawing drawing;
    QColor color;
    bool mirrored;
};

} // namespace

QIcon icon(LineIconDrawing drawing, const QColor& color, bool mirrored)
{
    return QIcon(new LineIconEngine(std::move(drawing), color, mirrored));
}

} // namespace pelvora::line_icon
