#include "app/store/service/store_storage.h"

#include "app/auth/encrypted_value_envelope.h"
#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/platform/platform.h"
#include "app/store/service/store_fields.h"
#include "app/store/service/store_local_rules.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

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

// The compact texts of the records of a snapshot's lists, by list name.
using ListTexts = std::map<std::string, std::vector<std::string>, std::less<>>;

// From these sizes on, a value is sealed, and a snapshot copied, on a worker thread; below them,
// the hop costs more than it saves.
constexpr size_t kSealOnWorkerBytes = 256 * 1024;
constexpr size_t kCopyOnWorkerRecords = StoreStorage::kWorkerRecords;

// A decoded value and what proves it is still the stored one: the preferences row's version and
// the key generation it was decoded under.
struct Remembered {
    qint64 version = 0;
    std::uint64_t generation = 0;
    // None once a change has taken it over; the rest of the entry still describes the stored value.
    std::shared_ptr<Json> value;
    // The value's "maintenance" member, which a snapshot write keeps when the new value has none.
    std::optional<Json> maintenance;
    // The queue's compact text as written here, and how many operations it holds, so that adding
    // one operation extends the text instead of writing the whole queue again.
    std::shared_ptr<const std::string> text;
    size_t count = 0;
    // The snapshot's record texts as written here, for the lists the last change told about.
    std::shared_ptr<ListTexts> lists;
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

using ChangeKeyPtr = StoreStorage::ChangeKeyPtr;

// The key of this use: the change's, read at its first need; without a change, read now.
QCoro::Task<QByteArray> keyOf(ChangeKeyPtr change)
{
    QByteArray key;
    if (change && change->key) {
        key = *change->key;
        co_return key;
    }
    const std::uint64_t before = codec().keyGeneration();
    key = co_await codec().getOrCreateSecretKey();
    if (change) {
        change->key = key;
        change->generation = codec().keyGeneration();
        change->settled = change->generation == before;
    }
    co_return key;
}

// Reading the key is part of every use (once per change); a value decoded under another key than
// the one read now (replaced, lost, or made afresh) is not reused. Nothing when the key cannot be
// had now.
QCoro::Task<std::optional<bool>> keyIsStill(std::uint64_t generation, ChangeKeyPtr change)
{
    if (!change)
        change = StoreStorage::keyForChange();
    try {
        co_await keyOf(change);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return change->generation == generation && codec().keyGeneration() == generation;
}

// A plain value of an earlier version is encrypted in place. The plain value may be the only copy
// of operations not yet sent: a rewrite the preferences store refuses (a full disk) leaves it as it
// is, and the next read tries again.
QCoro::Task<void> upgradeLegacy(QString key, std::optional<QString> raw)
{
    if (!raw || isBlank(*raw))
        co_return;
    const std::optional<Json> parsed = json::parse(raw->toUtf8());
    if (!parsed || isEnvelopeObject(*parsed) || !(parsed->is_object() || parsed->is_array()))
        co_return;
    QByteArray text;
    try {
        text = co_await codec().encodeCompactBytes(json::compact(*parsed));
    } catch (...) {
        // Without a key the plain value stays as it is and is upgraded by a later read.
        co_return;
    }
    remembered().remove(key);
    try {
        Platform::preferences().setUtf8Versioned(key, text);
    } catch (const platform::PreferencesError&) {
    }
}

// The stored value (null when there is none), decoded only when the entry or the key changed since
// it was last read or written here. A value whose key cannot be had now is null for a lenient
// read; a strict one fails with the save-failure error, so no change or synchronisation writes over it.
QCoro::Task<std::shared_ptr<Json>> readEntry(QString key, bool upgrade, StoreStorage::Read strictness,
                                             ChangeKeyPtr change = nullptr)
{
    std::optional<qint64> known;
    if (const auto found = remembered().constFind(key); found != remembered().cend())
        known = found->version;
    platform::VersionedString read = Platform::preferences().getStringIfChanged(key, known);
    bool unavailable = false;
    if (read.unchanged) {
        const Remembered entry = remembered().value(key);
        if (entry.value) {
            const std::optional<bool> same = co_await keyIsStill(entry.generation, change);
            if (same == true)
                co_return entry.value;
            // The key this read needs cannot be had: not asked for again at once.
            unavailable = !same;
        }
        if (!unavailable)
            read = Platform::preferences().getStringIfChanged(key, std::nullopt);
    }
    remembered().remove(key);

    const std::uint64_t generation = codec().keyGeneration();
    std::optional<Json> decoded;
    try {
        if (!unavailable)
            decoded = co_await codec().decode(read.text);
    } catch (const StoredValueUnavailable&) {
        unavailable = true;
    }
    if (unavailable) {
        if (strictness == StoreStorage::Read::Strict)
            StoreStorage::throwPersistError();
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
QCoro::Task<Json> takeEntry(QString key, ChangeKeyPtr change)
{
    std::shared_ptr<Json> value = co_await readEntry(key, true, StoreStorage::Read::Strict, change);
    const auto found = remembered().find(key);
    if (found != remembered().end() && found->value == value)
        found->value.reset();
    if (value.use_count() == 1)
        co_return std::move(*value);
    co_return Json(*value);
}

// The stored value's maintenance member, without decoding when the entry is provably unchanged.
QCoro::Task<std::optional<Json>> storedMaintenance(QString key, ChangeKeyPtr change)
{
    if (const auto found = remembered().constFind(key); found != remembered().cend()) {
        const Remembered entry = *found;
        if (Platform::preferences().getStringIfChanged(key, entry.version).unchanged) {
            const std::optional<bool> same = co_await keyIsStill(entry.generation, change);
            if (same == true)
                co_return entry.maintenance;
        }
    }
    const std::shared_ptr<Json> value = co_await readEntry(key, false, StoreStorage::Read::Strict, change);
    co_return maintenanceOf(*value);
}

// The remembered entry of `key` while it is still the one a change took: handed over (no value)
// and the row unchanged since; any other read or write of the entry replaces it.
Remembered* takenEntry(const QString& key)
{
    const auto found = remembered().find(key);
    if (found == remembered().end() || found->value
        || !Platform::preferences().getStringIfChanged(key, found->version).unchanged)
        return nullptr;
    return &*found;
}

// The snapshot's compact text (exactly json::compact's), with the texts of the records of the
// lists `changes` names taken from `before` where the change did not touch them; `after` gets the
// record texts of those lists for the next change.
std::string snapshotText(const Json& snapshot, const StoreLocalRules::Changes& changes, ListTexts* before,
                         ListTexts& after)
{
    std::string out;
    out += '{';
    bool first = true;
    for (const auto& [name, member] : snapshot.get_ref<const Json::object_t&>()) {
        if (!first)
            out += ',';
        first = false;
        json::appendCompact(out, Json(name));
        out += ':';
        const auto change = changes.find(name);
        if (change == changes.end() || !member.is_array()) {
            json::appendCompact(out, member);
            continue;
        }
        const StoreLocalRules::ListChange& told = change->second;
        const Json::array_t& records = member.get_ref<const Json::array_t&>();
        std::vector<std::string>* old = nullptr;
        if (before) {
            if (const auto it = before->find(name); it != before->end())
                old = &it->second;
        }
        const bool reuse = old && old->size() + told.prepended + told.appended == records.size()
                           && std::is_sorted(told.changed.begin(), told.changed.end())
                           && std::all_of(told.changed.begin(), told.changed.end(),
                                          [&](size_t i) { return i < old->size(); });
        std::vector<std::string>& texts = after[name];
        texts.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const bool kept = reuse && i >= told.prepended && i - told.prepended < old->size()
                              && !std::binary_search(told.changed.begin(), told.changed.end(), i - told.prepended);
            texts.push_back(kept ? std::move((*old)[i - told.prepended]) : json::compact(records[i]));
        }
        out += '[';
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out += ',';
            out += texts[i];
        }
        out += ']';
    }
    out += '}';
    return out;
}

} // namespace

size_t StoreStorage::recordCount(const Json& snapshot)
{
    if (snapshot.is_array())
        return snapshot.size();
    size_t count = 0;
    if (snapshot.is_object()) {
        for (const Json& member : snapshot) {
            if (member.is_array())
                count += member.size();
            else if (member.is_object())
                for (const Json& inner : member)
                    count += inner.is_array() ? inner.size() : 0;
        }
    }
    return count;
}

namespace {

// A value sealed for its entry, and what the entry remembers of it once it is written.
struct SealedEntry {
    QString key;
    // The envelope's text as the preferences store keeps it (its UTF-8 bytes; it is ASCII).
    QByteArray envelope;
    Json value;
    std::shared_ptr<std::string> compactText;
    bool keepText = false;
    std::shared_ptr<ListTexts> lists;
    std::uint64_t generation = 0;
};

// `plain` is the value's compact text when the caller has it; `keepText` remembers it for the next
// write. The envelope is the codec's own (no "alg", a fresh nonce).
QCoro::Task<SealedEntry> sealEntry(QString key, Json value, ChangeKeyPtr change,
                                   std::optional<std::string> plain = std::nullopt, bool keepText = false,
                                   std::shared_ptr<ListTexts> lists = nullptr)
{
    if (!plain && StoreStorage::recordCount(value) >= kCopyOnWorkerRecords) {
        // A whole shop's text is made on a worker thread too; the value stays in this frame meanwhile.
        const auto text = [&value] { return json::compact(value); };
        plain = co_await onWorkerThread(text);
    }
    auto compactText = std::make_shared<std::string>(plain ? std::move(*plain) : json::compact(value));
    const QByteArray secret = co_await keyOf(change);
    const auto sealed = [compactText, secret] {
        return EncryptedValueEnvelope::sealToBytes(QByteArrayView(compactText->data(), qsizetype(compactText->size())),
                                                   secret, false);
    };
    SealedEntry entry;
    // A large value (a whole shop) is sealed on a worker thread, so that the window stays live.
    if (compactText->size() < kSealOnWorkerBytes)
        entry.envelope = sealed();
    else
        entry.envelope = co_await onWorkerThread(sealed);
    entry.key = std::move(key);
    entry.value = std::move(value);
    entry.compactText = std::move(compactText);
    entry.keepText = keepText;
    entry.lists = std::move(lists);
    entry.generation = change->generation;
    co_return entry;
}

// What was written is remembered under the version of its write, while the key it was sealed with
// is still the one in use.
void rememberWritten(SealedEntry written, std::optional<qint64> version, const StoreStorage::ChangeKey& change)
{
    if (!version || !change.settled || codec().keyGeneration() != written.generation)
        return;
    Remembered entry;
    entry.version = *version;
    entry.generation = written.generation;
    entry.maintenance = maintenanceOf(written.value);
    entry.lists = std::move(written.lists);
    if (written.keepText && written.value.is_array()) {
        entry.count = written.value.size();
        entry.text = std::move(written.compactText);
    }
    entry.value = std::make_shared<Json>(std::move(written.value));
    remembered().insert(written.key, std::move(entry));
}

// The entries are written in one write of the preferences store: all of them or, when it is
// refused (a full disk), none, with the store's save-failure error: what was not stored is never
// reported as stored. The preference is set only once every envelope exists, so a failed
// encryption leaves the old values. A large write is made on a worker thread and awaited, so the
// caller (holding the user's change lock) still learns of a refusal before it goes on.
// `removals` are removed in the same write. Gives the version of each entry's write (none when
// unknown).
QCoro::Task<std::vector<std::optional<qint64>>> writeSealed(std::vector<SealedEntry> entries, ChangeKeyPtr change,
                                                            std::vector<QString> removals = {})
{
    std::vector<platform::StringWrite> writes;
    writes.reserve(entries.size() + removals.size());
    for (SealedEntry& entry : entries) {
        remembered().remove(entry.key);
        // Handed over: the envelope's buffer is free for the next seal once the write lets go of it.
        writes.push_back(platform::StringWrite{entry.key, std::nullopt, std::exchange(entry.envelope, QByteArray())});
    }
    for (const QString& key : removals) {
        remembered().remove(key);
        writes.push_back(platform::StringWrite{key, std::nullopt});
    }
    const quint64 store = Platform::preferences().instanceId();
    std::vector<std::optional<qint64>> versions;
    try {
        versions = co_await Platform::preferences().setStringsOffThread(std::move(writes));
    } catch (const platform::PreferencesError&) {
        StoreStorage::throwPersistError();
    }
    versions.resize(entries.size());
    // The versions are that store's: another one put in its place meanwhile remembers none of them.
    if (Platform::preferences().instanceId() != store)
        co_return std::vector<std::optional<qint64>>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        rememberWritten(std::move(entries[i]), versions[i], *change);
    co_return versions;
}

// Whether the entry provably holds `value` already: the row unchanged since this store last read or
// wrote it, under the key in use now, and the value it had then equal to this one.
QCoro::Task<bool> holdsAlready(QString key, const Json& value, ChangeKeyPtr change)
{
    const auto found = remembered().constFind(key);
    if (found == remembered().cend() || !found->value)
        co_return false;
    const qint64 version = found->version;
    const std::uint64_t generation = found->generation;
    const std::shared_ptr<const Json> stored = found->value;
    if (!Platform::preferences().getStringIfChanged(key, version).unchanged)
        co_return false;
    if (co_await keyIsStill(generation, change) != true)
        co_return false;
    bool same = false;
    if (StoreStorage::recordCount(value) < kCopyOnWorkerRecords) {
        same = *stored == value;
    } else {
        // A whole shop is compared on a worker thread; both values only read meanwhile.
        const auto compare = [stored, &value] { return *stored == value; };
        same = co_await onWorkerThread(compare);
    }
    // Written meanwhile (the comparison let the main thread run): no longer known to hold it.
    co_return same && Platform::preferences().getStringIfChanged(key, version).unchanged;
}

QCoro::Task<void> writeEntry(QString key, Json value, ChangeKeyPtr change,
                             std::optional<std::string> plain = std::nullopt, bool keepText = false,
                             std::shared_ptr<ListTexts> lists = nullptr)
{
    if (!change)
        change = StoreStorage::keyForChange();
    // A reload that brings what is stored already writes nothing: the stored bytes stay as they are.
    if (co_await holdsAlready(key, value, change))
        co_return;
    SealedEntry entry = co_await sealEntry(std::move(key), std::move(value), change, std::move(plain), keepText, std::move(lists));
    std::vector<SealedEntry> sealed;
    sealed.push_back(std::move(entry));
    co_await writeSealed(std::move(sealed), change);
}

Json objectOrEmpty(const Json& value) { return value.is_object() ? value : Json::object(); }

QString snapshotKey(const QString& userId) { return StoreStorage::kSnapshotPrefix + userId; }
QString confirmedKey(const QString& userId) { return StoreStorage::kConfirmedPrefix + userId; }
QString queueKey(const QString& userId) { return StoreStorage::kQueuePrefix + userId; }
QString stepsKey(const QString& userId) { return queueKey(userId) + StoreStorage::kStepsSuffix; }

// The queue with the recorded steps applied: an applied operation leaves it, a refused one takes
// the members its step records. Operations are found by opId, as a run sends them.
void applySteps(Json& operations, const Json& steps)
{
    std::unordered_map<std::string, std::vector<size_t>> byId;
    for (size_t i = 0; i < operations.size(); ++i)
        byId[store_fields::textOf(operations[i], "opId")].push_back(i);
    std::vector<bool> gone(operations.size(), false);
    for (const Json& step : StoreLocalRules::list(steps)) {
        const auto found = byId.find(store_fields::textOf(step, "opId"));
        if (found == byId.end() || found->first.empty())
            continue;
        if (store_fields::isTrue(step, "applied")) {
            for (const size_t i : found->second)
                gone[i] = true;
            continue;
        }
        for (const size_t i : found->second) {
            if (gone[i])
                continue;
            for (const auto& [name, value] : step.items()) {
                if (name != "opId")
                    operations[i][name] = value;
            }
            break;
        }
    }
    Json kept = Json::array();
    for (size_t i = 0; i < operations.size(); ++i) {
        if (!gone[i])
            kept.push_back(std::move(operations[i]));
    }
    operations = std::move(kept);
}

// The recorded steps of the user's queue (an empty list when there are none).
QCoro::Task<Json> readSteps(QString userId, StoreStorage::Read read, ChangeKeyPtr change = nullptr)
{
    const std::shared_ptr<Json> value = co_await readEntry(stepsKey(userId), false, read, std::move(change));
    co_return StoreLocalRules::list(*value);
}

// The version of the steps entry (none when there is none), read without its text when the
// remembered one is still stored.
std::optional<qint64> stepsVersion(const QString& userId)
{
    const QString key = stepsKey(userId);
    std::optional<qint64> known;
    if (const auto found = remembered().constFind(key); found != remembered().cend())
        known = found->version;
    const platform::VersionedString row = Platform::preferences().getStringIfChanged(key, known);
    return row.unchanged ? known : row.version;
}

// Whether steps are recorded beside the user's queue, without reading them.
bool hasSteps(const QString& userId)
{
    try {
        return Platform::preferences().contains(stepsKey(userId));
    } catch (const platform::PreferencesError&) {
        StoreStorage::throwPersistError();
    }
}

// The working snapshot a change took (takeSnapshotForChange), changed only as `changes` tells for
// the lists it names: the stored texts of the records it did not touch are reused.
QCoro::Task<SealedEntry> sealChangedSnapshot(QString userId, Json snapshot, StoreLocalRules::Changes changes,
                                             ChangeKeyPtr change)
{
    const QString key = snapshotKey(userId);
    // Taken before the maintenance check, which may read the entry again.
    std::shared_ptr<ListTexts> before;
    if (Remembered* found = takenEntry(key))
        before = std::move(found->lists);
    if (!json::hasValue(json::find(snapshot, "maintenance"))) {
        const std::optional<Json> kept = co_await storedMaintenance(key, change);
        if (kept && !kept->is_null())
            snapshot["maintenance"] = *kept;
    }
    if (!snapshot.is_object())
        co_return co_await sealEntry(key, std::move(snapshot), change);
    auto after = std::make_shared<ListTexts>();
    std::string text = snapshotText(snapshot, changes, before.get(), *after);
    co_return co_await sealEntry(key, std::move(snapshot), change, std::move(text), false, std::move(after));
}

// The queue a change took (takePendingOperationsForChange), unchanged, with `operation` added at
// its end: the stored text of the queue is extended rather than written again from the value.
QCoro::Task<SealedEntry> sealAppendedQueue(QString userId, Json operations, Json operation, ChangeKeyPtr change)
{
    const QString key = queueKey(userId);
    // The remembered text is the queue's only while the entry is still the one the caller took:
    // handed over (no value), holding as many operations, and the row unchanged since.
    std::optional<std::string> text;
    if (const Remembered* found = takenEntry(key)) {
        if (found->text && found->count == operations.size() && !found->text->empty() && found->text->back() == ']') {
            std::string extended = *found->text;
            extended.pop_back();
            if (found->count > 0)
                extended += ',';
            json::appendCompact(extended, operation);
            extended += ']';
            text = std::move(extended);
        }
    }
    operations.push_back(std::move(operation));
    co_return co_await sealEntry(key, std::move(operations), change, std::move(text), true);
}

} // namespace

QCoro::Task<Json> StoreStorage::getSnapshot(QString userId, Read read)
{
    const std::shared_ptr<Json> value = co_await readEntry(snapshotKey(userId), true, read);
    // A shop of thousands of records is copied on a worker thread: the window stays live, and the
    // copy's memory is the worker's, so freeing it later does not hold up the window's own.
    if (StoreStorage::recordCount(*value) < kCopyOnWorkerRecords)
        co_return objectOrEmpty(*value);
    // Named: GCC 12 mishandles a lambda made inside a co_await expression.
    const auto copied = [value] { return objectOrEmpty(*value); };
    co_return co_await onWorkerThread(copied);
}

QCoro::Task<Json> StoreStorage::getPendingOperations(QString userId, Read read)
{
    // Read outside the change lock: the steps and the queue are taken as one pair only when the
    // steps are the same after the queue's read as before it (a run's write renews their version,
    // and its whole write drops them), so a queue is never shown with another queue's steps.
    Json operations;
    Json steps;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<qint64> before = stepsVersion(userId);
        steps = co_await readSteps(userId, read);
        operations = StoreLocalRules::list(*co_await readEntry(queueKey(userId), true, read));
        if (stepsVersion(userId) == before)
            break;
    }
    if (!steps.empty())
        applySteps(operations, steps);
    co_return operations;
}

