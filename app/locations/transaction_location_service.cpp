/*
 * Reads the device position and, for a caller that wants it as data, packs it into a JSON map. The
 * public entry points differ in two choices: bare position or map, and whether the platform may be
 * asked for permission. They forward to capture and position, and capture itself goes through
 * position, so the checks of service and permission stand in one place. Nothing is kept between
 * calls.
 */
#include "app/locations/transaction_location_service.h"

#include "app/base/clock.h"
#include "app/platform/platform.h"

namespace pelvora {

using platform::LocationPermission;
using platform::Position;

QCoro::Task<std::optional<Position>> TransactionLocationService::position(bool mayAsk)
{
    try {
        platform::Geolocation& geolocation = platform::Platform::geolocation();
        if (!co_await geolocation.isLocationServiceEnabled())
            co_return std::nullopt;
        LocationPermission permission = co_await geolocation.checkPermission();
        // Denied for good is never asked again; undecided is asked once per call.
        if (mayAsk && permission == LocationPermission::Denied)
            permission = co_await geolocation.requestPermission();
        if (permission == LocationPermission::Denied || permission == LocationPermission::DeniedForever)
            co_return std::nullopt;
        // Awaited inside the try: an exception thrown while the fix is being read surfaces here
        // and becomes nullopt instead of reaching the caller.
        co_return co_await geolocation.currentPosition(std::nullopt);
    } catch (...) {
        // A position is an addition to the operation, never a reason for it to fail.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<TransactionLocation>> TransactionLocationService::capture(bool mayAsk)
{
    try {
        const std::optional<Position> fix = co_await position(mayAsk);
        if (!fix)
            co_return std::nullopt;
        TransactionLocation location = Json::object();
        location["latitude"] = fix->latitude;
        location["longitude"] = fix->longitude;
        location["accuracy"] = fix->accuracy;
        // The time is taken from Clock once the fix has arrived, not from the fix itself.
        location["capturedAt"] = isoLocal(Clock::now());
        location["source"] = "device_gps";
        co_return location;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<TransactionLocation>> TransactionLocationService::captureCurrentLocation()
{
    return capture(true);
}

QCoro::Task<std::optional<TransactionLocation>> TransactionLocationService::captureCurrentLocationIfPermitted()
{
    return capture(false);
}

QCoro::Task<std::optional<Position>> TransactionLocationService::currentPosition() { return position(true); }

QCoro::Task<std::optional<Position>> TransactionLocationService::currentPositionIfPermitted()
{
    return position(false);
}

} // namespace pelvora
