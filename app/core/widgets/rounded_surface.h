#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRect>

class QPainter;

namespace pelvora {

// The rounded shape of a button or card filling `rect`, inset by half the outline so the
// stroke stays inside the widget.
QPainterPath roundedSurfacePath(const QRect& rect, qreal radius, qreal lineWidth);

// Strokes the outline of `path`; nothing when the line is zero wide or fully transparent.
void strokeSurfaceOutline(QPainter& painter, const QPainterPath& path, const QColor& color, qreal lineWidth);

} // namespace pelvora
