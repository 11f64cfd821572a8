/*
 * Checks the supported locations screen, its map and point picker, and the dialogs that add and
 * edit a user's own location. A fixture scripts the dashboard answer, gives the device a fixed
 * position and points the map at tiles drawn on disk, so neither a real service nor a map server
 * is needed. Tests open the screen by its route, drive its widgets and compare what is shown with
 * what was sent. Dialogs are recorded in the order they appear, and a queued step hands one to the
 * test to keep open. The steps must be queued before the click that opens the dialog.
 */
#include "app/locations/location_form_dialog.h"
#include "app/locations/location_picker_screen.h"
#include "app/locations/supported_locations_screen.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "signin/screen_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::drainEvents;

// The service lists the locations as 1, 2, 3, 4, which is not their order by distance, so a test
// can tell sorted from unsorted. Id 3 has no coordinates and stands for a location without a place
// on the map. Of the user's own, id 9 has neither status nor isActive and id 10 has both, which
// covers the defaults as well as the given values.
Json dashboard(bool canSubmit = false)
{
    return Json{
        {"locations",
         Json::array({
             Json{{"id", 1}, {"title", "Far Branch"}, {"address", "Rafah"}, {"latitude", 31.30}, {"longitude", 34.25},
                  {"phone", "0599000001"}},
             Json{{"id", 2}, {"title", "Inner"}, {"publicDisplayName", "Near Shop"}, {"address", "Omar St."},
                  {"latitude", 31.503}, {"longitude", 34.468}, {"displayPhone", "0599000002"},
                  {"displayWhatsapp", "970599000002"}, {"linkedUsername", " nearshop "}},
             Json{{"id", 3}, {"title", "No Pin"}, {"address", "Market"}},
             Json{{"id", 4}, {"title", "Middle"}, {"type", "branch"}, {"latitude", 31.52}, {"longitude", 34.45}},
         })},
        {"myLocations",
         Json::array({Json{{"id", 9}, {"title", "My Shop"}, {"address", "Home"}},
                      Json{{"id", 10}, {"title", "Second"}, {"status", "rejected"}, {"rejectionReason", "Wrong pin"},
                           {"isActive", true}}})},
        {"canSubmit", canSubmit},
    };
}

// A folder of tiles: a light ground with a grid of streets, so that a screenshot shows the map.
QString writeTiles(const QString& folder, int zoom, double latitude, double longitude, int reach)
{
    // World coordinates are pixels at this zoom, so dividing by the tile size gives the column and
    // row of the tile that holds the centre.
    const QPointF centre = mercator::toWorld(latitude, longitude, zoom);
    const int cx = int(centre.x()) / mercator::tileSize;
    const int cy = int(centre.y()) / mercator::tileSize;
    // A reach of 3 gives 7 x 7 = 49 tiles around the centre.
    for (int x = cx - reach; x <= cx + reach; ++x) {
        for (int y = cy - reach; y <= cy + reach; ++y) {
            QImage tile(mercator::tileSize, mercator::tileSize, QImage::Format_RGB32);
            tile.fill(QColor(0xF2, 0xEF, 0xE9));
            QPainter painter(&tile);
            painter.setPen(QPen(Qt::white, 6));
            // Streets at 32, 96, 160 and 224: the gap of 64 also holds across the edge of two
            // tiles, so the grid runs on without a break.
            for (int i = 32; i < 256; i += 64) {
                painter.drawLine(i, 0, i, 256);
                painter.drawLine(0, i, 256, i);
            }
            painter.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), 1));
            painter.drawRect(0, 0, 255, 255);
            // Drawing has to be finished before the image is saved.
            painter.end();
            const QString dir = QStringLiteral("%1/%2/%3").arg(folder).arg(zoom).arg(x);
            // Saving an image does not create folders, so the zoom and column folders must exist
            // first.
            QDir().mkpath(dir);
            tile.save(QStringLiteral("%1/%2.png").arg(dir).arg(y));
        }
    }
    // The placeholders are joined on after the path has become a URL, so they stay literal for the
    // map to fill in.
    return QUrl::fromLocalFile(folder).toString() + QStringLiteral("/{z}/{x}/{y}.png");
}

