#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>

class QPainter;

namespace pelvora {

// The application's one icon set: line icons on a 24 x 24 grid, drawn in one colour (2-unit round
// strokes and small filled parts) by one painter, so an icon follows the colour of the component
// that shows it. Screens ask for an icon by name and never paint their own or ask the desktop
// theme, which has nothing to give on Windows. A new icon is added here, once.
//
// Names are written with the _icon literal ("lock-open"_icon), so the icon test finds every name
// the code asks for. An unknown name stops a debug build at once; a release build shows nothing.
//
// A few icons point along the reading direction (arrow-forward, arrow-back, chevron-forward): they
// are mirrored when the direction given is right to left. Every other icon ignores the direction.
class IconSet {
public:
    // Scalable; a disabled icon fades to 45 %.
    QIcon icon(const QString& name, const QColor& color, Qt::LayoutDirection direction = Qt::LeftToRight) const;
    // A picture of `size` logical pixels, drawn once per name, colour, size, scale and direction
    // and then served from the cache.
    QPixmap pixmap(const QString& name, const QSize& size, const QColor& color,
                   Qt::LayoutDirection direction = Qt::LeftToRight, qreal devicePixelRatio = 1.0) const;
    // Draws the icon into the largest square centred in `rect`.
    void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
               Qt::LayoutDirection direction = Qt::LeftToRight, qreal strokeWidth = 2.0) const;

    bool contains(const QString& name) const;
    bool isDirectional(const QString& name) const;
    QStringList names() const;
};

const IconSet& icons();

// An icon name: "lock-open"_icon.
inline QString operator""_icon(const char* name, std::size_t size)
{
    return QString::fromLatin1(name, qsizetype(size));
}

} // namespace pelvora
