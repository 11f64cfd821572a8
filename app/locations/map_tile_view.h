#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;

namespace pelvora {

// Web-mercator (EPSG:3857) in the pixel space of 256-pixel tiles: at zoom z the world is
// 256 * 2^z pixels wide, x grows east from longitude -180 and y grows south from the north edge.
namespace mercator {
constexpr int tileSize = 256;
constexpr double maxLatitude = 85.05112878;
double worldSize(double zoom);
QPointF toWorld(double latitude, double longitude, double zoom);
// Latitude in x, longitude in y of the returned point would be confusing: a pair instead.
struct LatLon {
    double latitude = 0;
    double longitude = 0;
};
LatLon fromWorld(QPointF world, double zoom);
} // namespace mercator

// A raster map: tiles from a URL template ({z}, {x}, {y}), a camera (centre and fractional zoom),
// markers, dragging to pan, the wheel to zoom, and a tap that names the point or the marker under
// it. Without tiles (no server, no network) it still pans, zooms and picks on a plain ground.
class MapTileView : public QWidget {
    Q_OBJECT

public:
    enum class MarkerStyle { device, merchant, picked };
    struct Marker {
        double latitude = 0;
        double longitude = 0;
        MarkerStyle style = MarkerStyle::merchant;
        int tag = -1; // given back when a tappable marker is tapped
    };

    static inline const QString userAgent = QStringLiteral("MapTileView (com.pelvora.app)");
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 19;

    explicit MapTileView(QWidget* parent = nullptr);

    // The build's tile server; tests point it at a folder of their own (empty goes back).
    static QString defaultTileTemplate();
    static void setDefaultTileTemplate(const QString& urlTemplate);
    void setTileTemplate(const QString& urlTemplate);
    static QString tileUrl(const QString& urlTemplate, int zoom, int x, int y);

    void setCamera(double latitude, double longitude, double zoom);
    mercator::LatLon center() const { return mercator::fromWorld(centerWorld, zoomLevel); }
    double zoom() const { return zoomLevel; }
    void setMarkers(QList<Marker> markers);
    const QList<Marker>& markers() const { return markerList; }

    // The point under a widget position, and the widget position of a point.
    mercator::LatLon coordinateAt(QPointF position) const;
    QPointF positionOf(double latitude, double longitude) const;
    // The tag of the tappable marker under a position, or -1.
    int markerAt(QPointF position) const;
    int loadedTileCount() const { return int(tiles.size()); }

signals:
    void markerTapped(int tag);
    void tapped(double latitude, double longitude);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int tileZoom() const;
    void requestTile(int z, int x, int y);
    static QString tileKey(int z, int x, int y);
    static QRectF markerRect(const Marker& marker, QPointF at);

    QNetworkAccessManager* network = nullptr;
    QString urlTemplate;
    QPointF centerWorld; // at zoomLevel
    double zoomLevel = 10;
    QList<Marker> markerList;
    QHash<QString, QImage> tiles;
    QSet<QString> pending;
    QPointF pressPosition;
    QPointF lastPosition;
    bool dragging = false;
    bool pressed = false;
};

} // namespace pelvora