// Opens the screen as a signed-in merchant at 31.5, 34.47 with the four locations of dashboard().
// The tile template is shared by all map views, so it is set for each test and cleared after it.
class SupportedLocationsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == SupportedLocationsScreen::routeName)
                return SupportedLocationsScreen::create(arguments);
            // The directions screen is reached by a route of its own, so it is built here too.
            if (name == SupportedLocationsScreen::directionsRouteName)
                return MerchantDirectionsScreen::create(arguments);
            return nullptr;
        };
        signIn(Json{{"id", 7}, {"username", "merchant"}});
        server->on("GET", "/supported-locations/dashboard", FakeResponse::json(dashboard()));
        // The distances and the order by distance in these tests are measured from this point.
        platform::Position here;
        here.latitude = 31.5;
        here.longitude = 34.47;
        fakes.geolocation->position = here;
        // Zoom 12 serves the map that opens at 12.2 around the device.
        MapTileView::setDefaultTileTemplate(writeTiles(tiles.path(), 12, 31.5, 34.47, 3));
    }
    void TearDown() override
    {
        // The template points into the temporary folder, which is deleted with the fixture, so it
        // must not stay set for a later test.
        MapTileView::setDefaultTileTemplate(QString());
        ScreenTest::TearDown();
    }

    // Returns once loading has ended, whether the answer was good or not. The pointer stays usable
    // only while the page is open.
    SupportedLocationsScreen* openLoaded()
    {
        auto* screen = qobject_cast<SupportedLocationsScreen*>(open(SupportedLocationsScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && !screen->isLoading(); });
        return screen;
    }
    // Collects the labels of that name on the current page, in child order. A null name matches
    // labels of any name, which lets a test search all the text on the page.
    QStringList texts(const QString& name) const
    {
        QStringList shown;
        for (QLabel* label : navigator->currentPage()->findChildren<QLabel*>(name))
            shown.append(label->text());
        return shown;
    }
    // Reduces records to their ids so that order and content are compared at once; each record
    // needs a numeric id.
    static QList<int> ids(const JsonRecords& records)
    {
        QList<int> result;
        for (const Json& record : records)
            result.append(record["id"].get<int>());
        return result;
    }

    // A step that keeps the dialog for the test to drive.
    static DialogStep keep(QPointer<QDialog>& slot)
    {
        // The slot is captured by reference, so it must outlive the step. As a QPointer it turns
        // null when the dialog is destroyed, which is how a test sees that it closed.
        return [&slot](QDialog* dialog) { slot = dialog; };
    }
    // The name belongs to a box around the line edit, not to the edit itself. ASSERT needs a
    // function that returns void and leaves only this helper, so the calling test goes on after a
    // failure.
    static void setField(QDialog* dialog, const QString& name, const QString& text)
    {
        QWidget* box = dialog->findChild<QWidget*>(name);
        ASSERT_TRUE(box) << qPrintable(name);
        box->findChild<QLineEdit*>()->setText(text);
    }

    QTemporaryDir tiles;
};

