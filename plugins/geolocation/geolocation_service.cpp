/*
 * Turns Qt Positioning's signals into coroutine results. The position source is made on first
 * need, then cached and shared by later calls, and its mere presence decides the permission.
 * currentPosition() connects a PositionAnswer to the source, requests one update and suspends; the
 * first position, error, destruction or timer expiry fills the shared state and queues the
 * resumption. The result is then checked and converted, and a request that fails gives nullopt.
 */
#include "plugins/geolocation/geolocation_service.h"

#include <QCoreApplication>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <limits>
#include <utility>

namespace pelvora::plugins {
namespace {

// The answer to one requestUpdate(): a position, an error, the source going away, or (as a last
// resort against a source that never answers) our own limit. Listens from construction, so an
// answer given inside requestUpdate() itself is not lost. The resumption is posted so the coroutine
// never runs inside the source's signal.
class PositionAnswer {
public:
    PositionAnswer(QGeoPositionInfoSource* source, std::optional<std::chrono::milliseconds> limit)
        : state(std::make_shared<State>())
    {
        // The connections hold the shared state, not this awaiter, which may be moved.
        std::weak_ptr<State> weak = state;
        state->connections[0] = QObject::connect(source, &QGeoPositionInfoSource::positionUpdated,
                                                 [weak](const QGeoPositionInfo& info) { finish(weak, info); });
        state->connections[1] = QObject::connect(source, &QGeoPositionInfoSource::errorOccurred,
                                                 [weak](QGeoPositionInfoSource::Error) { finish(weak, {}); });
        state->connections[2] = QObject::connect(source, &QObject::destroyed, [weak] { finish(weak, {}); });
        if (limit) {
            state->fallback.setSingleShot(true);
            // One second more than the caller's limit, so the source can report its own timeout
            // first: a limit of 5000 ms fires here at 6000 ms. Without a limit no timer runs, and
            // the wait lasts until the source signals.
            state->fallback.setInterval(*limit + std::chrono::seconds(1));
            state->connections[3] = QObject::connect(&state->fallback, &QTimer::timeout,
                                                     [weak] { finish(weak, {}); });
            state->fallback.start();
        }
    }

    // True when the answer came inside requestUpdate(); the coroutine then goes on without
    // suspending, and no resumption was posted.
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    std::optional<QGeoPositionInfo> await_resume() const { return state->answer; }

private:
    struct State {
        QMetaObject::Connection connections[4];
        QTimer fallback;
        std::coroutine_handle<> waiter;
        std::optional<QGeoPositionInfo> answer;
        // Kept apart from the answer, because an error also ends the wait and leaves the answer
        // empty.
        bool done = false;
        void disconnectAll()
        {
            for (auto& connection : connections)
                QObject::disconnect(connection);
        }
        ~State() { disconnectAll(); }
    };

    static void finish(const std::weak_ptr<State>& weak, std::optional<QGeoPositionInfo> info)
    {
        // The lock keeps the state alive to the end of this function. A state already gone or done
        // is left alone, so the first answer wins and the coroutine is resumed at most once.
        auto state = weak.lock();
        if (!state || state->done)
            return;
        state->disconnectAll();
        state->fallback.stop();
        state->answer = std::move(info);
        state->done = true;
        if (auto handle = std::exchange(state->waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
    }

    std::shared_ptr<State> state;
};

// An attribute the source did not report becomes 0.0, so a zero in the result can mean unknown as
// well as measured.
double attributeOr(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute)
{
    return info.hasAttribute(attribute) ? info.attribute(attribute) : 0.0;
}

platform::Position toPosition(const QGeoPositionInfo& info)
{
    platform::Position position;
    const QGeoCoordinate coordinate = info.coordinate();
    position.latitude = coordinate.latitude();
    position.longitude = coordinate.longitude();
    // A two-dimensional fix has no altitude; the field then keeps its default.
    if (coordinate.type() == QGeoCoordinate::Coordinate3D)
        position.altitude = coordinate.altitude();
    position.accuracy = attributeOr(info, QGeoPositionInfo::HorizontalAccuracy);
    position.heading = attributeOr(info, QGeoPositionInfo::Direction);
    position.speed = attributeOr(info, QGeoPositionInfo::GroundSpeed);
    position.timestamp = info.timestamp();
    return position;
}

} // namespace

GeolocationService::GeolocationService()
    : GeolocationService([](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); })
{
}

GeolocationService::GeolocationService(SourceFactory sourceFactory)
    : factory(std::move(sourceFactory)), owner(std::make_unique<QObject>())
{
}

// Defined here because the header only forward-declares QObject. Destroying the owner deletes a
// source parented to it, whose destroyed signal ends a pending wait with no position.
GeolocationService::~GeolocationService() = default;

// Made on first use; tried again while there is none, as a position service may start later.
QGeoPositionInfoSource* GeolocationService::source()
{
    // An empty factory counts as having no source instead of throwing when called.
    if (!cached && factory)
        cached = factory(owner.get());
    return cached;
}

platform::LocationPermission GeolocationService::permission()
{
    // Even a plain permission check may create the source.
    return source() ? platform::LocationPermission::WhileInUse : platform::LocationPermission::DeniedForever;
}

QCoro::Task<bool> GeolocationService::isLocationServiceEnabled()
{
    QGeoPositionInfoSource* positions = source();
    if (!positions)
        co_return false;
    if (positions->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods)
        co_return false;
    // Other errors, such as an update that timed out, concern a single request and still count as
    // enabled.
    const auto error = positions->error();
    co_return error != QGeoPositionInfoSource::AccessError && error != QGeoPositionInfoSource::ClosedError;
}

QCoro::Task<platform::LocationPermission> GeolocationService::checkPermission() { co_return permission(); }

// There is nobody to prompt, so a request gives the same answer as a check.
QCoro::Task<platform::LocationPermission> GeolocationService::requestPermission() { co_return permission(); }

QCoro::Task<std::optional<platform::Position>> GeolocationService::currentPosition(
    std::optional<std::chrono::milliseconds> timeout)
{
    QGeoPositionInfoSource* positions = source();
    if (!positions)
        co_return std::nullopt;
    // The most precise methods the source has; desktops rarely offer more than one.
    positions->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    // requestUpdate() takes an int: 3000000000 ms is cut to 2147483647. No limit, or a negative
    // one, ends up as 0, which lets the source use its own default timeout.
    const int limit = timeout ? static_cast<int>(std::min<long long>(timeout->count(), std::numeric_limits<int>::max()))
                              : 0;
    PositionAnswer answer(positions, timeout);
    positions->requestUpdate(std::max(limit, 0));
    // Nothing after this line touches the service or the source, so either may be gone by the time
    // the coroutine resumes.
    const std::optional<QGeoPositionInfo> info = co_await answer;
    if (!info || !info->isValid() || !info->coordinate().isValid())
        co_return std::nullopt;
    co_return toPosition(*info);
}

} // namespace pelvora::plugins
