#include "app/auth/encrypted_value_envelope.h"

#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"
#include "app/core/app_localizer.h"
#include "app/platform/platform.h"

#include <QVarLengthArray>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

namespace pelvora {
namespace {

using platform::Platform;
using platform::SecureStorageError;

// ---- reading the stored text ------------------------------------------------------------------

// A field of a flat JSON object whose values are plain strings or integers.
struct FlatField {
    std::string_view key;
    bool isString = false;
    std::string_view text; // string value, without quotes
    qint64 number = 0;     // integer value
};
using FlatObject = QVarLengthArray<FlatField, 6>;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The envelope's own fields are long base64 strings; parsing them through the general JSON parser
// costs more than the decryption. This reads the flat form quickly and gives up (nullopt) on
// anything else — escapes, non-ASCII, reals, nesting, duplicate keys — which then goes through the
// full parser, so the result is always the same as the full parser's.
std::optional<FlatObject> scanFlatObject(std::string_view s)
{
    const size_t n = s.size();
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < n && isJsonSpace(s[i]))
            ++i;
    };
    auto plainString = [&]() -> std::optional<std::string_view> {
        if (i >= n || s[i] != '"')
            return std::nullopt;
        const char* begin = s.data() + i + 1;
        const void* close = std::memchr(begin, '"', n - i - 1);
        if (!close)
            return std::nullopt;
        const size_t length = static_cast<const char*>(close) - begin;
        unsigned bad = 0;
        for (size_t k = 0; k < length; ++k) {
            const auto c = static_cast<unsigned char>(begin[k]);
            bad |= unsigned(c < 0x20) | unsigned(c > 0x7e) | unsigned(c == '\\');
        }
        if (bad)
            return std::nullopt;
        i += length + 2;
        return std::string_view(begin, length);
    };

