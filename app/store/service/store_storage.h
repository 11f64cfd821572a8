#pragma once

#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"
#include "app/store/service/store_local_rules.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pelvora {

// Where the store keeps each user's working snapshot, confirmed snapshot and queue: three entries of
// the plain preferences store, each an AES-256-GCM envelope under one key in secure storage. It
// holds no state of its own that could hide another instance's write: a decoded value is reused only
// while the entry still has the version it was read or written with and the key read at this very
// use is the one it was decoded with.
class StoreStorage {
public:
    static inline const QString kSnapshotPrefix = QStringLiteral("store_management_snapshot_");
    static inline const QString kConfirmedPrefix = QStringLiteral("store_management_confirmed_snapshot_");
    static inline const QString kQueuePrefix = QStringLiteral("store_management_queue_");
    static inline const QString kKeyEntry = QStringLiteral("store_management_aes_key_v1");
    // The store's save-failure text, in the program's language: what a read for a change raises
    // when the key cannot be had, and what every write the preferences store refused raises.
    static QString persistError();
    [[noreturn]] static void throwPersistError();

    // A value whose key cannot be had now (the keyring did not answer) is not known to be empty: a
    // strict read fails with the save-failure error (a change then writes nothing over it, and a
    // view says the store cannot be opened); a lenient read gives the empty value.
    enum class Read { Strict, Lenient };

    // The key as one change uses it: read from secure storage at the change's first need of it and
    // used for the rest of that change (made under the change lock), so a change reads the keyring
    // once however many values it reads and writes. Without one, every use reads the key.
    struct ChangeKey {
        std::optional<QByteArray> key;
        std::uint64_t generation = 0;
        // False when the key generation moved while the key was read: nothing is remembered under it.
        bool settled = false;
    };
    using ChangeKeyPtr = std::shared_ptr<ChangeKey>;
    static ChangeKeyPtr keyForChange() { return std::make_shared<ChangeKey>(); }

    // The working snapshot (an empty object when absent or unreadable); unlocked; upgrades a plain
    // value of an earlier version in place.
    static QCoro::Task<Json> getSnapshot(QString userId, Read read);
    // The queue, an array of objects (empty when absent or unreadable); unlocked; upgrades as above.
    static QCoro::Task<Json> getPendingOperations(QString userId, Read read);
    // Strict.
    static QCoro::Task<Json> getConfirmedSnapshot(QString userId);

    // Keeps the stored maintenance section when `snapshot` has none. A write the preferences store
    // refuses raises the save-failure error (the value stays the previous one), as key and
    // encryption errors do: a download or an acknowledgement is never reported as stored when it
    // was not.
    static QCoro::Task<void> storeSnapshot(QString userId, Json snapshot, ChangeKeyPtr key = nullptr);
    static QCoro::Task<void> storeConfirmedSnapshot(QString userId, Json snapshot, ChangeKeyPtr key = nullptr);
    // An empty list removes the entry. A write or removal the preferences store refuses raises the
    // save-failure error: a change must never count as saved without being queued.
    static QCoro::Task<void> storePendingOperations(QString userId, Json operations, ChangeKeyPtr key = nullptr);
    // The whole queue, as storePendingOperations writes it; gives the version of its write (none
    // when the queue was removed, or unknown).
    static QCoro::Task<std::optional<qint64>> storeWholeQueue(QString userId, Json operations, ChangeKeyPtr key = nullptr);

    // A synchronisation run records what each sent operation came to (applied by the service: it
    // leaves the queue; refused: it is marked failed) in a small entry beside the queue, so that a
    // step writes what it changed rather than the whole queue. Every read of the queue gives it
    // with the recorded steps applied, and every write of the whole queue takes them in and drops
    // the entry in the same write; the queue's own entry keeps its format.
    static inline const QString kStepsSuffix = QStringLiteral("#steps");
    // The queue as a run holds it between its steps, and what proves it is still the stored one.
    struct HeldQueue {
        Json operations = Json::array(); // the stored queue with its steps applied
        Json steps = Json::array();      // {"opId", "applied": true} or {"opId", members to set}
        std::optional<qint64> queueVersion;
        std::optional<qint64> stepsVersion;
    };
    // Strict; under the change lock.
    static QCoro::Task<HeldQueue> holdPendingOperations(QString userId);
    // Whether the queue and its steps are still the ones `held` was read or written with.
    static bool stillHeld(const QString& userId, const HeldQueue& held);
    // Writes `held->steps` as the recorded steps, renewing held's version of them.
    static QCoro::Task<void> storeSteps(QString userId, std::shared_ptr<HeldQueue> held, ChangeKeyPtr key = nullptr);

    // One change in one write: the queue takePendingOperationsForChange gave, unchanged, with
    // `operation` added at its end, and the working snapshot takeSnapshotForChange gave, changed
    // only as `changes` tells for the lists it names. Both are stored or, when the write is
    // refused, neither (the save-failure error): a change is never queued without the snapshot
    // that shows it, nor shown without being queued. The stored texts of what the change did not
    // touch (the queue before it, the records it left) are reused rather than made again.
    static QCoro::Task<void> storeChange(QString userId, Json operations, Json operation, Json snapshot,
                                         StoreLocalRules::Changes changes, ChangeKeyPtr key = nullptr);

    // The snapshot, with the confirmed snapshot's maintenance section added when it has none.
    static QCoro::Task<Json> preserveConfirmedMaintenance(QString userId, Json snapshot, ChangeKeyPtr key = nullptr);

    // How many records the lists of a snapshot hold in all, with those of its sections (the repair
    // shop's orders); a queue's, its operations. From kWorkerRecords on, a copy or a comparison of
    // the value is made on a worker thread.
    static size_t recordCount(const Json& value);
    static constexpr size_t kWorkerRecords = 1000;

    // The envelope text of a value: {"v":1,"nonce":…,"cipherText":…,"mac":…}.
    static QCoro::Task<QString> encode(Json value);
    // The stored value, or nothing; StoredValueUnavailable when its key cannot be had.
    static QCoro::Task<std::optional<Json>> decode(std::optional<QString> stored);
    // The store's 32-byte key, read from secure storage at every use and made on first use.
    static QCoro::Task<QByteArray> getOrCreateSecretKey();

    // Runs `action` under the user's change lock (every read-modify-write of stored data).
    template <typename T>
    static QCoro::Task<T> serialized(QString userId, std::function<QCoro::Task<T>()> action)
    {
        return userLocks().run<T>(std::move(userId), std::move(action));
    }
    // Runs `action` under the user's synchronisation lock (one run per user at a time).
    template <typename T>
    static QCoro::Task<T> serializedSync(QString userId, std::function<QCoro::Task<T>()> action)
    {
        return syncLocks().run<T>(std::move(userId), std::move(action));
    }

    // The working snapshot or the queue, for a change made under the change lock: the caller owns
    // the value, and the decoded form is handed over rather than copied when nothing else holds it.
    static QCoro::Task<Json> takeSnapshotForChange(QString userId, ChangeKeyPtr key = nullptr);
    static QCoro::Task<Json> takePendingOperationsForChange(QString userId, ChangeKeyPtr key = nullptr);

    static KeyedSerialLock& userLocks();
    static KeyedSerialLock& syncLocks();
};

} // namespace pelvora
