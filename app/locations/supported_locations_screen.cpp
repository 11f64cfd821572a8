/*
 * Shows the supported merchant locations as tiles, with a map on request, and lets a merchant
 * submit locations and edit their own. load() fetches the dashboard, the user and the device
 * position into the screen's members, and rebuild() draws the whole content anew from them. A
 * tile's button or a map marker opens a page of actions that leads to directions or to an external
 * map search. The dialogs work as coroutines with guarded pointers to dialog and screen, since
 * either may be gone after a wait; a sent form's answer replaces the merchant's own list and
 * redraws it.
 */
#include "app/locations/supported_locations_screen.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/locations/location_form_dialog.h"
#include "app/locations/location_picker_screen.h"
#include "app/locations/location_submission.h"
#include "app/locations/map_settings.h"
#include "app/locations/map_tile_view.h"
#include "app/locations/supported_locations.h"
#include "app/locations/transaction_location_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

using namespace supported_location;

namespace {

// The number is padded with zeros to three digits: key(7) ends in .007 and key(46) in .046.
QString key(int number) { return QStringLiteral("screens_supported_locations_screen.%1").arg(number, 3, 10, QChar(u'0')); }

QLabel* text(const QString& value, const TextStyle& style, QWidget* parent, int maxLines = 0)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(true);
    // At a line spacing of 20 pixels, two lines cap the label at 42; with 0 the label is as high
    // as its text needs.
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

QLabel* pill(const QString& value, const QColor& color, QWidget* parent)
{
    QLabel* label = AppTheme::label(value, AppTheme::caption(), parent);
    // An alpha of 30 out of 255 gives a tint of about 12 percent of the text's own colour. HexArgb
    // is needed there because the plain name() drops the alpha and the background would come out
    // solid.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 3px 10px; }")
                             .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 30).name(QColor::HexArgb)));
    // The Maximum policy holds the pill to the width of its text, so a row with spare room does
    // not stretch it.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QWidget* iconRow(const QString& icon, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* picture = new QLabel(row);
    // The picture is fixed for the direction and pixel ratio the row has now; a later change of
    // either shows once the row is built again.
    picture->setPixmap(icons().pixmap(icon, QSize(18, 18), AppTheme::mutedText, row->layoutDirection(),
                                      row->devicePixelRatioF()));
    layout->addWidget(picture);
    layout->addWidget(text(value, AppTheme::body(), row), 1);
    return row;
}

// Callbacks of buttons and timers cannot await, so their coroutines are handed to ErrorHooks and
// run on their own.
void detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

QString orDash(const QString& value) { return value.isEmpty() ? QStringLiteral("-") : value; }

PelveraCard* tileCard(const QString& name, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(name);
    card->contentLayout()->setSpacing(8);
    return card;
}

// A page of its own: the title bar over one card; the card's layout is filled by the caller.
PelveraCard* cardPage(QWidget* page, const QString& title)
{
    // The page must not have a layout yet, because Qt refuses a second one on the same widget.
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new PageScaffold(page);
    scaffold->setTitle(title);
    root->addWidget(scaffold);
    // The card is made without a parent and gets one when the body's layout, already set on the
    // body, takes it in.
    auto* card = new PelveraCard;
    card->contentLayout()->setSpacing(12);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->addWidget(card);
    bodyLayout->addStretch(1);
    scaffold->setBody(body);
    return card;
}

