#include "app/locations/location_picker_screen.h"

#include "app/core/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/shell/navigator.h"

#include <QBoxLayout>
#include <QLabel>

namespace pelvora {

LocationPickerScreen::LocationPickerScreen(double latitude, double longitude, Done done, QWidget* parent)
    : QWidget(parent), selection{latitude, longitude}, done(std::move(done))
{
    setObjectName(QStringLiteral("locationPickerScreen"));
    const AppLocalizer localizer = loc(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new PageScaffold(this);
    scaffold->setTitle(localizer.tr(QStringLiteral("screens_supported_locations_screen.039")));
    root->addWidget(scaffold);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    QLabel* hint = AppTheme::label(localizer.tr(QStringLiteral("screens_supported_locations_screen.047")),
                                   AppTheme::body(), body);
    hint->setWordWrap(true);
    head->addWidget(hint, 1);
    auto* use = new PelveraButton(localizer.tr(QStringLiteral("screens_supported_locations_screen.048")), body);
    use->setObjectName(QStringLiteral("useLocationButton"));
    use->setButtonIcon("check"_icon);
    use->setOnPressed([this] { confirm(); });
    head->addWidget(use);
    column->addLayout(head);
    mapView = new MapTileView(body);
    mapView->setMaximumWidth(1200);
    mapView->setCamera(latitude, longitude, zoom);
    column->addWidget(mapView, 1);
    connect(mapView, &MapTileView::tapped, this, &LocationPickerScreen::select);
    scaffold->setBody(body);
    select(latitude, longitude);
}

LocationPickerScreen::~LocationPickerScreen()
{
    // Left without confirming.
    if (done)
        std::exchange(done, {})(std::nullopt);
}

void LocationPickerScreen::select(double latitude, double longitude)
{
    selection = {latitude, longitude};
    mapView->setMarkers({{latitude, longitude, MapTileView::MarkerStyle::picked}});
}

void LocationPickerScreen::confirm()
{
    if (done)
        std::exchange(done, {})(selection);
    if (Navigator* navigator = AppAlertService::navigator(); navigator && navigator->currentPage() == this)
        navigator->pop();
}

} // namespace pelvora
