#pragma once

#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pelvora {

class ApiService;

// The device's share of the external-transfer ledger, per signed-in account, in secure storage as
// plain JSON text: the queue of transfers recorded here that the service has not accepted yet
// (every new transfer passes through it), and the last list reply per filter text, shown when the
// service cannot be reached. Holds no state: every instance reads and writes the stored values,
// and one process-wide lock per account orders the queue's changes.
class ExternalTransferOfflineService {
public:
    // The queue, oldest first; anything that does not decode reads as empty. Storage failures reach
    // the caller.
    QCoro::Task<QList<Json>> getPending(QString accountId);
    // Queues a copy of `transfer` under the given client reference (trimmed) or a new UUID, unless
    // that reference is already queued; gives the entry built either way.
    QCoro::Task<Json> enqueue(Json transfer, QString accountId, std::optional<QString> clientRef = std::nullopt);
    QCoro::Task<void> deletePending(QString clientRef, QString accountId);
    // Sends every queued entry once, in order; an accepted one leaves the queue, a refused one stays
    // marked failed. Gives how many were accepted.
    QCoro::Task<int> syncPending(std::shared_ptr<ApiService> api, QString accountId);

    // A list reply with its transfers moved out into records that are never changed, after the
    // queued ones: a long list is held once, and its stored text is still the reply's own.
    struct SplitReply {
        // The reply, its "transfers" left an empty list in its place; the whole reply when a
        // transfer is not an object (then the records are copies of those that are).
        std::shared_ptr<const Json> rest;
        std::shared_ptr<const QList<Json>> records;
        // The records before it are the queued ones.
        qsizetype first = 0;
        bool split = false;
        // The compact text of the reply as it came.
        std::string text() const;
    };
    static SplitReply split(Json reply, const QList<Json>& queued);

    QCoro::Task<std::optional<Json>> getSnapshot(QString accountId, QString filterText);
    QCoro::Task<void> saveSnapshot(QString accountId, Json reply, QString filterText);
    // The same for a reply the caller keeps reading meanwhile: its text is written on a worker
    // thread, a long list's megabytes away from the window.
    QCoro::Task<void> saveSnapshot(QString accountId, std::shared_ptr<const Json> reply, QString filterText);
    QCoro::Task<void> saveSnapshot(QString accountId, SplitReply reply, QString filterText);

    static QString queueKey(const QString& accountId);
    // The filter text's UTF-8 bytes in padded base64url after "_"; nothing for an empty text.
    static QString snapshotKey(const QString& accountId, const QString& filterText);

    // What every read makes of the stored texts (defined below, apart from the service's requests,
    // so that what reads the stored bytes builds without the network client): the queue is the
    // objects of a JSON list, and nothing else; a list reply is a JSON object, or none.
    static QList<Json> queueFromStored(const std::optional<QString>& stored);
    static std::optional<Json> snapshotFromStored(const std::optional<QString>& stored);

    static inline const QString queuePrefix = QStringLiteral("external_transfer_queue_v1_");
    static inline const QString snapshotPrefix = QStringLiteral("external_transfer_snapshot_v1_");

private:
    static QCoro::Task<QList<Json>> readQueue(QString accountId);
    // An empty list deletes the key: an empty queue is never stored.
    static QCoro::Task<void> writeQueue(QString accountId, QList<Json> entries);
    static QCoro::Task<void> appendUnlocked(QString accountId, Json entry);
    static QCoro::Task<void> deleteUnlocked(QString clientRef, QString accountId);
    static QCoro::Task<int> syncPendingUnlocked(std::shared_ptr<ApiService> api, QString accountId);
    static QCoro::Task<void> markFailed(QString accountId, QString clientRef, QString error);
    static KeyedSerialLock& tails();
};

inline QList<Json> ExternalTransferOfflineService::queueFromStored(const std::optional<QString>& stored)
{
    QList<Json> entries;
    if (!stored || stored->isEmpty())
        return entries;
    const std::optional<Json> decoded = json::parse(stored->toUtf8());
    if (!decoded || !decoded->is_array())
        return entries;
    for (const Json& element : *decoded)
        if (element.is_object())
            entries.append(element);
    return entries;
}

inline std::optional<Json> ExternalTransferOfflineService::snapshotFromStored(const std::optional<QString>& stored)
{
    if (!stored || stored->isEmpty())
        return std::nullopt;
    std::optional<Json> decoded = json::parse(stored->toUtf8());
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    return decoded;
}

} // namespace pelvora
