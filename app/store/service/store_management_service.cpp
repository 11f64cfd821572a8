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

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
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

Json withMaintenance(Json answer, Json maintenance)
{
    answer["maintenance"] = std::move(maintenance);
    return answer;
}

Json oneOperation(const Json& operation) { return Json::array({StoreManagementService::operationPayload(operation)}); }

// The working snapshot replayed from `queue` over `confirmed`, stored with the queue (written when
// `queueChanged` or when the replay marks an operation it refuses). An operation in `keep` keeps
// the refusal it has: the service's, given after the confirmed snapshot was.
QCoro::Task<Json> storeReplayed(QString userId, Json confirmed, Json queue, std::set<std::string> keep, bool queueChanged)
{
    StoreManagementService::Replay replay = StoreManagementService::replayReporting(confirmed, queue);
    bool changed = queueChanged;
    for (const StoreManagementService::Refusal& refusal : replay.refused) {
        if (!keep.count(textOf(refusal.operation, "opId")))
            changed = markFailed(queue, refusal.operation, refusal.message) || changed;
    }
    if (changed)
        co_await StoreStorage::storePendingOperations(userId, std::move(queue));
    Json snapshot = replay.snapshot;
    co_await StoreStorage::storeSnapshot(userId, std::move(replay.snapshot));
    co_return snapshot;
}

// From this many recorded steps on, a run writes the whole queue with them taken in: a step's own
// write stays small, and so does the work of a read that applies them.
constexpr size_t kStepsBeforeWholeQueue = 256;

// What a run holds between its steps: the queue as stored, read and ordered once and again only
// when another change wrote it meanwhile, with what became of each operation.
struct SyncRun {
    std::shared_ptr<StoreStorage::HeldQueue> held;
    std::vector<bool> gone;                 // applied by the service
    std::vector<size_t> order;              // the queue order
    size_t cursor = 0;                      // every operation before it in `order` was considered
    std::unordered_map<std::string, std::vector<size_t>> byId;
    std::vector<size_t> withoutId;
    size_t live = 0;
    size_t invoices = 0;
    size_t maintenance = 0;
    // Kept across re-reads: an operation is sent once per run.
    QSet<QString> attempted;
    bool acknowledged = false;
    // The last acknowledgement's confirmed snapshot, as stored.
    std::optional<Json> confirmed;
    // Operations the service refused since the last acknowledgement.
    std::set<std::string> refusedSinceAck;
};
using SyncRunPtr = std::shared_ptr<SyncRun>;

void countIn(SyncRun& run, const Json& operation, int by)
{
    run.live += by;
    const std::string entity = textOf(operation, "entity");
    if (entity == "invoice")
        run.invoices += by;
    else if (entity == "maintenance")
        run.maintenance += by;
}

void indexRun(SyncRun& run)
{
    const Json& operations = run.held->operations;
    run.gone.assign(operations.size(), false);
    run.order = StoreManagementService::syncOrder(operations);
    run.cursor = 0;
    run.byId.clear();
    run.withoutId.clear();
    run.live = run.invoices = run.maintenance = 0;
    for (size_t i = 0; i < operations.size(); ++i) {
        const std::string id = trimmedText(operations[i], "opId");
        if (id.empty())
            run.withoutId.push_back(i);
        else
            run.byId[id].push_back(i);
        countIn(run, operations[i], 1);
    }
}

// Under the change lock: the stored queue, read again only when another change wrote it.
QCoro::Task<void> holdLocked(QString userId, SyncRunPtr run)
{
    if (run->held && StoreStorage::stillHeld(userId, *run->held))
        co_return;
    run->held = std::make_shared<StoreStorage::HeldQueue>(co_await StoreStorage::holdPendingOperations(userId));
    indexRun(*run);
}

QCoro::Task<void> holdQueue(QString userId, SyncRunPtr run)
{
    std::function<QCoro::Task<void>()> action = [userId, run] { return holdLocked(userId, run); };
    co_await locked<void>(userId, std::move(action));
}