TEST_F(SupportedLocationsScreenTest, NearestFirstOnTheListAndTheMap)
{
    SupportedLocationsScreen* screen = openLoaded();
    EXPECT_EQ(ids(screen->locations()), (QList<int>{2, 4, 1, 3})) << "the unplaced one last, 999,999 m";
    // Below a kilometre the pill counts metres, above it kilometres with one decimal. Id 2 is
    // about 334 m north and 190 m west of the device, together 384 m; ids 4 and 1 follow at 2.9
    // and 30.5 km. Id 3 has no pill.
    EXPECT_EQ(texts(QStringLiteral("distancePill")),
              (QStringList{test::arText("screens_supported_locations_screen.013", {{"count", "384"}}),
                           test::arText("screens_supported_locations_screen.014", {{"count", "2.9"}}),
                           test::arText("screens_supported_locations_screen.014", {{"count", "30.5"}})}));
    EXPECT_EQ(texts(QStringLiteral("distanceNote")).size(), 1);
    EXPECT_TRUE(fakes.geolocation->permissionRequests == 0) << "the screen never asks";
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("addLocationButton")));

    click(find<QPushButton>(QStringLiteral("mapChip")));
    // The map is created when its view is chosen and is null until then.
    waitUntil([&] { return screen->map() != nullptr; });
    MapTileView* map = screen->map();
    // With a device position the map opens closer, at 12.2, and centred on the device.
    EXPECT_NEAR(map->zoom(), 12.2, 1e-9);
    EXPECT_NEAR(map->center().latitude, 31.5, 1e-9);
    ASSERT_EQ(map->markers().size(), 4) << "the device and three placed locations";
    EXPECT_EQ(map->markers().first().style, MapTileView::MarkerStyle::device);
    // Tiles load after the view is shown; without the wait the picture could be blank.
    test::waitUntil([&] { return map->loadedTileCount() >= 4; });
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_map_ar"), QSize(1000, 1300));
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    drainEvents();
    // The map is asked for again instead of reusing the pointer above, since the change of
    // language may build a new one.
    waitUntil([&] { return screen->map() && screen->map()->loadedTileCount() >= 4; });
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_map_en"), QSize(1000, 1300));

    // A tap on the nearest merchant's marker opens its actions; the external search gets its point.
    map = screen->map();
    // The device's marker comes first, so index 1 is the first placed location of the sorted list,
    // id 2.
    const MapTileView::Marker& near = map->markers()[1];
    QTest::mouseClick(map, Qt::LeftButton, {}, map->positionOf(near.latitude, near.longitude).toPoint());
    waitUntil([&] { return navigator->currentPage() != screen; });
    QWidget* actions = navigator->currentPage();
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_actions_en"));
    // The button is found by its text, so the text is taken in English, the language set above.
    const QString openInMaps = AppLocalizer(QLocale(QLocale::English)).tr("screens_supported_locations_screen.010");
    for (QAbstractButton* button : actions->findChildren<QAbstractButton*>())
        if (button->text() == openInMaps)
            click(button);
    waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); });
    EXPECT_EQ(fakes.urlLauncher->opened.first().toString(),
              QStringLiteral("https://www.google.com/maps/search/?api=1&query=31.503,34.468"));
}

TEST_F(SupportedLocationsScreenTest, WithoutPermissionTheServiceOrderAndNoDistances)
{
    // Refused permission means no position, and the screen must do without it instead of asking.
    fakes.geolocation->permission = platform::LocationPermission::Denied;
    // A sub-user: a primary trader has the administrative workspace (the debt book).
    signIn(Json{{"id", 8}, {"username", "clerk"}, {"parentUserId", 7}});
    Json reply = dashboard(true);
    // Leaves location 1 with a latitude alone. Half a point is not a place, so it gets no marker,
    // though its latitude is still used to centre the map below.
    reply["locations"][0].erase("longitude");
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(reply));
    SupportedLocationsScreen* screen = openLoaded();
    // With no distances to sort by, the order of the service is kept.
    EXPECT_EQ(ids(screen->locations()), (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(texts(QStringLiteral("distancePill")).isEmpty());
    EXPECT_TRUE(texts(QStringLiteral("distanceNote")).isEmpty());
    EXPECT_EQ(fakes.geolocation->permissionRequests, 0);
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("addLocationButton"))) << "a user the service lets submit";
    // Own requests: no status is pending, no isActive is hidden; the reason shows only when rejected.
    EXPECT_EQ(texts(QStringLiteral("statusPill")),
              (QStringList{test::arText("screens_supported_locations_screen.037"),
                           test::arText("screens_supported_locations_screen.036")}));
    EXPECT_EQ(texts(QStringLiteral("visibilityChip")),
              (QStringList{test::arText("screens_supported_locations_screen.050"),
                           test::arText("screens_supported_locations_screen.049")}));

    screen->setView(SupportedLocationsScreen::View::map);
    test::drainEvents();
    ASSERT_TRUE(screen->map());
    // Without a device the map opens wider, at 10.8, and centres on the first location in the
    // list.
    EXPECT_NEAR(screen->map()->zoom(), 10.8, 1e-9);
    EXPECT_NEAR(screen->map()->center().latitude, 31.30, 1e-9);
    EXPECT_NEAR(screen->map()->center().longitude, 34.47, 1e-9) << "a missing longitude centres on 34.47";
    // Of four locations only ids 2 and 4 have both coordinates.
    EXPECT_EQ(screen->map()->markers().size(), 2) << "no device marker, none for the unplaced";
}

