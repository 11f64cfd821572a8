#pragma once

#include "app/base/clock.h"
#include "app/services/connectivity_service.h"

#include "support/async.h"
#include "support/fake_service.h"

#include <chrono>

namespace pelvora::test {

// The service going away (`online` false) or coming back, as the connectivity probe finds it: the
// health check answers so, and a probe runs once the probes' spacing has passed on the clock.
inline void probeConnectivity(FakeService& service, bool online)
{
    service.on("GET", QStringLiteral("/health"),
               online ? FakeResponse::json(Json{{"ok", true}}) : FakeResponse::json(Json::object(), 503));
    Clock::advance(std::chrono::seconds(5));
    await(ConnectivityService::instance().checkNow());
}

} // namespace pelvora::test