QCoro::Task<Json> StoreStorage::getConfirmedSnapshot(QString userId)
{
    const std::shared_ptr<Json> value = co_await readEntry(confirmedKey(userId), true, Read::Strict);
    // Copied on a worker when large, as the working snapshot is.
    if (StoreStorage::recordCount(*value) < kCopyOnWorkerRecords)
        co_return objectOrEmpty(*value);
    const auto copied = [value] { return objectOrEmpty(*value); };
    co_return co_await onWorkerThread(copied);
}

QCoro::Task<Json> StoreStorage::takeSnapshotForChange(QString userId, ChangeKeyPtr key)
{
    Json value = co_await takeEntry(snapshotKey(userId), std::move(key));
    if (!value.is_object()) {
        value = Json::object();
        if (const auto found = remembered().find(snapshotKey(userId)); found != remembered().end())
            found->lists.reset();
    }
    co_return value;
}

QCoro::Task<Json> StoreStorage::takePendingOperationsForChange(QString userId, ChangeKeyPtr key)
{
    Json value = co_await takeEntry(queueKey(userId), key);
    const Json steps = co_await readSteps(userId, Read::Strict, std::move(key));
    const bool listed = value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
    if (!listed || !steps.empty()) {
        value = StoreLocalRules::list(value);
        applySteps(value, steps);
        // The remembered text no longer describes what the caller holds.
        if (const auto found = remembered().find(queueKey(userId)); found != remembered().end())
            found->text.reset();
    }
    co_return value;
}