TEST_F(SupportedLocationsScreenTest, AdministratorsNeverGetTheAddButtonAndAnEmptyListHasNoMap)
{
    signIn(Json{{"id", 1}, {"username", "admin"}, {"isAdmin", true}});
    // The service allows submitting here, so the missing button can only come from the user being
    // an administrator.
    Json reply = dashboard(true);
    reply["locations"] = Json::array();
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(reply));
    SupportedLocationsScreen* screen = openLoaded();
    EXPECT_FALSE(screen->showsAddButton());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("addLocationButton")));
    screen->setView(SupportedLocationsScreen::View::map);
    test::drainEvents();
    // The map view is chosen, yet nothing is built when there are no locations to place; the
    // message for an empty list is shown instead.
    EXPECT_FALSE(screen->map());
    EXPECT_EQ(texts(QString()).count(test::arText("screens_supported_locations_screen.011")), 1);
}

TEST_F(SupportedLocationsScreenTest, AFailedLoadKeepsWhatWasShownAndASlowPositionIsDropped)
{
    SupportedLocationsScreen* screen = openLoaded();
    ASSERT_EQ(screen->locations().size(), 4);
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(Json{{"message", "down"}}, 500));
    // The count rises for a failed load too, so it marks the end of this one, where the unchanged
    // list could not.
    const int before = screen->completedLoads();
    // Started without waiting for the result, so that the test can go on while the load runs.
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return screen->completedLoads() > before; });
    EXPECT_EQ(screen->locations().size(), 4);
    EXPECT_TRUE(dialogs.isEmpty()) << "no message";

    // A position that takes longer than its limit: the list comes without distances.
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(dashboard()));
    // While this event is held, the device's position stays pending; firing it lets the position
    // arrive. It is shared so that the fake and the test can both keep it.
    const auto positionArrives = std::make_shared<detail::Event>();
    fakes.geolocation->holdPosition = positionArrives;
    const int second = screen->completedLoads();
    ErrorHooks::detach(screen->load());
    // The third request after the opening and the failed load. It shows that this load is under
    // way before the clock jumps past the limit.
    waitUntil([&] { return server->requestsTo("GET", "/supported-locations/dashboard").size() >= 3; });
    drainEvents();
    Clock::advance(SupportedLocationsScreen::positionLimit);
    waitUntil([&] { return screen->completedLoads() > second; });
    // The position known from the first load is given up as well, so the list falls back to the
    // order of the service.
    EXPECT_FALSE(screen->position());
    EXPECT_EQ(ids(screen->locations()), (QList<int>{1, 2, 3, 4}));
    // The position given up on still arrives, and is dropped.
    positionArrives->fire();
    drainEvents();
    EXPECT_FALSE(screen->position());
}

