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

#include "app/core/app_theme.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "bench/bench_summary.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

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

// The session keyring of a store benchmark program, under a service name of its own.
inline std::shared_ptr<platform::SecureStorage>& storeKeyring()
{
    static std::shared_ptr<platform::SecureStorage> service;
    return service;
}

// The store screen of a signed-in owner over `snapshot` on the program's own backends: the SQLite
// preferences in a temporary folder and the session keyring; emptied again when it goes.
struct RealStoreScreen : StoreScreenBench {
    RealStoreScreen(const Json& snapshot, QSize size)
    {
        fakes = test::installFakePlatform();
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder");
        platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(folder.filePath("pelvora.sqlite")));
        platform::Platform::setSecureStorage(storeKeyring());
        open(snapshot, size);
    }
    ~RealStoreScreen()
    {
        close();
        try {
            test::await(SessionStore::wipe());
            test::await(storeKeyring()->remove(StoreStorage::kKeyEntry));
        } catch (const std::exception&) {
        }
        SessionStore::resetMemoryForTesting();
        platform::Platform::setPreferences(nullptr);
    }

    QTemporaryDir folder;
    test::FakePlatform fakes;
};

// A store benchmark program's main: the application, its keyring, the benchmarks, their summary.
template <typename Summary>
int runStoreBenchmarks(int argc, char** argv, Summary summary)
{
    drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    AppTheme::applyLightTheme(app);
    storeKeyring() = std::make_shared<plugins::SecureStorageService>(QStringLiteral("pelvora-bench-") +
                                                                     QUuid::createUuid().toString(QUuid::WithoutBraces));
    const int status = runBenchmarks(argc, argv, summary, " (is a session keyring running? scripts/bench starts one)");
    platform::Platform::clear();
    storeKeyring().reset();
    return status;
}

} // namespace pelvora::bench
