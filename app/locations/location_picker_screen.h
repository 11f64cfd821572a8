#pragma once

#include "app/locations/map_tile_view.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace pelvora {

// The page on which a merchant taps the exact point of a shop. A tap moves the marker (the map
// does not recentre); the check button gives the point back; leaving otherwise gives none.
class LocationPickerScreen : public QWidget {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<mercator::LatLon>)>;
    static constexpr double zoom = 13;

    LocationPickerScreen(double latitude, double longitude, Done done, QWidget* parent = nullptr);
    ~LocationPickerScreen() override;

    const mercator::LatLon& selected() const { return selection; }
    MapTileView* map() const { return mapView; }
    void confirm();

private:
    void select(double latitude, double longitude);

    mercator::LatLon selection;
    Done done;
    MapTileView* mapView = nullptr;
};

} // namespace pelvora
