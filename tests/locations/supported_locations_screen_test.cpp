#include "app/locations/location_picker_screen.h"
#include "app/locations/supported_locations_screen.h"
#include "app/shell/error_hooks.h"
#include "auth/screens/screen_fixture.h"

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
    const QPointF centre = mercator::toWorld(latitude, longitude, zoom);
    const int cx = int(centre.x()) / mercator::tileSize;
    const int cy = int(centre.y()) / mercator::tileSize;
    for (int x = cx - reach; x <= cx + reach; ++x) {
        for (int y = cy - reach; y <= cy + reach; ++y) {
            QImage tile(mercator::tileSize, mercator::tileSize, QImage::Format_RGB32);
            tile.fill(QColor(0xF2, 0xEF, 0xE9));
            QPainter painter(&tile);
            painter.setPen(QPen(Qt::white, 6));
            for (int i = 32; i < 256; i += 64) {
                painter.drawLine(i, 0, i, 256);
                painter.drawLine(0, i, 256, i);
            }
            painter.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), 1));
            painter.drawRect(0, 0, 255, 255);
            painter.end();
            const QString dir = QStringLiteral("%1/%2/%3").arg(folder).arg(zoom).arg(x);
            QDir().mkpath(dir);
            tile.save(QStringLiteral("%1/%2.png").arg(dir).arg(y));
        }
    }
    return QUrl::fromLocalFile(folder).toString() + QStringLiteral("/{z}/{x}/{y}.png");
}

class SupportedLocationsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == SupportedLocationsScreen::routeName)
                return SupportedLocationsScreen::create(arguments);
            if (name == SupportedLocationsScreen::directionsRouteName)
                return MerchantDirectionsScreen::create(arguments);
            return nullptr;
        };
        signIn(Json{{"id", 7}, {"username", "merchant"}});
        server->on("GET", "/supported-locations/dashboard", FakeResponse::json(dashboard()));
        platform::Position here;
        here.latitude = 31.5;
        here.longitude = 34.47;
        fakes.geolocation->position = here;
        MapTileView::setDefaultTileTemplate(writeTiles(tiles.path(), 12, 31.5, 34.47, 3));
    }
    void TearDown() override
    {
        MapTileView::setDefaultTileTemplate(QString());
        ScreenTest::TearDown();
    }

    SupportedLocationsScreen* openLoaded()
    {
        auto* screen = qobject_cast<SupportedLocationsScreen*>(open(SupportedLocationsScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && !screen->isLoading(); });
        return screen;
    }
    QStringList texts(const QString& name) const
    {
        QStringList shown;
        for (QLabel* label : navigator->currentPage()->findChildren<QLabel*>(name))
            shown.append(label->text());
        return shown;
    }
    static QList<int> ids(const JsonRecords& records)
    {
        QList<int> result;
        for (const Json& record : records)
            result.append(record["id"].get<int>());
        return result;
    }

    QTemporaryDir tiles;
};

TEST_F(SupportedLocationsScreenTest, NearestFirstOnTheListAndTheMap)
{
    SupportedLocationsScreen* screen = openLoaded();
    EXPECT_EQ(ids(screen->locations()), (QList<int>{2, 4, 1, 3})) << "the unplaced one last, 999,999 m";
    EXPECT_EQ(texts(QStringLiteral("distancePill")),
              (QStringList{test::arText("screens_supported_locations_screen.013", {{"count", "384"}}),
                           test::arText("screens_supported_locations_screen.014", {{"count", "2.9"}}),
                           test::arText("screens_supported_locations_screen.014", {{"count", "30.5"}})}));
    EXPECT_EQ(texts(QStringLiteral("distanceNote")).size(), 1);
    EXPECT_TRUE(fakes.geolocation->permissionRequests == 0) << "the screen never asks";
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("addLocationButton")));

    click(find<QPushButton>(QStringLiteral("mapChip")));
    waitUntil([&] { return screen->map() != nullptr; });
    MapTileView* map = screen->map();
    EXPECT_NEAR(map->zoom(), 12.2, 1e-9);
    EXPECT_NEAR(map->center().latitude, 31.5, 1e-9);
    ASSERT_EQ(map->markers().size(), 4) << "the device and three placed locations";
    EXPECT_EQ(map->markers().first().style, MapTileView::MarkerStyle::device);
    test::waitUntil([&] { return map->loadedTileCount() >= 4; });
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_map_ar"), QSize(1000, 1300));
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    drainEvents();
    waitUntil([&] { return screen->map() && screen->map()->loadedTileCount() >= 4; });
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_map_en"), QSize(1000, 1300));

    // A tap on the nearest merchant's marker opens its actions; the external search gets its point.
    map = screen->map();
    const MapTileView::Marker& near = map->markers()[1];
    QTest::mouseClick(map, Qt::LeftButton, {}, map->positionOf(near.latitude, near.longitude).toPoint());
    waitUntil([&] { return navigator->currentPage() != screen; });
    QWidget* actions = navigator->currentPage();
    test::saveScreenshot(window.get(), QStringLiteral("supported_locations_actions_en"));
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
    fakes.geolocation->permission = platform::LocationPermission::Denied;
    // A sub-user: a primary trader has the administrative workspace (the debt book).
    signIn(Json{{"id", 8}, {"username", "clerk"}, {"parentUserId", 7}});
    Json reply = dashboard(true);
    reply["locations"][0].erase("longitude");
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(reply));
    SupportedLocationsScreen* screen = openLoaded();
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
    ASSERT_TRUE(screen->map());
    EXPECT_NEAR(screen->map()->zoom(), 10.8, 1e-9);
    EXPECT_NEAR(screen->map()->center().latitude, 31.30, 1e-9);
    EXPECT_NEAR(screen->map()->center().longitude, 34.47, 1e-9) << "a missing longitude centres on 34.47";
    EXPECT_EQ(screen->map()->markers().size(), 2) << "no device marker, none for the unplaced";
}

