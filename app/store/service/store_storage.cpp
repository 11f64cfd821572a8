#include "app/store/service/store_storage.h"

#include "app/cards/scan/encrypted_value_envelope.h"
#include "app/platform/platform.h"
#include "app/store/service/store_local_rules.h"

#include <QHash>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <utility>

namespace pelvora {
namespace {

using platform::Platform;

const EncryptedValueCodec& codec()
{
    // The store writes no "alg" and reads its key afresh at every use.
    static const EncryptedValueCodec shared(StoreStorage::kKeyEntry, false, EncryptedValueCodec::KeyUse::ReadEachTime);
    return shared;
}

// How this store's own envelopes begin; a text of that form that decrypts needs no upgrade check.
const QString kEnvelopePrefix = QStringLiteral("{\"v\":1,\"nonce\":\"");

// A decoded value and what proves it is still the stored one: the preferences row's version and
// the key generation it was decoded under.
struct Remembered {
    qint64 version = 0;
    std::uint64_t generation = 0;
    // None once a change has taken it over; the rest of the entry still describes the stored value.
    std::shared_ptr<Json> value;
    // The value's "maintenance" member, which a snapshot write keeps when the new value has none.
    std::optional<Json> maintenance;
};

struct Memory {
    quint64 preferencesId = 0;
    QHash<QString, Remembered> values;
};

// The remembered values of the preferences store in use; another store starts empty.
QHash<QString, Remembered>& remembered()
{
    static Memory memory;
    const quint64 id = Platform::preferences().instanceId();
    if (id != memory.preferencesId) {
        memory.values.clear();
        memory.preferencesId = id;
    }
    return memory.values;
}

std::optional<Json> maintenanceOf(const Json& value)
{
    const Json* member = json::find(value, "maintenance");
    return member ? std::optional<Json>(*member) : std::nullopt;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// An object with "v" 1 and its three byte fields as texts.
bool isEnvelopeObject(const Json& value)
{
    if (!value.is_object())
        return false;
    const Json* version = json::find(value, "v");
    if (!version || *version != 1)
        return false;
    for (const char* key : {"cipherText", "nonce", "mac"}) {
        const Json* field = json::find(value, key);
        if (!field || !field->is_string())
            return false;
    }
    return true;
}

// Reading the key is part of every use; a value decoded under another key than the one read now
// (replaced, lost, or made afresh) is not reused.
QCoro::Task<bool> keyIsStill(std::uint64_t generation)
{
    try {
        co_await codec().getOrCreateSecretKey();
    } catch (...) {
        co_return false;
    }
    co_return codec().keyGeneration() == generation;
}

// A plain value of an earlier version is encrypted in place; the only failure of a read.
QCoro::Task<void> upgradeLegacy(QString key, std::optional<QString> raw)
{
    if (!raw || isBlank(*raw))
        co_return;
    const std::optional<Json> parsed = json::parse(raw->toUtf8());
    if (!parsed || isEnvelopeObject(*parsed) || !(parsed->is_object() || parsed->is_array()))
        co_return;
    QString text;
    try {
        text = co_await codec().encode(*parsed);
    } catch (...) {
        // Without a key the plain value stays as it is and is upgraded by a later read.
        co_return;
    }
    remembered().remove(key);
    try {
        Platform::preferences().setString(key, text);
    } catch (const platform::PreferencesError&) {
        try {
            Platform::preferences().remove(key);
        } catch (const platform::PreferencesError&) {
        }
        throw StoreStateError(StoreStorage::kPersistError);
    }
}

// The stored value (null when there is none), decoded only when the entry or the key changed since
// it was last read or written here. A value whose key cannot be had now is null for showing; for
// anything else the read fails with kPersistError, so no change or synchronisation writes over it.
QCoro::Task<std::shared_ptr<Json>> readEntry(QString key, bool upgrade, StoreStorage::ReadFor use = StoreStorage::ReadFor::Change)
{
    std::optional<qint64> known;
    if (const auto found = remembered().constFind(key); found != remembered().cend())
        known = found->version;
    platform::VersionedString read = Platform::preferences().getStringIfChanged(key, known);
    if (read.unchanged) {
        const Remembered entry = remembered().value(key);
        if (entry.value) {
            const bool same = co_await keyIsStill(entry.generation);
            if (same)
                co_return entry.value;
        }
        read = Platform::preferences().getStringIfChanged(key, std::nullopt);
    }
    remembered().remove(key);

    const std::uint64_t generation = codec().keyGeneration();
    std::optional<Json> decoded;
    bool unavailable = false;
    try {
        decoded = co_await codec().decode(read.text);
    } catch (const StoredValueUnavailable&) {
        unavailable = true;
    }
    if (unavailable) {
        if (use == StoreStorage::ReadFor::Change)
            throw StoreStateError(StoreStorage::kPersistError);
        co_return std::make_shared<Json>();
    }
    const bool own = decoded && read.text && read.text->startsWith(kEnvelopePrefix);
    if (upgrade && !own)
        co_await upgradeLegacy(key, read.text);
    auto value = std::make_shared<Json>(decoded ? std::move(*decoded) : Json());
    if (own && read.version && codec().keyGeneration() == generation) {
        Remembered entry;
        entry.version = *read.version;
        entry.generation = generation;
        entry.maintenance = maintenanceOf(*value);
        entry.value = value;
        remembered().insert(key, std::move(entry));
    }
    co_return value;
}

// As readEntry, but the caller gets the value to change: the remembered one is handed over when
// nothing else holds it (its entry stays, without the value, for the maintenance check of the write).
QCoro::Task<Json> takeEntry(QString key)
{
    std::shared_ptr<Json> value = co_await readEntry(key, true);
    const auto found = remembered().find(key);
    if (found != remembered().end() && found->value == value)
        found->value.reset();
    if (value.use_count() == 1)
        co_return std::move(*value);
    co_return Json(*value);
}

// The stored value's maintenance member, without decoding when the entry is provably unchanged.
QCoro::Task<std::optional<Json>> storedMaintenance(QString key)
{
    if (const auto found = remembered().constFind(key); found != remembered().cend()) {
        const Remembered entry = *found;
        if (Platform::preferences().getStringIfChanged(key, entry.version).unchanged) {
            const bool same = co_await keyIsStill(entry.generation);
            if (same)
                co_return entry.maintenance;
        }
    }
    const std::shared_ptr<Json> value = co_await readEntry(key, false);
    co_return maintenanceOf(*value);
}

enum class OnRefusal { Ignore, Raise };

// The preference is set only once the envelope exists, so a failed encryption leaves the old value.
QCoro::Task<void> writeEntry(QString key, Json value, OnRefusal refusal)
{
    const std::uint64_t generation = codec().keyGeneration();
    const QString text = co_await codec().encode(value);
    remembered().remove(key);
    std::optional<qint64> version;
    try {
        version = Platform::preferences().setStringVersioned(key, text);
    } catch (const platform::PreferencesError&) {
        if (refusal == OnRefusal::Raise)
            throw StoreStateError(StoreStorage::kPersistError);
        co_return;
    }
    if (version && codec().keyGeneration() == generation) {
        Remembered entry;
        entry.version = *version;
        entry.generation = generation;
        entry.maintenance = maintenanceOf(value);
        entry.value = std::make_shared<Json>(std::move(value));
        remembered().insert(key, std::move(entry));
    }
}

Json objectOrEmpty(const Json& value) { return value.is_object() ? value : Json::object(); }

QString snapshotKey(const QString& userId) { return StoreStorage::kSnapshotPrefix + userId; }
QString confirmedKey(const QString& userId) { return StoreStorage::kConfirmedPrefix + userId; }
QString queueKey(const QString& userId) { return StoreStorage::kQueuePrefix + userId; }

} // namespace

QCoro::Task<Json> StoreStorage::getSnapshot(QString userId, ReadFor use)
{
    const std::shared_ptr<Json> value = co_await readEntry(snapshotKey(userId), true, use);
    co_return objectOrEmpty(*value);
}

QCoro::Task<Json> StoreStorage::getPendingOperations(QString userId, ReadFor use)
{
    const std::shared_ptr<Json> value = co_await readEntry(queueKey(userId), true, use);
    co_return StoreLocalRules::list(*value);
}

QCoro::Task<Json> StoreStorage::getConfirmedSnapshot(QString userId)
{
    const std::shared_ptr<Json> value = co_await readEntry(confirmedKey(userId), true);
    co_return objectOrEmpty(*value);
}

QCoro::Task<Json> StoreStorage::takeSnapshotForChange(QString userId)
{
    Json value = co_await takeEntry(snapshotKey(userId));
    if (!value.is_object())
        value = Json::object();
    co_return value;
}

QCoro::Task<Json> StoreStorage::takePendingOperationsForChange(QString userId)
{
    Json value = co_await takeEntry(queueKey(userId));
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); }))
        value = StoreLocalRules::list(value);
    co_return value;
}

