#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/platform/geolocation.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelvora {

class AppLocalizer;

// Readers of a merchant location record as the service sends it.
namespace supported_location {

constexpr double fallbackLatitude = 31.5;
constexpr double fallbackLongitude = 34.47;
// Where a location without coordinates sorts when the list is ordered by distance.
constexpr double unknownDistance = 999999;

// The value's textual form; a missing key gives empty.
QString textOf(const Json& location, const char* key);
// Only a JSON number counts as a coordinate.
std::optional<double> coordinate(const Json& location, const char* key);
bool hasCoordinates(const Json& location);
std::optional<double> distance(const Json& location);

// The public name: "publicDisplayName", else "title", else the generic branch name.
QString publicName(const Json& location, const AppLocalizer& localizer);
// "title", else the generic branch name.
QString title(const Json& location, const AppLocalizer& localizer);

// With a position: "dist" on every location with both coordinates, then ascending by it (a
// location without one counting as 999,999 m; stable, no second key). Without one: unchanged.
JsonRecords orderedByDistance(JsonRecords locations, const std::optional<platform::Position>& position);

// "350 m" below 1,000 m (whole metres, halves away from zero), else "1.2 km" (one decimal).
QString distanceText(double metres, const AppLocalizer& localizer);

// The external map search for the location's point; nothing without both coordinates. The
// launcher's answer changes nothing.
QCoro::Task<void> openMapSearch(Json location);

enum class Status { pending, approved, rejected };
// A missing or unknown status is pending.
Status status(const Json& location);

} // namespace supported_location

} // namespace pelvora
