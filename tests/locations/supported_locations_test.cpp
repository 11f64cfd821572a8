/*
 * Checks the text, ordering, naming and map projection helpers for supported locations. The cases
 * call plain functions with literal records and compare the results, so they need no fixture,
 * event loop or network. Distance and name texts are read through two constant localizers, while
 * the projection cases work on numbers alone. No case depends on another having run.
 */
#include "app/locations/map_tile_view.h"
#include "app/locations/supported_locations.h"
#include "app/core/app_localizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelvora {
namespace {

using namespace supported_location;

const AppLocalizer kEnglish{QLocale(QLocale::English)};
const AppLocalizer kArabic{QLocale(QLocale::Arabic)};

TEST(SupportedLocationsTest, DistanceTextsRoundAtTheirUnit)
{
    struct Case {
        double metres;
        const char* english;
        const char* arabic;
    };
    // The unit is chosen from the unrounded metres: 999.6 is below 1000, so it stays in metres and
    // reads "1000 m", while 1000 itself reads "1.0 km". Halves round up, as 350.5 gives 351 and
    // 15.25 km gives 15.3. Arabic keeps the same digits and decimal point and changes only the
    // unit.
    const Case cases[] = {
        {350.4, "350 m", "350 م"},
        {350.5, "351 m", "351 م"},
        {999.6, "1000 m", "1000 م"},
        {1000, "1.0 km", "1.0 كم"},
        {1234, "1.2 km", "1.2 كم"},
        {15250, "15.3 km", "15.3 كم"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(distanceText(c.metres, kEnglish), QString::fromUtf8(c.english));
        EXPECT_EQ(distanceText(c.metres, kArabic), QString::fromUtf8(c.arabic));
    }
}

TEST(SupportedLocationsTest, OrdersByDistanceWithUnplacedLocationsAt999999Metres)
{
    platform::Position here;
    here.latitude = 31.5;
    here.longitude = 34.47;
    // About 1,500 km, 11 km and 1.1 km north of the device; one without a usable coordinate.
    const JsonRecords service{
        Json{{"id", 1}, {"latitude", 45.0}, {"longitude", 34.47}},
        Json{{"id", 2}, {"latitude", "31.6"}, {"longitude", 34.47}},
        Json{{"id", 3}, {"latitude", 31.6}, {"longitude", 34.47}},
        Json{{"id", 4}, {"latitude", 31.51}, {"longitude", 34.47}},
    };
    const JsonRecords ordered = orderedByDistance(service, here);
    QList<int> ids;
    for (const Json& location : ordered)
        ids.append(location["id"].get<int>());
    EXPECT_EQ(ids, (QList<int>{4, 3, 2, 1}));
    EXPECT_NEAR(ordered[0]["dist"].get<double>(), 1113.2, 0.1) << "haversine on 6,378,137 m";
    EXPECT_FALSE(ordered[2].contains("dist")) << "a text coordinate is no coordinate";

    const JsonRecords unordered = orderedByDistance(service, std::nullopt);
    EXPECT_EQ(unordered, service) << "service order, no distances";
}

TEST(SupportedLocationsTest, TheNamesFallBackInOrder)
{
    EXPECT_EQ(publicName(Json{{"publicDisplayName", "Shop A"}, {"title", "Inner"}}, kEnglish), QStringLiteral("Shop A"));
    EXPECT_EQ(publicName(Json{{"title", "Inner"}}, kEnglish), QStringLiteral("Inner"));
    // With neither name present the text comes from the fallback, so a caller never shows an empty
    // title.
    EXPECT_EQ(publicName(Json::object(), kEnglish), QStringLiteral("pelvora branch"));
    EXPECT_EQ(status(Json::object()), Status::pending);
    EXPECT_EQ(status(Json{{"status", "rejected"}}), Status::rejected);
}

TEST(MercatorTest, ProjectionRoundTripsAtFractionalZooms)
{
    struct Case {
        double latitude;
        double longitude;
        double zoom;
    };
    // The cases cover a fractional zoom, the origin, the southern hemisphere and a point close to
    // both the latitude limit and the antimeridian.
    const Case cases[] = {{31.5, 34.47, 10.8}, {0, 0, 0}, {-33.86, 151.2, 13}, {85, -179.99, 19}, {48.85, 2.35, 12.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const mercator::LatLon back = mercator::fromWorld(mercator::toWorld(c.latitude, c.longitude, c.zoom), c.zoom);
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    }
    // Known tile corners: the world's centre, and the tile of zoom 1 that holds the north-east.
    EXPECT_EQ(mercator::toWorld(0, 0, 0), QPointF(128, 128));
    // The world is 256 * 2^zoom pixels wide, so zoom 1 spans 512; x grows eastward and y grows
    // southward from the top edge, which puts this corner at (512, 0).
    const QPointF northEast = mercator::toWorld(mercator::maxLatitude, 180, 1);
    EXPECT_NEAR(northEast.x(), 512, 1e-6);
    EXPECT_NEAR(northEast.y(), 0, 1e-3);
    EXPECT_EQ(MapTileView::tileUrl(QStringLiteral("https://t.example/{z}/{x}/{y}.png"), 12, 2439, 1657),
              QStringLiteral("https://t.example/12/2439/1657.png"));
}

} // namespace
} // namespace pelvora