// Whatever is thrown while waiting for the position ends as "no position". load() awaits this in
// the same try block as the dashboard, so an error let through here would throw away the dashboard
// as well.
QCoro::Task<std::optional<platform::Position>> positionWithinLimit()
{
    try {
        co_return co_await withTimeout(TransactionLocationService::currentPositionIfPermitted(),
                                       SupportedLocationsScreen::positionLimit);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The merchant actions page: the location's title and address, directions and the external search.
// Pushed without a route, it draws itself again on a change of language.
class MerchantActionsPage : public QWidget {
public:
    MerchantActionsPage(SupportedLocationsScreen* screen, Json location)
        : screen(screen), location(std::move(location)), root(new QVBoxLayout(this))
    {
        root->setContentsMargins(0, 0, 0, 0);
        redraw.now();
    }

private:
    // Builds a complete new page, retires the one shown and puts the new one in its place. It runs
    // from the constructor too, when `shown` is still null, so it may rely on the constructor's
    // initialisers and on nothing set later.
    void draw()
    {
        // First in the language of the screen it opens over; once on the stack, in its own.
        const AppLocalizer localizer = parentWidget() || !screen ? loc(this) : loc(screen);
        auto* holder = new QWidget;
        PelveraCard* card = cardPage(holder, title(location, localizer));
        QVBoxLayout* layout = card->contentLayout();
        layout->addWidget(text(title(location, localizer), AppTheme::sectionTitle(), card));
        const QString address = textOf(location, "address");
        layout->addWidget(iconRow("location"_icon, orDash(address), card));
        auto* route = new PelveraButton(localizer.tr(key(46)), card);
        route->setButtonIcon("globe"_icon);
        // The screen may be deleted while this page is open, so the callback holds a guarded
        // pointer and does nothing once it is null. The location is a copy of its own for the same
        // reason.
        QPointer<SupportedLocationsScreen> target = screen;
        route->setOnPressed([target, location = location] {
            if (target)
                target->openDirections(location);
        });
        layout->addWidget(route);
        auto* maps = new PelveraButton(localizer.tr(key(10)), card);
        maps->setButtonIcon("arrow-forward"_icon);
        maps->setOutlined(true);
        // The search needs nothing from the screen, so unlike directions it still works from the
        // copied record when the screen is gone.
        maps->setOnPressed([location = location] { detach(openMapSearch(location)); });
        layout->addWidget(maps);
        retirePage(shown);
        shown = holder;
        root->addWidget(holder);
    }

    QPointer<SupportedLocationsScreen> screen;
    Json location;
    QVBoxLayout* root;
    QPointer<QWidget> shown;
    // Declared last, so it is built after the members that draw() uses and destroyed before them.
    PageRedraw redraw{this, [this] { draw(); }};
};

} // namespace

SupportedLocationsScreen::SupportedLocationsScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("supportedLocationsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(16, 8, 16, 24);
    auto* column = new QWidget(holder);
    // On a wide window the column stops growing at 1200 pixels.
    column->setMaximumWidth(1200);
    // rebuild() puts its content into this layout; the scaffold and the scroll area around it are
    // made once and stay through each redraw.
    bodyLayout = new QVBoxLayout(column);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(column);
    scroll->setWidget(holder);
    page->setBody(scroll);
    // This draw comes before any load, so rebuild() has to cope with the members' starting values.
    redraw.now();
}

QWidget* SupportedLocationsScreen::create(const QVariantMap&) { return new SupportedLocationsScreen; }

// The first show starts the load. Later shows, such as a return from another page, find `started`
// set and leave the data as it is.
void SupportedLocationsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    // The zero delay lets the show event finish before loading begins. With the screen as the
    // timer's context, the call is dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] { detach(load()); });
}

void SupportedLocationsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The texts are fixed when the widgets are built, so a new language needs the content built
    // again.
    if (event->type() == QEvent::LocaleChange)
        redraw.request();
}

bool SupportedLocationsScreen::showsAddButton() const
{
    // The service's permission alone is not enough: a user with admin workspace access gets no
    // button even when maySubmit is true.
    return maySubmit && !AppPermissions::fromUser(user).hasAdminWorkspaceAccess();
}

// Runs after the first show and again from saveEdit(). Success and failure both end in a redraw
// and loadFinished; a screen deleted during a wait ends it without either.
QCoro::Task<void> SupportedLocationsScreen::load()
{
    // The screen can be deleted during any wait below, so the guard is asked after each co_await
    // before a member is touched.
    LiveGuard self(this);
    try {
        // All three at once; the position may take at most its limit.
        auto dashboardTask = api->getSupportedLocationsDashboard();
        // A QCoro task starts running when it is called, not when it is awaited, so the three
        // waits overlap. Awaiting each call where it is made would add their times up.
        auto userTask = AuthService().currentUser();
        auto positionTask = positionWithinLimit();
        SupportedLocationDashboard dashboard = co_await std::move(dashboardTask);
        if (!self)
            co_return;
        std::optional<SessionUser> currentUser = co_await std::move(userTask);
        if (!self)
            co_return;
        std::optional<platform::Position> position = co_await std::move(positionTask);
        if (!self)
            co_return;
        // The members change only when all three results are in. A failure of the dashboard or the
        // user therefore leaves the earlier lists, user and position together as they were, not a
        // mix of old and new.
        publicLocations = orderedByDistance(dashboard.locations, position);
        ownLocations = dashboard.myLocations;
        user = std::move(currentUser);
        devicePosition = position;
        maySubmit = dashboard.canSubmit;
    } catch (...) {
        // A failed load keeps what was shown; pulling again retries.
        if (!self)
            co_return;
    }
    // A failure has to clear this as well, or the page would stay on its loading content. load()
    // does not set it back to true, so a repeated load leaves the current page in view while it
    // waits.
    loading = false;
    ++loadsDone;
    redraw.now();
    // Sent after the redraw, so a listener already finds the new content in place.
    emit loadFinished();
}

