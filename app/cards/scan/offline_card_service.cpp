#include "app/cards/scan/offline_card_service.h"

#include "app/auth/encrypted_value_envelope.h"
#include "app/core/app_localizer.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/keyed_serial_lock.h"
#include "app/base/uuid.h"
#include "app/platform/platform.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelvora {
namespace {

using platform::Platform;

// ---- stored values ----------------------------------------------------------------------------

const EncryptedValueCodec& codec()
{
    static const EncryptedValueCodec shared(OfflineCardService::kKeyEntry, true,
                                            EncryptedValueCodec::KeyUse::KeepWhileStamped);
    return shared;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Where each barcode first appears in a card list, and whether any (not blank) appears again.
struct BarcodeIndex {
    QHash<QString, qsizetype> first;
    bool repeats = false;
};

// What the limits and a card's state ask of the redeem queue, so that a redeem looks through the
// queue once per stored version, not at every step: the sum of the entries' values, added in the
// queue's order, and the place of the first entry of each barcode (not blank).
struct QueueSummary {
    double pending = 0;
    QHash<QString, qsizetype> firstOf;

    // `entry`, the queue's `at`th, added at its end.
    void add(const Json& entry, qsizetype at);
};

// A stored value in decoded form. Nothing is trusted from memory: a remembered value is reused
// only while its preference row still has the version it was read or written with (every write
// renews it, whichever instance or process makes it; one short read tells) and while the key it
// was decoded with is provably still the store's, so every read still sees the last write.
struct Remembered {
    qint64 version = 0;
    std::uint64_t keyGeneration = 0;
    // Never changed in place while it is shared; a change takes it over only when nothing else
    // holds it (ownedValue).
    std::shared_ptr<Json> value = std::make_shared<Json>();
    // Forms of the card list made from `value` on first use; a change that keeps them right hands
    // them on to the value it writes.
    std::shared_ptr<const QList<VirtualCard>> cards;
    std::shared_ptr<const BarcodeIndex> barcodes;
    // The settings with their defaults, made from `value` on first use.
    std::shared_ptr<const OfflineCardSettings> settings;
    // What a redeem asks of a queue (its sum, where each barcode is queued), made from `value` on
    // first use; a redeem that appends to the queue hands it on with the entry added. Taken over
    // like `value`.
    std::shared_ptr<QueueSummary> queue;
    // The compact text of each element of a list: a change of one element re-writes the text of
    // that element only. Taken over like `value`.
    std::shared_ptr<std::vector<std::string>> elementTexts;
};

struct RememberedValues {
    quint64 preferencesId = 0;
    std::uint64_t keyGeneration = 0;
    QHash<QString, Remembered> values;
};

RememberedValues& rememberedValues()
{
    static RememberedValues shared;
    return shared;
}

// The remembered values of the preferences store in use; another store (a test's fresh fakes)
// starts empty.
QHash<QString, Remembered>& remembered()
{
    RememberedValues& shared = rememberedValues();
    const quint64 id = Platform::preferences().instanceId();
    if (id != shared.preferencesId) {
        shared.values.clear();
        shared.preferencesId = id;
    }
    return shared.values;
}

// The same key entry's generation as it stands in this process, without a look at the stamp.
std::uint64_t generationAsItStands()
{
    static const EncryptedValueCodec unstamped(OfflineCardService::kKeyEntry);
    return unstamped.keyGeneration();
}

// When the generation moved (a new key, a logout), nothing decoded before is kept in memory any
// longer.
std::uint64_t settleGeneration(std::uint64_t generation)
{
    RememberedValues& shared = rememberedValues();
    if (generation != shared.keyGeneration) {
        shared.values.clear();
        shared.keyGeneration = generation;
    }
    return generation;
}

// The key generation now, the stamp looked at.
std::uint64_t currentKeyGeneration() { return settleGeneration(codec().keyGeneration()); }

// One look at the key's stamp for the reads and writes of one operation that follow each other
// without waiting on anything: a redeem reads three values and writes two, and a look before and
// after each of them read the same stamp row a dozen times. The look holds while the generation
// in this process stays where it was (every change of the key this process makes or sees moves
// it), and is taken again after a read that decrypted, which may have waited on the keyring. A key
// changed by another process is seen at the next operation's look.
struct StepLook {
    std::optional<std::uint64_t> generation;
    // The key of `generation`, once a write of the operation needed it.
    QByteArray key;
    // What the step's first look (lookAtRows) found of the rows the step reads, with the version
    // each was read against; each is used once, by the step's read of that row.
    struct Looked {
        std::optional<qint64> known;
        platform::VersionedString read;
    };
    QHash<QString, Looked> looked;

    void lookedAt(std::uint64_t now)
    {
        if (generation != now)
            key.clear();
        generation = now;
    }
    bool holds() const { return generation && *generation == generationAsItStands(); }
};
using Look = std::shared_ptr<StepLook>;

Look newLook() { return std::make_shared<StepLook>(); }

// The generation the values of this step are checked against: the step's look while it holds.
std::uint64_t provenGeneration(const Look& look)
{
    if (look && look->holds())
        return *look->generation;
    const std::uint64_t generation = currentKeyGeneration();
    if (look)
        look->lookedAt(generation);
    return generation;
}

// The version of `key` that a read under `generation` can take as known: the remembered one, when
// it was decoded with the key of that generation.
std::optional<qint64> knownVersion(const QString& key, std::uint64_t generation)
{
    if (const auto found = remembered().constFind(key); found != remembered().cend()) {
        if (found->keyGeneration == generation)
            return found->version;
    }
    return std::nullopt;
}

// The step's first look: the key's stamp and the rows the step reads, in one statement of the
// store (a statement each was a fifth of a redeem). Each row is read against the version that its
// read will know under the key's generation as it stands; should the stamp move that generation,
// the read no longer knows that version and looks at the row again itself. A look that fails
// leaves every read to itself, so that each fails, or not, where it did before (a redeem whose copy
// cannot be read is still queued, and its mark refused).
void lookAtRows(const Look& look, std::initializer_list<QString> keys)
{
    std::vector<platform::VersionedKey> asked;
    asked.reserve(keys.size() + 1);
    const std::uint64_t generation = generationAsItStands();
    for (const QString& key : keys)
        asked.push_back(platform::VersionedKey{key, knownVersion(key, generation)});
    const std::optional<platform::VersionedKey> stamp = codec().stampToCheck();
    if (stamp)
        asked.push_back(*stamp);
    std::vector<platform::VersionedString> reads;
    try {
        reads = Platform::preferences().getStringsIfChanged(asked);
    } catch (const std::exception&) {
        return;
    }
    look->lookedAt(settleGeneration(stamp ? codec().keyGeneration(reads.back()) : codec().keyGeneration()));
    look->looked.clear();
    for (std::size_t i = 0; i < keys.size(); ++i)
        look->looked.insert(asked[i].key, StepLook::Looked{asked[i].knownVersion, std::move(reads[i])});
}

enum class Shape { List, Object };

Json coerce(std::optional<Json> value, Shape shape)
{
    if (shape == Shape::List)
        return value ? EncryptedValueCodec::coerceList(std::move(*value)) : Json::array();
    return value && value->is_object() ? std::move(*value) : Json::object();
}

struct StoredRead {
    Remembered entry;
    // A plain value of an earlier version: the card list is written back as an envelope.
    bool legacy = false;
};

// What a read is for. A value whose key cannot be had now shows as empty, but a change never
// starts from it: the change fails and the stored value stays.
enum class ReadFor { Showing, Change };

// The stored list or object; decoded only when the row changed since it was last seen.
QCoro::Task<StoredRead> readStored(QString key, Shape shape, ReadFor use = ReadFor::Showing, Look look = nullptr)
{
    const std::uint64_t generation = provenGeneration(look);
    const std::optional<qint64> known = knownVersion(key, generation);
    std::optional<platform::VersionedString> looked;
    if (look) {
        if (const auto found = look->looked.find(key); found != look->looked.end()) {
            if (found->known == known)
                looked = std::move(found->read);
            look->looked.erase(found);
        }
    }
    platform::VersionedString read = looked ? std::move(*looked) : Platform::preferences().getStringIfChanged(key, known);
    if (read.unchanged)
        co_return StoredRead{remembered().value(key), false};
    remembered().remove(key);

    const bool encrypted = read.text && EncryptedValueCodec::isEncryptedPayload(*read.text);
    StoredRead result;
    result.legacy = read.text && !encrypted && !isBlank(*read.text);
    std::optional<Json> decoded;
    try {
        decoded = co_await codec().decode(read.text);
    } catch (const StoredValueUnavailable&) {
        if (use == ReadFor::Change)
            throw;
    }
    // Only a value that was decrypted is remembered: one that failed (a keyring that did not
    // answer) is read again next time rather than kept as empty.
    const bool keep = decoded.has_value() && encrypted && read.version;
    result.entry.value = std::make_shared<Json>(coerce(std::move(decoded), shape));
    if (keep) {
        const std::uint64_t now = currentKeyGeneration();
        if (look)
            look->lookedAt(now);
        if (now == generation) {
            result.entry.version = *read.version;
            result.entry.keyGeneration = generation;
            remembered().insert(key, result.entry);
        }
    } else if (look && read.text) {
        // The decryption may have waited on the keyring: the next step looks at the stamp again.
        look->generation.reset();
    }
    co_return result;
}

// The stored list, always an array of objects.
QCoro::Task<Json> readList(QString key, ReadFor use = ReadFor::Showing)
{
    const StoredRead read = co_await readStored(std::move(key), Shape::List, use);
    // A copy: co_return moves from a plain lvalue, and this one is still remembered.
    co_return Json(*read.entry.value);
}

// The stored object, always an object.
QCoro::Task<Json> readObject(QString key, ReadFor use = ReadFor::Showing, Look look = nullptr)
{
    const StoredRead read = co_await readStored(std::move(key), Shape::Object, use, std::move(look));
    // A copy: co_return moves from a plain lvalue, and this one is still remembered.
    co_return Json(*read.entry.value);
}

// The key to seal with and its generation: the one of the step's look while it holds, else the
// codec's (made when missing, as any write does).
struct SealingKey {
    QByteArray key;
    std::uint64_t generation = 0;
};

QCoro::Task<SealingKey> sealingKey(Look look)
{
    if (look && look->holds()) {
        // The key the step's look at the stamp vouched for, kept since.
        if (look->key.isEmpty()) {
            if (std::optional<QByteArray> kept = codec().keyKeptSinceLook(*look->generation))
                look->key = std::move(*kept);
        }
        if (!look->key.isEmpty())
            co_return SealingKey{look->key, *look->generation};
    }
    SealingKey sealing;
    sealing.key = co_await codec().getOrCreateSecretKey();
    // Read right after the key was had, nothing run between: the generation of this very key.
    sealing.generation = settleGeneration(generationAsItStands());
    if (look) {
        look->lookedAt(sealing.generation);
        look->key = sealing.key;
    }
    co_return sealing;
}

// The preference is only set once the envelope exists, so a failed write leaves the old value.
// What was written (`written`, the value and its derived forms) is remembered under the version of
// this very write and the generation of the key that sealed it. A large text (a copy of thousands
// of cards) is written on a worker thread, as the store's other large writes are, so that the
// window stays live; the caller still holds the user's lock until it is written.
QCoro::Task<void> storeSealed(QString key, QByteArray text, Remembered written, SealingKey sealing)
{
    remembered().remove(key);
    const quint64 store = Platform::preferences().instanceId();
    const std::optional<qint64> version = co_await Platform::preferences().setUtf8VersionedOffThread(key, std::move(text));
    if (version && Platform::preferences().instanceId() == store) {
        written.version = *version;
        written.keyGeneration = sealing.generation;
        remembered().insert(key, std::move(written));
    }
}

QCoro::Task<void> writeCompact(QString key, std::string compactText, Remembered written, Look look = nullptr)
{
    const SealingKey sealing = co_await sealingKey(std::move(look));
    QByteArray text = EncryptedValueEnvelope::sealToBytes(
        QByteArrayView(compactText.data(), qsizetype(compactText.size())), sealing.key, codec().writesAlg());
    co_await storeSealed(std::move(key), std::move(text), std::move(written), sealing);
}

// `derived` hands on forms of the card list that are still right for `value`.
QCoro::Task<void> writeValue(QString key, Json value, Remembered derived = Remembered(), Look look = nullptr)
{
    // The project's one compact writer, so reals inside the cipher text follow the number rule.
    std::string compactText = json::compact(value);
    derived.value = std::make_shared<Json>(std::move(value));
    co_await writeCompact(std::move(key), std::move(compactText), std::move(derived), std::move(look));
}

// Every value or none (one transaction of the store). The versions of these writes are not
// known, so nothing of them is remembered: the next read decodes them again.
QCoro::Task<void> writeTogether(std::vector<std::pair<QString, Json>> values)
{
    std::vector<platform::StringWrite> writes;
    writes.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Not inside a braced list: g++ 12 miscompiles a co_await there.
        QByteArray text = co_await codec().encodeCompactBytes(json::compact(values[i].second));
        writes.push_back(platform::StringWrite{values[i].first, std::nullopt, std::move(text)});
    }
    for (const platform::StringWrite& write : writes)
        remembered().remove(write.key);
    Platform::preferences().setStrings(writes);
}

void removeValue(const QString& key)
{
    remembered().remove(key);
    Platform::preferences().remove(key);
}

QCoro::Task<void> writeListOrRemove(QString key, Json list)
{
    if (list.empty()) {
        removeValue(key);
        co_return;
    }
    co_await writeValue(std::move(key), std::move(list));
}

QString cacheKey(const QString& userId) { return OfflineCardService::kCachePrefix + userId; }
QString settingsKey(const QString& userId) { return OfflineCardService::kSettingsPrefix + userId; }
QString queueKey(const QString& userId) { return OfflineCardService::kQueuePrefix + userId; }
QString rejectedKey(const QString& userId) { return OfflineCardService::kRejectedPrefix + userId; }
QString historyKey(const QString& userId) { return OfflineCardService::kHistoryPrefix + userId; }
QString unknownKey(const QString& userId) { return OfflineCardService::kUnknownPrefix + userId; }
QString revealedKey(const QString& userId) { return OfflineCardService::kRevealedPrefix + userId; }
QString scanAttemptsKey(const QString& userId) { return OfflineCardService::kScanAttemptsPrefix + userId; }

// The value of `entry` to change and write back: taken over when nothing else holds it (the
// remembered one is forgotten first; the write remembers the new one), else copied.
Json ownedValue(const QString& key, Remembered& entry)
{
    const auto found = remembered().constFind(key);
    if (found != remembered().cend() && found->value == entry.value)
        remembered().remove(key);
    std::shared_ptr<Json> value = std::move(entry.value);
    entry.value = std::make_shared<Json>();
    if (value.use_count() == 1)
        return std::move(*value);
    return *value;
}

// The element texts of `list`, the value just taken from `entry`: taken over or copied when
// `entry` has them, else written once.
std::vector<std::string> ownedTexts(Remembered& entry, const Json& list)
{
    std::shared_ptr<std::vector<std::string>> texts = std::move(entry.elementTexts);
    if (texts && texts->size() == list.size())
        return texts.use_count() == 1 ? std::move(*texts) : *texts;
    std::vector<std::string> made;
    made.reserve(list.size());
    for (const Json& element : list)
        made.push_back(json::compact(element));
    return made;
}

// A list to change and write back, with the compact text of each of its elements.
struct OwnedList {
    Json list = Json::array();
    std::vector<std::string> texts;

