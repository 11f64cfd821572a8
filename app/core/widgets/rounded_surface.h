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

// The keyboard focus ring every control draws, inside `rect` along corners of `radius`: a ring of
// the theme's focus colour with a white line inside it, so that it reads over a white surface and
// over a filled button alike.
void paintFocusRing(QPainter& painter, const QRect& rect, qreal radius);

} // namespace pelvora