void SupportedLocationsScreen::setView(View view)
{
    if (view == currentView)
        return;
    currentView = view;
    redraw.request();
}

// Draws from the members alone and replaces the content as a whole, so whoever changes a member
// shown here has to ask for a redraw afterwards.
void SupportedLocationsScreen::rebuild()
{
    const AppLocalizer localizer = loc(this);
    page->setTitle(localizer.tr(key(1)));
    retirePage(content);
    // The map view belonged to the content just retired, so its pointer is cleared too.
    // merchantMap() sets it again if this pass draws a map.
    mapView = nullptr;
    content = new QWidget;
    bodyLayout->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (loading) {
        layout->addWidget(new PelveraPageLoadingContent(content));
        layout->addStretch(1);
        return;
    }
    layout->addWidget(viewCard(content));
    // The merchant's own locations stand above the public ones in both views and whatever their
    // status.
    if (!ownLocations.isEmpty()) {
        layout->addWidget(text(localizer.tr(key(32)), AppTheme::sectionTitle(), content));
        for (const Json& location : ownLocations)
            layout->addWidget(myLocationTile(location, content));
    }
    // The list must not be empty here, because without a device position merchantMap() centres on
    // its first record. The tiles further down are drawn in both views, so the map is added above
    // the list and does not replace it.
    if (currentView == View::map && !publicLocations.isEmpty())
        layout->addWidget(merchantMap(content));
    // The note belongs to a known position, since only then did load() have the list put in order
    // of distance.
    if (devicePosition) {
        QLabel* note = text(localizer.tr(key(7)), AppTheme::body(), content);
        note->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(AppTheme::success.name()));
        note->setObjectName(QStringLiteral("distanceNote"));
        layout->addWidget(note);
    }
    // Emptiness is judged by the public list alone: a merchant with own locations can see their
    // tiles above and this empty state below.
    if (publicLocations.isEmpty()) {
        auto* empty = new QWidget(content);
        auto* emptyLayout = new QVBoxLayout(empty);
        auto* picture = new QLabel(empty);
        picture->setAlignment(Qt::AlignCenter);
        picture->setPixmap(icons().pixmap("location"_icon, QSize(64, 64), AppTheme::hint, layoutDirection(),
                                          devicePixelRatioF()));
        emptyLayout->addWidget(picture);
        QLabel* line = text(localizer.tr(key(11)), AppTheme::mutedLabel(), empty);
        line->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(line);
        layout->addWidget(empty);
    } else {
        for (const Json& location : publicLocations)
            layout->addWidget(locationTile(location, content));
    }
    // The stretch takes the spare height, so a few tiles stay together at the top.
    layout->addStretch(1);
}

