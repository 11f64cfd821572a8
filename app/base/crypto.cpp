/*
 * Wraps OpenSSL for sealing, hashing, key derivation and signatures, and does Base64 with its own
 * lookup tables. A failure to seal, open, hash or sign is thrown as CryptoError, while a signature
 * that does not verify comes back as false and malformed Base64 as nullopt. Sealing goes in a
 * fixed order: sizes checked, context keyed, additional data if there is some, text, final step,
 * then the tag is read. Opening follows the same path but hands the tag in before the final step,
 * and returns the text only once that step has accepted it. The two fetched algorithm objects are
 * shared by later calls and never freed.
 */
#include "app/base/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace pelvora::crypto {
namespace {

// These deleters let unique_ptr own the OpenSSL objects, so a throw halfway through a function
// still frees them.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes OpenSSL's own reason off its error queue so the queue does not leak into later calls.
[[noreturn]] void fail(const char* what)
{
    std::string message = what;
    // ERR_get_error() takes the oldest queued entry, which is nearest the root cause. A zero means
    // nothing was queued, and the message then stays as the caller gave it.
    if (const unsigned long code = ERR_get_error()) {
        std::array<char, 256> reason{};
        ERR_error_string_n(code, reason.data(), reason.size());
        message += ": ";
        message += reason.data();
    }
    ERR_clear_error();
    throw CryptoError(message);
}

// OpenSSL wants a valid pointer even for zero bytes; an empty QByteArrayView may hold nullptr.
const unsigned char* bytes(QByteArrayView view)
{
    static const unsigned char empty = 0;
    return view.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(view.data());
}

// The non-const data() detaches a shared array first, so OpenSSL writes into a buffer that belongs
// to this array alone.
unsigned char* bytes(QByteArray& array) { return reinterpret_cast<unsigned char*>(array.data()); }

// Narrows a length for OpenSSL calls that take int. It throws instead of wrapping, and `what`
// names the input in the message.
int intSize(QByteArrayView view, const char* what)
{
    if (view.size() > INT_MAX)
        throw CryptoError(std::string(what) + " too large");
    return static_cast<int>(view.size());
}

// Fetched once: an implicit fetch on every call costs more than the cipher itself for small values.
const EVP_CIPHER* aes256Gcm()
{
    static const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher)
        fail("AES-256-GCM is not available");
    return cipher;
}

const EVP_MD* sha256Md()
{
    static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md)
        fail("SHA-256 is not available");
    return md;
}

// The init calls get bare pointers without lengths and read 32 key bytes and 12 nonce bytes, so a
// shorter view would be read past its end. Only the lengths are checked: keeping each nonce unique
// under one key, which GCM depends on, is up to the caller.
void checkGcmSizes(QByteArrayView key, QByteArrayView nonce)
{
    if (key.size() != kAesKeySize)
        throw CryptoError("AES-256-GCM key must be 32 bytes");
    if (nonce.size() != kGcmNonceSize)
        throw CryptoError("AES-256-GCM nonce must be 12 bytes");
}

// Feeds data in pieces OpenSSL's int lengths can take.
template <typename Update>
void updateInChunks(QByteArrayView input, unsigned char* output, Update update)
{
    // 2^30 bytes fit in an int. The output offset follows the input offset because GCM gives one
    // byte out for each byte in; `written` is therefore not needed. Empty input never calls
    // `update`, and an error leaves the loop as an exception from it.
    constexpr qsizetype chunk = qsizetype(1) << 30;
    qsizetype done = 0;
    while (done < input.size()) {
        const int length = static_cast<int>(std::min(chunk, input.size() - done));
        int written = 0;
        update(output + done, &written, bytes(input) + done, length);
        done += length;
    }
}

// Builds the OpenSSL key from the raw 32 bytes. Both signing and deriving the public key go
// through here, so they share the size check.
Pkey ed25519PrivateKey(QByteArrayView privateKey)
{
    if (privateKey.size() != kEd25519KeySize)
        throw CryptoError("Ed25519 private key must be 32 bytes");
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), privateKey.size()));
    if (!key)
        fail("Ed25519 private key rejected");
    return key;
}

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<signed char, 256>;