TEST_F(SupportedLocationsScreenTest, ThePickerMovesItsMarkerOnATapAndGivesThePointBack)
{
    struct Case {
        bool tap;
        bool confirm;
    };
    // A tapped point confirmed, the starting point confirmed untouched, and a tapped point
    // abandoned. The last shows that a tap alone is no answer.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << c.tap << c.confirm);
        // The outer optional tells whether the picker has answered, the inner one whether it gave
        // a point. Leaving sets the outer and leaves the inner empty, which a single optional
        // could not tell from no answer yet.
        std::optional<std::optional<mercator::LatLon>> answer;
        auto* picker = new LocationPickerScreen(31.5, 34.47, [&](std::optional<mercator::LatLon> point) { answer = point; });
        navigator->pushPage(picker);
        drainEvents();
        MapTileView* map = picker->map();
        // 120 pixels right of the centre and 60 above it, so that the tapped point differs from
        // the start in both coordinates.
        const QPointF target = QPointF(map->width() / 2.0, map->height() / 2.0) + QPointF(120, -60);
        // Read before the click, while the map is surely in its starting state.
        const mercator::LatLon expected = map->coordinateAt(target);
        if (c.tap) {
            QTest::mouseClick(map, Qt::LeftButton, {}, target.toPoint());
            EXPECT_NEAR(map->center().latitude, 31.5, 1e-9) << "the map does not recentre";
            ASSERT_EQ(map->markers().size(), 1);
            // The click lands on a whole pixel and the target may lie between two, hence a wider
            // tolerance than for the centre.
            EXPECT_NEAR(map->markers().first().latitude, expected.latitude, 1e-4);
        }
        if (c.tap && c.confirm)
            test::saveScreenshot(window.get(), QStringLiteral("location_picker_ar"));
        if (c.confirm)
            click(find<QWidget>(QStringLiteral("useLocationButton")));
        else
            navigator->pop();
        waitUntil([&] { return answer.has_value(); });
        ASSERT_TRUE(answer.has_value());
        if (!c.confirm) {
            EXPECT_FALSE(*answer) << "leaving gives none";
            // There is no point to read in this case, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(*answer);
        EXPECT_NEAR((*answer)->latitude, c.tap ? expected.latitude : 31.5, 1e-4);
        EXPECT_NEAR((*answer)->longitude, c.tap ? expected.longitude : 34.47, 1e-4);
    }
}