QWidget* SupportedLocationsScreen::viewCard(QWidget* parent)
{
    const AppLocalizer localizer = loc(this);
    auto* card = new PelveraCard(parent);
    QVBoxLayout* layout = card->contentLayout();
    auto* heading = new QHBoxLayout;
    heading->addWidget(text(localizer.tr(key(41)), AppTheme::sectionTitle(), card), 1);
    // The button is decided at each draw, so it appears once a load has brought a user who may
    // submit.
    if (showsAddButton()) {
        auto* add = new QToolButton(card);
        add->setObjectName(QStringLiteral("addLocationButton"));
        add->setIcon(icons().icon("add-card"_icon, AppTheme::primaryTeal));
        add->setToolTip(localizer.tr(key(30)));
        connect(add, &QToolButton::clicked, this, [this] { detach(showAddLocationDialog()); });
        heading->addWidget(add);
    }
    layout->addLayout(heading);
    auto* chips = new QHBoxLayout;
    for (const auto& [choice, label] : {std::pair{View::list, key(43)}, std::pair{View::map, key(44)}}) {
        auto* chip = new QPushButton(localizer.tr(label), card);
        chip->setCheckable(true);
        chip->setChecked(choice == currentView);
        chip->setObjectName(choice == View::list ? QStringLiteral("listChip") : QStringLiteral("mapChip"));
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 16px; background: white; }"
            "QPushButton:checked { background: %2; border-color: %3; color: %3; }")
                                .arg(AppTheme::line.name(), AppTheme::selectedFill.name(), AppTheme::primaryTeal.name()));
        // `choice` refers into the loop's list, which is gone by the time of a click, so the
        // callback gets a copy of the value.
        const View target = choice;
        connect(chip, &QPushButton::clicked, this, [this, target] {
            // The redraw that replaces the chip runs after its click.
            setView(target);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    return card;
}

MapTileView* SupportedLocationsScreen::merchantMap(QWidget* parent)
{
    auto* view = new MapTileView(parent);
    view->setObjectName(QStringLiteral("merchantMap"));
    view->setFixedHeight(mapHeight);
    // The camera starts at the device when its position is known, otherwise at the first public
    // location in the order the service sent. Each fallback stands in for its own coordinate, so a
    // first record with neither opens the map at the fallback point.
    if (devicePosition) {
        view->setCamera(devicePosition->latitude, devicePosition->longitude, 12.2);
    } else {
        const Json& first = publicLocations.first();
        view->setCamera(coordinate(first, "latitude").value_or(fallbackLatitude),
                        coordinate(first, "longitude").value_or(fallbackLongitude), 10.8);
    }
    QList<MapTileView::Marker> markers;
    if (devicePosition)
        markers.append({devicePosition->latitude, devicePosition->longitude, MapTileView::MarkerStyle::device});
    // A location without both coordinates gets no marker, so markers and records do not line up
    // one to one. Each merchant marker therefore carries its index in publicLocations: if record 1
    // of three has no point, the markers carry 0 and 2.
    for (int i = 0; i < publicLocations.size(); ++i) {
        const Json& location = publicLocations[i];
        if (hasCoordinates(location))
            markers.append({*coordinate(location, "latitude"), *coordinate(location, "longitude"),
                            MapTileView::MarkerStyle::merchant, i});
    }
    view->setMarkers(markers);
    connect(view, &MapTileView::markerTapped, this, [this](int index) {
        // The index is applied to the list as it is at the tap, not as it was when the markers
        // were made. The range check keeps an index that a shorter list no longer has from reading
        // past the end.
        if (index >= 0 && index < publicLocations.size())
            showMerchantActions(publicLocations[index]);
    });
    mapView = view;
    return view;
}

QWidget* SupportedLocationsScreen::locationTile(const Json& location, QWidget* parent)
{
    const AppLocalizer localizer = loc(this);
    PelveraCard* card = tileCard(QStringLiteral("locationTile"), parent);
    QVBoxLayout* layout = card->contentLayout();
    auto* head = new QHBoxLayout;
    auto* avatar = new QLabel(card);
    avatar->setPixmap(icons().pixmap("storefront"_icon, QSize(36, 36), AppTheme::amber, layoutDirection(),
                                     devicePixelRatioF()));
    head->addWidget(avatar, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(text(publicName(location, localizer), AppTheme::sectionTitle(), card, 2));
    const QString type = textOf(location, "type");
    names->addWidget(text(type.isEmpty() ? localizer.tr(key(9)) : type, AppTheme::mutedLabel(), card));
    // Trimming comes before the test, so a username made of blanks adds no line.
    const QString username = textOf(location, "linkedUsername").trimmed();
    if (!username.isEmpty())
        names->addWidget(text(localizer.tr(key(34), {{QStringLiteral("username"), isolate(username)}}),
                              AppTheme::caption(), card));
    head->addLayout(names, 1);
    // The pill reads the "dist" that orderedByDistance() stored during load(), so the text shown
    // and the sort order rest on the same figure.
    if (const auto metres = distance(location)) {
        QLabel* distancePill = pill(distanceText(*metres, localizer), AppTheme::primaryTeal, card);
        distancePill->setObjectName(QStringLiteral("distancePill"));
        head->addWidget(distancePill, 0, Qt::AlignTop);
    }
    layout->addLayout(head);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::line.name()));
    layout->addWidget(divider);
    const QString address = textOf(location, "address");
    layout->addWidget(iconRow("location"_icon, orDash(address), card));
    const QString displayPhone = textOf(location, "displayPhone").trimmed();
    const QString displayWhatsapp = textOf(location, "displayWhatsapp").trimmed();
    // The display contacts replace "phone" as a pair: if either is filled, "phone" is not shown,
    // even when the filled one is WhatsApp and the tile then has no phone row. With both blank,
    // "phone" is shown, or a dash when it is empty.
    if (!displayPhone.isEmpty() || !displayWhatsapp.isEmpty()) {
        if (!displayPhone.isEmpty())
            layout->addWidget(iconRow("phone"_icon, isolate(displayPhone), card));
        if (!displayWhatsapp.isEmpty())
            layout->addWidget(iconRow("chat"_icon, isolate(displayWhatsapp), card));
    } else {
        const QString phone = textOf(location, "phone");
        layout->addWidget(iconRow("phone"_icon, phone.isEmpty() ? QStringLiteral("-") : isolate(phone), card));
    }
    auto* route = new PelveraButton(localizer.tr(key(45)), card);
    route->setButtonIcon("arrow-forward"_icon);
    // The button lives inside this screen, so it may hold the bare pointer. The record is copied
    // because a load can replace the list it came from.
    route->setOnPressed([this, location] { showMerchantActions(location); });
    layout->addWidget(route);
    return card;
}