// The next operation to send, in the queue order: one not sent in this run, and not an adjustment
// held back while an invoice is queued (invoices come before them, so one passed stays passed).
std::optional<size_t> nextToSend(SyncRun& run)
{
    for (; run.cursor < run.order.size(); ++run.cursor) {
        const size_t i = run.order[run.cursor];
        const Json& operation = run.held->operations[i];
        if (run.gone[i] || run.attempted.contains(QString::fromStdString(textOf(operation, "opId"))))
            continue;
        if (run.invoices > 0 && isTrue(operation, "deferUntilNoPendingInvoices"))
            continue;
        return i;
    }
    return std::nullopt;
}

// The queued operations that are `sent`, in the queue's order.
std::vector<size_t> queuedAs(const SyncRun& run, const Json& sent)
{
    std::vector<size_t> found;
    const auto add = [&](size_t i) {
        if (!run.gone[i] && StoreManagementService::samePendingOperation(run.held->operations[i], sent))
            found.push_back(i);
    };
    const std::string id = trimmedText(sent, "opId");
    if (id.empty()) {
        for (size_t i = 0; i < run.gone.size(); ++i)
            add(i);
        return found;
    }
    if (const auto it = run.byId.find(id); it != run.byId.end())
        for (const size_t i : it->second)
            add(i);
    for (const size_t i : run.withoutId)
        add(i);
    std::sort(found.begin(), found.end());
    return found;
}

Json liveOperations(const SyncRun& run)
{
    Json operations = Json::array();
    for (size_t i = 0; i < run.gone.size(); ++i) {
        if (!run.gone[i])
            operations.push_back(run.held->operations[i]);
    }
    return operations;
}

// Stores a step: beside the queue when it can be told by its operation's opId and there is room,
// otherwise as the whole queue.
QCoro::Task<void> storeStep(QString userId, SyncRunPtr run, std::optional<Json> step, StoreStorage::ChangeKeyPtr key)
{
    StoreStorage::HeldQueue& held = *run->held;
    if (step && held.steps.size() < kStepsBeforeWholeQueue) {
        held.steps.push_back(std::move(*step));
        co_await StoreStorage::storeSteps(userId, run->held, key);
        co_return;
    }
    held.queueVersion = co_await StoreStorage::storeWholeQueue(userId, liveOperations(*run), key);
    held.steps = Json::array();
    held.stepsVersion.reset();
}

// After an acknowledgement: the sent operation leaves the queue, then the answer becomes the
// confirmed snapshot, in that order.
QCoro::Task<void> bookAppliedLocked(QString userId, SyncRunPtr run, Json sent, Json confirmed)
{
    co_await holdLocked(userId, run);
    // A step names the operations it removes by their exact opId; others go in a whole write.
    const std::string id = textOf(sent, "opId");
    bool named = !id.empty();
    for (const size_t i : queuedAs(*run, sent)) {
        run->gone[i] = true;
        countIn(*run, run->held->operations[i], -1);
        named = named && textOf(run->held->operations[i], "opId") == id;
    }
    std::optional<Json> step;
    if (named)
        step = Json{{"opId", id}, {"applied", true}};
    // One keyring read for the whole booking.
    const StoreStorage::ChangeKeyPtr key = StoreStorage::keyForChange();
    co_await storeStep(userId, run, std::move(step), key);
    Json preserved = co_await StoreStorage::preserveConfirmedMaintenance(userId, std::move(confirmed), key);
    co_await StoreStorage::storeConfirmedSnapshot(userId, preserved, key);
    run->confirmed = std::move(preserved);
    run->refusedSinceAck.clear();
}

// After a failure: the first queued operation that is `sent` becomes failed with `error`.
QCoro::Task<void> bookFailedLocked(QString userId, SyncRunPtr run, Json sent, QString error)
{
    co_await holdLocked(userId, run);
    const std::vector<size_t> found = queuedAs(*run, sent);
    if (found.empty())
        co_return;
    Json& operation = run->held->operations[found.front()];
    Json marks{{"syncStatus", "failed"}, {"lastSyncError", error.toStdString()}, {"lastSyncAttemptAt", isoLocal(Clock::now())}};
    for (const auto& [name, value] : marks.items())
        operation[name] = value;
    const std::string id = textOf(operation, "opId");
    std::optional<Json> step;
    if (!id.empty()) {
        run->refusedSinceAck.insert(id);
        marks["opId"] = id;
        step = std::move(marks);
    }
    co_await storeStep(userId, run, std::move(step), StoreStorage::keyForChange());
}

