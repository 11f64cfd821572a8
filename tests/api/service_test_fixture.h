#pragma once

#include "app/api/api_service.h"
#include "app/api/time_limits.h"
#include "app/auth/session_store.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/services/client_error_report_service.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/service_suite.h"
#include "tests/support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace pelvora::test {

// The service suite (one fake service per suite: a fresh one per test would cost each test the
// fake's keep-alive wait), with the service calls' time limits cut to a tenth.
class ServiceTest : public ServiceSuite {
protected:
    void SetUp() override
    {
        ServiceSuite::SetUp();
        ApiService::clearNotificationSummaryCache();
        ApiService::replaceCachedAuthSettings(std::nullopt);
        // Limits a tenth of their length: a test that waits one out stays short, while a busy
        // machine still answers every other call well inside them (at a fiftieth, a sign-in
        // answer took longer than its 200 ms).
        TimeLimits::setScaleForTesting(0.1);
    }

    void TearDown() override
    {
        // Detached work (rotations, reports) finishes against this test's fakes.
        ServiceSuite::TearDown();
        TimeLimits::setScaleForTesting(1.0);
    }

    // A stored session, as a sign-in leaves it.
    void signIn(const QString& token, Json user = Json{{"id", 1}, {"username", "sam"}},
                std::optional<QString> refreshToken = std::nullopt)
    {
        Json payload = Json::object();
        payload["token"] = token.toStdString();
        payload["user"] = std::move(user);
        if (refreshToken)
            payload["refreshToken"] = refreshToken->toStdString();
        ASSERT_TRUE(await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())));
    }

    // True once every token rotation and failure report that an answer started has ended.
    static bool detachedWorkDone() { return test::waitUntil([] { return ApiService::detachedWorkInFlight() == 0; }); }

    // The failure reports sent so far, once those that answers started have been sent.
    QList<FakeRequest> reports()
    {
        EXPECT_TRUE(detachedWorkDone());
        return server->requestsTo("POST", "/app/report-crash");
    }

};

} // namespace pelvora::test
