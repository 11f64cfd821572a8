#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pelvora {

// A failure inside the cryptographic layer: bad key or nonce size, a tag or signature that does
// not verify where verification is required, or OpenSSL itself reporting an error.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one wrapper around OpenSSL. Bytes travel as QByteArray; every failure is a CryptoError,
// except base64 decoding, where malformed text is an expected input and gives std::nullopt.
namespace crypto {

inline constexpr qsizetype kAesKeySize = 32;
inline constexpr qsizetype kGcmNonceSize = 12;
inline constexpr qsizetype kGcmTagSize = 16;
inline constexpr qsizetype kSha256Size = 32;
inline constexpr qsizetype kEd25519KeySize = 32;
inline constexpr qsizetype kEd25519SignatureSize = 64;

struct GcmSealed {
    QByteArray cipherText; // as many bytes as the plaintext
    QByteArray tag;        // kGcmTagSize bytes
};

// AES-256-GCM with a 12-byte nonce and a 16-byte tag kept apart from the cipher text.
GcmSealed aesGcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plainText,
                     QByteArrayView additionalData = {});
// The same, handing the cipher text to `piece` as it is made, in pieces of whole 3-byte groups but
// the last, so that a caller who only writes it out as base64 needs no buffer of its size; gives the
// tag.
QByteArray aesGcmSealInPieces(QByteArrayView key, QByteArrayView nonce, QByteArrayView plainText,
                              const std::function<void(QByteArrayView)>& piece);
// A plain text given in parts: the function hands each part, in order, to the one it is given.
using PlainParts = std::function<void(const std::function<void(QByteArrayView)>& part)>;
// aesGcmSealInPieces of the parts one after another, put together a piece at a time in a buffer
// that stays in the processor's cache, so that a text made of many parts (a list of 10,000 cards'
// texts is 8 MB) is never copied whole into one buffer first.
QByteArray aesGcmSealPartsInPieces(QByteArrayView key, QByteArrayView nonce, const PlainParts& parts,
                                   const std::function<void(QByteArrayView)>& piece);
// Throws CryptoError when the tag does not verify (wrong key, altered bytes) or a size is wrong.
QByteArray aesGcmOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView cipherText,
                      QByteArrayView tag, QByteArrayView additionalData = {});

QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);
QByteArray sha256(QByteArrayView data);

// Ed25519 with raw keys: the 32-byte private key (the RFC 8032 seed) and the 32-byte public key.
struct Ed25519KeyPair {
    QByteArray privateKey;
    QByteArray publicKey;
};
Ed25519KeyPair ed25519GenerateKeyPair();
QByteArray ed25519PublicKey(QByteArrayView privateKey);
QByteArray ed25519Sign(QByteArrayView privateKey, QByteArrayView message);
// False for a signature that does not verify; CryptoError only for a key of the wrong size.
bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

// From the operating system's secure random source.
QByteArray randomBytes(qsizetype count);

// Compares in time independent of where the bytes differ (the lengths are not secret).
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

// RFC 4648 base64 (alphabet "+/") and base64url (alphabet "-_").
enum class Base64Padding { With, Without };

QByteArray base64Encode(QByteArrayView data, Base64Padding padding = Base64Padding::With);
// base64 with padding written at `out`, which has room for base64Size(data.size()) bytes.
qsizetype base64Size(qsizetype bytes);
void base64EncodeTo(QByteArrayView data, char* out);
QByteArray base64UrlEncode(QByteArrayView data, Base64Padding padding = Base64Padding::Without);
// Strict: the text must be exactly the encoding of some bytes in the given form (no white space,
// "=" only as the padding the form asks for, unused bits zero); anything else gives std::nullopt.
std::optional<QByteArray> base64Decode(QByteArrayView text, Base64Padding padding = Base64Padding::With);
std::optional<QByteArray> base64UrlDecode(QByteArrayView text, Base64Padding padding = Base64Padding::Without);

} // namespace crypto
} // namespace pelvora