QWidget* SupportedLocationsScreen::myLocationTile(const Json& location, QWidget* parent)
{
    const AppLocalizer localizer = loc(this);
    PelveraCard* card = tileCard(QStringLiteral("myLocationTile"), parent);
    QVBoxLayout* layout = card->contentLayout();
    auto* head = new QHBoxLayout;
    // Reads the raw "title" and not title(), so a location without one shows a dash and not the
    // generic branch name.
    const QString name = textOf(location, "title");
    head->addWidget(text(orDash(name), AppTheme::sectionTitle(), card, 2), 1);
    const Status state = status(location);
    QLabel* statusPill = state == Status::approved ? pill(localizer.tr(key(35)), AppTheme::success, card)
        : state == Status::rejected                ? pill(localizer.tr(key(36)), AppTheme::danger, card)
                                                   : pill(localizer.tr(key(37)), AppTheme::amber, card);
    statusPill->setObjectName(QStringLiteral("statusPill"));
    head->addWidget(statusPill, 0, Qt::AlignTop);
    layout->addLayout(head);
    const QString address = textOf(location, "address");
    layout->addWidget(iconRow("location"_icon, orDash(address), card));
    auto* chips = new QHBoxLayout;
    // Only a JSON true gives the first label; a missing key, the text "true" or the number 1 gives
    // the second.
    const Json* active = json::find(location, "isActive");
    QLabel* visibility = pill(localizer.tr(active && active->is_boolean() && active->get<bool>() ? key(49) : key(50)),
                              AppTheme::mutedText, card);
    visibility->setObjectName(QStringLiteral("visibilityChip"));
    chips->addWidget(visibility);
    for (const char* field : {"displayName", "displayPhone", "displayWhatsapp"}) {
        // Blank display fields are left out, so a merchant who filled none of them sees the
        // visibility pill alone.
        const QString value = textOf(location, field).trimmed();
        if (!value.isEmpty())
            chips->addWidget(pill(isolate(value), AppTheme::mutedText, card));
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    auto* edit = new PelveraButton(localizer.tr(key(51)), card);
    edit->setObjectName(QStringLiteral("editLocationButton"));
    edit->setOutlined(true);
    // The dialog opens with the record as this tile shows it, even if the list has been replaced
    // since.
    edit->setOnPressed([this, location] { detach(showEditMyLocationDialog(location)); });
    layout->addWidget(edit);
    const QString reason = textOf(location, "rejectionReason").trimmed();
    // The reason depends on the status as well: one still present on an approved or pending record
    // stays hidden.
    if (state == Status::rejected && !reason.isEmpty()) {
        QLabel* line = text(localizer.tr(key(38), {{QStringLiteral("reason"), isolate(reason)}}), AppTheme::body(), card);
        line->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(AppTheme::danger.name()));
        layout->addWidget(line);
    }
    return card;
}

// Without a navigator the tap does nothing. The page is created without a parent, which is why it
// is given this screen: its first draw takes the language from here.
void SupportedLocationsScreen::showMerchantActions(const Json& location)
{
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->pushPage(new MerchantActionsPage(this, location));
}