TEST_F(SupportedLocationsScreenTest, TheAddDialogChecksPicksAndSubmitsForReview)
{
    signIn(Json{{"id", 8}, {"username", "clerk"}, {"parentUserId", 7}, {"whatsapp", "970599123456"}});
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(dashboard(true)));
    // Differs from the default of 31.5, 34.47, so the tests below can tell a value taken from the
    // device from a fallback.
    platform::Position here;
    here.latitude = 31.6;
    here.longitude = 34.4;
    fakes.geolocation->position = here;
    // Drawn around 34.45, the longitude typed further down, because the picker opens there and not
    // at the device's 34.4.
    writeTiles(tiles.path(), int(LocationPickerScreen::zoom), 31.6, 34.45, 3);
    // The answers are used in turn: the first submission is refused, the second accepted.
    server->on("POST", "/supported-locations/submissions",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Address is outside the service"}}, 422),
                                   FakeResponse::json(Json{{"myLocations", Json::array({Json{{"id", 30}, {"title", "Corner"}}})}})});
    SupportedLocationsScreen* screen = openLoaded();
    QPointer<QDialog> form;
    steps.append(keep(form));
    click(find<QToolButton>(QStringLiteral("addLocationButton")));
    waitUntil([&] { return !form.isNull(); });
    auto* dialog = qobject_cast<LocationFormDialog*>(form.data());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->value(QStringLiteral("latitude")), QStringLiteral("31.6000000"));
    EXPECT_EQ(dialog->value(QStringLiteral("type")), QStringLiteral("shop"));
    EXPECT_FALSE(dialog->value(QStringLiteral("phone")).isEmpty()) << "the user's WhatsApp number";
    test::saveScreenshot(window.get(), QStringLiteral("location_add_dialog_ar"));

    // Title and address first: nothing is sent, the dialog stays.
    pressButton(dialog, QStringLiteral("submitButton"));
    // The count covers all dialogs since the start: the form is 1, this message 2, the picker 3,
    // the refusal 4 and the success 5. The indexes into dialogs are one lower.
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, test::arText("screens_supported_locations_screen.015"));
    EXPECT_EQ(dialogs[1].message, test::arText("screens_supported_locations_screen.016"));
    EXPECT_TRUE(server->requestsTo("POST", "/supported-locations/submissions").isEmpty());

    // A latitude that does not parse: the picker opens at the device's; confirming it untouched
    // writes the point back with 7 decimals.
    setField(dialog, QStringLiteral("title"), QStringLiteral(" Corner "));
    setField(dialog, QStringLiteral("address"), QStringLiteral("Omar St."));
    // Left empty so that the body below shows the default type, shop, being filled in on sending.
    setField(dialog, QStringLiteral("type"), QString());
    setField(dialog, QStringLiteral("latitude"), QStringLiteral("north"));
    setField(dialog, QStringLiteral("longitude"), QStringLiteral("34.45"));
    QPointer<QDialog> picker;
    steps.append(keep(picker));
    pressButton(dialog, QStringLiteral("pickButton"));
    waitUntil([&] { return !picker.isNull(); });
    auto* pickerScreen = picker->findChild<LocationPickerScreen*>();
    ASSERT_TRUE(pickerScreen);
    // The bad latitude is replaced by the device's 31.6, while the typed longitude of 34.45 is
    // kept.
    EXPECT_NEAR(pickerScreen->map()->center().latitude, 31.6, 1e-9);
    EXPECT_NEAR(pickerScreen->map()->center().longitude, 34.45, 1e-9);
    test::waitUntil([&] { return pickerScreen->map()->loadedTileCount() >= 4; });
    test::saveScreenshot(window.get(), QStringLiteral("location_picker_over_form_ar"));
    pressButton(picker, QStringLiteral("useLocationButton"));
    // The point is written back after the picker closes, so the change from north is what shows it
    // has arrived.
    waitUntil([&] { return dialog->value(QStringLiteral("latitude")) == QStringLiteral("31.6000000"); });
    EXPECT_EQ(dialog->value(QStringLiteral("longitude")), QStringLiteral("34.4500000"));

    // A refusal: the service's message under the dialog's failure title; the values stay.
    pressButton(dialog, QStringLiteral("submitButton"));
    expectDialogs(4);
    EXPECT_EQ(dialogs[3].title, test::arText("screens_supported_locations_screen.019"));
    EXPECT_TRUE(dialogs[3].message.contains(QStringLiteral("Address is outside the service")));
    // The form is busy until the refusal has been handled; a second submit before that might not
    // be taken.
    waitUntil([&] { return !dialog->isBusy(); });
    // The field keeps its blanks; only the body is trimmed, as the last request shows with Corner.
    EXPECT_EQ(dialog->value(QStringLiteral("title")), QStringLiteral(" Corner "));

    pressButton(dialog, QStringLiteral("submitButton"));
    expectDialogs(5);
    EXPECT_EQ(dialogs[4].title, test::arText("screens_supported_locations_screen.017"));
    EXPECT_TRUE(form.isNull()) << "closed on success";
    // The answer's own list replaces ids 9 and 10 as a whole, which is why no reload is needed.
    EXPECT_EQ(ids(screen->myLocations()), (QList<int>{30}));
    EXPECT_EQ(server->requestsTo("GET", "/supported-locations/dashboard").size(), 1) << "the public list is not reloaded";
    // The last request is the accepted one, sent from the same fields as the refused one.
    const Json body = server->requestsTo("POST", "/supported-locations/submissions").last().json();
    EXPECT_EQ(body["type"], "shop");
    EXPECT_EQ(body["title"], "Corner");
    EXPECT_EQ(body["displayName"], "Corner");
    EXPECT_EQ(body["latitude"], 31.6);
    // The add form has one phone field, and its number goes out as the WhatsApp number too.
    EXPECT_EQ(body["displayWhatsapp"], body["phone"]);
}