QCoro::Task<void> StoreStorage::storeSnapshot(QString userId, Json snapshot, ChangeKeyPtr change)
{
    const QString key = snapshotKey(userId);
    if (!change)
        change = keyForChange();
    if (!json::hasValue(json::find(snapshot, "maintenance"))) {
        const std::optional<Json> kept = co_await storedMaintenance(key, change);
        if (kept && !kept->is_null())
            snapshot["maintenance"] = *kept;
    }
    co_await writeEntry(key, std::move(snapshot), change);
}

QCoro::Task<void> StoreStorage::storeConfirmedSnapshot(QString userId, Json snapshot, ChangeKeyPtr change)
{
    co_await writeEntry(confirmedKey(userId), std::move(snapshot), std::move(change));
}

QCoro::Task<void> StoreStorage::storeChange(QString userId, Json operations, Json operation, Json snapshot,
                                            StoreLocalRules::Changes changes, ChangeKeyPtr change)
{
    if (!change)
        change = keyForChange();
    // The snapshot (the large one) is sealed first, into the buffer the last seal on its thread let go.
    SealedEntry working = co_await sealChangedSnapshot(userId, std::move(snapshot), std::move(changes), change);
    SealedEntry queue = co_await sealAppendedQueue(userId, std::move(operations), std::move(operation), change);
    std::vector<SealedEntry> sealed;
    sealed.push_back(std::move(queue));
    sealed.push_back(std::move(working));
    // The queue taken had the recorded steps applied: they are in it now.
    std::vector<QString> removals;
    if (hasSteps(userId))
        removals.push_back(stepsKey(userId));
    co_await writeSealed(std::move(sealed), change, std::move(removals));
}