// Maps each byte value to its 6-bit value, or to -1 when it is not in the alphabet. The entries
// are signed so that -1 stays negative when widened to int, which decode() relies on to spot bad
// characters. '=' is in neither alphabet and so counts as a miss.
constexpr DecodeTable makeDecodeTable(const char* alphabet)
{
    DecodeTable table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr DecodeTable kStandardTable = makeDecodeTable(kStandardAlphabet);
constexpr DecodeTable kUrlTable = makeDecodeTable(kUrlAlphabet);

// Two output characters per lookup: half the work per input byte of a one-character table.
using PairTable = std::array<std::array<char, 2>, 4096>;

// The index is 12 bits of input: the upper six pick the first character, the lower six the second.
// 64 * 64 gives the 4096 entries.
constexpr PairTable makePairTable(const char* alphabet)
{
    PairTable table{};
    for (int i = 0; i < 4096; ++i)
        table[i] = {alphabet[i >> 6], alphabet[i & 63]};
    return table;
}

constexpr PairTable kStandardPairs = makePairTable(kStandardAlphabet);
constexpr PairTable kUrlPairs = makePairTable(kUrlAlphabet);

// Exact output length, which encode() allocates and encodeTo() fills completely. Four bytes leave
// a rest of 1: 8 characters with padding, 4 + 2 = 6 without. Five bytes leave a rest of 2: 8 with
// padding, 4 + 3 = 7 without.
qsizetype encodedSize(qsizetype size, Base64Padding padding)
{
    const qsizetype rest = size % 3;
    return size / 3 * 4 + (rest == 0 ? 0 : (padding == Base64Padding::With ? 4 : rest + 1));
}

// `o` must have room for encodedSize() characters; no terminating zero is written. `pairs` must be
// built from the same `alphabet`, since whole groups use the pairs and the tail uses the single
// characters.
void encodeTo(QByteArrayView data, char* o, const char* alphabet, const PairTable& pairs, Base64Padding padding)
{
    const qsizetype full = data.size() / 3;
    const qsizetype rest = data.size() % 3;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    for (qsizetype i = 0; i < full; ++i, in += 3, o += 4) {
        // The bytes 4D 61 6E give 0x4D616E. The upper 12 bits, 0x4D6, split into 19 and 22 for
        // "TW"; the lower 12, 0x16E, split into 5 and 46 for "Fu".
        const quint32 triple = (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
        std::memcpy(o, pairs[triple >> 12].data(), 2);
        std::memcpy(o + 2, pairs[triple & 0xfff].data(), 2);
    }
    if (rest != 0) {
        // Missing bytes count as zero bits, and in[1] is read only when it exists. The single byte
        // 4D gives the values 19 and 16, so "TQ", followed by "==" when padding is asked for.
        const quint32 triple = (quint32(in[0]) << 16) | (rest == 2 ? quint32(in[1]) << 8 : 0);
        o[0] = alphabet[(triple >> 18) & 63];
        o[1] = alphabet[(triple >> 12) & 63];
        if (rest == 2)
            o[2] = alphabet[(triple >> 6) & 63];
        if (padding == Base64Padding::With) {
            if (rest == 1)
                o[2] = '=';
            o[3] = '=';
        }
    }
}

QByteArray encode(QByteArrayView data, const char* alphabet, const PairTable& pairs, Base64Padding padding)
{
    QByteArray out(encodedSize(data.size(), padding), Qt::Uninitialized);
    encodeTo(data, out.data(), alphabet, pairs, padding);
    return out;
}

// Strict decoding: whitespace, characters of the other alphabet and misplaced '=' all give
// nullopt. Empty text decodes to an empty array, which is a success and differs from nullopt.
std::optional<QByteArray> decode(QByteArrayView text, const DecodeTable& table, Base64Padding padding)
{
    qsizetype length = text.size();
    if (padding == Base64Padding::With) {
        // Padded text must come in whole groups of four. At most two '=' are taken off: "TQ=="
        // goes from 4 to 2 data characters, "TWE=" to 3. A third '=' stays in the data and fails
        // the table lookup.
        if (length % 4 != 0)
            return std::nullopt;
        if (length > 0 && text[length - 1] == '=')
            --length;
        if (length > 0 && text[length - 1] == '=' && length % 4 == 3)
            --length;
    }
    // Here `length` counts the data characters; a lone character in the last group encodes nothing.
    const qsizetype rest = length % 4;
    if (rest == 1)
        return std::nullopt;
    const qsizetype full = length / 4;
    // Two leftover characters carry 12 bits and give one byte; three carry 18 bits and give two
    // bytes.
    QByteArray out(full * 3 + (rest == 0 ? 0 : rest - 1), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int invalid = 0; // any table miss sets the sign bit; checked once at the end
    for (qsizetype i = 0; i < full; ++i, in += 4, o += 3) {
        const int a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        invalid |= a | b | c | d;
        const quint32 triple = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        o[0] = static_cast<unsigned char>(triple >> 16);
        o[1] = static_cast<unsigned char>(triple >> 8);
        o[2] = static_cast<unsigned char>(triple);
    }
    if (rest != 0) {
        const int a = table[in[0]], b = table[in[1]], c = rest == 3 ? table[in[2]] : 0;
        invalid |= a | b | c;
        // The unused low bits of the last character must be zero, so each byte string has one text.
        if (rest == 2 && (b & 0x0f) != 0)
            return std::nullopt;
        if (rest == 3 && (c & 0x03) != 0)
            return std::nullopt;
        const quint32 triple = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        o[0] = static_cast<unsigned char>(triple >> 16);
        if (rest == 3)
            o[1] = static_cast<unsigned char>(triple >> 8);
    }
    // The loop writes bytes even for bad characters, so `out` holds meaningful data only after
    // this check.
    if (invalid < 0)
        return std::nullopt;
    return out;
}

} // namespace

// Treats the whole text as a single part. Its full pieces are then sealed directly from the
// caller's memory, and only the remainder is copied.
QByteArray aesGcmSealInPieces(QByteArrayView key, QByteArrayView nonce, QByteArrayView plainText,
                              const std::function<void(QByteArrayView)>& piece)
{
    return aesGcmSealPartsInPieces(
        key, nonce, [&](const std::function<void(QByteArrayView)>& part) { part(plainText); }, piece);
}

// Seals text that arrives in parts of uneven size and hands out cipher text in order through
// `piece`, so neither has to be in memory as a whole. The tag is returned at the end, after the
// last piece has gone out. No additional data is bound in, so aesGcmOpen() needs it empty for this
// output.
QByteArray aesGcmSealPartsInPieces(QByteArrayView key, QByteArrayView nonce, const PlainParts& parts,
                                   const std::function<void(QByteArrayView)>& piece)
{
    checkGcmSizes(key, nonce);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), aes256Gcm(), bytes(key), bytes(nonce), nullptr) != 1)
        fail("AES-256-GCM set-up failed");
    // Small enough to stay in the processor's cache between the cipher and the caller.
    constexpr qsizetype pieceSize = 3 * 16 * 1024;
    // 49152 bytes is a multiple of 3, so a full piece passed to base64EncodeTo() gives 65536
    // characters without padding, and encoded pieces can be joined.
    unsigned char out[pieceSize];
    // `piece` gets a view of `out`, which the next seal overwrites, so the callback must use or
    // copy the bytes before it returns. `length` is at most pieceSize and fits an int.
    const auto seal = [&](const unsigned char* in, qsizetype length) {
        int written = 0;
        if (EVP_EncryptUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) != 1 || written != length)
            fail("AES-256-GCM encryption failed");
        piece(QByteArrayView(reinterpret_cast<const char*>(out), length));
    };
    // Parts are gathered here up to a whole piece; a part that starts a piece and holds a whole one
    // is sealed where it lies.
    unsigned char gathered[pieceSize];
    qsizetype filled = 0;
    parts([&](QByteArrayView part) {
        while (!part.isEmpty()) {
            // Direct sealing is allowed only while nothing is gathered, or bytes would leave out
            // of order. Parts of 10000 and 100000 bytes run like this: 10000 are gathered, 39152
            // more fill and seal a piece, 49152 are sealed in place, and 11696 stay gathered for
            // the end.
            if (filled == 0 && part.size() >= pieceSize) {
                seal(bytes(part), pieceSize);
                part = part.sliced(pieceSize);
                continue;
            }
            const qsizetype take = std::min(pieceSize - filled, part.size());
            std::memcpy(gathered + filled, part.data(), size_t(take));
            filled += take;
            part = part.sliced(take);
            if (filled == pieceSize) {
                seal(gathered, pieceSize);
                filled = 0;
            }
        }
    });
    if (filled > 0)
        seal(gathered, filled);
    unsigned char last[16];
    int written = 0;
    // GCM has no bytes left to write here, but this step completes the tag, so it must come before
    // the tag is read.
    if (EVP_EncryptFinal_ex(ctx.get(), last, &written) != 1)
        fail("AES-256-GCM encryption failed");
    QByteArray tag(kGcmTagSize, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, bytes(tag)) != 1)
        fail("AES-256-GCM tag failed");
    return tag;
}

