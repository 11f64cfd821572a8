#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

// A temporary transfer code as the scan screen holds it: scanned from a QR, answered by the
// service when created online, or signed here from an offline slot.
struct TemporaryTransferPayload {
    // What goes back to the service on redemption.
    QString qrText;
    double amount = 0;
    double feeAmount = 0;
    double netAmount = 0;
    TimePoint expiry{};
    QString senderUsername;
    std::optional<QString> senderId;

    // Throws std::invalid_argument when an amount is present but not a JSON number. Without
    // `qrPayload` the QR text is the compact JSON of the whole map, keys in their order; without a
    // readable `expiresAt` the code expires a minute from now.
    static TemporaryTransferPayload fromMap(const Json& map);
    // A scanned JSON object whose `type` is exactly one of the transfer code types; none otherwise.
    static std::optional<TemporaryTransferPayload> tryParse(const QString& scanned);
};

// "2026-05-04  09:08" in local time; `gap` is what stands between date and time.
QString transferDateText(TimePoint time, const QString& gap = QStringLiteral("  "));
// Whole seconds from `now` to `expiry`, truncated, never below 0.
int transferRemainingSeconds(TimePoint expiry, TimePoint now);
// "01:05" for 65 seconds.
QString transferCountdownText(int seconds);

// The signature of an offline code: lower-case hex of HMAC-SHA256, keyed with the UTF-8 secret,
// over "slotId|token|amount with two decimals|signedAt|expiresAt".
QString offlineTransferSignature(double amount, const QString& expiresAt, const QString& signedAt,
                                 const QString& signingSecret, const QString& slotId, const QString& token);

// The offline QR object of one slot, its ten keys in their fixed order (and `source` last when
// given, as the issuing wizard's quick card adds it); none for a slot without id, token or
// secret, or one that has expired by `signedAt`.
std::optional<Json> signOfflineTransferCode(const Json& slot, double amount, TimePoint signedAt, const Json& sender,
                                            std::optional<QString> source = std::nullopt);
// The in-app record of a signed QR object: its text as `qrPayload`, no fee, the amount as net.
TemporaryTransferPayload offlineTransferRecord(const Json& qrObject);

// The per-user pool of one-time pool the service issues for offline codes, in secure storage.
// Merges and takes of one user run one after another, so no slot is lost or handed out twice.
class OfflineTransferCodeService {
public:
    static inline const QString keyPrefix = QStringLiteral("offline_temp_transfer_slots_");
    static constexpr int targetSize = 5;

    // The unexpired pool; any failure reads as an empty pool.
    static QCoro::Task<QList<Json>> getSlots(QString userId);
    // An empty list deletes the key. A failure of the storage platform itself is ignored.
    static QCoro::Task<void> replaceSlots(QString userId, QList<Json> pool);
    // Adds the fetched pool whose ids are new, sorts by `expiresAt` text, stores; the new pool, or
    // the pool as it was when the keyring refuses the write. A pool the keyring does not give
    // fails the merge (SecureStorageError) and nothing is written.
    static QCoro::Task<QList<Json>> mergeSlots(QString userId, QList<Json> fetched);
    // The earliest-expiring slot, handed out only once the pool without it is stored: a failed
    // write (of any kind) throws, so one slot never signs two codes. A pool that cannot be read
    // gives none.
    static QCoro::Task<std::optional<Json>> takeNextSlot(QString userId);
    static QCoro::Task<int> countAvailableSlots(QString userId);

private:
    static QCoro::Task<QList<Json>> mergeNow(QString userId, QList<Json> fetched);
    static QCoro::Task<std::optional<Json>> takeNow(QString userId);
    static inline KeyedSerialLock userLock;
};

} // namespace pelvora