QCoro::Task<void> StoreStorage::storePendingOperations(QString userId, Json operations, ChangeKeyPtr change)
{
    co_await storeWholeQueue(userId, std::move(operations), std::move(change));
}

QCoro::Task<std::optional<qint64>> StoreStorage::storeWholeQueue(QString userId, Json operations, ChangeKeyPtr change)
{
    const QString key = queueKey(userId);
    // The recorded steps are in the value written (it was read with them applied), so they go in
    // the same write.
    std::vector<QString> removals;
    if (hasSteps(userId))
        removals.push_back(stepsKey(userId));
    if (operations.empty()) {
        removals.push_back(key);
        try {
            std::vector<platform::StringWrite> writes;
            for (const QString& removed : removals) {
                remembered().remove(removed);
                writes.push_back(platform::StringWrite{removed, std::nullopt});
            }
            Platform::preferences().setStrings(writes);
        } catch (const platform::PreferencesError&) {
            throwPersistError();
        }
        co_return std::nullopt;
    }
    if (!change)
        change = keyForChange();
    std::vector<SealedEntry> sealed;
    sealed.push_back(co_await sealEntry(key, std::move(operations), change, std::nullopt, true));
    const std::vector<std::optional<qint64>> versions = co_await writeSealed(std::move(sealed), change, std::move(removals));
    co_return versions.front();
}

