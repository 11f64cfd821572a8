#pragma once

#include "app/api/http_client.h"
#include "app/auth/local_security_service.h"
#include "app/auth/session_store.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/shell/app_lifecycle_shell.h"
#include "app/core/foundation_testing.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/app_route_observer.h"
#include "app/shell/launch_decision.h"
#include "app/services/error_hooks.h"
#include "app/shell/launch_decision.h"
#include "app/services/navigator.h"
#include "app/shell/route_table.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

namespace pelvora::test {

// A fresh process for the shell: fake platform (push failing its start, as on this desktop), the
// fake service answering the start-up calls, and every shell state back to its start.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = installFakePlatform();
        // Work a test left running (a decision past its cap) may still reach its fakes.
        static QList<FakePlatform> kept;
        kept.append(fakes);
        fakes.pushMessaging->initError = QStringLiteral("push messaging has no native side here");
        SessionStore::resetMemoryForTesting();
        resetLocalSecurityStateForTests();
        ConnectivityService::instance().resetForTesting();
        RealtimeNotificationService::resetForTesting();
        OfflineSessionService::setOfflineMode(false);
        AppRouteObserver::instance().resetForTesting();
        testonly::resetAppVersionService();
        testonly::resetAppLocaleService();
        Clock::reset();
        service.on("GET", QStringLiteral("/app/auth-settings"), FakeResponse::json(Json{{"auth", Json::object()}}));
        service.on("GET", QStringLiteral("/health"), FakeResponse::json(Json{{"ok", true}}));
        service.start();
        testonly::setApiBaseUrl(service.baseUrl().toString());
    }

    void TearDown() override
    {
        AppAlertService::setNavigator(nullptr);
        AppRouteObserver::instance().resetForTesting();
        OfflineSessionService::setOfflineMode(false);
        ErrorHooks::resetReporter();
        Clock::reset();
        // A live decision left past its cap goes on to probe and refresh: it ends against this
        // test's fakes, not the next test's.
        EXPECT_TRUE(waitUntil([] { return LaunchDecider::liveDecisionsRunning() == 0; }));
        // A probe still running would turn the next test's connectivity back on when it ends. A
        // change of the application's state the test's windows queued (a resume starts a probe of
        // its own) runs and ends here too, against this test's fakes.
        const auto quiet = [] {
            return !ConnectivityService::instance().isProbing() && AppLifecycleObserver::workRunning() == 0;
        };
        EXPECT_TRUE(waitUntil(quiet));
        drainEvents();
        EXPECT_TRUE(waitUntil(quiet));
        // An answer still on its way (a refresh of the user the resume asked for) ends here: a late
        // one would put this test's user in the next test's session.
        const auto answered = [] {
            for (const QNetworkReply* reply : NetworkClientService::manager().findChildren<QNetworkReply*>())
                if (reply->isRunning())
                    return false;
            return true;
        };
        if (!answered()) {
            waitUntil(answered);
            drainEvents();
        }
        testonly::setApiBaseUrl(QString());
    }

    static Json user(Json permissions = Json::object(), Json extra = Json::object())
    {
        Json value{{"id", 42}, {"username", "cashier"}, {"role", "merchant"}, {"permissions", std::move(permissions)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            value[it.key()] = it.value();
        return value;
    }

    // A stored session; without a user map when `user` is none.
    void signIn(const std::optional<Json>& stored = user())
    {
        fakes.secureStorage->entries.insert(SessionStore::kTokenKey, QStringLiteral("token-1"));
        if (stored)
            fakes.secureStorage->entries.insert(SessionStore::kUserKey, QString::fromStdString(json::compact(*stored)));
        service.on("GET", QStringLiteral("/auth/me"), FakeResponse::json(Json{{"user", stored.value_or(user())}}));
    }

    void onboardingSeen() { fakes.preferences->setBool(LaunchDecider::onboardingSeenKey, true); }

    // An offline workspace on this device for the user 42.
    void storeOfflineWorkspace()
    {
        await(OfflineCardService().enqueueUnknownCardLookup(QStringLiteral("42"), QStringLiteral("1234567812345678")));
    }

    // A PIN, with the last unlock just now (no relock due).
    void setPin(bool trusted)
    {
        await(LocalSecurityService::savePin(QStringLiteral("1234")));
        if (trusted)
            await(LocalSecurityService::markDeviceTrusted(QStringLiteral("cashier")));
        await(LocalSecurityService::markLocalUnlockCompleted());
    }

    FakePlatform fakes;
    FakeService service;
};

// A navigator whose routes are test labels inside the real guards, named as asked.
inline void useGuardedLabels(Navigator& navigator)
{
    navigator.setRouteBuilder([](const QString& name, const QVariantMap& arguments) {
        auto* page = RouteTable::guardedPage(name, arguments, [name](const QVariantMap&) -> QWidget* {
            auto* label = new QLabel(name);
            label->setObjectName(QStringLiteral("screen:") + name);
            return label;
        });
        return Navigator::BuiltRoute{name, page};
    });
}

// The screen a guarded page shows, following the guards' content.
template <typename T = QWidget>
T* screenOf(QWidget* page, const QString& name)
{
    return page ? page->findChild<T*>(name) : nullptr;
}

} // namespace pelvora::test
