/*
 * Paints a bordered, rounded frame with the app icon clipped to a smaller rounded square inside
 * it. Every measure is a fraction of the one size given at construction, and the scaled icon is
 * shared through QPixmapCache.
 */
#include "app/core/widgets/pelvera_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace pelvora {

PelveraLogo::PelveraLogo(qreal size, QColor backgroundColor, QColor borderColor, QWidget* parent)
    : QWidget(parent), sizeValue(size), backgroundColor(backgroundColor), borderColor(borderColor)
{
    setFixedSize(qRound(size), qRound(size));
    setAttribute(Qt::WA_TranslucentBackground);
}

QRectF PelveraLogo::imageRect() const
{
    const qreal padding = sizeValue * 0.12;
    // At size 86 the padding is 10.32 and the side 65.36; a size of zero gives an empty square,
    // for which painting stops after the frame.
    const qreal side = qBound<qreal>(0, sizeValue - 2 * padding, sizeValue);
    return {padding, padding, side, side};
}

void PelveraLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The half-pixel inset keeps the one-pixel border within the widget and on whole pixels.
    const QRectF frame = QRectF(0, 0, sizeValue, sizeValue).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal frameRadius = sizeValue * 0.32;
    painter.setPen(QPen(borderColor, 1));
    painter.setBrush(backgroundColor);
    painter.drawRoundedRect(frame, frameRadius, frameRadius);

    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels to stay sharp on dense screens: a side of 65.36 at ratio 2 gives 131
    // pixels. The cache key holds this size, so each ratio gets its own picture.
    const QSize pixels = (target.size() * ratio).toSize();
    const QString key = QStringLiteral("pelvera-logo-%1x%2").arg(pixels.width()).arg(pixels.height());
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = QPixmap(imageResource()).scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPixmapCache::insert(key, image);
    }
    QPainterPath clip;
    const qreal imageRadius = sizeValue * 0.22;
    clip.addRoundedRect(target, imageRadius, imageRadius);
    painter.setClipPath(clip);
    // Cover: centre the scaled image on the square.
    const QSizeF shown = QSizeF(image.size()) / ratio;
    const QPointF origin = target.center() - QPointF(shown.width() / 2, shown.height() / 2);
    painter.drawPixmap(QRectF(origin, shown), image, QRectF(QPointF(), QSizeF(image.size())));
}

} // namespace pelvora