QCoro::Task<void> StoreStorage::storeSnapshot(QString userId, Json snapshot)
{
    const QString key = snapshotKey(userId);
    if (!json::hasValue(json::find(snapshot, "maintenance"))) {
        const std::optional<Json> kept = co_await storedMaintenance(key);
        if (kept && !kept->is_null())
            snapshot["maintenance"] = *kept;
    }
    co_await writeEntry(key, std::move(snapshot), OnRefusal::Ignore);
}

QCoro::Task<void> StoreStorage::storeConfirmedSnapshot(QString userId, Json snapshot)
{
    co_await writeEntry(confirmedKey(userId), std::move(snapshot), OnRefusal::Ignore);
}

QCoro::Task<void> StoreStorage::storePendingOperations(QString userId, Json operations)
{
    const QString key = queueKey(userId);
    if (operations.empty()) {
        remembered().remove(key);
        try {
            Platform::preferences().remove(key);
        } catch (const platform::PreferencesError&) {
            throw StoreStateError(kPersistError);
        }
        co_return;
    }
    co_await writeEntry(key, std::move(operations), OnRefusal::Raise);
}

QCoro::Task<Json> StoreStorage::preserveConfirmedMaintenance(QString userId, Json snapshot)
{
    if (json::hasValue(json::find(snapshot, "maintenance")))
        co_return snapshot;
    const Json confirmed = co_await getConfirmedSnapshot(userId);
    const Json* maintenance = json::find(confirmed, "maintenance");
    if (maintenance && maintenance->is_object())
        snapshot["maintenance"] = *maintenance;
    co_return snapshot;
}

QCoro::Task<QString> StoreStorage::encode(Json value) { co_return co_await codec().encode(value); }

QCoro::Task<std::optional<Json>> StoreStorage::decode(std::optional<QString> stored)
{
    return codec().decode(std::move(stored));
}

QCoro::Task<QByteArray> StoreStorage::getOrCreateSecretKey() { return codec().getOrCreateSecretKey(); }

KeyedSerialLock& StoreStorage::userLocks()
{
    static KeyedSerialLock locks;
    return locks;
}

KeyedSerialLock& StoreStorage::syncLocks()
{
    static KeyedSerialLock locks;
    return locks;
}

} // namespace pelvora
