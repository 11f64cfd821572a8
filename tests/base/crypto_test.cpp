/*
 * Compares the crypto helpers with fixed answers where the input determines the output, and relies
 * on round trips and rejections where keys are random or text is malformed. Refusals take three
 * forms that callers have to tell apart: wrong key or nonce sizes and failed authentication throw
 * CryptoError, a signature that does not match gives false, and malformed Base64 gives an empty
 * optional. The tests share no state and can run in any order.
 */
#include "app/base/crypto.h"

#include <gtest/gtest.h>

using namespace pelvora;
using namespace pelvora::crypto;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a slip in a vector changes the
// bytes without an error here.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

// McGrew and Viega's GCM test cases 14 to 16 (256-bit key, 96-bit IV), the set NIST's GCM
// validation uses.
TEST(Crypto, AesGcmKnownAnswers)
{
    struct Case {
        const char* name;
        const char* key;
        const char* nonce;
        const char* plain;
        const char* aad;
        const char* cipher;
        const char* tag;
    };
    // The last case has 60 bytes of text, which is not a multiple of the 16-byte block, and its
    // cipher text is 60 bytes too: nothing is padded.
    const Case cases[] = {
        {"14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18",
         "d0d1c8a799996bf0265b98b5d48ab919"},
        {"15", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
        {"16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GcmSealed sealed = aesGcmSeal(hex(c.key), hex(c.nonce), hex(c.plain), hex(c.aad));
        EXPECT_EQ(sealed.cipherText.toHex(), QByteArray(c.cipher));
        EXPECT_EQ(sealed.tag.toHex(), QByteArray(c.tag));
        // Opens the output of the seal above, not the table's text. A refused tag would throw and
        // end the whole test, not just this case.
        EXPECT_EQ(aesGcmOpen(hex(c.key), hex(c.nonce), sealed.cipherText, sealed.tag, hex(c.aad)).toHex(),
                  QByteArray(c.plain));
    }
}

TEST(Crypto, AesGcmRejectsAnyChangeAndWrongSizes)
{
    const QByteArray key = randomBytes(32);
    const QByteArray nonce = randomBytes(12);
    const QByteArray aad = "context";
    const GcmSealed sealed = aesGcmSeal(key, nonce, "a value worth keeping", aad);
    // The unchanged set has to open first; otherwise the throws below could come from a bad setup
    // instead of the one change each of them makes.
    ASSERT_EQ(aesGcmOpen(key, nonce, sealed.cipherText, sealed.tag, aad), QByteArray("a value worth keeping"));

    // Takes the bytes by value, so the flip touches a copy and the originals stay whole for the
    // next check.
    auto flipped = [](QByteArray bytes, int at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    EXPECT_THROW(aesGcmOpen(key, nonce, flipped(sealed.cipherText, 3), sealed.tag, aad), CryptoError);
    // Alters the last of the 16 tag bytes, which a comparison of only the leading bytes would
    // miss.
    EXPECT_THROW(aesGcmOpen(key, nonce, sealed.cipherText, flipped(sealed.tag, 15), aad), CryptoError);
    EXPECT_THROW(aesGcmOpen(key, flipped(nonce, 0), sealed.cipherText, sealed.tag, aad), CryptoError);
    EXPECT_THROW(aesGcmOpen(flipped(key, 31), nonce, sealed.cipherText, sealed.tag, aad), CryptoError);
    EXPECT_THROW(aesGcmOpen(key, nonce, sealed.cipherText, sealed.tag), CryptoError) << "additional data dropped";
    // The 12 bytes kept are correct, and GCM itself allows tags of that length, so it is the size
    // alone that has to be refused.
    EXPECT_THROW(aesGcmOpen(key, nonce, sealed.cipherText, sealed.tag.left(12), aad), CryptoError)
        << "a truncated tag must not be accepted";
    // 16 bytes would be a valid AES-128 key, but these functions take 32-byte keys and 12-byte
    // nonces only.
    EXPECT_THROW(aesGcmSeal(key.left(16), nonce, "x"), CryptoError);
    EXPECT_THROW(aesGcmSeal(key, nonce.left(8), "x"), CryptoError);

    // An empty plaintext still carries a tag.
    const GcmSealed empty = aesGcmSeal(key, nonce, {});
    EXPECT_TRUE(empty.cipherText.isEmpty());
    EXPECT_EQ(empty.tag.size(), 16);
    // An empty result means success here, because a failed check would throw. The additional data
    // is left out on both sides, so the tag still matches.
    EXPECT_TRUE(aesGcmOpen(key, nonce, empty.cipherText, empty.tag).isEmpty());
}

TEST(Crypto, DigestKnownAnswers)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, P = "passwd", S = "salt", c = 1, dkLen = 64.
    EXPECT_EQ(pbkdf2HmacSha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // PBKDF2 needs at least one iteration, so a count of zero is an error and yields no key.
    EXPECT_THROW(pbkdf2HmacSha256("passwd", "salt", 0, 64), CryptoError);

    // RFC 4231, test cases 1 and 2.
    EXPECT_EQ(hmacSha256(QByteArray(20, '\x0b'), "Hi There").toHex(),
              QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
    // HMAC takes keys of differing lengths: 20 bytes above, four here.
    EXPECT_EQ(hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));

    // FIPS 180-2 examples.
    EXPECT_EQ(sha256("abc").toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Empty input is valid and has a digest of its own.
    EXPECT_EQ(sha256({}).toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// RFC 8032, section 7.1, tests 1 and 2.
TEST(Crypto, Ed25519KnownAnswers)
{
    struct Case {
        const char* secret;
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    // The messages are hex as well: the first is empty, the second is the single byte 0x72, not
    // the two characters "72".
    const Case cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
         "d25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c"
         "387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publicKey);
        EXPECT_EQ(ed25519PublicKey(hex(c.secret)).toHex(), QByteArray(c.publicKey));
        // Ed25519 signing uses no random input, so the same secret and message give the same 64
        // bytes and can be compared with a fixed text.
        const QByteArray signature = ed25519Sign(hex(c.secret), hex(c.message));
        EXPECT_EQ(signature.toHex(), QByteArray(c.signature));
        EXPECT_TRUE(ed25519Verify(hex(c.publicKey), hex(c.message), signature));
        // The "x" is added after decoding, so the message grows by exactly one byte; in the first
        // case it becomes "x" alone.
        EXPECT_FALSE(ed25519Verify(hex(c.publicKey), hex(c.message) + "x", signature));
        QByteArray altered = signature;
        altered[10] = char(altered[10] ^ 0x40);
        EXPECT_FALSE(ed25519Verify(hex(c.publicKey), hex(c.message), altered));
        EXPECT_FALSE(ed25519Verify(hex(c.publicKey), hex(c.message), signature.left(63)));
    }
    // A key of the wrong size throws, unlike the 63-byte signature above, which only gives false.
    // Code that calls ed25519Verify has to handle both.
    EXPECT_THROW(ed25519Sign(QByteArray(31, 'k'), "m"), CryptoError);
    EXPECT_THROW(ed25519Verify(QByteArray(31, 'k'), "m", QByteArray(64, 's')), CryptoError);

    const Ed25519KeyPair pair = ed25519GenerateKeyPair();
    // The private key is the 32-byte secret from which the public key can be derived again, not a
    // 64-byte form holding both.
    EXPECT_EQ(pair.privateKey.size(), 32);
    EXPECT_EQ(pair.publicKey, ed25519PublicKey(pair.privateKey));
    EXPECT_TRUE(ed25519Verify(pair.publicKey, "hello", ed25519Sign(pair.privateKey, "hello")));
    EXPECT_NE(ed25519GenerateKeyPair().privateKey, pair.privateKey);
}

TEST(Crypto, RandomBytesAndConstantTimeEquals)
{
    EXPECT_EQ(randomBytes(32).size(), 32);
    EXPECT_TRUE(randomBytes(0).isEmpty());
    // Two equal draws of 16 random bytes have a chance of 1 in 2^128, so a failure here points to
    // a generator that repeats itself.
    EXPECT_NE(randomBytes(16), randomBytes(16));

    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_TRUE(constantTimeEquals({}, QByteArray()));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    // A different length makes the values unequal even when one is a prefix of the other.
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
}

// RFC 4648, section 10, plus bytes that differ between the two alphabets.
TEST(Crypto, Base64Tables)
{
    struct Case {
        QByteArray bytes;
        const char* padded;
        const char* unpadded;
        const char* urlUnpadded;
    };
    // Lengths zero to six cover each remainder: one byte left over gives two characters and "==",
    // two give three characters and "=". The bytes fb ff split into the six-bit values 62, 63 and
    // 60; the first two are "+/" in the standard alphabet and "-_" in the URL one, while 60 is "8"
    // in both.
    const Case cases[] = {
        {"", "", "", ""},
        {"f", "Zg==", "Zg", "Zg"},
        {"fo", "Zm8=", "Zm8", "Zm8"},
        {"foo", "Zm9v", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy", "Zm9vYmFy"},
        {hex("fbff"), "+/8=", "+/8", "-_8"},
        {hex("fbeffe3e"), "++/+Pg==", "++/+Pg", "--_-Pg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padded);
        // The defaults differ: the standard functions use padding, the URL ones leave it out. The
        // padding is named only where a call departs from that.
        EXPECT_EQ(base64Encode(c.bytes), QByteArray(c.padded));
        EXPECT_EQ(base64Encode(c.bytes, Base64Padding::Without), QByteArray(c.unpadded));
        EXPECT_EQ(base64UrlEncode(c.bytes), QByteArray(c.urlUnpadded));
        // The comparison fails both on rejected text and on wrong bytes. The empty row shows that
        // empty text decodes to an empty value, not to a refusal.
        EXPECT_EQ(base64Decode(c.padded), c.bytes);
        EXPECT_EQ(base64Decode(c.unpadded, Base64Padding::Without), c.bytes);
        EXPECT_EQ(base64UrlDecode(c.urlUnpadded), c.bytes);
    }
    EXPECT_EQ(base64UrlEncode(hex("fbff"), Base64Padding::With), QByteArray("-_8="));
    EXPECT_EQ(base64UrlDecode("-_8=", Base64Padding::With), hex("fbff"));

    // Every byte value survives both alphabets.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Qt's encoder serves as an independent reference; the round trips below would also pass if
    // encoder and decoder shared one mistake.
    EXPECT_EQ(base64Encode(all), all.toBase64());
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    EXPECT_EQ(base64UrlDecode(base64UrlEncode(all)), all);
}

TEST(Crypto, Base64RejectsMalformedText)
{
    // Decoding is strict, so each byte string has a single accepted text. In "Zh==" the "h" stands
    // for 33, binary 100001, and its low four bits belong to no byte and have to be zero; "g",
    // which is 32, meets that.
    const char* badPadded[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zg===",     // too much padding
        "Z===",      // one data character
        "====",      // padding only
        "Zm=v",      // "=" inside the data
        "Zm9v Yg==", // white space
        "Zm9vYg==\n",
        "Zh==",      // unused bits set: "Zg==" is the only text of "f"
        "Zm9=",      // unused bits set
        "-_8=",      // url alphabet in standard text
        "Zm9v*mFy",
    };
    for (const char* text : badPadded)
        EXPECT_FALSE(base64Decode(text).has_value()) << text;

    // With padding off by default, the first two fail on their "=". "Z" and "Zm9vY" end in a lone
    // character, whose six bits cannot fill a byte; "+/8" is in the standard alphabet, and "Zh"
    // has unused bits set.
    const char* badUnpadded[] = {"Zg==", "Zm8=", "Z", "Zm9vY", "+/8", "Zh"};
    for (const char* text : badUnpadded)
        EXPECT_FALSE(base64UrlDecode(text).has_value()) << text;
    // Without padding means that none is accepted, not that it is optional: "Zm8=" is refused here
    // though it is the correct padded text of "fo".
    EXPECT_FALSE(base64Decode("Zm8=", Base64Padding::Without).has_value());
}