    FlatObject fields;
    skipSpace();
    if (i >= n || s[i] != '{')
        return std::nullopt;
    ++i;
    skipSpace();
    if (i < n && s[i] == '}') {
        ++i;
    } else {
        while (true) {
            FlatField field;
            const auto key = plainString();
            if (!key)
                return std::nullopt;
            field.key = *key;
            for (const FlatField& other : fields) {
                if (other.key == field.key)
                    return std::nullopt;
            }
            skipSpace();
            if (i >= n || s[i] != ':')
                return std::nullopt;
            ++i;
            skipSpace();
            if (i < n && s[i] == '"') {
                const auto text = plainString();
                if (!text)
                    return std::nullopt;
                field.isString = true;
                field.text = *text;
            } else {
                const bool negative = i < n && s[i] == '-';
                if (negative)
                    ++i;
                const size_t start = i;
                while (i < n && s[i] >= '0' && s[i] <= '9' && i - start < 18)
                    field.number = field.number * 10 + (s[i++] - '0');
                const size_t digits = i - start;
                if (digits == 0 || (digits > 1 && s[start] == '0'))
                    return std::nullopt;
                if (i < n && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
                    return std::nullopt;
                if (negative)
                    field.number = -field.number;
            }
            fields.append(field);
            skipSpace();
            if (i < n && s[i] == ',') {
                ++i;
                skipSpace();
                continue;
            }
            if (i < n && s[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    if (i != n)
        return std::nullopt;
    return fields;
}

const FlatField* findField(const FlatObject& fields, std::string_view key)
{
    for (const FlatField& field : fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

// What a stored text turned out to be, before any key is needed.
struct StoredForm {
    enum Kind { Nothing, Legacy, Envelope } kind = Nothing;
    Json legacy;
    // For an envelope: its fields, or nothing when one is not base64 text.
    std::optional<EncryptedValueEnvelope> envelope;
};

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// A missing field counts as the empty text; a field that is not text cannot be base64.
std::optional<QByteArray> base64Field(const FlatField* field)
{
    if (!field)
        return QByteArray();
    if (!field->isString)
        return std::nullopt;
    return crypto::base64Decode(QByteArrayView(field->text.data(), qsizetype(field->text.size())));
}

std::optional<QByteArray> base64Field(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QByteArray();
    if (!it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    return crypto::base64Decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

std::optional<EncryptedValueEnvelope> envelopeFields(std::optional<QByteArray> nonce,
                                                     std::optional<QByteArray> cipherText,
                                                     std::optional<QByteArray> mac)
{
    if (!nonce || !cipherText || !mac)
        return std::nullopt;
    return EncryptedValueEnvelope{std::move(*nonce), std::move(*cipherText), std::move(*mac)};
}

bool isVersionOne(const Json& value)
{
    if (!value.is_object())
        return false;
    const auto it = value.find("v");
    return it != value.end() && *it == 1;
}

StoredForm readStoredForm(const QString& stored)
{
    StoredForm form;
    if (isBlank(stored))
        return form;
    const QByteArray utf8 = stored.toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));

    if (const auto fields = scanFlatObject(text)) {
        const FlatField* version = findField(*fields, "v");
        if (version && !version->isString && version->number == EncryptedValueEnvelope::kVersion) {
            form.kind = StoredForm::Envelope;
            form.envelope = envelopeFields(base64Field(findField(*fields, "nonce")),
                                           base64Field(findField(*fields, "cipherText")),
                                           base64Field(findField(*fields, "mac")));
            return form;
        }
    }
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return form;
    if (isVersionOne(parsed)) {
        form.kind = StoredForm::Envelope;
        form.envelope = envelopeFields(base64Field(parsed, "nonce"), base64Field(parsed, "cipherText"),
                                       base64Field(parsed, "mac"));
        return form;
    }
    form.kind = StoredForm::Legacy;
    form.legacy = std::move(parsed);
    return form;
}

std::optional<Json> openEnvelope(const EncryptedValueEnvelope& envelope, const QByteArray& key)
{
    const QByteArray plain = envelope.open(key);
    Json value = Json::parse(plain.cbegin(), plain.cend(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// ---- the key ----------------------------------------------------------------------------------

using KeyUse = EncryptedValueCodec::KeyUse;

// Where a codec's key comes from: copied into its tasks.
struct KeySource {
    QString entry;
    KeyUse use = KeyUse::ReadEachTime;
};

// Serialises the first use per key entry: a second caller waits and then finds the key the first
// one stored, so two first uses never make two keys.
KeyedSerialLock& keyLock()
{
    static KeyedSerialLock lock;
    return lock;
}

// What this process knows of one key entry.
struct KeyState {
    std::uint64_t generation = 0;
    // The last key read or made, to tell a changed key from the same one read again.
    std::optional<QByteArray> last;
    // The key kept between calls and what it was read under (KeepWhileStamped).
    bool kept = false;
    quint64 preferencesId = 0;
    const platform::SecureStorage* secureStorage = nullptr;
    std::int64_t sessionEpoch = 0;
    std::optional<qint64> stampVersion;
};

QHash<QString, KeyState>& keyStates()
{
    static QHash<QString, KeyState> states;
    return states;
}

// The kept key can no longer be trusted: decoded values of its generation go with it.
void dropKept(KeyState& state)
{
    if (!state.kept)
        return;
    state.kept = false;
    ++state.generation;
}

// A key was read or made: a different one than before ends the generation.
void noteKey(const QString& entry, const QByteArray& key)
{
    KeyState& state = keyStates()[entry];
    if (state.last && *state.last != key)
        ++state.generation;
    state.last = key;
}

void forgetKey(const QString& entry)
{
    KeyState& state = keyStates()[entry];
    dropKept(state);
    if (state.last) {
        state.last.reset();
        ++state.generation;
    }
}

// The stamp's version now; none while no change was ever stamped.
std::optional<qint64> currentStamp(const QString& entry)
{
    return Platform::preferences().getStringIfChanged(EncryptedValueCodec::stampKey(entry), std::nullopt).version;
}

std::optional<qint64> renewStamp(const QString& entry)
{
    return Platform::preferences().setStringVersioned(EncryptedValueCodec::stampKey(entry),
                                                      QString::fromStdString(isoUtc(Clock::now())));
}

void keep(const QString& entry, const QByteArray& key, std::optional<qint64> stamp)
{
    noteKey(entry, key);
    KeyState& state = keyStates()[entry];
    state.kept = true;
    state.preferencesId = Platform::preferences().instanceId();
    state.secureStorage = &Platform::secureStorage();
    state.sessionEpoch = SessionStore::sessionEpoch();
    state.stampVersion = stamp;
}

// Whether the kept key was read under the preferences, the secure storage and the session in use
// now: what this process knows without a look at the stamp.
bool keptUnderCurrentServices(const KeyState& state)
{
    try {
        return state.preferencesId == Platform::preferences().instanceId()
               && state.secureStorage == &Platform::secureStorage() && state.sessionEpoch == SessionStore::sessionEpoch();
    } catch (const std::exception&) {
        // A platform without those services cannot vouch for the key.
        return false;
    }
}

// The kept key while it is provably the keyring's (one short preferences read, or `stamp`: that
// read, made just now with other rows), else nothing.
std::optional<QByteArray> keptKey(const QString& entry, const platform::VersionedString* stamp = nullptr)
{
    const auto found = keyStates().find(entry);
    if (found == keyStates().end() || !found->kept)
        return std::nullopt;
    KeyState& state = *found;
    bool same = keptUnderCurrentServices(state);
    if (same && stamp) {
        same = stamp->version == state.stampVersion;
    } else if (same) {
        try {
            const platform::VersionedString read = Platform::preferences().getStringIfChanged(
                EncryptedValueCodec::stampKey(entry), state.stampVersion);
            same = state.stampVersion ? read.unchanged : !read.version.has_value();
        } catch (const std::exception&) {
            same = false;
        }
    }
    if (!same) {
        dropKept(state);
        return std::nullopt;
    }
    return state.last;
}

// The entry's text, or nothing; an entry the keyring can no longer decrypt is deleted (`dropped`).
QCoro::Task<std::optional<QString>> readSecureValue(QString entry, std::shared_ptr<bool> dropped)
{
    bool unreadable = false;
    try {
        co_return co_await Platform::secureStorage().read(entry);
    } catch (const SecureStorageError& error) {
        if (!EncryptedValueCodec::isSecureStorageDecryptError(error))
            throw;
        unreadable = true;
    }
    if (unreadable) {
        co_await Platform::secureStorage().remove(entry);
        *dropped = true;
    }
    co_return std::nullopt;
}

QCoro::Task<QByteArray> readOrCreateKey(KeySource source)
{
    const bool keeps = source.use == KeyUse::KeepWhileStamped;
    if (keeps) {
        // A caller that waited for the turn may find the key the one before it kept.
        if (std::optional<QByteArray> key = keptKey(source.entry))
            co_return *key;
    }
    // Read before the keyring: a change made meanwhile renews the stamp after this, and the key
    // kept here is dropped at the next check.
    const std::optional<qint64> stampBefore = keeps ? currentStamp(source.entry) : std::nullopt;
    auto dropped = std::make_shared<bool>(false);
    const std::optional<QString> stored = co_await readSecureValue(source.entry, dropped);
    if (*dropped) {
        forgetKey(source.entry);
        if (keeps)
            renewStamp(source.entry);
    }
    if (stored && !stored->isEmpty()) {
        const std::optional<QByteArray> key = crypto::base64Decode(stored->toLatin1());
        if (!key)
            throw CryptoError("the stored key is not base64 text");
        if (key->size() != crypto::kAesKeySize)
            throw CryptoError("the stored key is not 32 bytes");
        if (keeps)
            keep(source.entry, *key, stampBefore);
        else
            noteKey(source.entry, *key);
        co_return *key;
    }
    const QByteArray key = crypto::randomBytes(crypto::kAesKeySize);
    co_await Platform::secureStorage().write(source.entry, QString::fromLatin1(crypto::base64Encode(key)));
    forgetKey(source.entry);
    if (keeps)
        keep(source.entry, key, renewStamp(source.entry));
    else
        noteKey(source.entry, key);
    co_return key;
}

QCoro::Task<QByteArray> sharedKey(KeySource source)
{
    if (source.use == KeyUse::KeepWhileStamped) {
        if (std::optional<QByteArray> key = keptKey(source.entry))
            co_return *key;
    }
    const QString entry = source.entry;
    std::function<QCoro::Task<QByteArray>()> action = [source] { return readOrCreateKey(source); };
    co_return co_await keyLock().run<QByteArray>(entry, std::move(action));
}

// ---- the operations ---------------------------------------------------------------------------

QCoro::Task<QByteArray> sealBytes(KeySource source, bool withAlg, std::string plainText)
{
    const QByteArray key = co_await sharedKey(std::move(source));
    co_return EncryptedValueEnvelope::sealToBytes(QByteArrayView(plainText.data(), qsizetype(plainText.size())), key,
                                                  withAlg);
}

QCoro::Task<QString> sealText(KeySource source, bool withAlg, std::string plainText)
{
    const QByteArray text = co_await sealBytes(std::move(source), withAlg, std::move(plainText));
    co_return QString::fromLatin1(text);
}

// Between seals on one thread: a fresh buffer of a large text (a copy of 10,000 cards is 8 MB)
// costs a page fault for every page of it on each seal. Taken again only once nothing holds the
// last text (it was stored and let go); a text past the size kept is made apart. `out` becomes the
// text of `size` bytes; the place to write it is given, taken while the kept buffer had no other
// holder, so that writing it copies nothing.
char* textBuffer(qsizetype size, QByteArray& out)
{
    constexpr qsizetype keptAtMost = 64 * 1024 * 1024;
    thread_local QByteArray kept;
    if (size > keptAtMost) {
        out = QByteArray(size, Qt::Uninitialized);
        return out.data();
    }
    if (kept.isDetached() && kept.capacity() >= size)
        kept.resize(size);
    else
        kept = QByteArray(size, Qt::Uninitialized);
    char* const at = kept.data();
    out = kept;
    return at;
}

// {"v":1,["alg":…,]"nonce":…,"cipherText":…,"mac":…} in one buffer: base64 needs no escaping,
// so this is exactly the compact JSON text of the object. `writeCipherText` writes the cipher
// text's base64 (of `cipherSize` bytes) at the place it is given and gives the tag.
template <typename WriteCipherText>
QByteArray envelopeBytes(QByteArrayView nonce, qsizetype cipherSize, bool withAlg, WriteCipherText writeCipherText)
{
    const QByteArray head = "{\"v\":" + QByteArray::number(EncryptedValueEnvelope::kVersion)
                            + (withAlg ? QByteArray(",\"alg\":\"") + EncryptedValueEnvelope::kAlgorithm + "\"" : QByteArray())
                            + ",\"nonce\":\"";
    const QByteArrayView beforeCipherText = "\",\"cipherText\":\"";
    const QByteArrayView beforeMac = "\",\"mac\":\"";
    const QByteArrayView tail = "\"}";
    QByteArray out;
    char* at = textBuffer(head.size() + crypto::base64Size(nonce.size()) + beforeCipherText.size()
                              + crypto::base64Size(cipherSize) + beforeMac.size()
                              + crypto::base64Size(crypto::kGcmTagSize) + tail.size(),
                          out);
    const auto put = [&](QByteArrayView part) {
        std::memcpy(at, part.data(), size_t(part.size()));
        at += part.size();
    };
    put(head);
    crypto::base64EncodeTo(nonce, at);
    at += crypto::base64Size(nonce.size());
    put(beforeCipherText);
    const QByteArray mac = writeCipherText(at);
    if (mac.size() != crypto::kGcmTagSize)
        throw CryptoError("the tag is not 16 bytes");
    at += crypto::base64Size(cipherSize);
    put(beforeMac);
    crypto::base64EncodeTo(mac, at);
    at += crypto::base64Size(mac.size());
    put(tail);
    return out;
}

// Built outside the coroutines: g++ 12 cannot place a QStringLiteral in a coroutine frame.
[[noreturn]] void throwUnavailable() { throw StoredValueUnavailable(); }

QCoro::Task<QString> failedEncode(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return QString();
}

// A stored text from this size on is read and opened on a worker thread, as the preferences store
// writes one: a copy of 10,000 cards takes longer to decrypt and parse than the window may stay
// still.
constexpr qsizetype openOffThreadFrom = 256 * 1024;

// readStoredForm, or none for a text it cannot read.
std::optional<StoredForm> storedFormOf(const QString& stored)
{
    try {
        return readStoredForm(stored);
    } catch (...) {
        return std::nullopt;
    }
}

// openEnvelope, or none for an envelope that does not open with the key.
std::optional<Json> openedOrNothing(const EncryptedValueEnvelope& envelope, const QByteArray& key)
{
    try {
        return openEnvelope(envelope, key);
    } catch (...) {
        return std::nullopt;
    }
}

// The key a read of an envelope opens it with, obtained (and made when missing) even for a malformed
// envelope, as for any read. Without a key the value is not known to be unreadable: the read fails
// rather than give nothing, so that no change writes over it.
QCoro::Task<QByteArray> keyToOpen(KeySource source)
{
    QByteArray key;
    bool keyless = false;
    try {
        key = co_await sharedKey(std::move(source));
    } catch (...) {
        keyless = true;
    }
    if (keyless)
        throwUnavailable();
    co_return key;
}

// The value of a stored form, opened with `key` when it is an envelope.
std::optional<Json> valueOf(std::optional<StoredForm> form, const QByteArray& key)
{
    if (!form || form->kind == StoredForm::Nothing)
        return std::nullopt;
    if (form->kind == StoredForm::Legacy)
        return std::move(form->legacy);
    if (!form->envelope)
        return std::nullopt;
    return openedOrNothing(*form->envelope, key);
}

// How every envelope this codec writes begins (its fields in a fixed order): a large text that
// begins so has its key had first, so that one trip to a worker reads and opens it.
bool looksSealed(const QString& text) { return text.startsWith(QLatin1String("{\"v\":1,")); }

QCoro::Task<std::optional<Json>> decodeText(KeySource source, std::optional<QString> stored)
{
    if (!stored)
        co_return std::nullopt;
    if (stored->size() >= openOffThreadFrom && looksSealed(*stored)) {
        const QByteArray key = co_await keyToOpen(std::move(source));
        auto readAndOpen = [text = std::move(*stored), key] { return valueOf(storedFormOf(text), key); };
        co_return co_await onWorkerThread(std::move(readAndOpen));
    }
    std::optional<StoredForm> form;
    if (stored->size() >= openOffThreadFrom) {
        auto read = [text = std::move(*stored)] { return storedFormOf(text); };
        form = co_await onWorkerThread(std::move(read));
    } else {
        form = storedFormOf(*stored);
    }
    if (!form || form->kind != StoredForm::Envelope)
        co_return valueOf(std::move(form), QByteArray());
    const QByteArray key = co_await keyToOpen(std::move(source));
    co_return valueOf(std::move(form), key);
}

QCoro::Task<Json> decodeListText(KeySource source, std::optional<QString> stored)
{
    std::optional<Json> value = co_await decodeText(std::move(source), std::move(stored));
    if (!value)
        co_return Json::array();
    co_return EncryptedValueCodec::coerceList(std::move(*value));
}

QCoro::Task<Json> decodeObjectText(KeySource source, std::optional<QString> stored)
{
    std::optional<Json> value = co_await decodeText(std::move(source), std::move(stored));
    if (!value || !value->is_object())
        co_return Json::object();
    co_return std::move(*value);
}

} // namespace

StoredValueUnavailable::StoredValueUnavailable()
    : std::runtime_error(AppLocalizer::current()
                             .text(QStringLiteral("تعذر حفظ البيانات المحلية: التخزين الآمن لا يستجيب الآن. أعد المحاولة بعد قليل."),
                                   QStringLiteral("Could not save the local data: secure storage is not answering right now. Try again shortly."))
                             .toStdString())
{
}

StoredRowMark StoredRowMark::of(const QString& key)
{
    const platform::VersionedString read = Platform::preferences().getStringIfChanged(key, std::nullopt);
    return StoredRowMark{read.version, read.text};
}

EncryptedValueEnvelope EncryptedValueEnvelope::seal(QByteArrayView plainText, QByteArrayView key)
{
    EncryptedValueEnvelope envelope;
    envelope.nonce = crypto::randomBytes(crypto::kGcmNonceSize);
    crypto::GcmSealed sealed = crypto::aesGcmSeal(key, envelope.nonce, plainText);
    envelope.cipherText = std::move(sealed.cipherText);
    envelope.mac = std::move(sealed.tag);
    return envelope;
}

QByteArray EncryptedValueEnvelope::open(QByteArrayView key) const
{
    return crypto::aesGcmOpen(key, nonce, cipherText, mac);
}

QString EncryptedValueEnvelope::toText(bool withAlg) const { return QString::fromLatin1(toBytes(withAlg)); }

QByteArray EncryptedValueEnvelope::toBytes(bool withAlg) const
{
    return envelopeBytes(nonce, cipherText.size(), withAlg, [&](char* at) {
        crypto::base64EncodeTo(cipherText, at);
        return mac;
    });
}

QByteArray EncryptedValueEnvelope::sealToBytes(QByteArrayView plainText, QByteArrayView key, bool withAlg)
{
    return sealPartsToBytes(
        plainText.size(), [&](const std::function<void(QByteArrayView)>& part) { part(plainText); }, key, withAlg);
}

QByteArray EncryptedValueEnvelope::sealPartsToBytes(qsizetype plainSize, const crypto::PlainParts& parts,
                                                    QByteArrayView key, bool withAlg)
{
    const QByteArray nonce = crypto::randomBytes(crypto::kGcmNonceSize);
    return envelopeBytes(nonce, plainSize, withAlg, [&](char* at) {
        qsizetype sealed = 0;
        QByteArray mac = crypto::aesGcmSealPartsInPieces(key, nonce, parts, [&](QByteArrayView piece) {
            // The text's buffer has room for `plainSize` bytes of cipher text and no more.
            if (piece.size() > plainSize - sealed)
                throw CryptoError("the parts are longer than their size");
            crypto::base64EncodeTo(piece, at);
            at += crypto::base64Size(piece.size());
            sealed += piece.size();
        });
        if (sealed != plainSize)
            throw CryptoError("the parts are shorter than their size");
        return mac;
    });
}

EncryptedValueCodec::EncryptedValueCodec(QString keyEntry, bool writesAlg, KeyUse keyUse)
    : entry(std::move(keyEntry))
    , withAlg(writesAlg)
    , use(keyUse)
{
}

QCoro::Task<QString> EncryptedValueCodec::encode(const Json& value) const
{
    std::string plainText;
    try {
        // The project's one compact writer, so reals inside the cipher text follow the number rule.
        plainText = json::compact(value);
    } catch (...) {
        // Whatever the writer refuses travels through the task like any other failure.
        return failedEncode(std::current_exception());
    }
    return sealText(KeySource{entry, use}, withAlg, std::move(plainText));
}

QCoro::Task<QString> EncryptedValueCodec::encodeCompact(std::string compactText) const
{
    return sealText(KeySource{entry, use}, withAlg, std::move(compactText));
}

QCoro::Task<QByteArray> EncryptedValueCodec::encodeCompactBytes(std::string compactText) const
{
    return sealBytes(KeySource{entry, use}, withAlg, std::move(compactText));
}

QCoro::Task<std::optional<Json>> EncryptedValueCodec::decode(std::optional<QString> stored) const
{
    return decodeText(KeySource{entry, use}, std::move(stored));
}

QCoro::Task<Json> EncryptedValueCodec::decodeList(std::optional<QString> stored) const
{
    return decodeListText(KeySource{entry, use}, std::move(stored));
}

QCoro::Task<Json> EncryptedValueCodec::decodeObject(std::optional<QString> stored) const
{
    return decodeObjectText(KeySource{entry, use}, std::move(stored));
}

Json EncryptedValueCodec::coerceList(Json value)
{
    Json list = Json::array();
    if (!value.is_array())
        return list;
    for (Json& element : value) {
        if (element.is_object())
            list.push_back(std::move(element));
    }
    return list;
}

bool EncryptedValueCodec::isEncryptedPayload(const QString& stored)
{
    if (isBlank(stored))
        return false;
    const QByteArray utf8 = stored.toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    if (const auto fields = scanFlatObject(text)) {
        const FlatField* version = findField(*fields, "v");
        const FlatField* alg = findField(*fields, "alg");
        return version && !version->isString && version->number == EncryptedValueEnvelope::kVersion && alg
               && alg->isString && alg->text == EncryptedValueEnvelope::kAlgorithm;
    }
    const Json parsed = Json::parse(text, nullptr, false);
    if (!isVersionOne(parsed))
        return false;
    const auto alg = parsed.find("alg");
    return alg != parsed.end() && *alg == EncryptedValueEnvelope::kAlgorithm;
}

QCoro::Task<QByteArray> EncryptedValueCodec::getOrCreateSecretKey() const
{
    return sharedKey(KeySource{entry, use});
}

std::uint64_t EncryptedValueCodec::keyGeneration() const
{
    if (use == KeyUse::KeepWhileStamped)
        keptKey(entry);
    const auto found = keyStates().constFind(entry);
    return found == keyStates().cend() ? 0 : found->generation;
}

std::optional<platform::VersionedKey> EncryptedValueCodec::stampToCheck() const
{
    if (use != KeyUse::KeepWhileStamped)
        return std::nullopt;
    const auto found = keyStates().constFind(entry);
    if (found == keyStates().cend() || !found->kept)
        return std::nullopt;
    return platform::VersionedKey{stampKey(entry), found->stampVersion};
}

std::uint64_t EncryptedValueCodec::keyGeneration(const platform::VersionedString& stamp) const
{
    if (use == KeyUse::KeepWhileStamped)
        keptKey(entry, &stamp);
    const auto found = keyStates().constFind(entry);
    return found == keyStates().cend() ? 0 : found->generation;
}

std::optional<QByteArray> EncryptedValueCodec::keyKeptSinceLook(std::uint64_t generation) const
{
    if (use != KeyUse::KeepWhileStamped)
        return std::nullopt;
    const auto found = keyStates().constFind(entry);
    if (found == keyStates().cend() || !found->kept || found->generation != generation
        || !keptUnderCurrentServices(*found))
        return std::nullopt;
    return found->last;
}

QString EncryptedValueCodec::stampKey(const QString& keyEntry) { return keyEntry + QStringLiteral("_changed_at"); }

bool EncryptedValueCodec::isSecureStorageDecryptError(const platform::SecureStorageError& error)
{
    const QString text = QString::fromUtf8(error.what()).toLower();
    for (const char* marker : {"badpaddingexception", "bad_decrypt", "failed to unwrap key", "invalidkeyexception"}) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace pelvora
