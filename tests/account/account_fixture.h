#pragma once

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/client_error_report_service.h"
#include "app/core/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "tests/external_transfers/screen_support.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace pelvora::test {

// One fake service per suite, fresh platform fakes and the service reachable, per test.
class AccountTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AppTheme::applyLightTheme(*qApp);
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
        AppAlertService::resetForTesting();
        testonly::setApiBaseUrl(server->baseUrl().toString());
        server->clear();
        server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
        server->on("POST", "/app/client-error", FakeResponse::json(Json::object()));
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
        dialogs.install();
    }

    void TearDown() override
    {
        AppAlertService::clearTestHook();
        EXPECT_TRUE(waitUntil([] { return ApiService::detachedWorkInFlight() == 0; }));
        EXPECT_TRUE(waitUntil([] { return !ConnectivityService::instance().isProbing(); }));
        drainEvents();
        Clock::reset();
        testonly::setApiBaseUrl(QString());
        SessionStore::resetMemoryForTesting();
    }

    void signIn(Json user)
    {
        Json payload{{"token", "token-1"}, {"user", std::move(user)}};
        ASSERT_TRUE(await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())));
    }

    static inline FakeService* server = nullptr;
    FakePlatform fakes;
    DialogRecorder dialogs;
};

} // namespace pelvora::test
