#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <cmath>
#include <optional>

namespace pelvora::platform {

enum class LocationPermission {
    Denied,            // not granted; the user may still be asked
    DeniedForever,     // not granted, and asking again shows nothing
    WhileInUse,
    Always,
    UnableToDetermine,
};

// A position fix as the platform reports it.
struct Position {
    double latitude = 0;          // decimal degrees
    double longitude = 0;         // decimal degrees
    double accuracy = 0;          // horizontal accuracy in metres; 0 when unknown
    std::optional<double> altitude; // metres
    double heading = 0;           // degrees; 0 when unknown
    double speed = 0;             // metres per second; 0 when unknown
    QDateTime timestamp;          // the platform's time of the fix
};

// The device position. No source, no permission or no fix is never an error: it is no position.
class Geolocation {
public:
    virtual ~Geolocation() = default;

    // Whether a position source is switched on and usable.
    virtual QCoro::Task<bool> isLocationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    // Asks the user where the platform can; gives the state after asking.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // One current fix at high accuracy. `timeout` limits the wait; std::nullopt leaves the limit to
    // the platform. Gives std::nullopt on time-out, without a source, or when the fix fails.
    virtual QCoro::Task<std::optional<Position>> currentPosition(
        std::optional<std::chrono::milliseconds> timeout) = 0;

    // Great-circle distance in metres (haversine on a sphere of radius 6,378,137 m).
    static double distanceBetween(double startLatitude, double startLongitude, double endLatitude,
                                  double endLongitude)
    {
        constexpr double earthRadius = 6378137.0;
        constexpr double toRadians = 3.14159265358979323846 / 180.0;
        const double dLat = (endLatitude - startLatitude) * toRadians;
        const double dLon = (endLongitude - startLongitude) * toRadians;
        const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
            + std::cos(startLatitude * toRadians) * std::cos(endLatitude * toRadians)
                * std::sin(dLon / 2) * std::sin(dLon / 2);
        return earthRadius * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    }
};

} // namespace pelvora::platform
