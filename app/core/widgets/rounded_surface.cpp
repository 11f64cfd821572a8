#include "app/core/widgets/rounded_surface.h"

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

} // namespace pelvora
