#pragma once

#include "app/api/api_service.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace pelvora {

class EncryptedValueCodec;
class KeyedSerialLock;

// The debt book's records are string-keyed JSON maps, kept whole: keys the device does not know
// are stored and handed on unchanged.
//
// DebtBookSnapshot: `customers`, `entries`, `summary` and `syncedAt` (absent until first written).
// DebtBookCustomer: `id`, `clientRef`, `fullName`, `phone`, `notes`, `totalDebt`, `totalPaid`,
//   `balance`, `remainingAmount`, `lastEntryAt`, `createdAt`, `updatedAt`.
// DebtBookEntry: `id`, `clientRef`, `customerId`, `type` ("debt" or "payment"), `amount`, `note`,
//   `occurredAt`, `createdAt`, `updatedAt`, `metadata`.
// DebtBookOperation: `opId`, `entity` ("customer" or "entry"), `type`, then the fields of its kind.
using DebtBookSnapshot = Json;
using DebtBookCustomer = Json;
using DebtBookEntry = Json;
using DebtBookOperation = Json;

// A local edit named a customer or an entry that is not in the book. The message is the finished
// Arabic sentence the user sees.
class DebtBookRecordNotFound : public std::runtime_error {
public:
    explicit DebtBookRecordNotFound(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One merchant's debt book on this device, per user id: the book and the queue of changes not yet
// acknowledged by the service, both stored encrypted ("debt_book_snapshot_" and "debt_book_queue_"
// + user id, under the device key "debt_book_aes_key_v1", which is read from secure storage on
// every use). Instances hold nothing; all of them see the same stored data.
//
// Every change of one user's book or queue runs as one turn of that user's lock: a local edit reads
// the book, changes it, queues its operation and stores the rebuilt book in one turn, so a book the
// service sent meanwhile is never overwritten by a copy read before it. Reads take no turn.
class DebtBookService {
public:
    static inline const QString kKeyEntry = QStringLiteral("debt_book_aes_key_v1");
    static inline const QString kSnapshotPrefix = QStringLiteral("debt_book_snapshot_");
    static inline const QString kQueuePrefix = QStringLiteral("debt_book_queue_");

    static inline const QString kCustomerNotFound = QStringLiteral("تعذر العثور على العميل المطلوب.");
    static inline const QString kEntryNotFound = QStringLiteral("تعذر العثور على القيد المطلوب.");

    // ---- Reading (unreadable stored data, or data whose key cannot be had now, is an empty book or
    // queue) ----
    // Each customer gets `remainingAmount` (else its `balance`, else 0) and the summary
    // `totalRemainingAmount` (else `totalBalance`, else 0), as reals.
    QCoro::Task<DebtBookSnapshot> getSnapshot(QString userId) const;
    // The queued operations in queue order.
    QCoro::Task<Json> getPendingOperations(QString userId) const;
    // The book and then the queue, as a screen shows them together. Never fails; `unavailable`
    // tells a book that cannot be read now (its key cannot be had, or the preferences store failed
    // the read) from an empty one: both are then empty and are not to be shown as the book.
    struct BookAndQueue {
        DebtBookSnapshot book;
        Json queue;
        bool unavailable = false;
    };
    QCoro::Task<BookAndQueue> getSnapshotAndQueue(QString userId) const;

    // ---- The service ----
    // Sends the whole queue in one request; acknowledged operations leave the queue, and the book
    // becomes the service's only when nothing is left queued. An empty queue refreshes instead.
    // Request, storage and answer failures reach the caller; the queue is then as it was. A stored
    // value whose key cannot be had stops it before anything is sent (StoredValueUnavailable).
    // Gives the book and the queue it left, read as getSnapshotAndQueue reads them.
    QCoro::Task<BookAndQueue> syncPending(ApiService api, QString userId) const;
    // Takes the service's book as the local one, unless the queue holds operations or a local edit
    // was written while the request ran: the local book then stays.
    QCoro::Task<DebtBookSnapshot> refreshFromServer(ApiService api, QString userId) const;
    // Stores the map's customers, entries, summary and syncedAt (now when absent) as the book.
    QCoro::Task<void> replaceSnapshot(QString userId, Json snapshot) const;

    // ---- Local edits: change the book at once and queue one operation. While a stored value's key
    // cannot be had, an edit fails with StoredValueUnavailable and nothing is written ----
    // A customer reference is a customer's `id`, its `clientRef` or "local:" + its `clientRef`;
    // an entry reference the same for an entry. An empty reference names nothing.
    // Adds the customer when the reference names none; gives the record as stored before the
    // totals are recomputed.
    QCoro::Task<DebtBookCustomer> upsertCustomerLocally(QString userId, std::optional<QString> customerRef,
                                                        QString fullName, QString phone, QString notes) const;
    // Removes the customer and its entries; DebtBookRecordNotFound when it is not in the book.
    QCoro::Task<void> deleteCustomerLocally(QString userId, QString customerRef) const;
    QCoro::Task<DebtBookEntry> addEntryLocally(QString userId, QString customerRef, QString entryType, QString note,
                                               double amount) const;
    QCoro::Task<DebtBookEntry> updateEntryLocally(QString userId, QString entryRef, QString entryType, QString note,
                                                  double amount) const;
    QCoro::Task<void> deleteEntryLocally(QString userId, QString entryRef) const;

    // ---- Rules the screens share ----
    // `remainingAmount`, else `balance`, else 0.
    static double remainingAmount(const Json& customer);
    // Whether the reference names the customer (not empty, and its id, clientRef or "local:" + clientRef).
    static bool matchesRef(const Json& record, const QString& ref);
    // Whether the entry's `customerId` names the customer.
    static bool entryBelongsToCustomer(const Json& entry, const Json& customer);
    // The reference the screens pass for a record: its id text, else its clientRef text, else empty.
    static QString referenceOf(const Json& record);

    // ---- The stored form (debt_book_stored.cpp, apart from the service's requests) ----
    // The envelope the book and the queue are stored in.
    static const EncryptedValueCodec& storedCodec();
    // The book every read gives from the decoded stored value: its customers and entries (objects
    // only), `remainingAmount` on each customer, the summary with `totalRemainingAmount`, and
    // `syncedAt` when stored.
    static DebtBookSnapshot bookFromStored(Json stored);
    // The object records of the map's list under `key`, moved out of it; none: an empty list.
    static Json takeObjects(Json& map, const char* key);
    // How many customers and entries the book holds.
    static std::size_t recordsOf(const Json& book);

    // The lock shared by every instance, keyed by user id.
    static KeyedSerialLock& queueTails();
};

} // namespace pelvora
