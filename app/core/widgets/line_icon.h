#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace pelvora {

// One drawing of a line icon on the 24 x 24 grid: the stroked outline and an optional filled part.
struct LineIconDrawing {
    QPainterPath stroked;
    QPainterPath filled;
};

// The way every icon set of the application draws: one colour, 2-unit round strokes, scaled into
// the target square; a disabled QIcon fades to 45 %.
namespace line_icon {

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r);
QPainterPath circle(qreal cx, qreal cy, qreal r);
QPainterPath arc(qreal cx, qreal cy, qreal r, qreal startDegrees, qreal sweepDegrees);

// `mirrored` flips the drawing horizontally (icons that point along the reading direction).
void paint(QPainter& painter, const QRectF& rect, const LineIconDrawing& drawing, const QColor& color,
           bool mirrored = false, qreal strokeWidth = 2.0);
QIcon icon(LineIconDrawing drawing, const QColor& color, bool mirrored = false);

} // namespace line_icon
} // namespace pelvora
