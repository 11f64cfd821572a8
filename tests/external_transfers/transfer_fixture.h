#pragma once

#include "app/api/api_service.h"
#include "app/api/time_limits.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/client_error_report_service.h"
#include "app/core/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace pelvora::test {

// One fake service per suite, fresh platform fakes, a signed-in merchant (id 7) and the service
// reachable, per test.
class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The screens are tested on the application's theme, as the program shows them.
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
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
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

    void signIn(Json user = Json{{"id", 7}, {"username", "merchant"}, {"name", "Sami"}})
    {
        Json payload{{"token", "token-1"}, {"user", std::move(user)}};
        ASSERT_TRUE(await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())));
    }

    // The stored queue of an account, decoded; null when the key is absent.
    Json storedQueue(const QString& accountId) const
    {
        const QString key = ExternalTransferOfflineService::queueKey(accountId);
        if (!fakes.secureStorage->entries.contains(key))
            return nullptr;
        return json::parse(fakes.secureStorage->entries.value(key).toUtf8()).value_or(Json("not json"));
    }

    static inline FakeService* server = nullptr;
    FakePlatform fakes;
};

} // namespace pelvora::test
