#pragma once

#include "app/platform/geolocation.h"

#include <functional>
#include <memory>

class QGeoPositionInfoSource;
class QObject;

namespace pelvora::plugins {

// The device position through Qt Positioning. The desktop has no per-application location
// permission: permission counts as granted while a position source exists. No source means no
// position, never an error.
class GeolocationService : public platform::Geolocation {
public:
    // Makes the position source (owned by the given parent); may give nullptr.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    GeolocationService();
    explicit GeolocationService(SourceFactory factory);
    ~GeolocationService() override;

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<platform::LocationPermission> checkPermission() override;
    QCoro::Task<platform::LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<platform::Position>> currentPosition(
        std::optional<std::chrono::milliseconds> timeout) override;

private:
    QGeoPositionInfoSource* source();
    platform::LocationPermission permission();

    SourceFactory factory;
    std::unique_ptr<QObject> owner;
    QGeoPositionInfoSource* cached = nullptr;
};

} // namespace pelvora::plugins
