/*
 * Gives the transfer tests their common base on top of the service suite, with a ready merchant
 * and a view into the stored queue. Nobody is signed in until a test calls signIn.
 */
#pragma once

#include "app/api/api_service.h"
#include "app/api/time_limits.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/service_suite.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace pelvora::test {

// The service suite, with a signed-in merchant (id 7) at hand.
class TransferTest : public ServiceSuite {
protected:
    void TearDown() override
    {
        // The hook goes first, so that nothing the suite closes afterwards calls into a recorder.
        AlertHost::clearTestHook();
        ServiceSuite::TearDown();
    }

    void signIn(Json user = Json{{"id", 7}, {"username", "merchant"}, {"name", "Sami"}})
    {
        signInAs(std::move(user));
    }

    // The stored queue of an account, decoded; null when the key is absent.
    Json storedQueue(const QString& accountId) const
    {
        const QString key = ExternalTransferOfflineService::queueKey(accountId);
        // An absent key must stay distinct from a stored "[]", because the tests check that an
        // emptied queue leaves no key behind.
        if (!fakes.secureStorage->entries.contains(key))
            return nullptr;
        // Text that does not parse becomes a string value, so a damaged queue is not mistaken for
        // an absent one.
        return json::parse(fakes.secureStorage->entries.value(key).toUtf8()).value_or(Json("not json"));
    }
};

} // namespace pelvora::test
