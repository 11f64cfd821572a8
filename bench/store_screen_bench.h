#pragma once

// The store screen of a signed-in owner over a shop, as the store's benchmarks open it: the fake
// service answers the screen's reads and refuses its sync, so every change stays queued.

#include "app/auth/session_store.h"
#include "app/core/alert_host.h"
#include "app/core/foundation_testing.h"
#include "app/services/app_alert_service.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/services/navigator.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_storage.h"
#include "support/async.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPointer>
#include <QSize>

#include <chrono>
#include <stdexcept>

namespace pelvora::bench {

class StoreScreenBench {
public:
    static inline const QString owner = QStringLiteral("7");

    // Opens the screen over `snapshot` (stored for the owner as the working and confirmed shop) and
    // waits until it has loaded; the platform services are the caller's, set before.
    void open(const Json& snapshot, QSize size)
    {
        SessionStore::resetMemoryForTesting();
        ClientErrorReportService::resetForTesting();
        ConnectivityService::instance().resetForTesting();
        AlertHost::resetForTesting();
        server.start();
        testonly::setApiBaseUrl(server.baseUrl().toString());
        server.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
        server.on("GET", "/health", test::FakeResponse::json(Json{{"ok", true}}));
        server.on("GET", "/store-management/snapshot", test::FakeResponse::json(snapshot));
        server.on("GET", "/maintenance-management/snapshot", test::FakeResponse::json(Json{{"orders", Json::array()}}));
        server.on("GET", "/public-stores/orders/seller", test::FakeResponse::json(Json{{"orders", Json::array()}}));
        server.on("POST", "/store-management/sync", test::FakeResponse::json(Json{{"message", "offline"}}, 503));
        const Json payload{{"token", "token-1"}, {"user", {{"id", 7}, {"username", "owner"}, {"name", "Sami"}}}};
        if (!test::await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())))
            throw std::runtime_error("no session");
        test::await(StoreStorage::storeSnapshot(owner, snapshot));
        test::await(StoreStorage::storeConfirmedSnapshot(owner, snapshot));
        AppAlertService::setNavigator(&navigator);
        screen = new StoreManagementScreen;
        navigator.pushPage(screen);
        navigator.resize(size);
        navigator.show();
        if (!test::waitUntil([&] { return screen && !screen->isLoading() && !screen->isSyncing(); }, std::chrono::minutes(5)))
            throw std::runtime_error("the store screen did not load");
        test::drainEvents();
    }

    void close()
    {
        navigator.hide();
        while (navigator.pop()) {
        }
        test::drainEvents();
        AppAlertService::setNavigator(nullptr);
        testonly::setApiBaseUrl(QString());
    }

    void openInvoiceDialog()
    {
        screen->createInvoice(false, QString());
        if (!test::waitUntil([&] { return invoiceSearch() != nullptr; }, std::chrono::minutes(5)))
            throw std::runtime_error("the invoice dialog did not open");
        test::drainEvents();
    }
    QWidget* invoicePage() const { return qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage()); }
    QLineEdit* invoiceSearch() const
    {
        QWidget* page = invoicePage();
        return page ? page->findChild<QLineEdit*>(QStringLiteral("invoiceSearchField")) : nullptr;
    }

    test::FakeService server;
    Navigator navigator;
    QPointer<StoreManagementScreen> screen;
};

} // namespace pelvora::bench
