#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/auth/session_store.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"
#include "app/locations/map_tile_view.h"
#include "app/platform/geolocation.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace pelvora {

class ApiService;
class LocationFormDialog;
class PageScaffold;
class PelveraButton;

// Where the service can be used: the approved merchant locations, nearest first when the device
// position is known, as a list and on a map; a merchant also sees the locations they submitted.
class SupportedLocationsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/supported-locations");
    static inline const QString merchantsRouteName = QStringLiteral("/approved-merchants");
    static inline const QString directionsRouteName = QStringLiteral("/merchant-directions");
    static constexpr std::chrono::milliseconds positionLimit{2000};
    static constexpr int mapHeight = 360;

    enum class View { list, map };

    explicit SupportedLocationsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows, for tests ----
    bool isLoading() const { return loading; }
    const JsonRecords& locations() const { return publicLocations; }
    const JsonRecords& myLocations() const { return ownLocations; }
    const std::optional<platform::Position>& position() const { return devicePosition; }
    bool showsAddButton() const;
    View view() const { return currentView; }
    MapTileView* map() const { return mapView; }
    int completedLoads() const { return loadsDone; }

    // ---- What the user does ----
    QCoro::Task<void> load();
    void setView(View view);
    // The actions page of a location: directions and the external map search.
    void showMerchantActions(const Json& location);
    void openDirections(const Json& location);
    // The merchant's dialogs: a new location for moderation, and the display settings of one of
    // their own. Both complete when the dialog closes.
    QCoro::Task<void> showAddLocationDialog();
    QCoro::Task<void> showEditMyLocationDialog(Json location);

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* viewCard(QWidget* parent);
    QWidget* locationTile(const Json& location, QWidget* parent);
    QWidget* myLocationTile(const Json& location, QWidget* parent);
    MapTileView* merchantMap(QWidget* parent);
    static QCoro::Task<void> pickInto(QPointer<LocationFormDialog> dialog, std::optional<platform::Position> position);
    static QCoro::Task<void> submitAdd(QPointer<LocationFormDialog> dialog, QPointer<SupportedLocationsScreen> screen);
    static QCoro::Task<void> saveEdit(QPointer<LocationFormDialog> dialog, QPointer<SupportedLocationsScreen> screen,
                                      QString id);

    std::shared_ptr<ApiService> api;
    JsonRecords publicLocations;
    JsonRecords ownLocations;
    std::optional<SessionUser> user;
    std::optional<platform::Position> devicePosition;
    bool loading = true;
    bool maySubmit = false;
    bool started = false;
    int loadsDone = 0;
    View currentView = View::list;

    PageScaffold* page = nullptr;
    PelveraButton* addButton = nullptr;
    QVBoxLayout* bodyLayout = nullptr;
    QPointer<QWidget> content;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<MapTileView> mapView;
};

// Directions to a merchant. This desktop has no web view, so the page says so and offers the
// external map search for the destination instead.
class MerchantDirectionsScreen : public QWidget {
    Q_OBJECT

public:
    MerchantDirectionsScreen(QString title, double latitude, double longitude,
                             std::optional<std::pair<double, double>> origin, QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

private:
    QCoro::Task<void> openSearch();
    double latitude;
    double longitude;
};

} // namespace pelvora
