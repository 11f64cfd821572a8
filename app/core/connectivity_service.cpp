/*
 * Sends a request to the service, one at a time, and turns its outcome into one process-wide flag.
 * The timer and direct callers both end in checkNow(), which sends nothing while a probe is
 * running or was started a moment ago. Outcomes go through setOnline(), so listeners hear of
 * changes and not of each probe.
 */
#include "app/core/connectivity_service.h"

#include "app/api/http_client.h"
#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/base/async.h"
#include "app/base/clock.h"

namespace pelvora {

ConnectivityService& ConnectivityService::instance()
{
    static ConnectivityService* shared = new ConnectivityService();
    return *shared;
}

ConnectivityService::ConnectivityService()
{
    connect(&timer, &QTimer::timeout, this, [this] { checkDetached(); });
}

void ConnectivityService::setOnline(bool value)
{
    if (online == value)
        return;
    online = value;
    emit isOnlineChanged(value);
}

QCoro::Task<bool> ConnectivityService::checkNow()
{
    // No suspension lies between this test and setting the flag, so a second caller on the same
    // thread finds the probe running.
    if (probing)
        co_return online;
    const TimePoint now = Clock::now();
    // Measured from the probe's start: with a 1 s interval, the ticks 1, 2 and 3 s after a probe
    // send nothing.
    if (lastProbeStartedAt && now - *lastProbeStartedAt < std::chrono::seconds(4))
        co_return online;
    probing = true;
    lastProbeStartedAt = now;

    std::optional<int> status;
    try {
        const HttpResponse response = co_await withTimeout(
            NetworkClientService::client().get(AppConfig::apiUri(QStringLiteral("health")), HttpHeaders()),
            TimeLimits::reachabilityProbe());
        status = response.statusCode;
    } catch (...) {
        // No answer at all: a failure, a time-out.
    }
    probing = false;
    if (status) {
        // Any answer of the service, 4xx included, means it is reachable.
        const bool reachable = *status < 500;
        if (reachable)
            consecutiveErrors = 0;
        setOnline(reachable);
        co_return reachable;
    }
    ++consecutiveErrors;
    // The first failure answers false to the caller while isOnline() still says true; one lost
    // request does not flip the flag.
    if (online && consecutiveErrors >= 2)
        setOnline(false);
    co_return false;
}

QCoro::Task<void> ConnectivityService::checkDetached()
{
    try {
        co_await checkNow();
    } catch (...) {
    }
}

void ConnectivityService::startMonitoring(std::chrono::milliseconds interval)
{
    if (monitoring)
        return;
    monitoring = true;
    checkDetached();
    timer.start(interval);
}

void ConnectivityService::resetForTesting()
{
    timer.stop();
    online = true;
    probing = false;
    monitoring = false;
    lastProbeStartedAt.reset();
    consecutiveErrors = 0;
}

} // namespace pelvora