// Sends one operation and books its acknowledgement. An acknowledgement the storage refused to
// book is kept in `unstored` rather than raised: the service applied the operation, so it is not
// marked failed, but the run ends with that error.
QCoro::Task<void> sendOne(ApiService api, QString userId, SyncRunPtr run, Json operation,
                          std::shared_ptr<std::exception_ptr> unstored)
{
    Json answer = co_await api.syncStoreManagement(oneOperation(operation));
    const std::string opId = textOf(operation, "opId");
    if (!acknowledges(answer, opId))
        throwNotAcknowledged(opId);
    run->acknowledged = true;
    co_await holdQueue(userId, run);
    if (textOf(operation, "entity") == "maintenance" || run->maintenance > 0) {
        Json maintenance = co_await api.getMaintenanceSnapshot();
        answer = withMaintenance(std::move(answer), std::move(maintenance));
    }
    std::function<QCoro::Task<void>()> action = [userId, run, operation, answer] {
        return bookAppliedLocked(userId, run, operation, answer);
    };
    try {
        co_await locked<void>(userId, std::move(action));
    } catch (...) {
        *unstored = std::current_exception();
    }
}

struct RunEnd {
    std::optional<Json> snapshot;
    size_t left = 0;
};

// Under the change lock, at the end of a run: the working snapshot replayed over the last confirmed
// one, and the recorded steps taken into the whole queue.
QCoro::Task<RunEnd> finishLocked(QString userId, SyncRunPtr run)
{
    co_await holdLocked(userId, run);
    RunEnd end;
    Json queue = liveOperations(*run);
    end.left = queue.size();
    const bool stepsRecorded = !run->held->steps.empty();
    if (run->confirmed) {
        end.snapshot = co_await storeReplayed(userId, *run->confirmed, std::move(queue), run->refusedSinceAck, stepsRecorded);
    } else if (stepsRecorded) {
        // Only tidying: the steps are stored beside the queue already.
        try {
            co_await StoreStorage::storeWholeQueue(userId, std::move(queue));
        } catch (const StoreStateError&) {
        }
    }
    co_return end;
}

QCoro::Task<Json> syncUnlocked(ApiService api, QString userId)
{
    auto run = std::make_shared<SyncRun>();
    co_await holdQueue(userId, run);
    if (run->live == 0)
        co_return co_await fetchAndStoreSnapshot(api, userId);

    std::exception_ptr firstError;
    auto unstored = std::make_shared<std::exception_ptr>();
    while (true) {
        co_await holdQueue(userId, run);
        const std::optional<size_t> next = nextToSend(*run);
        if (!next)
            break;
        const Json operation = run->held->operations[*next];
        run->attempted.insert(QString::fromStdString(textOf(operation, "opId")));

        std::exception_ptr failure;
        try {
            co_await sendOne(api, userId, run, operation, unstored);
        } catch (...) {
            failure = std::current_exception();
        }
        if (*unstored)
            break;
        if (!failure)
            continue;
        const QString text = errorText(failure);
        std::function<QCoro::Task<void>()> mark = [userId, run, operation, text] {
            return bookFailedLocked(userId, run, operation, text);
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
            // What is held is ahead of what was stored: the end starts from the stored queue.
            run->held.reset();
        }
        if (!marked || isNoAnswer(failure))
            break;
    }
    if (*unstored)
        std::rethrow_exception(*unstored);
    std::function<QCoro::Task<RunEnd>()> finish = [userId, run] { return finishLocked(userId, run); };
    const RunEnd end = co_await locked<RunEnd>(userId, std::move(finish));
    if (end.left > 0 && firstError)
        throwOperationsLeft(end.left);
    if (end.snapshot)
        co_return *end.snapshot;
    if (run->acknowledged)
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
    return storeReplayed(std::move(userId), std::move(confirmed), std::move(queue), {}, false);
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