// Cipher text is as long as the plain text, and the tag is kept apart from it. Additional data is
// authenticated but not encrypted, and aesGcmOpen() needs the same bytes again.
GcmSealed aesGcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plainText,
                     QByteArrayView additionalData)
{
    checkGcmSizes(key, nonce);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), aes256Gcm(), bytes(key), bytes(nonce), nullptr) != 1)
        fail("AES-256-GCM set-up failed");
    int written = 0;
    // A null output pointer tells OpenSSL that these bytes are additional data. They must go in
    // before the text.
    if (!additionalData.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytes(additionalData),
                             intSize(additionalData, "additional data")) != 1)
        fail("AES-256-GCM additional data failed");

    GcmSealed sealed;
    sealed.cipherText = QByteArray(plainText.size(), Qt::Uninitialized);
    updateInChunks(plainText, bytes(sealed.cipherText),
                   [&](unsigned char* out, int* outLength, const unsigned char* in, int inLength) {
                       if (EVP_EncryptUpdate(ctx.get(), out, outLength, in, inLength) != 1)
                           fail("AES-256-GCM encryption failed");
                   });
    unsigned char last[16];
    if (EVP_EncryptFinal_ex(ctx.get(), last, &written) != 1)
        fail("AES-256-GCM encryption failed");
    sealed.tag = QByteArray(kGcmTagSize, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, bytes(sealed.tag)) != 1)
        fail("AES-256-GCM tag failed");
    return sealed;
}

