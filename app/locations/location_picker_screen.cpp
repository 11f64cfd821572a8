/*
 * Lets the user tap a point on a map and hands it back exactly once through a callback. Each tap
 * goes through select, which updates the stored point and its marker together; confirm reports
 * that point, and the destructor reports none if nothing was reported before. The screen works as
 * a navigator page or inside PickerPage, a dialog that fills its area. pickLocationFromMap uses
 * the second form and reads the result from a shared holder once the dialog has ended.
 */
#include "app/locations/location_picker_screen.h"

#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/navigator.h"

#include "app/core/dialogs.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <memory>

namespace pelvora {

// Inside this constructor the name done means the parameter, which is empty after the move. Code
// that needs the callback has to run in other methods, as the button does through confirm.
LocationPickerScreen::LocationPickerScreen(double latitude, double longitude, Done done, QWidget* parent)
    : QWidget(parent), selection{latitude, longitude}, done(std::move(done))
{
    setObjectName(QStringLiteral("locationPickerScreen"));
    const AppLocalizer localizer = loc(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    scaffold = new PageScaffold(this);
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
    // Must follow the creation of mapView, which select draws on. It marks the starting point, so
    // confirming without a tap gives back the coordinates passed in.
    select(latitude, longitude);
}

LocationPickerScreen::~LocationPickerScreen()
{
    // Left without confirming.
    if (done)
        std::exchange(done, {})(std::nullopt);
}

// The marker list is replaced by a single entry, so the earlier marker goes and the one shown
// matches what confirm will report.
void LocationPickerScreen::select(double latitude, double longitude)
{
    selection = {latitude, longitude};
    mapView->setMarkers({{latitude, longitude, MapTileView::MarkerStyle::picked}});
}

// The callback is emptied before it is called, so a second press reports nothing and the
// destructor does not add a none after the point. Reporting also has to come before pop, which may
// lead to this page being destroyed.
void LocationPickerScreen::confirm()
{
    if (done)
        std::exchange(done, {})(selection);
    // Pops only when this screen is itself the navigator's current page. Inside PickerPage it is a
    // child widget, so the page beneath the dialog is left alone and the callback closes the
    // dialog instead.
    if (Navigator* navigator = AppAlertService::navigator(); navigator && navigator->currentPage() == this)
        navigator->pop();
}

void LocationPickerScreen::setShellChromeEnabled(bool enabled) { scaffold->setShellChromeEnabled(enabled); }

namespace {

// The picker as a full-window page of the dialog service, with a back button of its own.
class PickerPage : public PelveraDialog {
public:
    PickerPage(double latitude, double longitude, std::shared_ptr<std::optional<mercator::LatLon>> answer,
               QWidget* textContext)
        : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("locationPickerPage"));
        setLayoutDirection(loc(textContext).textDirection());
        setLocale(loc(textContext).locale());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(12, 8, 12, 0);
        auto* back = new QToolButton(this);
        back->setObjectName(QStringLiteral("pickerBackButton"));
        // The icon is made for the current layout direction, so this has to come after
        // setLayoutDirection above.
        back->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink, layoutDirection()));
        back->setIconSize(QSize(22, 22));
        back->setAutoRaise(true);
        back->setFixedSize(44, 44);
        back->setCursor(Qt::PointingHandCursor);
        connect(back, &QToolButton::clicked, this, &QDialog::reject);
        bar->addWidget(back);
        bar->addStretch(1);
        column->addLayout(bar);
        // Child widgets are deleted by the QWidget base destructor, when the PickerPage part is
        // already gone. The call with none that the picker makes then must therefore not touch
        // this, and the test on point ensures that. The lambda holds its own share of answer,
        // which keeps the holder alive that long.
        auto* picker = new LocationPickerScreen(latitude, longitude, [this, answer](std::optional<mercator::LatLon> point) {
            // Also called with none while the page is taken down.
            if (point) {
                *answer = point;
                accept();
            }
        });
        picker->setShellChromeEnabled(false);
        column->addWidget(picker, 1);
    }
    // The whole area is returned unchanged: 1280 by 800 gives a page of 1280 by 800.
    std::optional<QRect> placementIn(const QRect& area) const override { return area; }

protected:
    // A page, not a card: square corners on the page background.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::pageBackground); }
};

} // namespace

QCoro::Task<std::optional<mercator::LatLon>> pickLocationFromMap(QPointer<QWidget> context, double latitude,
                                                                 double longitude)
{
    // The holder starts empty and is shared with the page, so the result can be read after the
    // dialog ends without touching the page. Leaving by the back button rejects the dialog and
    // writes nothing, so the answer stays none.
    auto answer = std::make_shared<std::optional<mercator::LatLon>>();
    auto* page = new PickerPage(latitude, longitude, answer, context.data());
    co_await AlertHost::runDialog(context, page, true);
    co_return *answer;
}

} // namespace pelvora