QCoro::Task<StoreStorage::HeldQueue> StoreStorage::holdPendingOperations(QString userId)
{
    HeldQueue held;
    const ChangeKeyPtr change = keyForChange();
    const std::shared_ptr<Json> stored = co_await readEntry(queueKey(userId), true, Read::Strict, change);
    held.operations = StoreLocalRules::list(*stored);
    held.steps = co_await readSteps(userId, Read::Strict, change);
    applySteps(held.operations, held.steps);
    // The versions the values were read with; a value not remembered (an upgraded plain queue)
    // proves nothing, and the next look reads it again.
    const auto versionOf = [](const QString& key) {
        const auto found = remembered().constFind(key);
        return found == remembered().cend() ? std::optional<qint64>() : std::optional<qint64>(found->version);
    };
    held.queueVersion = versionOf(queueKey(userId));
    held.stepsVersion = versionOf(stepsKey(userId));
    co_return held;
}

bool StoreStorage::stillHeld(const QString& userId, const HeldQueue& held)
{
    const std::vector<platform::VersionedString> rows = Platform::preferences().getStringsIfChanged(
        {platform::VersionedKey{queueKey(userId), held.queueVersion}, platform::VersionedKey{stepsKey(userId), held.stepsVersion}});
    const auto same = [](const platform::VersionedString& row, const std::optional<qint64>& known) {
        return known ? row.unchanged : (!row.version && !row.text);
    };
    return held.queueVersion && same(rows[0], held.queueVersion) && same(rows[1], held.stepsVersion);
}

QCoro::Task<void> StoreStorage::storeSteps(QString userId, std::shared_ptr<HeldQueue> held, ChangeKeyPtr change)
{
    if (!change)
        change = keyForChange();
    std::vector<SealedEntry> sealed;
    sealed.push_back(co_await sealEntry(stepsKey(userId), held->steps, change));
    const std::vector<std::optional<qint64>> versions = co_await writeSealed(std::move(sealed), change);
    held->stepsVersion = versions.front();
}

QCoro::Task<Json> StoreStorage::preserveConfirmedMaintenance(QString userId, Json snapshot, ChangeKeyPtr change)
{
    if (json::hasValue(json::find(snapshot, "maintenance")))
        co_return snapshot;
    const Json confirmed = objectOrEmpty(*co_await readEntry(confirmedKey(userId), true, Read::Strict, std::move(change)));
    const Json* maintenance = json::find(confirmed, "maintenance");
    if (maintenance && maintenance->is_object())
        snapshot["maintenance"] = *maintenance;
    co_return snapshot;
}

QString StoreStorage::persistError()
{
    return AppLocalizer::current().tr(QStringLiteral("services_store_storage.save_failed"));
}

void StoreStorage::throwPersistError() { throw StoreStateError(persistError()); }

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
