// The maintenance screen's loading and synchronisation: the local section first, then the store's
// queue sent, the section fetched and cached, the pending work counted, the 20 s retry while it
// waits, and the one entry through which every view and form queues an operation.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/memory_release.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/maintenance/maintenance_screen_parts.h"
#include "app/services/connectivity_service.h"
#include "app/services/error_hooks.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"

#include <QLineEdit>

#include <exception>
#include <optional>

namespace pelvora {

using maintenance_screen::textOf;

namespace {

// The name of a user as written into every operation: full name, else name, else username.
QString actorNameOf(const Json& user)
{
    for (const char* key : {"fullName", "name"}) {
        const QString value = textOf(user, key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return textOf(user, "username");
}

// "local:" ids carry the clientRef of what created them.
std::optional<QString> refFrom(const Json& record, const std::optional<QString>& id)
{
    if (const std::optional<QString> clientRef = json::qtext(json::find(record, "clientRef")))
        return clientRef;
    if (id && id->startsWith(QLatin1String("local:")))
        return id->mid(6);
    return std::nullopt;
}

} // namespace

QCoro::Task<void> MaintenanceManagementScreen::start()
{
    LiveGuard self(this);
    const std::optional<SessionUser> user = co_await SessionStore::currentUser();
    if (!self)
        co_return;
    appPermissions = AppPermissions::fromUser(user);
    const std::optional<QString> id = user ? json::qtext(json::find(*user, "id")) : std::nullopt;
    userId = id && !id->isEmpty() ? id : std::nullopt;
    actorName = user ? actorNameOf(*user) : QString();
    if (!userId) {
        co_await load();
        co_return;
    }
    // The load starts at once and the device's saved copy is read and drawn while it waits on the
    // service; the copy is drawn only while the load has shown nothing of its own.
    QCoro::Task<void> loaded = load();
    const StoreManagementService store;
    std::exception_ptr failure;
    try {
        const StoreManagementService::LocalView view = co_await store.getLocalView(*userId);
        Json local = MaintenanceOrders::sectionOf(view.snapshot);
        if (self && !loadShown && !local.empty()) {
            PreparedRows made = co_await prepareRows(local);
            if (self && !loadShown) {
                preparedRows = std::move(made);
                shown = std::move(local);
                loading = false;
                render();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await std::move(loaded);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MaintenanceManagementScreen::load()
{
    if (loadInFlight)
        co_return;
    loadInFlight = true;
    loading = shown.empty();
    error.reset();
    render();
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await runLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loadInFlight = false;
    ++loadsDone;
    render();
    emit loadFinished();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

int maintenancePending(const Json& operations)
{
    int count = 0;
    for (const Json& operation : operations)
        count += textOf(operation, "entity") == QLatin1String("maintenance") ? 1 : 0;
    return count;
}

} // namespace

QCoro::Task<void> MaintenanceManagementScreen::runLoad()
{
    LiveGuard self(this);
    const std::optional<QString> user = userId;
    const std::shared_ptr<ApiService> client = api;
    StoreManagementService store;
    if (user) {
        try {
            // What the run leaves (the whole shop) is let go on a worker: thousands of orders.
            Json left = co_await store.syncPending(*client, *user);
            releaseOnWorkerThread(std::move(left));
            if (!self)
                co_return;
            syncError.reset();
        } catch (...) {
            if (!self)
                co_return;
            syncError = ErrorValue(std::current_exception());
        }
    }
    const QString searchText = search->text();
    const QString status = statusFilter;
    std::exception_ptr failure;
    try {
        // Marked before the request: a section older than what an acknowledgement wrote meanwhile
        // is not cached over it.
        const std::optional<StoredRowMark> before =
            user ? std::optional<StoredRowMark>(MaintenanceOrders::confirmedMark(*user)) : std::nullopt;
        Json section = co_await client->getMaintenanceSnapshot(searchText, status);
        // A filtered list is shown only: caching it would hide the other orders offline.
        const bool keepCopy = user && searchText.trimmed().isEmpty() && status.isEmpty();
        // The copy kept is made on a worker while the rows are made on another: thousands of
        // orders. Both only read the section; it is not moved until the copy is in hand.
        const auto copy = [&section] { return section; };
        std::optional<QCoro::Task<Json>> copying;
        if (keepCopy)
            copying.emplace(onWorkerThread(copy));
        std::exception_ptr pendingFailure;
        Json operations = Json::array();
        PreparedRows made;
        try {
            if (user)
                operations = co_await store.getPendingOperations(*user);
            if (self)
                made = co_await prepareRows(section);
        } catch (...) {
            pendingFailure = std::current_exception();
        }
        Json cached;
        bool copyMade = copying.has_value();
        try {
            if (copying)
                cached = co_await std::move(*copying);
        } catch (...) {
            copyMade = false;
        }
        if (pendingFailure)
            std::rethrow_exception(pendingFailure);
        // The fetched orders are drawn before they are stored: a crash in between loses only what
        // the service still holds, and the queued operations are not touched by either.
        if (self) {
            // The section shown before is freed on a worker and its memory given back: thousands
            // of orders take the window a while.
            preparedRows = std::move(made);
            releaseOnWorkerThread(std::exchange(shown, section.is_object() ? std::move(section) : Json::object()));
            loadShown = true;
            loading = false;
            offline = false;
            localUnavailable = false;
            pending = maintenancePending(operations);
            scheduleSyncRetry();
            if (!keepCopy)
                localCopyUnsaved = false;
            else
                render();
        }
        if (!keepCopy)
            co_return;
        // The window paints the rows before the store's write takes its own stretch of work.
        co_await nextTurn();
        // A refused write (a full disk, a keyring that does not answer) leaves the fetched section
        // on show and is told; the older local copy is no answer to it. The copy is stored even
        // when the screen has gone meanwhile.
        bool copySaved = copyMade;
        try {
            if (copyMade)
                co_await MaintenanceOrders::cacheMaintenanceSnapshot(*user, std::move(cached), before);
        } catch (...) {
            copySaved = false;
        }
        if (!self)
            co_return;
        localCopyUnsaved = !copySaved;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Json local = Json::object();
    Json operations = Json::array();
    bool unavailable = false;
    if (user) {
        // Read as the store's own screen reads it: a shop that cannot be opened now is not empty.
        StoreManagementService::LocalView view = co_await store.getLocalView(*user);
        unavailable = view.unavailable;
        local = MaintenanceOrders::sectionOf(view.snapshot);
        operations = std::move(view.queue);
    }
    if (!self)
        co_return;
    localUnavailable = unavailable;
    localCopyUnsaved = false;
    loading = false;
    const bool nothingLocal = local.empty();
    if (!nothingLocal) {
        shown = std::move(local);
        loadShown = true;
    }
    offline = true;
    pending = maintenancePending(operations);
    error = nothingLocal ? std::optional<ErrorValue>(ErrorValue(failure)) : std::nullopt;
    scheduleSyncRetry();
}

void MaintenanceManagementScreen::scheduleSyncRetry()
{
    syncRetry.stop();
    if (ConnectivityService::instance().isOnline() && pending != 0)
        syncRetry.start(syncRetryDelay);
}

void MaintenanceManagementScreen::handleConnectivity(bool online)
{
    if (online && pending > 0)
        connectivityCatchUp->request();
    scheduleSyncRetry();
    render();
}

void MaintenanceManagementScreen::setStatusFilter(const QString& status)
{
    statusFilter = status;
    render();
    ErrorHooks::detach(load());
}

QCoro::Task<QString> MaintenanceManagementScreen::queueMaintenance(QString action, Json data, Json order, Json part)
{
    if (!userId)
        throw StoreStateError(QStringLiteral("لا توجد جلسة محلية صالحة."));
    const QString user = *userId;
    MaintenanceOrders::Refs refs;
    refs.orderId = json::qtext(json::find(order, "id"));
    refs.orderClientRef = refFrom(order, refs.orderId);
    refs.partId = json::qtext(json::find(part, "id"));
    refs.partClientRef = refFrom(part, refs.partId);
    Json payload = data.is_object() ? data : Json::object();
    payload["actorUserId"] = user.toStdString();
    payload["actorName"] = actorName.toStdString();
    if (action == QLatin1String("add_part")) {
        const auto reference = [&](const char* list, const char* key) -> Json {
            const QString id = textOf(payload, key);
            for (const Json& record : StoreLocalRules::list(shown.value(list, Json()))) {
                if (textOf(record, "id") == id) {
                    const std::optional<QString> ref = refFrom(record, id);
                    return ref ? Json(ref->toStdString()) : Json();
                }
            }
            return id.startsWith(QLatin1String("local:")) ? Json(id.mid(6).toStdString()) : Json();
        };
        payload["productClientRef"] = reference("products", "productId");
        payload["warehouseClientRef"] = reference("warehouses", "warehouseId");
    }
    LiveGuard self(this);
    co_await MaintenanceOrders::queueMaintenance(action, std::move(payload), refs, user);
    Json local = co_await MaintenanceOrders::getMaintenanceSnapshot(user);
    if (self) {
        shown = std::move(local);
        ++pending;
        render();
    }
    co_return AppLocalizer::current().text(QStringLiteral("تم الحفظ محليًا وستتم المزامنة تلقائيًا."),
                                           QStringLiteral("Saved offline and will sync automatically."));
}

QCoro::Task<void> MaintenanceManagementScreen::act(QString action, Json data, Json order, Json part)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const QString message = co_await queueMaintenance(action, std::move(data), std::move(order), std::move(part));
        if (!self)
            co_return;
        AlertHost::showSnack(this, message.isEmpty() ? tr2("تم الحفظ", "Saved") : message);
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        AlertHost::showSnack(this, ErrorMessageService::sanitize(failure));
}

} // namespace pelvora