// Throws CryptoError when the key, nonce, cipher text, tag or additional data do not belong
// together. The text is decrypted into a local buffer before the tag is checked, so nothing
// reaches the caller unless the check passes.
QByteArray aesGcmOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView cipherText,
                      QByteArrayView tag, QByteArrayView additionalData)
{
    checkGcmSizes(key, nonce);
    // A shorter tag would be accepted by OpenSSL and weaken the check; only the full tag is ours.
    if (tag.size() != kGcmTagSize)
        throw CryptoError("AES-256-GCM tag must be 16 bytes");
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), aes256Gcm(), bytes(key), bytes(nonce), nullptr) != 1)
        fail("AES-256-GCM set-up failed");
    int written = 0;
    if (!additionalData.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytes(additionalData),
                             intSize(additionalData, "additional data")) != 1)
        fail("AES-256-GCM additional data failed");

    QByteArray plainText(cipherText.size(), Qt::Uninitialized);
    updateInChunks(cipherText, bytes(plainText),
                   [&](unsigned char* out, int* outLength, const unsigned char* in, int inLength) {
                       if (EVP_DecryptUpdate(ctx.get(), out, outLength, in, inLength) != 1)
                           fail("AES-256-GCM decryption failed");
                   });
    // OpenSSL only reads the tag here; the const_cast does not let it write.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize,
                            const_cast<unsigned char*>(bytes(tag))) != 1)
        fail("AES-256-GCM tag failed");
    unsigned char last[16];
    // The tag is compared in this call. A mismatch is an expected result, so it gets its own fixed
    // message without OpenSSL's reason, and the error queue is emptied.
    if (EVP_DecryptFinal_ex(ctx.get(), last, &written) != 1) {
        ERR_clear_error();
        throw CryptoError("AES-256-GCM authentication tag does not verify");
    }
    return plainText;
}

// `length` is the number of derived bytes wanted. Password and salt may be empty, because bytes()
// still gives OpenSSL a valid pointer.
QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        throw CryptoError("PBKDF2 needs at least one iteration and one byte");
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(bytes(password)), intSize(password, "password"),
                          bytes(salt), intSize(salt, "salt"), iterations, sha256Md(), length, bytes(out))
        != 1)
        fail("PBKDF2-HMAC-SHA256 failed");
    return out;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QByteArray out(kSha256Size, Qt::Uninitialized);
    size_t written = 0;
    // EVP_Q_mac() returns null on failure, not a status of 1 like the calls around it.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, bytes(key), key.size(), bytes(data),
                   data.size(), bytes(out), out.size(), &written)
        || written != size_t(kSha256Size))
        fail("HMAC-SHA256 failed");
    return out;
}

