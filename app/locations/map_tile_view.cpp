/*
 * Draws a raster map and turns mouse input into camera moves and taps. The camera is centerWorld,
 * a pixel position in the world at zoomLevel, so the two must change together; coordinateAt() and
 * positionOf() convert between widget and world through it. Painting drives the loading:
 * paintEvent() draws cached tiles and calls requestTile() for absent ones, and a tile that arrives
 * is cached and triggers another paint. A left press, its moves and its release end as a pan or as
 * one of the signals markerTapped and tapped.
 */
#include "app/locations/map_tile_view.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/locations/map_settings.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace pelvora {

namespace mercator {

double worldSize(double zoom) { return tileSize * std::exp2(zoom); }

QPointF toWorld(double latitude, double longitude, double zoom)
{
    const double size = worldSize(zoom);
    // The projection runs to infinity at the poles; at the clamp limit y reaches the world's edge,
    // which makes the world square. Latitude 0, longitude 0 at zoom 1 gives 256, 256, the middle
    // of 512 by 512.
    const double lat = std::clamp(latitude, -maxLatitude, maxLatitude) * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

LatLon fromWorld(QPointF world, double zoom)
{
    const double size = worldSize(zoom);
    const double longitude = world.x() / size * 360.0 - 180.0;
    // Inverse of toWorld(): y 0 gives n = pi and latitude 85.05, y at half the size gives n = 0
    // and the equator.
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {latitude, longitude};
}

} // namespace mercator

namespace {

std::optional<QString>& templateOverride()
{
    static std::optional<QString> value;
    return value;
}

} // namespace

QString MapTileView::defaultTileTemplate()
{
    return templateOverride().value_or(map_settings::tileUrlTemplate());
}

void MapTileView::setDefaultTileTemplate(const QString& urlTemplate)
{
    if (urlTemplate.isEmpty())
        templateOverride().reset();
    else
        templateOverride() = urlTemplate;
}

QString MapTileView::tileUrl(const QString& urlTemplate, int zoom, int x, int y)
{
    QString address = urlTemplate;
    address.replace(QStringLiteral("{z}"), QString::number(zoom));
    address.replace(QStringLiteral("{x}"), QString::number(x));
    address.replace(QStringLiteral("{y}"), QString::number(y));
    return address;
}

// The template is read once here, so a later setDefaultTileTemplate() does not reach views that
// already exist.
MapTileView::MapTileView(QWidget* parent)
    : QWidget(parent)
    , network(new QNetworkAccessManager(this))
    , urlTemplate(defaultTileTemplate())
{
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setMinimumHeight(120);
}

void MapTileView::setTileTemplate(const QString& value)
{
    urlTemplate = value;
    // Keys hold z/x/y and not the template, so images of the former server would be taken for the
    // new one's.
    tiles.clear();
    update();
}

void MapTileView::setCamera(double latitude, double longitude, double zoom)
{
    // The zoom is clamped first because centerWorld must be in the pixels of the zoom that is
    // stored.
    zoomLevel = std::clamp(zoom, minZoom, maxZoom);
    centerWorld = mercator::toWorld(latitude, longitude, zoomLevel);
    update();
}

void MapTileView::setMarkers(QList<Marker> markers)
{
    markerList = std::move(markers);
    update();
}

mercator::LatLon MapTileView::coordinateAt(QPointF position) const
{
    // The widget's middle shows centerWorld: in a 400 by 300 view, position 200, 150 has offset 0
    // and gives the centre.
    const QPointF offset = position - QPointF(width() / 2.0, height() / 2.0);
    return mercator::fromWorld(centerWorld + offset, zoomLevel);
}

QPointF MapTileView::positionOf(double latitude, double longitude) const
{
    return mercator::toWorld(latitude, longitude, zoomLevel) - centerWorld + QPointF(width() / 2.0, height() / 2.0);
}

// Shared by painting and markerAt(), so the box drawn is the box tapped.
QRectF MapTileView::markerRect(const Marker& marker, QPointF at)
{
    const double side = marker.style == MarkerStyle::device ? 44 : marker.style == MarkerStyle::merchant ? 54 : 52;
    return {at.x() - side / 2, at.y() - side / 2, side, side};
}

int MapTileView::markerAt(QPointF position) const
{
    // The one drawn last lies on top, so it is the one tapped.
    for (auto it = markerList.crbegin(); it != markerList.crend(); ++it) {
        // Device and picked markers let the tap through to a merchant below them or to the map.
        if (it->style != MarkerStyle::merchant)
            continue;
        if (markerRect(*it, positionOf(it->latitude, it->longitude)).contains(position))
            return it->tag;
    }
    return -1;
}

int MapTileView::tileZoom() const { return std::clamp(int(std::floor(zoomLevel)), 0, int(maxZoom)); }

QString MapTileView::tileKey(int z, int x, int y)
{
    return QString::number(z) + u'/' + QString::number(x) + u'/' + QString::number(y);
}

void MapTileView::requestTile(int z, int x, int y)
{
    const QString key = tileKey(z, x, y);
    // Repeated paints ask for the same absent tile; pending allows one request per key until its
    // reply finishes.
    if (urlTemplate.isEmpty() || pending.contains(key))
        return;
    pending.insert(key);
    QNetworkRequest request{QUrl(tileUrl(urlTemplate, z, x, y))};
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    QNetworkReply* reply = network->get(request);
    const QString requestedTemplate = urlTemplate;
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, requestedTemplate] {
        reply->deleteLater();
        pending.remove(key);
        // A reply for a template replaced meanwhile is dropped, or its image would land among the
        // new server's tiles. There is no update() after a failure: that paint would ask again at
        // once and could loop.
        if (requestedTemplate != urlTemplate || reply->error() != QNetworkReply::NoError)
            return; // a missing tile leaves the plain ground; it is asked again on the next paint
        QImage image;
        if (image.loadFromData(reply->readAll())) {
            tiles.insert(key, image);
            update();
        }
    });
}

void MapTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0xE8, 0xEE, 0xE4));

    // Tiles of the whole zoom below the camera's, scaled up to its fractional part.
    const int z = tileZoom();
    // Zoom 10.5 draws tiles of zoom 10 at scale 1.41, about 362 pixels a side, in a world of 1024
    // by 1024 tiles.
    const double scale = std::exp2(zoomLevel - z);
    const double side = mercator::tileSize * scale;
    const int count = 1 << z;
    const QPointF topLeftWorld = centerWorld - QPointF(width() / 2.0, height() / 2.0);
    const int firstX = int(std::floor(topLeftWorld.x() / side));
    const int firstY = int(std::floor(topLeftWorld.y() / side));
    const int lastX = int(std::floor((topLeftWorld.x() + width()) / side));
    const int lastY = int(std::floor((topLeftWorld.y() + height()) / side));
    // Rows stop at the world's north and south edges; columns go on, so the map repeats eastward
    // and westward.
    for (int ty = std::max(firstY, 0); ty <= std::min(lastY, count - 1); ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            // The % operator keeps the sign in C++, hence the added count: with 4 tiles, -1 gives
            // 3 and 5 gives 1.
            const int wrapped = ((tx % count) + count) % count;
            const QRectF target(tx * side - topLeftWorld.x(), ty * side - topLeftWorld.y(), side, side);
            const auto it = tiles.constFind(tileKey(z, wrapped, ty));
            if (it != tiles.constEnd())
                painter.drawImage(target, *it);
            else
                requestTile(z, wrapped, ty);
        }
    }

    for (const Marker& marker : markerList) {
        const QRectF box = markerRect(marker, positionOf(marker.latitude, marker.longitude));
        QPainterPath shape;
        QColor fill;
        QString icon;
        switch (marker.style) {
        case MarkerStyle::device:
            shape.addEllipse(box);
            fill = AppTheme::primaryTeal;
            icon = "location"_icon;
            break;
        case MarkerStyle::merchant:
            shape.addRoundedRect(box, 16, 16);
            fill = AppTheme::amber;
            icon = "storefront"_icon;
            painter.fillPath(shape.translated(0, 3), QColor(0, 0, 0, 60));
            break;
        case MarkerStyle::picked:
            shape.addRoundedRect(box, 16, 16);
            fill = AppTheme::primaryTeal;
            icon = "location"_icon;
            break;
        }
        painter.fillPath(shape, fill);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawPath(shape);
        icons().paint(painter, box.adjusted(box.width() * 0.25, box.height() * 0.25, -box.width() * 0.25,
                                            -box.height() * 0.25),
                      icon, Qt::white);
    }
}

void MapTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    dragging = false;
    pressPosition = lastPosition = event->position();
}

void MapTileView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed)
        return;
    // A move of 3, 2 counts 5 and is still a tap; 3, 3 counts 6 and starts the drag. lastPosition
    // stays at the press until then, so the first step makes up the whole distance.
    if (!dragging && (event->position() - pressPosition).manhattanLength() < 6)
        return;
    dragging = true;
    setCursor(Qt::ClosedHandCursor);
    centerWorld -= event->position() - lastPosition;
    lastPosition = event->position();
    update();
}

void MapTileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed || event->button() != Qt::LeftButton)
        return;
    pressed = false;
    setCursor(Qt::OpenHandCursor);
    // The end of a pan sends no signal, else panning would also pick a point.
    if (dragging) {
        dragging = false;
        return;
    }
    const int tag = markerAt(event->position());
    // A merchant marker left with tag -1 reads as no marker, so the point under it is reported.
    if (tag >= 0) {
        emit markerTapped(tag);
        return;
    }
    const mercator::LatLon point = coordinateAt(event->position());
    emit tapped(point.latitude, point.longitude);
}

void MapTileView::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel notch is 120, so one notch moves the zoom by 0.5; a purely horizontal
    // scroll gives 0.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Zoom about the pointer: the point under it stays under it.
    const QPointF at = event->position();
    // Taken before zoomLevel changes, as coordinateAt() reads the present camera.
    const mercator::LatLon anchor = coordinateAt(at);
    zoomLevel = std::clamp(zoomLevel + steps * 0.5, minZoom, maxZoom);
    const QPointF anchorWorld = mercator::toWorld(anchor.latitude, anchor.longitude, zoomLevel);
    centerWorld = anchorWorld - (at - QPointF(width() / 2.0, height() / 2.0));
    update();
    event->accept();
}

} // namespace pelvora