void SupportedLocationsScreen::openDirections(const Json& location)
{
    Navigator* navigator = AppAlertService::navigator();
    // This check has to come before the map of arguments, which dereferences both coordinates
    // without testing them. Coordinates sent as text count as missing, so no directions open for
    // them.
    if (!navigator || !hasCoordinates(location))
        return;
    QVariantMap arguments{
        {QStringLiteral("title"), title(location, loc(this))},
        {QStringLiteral("latitude"), *coordinate(location, "latitude")},
        {QStringLiteral("longitude"), *coordinate(location, "longitude")},
    };
    // The origin keys go in together or not at all. MerchantDirectionsScreen::create() reads these
    // same names, so a renamed key has to change in both places.
    if (devicePosition) {
        arguments.insert(QStringLiteral("originLatitude"), devicePosition->latitude);
        arguments.insert(QStringLiteral("originLongitude"), devicePosition->longitude);
    }
    navigator->push(directionsRouteName, arguments);
}

// ---- The merchant's dialogs ----

namespace {

// The dialogs' coordinate rows, pickInto() and submitAdd() share these names. saveEdit() spells
// the same two out in its own table, so a change here has to be made there as well.
const QString latitudeField = QStringLiteral("latitude");
const QString longitudeField = QStringLiteral("longitude");

// Both dialogs add their pick button and coordinate fields through this, so pickInto() finds the
// fields under the same names in either one.
void addCoordinateRows(LocationFormDialog* dialog, const AppLocalizer& localizer, const QString& latitude,
                       const QString& longitude, std::function<void()> pick)
{
    dialog->addButton(QStringLiteral("pickButton"), localizer.tr(key(39)), "globe"_icon, std::move(pick));
    dialog->addFieldPair(latitudeField, localizer.tr(key(25)), latitude, longitudeField, localizer.tr(key(26)),
                         longitude);
}

} // namespace

// Starts the map picker from the dialog's present coordinates and writes the chosen point back
// into the two fields. Nothing is sent to the service here; the point takes effect when the form
// is submitted.
QCoro::Task<void> SupportedLocationsScreen::pickInto(QPointer<LocationFormDialog> dialog,
                                                     std::optional<platform::Position> position)
{
    if (!dialog)
        co_return;
    // The fields are read at the click and not when the dialog opened, so coordinates typed or
    // picked since then are passed on as the start.
    const auto [latitude, longitude] =
        location_submission::pickerStart(dialog->value(latitudeField), dialog->value(longitudeField), position);
    const std::optional<mercator::LatLon> point = co_await pickLocationFromMap(dialog.data(), latitude, longitude);
    // The picker may end without a point, and the dialog may be closed while the picker is open.
    // Without a point the fields keep what they had.
    if (!dialog || !point)
        co_return;
    dialog->setValue(latitudeField, location_submission::coordinateText(point->latitude));
    dialog->setValue(longitudeField, location_submission::coordinateText(point->longitude));
}

QCoro::Task<void> SupportedLocationsScreen::showAddLocationDialog()
{
    LiveGuard self(this);
    const AppLocalizer localizer = loc(this);
    // The form starts from the user and the position of the last successful load, so it does not
    // wait for a new position.
    const location_submission::AddForm form = location_submission::AddForm::initial(user, devicePosition);
    auto* dialog = new LocationFormDialog(localizer.tr(key(20)), 520, localizer.tr(key(27)), localizer.tr(key(29)),
                                          localizer.tr(key(28)), this);
    dialog->setObjectName(QStringLiteral("addLocationDialog"));
    dialog->addField(QStringLiteral("title"), localizer.tr(key(21)), form.title);
    dialog->addField(QStringLiteral("address"), localizer.tr(key(22)), form.address);
    dialog->addField(QStringLiteral("phone"), localizer.tr(key(23)), form.phone, Qt::ImhDialableCharactersOnly);
    dialog->addField(QStringLiteral("type"), localizer.tr(key(24)), form.type);
    QPointer<LocationFormDialog> guarded(dialog);
    // The position is copied for the pick callback, which then does not have to reach into a
    // screen that may be gone.
    const std::optional<platform::Position> position = devicePosition;
    addCoordinateRows(dialog, localizer, form.latitude, form.longitude,
                      [guarded, position] { detach(pickInto(guarded, position)); });
    dialog->addHint(localizer.tr(key(40)));
    // The submit callback holds guarded pointers and not `this`, so submitAdd() has to stay static
    // and test both pointers itself.
    QPointer<SupportedLocationsScreen> screen(this);
    dialog->setSubmit([guarded, screen] { detach(submitAdd(guarded, screen)); });
    // This coroutine just waits for the dialog; the sending runs beside it, started by the submit
    // callback.
    co_await AlertHost::runDialog(this, dialog, false);
}

