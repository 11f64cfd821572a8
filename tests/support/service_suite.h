#pragma once

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

namespace pelvora::test {

// One fake service per suite; per test fresh platform fakes, no session, no alerts and the service
// reachable. Suites add their own answers after calling SetUp, and their own clean-up before
// calling TearDown.
class ServiceSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new FakeService();
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        fakes = installFakePlatform();
        SessionStore::resetMemoryForTesting();
        ClientErrorReportService::resetForTesting();
        ConnectivityService::instance().resetForTesting();
        AlertHost::resetForTesting();
        testonly::setApiBaseUrl(server->baseUrl().toString());
        server->clear();
        server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
    }

    void TearDown() override
    {
        // What the test left running ends against its own fakes.
        EXPECT_TRUE(waitUntil([] { return ApiService::detachedWorkInFlight() == 0; }));
        EXPECT_TRUE(waitUntil([] { return !ConnectivityService::instance().isProbing(); }));
        drainEvents();
        Clock::reset();
        testonly::setApiBaseUrl(QString());
        SessionStore::resetMemoryForTesting();
    }

    // A stored session, as a sign-in leaves it.
    static void signInAs(Json user)
    {
        Json payload{{"token", "token-1"}, {"user", std::move(user)}};
        ASSERT_TRUE(await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())));
    }

    static inline FakeService* server = nullptr;
    FakePlatform fakes;
};

} // namespace pelvora::test
