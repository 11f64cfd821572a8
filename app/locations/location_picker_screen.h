#pragma once

#include "app/locations/map_tile_view.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pelvora {

class PageScaffold;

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
    // A page of its own has the shell's app-bar actions; inside another page it has none.
    void setShellChromeEnabled(bool enabled);

private:
    void select(double latitude, double longitude);

    mercator::LatLon selection;
    Done done;
    MapTileView* mapView = nullptr;
    PageScaffold* scaffold = nullptr;
};

// Opens the picker over the whole window, above the form that asks (a full-window page of the
// one dialog service, so it stacks over an open dialog), at the given point. Gives the point the
// user confirmed, or none when the page was left by its back button or Esc.
QCoro::Task<std::optional<mercator::LatLon>> pickLocationFromMap(QPointer<QWidget> context, double latitude,
                                                                 double longitude);

} // namespace pelvora