    void append(Json element)
    {
        texts.push_back(json::compact(element));
        list.push_back(std::move(element));
    }
    void replace(size_t at, Json element)
    {
        texts[at] = json::compact(element);
        list[at] = std::move(element);
    }
};

OwnedList ownedList(const QString& key, Remembered& entry)
{
    OwnedList owned;
    owned.list = ownedValue(key, entry);
    owned.texts = ownedTexts(entry, owned.list);
    return owned;
}

// Writes the list from its elements' texts, so the unchanged elements are not written again. The
// list's text is sealed as it is put together from them, never copied whole into one buffer (a copy
// of 10,000 cards is megabytes).
QCoro::Task<void> writeOwnedList(QString key, OwnedList owned, Remembered derived = Remembered(), Look look = nullptr)
{
    const SealingKey sealing = co_await sealingKey(std::move(look));
    qsizetype length = 2 + qsizetype(owned.texts.size());
    if (!owned.texts.empty())
        length -= 1;
    for (const std::string& text : owned.texts)
        length += qsizetype(text.size());
    const std::vector<std::string>& texts = owned.texts;
    QByteArray text = EncryptedValueEnvelope::sealPartsToBytes(
        length,
        [&](const std::function<void(QByteArrayView)>& part) {
            part("[");
            for (size_t i = 0; i < texts.size(); ++i) {
                if (i > 0)
                    part(",");
                part(QByteArrayView(texts[i].data(), qsizetype(texts[i].size())));
            }
            part("]");
        },
        sealing.key, codec().writesAlg());

    derived.value = std::make_shared<Json>(std::move(owned.list));
    derived.elementTexts = std::make_shared<std::vector<std::string>>(std::move(owned.texts));
    co_await storeSealed(std::move(key), std::move(text), std::move(derived), sealing);
}

// ---- small readers ----------------------------------------------------------------------------

QString nowText() { return QString::fromStdString(isoLocal(Clock::now())); }

QString memberText(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }

// The stored numbers are JSON numbers; anything else counts 0.
double memberNumber(const Json& map, const char* key)
{
    const Json* value = json::find(map, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

std::optional<TimePoint> memberTime(const Json& map, const char* key)
{
    const Json* value = json::find(map, key);
    if (!json::hasValue(value))
        return std::nullopt;
    const std::optional<DateTime> parsed = parseIso(json::qtext(*value));
    if (!parsed)
        return std::nullopt;
    return parsed->time;
}

QString tr(const QString& key) { return AppLocalizer::serviceText(key); }

// ---- the card copy ----------------------------------------------------------------------------

QList<VirtualCard> cardsFromList(const Json& list)
{
    QList<VirtualCard> cards;
    cards.reserve(qsizetype(list.size()));
    for (const Json& map : list)
        cards.append(VirtualCard::fromMap(map));
    return cards;
}

Json cardsToList(const QList<VirtualCard>& cards)
{
    Json list = Json::array();
    for (const VirtualCard& card : cards)
        list.push_back(card.toMap());
    return list;
}

// Cards by barcode in the order each barcode first appeared; a later card of a barcode takes the
// earlier one's place.
class CardsByBarcode {
public:
    void put(const VirtualCard& card)
    {
        const auto it = position.constFind(card.barcode);
        if (it != position.cend()) {
            cards[*it] = card;
            return;
        }
        position.insert(card.barcode, cards.size());
        cards.append(card);
    }
    const VirtualCard* find(const QString& barcode) const
    {
        const auto it = position.constFind(barcode);
        return it == position.cend() ? nullptr : &cards[*it];
    }
    bool contains(const QString& barcode) const { return position.contains(barcode); }

    QList<VirtualCard> cards;

private:
    QHash<QString, qsizetype> position;
};

// Makes sure `entry` stays the one remembered for its key when a derived form is added to it.
void attachDerived(const QString& key, const Remembered& entry)
{
    const auto found = remembered().find(key);
    if (found != remembered().end() && found->value == entry.value) {
        found->cards = entry.cards;
        found->barcodes = entry.barcodes;
        found->settings = entry.settings;
        found->queue = entry.queue;
    }
}

// The card records of a stored card list, made once per stored version.
const QList<VirtualCard>& cardsOf(const QString& key, Remembered& entry)
{
    if (!entry.cards) {
        entry.cards = std::make_shared<const QList<VirtualCard>>(cardsFromList(*entry.value));
        attachDerived(key, entry);
    }
    return *entry.cards;
}

// Where each barcode appears in the stored card list.
const BarcodeIndex& barcodeIndexOf(const QString& key, Remembered& entry)
{
    if (!entry.barcodes) {
        const QList<VirtualCard>& cards = cardsOf(key, entry);
        auto index = std::make_shared<BarcodeIndex>();
        index->first.reserve(cards.size());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (cards[i].barcode.isEmpty())
                continue;
            if (index->first.contains(cards[i].barcode))
                index->repeats = true;
            else
                index->first.insert(cards[i].barcode, i);
        }
        entry.barcodes = std::move(index);
        attachDerived(key, entry);
    }
    return *entry.barcodes;
}

// The copy as stored; a legacy plain value is written back as an envelope. Runs under the lock.
QCoro::Task<Remembered> loadStoredCards(QString userId, Look look = nullptr)
{
    const QString key = cacheKey(userId);
    StoredRead read = co_await readStored(key, Shape::List, ReadFor::Change, look);
    if (read.legacy) {
        // The rewrite is only an upgrade of what was read; when the key store fails it is tried
        // again at the next read rather than failing this one.
        try {
            co_await writeValue(key, *read.entry.value, Remembered(), look);
        } catch (...) {
        }
    }
    co_return read.entry;
}

QCoro::Task<QList<VirtualCard>> loadCards(QString userId)
{
    Remembered entry = co_await loadStoredCards(userId);
    co_return cardsOf(cacheKey(userId), entry);
}

// A read outside the lock: only the rare legacy upgrade (a write) waits for the user's turn.
QCoro::Task<Remembered> storedCardsForRead(QString userId, ReadFor use = ReadFor::Showing, Look look = nullptr)
{
    StoredRead read = co_await readStored(cacheKey(userId), Shape::List, use, std::move(look));
    if (!read.legacy)
        co_return read.entry;
    std::function<QCoro::Task<Remembered>()> action = [userId] { return loadStoredCards(userId); };
    co_return co_await OfflineCardService::userLock().run<Remembered>(userId, std::move(action));
}

void QueueSummary::add(const Json& entry, qsizetype at)
{
    pending += memberNumber(entry, "value");
    const QString barcode = memberText(entry, "barcode");
    if (!barcode.isEmpty() && !firstOf.contains(barcode))
        firstOf.insert(barcode, at);
}

// The queue's summary, made once per stored version.
QueueSummary& queueSummaryOf(const QString& key, Remembered& entry)
{
    if (!entry.queue) {
        auto summary = std::make_shared<QueueSummary>();
        const Json& queue = *entry.value;
        summary->firstOf.reserve(qsizetype(queue.size()));
        for (std::size_t i = 0; i < queue.size(); ++i)
            summary->add(queue[i], qsizetype(i));
        entry.queue = std::move(summary);
        attachDerived(key, entry);
    }
    return *entry.queue;
}

// The summary of the queue just taken from `entry` (ownedList; queueSummaryOf made it before), to
// change with it: taken over when nothing else holds it, else copied.
QueueSummary ownedSummary(Remembered& entry)
{
    std::shared_ptr<QueueSummary> summary = std::move(entry.queue);
    return summary.use_count() == 1 ? std::move(*summary) : *summary;
}

// The first queued redeem of the barcode (not blank), for the card's state.
const Json* queuedRedeemOf(const QString& key, Remembered& queue, const QString& barcode)
{
    if (barcode.isEmpty())
        return nullptr;
    const QHash<QString, qsizetype>& firstOf = queueSummaryOf(key, queue).firstOf;
    const auto found = firstOf.constFind(barcode);
    return found == firstOf.cend() ? nullptr : &(*queue.value)[std::size_t(*found)];
}

// A redeem is two writes, the queue entry and then the card's mark: a card whose redeem is queued
// is used, even when the program ended before its mark was stored.
VirtualCard usedByQueuedRedeem(const VirtualCard& card, const Json& queued)
{
    VirtualCardChanges changes;
    changes.status = CardStatus::used;
    changes.customerName = memberText(queued, "customerName");
    if (const std::optional<DateTime> at = parseIso(memberText(queued, "queuedAt")))
        changes.usedAt = *at;
    return card.copyWith(changes);
}

QCoro::Task<QList<VirtualCard>> loadCardsForRead(QString userId, ReadFor use = ReadFor::Showing)
{
    Remembered entry = co_await storedCardsForRead(userId, use);
    co_return cardsOf(cacheKey(userId), entry);
}

QCoro::Task<void> writeCards(QString userId, QList<VirtualCard> cards)
{
    co_await writeValue(cacheKey(userId), cardsToList(cards));
}

QSet<QString> queuedBarcodes(const Json& queue)
{
    QSet<QString> barcodes;
    for (const Json& entry : queue) {
        const QString barcode = memberText(entry, "barcode");
        if (!barcode.isEmpty())
            barcodes.insert(barcode);
    }
    return barcodes;
}

bool inScope(const VirtualCard& card, const QString& scope, const QString& userId)
{
    if (scope == QLatin1String("all"))
        return true;
    if (card.ownerId.value_or(QString()) != userId && !card.allowedUserIds.contains(userId))
        return false;
    const bool restricted = card.visibilityScope == QLatin1String("restricted");
    if (scope == QLatin1String("private_only"))
        return restricted;
    if (scope == QLatin1String("driver_private_delivery"))
        return restricted || card.cardType == QLatin1String("delivery");
    return true;
}

// A synchronisation run's copy carries its time; a page shown online changes the cards only.
enum class CopyStamp { WithSyncTime, CardsOnly };

QCoro::Task<void> cacheCardsNow(QList<VirtualCard> snapshot, QString userId, Json settings, CopyStamp stamp)
{
    const QList<VirtualCard> cached = co_await loadCards(userId);
    const Json queue = co_await readList(queueKey(userId), ReadFor::Change);
    CardsByBarcode current;
    for (const VirtualCard& card : cached)
        current.put(card);
    const QSet<QString> queued = queuedBarcodes(queue);
    const QString scope = settings.is_object() ? memberText(settings, "offlineScope") : QString();

    // A card redeemed here and not yet confirmed keeps its local state; the service's view of it
    // is still unused until the queue is sent.
    auto keepsLocalState = [&](const VirtualCard& card) {
        return card.status == CardStatus::used || queued.contains(card.barcode);
    };

    CardsByBarcode result;
    for (const VirtualCard& card : snapshot) {
        if (!inScope(card, scope, userId))
            continue;
        const VirtualCard* local = current.find(card.barcode);
        if (local && keepsLocalState(*local)) {
            VirtualCardChanges changes;
            changes.value = card.value;
            changes.cardType = card.cardType;
            changes.visibilityScope = card.visibilityScope;
            changes.issueCost = card.issueCost;
            changes.allowedUserIds = card.allowedUserIds;
            changes.allowedUsernames = card.allowedUsernames;
            changes.ownerId = card.ownerId;
            changes.ownerUsername = card.ownerUsername;
            changes.issuedById = card.issuedById;
            changes.issuedByUsername = card.issuedByUsername;
            result.put(local->copyWith(changes));
        } else {
            result.put(card);
        }
    }
    for (const VirtualCard& local : current.cards) {
        if (!result.contains(local.barcode) && keepsLocalState(local))
            result.put(local);
    }

    if (stamp == CopyStamp::CardsOnly) {
        co_await writeCards(userId, result.cards);
        co_return;
    }
    // The copy carries its own time: given settings are stored whole with it, else the stored ones
    // get the new time. Both go in one write, so a fresh copy never keeps an old time (and is then
    // cleared as expired) and an old copy never gets a new one.
    Json stamped = Json::object();
    if (settings.is_object() && !settings.empty()) {
        stamped = std::move(settings);
        stamped["lastSyncSource"] = OfflineCardService::kDownloadSyncSource.toStdString();
    } else {
        stamped = co_await readObject(settingsKey(userId), ReadFor::Change);
    }
    stamped["lastSyncAt"] = nowText().toStdString();
    std::vector<std::pair<QString, Json>> values;
    values.emplace_back(cacheKey(userId), cardsToList(result.cards));
    values.emplace_back(settingsKey(userId), std::move(stamped));
    co_await writeTogether(std::move(values));
}

QCoro::Task<void> mergeCardsNow(QList<VirtualCard> cards, QString userId)
{
    const QList<VirtualCard> cached = co_await loadCards(userId);
    CardsByBarcode merged;
    for (const VirtualCard& card : cached)
        merged.put(card);
    for (const VirtualCard& card : cards) {
        if (!isBlank(card.barcode))
            merged.put(card);
    }
    co_await writeCards(userId, merged.cards);
}

QCoro::Task<void> removeCardsNow(QSet<QString> barcodes, QString userId)
{
    const QList<VirtualCard> cached = co_await loadCards(userId);
    QList<VirtualCard> kept;
    for (const VirtualCard& card : cached) {
        if (!barcodes.contains(card.barcode))
            kept.append(card);
    }
    co_await writeCards(userId, kept);
}

// Only the marked cards are converted; the other maps are written back as they were stored, and
// the card records and the barcode index already made for the list carry over to the new one.
QCoro::Task<void> markCardUsedNow(QString barcode, QString customerName, std::optional<QString> usedBy,
                                  QString userId, Look look, std::optional<DateTime> at = std::nullopt)
{
    const QString key = cacheKey(userId);
    Remembered entry = co_await loadStoredCards(userId, look);
    barcodeIndexOf(key, entry);
    const std::shared_ptr<const BarcodeIndex> index = entry.barcodes;
    // Taken over with the list when nothing else holds them, so neither is copied whole.
    QList<VirtualCard> updated = cardsOf(key, entry);
    entry.cards.reset();
    OwnedList list = ownedList(key, entry);
    const DateTime now = at.value_or(Clock::nowLocal());
    // Whether a marked card reads back from its stored map as it is: what the mark changes holds no
    // lone surrogate and no time in an hour the clocks repeat. The rest of the card was read from
    // the map it replaces and is written again as it was read.
    const bool markReadsBack =
        customerName.isValidUtf16() && (!usedBy || usedBy->isValidUtf16()) && parseIso(isoText(now)) == now;
    // With no barcode twice, the one card of the barcode is all there is to look at.
    qsizetype from = 0;
    qsizetype to = updated.size();
    if (!index->repeats && !barcode.isEmpty()) {
        const auto found = index->first.constFind(barcode);
        from = found == index->first.cend() ? 0 : *found;
        to = found == index->first.cend() ? 0 : *found + 1;
    }
    for (qsizetype i = from; i < to; ++i) {
        if (std::as_const(updated)[i].barcode != barcode)
            continue;
        VirtualCardChanges changes;
        changes.status = CardStatus::used;
        changes.customerName = customerName;
        changes.usedBy = usedBy;
        changes.usedAt = now;
        VirtualCard marked = std::as_const(updated)[i].copyWith(changes);
        list.replace(size_t(i), marked.toMap());
        // What a later read of the stored map gives.
        if (markReadsBack)
            updated[i] = std::move(marked);
        else
            updated[i] = VirtualCard::fromMap(list.list[size_t(i)]);
    }
    Remembered derived;
    derived.cards = std::make_shared<const QList<VirtualCard>>(std::move(updated));
    derived.barcodes = index;
    co_await writeOwnedList(key, std::move(list), std::move(derived), std::move(look));
}

QCoro::Task<void> clearCardsNow(QString userId)
{
    removeValue(cacheKey(userId));
    co_return;
}

// ---- settings ---------------------------------------------------------------------------------

// The settings with their defaults, made once per stored version.
QCoro::Task<std::shared_ptr<const OfflineCardSettings>> sharedSettings(QString userId, ReadFor use, Look look)
{
    const QString key = settingsKey(userId);
    StoredRead read = co_await readStored(key, Shape::Object, use, std::move(look));
    if (!read.entry.settings) {
        read.entry.settings =
            std::make_shared<const OfflineCardSettings>(OfflineCardSettings::withDefaults(*read.entry.value));
        attachDerived(key, read.entry);
    }
    co_return read.entry.settings;
}

QCoro::Task<OfflineCardSettings> readSettings(QString userId, ReadFor use = ReadFor::Showing)
{
    const std::shared_ptr<const OfflineCardSettings> settings =
        co_await sharedSettings(std::move(userId), use, nullptr);
    co_return *settings;
}

QCoro::Task<void> updateSettingsNow(QString userId, Json changes)
{
    OfflineCardSettings settings = co_await readSettings(userId, ReadFor::Change);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        settings.values[it.key()] = it.value();
    co_await writeValue(settingsKey(userId), settings.values);
}

QCoro::Task<bool> clearCardsIfExpiredNow(QString userId, std::function<bool(const OfflineCardSettings&)> expired)
{
    std::optional<OfflineCardSettings> settings;
    try {
        settings = co_await readSettings(userId, ReadFor::Change);
    } catch (const StoredValueUnavailable&) {
    }
    if (!settings || !expired(*settings))
        co_return false;
    removeValue(cacheKey(userId));
    co_return true;
}

// ---- the queue --------------------------------------------------------------------------------

// The key of the limit that queueing `value` would break, or none. Reaching a limit exactly is
// allowed.
std::optional<QString> brokenLimit(const OfflineCardSettings& settings, std::size_t count, const QueueSummary& queue,
                                   double value)
{
    if (std::int64_t(count) >= settings.maxPendingCount())
        return OfflineCardService::kMaxCountReachedKey;
    if (queue.pending + value > settings.maxPendingAmount())
        return OfflineCardService::kMaxAmountReachedKey;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> validateNow(QString userId, double value)
{
    const Look look = newLook();
    lookAtRows(look, {settingsKey(userId), queueKey(userId)});
    const std::shared_ptr<const OfflineCardSettings> settings = co_await sharedSettings(userId, ReadFor::Showing, look);
    const QString key = queueKey(userId);
    StoredRead queue = co_await readStored(key, Shape::List, ReadFor::Showing, look);
    const std::optional<QString> broken =
        brokenLimit(*settings, queue.entry.value->size(), queueSummaryOf(key, queue.entry), value);
    if (!broken)
        co_return std::nullopt;
    co_return tr(*broken);
}

// The entry joins the queue, limits checked again here and an id given where it has none. The
// queue's summary, with the entry added, is handed on to the queue written.
QCoro::Task<void> appendWithinLimits(QString userId, std::shared_ptr<const OfflineCardSettings> settings,
                                     Remembered stored, Json entry, Look look)
{
    const QString key = queueKey(userId);
    // Made from the queue before the queue is taken.
    queueSummaryOf(key, stored);
    OwnedList queue = ownedList(key, stored);
    QueueSummary summary = ownedSummary(stored);
    if (const std::optional<QString> broken =
            brokenLimit(*settings, queue.list.size(), summary, memberNumber(entry, "value")))
        throw OfflineQueueLimitError(*broken, tr(*broken));
    if (memberText(entry, "queueId").isEmpty())
        entry["queueId"] = uuid::v4().toStdString();
    summary.add(entry, qsizetype(queue.list.size()));
    queue.append(std::move(entry));
    Remembered derived;
    derived.queue = std::make_shared<QueueSummary>(std::move(summary));
    co_await writeOwnedList(key, std::move(queue), std::move(derived), std::move(look));
}

QCoro::Task<void> enqueueNow(QString userId, Json entry)
{
    const Look look = newLook();
    const std::shared_ptr<const OfflineCardSettings> settings = co_await sharedSettings(userId, ReadFor::Change, look);
    StoredRead stored = co_await readStored(queueKey(userId), Shape::List, ReadFor::Change, look);
    co_await appendWithinLimits(userId, settings, std::move(stored.entry), std::move(entry), look);
}

// The queue entry and the card's mark, in this order: a crash between them leaves the redeem
// queued and its card unmarked, which the next redeem of that card finishes and refuses, so the
// card is never queued twice.
QCoro::Task<bool> redeemNow(QString userId, Json entry, std::optional<QString> usedBy)
{
    const QString barcode = memberText(entry, "barcode");
    const QString customerName = memberText(entry, "customerName");
    const Look look = newLook();
    lookAtRows(look, {settingsKey(userId), queueKey(userId), cacheKey(userId)});
    const std::shared_ptr<const OfflineCardSettings> settings = co_await sharedSettings(userId, ReadFor::Change, look);
    StoredRead stored = co_await readStored(queueKey(userId), Shape::List, ReadFor::Change, look);
    if (const Json* earlier = queuedRedeemOf(queueKey(userId), stored.entry, barcode)) {
        const Json redeemed = *earlier;
        Remembered cards = co_await loadStoredCards(userId, look);
        const QList<VirtualCard>& list = cardsOf(cacheKey(userId), cards);
        const bool unmarked = std::any_of(list.cbegin(), list.cend(), [&](const VirtualCard& card) {
            return card.barcode == barcode && card.status != CardStatus::used;
        });
        // Only a repair: the card reads as used from its queue entry whether or not the mark is
        // stored, so a refused mark is tried again by the next redeem of the card.
        try {
            if (unmarked)
                co_await markCardUsedNow(barcode, memberText(redeemed, "customerName"), usedBy, userId, look,
                                         parseIso(memberText(redeemed, "queuedAt")));
        } catch (const std::exception&) {
        }
        co_return false;
    }
    co_await appendWithinLimits(userId, settings, std::move(stored.entry), std::move(entry), look);
    // From here the redeem is queued whatever happens to its mark: the caller is told which.
    std::exception_ptr markRefused;
    try {
        co_await markCardUsedNow(barcode, customerName, usedBy, userId, look);
    } catch (...) {
        markRefused = std::current_exception();
    }
    if (markRefused)
        throw OfflineRedeemMarkError(markRefused);
    co_return true;
}

QCoro::Task<void> acknowledgeNow(QString userId, QSet<QString> identities)
{
    const Json queue = co_await readList(queueKey(userId), ReadFor::Change);
    Json kept = Json::array();
    for (const Json& entry : queue) {
        if (!identities.contains(OfflineRedeemQueueEntry::identity(entry)))
            kept.push_back(entry);
    }
    co_await writeListOrRemove(queueKey(userId), std::move(kept));
}

QCoro::Task<void> appendHistoryNow(QString userId, Json entries)
{
    const Json stored = co_await readList(historyKey(userId), ReadFor::Change);
    Json history = std::move(entries);
    for (const Json& entry : stored) {
        if (history.size() >= size_t(OfflineCardService::kHistoryLimit))
            break;
        history.push_back(entry);
    }
    if (history.size() > size_t(OfflineCardService::kHistoryLimit))
        history.erase(history.begin() + OfflineCardService::kHistoryLimit, history.end());
    co_await writeValue(historyKey(userId), std::move(history));
}

QCoro::Task<OfflineRedeemSummary> summaryNow(QString userId, ReadFor use = ReadFor::Showing)
{
    OfflineRedeemSummary summary;
    summary.items = co_await readList(queueKey(userId), use);
    summary.rejected = co_await readList(rejectedKey(userId), use);
    summary.count = std::int64_t(summary.items.size());
    for (const Json& entry : summary.items)
        summary.amount += memberNumber(entry, "value");
    summary.rejectedCount = std::int64_t(summary.rejected.size());
    co_return summary;
}

// ---- the other lists --------------------------------------------------------------------------

QCoro::Task<void> replaceListNow(QString key, Json list)
{
    co_await writeListOrRemove(std::move(key), EncryptedValueCodec::coerceList(std::move(list)));
}

QCoro::Task<void> removeKeyNow(QString key)
{
    removeValue(key);
    co_return;
}

QCoro::Task<void> settleUnknownNow(QString userId, Json lookedUp, Json stillUnknown)
{
    QSet<QString> answered;
    for (const Json& entry : EncryptedValueCodec::coerceList(std::move(lookedUp)))
        answered.insert(memberText(entry, "barcode"));
    QHash<QString, Json> unknown;
    for (Json& entry : EncryptedValueCodec::coerceList(std::move(stillUnknown)))
        unknown.insert(memberText(entry, "barcode"), std::move(entry));
    const Json stored = co_await readList(unknownKey(userId), ReadFor::Change);
    Json settled = Json::array();
    for (const Json& entry : stored) {
        const QString barcode = memberText(entry, "barcode");
        if (!answered.contains(barcode))
            settled.push_back(entry);
        else if (const auto found = unknown.constFind(barcode); found != unknown.cend())
            settled.push_back(*found);
    }
    co_await writeListOrRemove(unknownKey(userId), std::move(settled));
}

QCoro::Task<void> enqueueUnknownNow(QString userId, QString barcode)
{
    Json lookups = co_await readList(unknownKey(userId), ReadFor::Change);
    for (const Json& entry : lookups) {
        if (memberText(entry, "barcode") == barcode)
            co_return;
    }
    OfflineUnknownCardLookup lookup;
    lookup.barcode = barcode;
    lookup.queuedAt = nowText();
    lookup.message = tr(OfflineCardService::kPendingLookupKey);
    lookups.push_back(lookup.toJson());
    co_await writeValue(unknownKey(userId), std::move(lookups));
}

QCoro::Task<bool> recordScanNow(QString userId, QString barcode)
{
    const TimePoint now = Clock::now();
    const Json stored = co_await readList(scanAttemptsKey(userId), ReadFor::Change);
    Json recent = Json::array();
    for (const Json& attempt : stored) {
        const std::optional<TimePoint> at = memberTime(attempt, "at");
        // Whole minutes, truncated: 2 min 59 s still counts; an attempt dated ahead is kept.
        if (at && std::chrono::duration_cast<std::chrono::minutes>(now - *at).count()
                      < OfflineCardService::kScanAttemptWindowMinutes)
            recent.push_back(attempt);
    }
    recent.push_back(OfflineScanAttempt{barcode, QString::fromStdString(isoLocal(now))}.toJson());
    const bool paused = recent.size() >= size_t(OfflineCardService::kScanAttemptPauseCount);
    co_await writeValue(scanAttemptsKey(userId), std::move(recent));
    co_return paused;
}

// ---- revealed card numbers --------------------------------------------------------------------

// A reveal still open: no retry time, one that does not parse, or one still ahead.
bool revealOpen(const Json& entry, TimePoint now)
{
    const std::optional<TimePoint> retry = memberTime(entry, "retryAllowedAt");
    return !retry || *retry > now;
}

QCoro::Task<void> markRevealedNow(QString userId, QString barcode, bool allowReveal)
{
    const QString trimmed = barcode.trimmed();
    Json list = co_await readList(revealedKey(userId), ReadFor::Change);
    for (const Json& entry : list) {
        if (memberText(entry, "barcode").trimmed() == trimmed)
            co_return;
    }
    const TimePoint now = Clock::now();
    OfflineRevealedCardEntry entry;
    entry.barcode = trimmed;
    entry.revealedAt = QString::fromStdString(isoLocal(now));
    if (allowReveal)
        entry.retryAllowedAt = QString::fromStdString(isoLocal(now + std::chrono::seconds(OfflineCardService::kRevealSeconds)));
    list.push_back(entry.toJson());
    co_await writeValue(revealedKey(userId), std::move(list));
}

QCoro::Task<QStringList> revealedNow(QString userId)
{
    const QString key = revealedKey(userId);
    // Reading the list prunes it; while its key cannot be had it shows nothing and keeps it.
    Json list = Json::array();
    bool unavailable = false;
    try {
        list = co_await readList(key, ReadFor::Change);
    } catch (const StoredValueUnavailable&) {
        unavailable = true;
    }
    if (unavailable || list.empty())
        co_return QStringList();
    const TimePoint now = Clock::now();
    Json kept = Json::array();
    for (const Json& entry : list) {
        if (!isBlank(memberText(entry, "barcode")) && revealOpen(entry, now))
            kept.push_back(entry);
    }
    if (kept.size() != list.size())
        co_await writeListOrRemove(key, kept);
    QStringList barcodes;
    for (const Json& entry : kept) {
        const QString barcode = memberText(entry, "barcode");
        if (!barcode.isEmpty())
            barcodes.append(barcode);
    }
    co_return barcodes;
}

QCoro::Task<void> syncRevealedNow(QString userId, QList<VirtualCard> cards)
{
    const QString key = revealedKey(userId);
    const Json list = co_await readList(key, ReadFor::Change);
    if (list.empty())
        co_return;
    CardsByBarcode current;
    for (const VirtualCard& card : cards)
        current.put(card);
    const TimePoint now = Clock::now();
    Json kept = Json::array();
    for (const Json& entry : list) {
        const QString barcode = memberText(entry, "barcode").trimmed();
        if (barcode.isEmpty())
            continue;
        const VirtualCard* card = current.find(barcode);
        if (!card || card->status == CardStatus::used)
            continue;
        const Json* retryValue = json::find(entry, "retryAllowedAt");
        const std::optional<DateTime> retry =
            json::hasValue(retryValue) ? parseIso(json::qtext(*retryValue)) : std::nullopt;
        if (retry && retry->time <= now)
            continue;
        Json copy = entry;
        copy["retryAllowedAt"] = retry ? isoText(*retry)
                                       : isoLocal(now + std::chrono::seconds(OfflineCardService::kRevealSeconds));
        kept.push_back(std::move(copy));
    }
    co_await writeListOrRemove(key, std::move(kept));
}

// ---- the lock ---------------------------------------------------------------------------------

template <typename T>
QCoro::Task<T> locked(const QString& userId, std::function<QCoro::Task<T>()> action)
{
    return OfflineCardService::userLock().run<T>(userId, std::move(action));
}

QCoro::Task<void> doNothing() { co_return; }

QCoro::Task<void> failed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return;
}

} // namespace

OfflineQueueLimitError::OfflineQueueLimitError(QString key, QString message)
    : std::runtime_error(message.toStdString())
    , keyText(std::move(key))
    , text(std::move(message))
{
}

OfflineRedeemMarkError::OfflineRedeemMarkError(std::exception_ptr cause)
    : std::runtime_error("the redeem is queued but its card could not be marked used")
    , refusal(std::move(cause))
{
}

KeyedSerialLock& OfflineCardService::userLock()
{
    static KeyedSerialLock lock;
    return lock;
}

// ---- the offline card copy --------------------------------------------------------------------

QCoro::Task<QList<VirtualCard>> OfflineCardService::getCachedCards(QString userId) const
{
    return loadCardsForRead(std::move(userId));
}

QCoro::Task<std::optional<VirtualCard>> OfflineCardService::findCachedCard(QString userId, QString barcode) const
{
    const Look look = newLook();
    lookAtRows(look, {cacheKey(userId), queueKey(userId)});
    Remembered entry = co_await storedCardsForRead(userId, ReadFor::Showing, look);
    if (barcode.isEmpty())
        co_return std::nullopt;
    const QString key = cacheKey(userId);
    const QHash<QString, qsizetype>& index = barcodeIndexOf(key, entry).first;
    const auto found = index.constFind(barcode);
    if (found == index.cend())
        co_return std::nullopt;
    const VirtualCard card = cardsOf(key, entry).at(*found);
    if (card.status == CardStatus::used)
        co_return card;
    StoredRead queue = co_await readStored(queueKey(userId), Shape::List, ReadFor::Showing, look);
    if (const Json* redeemed = queuedRedeemOf(queueKey(userId), queue.entry, barcode))
        co_return usedByQueuedRedeem(card, *redeemed);
    co_return card;
}

QCoro::Task<void> OfflineCardService::cacheCards(QList<VirtualCard> cards, QString userId, Json settings) const
{
    return locked<void>(userId, [=] { return cacheCardsNow(cards, userId, settings, CopyStamp::WithSyncTime); });
}

QCoro::Task<void> OfflineCardService::cacheShownCards(QList<VirtualCard> cards, QString userId) const
{
    return locked<void>(userId, [=] { return cacheCardsNow(cards, userId, Json::object(), CopyStamp::CardsOnly); });
}

QCoro::Task<void> OfflineCardService::mergeCardsIntoCache(QList<VirtualCard> cards, QString userId) const
{
    if (cards.isEmpty())
        return doNothing();
    return locked<void>(userId, [=] { return mergeCardsNow(cards, userId); });
}

QCoro::Task<void> OfflineCardService::removeCardsByBarcode(QSet<QString> barcodes, QString userId) const
{
    if (barcodes.isEmpty())
        return doNothing();
    return locked<void>(userId, [=] { return removeCardsNow(barcodes, userId); });
}

QCoro::Task<void> OfflineCardService::markCardUsed(QString barcode, QString customerName,
                                                   std::optional<QString> usedBy, QString userId) const
{
    return locked<void>(userId, [=] { return markCardUsedNow(barcode, customerName, usedBy, userId, newLook()); });
}

QCoro::Task<void> OfflineCardService::clearCachedCards(QString userId) const
{
    return locked<void>(userId, [=] { return clearCardsNow(userId); });
}

QCoro::Task<bool> OfflineCardService::clearCachedCardsIfExpired(
    QString userId, std::function<bool(const OfflineCardSettings&)> expired) const
{
    return locked<bool>(userId, [=] { return clearCardsIfExpiredNow(userId, expired); });
}

// ---- settings ---------------------------------------------------------------------------------

QCoro::Task<OfflineCardSettings> OfflineCardService::offlineSettings(QString userId) const
{
    return readSettings(std::move(userId));
}

QCoro::Task<void> OfflineCardService::updateOfflineSettings(QString userId, Json changes) const
{
    if (!changes.is_object() || changes.empty())
        return doNothing();
    return locked<void>(userId, [=] { return updateSettingsNow(userId, changes); });
}

QCoro::Task<void> OfflineCardService::recordLastSync(QString userId, QString source) const
{
    Json changes = Json::object();
    changes["lastSyncAt"] = nowText().toStdString();
    if (!isBlank(source))
        changes["lastSyncSource"] = source.trimmed().toStdString();
    return updateOfflineSettings(std::move(userId), std::move(changes));
}

// ---- the redeem queue -------------------------------------------------------------------------

QCoro::Task<Json> OfflineCardService::getRedeemQueue(QString userId, ReadMode mode) const
{
    return readList(queueKey(userId), mode == ReadMode::Strict ? ReadFor::Change : ReadFor::Showing);
}

QCoro::Task<void> OfflineCardService::enqueueRedeem(QString userId, Json entry) const
{
    if (!entry.is_object())
        return failed(std::make_exception_ptr(std::invalid_argument("a redeem queue entry is an object")));
    return locked<void>(userId, [=] { return enqueueNow(userId, entry); });
}

QCoro::Task<bool> OfflineCardService::redeemCard(QString userId, Json entry, std::optional<QString> usedBy) const
{
    if (!entry.is_object())
        throw std::invalid_argument("a redeem queue entry is an object");
    // Run once by the lock, so the entry moves into the redeem, never copied: a copy would also
    // lose the room its builder left for the queue id, and adding the id would copy it again.
    std::function<QCoro::Task<bool>()> action = [userId, entry = std::move(entry), usedBy]() mutable {
        return redeemNow(userId, std::move(entry), usedBy);
    };
    co_return co_await locked<bool>(userId, std::move(action));
}

QCoro::Task<std::optional<QString>> OfflineCardService::validateCanQueueRedeem(QString userId, double value) const
{
    return validateNow(std::move(userId), value);
}

QCoro::Task<void> OfflineCardService::acknowledgeRedeems(QString userId, Json entries) const
{
    QSet<QString> identities;
    for (const Json& entry : EncryptedValueCodec::coerceList(std::move(entries)))
        identities.insert(OfflineRedeemQueueEntry::identity(entry));
    if (identities.isEmpty())
        return doNothing();
    return locked<void>(userId, [=] { return acknowledgeNow(userId, identities); });
}

QCoro::Task<Json> OfflineCardService::getRejectedRedeems(QString userId) const
{
    return readList(rejectedKey(userId));
}

QCoro::Task<void> OfflineCardService::replaceRejectedRedeems(QString userId, Json entries) const
{
    return locked<void>(userId, [=] { return replaceListNow(rejectedKey(userId), entries); });
}

QCoro::Task<Json> OfflineCardService::getSyncHistory(QString userId) const { return readList(historyKey(userId)); }

QCoro::Task<void> OfflineCardService::appendSyncHistory(QString userId, Json entries) const
{
    Json list = EncryptedValueCodec::coerceList(std::move(entries));
    if (list.empty())
        return doNothing();
    return locked<void>(userId, [=] { return appendHistoryNow(userId, list); });
}

QCoro::Task<OfflineRedeemSummary> OfflineCardService::pendingRedeemSummary(QString userId) const
{
    return summaryNow(std::move(userId));
}

// ---- the whole store --------------------------------------------------------------------------

QCoro::Task<OfflineCardOverview> OfflineCardService::offlineOverview(QString userId, ReadMode mode) const
{
    const bool strict = mode == ReadMode::Strict;
    const ReadFor lists = strict ? ReadFor::Change : ReadFor::Showing;
    OfflineCardOverview overview;
    overview.cards = co_await loadCardsForRead(userId, lists);
    overview.summary = co_await summaryNow(userId, lists);
    try {
        overview.settings = co_await readSettings(userId, ReadFor::Change);
    } catch (const StoredValueUnavailable&) {
        if (strict)
            throw;
        overview.settings = OfflineCardSettings::withDefaults(Json::object());
        overview.settingsRead = false;
    }
    overview.history = co_await readList(historyKey(userId), lists);
    overview.unknownLookups = co_await readList(unknownKey(userId), lists);
    overview.cachedCount = overview.cards.size();
    for (const VirtualCard& card : overview.cards) {
        if (card.status != CardStatus::used)
            ++overview.availableCount;
    }
    overview.usedCount = overview.cachedCount - overview.availableCount;
    co_return overview;
}

QCoro::Task<bool> OfflineCardService::hasOfflineWorkspace(QString userId) const
{
    const QList<VirtualCard> cards = co_await loadCardsForRead(userId);
    if (!cards.isEmpty())
        co_return true;
    const Json queue = co_await readList(queueKey(userId));
    if (!queue.empty())
        co_return true;
    const Json rejected = co_await readList(rejectedKey(userId));
    if (!rejected.empty())
        co_return true;
    const Json unknown = co_await readList(unknownKey(userId));
    co_return !unknown.empty();
}

// ---- unknown barcodes -------------------------------------------------------------------------

QCoro::Task<Json> OfflineCardService::getUnknownCardLookups(QString userId) const
{
    return readList(unknownKey(userId));
}

QCoro::Task<void> OfflineCardService::replaceUnknownCardLookups(QString userId, Json lookups) const
{
    return locked<void>(userId, [=] { return replaceListNow(unknownKey(userId), lookups); });
}

QCoro::Task<void> OfflineCardService::settleUnknownCardLookups(QString userId, Json lookedUp, Json stillUnknown) const
{
    return locked<void>(userId, [=] { return settleUnknownNow(userId, lookedUp, stillUnknown); });
}

QCoro::Task<void> OfflineCardService::enqueueUnknownCardLookup(QString userId, QString barcode) const
{
    return locked<void>(userId, [=] { return enqueueUnknownNow(userId, barcode); });
}

QCoro::Task<bool> OfflineCardService::recordUnknownOfflineScan(QString userId, QString barcode) const
{
    return locked<bool>(userId, [=] { return recordScanNow(userId, barcode); });
}

QCoro::Task<void> OfflineCardService::clearUnknownOfflineScans(QString userId) const
{
    return locked<void>(userId, [=] { return removeKeyNow(scanAttemptsKey(userId)); });
}

// ---- revealed card numbers --------------------------------------------------------------------

QCoro::Task<void> OfflineCardService::markCardRevealed(QString userId, QString barcode, bool allowReveal) const
{
    if (isBlank(barcode))
        return doNothing();
    return locked<void>(userId, [=] { return markRevealedNow(userId, barcode, allowReveal); });
}

QCoro::Task<QStringList> OfflineCardService::getRevealedCards(QString userId) const
{
    return locked<QStringList>(userId, [=] { return revealedNow(userId); });
}

QCoro::Task<bool> OfflineCardService::isCardRevealed(QString userId, QString barcode) const
{
    const QStringList revealed = co_await getRevealedCards(std::move(userId));
    co_return revealed.contains(barcode);
}

QCoro::Task<void> OfflineCardService::syncRevealedCards(QString userId, QList<VirtualCard> cards) const
{
    return locked<void>(userId, [=] { return syncRevealedNow(userId, cards); });
}

} // namespace pelvora
