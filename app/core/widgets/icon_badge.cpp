/*
 * Paints a borderless rounded fill with an icon centred on it; the setters store the new look and
 * call update(), which leaves the repaint to the event loop.
 */
#include "app/core/widgets/icon_badge.h"

#include <QPainter>

namespace pelvora {

IconBadge::IconBadge(QString icon, QColor iconColor, QColor background, int size, qreal radius, QWidget* parent)
    : QWidget(parent), iconValue(std::move(icon)), iconColor(iconColor), background(background), radius(radius)
{
    setFixedSize(size, size);
}

void IconBadge::setIcon(QString icon, QColor color, QColor fill)
{
    iconValue = std::move(icon);
    iconColor = color;
    background = fill;
    update();
}

void IconBadge::setIconScale(qreal scale)
{
    iconScale = scale;
    update();
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // At size 48 and scale 0.5 the side is 24 and the offset (48 - 24) / 2 = 12 on both axes.
    const qreal side = width() * iconScale;
    const QRectF iconRect((width() - side) / 2, (height() - side) / 2, side, side);
    icons().paint(painter, iconRect, iconValue, iconColor, layoutDirection());
}

} // namespace pelvora