QByteArray sha256(QByteArrayView data)
{
    QByteArray out(kSha256Size, Qt::Uninitialized);
    unsigned int written = 0;
    if (EVP_Digest(bytes(data), data.size(), bytes(out), &written, sha256Md(), nullptr) != 1
        || written != kSha256Size)
        fail("SHA-256 failed");
    return out;
}

Ed25519KeyPair ed25519GenerateKeyPair()
{
    // Any 32 random bytes are a valid Ed25519 private key (RFC 8032, 5.1.5).
    Ed25519KeyPair pair;
    pair.privateKey = randomBytes(kEd25519KeySize);
    pair.publicKey = ed25519PublicKey(pair.privateKey);
    return pair;
}

QByteArray ed25519PublicKey(QByteArrayView privateKey)
{
    const Pkey key = ed25519PrivateKey(privateKey);
    QByteArray out(kEd25519KeySize, Qt::Uninitialized);
    // In and out value: it holds the room in `out` before the call and the bytes written after it,
    // hence the check against the key size.
    size_t written = out.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), bytes(out), &written) != 1 || written != size_t(kEd25519KeySize))
        fail("Ed25519 public key failed");
    return out;
}

QByteArray ed25519Sign(QByteArrayView privateKey, QByteArrayView message)
{
    const Pkey key = ed25519PrivateKey(privateKey);
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing. For the same reason the
    // message goes in whole through the one-shot EVP_DigestSign().
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        fail("Ed25519 signing set-up failed");
    QByteArray out(kEd25519SignatureSize, Qt::Uninitialized);
    size_t written = out.size();
    if (EVP_DigestSign(ctx.get(), bytes(out), &written, bytes(message), message.size()) != 1
        || written != size_t(kEd25519SignatureSize))
        fail("Ed25519 signing failed");
    return out;
}

// A public key of the wrong length is a caller's error and throws; a signature of the wrong length
// simply does not verify.
bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    if (publicKey.size() != kEd25519KeySize)
        throw CryptoError("Ed25519 public key must be 32 bytes");
    if (signature.size() != kEd25519SignatureSize)
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        // A public key that is not a curve point cannot have signed anything.
        ERR_clear_error();
        return false;
    }
    const int verified =
        EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message), message.size());
    ERR_clear_error();
    // EVP_DigestVerify() can also return zero or a negative value, so only exactly 1 counts as
    // verified.
    return verified == 1;
}

QByteArray randomBytes(qsizetype count)
{
    // RAND_bytes() takes an int, so larger counts are refused before narrowing. Zero gives an
    // empty array without asking the random source, and a failing source throws, so unfilled bytes
    // are never returned.
    if (count < 0 || count > INT_MAX)
        throw CryptoError("invalid random byte count");
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), static_cast<int>(count)) != 1)
        fail("the secure random source failed");
    return out;
}

// The time taken does not depend on where the contents differ, as it would with memcmp. Lengths
// are not hidden: unequal ones return at once. Two empty views are equal, whatever their pointers.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

QByteArray base64Encode(QByteArrayView data, Base64Padding padding)
{
    return encode(data, kStandardAlphabet, kStandardPairs, padding);
}

qsizetype base64Size(qsizetype bytes) { return encodedSize(bytes, Base64Padding::With); }

// Writes into the caller's buffer, which needs base64Size(data.size()) characters. Padding is
// always added, so when data is encoded in pieces, all but the last must be a multiple of 3 bytes
// long.
void base64EncodeTo(QByteArrayView data, char* out)
{
    encodeTo(data, out, kStandardAlphabet, kStandardPairs, Base64Padding::With);
}

QByteArray base64UrlEncode(QByteArrayView data, Base64Padding padding)
{
    return encode(data, kUrlAlphabet, kUrlPairs, padding);
}

std::optional<QByteArray> base64Decode(QByteArrayView text, Base64Padding padding)
{
    return decode(text, kStandardTable, padding);
}

// `padding` must match the text: With requires full groups of four, while the other setting
// refuses '=' altogether.
std::optional<QByteArray> base64UrlDecode(QByteArrayView text, Base64Padding padding)
{
    return decode(text, kUrlTable, padding);
}

} // namespace pelvora::crypto
