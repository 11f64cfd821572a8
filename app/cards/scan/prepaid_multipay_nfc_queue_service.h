#pragma once

#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

namespace pelvora {

// The merchant's queue of contactless payments accepted without a connection: one list per
// merchant scope in secure storage, each read-modify-write of one scope behind its serial lock.
// Entries are stored whole; only their `idempotencyKey` is read here. A queue kept by an older
// version in the plain preferences moves into secure storage at the scope's first read.
// Storage failures reach the caller.
class PrepaidMultipayNfcQueueService {
public:
    static inline const QString keyPrefix = QStringLiteral("prepaid_multipay_nfc_merchant_queue_v2_");
    static inline const QString legacyKey = QStringLiteral("prepaid_multipay_nfc_merchant_queue_v1");

    // The scope is trimmed everywhere; the empty scope files under "unscoped".
    static QString queueKey(const QString& scope);

    static QCoro::Task<void> enqueue(QString scope, Json entry);
    // The entries in queue order.
    static QCoro::Task<QList<Json>> getPending(QString scope);
    // Drops every entry whose `idempotencyKey` is in `keys`; nothing at all for an empty set.
    static QCoro::Task<void> removeSynced(QString scope, QSet<QString> keys);

private:
    static QString lockKey(const QString& scope);
    static QCoro::Task<QList<Json>> readUnlocked(QString scope);
    static QCoro::Task<void> write(QString scope, QList<Json> entries);
    static QList<Json> decode(const QString& text);
    static QCoro::Task<void> enqueueNow(QString scope, Json entry);
    static QCoro::Task<void> removeNow(QString scope, QSet<QString> keys);

    static inline KeyedSerialLock tails;
};

} // namespace pelvora
