#include "app/store/service/store_management_service.h"

#include "app/api/api_exception.h"
#include "app/api/http_client.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/core/error_message_service.h"
#include "app/platform/preferences.h"
#include "app/store/service/store_fields.h"
#include "app/store/service/store_storage.h"

#include <QSet>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace pelvora {
namespace {

constexpr const char* kLocalOnly[] = {"syncStatus", "lastSyncError", "lastSyncAttemptAt", "deferUntilNoPendingInvoices",
                                      "requiresServerApproval"};

using store_fields::isTrue;
using store_fields::textOf;

std::string trimmedText(const Json& object, std::string_view key)
{
    return QString::fromStdString(textOf(object, key)).trimmed().toStdString();
}

// ---- locked steps -----------------------------------------------------------------------------

template <typename T>
QCoro::Task<T> locked(const QString& userId, std::function<QCoro::Task<T>()> action)
{
    return StoreStorage::serialized<T>(userId, std::move(action));
}

QCoro::Task<Json> readQueueLocked(QString userId)
{
    std::function<QCoro::Task<Json>()> action = [userId] {
        return StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    };
    return locked<Json>(userId, std::move(action));
}

// The operation as it joins the queue: its creation time and its place after the queue's last.
Json withQueueFields(const Json& queue, Json operation)
{
    if (!json::hasValue(json::find(operation, "createdAt")))
        operation["createdAt"] = isoLocal(Clock::now());
    if (!json::hasValue(json::find(operation, "queueSequence"))) {
        std::int64_t last = 0;
        for (const Json& queued : queue)
            last = std::max(last, json::toInt(json::find(queued, "queueSequence")).value_or(0));
        operation["queueSequence"] = last + 1;
    }
    return operation;
}

// Whether the operation is already recorded: an invoice or a payment of its clientRef in the
// snapshot, or the same operation of its entity and clientRef in the queue.
bool isDuplicate(const Json& snapshot, const Json& queue, const Json& operation)
{
    const std::string clientRef = trimmedText(operation, "clientRef");
    if (clientRef.empty())
        return false;
    const std::string entity = textOf(operation, "entity");
    const char* section = entity == "invoice" ? "invoices" : (entity == "payment" ? "payments" : nullptr);
    if (section) {
        for (const Json& record : StoreLocalRules::list(snapshot.value(section, Json()))) {
            if (textOf(record, "clientRef") == clientRef)
                return true;
        }
    }
    for (const Json& queued : queue) {
        if (textOf(queued, "entity") == entity && textOf(queued, "clientRef") == clientRef
            && StoreManagementService::sameOperationContent(queued, operation))
            return true;
    }
    return false;
}

// Applies the operation to the working snapshot, unless only the service may; gives what it
// changed of the lists the snapshot's write reuses (untouched, they are as they were taken).
StoreLocalRules::Changes applyLocally(Json& snapshot, const Json& operation)
{
    StoreLocalRules::Changes changes{{"products", {}}, {"invoices", {}}};
    if (!isTrue(operation, "requiresServerApproval"))
        StoreLocalRules::applyLocalOperationInPlace(snapshot, operation, changes);
    return changes;
}

QCoro::Task<void> enqueueAndApplyLocked(QString userId, Json operation)
{
    // One keyring read for the whole change.
    const StoreStorage::ChangeKeyPtr key = StoreStorage::keyForChange();
    Json snapshot = co_await StoreStorage::takeSnapshotForChange(userId, key);
    Json queue = co_await StoreStorage::takePendingOperationsForChange(userId, key);
    if (isDuplicate(snapshot, queue, operation))
        co_return;
    StoreLocalRules::Changes changes = applyLocally(snapshot, operation);
    operation = withQueueFields(queue, std::move(operation));
    // The queue and the snapshot in one write: a change refused by the storage is neither queued
    // nor shown, so nothing of it is ever sent.
    co_await StoreStorage::storeChange(userId, std::move(queue), std::move(operation), std::move(snapshot),
                                       std::move(changes), key);
}

QCoro::Task<void> restoreConfirmedWithPending(QString userId, Json operations)
{
    Json confirmed = co_await StoreStorage::getConfirmedSnapshot(userId);
    if (confirmed.empty())
        co_return;
    co_await StoreManagementService::storeReplayLocked(userId, std::move(confirmed), std::move(operations));
}

QCoro::Task<void> removeLocked(QString userId, QString opId)
{
    Json queue = co_await StoreStorage::takePendingOperationsForChange(userId);
    Json kept = Json::array();
    const std::string removed = opId.toStdString();
    for (Json& operation : queue) {
        if (textOf(operation, "opId") != removed)
            kept.push_back(std::move(operation));
    }
    co_await StoreStorage::storePendingOperations(userId, kept);
    co_await restoreConfirmedWithPending(userId, std::move(kept));
}

QCoro::Task<void> clearLocked(QString userId)
{
    co_await StoreStorage::storePendingOperations(userId, Json::array());
    co_await restoreConfirmedWithPending(userId, Json::array());
}

// ---- synchronisation --------------------------------------------------------------------------

// The download of the service's snapshot, taken as the confirmed one with the queue replayed on it.
QCoro::Task<Json> storeDownloadLocked(QString userId, Json snapshot)
{
    Json confirmed = co_await StoreStorage::preserveConfirmedMaintenance(userId, std::move(snapshot));
    co_await StoreStorage::storeConfirmedSnapshot(userId, confirmed);
    Json queue = co_await StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    co_return co_await StoreManagementService::storeReplayLocked(userId, std::move(confirmed), std::move(queue));
}

QCoro::Task<Json> fetchAndStoreSnapshot(ApiService api, QString userId)
{
    Json snapshot = co_await api.getStoreManagementSnapshot();
    std::function<QCoro::Task<Json>()> action = [userId, snapshot] { return storeDownloadLocked(userId, snapshot); };
    co_return co_await locked<Json>(userId, std::move(action));
}

// After an acknowledgement: the sent operation leaves the queue, the answer becomes the confirmed
// snapshot and the rest of the queue is replayed over it, in that order.
QCoro::Task<void> acknowledgeLocked(QString userId, Json sent, Json confirmed)
{
    const Json queue = co_await StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    Json kept = Json::array();
    for (const Json& operation : queue) {
        if (!StoreManagementService::samePendingOperation(operation, sent))
            kept.push_back(operation);
    }
    co_await StoreStorage::storePendingOperations(userId, kept);
    Json preserved = co_await StoreStorage::preserveConfirmedMaintenance(userId, std::move(confirmed));
    co_await StoreStorage::storeConfirmedSnapshot(userId, preserved);
    co_await StoreManagementService::storeReplayLocked(userId, std::move(preserved), std::move(kept));
}

// The first queued operation that is `sent` becomes failed with `error`; false when none is queued.
bool markFailed(Json& queue, const Json& sent, const QString& error)
{
    for (Json& operation : queue) {
        if (StoreManagementService::samePendingOperation(operation, sent)) {
            operation["syncStatus"] = "failed";
            operation["lastSyncError"] = error.toStdString();
            operation["lastSyncAttemptAt"] = isoLocal(Clock::now());
            return true;
        }
    }
    return false;
}

QCoro::Task<void> markFailedLocked(QString userId, Json sent, QString error)
{
    Json queue = co_await StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    if (markFailed(queue, sent, error))
        co_await StoreStorage::storePendingOperations(userId, std::move(queue));
}

QCoro::Task<Json> snapshotLocked(QString userId)
{
    std::function<QCoro::Task<Json>()> action = [userId] {
        return StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
    };
    return locked<Json>(userId, std::move(action));
}

// What an operation keeps of its failure. A refusal without words of its own keeps its kind, not
// words of the language of the moment: the pending operations word it when they show it.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (const std::optional<QString> kind = e.kind())
            return ErrorMessageService::keyedForm(*kind);
        return e.message();
    } catch (const StoreStateError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

// No answer from the service: the run ends, since the next request would fare no better.
bool isNoAnswer(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return true;
    } catch (const HttpClientException&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool hasEntity(const Json& operations, const char* entity)
{
    for (const Json& operation : operations) {
        if (textOf(operation, "entity") == entity)
            return true;
    }
    return false;
}

// Built outside the coroutines: g++ 12 cannot place a QStringLiteral in a coroutine frame.
[[noreturn]] void throwNotAcknowledged(const std::string& opId)
{
    throw StoreStateError(QStringLiteral("لم يؤكد الخادم تطبيق العملية ") + QString::fromStdString(opId)
                          + QStringLiteral("."));
}

[[noreturn]] void throwOperationsLeft(size_t count)
{
    throw StoreManagementSyncException(
        QStringLiteral("تعذر مزامنة ") + QString::number(count)
        + QStringLiteral(" عملية. راجع تفاصيل العمليات المعلقة واحذف العملية القديمة أو صحح بياناتها."));
}

bool acknowledges(const Json& answer, const std::string& opId)
{
    const Json* applied = json::find(answer, "applied");
    for (const Json& entry : StoreLocalRules::list(applied ? *applied : Json())) {
        if (textOf(entry, "opId") == opId)
            return true;
    }
    return false;
}

bool involvesMaintenance(const Json& operation, const Json& queue)
{
    return textOf(operation, "entity") == "maintenance" || hasEntity(queue, "maintenance");
}

Json withMaintenance(Json answer, Json maintenance)
{
    answer["maintenance"] = std::move(maintenance);
    return answer;
}

Json oneOperation(const Json& operation) { return Json::array({StoreManagementService::operationPayload(operation)}); }

// Sends one operation and books its acknowledgement. An acknowledgement the storage refused to
// book is kept in `unstored` rather than raised: the service applied the operation, so it is not
// marked failed, but the run ends with that error.
QCoro::Task<void> sendOne(ApiService api, QString userId, Json operation, std::shared_ptr<std::optional<Json>> lastAck,
                          std::shared_ptr<std::exception_ptr> unstored)
{
    Json answer = co_await api.syncStoreManagement(oneOperation(operation));
    const std::string opId = textOf(operation, "opId");
    if (!acknowledges(answer, opId))
        throwNotAcknowledged(opId);
    *lastAck = answer;
    const Json queue = co_await readQueueLocked(userId);
    if (involvesMaintenance(operation, queue)) {
        Json maintenance = co_await api.getMaintenanceSnapshot();
        answer = withMaintenance(std::move(answer), std::move(maintenance));
    }
    std::function<QCoro::Task<void>()> action = [userId, operation, answer] {
        return acknowledgeLocked(userId, operation, answer);
    };
    try {
        co_await locked<void>(userId, std::move(action));
    } catch (...) {
        *unstored = std::current_exception();
    }
}

QCoro::Task<Json> syncUnlocked(ApiService api, QString userId)
{
    const Json initial = co_await readQueueLocked(userId);
    if (initial.empty())
        co_return co_await fetchAndStoreSnapshot(api, userId);

    QSet<QString> attempted;
    std::exception_ptr firstError;
    auto lastAck = std::make_shared<std::optional<Json>>();
    auto unstored = std::make_shared<std::exception_ptr>();
    while (true) {
        const Json queue = co_await readQueueLocked(userId);
        if (queue.empty())
            break;
        const bool invoiceQueued = hasEntity(queue, "invoice");
        std::optional<Json> next;
        for (const Json& operation : StoreManagementService::sortedForSync(queue)) {
            if (attempted.contains(QString::fromStdString(textOf(operation, "opId"))))
                continue;
            if (invoiceQueued && isTrue(operation, "deferUntilNoPendingInvoices"))
                continue;
            next = operation;
            break;
        }
        if (!next)
            break;
        attempted.insert(QString::fromStdString(textOf(*next, "opId")));

        std::exception_ptr failure;
        try {
            co_await sendOne(api, userId, *next, lastAck, unstored);
        } catch (...) {
            failure = std::current_exception();
        }
        if (*unstored)
            break;
        if (!failure)
            continue;
        const QString text = errorText(failure);
        std::function<QCoro::Task<void>()> mark = [userId, sent = *next, text] {
            return markFailedLocked(userId, sent, text);
        };
        if (!firstError)
            firstError = failure;
        // The mark is bookkeeping of a failure already counted: when storage refuses it, the run
        // ends with the count still queued rather than with the storage error.
        bool marked = true;
        try {
            co_await locked<void>(userId, std::move(mark));
        } catch (...) {
            marked = false;
        }
        if (!marked || isNoAnswer(failure))
            break;
    }

    if (*unstored)
        std::rethrow_exception(*unstored);
    const Json left = co_await readQueueLocked(userId);
    if (!left.empty() && firstError)
        throwOperationsLeft(left.size());
    if (lastAck->has_value())
        co_return co_await snapshotLocked(userId);
    co_return co_await fetchAndStoreSnapshot(api, userId);
}

} // namespace

QCoro::Task<Json> StoreManagementService::getSnapshot(QString userId) const
{
    return StoreStorage::getSnapshot(std::move(userId), StoreStorage::Read::Lenient);
}

QCoro::Task<Json> StoreManagementService::getPendingOperations(QString userId) const
{
    return StoreStorage::getPendingOperations(std::move(userId), StoreStorage::Read::Lenient);
}

QCoro::Task<Json> StoreManagementService::getSnapshotStrict(QString userId) const
{
    return StoreStorage::getSnapshot(std::move(userId), StoreStorage::Read::Strict);
}

QCoro::Task<Json> StoreManagementService::getPendingOperationsStrict(QString userId) const
{
    return StoreStorage::getPendingOperations(std::move(userId), StoreStorage::Read::Strict);
}

QCoro::Task<StoreManagementService::LocalView> StoreManagementService::getLocalView(QString userId) const
{
    LocalView view;
    // Read strictly, so that a key that cannot be had is told rather than read as empty.
    try {
        view.snapshot = co_await StoreStorage::getSnapshot(userId, StoreStorage::Read::Strict);
        view.queue = co_await StoreStorage::getPendingOperations(userId, StoreStorage::Read::Strict);
    } catch (const StoreStateError&) {
        view = LocalView{};
        view.unavailable = true;
    } catch (const platform::PreferencesError&) {
        // The preferences file failed the read (busy past its wait, an I/O error): not known empty either.
        view = LocalView{};
        view.unavailable = true;
    }
    co_return view;
}

QCoro::Task<void> StoreManagementService::enqueueAndApply(QString userId, Json operation) const
{
    std::function<QCoro::Task<void>()> action = [userId, operation] { return enqueueAndApplyLocked(userId, operation); };
    return locked<void>(userId, std::move(action));
}

QCoro::Task<void> StoreManagementService::removePendingOperation(QString userId, QString opId) const
{
    std::function<QCoro::Task<void>()> action = [userId, opId] { return removeLocked(userId, opId); };
    return locked<void>(userId, std::move(action));
}

QCoro::Task<void> StoreManagementService::clearPendingOperations(QString userId) const
{
    std::function<QCoro::Task<void>()> action = [userId] { return clearLocked(userId); };
    return locked<void>(userId, std::move(action));
}

QCoro::Task<Json> StoreManagementService::syncPending(ApiService api, QString userId) const
{
    std::function<QCoro::Task<Json>()> action = [api, userId] { return syncUnlocked(api, userId); };
    return StoreStorage::serializedSync<Json>(userId, std::move(action));
}

QCoro::Task<Json> StoreManagementService::storeReplayLocked(QString userId, Json confirmed, Json queue)
{
    Replay replay = replayReporting(confirmed, queue);
    if (!replay.refused.empty()) {
        bool changed = false;
        for (const Refusal& refusal : replay.refused)
            changed = markFailed(queue, refusal.operation, refusal.message) || changed;
        if (changed)
            co_await StoreStorage::storePendingOperations(userId, std::move(queue));
    }
    Json snapshot = replay.snapshot;
    co_await StoreStorage::storeSnapshot(userId, std::move(replay.snapshot));
    co_return snapshot;
}

Json StoreManagementService::operationPayload(const Json& operation)
{
    Json payload = operation;
    if (payload.is_object()) {
        for (const char* key : kLocalOnly)
            payload.erase(key);
    }
    return payload;
}

bool StoreManagementService::sameOperationContent(const Json& a, const Json& b)
{
    const auto content = [](const Json& operation) {
        Json payload = operationPayload(operation);
        if (payload.is_object()) {
            for (const char* key : {"opId", "createdAt", "queueSequence"})
                payload.erase(key);
        }
        return json::compact(payload);
    };
    return content(a) == content(b);
}

bool StoreManagementService::samePendingOperation(const Json& queued, const Json& operation)
{
    const std::string queuedId = trimmedText(queued, "opId");
    const std::string operationId = trimmedText(operation, "opId");
    if (!queuedId.empty() && !operationId.empty())
        return queuedId == operationId;
    const std::string clientRef = trimmedText(queued, "clientRef");
    if (textOf(queued, "entity") == textOf(operation, "entity") && textOf(queued, "type") == textOf(operation, "type")
        && !clientRef.empty() && clientRef == trimmedText(operation, "clientRef"))
        return true;
    return json::compact(operationPayload(queued)) == json::compact(operationPayload(operation));
}

} // namespace pelvora