QCoro::Task<void> SupportedLocationsScreen::submitAdd(QPointer<LocationFormDialog> dialog,
                                                      QPointer<SupportedLocationsScreen> screen)
{
    // A busy dialog is skipped, so a second press while it is busy does not send the same location
    // twice.
    if (!dialog || dialog->isBusy() || !screen)
        co_return;
    // Taken before the wait, while the dialog still exists. The same object words the success
    // message at the end, when the dialog may be gone.
    const AppLocalizer localizer = loc(dialog);
    location_submission::AddForm form;
    form.title = dialog->value(QStringLiteral("title"));
    form.address = dialog->value(QStringLiteral("address"));
    form.phone = dialog->value(QStringLiteral("phone"));
    form.type = dialog->value(QStringLiteral("type"));
    form.latitude = dialog->value(latitudeField);
    form.longitude = dialog->value(longitudeField);
    // Tested before the request is created, because calling the service method already starts the
    // sending.
    if (!form.isComplete()) {
        co_await showLocationError(dialog.data(), localizer.tr(key(16)), localizer.tr(key(15)), false);
        co_return;
    }
    // The extra reference keeps the service object alive through the wait, even if the screen and
    // its own reference go in the meantime.
    const std::shared_ptr<ApiService> client = screen->api;
    auto request = client->submitSupportedLocation(form.body());
    const std::optional<JsonRecords> mine = co_await sendLocationForm(dialog, std::move(request), localizer.tr(key(19)));
    // No list means the form was not accepted, so the shown locations stay and no success message
    // appears.
    if (!mine)
        co_return;
    if (!screen)
        co_return;
    // The answer replaces the own list as a whole, so it has to contain all the merchant's
    // locations and not just the new one. The public list is not fetched again here, unlike after
    // an edit.
    screen->ownLocations = *mine;
    screen->redraw.now(screen->content);
    co_await AppAlertService::showSuccess(screen.data(), localizer.tr(key(18)), localizer.tr(key(17)));
}

// The record is taken by value because the coroutine goes on across a wait, during which a load
// may replace the list that a reference would point into.
QCoro::Task<void> SupportedLocationsScreen::showEditMyLocationDialog(Json location)
{
    LiveGuard self(this);
    const AppLocalizer localizer = loc(this);
    const location_submission::EditForm form = location_submission::EditForm::fromRecord(location);
    auto* dialog = new LocationFormDialog(localizer.tr(key(51)), 540, localizer.tr(key(27)), localizer.tr(key(62)),
                                          QString(), this);
    dialog->setObjectName(QStringLiteral("editLocationDialog"));
    dialog->addSwitch(localizer.tr(key(52)), localizer.tr(key(53)), form.active);
    dialog->addField(QStringLiteral("displayName"), localizer.tr(key(54)), form.displayName);
    dialog->addField(QStringLiteral("displayPhone"), localizer.tr(key(55)), form.displayPhone,
                     Qt::ImhDialableCharactersOnly);
    dialog->addField(QStringLiteral("displayWhatsapp"), localizer.tr(key(56)), form.displayWhatsapp,
                     Qt::ImhDialableCharactersOnly);
    dialog->addField(QStringLiteral("title"), localizer.tr(key(57)), form.title);
    dialog->addField(QStringLiteral("address"), localizer.tr(key(22)), form.address);
    dialog->addField(QStringLiteral("phone"), localizer.tr(key(58)), form.phone, Qt::ImhDialableCharactersOnly);
    dialog->addField(QStringLiteral("type"), localizer.tr(key(24)), form.type);
    QPointer<LocationFormDialog> guarded(dialog);
    const std::optional<platform::Position> position = devicePosition;
    addCoordinateRows(dialog, localizer, form.latitude, form.longitude,
                      [guarded, position] { detach(pickInto(guarded, position)); });
    QPointer<SupportedLocationsScreen> screen(this);
    // The id has no field in the dialog, so it travels to saveEdit() in the callback; the other
    // values are read from the dialog at submit.
    const QString id = form.id;
    dialog->setSubmit([guarded, screen, id] { detach(saveEdit(guarded, screen, id)); });
    co_await AlertHost::runDialog(this, dialog, false);
}

