/*
 * Brings offline work and the service back in step by awaiting a fixed list of coroutine steps
 * over one shared HomeSyncRun. runHomeSync() fills in the user's rights, then the first step takes
 * the snapshot of queue and lookups that later steps act on. A step whose right or data is missing
 * returns at once. An exception in a step stops the ones after it, except in refreshUser(), which
 * swallows it, so offline mode is left only when the steps before have come through.
 */
#include "app/shell/home/home_sync.h"

#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/services/offline_session_service.h"
#include "app/core/app_localizer.h"
#include "app/debtbook/debt_book_service.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/shell/home/home_offline_status.h"
#include "app/store/service/store_management_service.h"

namespace pelvora {

namespace {

QCoro::Task<void> readOfflineWork(std::shared_ptr<HomeSyncRun> run)
{
    // Without the scan right both lists keep their empty default, which is what makes
    // sendRedeemQueue() skip later.
    if (!run->offlineScan)
        co_return;
    const OfflineCardService store;
    run->queue = co_await store.getRedeemQueue(run->userId);
    run->lookups = co_await store.getUnknownCardLookups(run->userId);
}

QCoro::Task<void> downloadOfflineCards(std::shared_ptr<HomeSyncRun> run)
{
    if (!run->offlineScan)
        co_return;
    co_await downloadOfflineCardCopy(run->api, run->userId);
    if (run->lookups.is_array() && !run->lookups.empty())
        co_await resolveUnknownOfflineLookups(run->api, run->userId, run->lookups);
}

QCoro::Task<void> syncDebtBook(std::shared_ptr<HomeSyncRun> run)
{
    if (!run->debtBook)
        co_return;
    co_await DebtBookService().syncPending(run->api, run->userId);
}

QCoro::Task<void> syncStore(std::shared_ptr<HomeSyncRun> run)
{
    if (!run->store)
        co_return;
    co_await StoreManagementService().syncPending(run->api, run->userId);
}

QCoro::Task<void> sendRedeemQueue(std::shared_ptr<HomeSyncRun> run)
{
    // No right is tested here: the queue has entries only if readOfflineWork() was allowed to read
    // it.
    if (!run->queue.is_array() || run->queue.empty())
        co_return;
    const OfflineRedeemSyncResult result = co_await syncOfflineRedeemQueue(run->api, run->userId, run->queue);
    run->sentCount = result.sentCount;
    run->rejectedCount = result.rejectedCount();
    run->redeemUploadRunning = result.alreadyRunning;
}

// The user's record follows what the run changed on the service; a failure here is not the run's.
QCoro::Task<void> refreshUser(std::shared_ptr<HomeSyncRun> run)
{
    Q_UNUSED(run);
    // Swallowing the error lets recordSync() and leaveOfflineMode() still run.
    try {
        co_await AuthService().refreshCurrentUser();
    } catch (...) {
    }
}

QCoro::Task<void> recordSync(std::shared_ptr<HomeSyncRun> run)
{
    if (!run->offlineScan)
        co_return;
    // The run that sends the queue records its own synchronisation.
    const bool sentQueue = run->queue.is_array() && !run->queue.empty() && !run->redeemUploadRunning;
    // A non-empty queue sent by this run is recorded as "queue"; an empty one, or one that another
    // run is uploading, as "inventory".
    co_await OfflineCardService().recordLastSync(run->userId,
                                                 sentQueue ? QStringLiteral("queue") : QStringLiteral("inventory"));
}

QCoro::Task<void> leaveOfflineMode(std::shared_ptr<HomeSyncRun> run)
{
    Q_UNUSED(run);
    OfflineSessionService::setOfflineMode(false);
    co_return;
}

QString lookupMessage(const char* key) { return AppLocalizer::current().tr(QString::fromLatin1(key)); }

// Takes the entry by value, so the list it came from stays as it was read and can be handed on
// unchanged.
Json keptLookup(Json entry, const char* messageKey)
{
    entry["status"] = OfflineUnknownCardLookup::kPendingLookup;
    entry["message"] = lookupMessage(messageKey).toStdString();
    entry["lastCheckedAt"] = isoLocal(Clock::now());
    return entry;
}

} // namespace

const QList<HomeSyncStep>& homeSyncSteps()
{
    static const QList<HomeSyncStep> steps{
        readOfflineWork,
        downloadOfflineCards,
        syncDebtBook,
        syncStore,
        sendRedeemQueue,
        refreshUser,
        recordSync,
        leaveOfflineMode,
    };
    return steps;
}

QCoro::Task<HomeSyncRun> runHomeSync(ApiService api, SessionUser user)
{
    // Shared ownership keeps the state alive for each step's coroutine frame, which holds its own
    // pointer.
    auto run = std::make_shared<HomeSyncRun>();
    run->api = std::move(api);
    const auto userId = homeUserId(user);
    const AppPermissions permissions = AppPermissions::fromUser(user);
    run->offlineScan = permissions.canOfflineCardScan();
    run->debtBook = permissions.canManageDebtBook();
    run->store = permissions.canAccessStoreManagement();
    // A missing id or right gives back the run with zero counts before any step starts.
    if (!userId || !run->mayRun())
        co_return *run;
    run->userId = *userId;
    for (const HomeSyncStep step : homeSyncSteps())
        co_await step(run);
    co_return *run;
}

QCoro::Task<void> resolveUnknownOfflineLookups(ApiService api, QString userId, Json lookups)
{
    QList<VirtualCard> found;
    Json kept = Json::array();
    if (!lookups.is_array())
        lookups = Json::array();
    for (const Json& entry : lookups) {
        if (!entry.is_object())
            continue;
        // An entry with a blank barcode lands in neither result. Of four entries, one found, one
        // unknown, one failed and one blank, found gets one and kept gets two.
        const QString barcode = json::qtext(json::find(entry, "barcode")).value_or(QString()).trimmed();
        if (barcode.isEmpty())
            continue;
        bool failed = false;
        // Empty without an exception means the lookup worked but gave no card; the two cases get
        // different messages.
        std::optional<VirtualCard> card;
        try {
            card = co_await api.getCardByBarcode(barcode);
        } catch (...) {
            failed = true;
        }
        if (failed)
            kept.push_back(keptLookup(entry, "screens_home_screen.056"));
        else if (card)
            found.append(*card);
        else
            kept.push_back(keptLookup(entry, "screens_home_screen.055"));
    }
    const OfflineCardService store;
    // Merging comes first: if it throws, the list is not settled and the lookups remain for a
    // later run.
    if (!found.isEmpty())
        co_await store.mergeCardsIntoCache(found, userId);
    // Merged under the store's lock: barcodes scanned while the lookups ran stay listed.
    co_await store.settleUnknownCardLookups(userId, lookups, kept);
}

} // namespace pelvora
