#pragma once

#include "app/api/api_service.h"
#include "app/api/time_limits.h"
#include "app/auth/session_store.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/core/client_error_report_service.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace pelvora::test {

// One fake service per test suite (a fresh one per test would cost each test the fake's
// keep-alive wait), fresh platform fakes and an empty session per test. The time limits of the
// service calls are cut to a fiftieth, so "12 s" is 240 ms here.
class ServiceTest : public ::testing::Test {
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
        ApiService::clearNotificationSummaryCache();
        ApiService::replaceCachedAuthSettings(std::nullopt);
        testonly::setApiBaseUrl(server->baseUrl().toString());
        // Limits a tenth of their length: a test that waits one out stays short, while a busy
        // machine still answers every other call well inside them (at a fiftieth, a sign-in
        // answer took longer than its 200 ms).
        TimeLimits::setScaleForTesting(0.1);
        server->clear();
        server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
    }

    void TearDown() override
    {
        // Let detached work (rotations, reports) finish against this test's fakes.
        EXPECT_TRUE(detachedWorkDone());
        Clock::reset();
        TimeLimits::setScaleForTesting(1.0);
        testonly::setApiBaseUrl(QString());
        SessionStore::resetMemoryForTesting();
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

    static inline FakeService* server = nullptr;
    FakePlatform fakes;
};

} // namespace pelvora::test
