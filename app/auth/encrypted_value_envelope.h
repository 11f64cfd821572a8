#pragma once

#include "app/base/crypto.h"
#include "app/base/json.h"
#include "app/platform/preferences.h"
#include "app/platform/secure_storage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelvora {

// One value as the offline stores keep it in the plain preferences store: the compact JSON text
// {"v":1,"alg":"AES-256-GCM","nonce":…,"cipherText":…,"mac":…} (alg optional), the byte fields in
// standard base64 with padding, holding the value's compact JSON text sealed with AES-256-GCM
// (12-byte nonce, 16-byte tag, no additional data).
struct EncryptedValueEnvelope {
    static constexpr int kVersion = 1;
    static constexpr const char* kAlgorithm = "AES-256-GCM";

    QByteArray nonce;
    QByteArray cipherText;
    QByteArray mac;

    // Seals under the 32-byte key with a fresh random nonce.
    static EncryptedValueEnvelope seal(QByteArrayView plainText, QByteArrayView key);
    // The plaintext; CryptoError when the tag does not verify or a field has the wrong size.
    QByteArray open(QByteArrayView key) const;
    // The stored text, keys in the fixed order; `withAlg` false leaves `alg` out.
    QString toText(bool withAlg) const;
    // The same text as its bytes (it is ASCII), made in one buffer.
    QByteArray toBytes(bool withAlg) const;
    // seal(plainText, key).toBytes(withAlg), the cipher text written out as base64 as it is made:
    // no buffer of the cipher text, and the text's own buffer reused from the last seal on this
    // thread once nothing holds that any more.
    static QByteArray sealToBytes(QByteArrayView plainText, QByteArrayView key, bool withAlg);
    // sealToBytes of the plain text that is `parts` one after another, `plainSize` bytes in all (a
    // list put together from its elements' texts as it is sealed, with no buffer of the whole);
    // CryptoError when the parts come to another size.
    static QByteArray sealPartsToBytes(qsizetype plainSize, const crypto::PlainParts& parts, QByteArrayView key,
                                       bool withAlg);
};

// An envelope is stored but its key could not be had (the keyring did not answer or refused, or
// its entry holds no usable key). Unlike a value that fails its check, this one may well open a
// minute later, so it is never taken for "nothing": a change that meets it is refused and writes
// nothing. The message is the finished save-failure sentence in the user's language.
class StoredValueUnavailable : public std::runtime_error {
public:
    StoredValueUnavailable();
    QString message() const { return QString::fromUtf8(what()); }
};

// What tells one write of a stored row from another: its version where the preferences store keeps
// versions, and its text (every envelope written has a fresh nonce). A store that takes a
// downloaded copy after waiting for it marks its row before the request and writes the copy only
// while the mark is unchanged, so a local edit made meanwhile is never replaced.
struct StoredRowMark {
    std::optional<qint64> version;
    std::optional<QString> text;

    static StoredRowMark of(const QString& key);
    friend bool operator==(const StoredRowMark&, const StoredRowMark&) = default;
};

// The envelope as one store uses it: the store's own key entry in secure storage and whether it
// writes `alg`. Reading gives nothing for what is truly unreadable, and fails with
// StoredValueUnavailable when the key cannot be had; writing fails before producing any text when
// the key cannot be had, so the caller's stored value stays as it was.
//
// How the key is had:
// - ReadEachTime: every encode and decode reads the key entry from the keyring.
// - KeepWhileStamped: the key is kept in memory between calls while it is provably the keyring's.
//   Every change of the key entry this system makes (a new key, or dropping one the keyring can no
//   longer decrypt) goes through the codec, which then renews a stamp preference (the entry's name
//   + "_changed_at", no secret in it). A kept key is used only while that stamp has the version it
//   had when the key was read, and while the preferences and secure storage installed and the
//   session are the ones it was read under; otherwise the next call reads the entry again, once,
//   however many calls wait for it. The stamp is read before the keyring and written after it, so
//   a key kept alongside a stale stamp is always dropped at the next check.
//
// The tasks hold copies of the settings, so a codec may go away while its tasks run.
class EncryptedValueCodec {
public:
    enum class KeyUse { ReadEachTime, KeepWhileStamped };

    explicit EncryptedValueCodec(QString keyEntry, bool writesAlg = true, KeyUse keyUse = KeyUse::ReadEachTime);

    const QString& keyEntry() const { return entry; }
    bool writesAlg() const { return withAlg; }

    // The envelope text of the value (made from the value at once; the value may change afterwards).
    QCoro::Task<QString> encode(const Json& value) const;
    // The same from the value's compact JSON text (json::compact's), e.g. a list put together from
    // the texts of its elements.
    QCoro::Task<QString> encodeCompact(std::string compactText) const;
    // encodeCompact's text as its bytes (it is ASCII), made without a QString between: what
    // Preferences::setUtf8Versioned and StringWrite::utf8 store as they are.
    QCoro::Task<QByteArray> encodeCompactBytes(std::string compactText) const;

    // Blank or missing text: nothing. An object with v == 1: the decrypted value, or nothing when it
    // fails its check with the key that was read; StoredValueUnavailable when no key could be had.
    // Any other JSON: the legacy plain value as parsed; text that is no JSON: nothing.
    QCoro::Task<std::optional<Json>> decode(std::optional<QString> stored) const;
    // decode, then coerceList: an array of objects (or StoredValueUnavailable).
    QCoro::Task<Json> decodeList(std::optional<QString> stored) const;
    // decode; an object is kept, anything else gives an empty object (or StoredValueUnavailable).
    QCoro::Task<Json> decodeObject(std::optional<QString> stored) const;

    // An array keeps only its object elements; anything else gives an empty array.
    static Json coerceList(Json value);

    // Whether the stored text already is the current form (an object with v == 1 and the alg);
    // stores that upgrade legacy values on read rewrite those that fail this test.
    static bool isEncryptedPayload(const QString& stored);

    // The 32-byte key, made and stored on first use. Concurrent first uses share one key.
    QCoro::Task<QByteArray> getOrCreateSecretKey() const;

    // The keyring could not decrypt its own entry: the entry is useless and is dropped.
    static bool isSecureStorageDecryptError(const platform::SecureStorageError& error);

    // Changes whenever a key this codec's entry had in memory is dropped or replaced (checking the
    // stamp first with KeepWhileStamped). Values a store remembers in decoded form are only reused
    // under the generation they were decoded in, so nothing outlives the key it was read with.
    std::uint64_t keyGeneration() const;

    // For a caller that looks at the stamp together with other rows (one statement of
    // Preferences::getStringsIfChanged): the stamp's row and the version the kept key was read
    // under. None when no key is kept: keyGeneration then reads no stamp either.
    std::optional<platform::VersionedKey> stampToCheck() const;
    // keyGeneration, the kept key checked against `stamp`, the read of stampToCheck's row made just
    // now, rather than against a read of its own.
    std::uint64_t keyGeneration(const platform::VersionedString& stamp) const;
    // The kept key while it is still the one of `generation`, the generation a look at the stamp
    // just gave, and was read under the session and stores in use: for the writes that follow that
    // look, without looking at the stamp again. None otherwise.
    std::optional<QByteArray> keyKeptSinceLook(std::uint64_t generation) const;

    // The stamp preference of a key entry.
    static QString stampKey(const QString& keyEntry);

private:
    QString entry;
    bool withAlg;
    KeyUse use;
};

} // namespace pelvora