QCoro::Task<void> SupportedLocationsScreen::saveEdit(QPointer<LocationFormDialog> dialog,
                                                     QPointer<SupportedLocationsScreen> screen, QString id)
{
    if (!dialog || dialog->isBusy() || !screen)
        co_return;
    // Not const as in submitAdd(), because it is taken again from the screen after the reload.
    AppLocalizer localizer = loc(dialog);
    location_submission::EditForm form;
    form.id = id;
    // Each pair ties a form member to the name its field was given in showEditMyLocationDialog().
    // A new text field needs an entry here besides its addField() call, or its value would not
    // reach the request. The switch has no name and is read apart.
    for (auto [field, name] : {std::pair{&form.displayName, "displayName"}, {&form.displayPhone, "displayPhone"},
                               {&form.displayWhatsapp, "displayWhatsapp"}, {&form.title, "title"},
                               {&form.address, "address"}, {&form.phone, "phone"}, {&form.type, "type"},
                               {&form.latitude, "latitude"}, {&form.longitude, "longitude"}})
        *field = dialog->value(QLatin1String(name));
    form.active = dialog->switchValue();
    const std::shared_ptr<ApiService> client = screen->api;
    auto request = client->saveMySupportedLocation(form.id, form.body());
    const std::optional<JsonRecords> mine = co_await sendLocationForm(dialog, std::move(request), localizer.tr(key(61)));
    if (!mine)
        co_return;
    if (!screen)
        co_return;
    // The merchant's list is shown from the answer at once, so the change is visible before the
    // slower reload below ends.
    screen->ownLocations = *mine;
    screen->redraw.now(screen->content);
    // The answer covers the own locations alone; the reload brings the public list up to date too.
    // load() swallows its own failures, so the success message still follows when the reload
    // fails, as the save itself has gone through.
    co_await screen->load();
    // load() returns normally when the screen is deleted during its waits, so the pointer has to
    // be tested once more.
    if (!screen)
        co_return;
    localizer = loc(screen.data()); // the language may have changed during the wait
    co_await AppAlertService::showSuccess(screen.data(), localizer.tr(key(60)), localizer.tr(key(59)));
}

// ---- Directions ----

MerchantDirectionsScreen::MerchantDirectionsScreen(QString title, double latitude, double longitude,
                                                   std::optional<std::pair<double, double>>, QWidget* parent)
    : QWidget(parent), latitude(latitude), longitude(longitude)
{
    setObjectName(QStringLiteral("merchantDirectionsScreen"));
    // The message and the button label are given as functions of the localizer, so they can be
    // worded again without new widgets. The title arrives as finished text and stays in the
    // language it was made in.
    auto* texts = new LanguageTexts(this);
    PelveraCard* card = cardPage(this, title);
    QVBoxLayout* layout = card->contentLayout();
    layout->addWidget(texts->text(text(QString(), AppTheme::body(), card), [](const AppLocalizer& t) {
        return t.text(QStringLiteral("لا يتوفر عرض الطريق داخل التطبيق على هذا الجهاز."),
                      QStringLiteral("Directions cannot be shown inside the app on this device."));
    }));
    auto* search = texts->text(new PelveraButton(QString(), card), [](const AppLocalizer& t) { return t.tr(key(10)); });
    search->setObjectName(QStringLiteral("openSearchButton"));
    search->setButtonIcon("arrow-forward"_icon);
    // The button sits inside this screen, so its callback may hold the bare pointer.
    search->setOnPressed([this] { detach(openSearch()); });
    layout->addWidget(search);
}

// Builds the screen from route arguments, under the names openDirections() fills in. A missing
// title becomes empty text and a missing coordinate 0, which is what an invalid QVariant converts
// to.
QWidget* MerchantDirectionsScreen::create(const QVariantMap& arguments)
{
    std::optional<std::pair<double, double>> origin;
    // Both keys are tested for presence because a missing one would convert to 0, which is also a
    // real coordinate. With just one of them there is no origin.
    if (arguments.contains(QStringLiteral("originLatitude")) && arguments.contains(QStringLiteral("originLongitude")))
        origin = std::pair{arguments.value(QStringLiteral("originLatitude")).toDouble(),
                           arguments.value(QStringLiteral("originLongitude")).toDouble()};
    return new MerchantDirectionsScreen(arguments.value(QStringLiteral("title")).toString(),
                                        arguments.value(QStringLiteral("latitude")).toDouble(),
                                        arguments.value(QStringLiteral("longitude")).toDouble(), origin);
}

QCoro::Task<void> MerchantDirectionsScreen::openSearch()
{
    // The coordinates are doubles from the route arguments, so they are turned into text here;
    // openMapSearch() takes the text straight from the record.
    co_await platform::Platform::urlLauncher().openExternal(
        map_settings::searchUrl(QString::fromStdString(numberText(latitude)), QString::fromStdString(numberText(longitude))));
}

} // namespace pelvora
