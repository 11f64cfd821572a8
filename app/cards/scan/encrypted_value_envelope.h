#pragma once

#include "app/base/json.h"
#include "app/platform/secure_storage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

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
};

// The envelope as one store uses it: the store's own key entry in secure storage and whether it
// writes `alg`. Reading never fails (anything unreadable is nothing); writing fails before
// producing any text when the key cannot be had, so the caller's stored value stays as it was.
//
// The tasks hold copies of the settings, so a codec may go away while its tasks run.
class EncryptedValueCodec {
public:
    explicit EncryptedValueCodec(QString keyEntry, bool writesAlg = true);

    const QString& keyEntry() const { return entry; }
    bool writesAlg() const { return withAlg; }

    // The envelope text of the value (made from the value at once; the value may change afterwards).
    QCoro::Task<QString> encode(const Json& value) const;

    // Blank or missing text: nothing. An object with v == 1: the decrypted value, or nothing when it
    // cannot be decrypted. Any other JSON: the legacy plain value as parsed. Never throws.
    QCoro::Task<std::optional<Json>> decode(std::optional<QString> stored) const;
    // decode, then coerceList: always an array of objects.
    QCoro::Task<Json> decodeList(std::optional<QString> stored) const;
    // decode; an object is kept, anything else gives an empty object.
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

private:
    QString entry;
    bool withAlg;
};

} // namespace pelvora
