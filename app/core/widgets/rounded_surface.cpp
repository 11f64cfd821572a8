/*
 * Builds rounded shapes and strokes them; strokeSurfaceOutline() leaves its pen and brush set on
 * the painter, while paintFocusRing() restores the painter's state.
 */
#include "app/core/widgets/rounded_surface.h"

#include "app/core/app_theme.h"

#include <QPainter>
#include <QPen>

namespace pelvora {

QPainterPath roundedSurfacePath(const QRect& rect, qreal radius, qreal lineWidth)
{
    const qreal inset = lineWidth / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

void strokeSurfaceOutline(QPainter& painter, const QPainterPath& path, const QColor& color, qreal lineWidth)
{
    if (lineWidth <= 0 || color.alpha() <= 0)
        return;
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void paintFocusRing(QPainter& painter, const QRect& rect, qreal radius)
{
    constexpr qreal ring = 2.5;
    constexpr qreal gap = 1.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppTheme::focusRing, ring));
    painter.drawPath(roundedSurfacePath(rect, radius, ring));
    const qreal inner = ring + gap / 2;
    painter.setPen(QPen(Qt::white, gap));
    painter.drawRoundedRect(QRectF(rect).adjusted(inner, inner, -inner, -inner), qMax(0.0, radius - ring),
                            qMax(0.0, radius - ring));
    painter.restore();
}

} // namespace pelvora