TEST_F(SupportedLocationsScreenTest, AdministratorsNeverGetTheAddButtonAndAnEmptyListHasNoMap)
{
    signIn(Json{{"id", 1}, {"username", "admin"}, {"isAdmin", true}});
    Json reply = dashboard(true);
    reply["locations"] = Json::array();
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(reply));
    SupportedLocationsScreen* screen = openLoaded();
    EXPECT_FALSE(screen->showsAddButton());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("addLocationButton")));
    screen->setView(SupportedLocationsScreen::View::map);
    EXPECT_FALSE(screen->map());
    EXPECT_EQ(texts(QString()).count(test::arText("screens_supported_locations_screen.011")), 1);
}

TEST_F(SupportedLocationsScreenTest, AFailedLoadKeepsWhatWasShownAndASlowPositionIsDropped)
{
    SupportedLocationsScreen* screen = openLoaded();
    ASSERT_EQ(screen->locations().size(), 4);
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(Json{{"message", "down"}}, 500));
    const int before = screen->completedLoads();
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return screen->completedLoads() > before; });
    EXPECT_EQ(screen->locations().size(), 4);
    EXPECT_TRUE(dialogs.isEmpty()) << "no message";

    // A position that takes longer than its limit: the list comes without distances.
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json(dashboard()));
    fakes.geolocation->positionDelay = std::chrono::minutes(5);
    const int second = screen->completedLoads();
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return server->requestsTo("GET", "/supported-locations/dashboard").size() >= 3; });
    drainEvents();
    Clock::advance(SupportedLocationsScreen::positionLimit);
    waitUntil([&] { return screen->completedLoads() > second; });
    EXPECT_FALSE(screen->position());
    EXPECT_EQ(ids(screen->locations()), (QList<int>{1, 2, 3, 4}));
}

TEST_F(SupportedLocationsScreenTest, ThePickerMovesItsMarkerOnATapAndGivesThePointBack)
{
    struct Case {
        bool tap;
        bool confirm;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << c.tap << c.confirm);
        std::optional<std::optional<mercator::LatLon>> answer;
        auto* picker = new LocationPickerScreen(31.5, 34.47, [&](std::optional<mercator::LatLon> point) { answer = point; });
        navigator->pushPage(picker);
        drainEvents();
        MapTileView* map = picker->map();
        const QPointF target = QPointF(map->width() / 2.0, map->height() / 2.0) + QPointF(120, -60);
        const mercator::LatLon expected = map->coordinateAt(target);
        if (c.tap) {
            QTest::mouseClick(map, Qt::LeftButton, {}, target.toPoint());
            EXPECT_NEAR(map->center().latitude, 31.5, 1e-9) << "the map does not recentre";
            ASSERT_EQ(map->markers().size(), 1);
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
            continue;
        }
        ASSERT_TRUE(*answer);
        EXPECT_NEAR((*answer)->latitude, c.tap ? expected.latitude : 31.5, 1e-4);
        EXPECT_NEAR((*answer)->longitude, c.tap ? expected.longitude : 34.47, 1e-4);
    }
}

} // namespace
} // namespace pelvora