TEST_F(SupportedLocationsScreenTest, TheEditDialogSavesDisplaySettingsAndReloadsTheScreen)
{
    language = QStringLiteral("en");
    test::setInterfaceLanguage(window.get(), language);
    Json reply = dashboard();
    // Has a latitude but no longitude, so the form shows one value from the record and one
    // default, 34.47.
    reply["myLocations"][0] = Json{{"id", 9}, {"title", "My Shop"}, {"address", "Home"}, {"displayName", "Shown"},
                                   {"linkedWhatsapp", "970599111222"}, {"isActive", true}, {"status", "rejected"},
                                   {"latitude", 31.25}};
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(reply));
    // The first save is refused and the second accepted, so one dialog goes through both.
    server->on("PUT", "/supported-locations/my/9",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Display name taken"}}, 422),
                                   FakeResponse::json(Json{{"myLocations", Json::array({Json{{"id", 9}, {"title", "Renamed"}}})}})});
    SupportedLocationsScreen* screen = openLoaded();
    QPointer<QDialog> form;
    steps.append(keep(form));
    // Both own locations can be edited; the first button belongs to id 9, the one the PUT path
    // names.
    click(find<PelveraButton>(QStringLiteral("editLocationButton")));
    waitUntil([&] { return !form.isNull(); });
    auto* dialog = qobject_cast<LocationFormDialog*>(form.data());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->value(QStringLiteral("displayName")), QStringLiteral("Shown"));
    EXPECT_EQ(dialog->value(QStringLiteral("displayWhatsapp")), QStringLiteral("970599111222"));
    EXPECT_EQ(dialog->value(QStringLiteral("latitude")), QStringLiteral("31.2500000"));
    EXPECT_EQ(dialog->value(QStringLiteral("longitude")), QStringLiteral("34.4700000"));
    EXPECT_TRUE(dialog->switchValue());
    test::saveScreenshot(window.get(), QStringLiteral("location_edit_dialog_en"));

    // Nothing is required; an empty type goes out empty.
    setField(dialog, QStringLiteral("title"), QString());
    setField(dialog, QStringLiteral("type"), QString());
    // The record is active, so one click turns the switch off and the body must carry false.
    click(dialog->findChild<QWidget*>(QStringLiteral("activeSwitch")));
    pressButton(dialog, QStringLiteral("submitButton"));
    expectDialogs(2);
    const QString failureTitle = AppLocalizer(QLocale(QLocale::English)).tr("screens_supported_locations_screen.061");
    EXPECT_EQ(dialogs[1].title, failureTitle);
    // The refused dialog stays open with its edits and can be submitted again once it is idle.
    waitUntil([&] { return !dialog->isBusy(); });

    // Taken before the second save, so that a rise can only come from the reload that follows it.
    // Adding a location, by contrast, does not reload.
    const int loads = screen->completedLoads();
    pressButton(dialog, QStringLiteral("submitButton"));
    expectDialogs(3);
    EXPECT_EQ(dialogs[2].title, AppLocalizer(QLocale(QLocale::English)).tr("screens_supported_locations_screen.059"));
    EXPECT_GT(screen->completedLoads(), loads) << "the whole screen reloaded before the message";
    // The accepted save carries the cleared title and type as empty text, and the latitude as a
    // number again.
    const Json body = server->requestsTo("PUT", "/supported-locations/my/9").last().json();
    EXPECT_EQ(body["type"], "");
    EXPECT_EQ(body["title"], "");
    EXPECT_EQ(body["isActive"], false);
    EXPECT_EQ(body["latitude"], 31.25);
}

} // namespace
} // namespace pelvora
