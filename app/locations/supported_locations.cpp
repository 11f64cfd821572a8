/*
 * Reads merchant location records held as JSON and turns them into what pages show: names,
 * coordinates, distances and a status. orderedByDistance() writes "dist" into the records, and
 * distance() reads it back, first for the sort and later for display. Absent values come back as
 * empty text, no value or a default, so callers need not test for keys first.
 */
#include "app/locations/supported_locations.h"

#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/locations/map_settings.h"
#include "app/platform/platform.h"

#include <algorithm>
#include <cmath>

namespace pelvora::supported_location {

QString textOf(const Json& location, const char* key)
{
    return json::qtext(json::find(location, key)).value_or(QString());
}

std::optional<double> coordinate(const Json& location, const char* key)
{
    const Json* value = json::find(location, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

bool hasCoordinates(const Json& location)
{
    return coordinate(location, "latitude") && coordinate(location, "longitude");
}

std::optional<double> distance(const Json& location) { return coordinate(location, "dist"); }

QString title(const Json& location, const AppLocalizer& localizer)
{
    const QString value = textOf(location, "title");
    return value.isEmpty() ? localizer.tr(QStringLiteral("screens_supported_locations_screen.008")) : value;
}

QString publicName(const Json& location, const AppLocalizer& localizer)
{
    const QString value = textOf(location, "publicDisplayName");
    return value.isEmpty() ? title(location, localizer) : value;
}

JsonRecords orderedByDistance(JsonRecords locations, const std::optional<platform::Position>& position)
{
    // Without a position the list keeps the order it came in.
    if (!position)
        return locations;
    for (Json& location : locations) {
        const auto latitude = coordinate(location, "latitude");
        const auto longitude = coordinate(location, "longitude");
        if (latitude && longitude && location.is_object())
            location["dist"] = platform::Geolocation::distanceBetween(position->latitude, position->longitude,
                                                                      *latitude, *longitude);
    }
    // Distances of 500, none and 120 come out as 120, 500, none. Being stable, the sort leaves
    // records without a distance in their incoming order among themselves.
    std::stable_sort(locations.begin(), locations.end(), [](const Json& a, const Json& b) {
        return distance(a).value_or(unknownDistance) < distance(b).value_or(unknownDistance);
    });
    return locations;
}

QString distanceText(double metres, const AppLocalizer& localizer)
{
    // The unit is chosen from the unrounded value: 350 takes the metre text as 350, and 1240 takes
    // the kilometre text as 1.2.
    if (metres < 1000)
        return localizer.tr(QStringLiteral("screens_supported_locations_screen.013"),
                            {{QStringLiteral("count"), QString::fromStdString(fixedDecimals(metres, 0))}});
    return localizer.tr(QStringLiteral("screens_supported_locations_screen.014"),
                        {{QStringLiteral("count"), QString::fromStdString(fixedDecimals(metres / 1000, 1))}});
}

Status status(const Json& location)
{
    const QString value = textOf(location, "status");
    if (value == QLatin1String("approved"))
        return Status::approved;
    if (value == QLatin1String("rejected"))
        return Status::rejected;
    return Status::pending;
}

QCoro::Task<void> openMapSearch(Json location)
{
    const Json* latitude = json::find(location, "latitude");
    const Json* longitude = json::find(location, "longitude");
    // The values go to the search in their textual form without passing through coordinate(), so
    // its numbers-only rule does not apply here.
    if (!json::hasValue(latitude) || !json::hasValue(longitude))
        co_return;
    co_await platform::Platform::urlLauncher().openExternal(
        map_settings::searchUrl(json::qtext(*latitude), json::qtext(*longitude)));
}

} // namespace pelvora::supported_location
