/*
 * Tests the codec that seals JSON values into text envelopes with an AES key kept in the keyring,
 * and opens them again. The fixture puts an in-memory keyring behind the platform, and the codec
 * reads its key from there or makes one on first use. Sealed texts are taken apart with Qt's
 * base64 and opened with OpenSSL directly, so an error shared by the application's own seal and
 * open would still show. The failure tests keep three outcomes apart: a damaged text reads as
 * nothing, a keyring decryption error drops the key, and other key failures throw and leave
 * everything stored as it was.
 */
#include "app/auth/encrypted_value_envelope.h"

#include "app/base/crypto.h"
#include "app/platform/platform.h"
#include "support/async.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace pelvora;
using namespace std::chrono_literals;
using platform::SecureStorageError;

namespace {

// The keyring entry that the fixture's codec uses for its key. The tests also look it up in the
// storage directly, to see whether a key was made, kept or replaced.
const QString kEntry = "offline_cards_aes_key_v1";

// In-memory keyring with injectable failures and a delay, so interleavings are real.
class MemorySecureStorage : public platform::SecureStorage {
public:
    QHash<QString, QString> entries;
    std::optional<QString> readError; // thrown by reads while set
    bool readErrorOnce = false;       // cleared after the first read that throws it
    std::optional<QString> writeError;
    std::chrono::milliseconds delay{0};
    // Reads are counted on entry, failed ones included. Writes are counted only after the injected
    // error has been passed, so one write means that one key was really stored.
    int reads = 0;
    int writes = 0;
    int removes = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        // The lookup comes after the pause, so a read sees the entries as they are when the delay
        // ends, not as they were at the call.
        co_await pause();
        if (readError) {
            // Copied before the reset below, which destroys the string that the exception is built
            // from.
            const std::string message = readError->toStdString();
            if (readErrorOnce)
                readError.reset();
            throw SecureStorageError(message);
        }
        // A missing entry gives nullopt, which stays distinct from an entry holding empty text.
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await pause();
        // The error is thrown before the map is touched, so a failed write leaves no entry behind.
        if (writeError)
            throw SecureStorageError(writeError->toStdString());
        ++writes;
        entries.insert(key, value);
    }

    QCoro::Task<void> remove(QString key) override
    {
        co_await pause();
        ++removes;
        entries.remove(key);
    }

private:
    QCoro::Task<void> pause()
    {
        // Without a delay nothing waits here and the keyring call runs straight through; only a
        // test that sets a delay gets overlapping calls.
        if (delay > 0ms)
            co_await QCoro::sleepFor(delay);
    }
};

// A store's write: the preference is only touched once the envelope text exists.
QCoro::Task<void> writeStored(EncryptedValueCodec codec, std::shared_ptr<QHash<QString, QString>> prefs,
                              QString key, Json value)
{
    // The codec and the value are parameters taken by value, so the coroutine frame keeps them
    // alive while encode waits for the keyring. If encode throws, the insert below is never
    // reached.
    const QString text = co_await codec.encode(value);
    prefs->insert(key, text);
}

Json envelopeJson(const QString& text) { return Json::parse(text.toStdString()); }

QByteArray field(const QString& text, const char* name)
{
    // A missing field or one that is not text throws here, so a malformed envelope fails the test
    // instead of passing on as empty bytes.
    return QByteArray::fromBase64(QByteArray::fromStdString(envelopeJson(text).at(name).get<std::string>()));
}

// The same text with one field's bytes changed (Qt's base64, not ours).
QString withField(const QString& text, const char* name, const std::function<QByteArray(QByteArray)>& change)
{
    Json json = envelopeJson(text);
    // The changed bytes are encoded again as valid base64, so a refusal comes from the decrypted
    // content or a length and not from the text decoding.
    json[name] = change(field(text, name)).toBase64().toStdString();
    return QString::fromStdString(json.dump());
}

QByteArray flipByte(QByteArray bytes, int at)
{
    // XOR with a non-zero mask changes one bit, so the byte differs whatever it was: 0x41 becomes
    // 0x61. The index must lie inside the array.
    bytes[at] = char(bytes[at] ^ 0x20);
    return bytes;
}

// A second reader: OpenSSL's EVP interface directly, from the envelope's fields alone.
std::optional<QByteArray> opensslOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& cipherText,
                                      QByteArray tag)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray plain(cipherText.size(), '\0');
    int length = 0;
    // The chain stops at the first failure. The nonce size is tested first, because OpenSSL reads
    // 12 bytes from the pointer without knowing the array's length. The cipher is chosen before
    // the nonce length is set, and the key and nonce go in last, once that length is known. No
    // additional authenticated data is given, so an envelope that depended on some would not open.
    bool ok = nonce.size() == 12
              && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1
              && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    reinterpret_cast<const unsigned char*>(nonce.data()))
                     == 1
              && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length,
                                   reinterpret_cast<const unsigned char*>(cipherText.data()), int(cipherText.size()))
                     == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()) == 1;
    int finalLength = 0;
    // The tag is checked in this call, so the bytes in plain count only once it returns 1. GCM
    // does not pad, so nothing is added to the output here.
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
    // Freed before the result is looked at, so both ways out release the context.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return plain;
}

Json sampleCards()
{
    // The plain text is later compared byte for byte with dump() of this value, so it holds things
    // that writers can differ on: Arabic text, a null, whole and fractional doubles, a nested list
    // and objects with different keys.
    return Json::array({
        {{"id", 17}, {"barcode", "4716000011112222"}, {"value", 25.0}, {"status", "active"},
         {"customerName", "عميل تجريبي"}, {"usedAt", nullptr}},
        {{"id", 18}, {"barcode", "4716000011113333"}, {"value", 0.1}, {"status", "used"},
         {"allowedUserIds", Json::array({"u-1", "u-2"})}},
    });
}

// Googletest builds a new fixture for every test, so each one starts with an empty keyring and no
// key. The storage is shared with the platform, which lets a test change it or inject errors after
// the codec has been made.
class EncryptedValueEnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Platform::setSecureStorage(storage); }
    // The platform's storage is global, so it is taken out again and does not reach into the next
    // test.
    void TearDown() override { platform::Platform::setSecureStorage(nullptr); }

    QByteArray storedKey() const
    {
        return QByteArray::fromBase64(storage->entries.value(kEntry).toLatin1());
    }
    // An empty result means that the text cannot be read. When the key cannot be had, this throws
    // instead, so the two cases can be told apart.
    std::optional<Json> read(const std::optional<QString>& text) const { return test::await(codec.decode(text)); }
    QString write(const Json& value) const { return test::await(codec.encode(value)); }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    // The second argument decides whether the envelope carries the alg field.
    EncryptedValueCodec codec{kEntry, true};
};

} // namespace

TEST_F(EncryptedValueEnvelopeTest, WritesTheEnvelopeThatOpenSslAloneCanOpen)
{
    const Json cards = sampleCards();
    const QString text = write(cards);

    // Compact text, keys in order.
    const Json json = envelopeJson(text);
    // Parsing and dumping gives the same text back only if the writer put in no spaces and used
    // the same escapes and number forms as dump().
    EXPECT_EQ(QString::fromStdString(json.dump()), text);
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "alg", "nonce", "cipherText", "mac"}));
    EXPECT_EQ(json["v"], 1);
    EXPECT_EQ(json["alg"], "AES-256-GCM");

    // One key, 32 random bytes kept as base64 under the store's entry.
    ASSERT_EQ(storage->entries.size(), 1);
    ASSERT_EQ(storedKey().size(), 32);

    // Opening from these parts alone shows that the envelope needs nothing beyond its fields and
    // the key.
    const std::optional<QByteArray> plain =
        opensslOpen(storedKey(), field(text, "nonce"), field(text, "cipherText"), field(text, "mac"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->toStdString(), cards.dump());
    EXPECT_EQ(read(text), cards);

    // The empty list: the two bytes of "[]", a 12-byte nonce and a 16-byte tag.
    const QString empty = write(Json::array());
    // GCM gives as many cipher text bytes as there are plain ones, so no padding hides the size of
    // a short value.
    EXPECT_EQ(field(empty, "cipherText").size(), 2);
    EXPECT_EQ(field(empty, "nonce").size(), 12);
    EXPECT_EQ(field(empty, "mac").size(), 16);
    EXPECT_EQ(read(empty), Json::array());

    // A fresh nonce every write.
    const QString again = write(cards);
    EXPECT_NE(again, text);
    EXPECT_NE(field(again, "nonce"), field(text, "nonce"));
    EXPECT_EQ(read(again), cards);
    EXPECT_EQ(storage->writes, 1) << "the key is made once";
}

// The bytes a store writes are the text's, to the byte: with and without alg, for plain texts
// around the sizes the cipher text is written out in, and with earlier texts still held while the
// next one is made in the buffer they came from.
TEST_F(EncryptedValueEnvelopeTest, TheBytesWrittenAreTheEnvelopeTextsOwn)
{
    // The key is handed over directly here, so the first part of this test does not touch the
    // codec or the keyring.
    const QByteArray key = crypto::randomBytes(32);
    std::vector<std::pair<QByteArray, QByteArray>> held; // plain text, its sealed bytes
    // The sizes 0 to 4 go through the base64 endings. 49152 divides by 3, so a full piece becomes
    // 65536 characters without padding; one byte less or more shows a mistake at the join. The
    // size 3 * 49152 + 2 leaves two bytes over, which end in a single "=".
    for (const qsizetype size : {0, 1, 2, 3, 4, 49151, 49152, 49153, 3 * 49152 + 2, 1'000'001}) {
        for (const bool withAlg : {true, false}) {
            QByteArray plain(size, Qt::Uninitialized);
            // 7 and 26 have no common factor, so all letters come up before the pattern repeats,
            // and the size shifts its start. For size 3 the text is "dkr", from the values 3, 10
            // and 17.
            for (qsizetype i = 0; i < size; ++i)
                plain[i] = char('a' + (i * 7 + size) % 26);
            const QByteArray bytes = EncryptedValueEnvelope::sealToBytes(plain, key, withAlg);
            const QString text = QString::fromLatin1(bytes);
            // The same fields written as text give the same bytes, in the fixed order.
            const EncryptedValueEnvelope fields{field(text, "nonce"), field(text, "cipherText"), field(text, "mac")};
            // The envelope rebuilt from decoded fields must match the sealed bytes, which ties the
            // direct writer to the one that works from separate fields.
            EXPECT_EQ(fields.toBytes(withAlg), bytes) << size;
            EXPECT_EQ(fields.toText(withAlg), text) << size;
            EXPECT_EQ(QString::fromStdString(envelopeJson(text).dump()), text) << "compact JSON, " << size;
            EXPECT_EQ(envelopeJson(text).contains("alg"), withAlg);
            EXPECT_EQ(opensslOpen(key, fields.nonce, fields.cipherText, fields.mac), std::optional(plain)) << size;
            // Copying a QByteArray shares its buffer. The held entry therefore points at the very
            // bytes that were returned, and a later seal writing into them without detaching would
            // change it.
            held.emplace_back(plain, bytes);
        }
    }
    // All 20 texts, ten sizes with and without alg, are opened again only after the last seal.
    for (const auto& [plain, bytes] : held) {
        const QString text = QString::fromLatin1(bytes);
        EXPECT_EQ(opensslOpen(key, field(text, "nonce"), field(text, "cipherText"), field(text, "mac")), std::optional(plain))
            << "a text still held was changed by a later seal";
    }

    // The codec's bytes are the text it gives for the same value, and read back to it.
    const std::string compact = json::compact(sampleCards());
    // This call takes JSON that is already compact text, while encode takes the value itself. Both
    // must be readable through the same decode.
    const QByteArray bytes = test::await(codec.encodeCompactBytes(compact));
    EXPECT_TRUE(EncryptedValueCodec::isEncryptedPayload(QString::fromLatin1(bytes)));
    EXPECT_EQ(read(QString::fromUtf8(bytes)), sampleCards());
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "ASCII: its UTF-8 is itself";
}

// A text sealed from its parts opens to the parts one after another, however they fall across the
// pieces the cipher text is written out in (empty parts, single bytes, parts longer than a piece,
// a piece filled exactly); parts that do not come to the size given are refused, never written past
// the text's room.
TEST_F(EncryptedValueEnvelopeTest, ATextSealedFromItsPartsOpensToThemJoined)
{
    const QByteArray key = crypto::randomBytes(32);
    // The seed shifts the first letter: seed 0 starts at "a" and seed 2 at "c".
    const auto letters = [](qsizetype size, int seed) {
        QByteArray text(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            text[i] = char('a' + (i * 7 + seed) % 26);
        return text;
    };
    // In the layout {49151, 1, 49152} the first two parts fill a piece together and the third
    // fills the next one. In {1, 49152, 0, 49153} the leading byte pushes both long parts across a
    // piece's end, with an empty part between them.
    const std::vector<std::vector<qsizetype>> layouts = {
        {},
        {0, 0},
        {1},
        {49152},
        {49151, 1, 49152},
        {1, 49152, 0, 49153},
        {700, 1, 700, 1, 700},
        {100'000, 3, 200'001},
    };
    for (const std::vector<qsizetype>& layout : layouts) {
        std::vector<QByteArray> parts;
        QByteArray joined;
        for (qsizetype size : layout) {
            // The seed is the part's index, taken before the part is added. The three 700-byte
            // parts thus start with "a", "c" and "e", and swapping them would show in the joined
            // text.
            parts.push_back(letters(size, int(parts.size())));
            joined += parts.back();
        }
        // The callback only reads the parts, so it can be run again for the refused sizes below.
        const crypto::PlainParts give = [&](const std::function<void(QByteArrayView)>& part) {
            for (const QByteArray& each : parts)
                part(each);
        };
        SCOPED_TRACE(testing::Message() << layout.size() << " parts, " << joined.size() << " bytes");
        const QString text = QString::fromLatin1(EncryptedValueEnvelope::sealPartsToBytes(joined.size(), give, key, true));
        EXPECT_EQ(opensslOpen(key, field(text, "nonce"), field(text, "cipherText"), field(text, "mac")), std::optional(joined));
        EXPECT_EQ(QString::fromStdString(envelopeJson(text).dump()), text) << "compact JSON";
        EXPECT_THROW(EncryptedValueEnvelope::sealPartsToBytes(joined.size() + 1, give, key, true), CryptoError);
        // An empty layout has no smaller size to try; one less would be negative.
        if (!joined.isEmpty()) {
            EXPECT_THROW(EncryptedValueEnvelope::sealPartsToBytes(joined.size() - 1, give, key, true), CryptoError);
        }
    }
}

TEST_F(EncryptedValueEnvelopeTest, EveryJsonSpellingOfAnEnvelopeReadsTheSame)
{
    const Json cards = sampleCards();
    QString text;
    // Trying again can help because each write takes a new nonce, which changes the cipher text
    // and the mac as well.
    do // base64 text holds a "/" almost always; make sure, since escaping it is one of the spellings
        text = write(cards);
    while (!text.contains('/'));
    Json json = envelopeJson(text);

    Json reordered = Json::object();
    for (const char* key : {"mac", "cipherText", "nonce", "alg", "v"})
        reordered[key] = json[key];
    Json real = json;
    // The version is written out as 1.0 here, so it has to be compared by its value and not by its
    // integer type.
    real["v"] = 1.0;
    QString escaped = text;
    // JSON allows a slash inside a string to be written with a backslash before it; a parser gives
    // back the same base64 text.
    escaped.replace("/", "\\/");
    const QString spellings[] = {
        QString::fromStdString(json.dump(2)),
        QString::fromStdString(reordered.dump()),
        QString::fromStdString(real.dump()),
        escaped,
        "  " + text + "\n",
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.left(60).toStdString());
        EXPECT_EQ(read(spelling), cards);
        EXPECT_TRUE(EncryptedValueCodec::isEncryptedPayload(spelling));
    }
}

TEST_F(EncryptedValueEnvelopeTest, UnreadableTextReadsAsNothingAndTheKeyStays)
{
    const Json cards = sampleCards();
    const QString text = write(cards);
    const QString key = storage->entries.value(kEntry);

    // The v and alg fields stay in all four damaged objects. They are therefore still taken for
    // envelopes and read as nothing, where an ordinary object would be passed through as a plain
    // value.
    Json noFields = envelopeJson(text);
    noFields.erase("nonce");
    noFields.erase("cipherText");
    noFields.erase("mac");
    Json emptyFields = envelopeJson(text);
    emptyFields["nonce"] = emptyFields["cipherText"] = emptyFields["mac"] = "";
    Json numberField = envelopeJson(text);
    numberField["mac"] = 5;
    Json badBase64 = envelopeJson(text);
    badBase64["cipherText"] = "not*base64";

    struct Case {
        const char* name;
        std::optional<QString> text;
    };
    // The nonce has 12 bytes, so index 11 is its last. The truncated mac is a true prefix of the
    // right one, and OpenSSL accepts shorter tags, so matching bytes are not enough: the full
    // length is required.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", QString()},
        {"only spaces", QString("   \n ")},
        {"not JSON", QString("{\"v\":1,")},
        {"cipher text byte changed", withField(text, "cipherText", [](QByteArray b) { return flipByte(b, 0); })},
        {"last cipher text byte changed", withField(text, "cipherText", [](QByteArray b) { return flipByte(b, b.size() - 1); })},
        {"mac byte changed", withField(text, "mac", [](QByteArray b) { return flipByte(b, 7); })},
        {"nonce byte changed", withField(text, "nonce", [](QByteArray b) { return flipByte(b, 11); })},
        {"mac truncated", withField(text, "mac", [](QByteArray b) { return b.left(12); })},
        {"fields missing", QString::fromStdString(noFields.dump())},
        {"fields empty", QString::fromStdString(emptyFields.dump())},
        {"field not text", QString::fromStdString(numberField.dump())},
        {"field not base64", QString::fromStdString(badBase64.dump())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read(c.text).has_value());
    }
    // A failed read changes nothing: the key is the same and the original still reads.
    EXPECT_EQ(storage->entries.value(kEntry), key);
    // A damaged text is no reason to drop the key, since other values sealed with it can still be
    // opened.
    EXPECT_EQ(storage->removes, 0);
    EXPECT_EQ(read(text), cards);

    // Another store's key does not open this store's values.
    EXPECT_FALSE(test::await(EncryptedValueCodec("another_store_key", true).decode(text)).has_value());
}

TEST_F(EncryptedValueEnvelopeTest, PlainValuesPassThroughAndOnlyTheFullFormCountsAsEncrypted)
{
    const QString legacyList = R"([{"barcode":"1"},5,"x",{"barcode":"2"},null,[1]])";
    // It has the fields of an envelope but another version, so it is passed through as an ordinary
    // value instead of being decrypted.
    const QString versionTwo = R"({"v":2,"nonce":"AAAA","cipherText":"","mac":""})";
    const QString plainObject = R"({"maxPendingCount":3})";

    EXPECT_EQ(read(legacyList), Json::parse(legacyList.toStdString()));
    EXPECT_EQ(read(versionTwo), Json::parse(versionTwo.toStdString()));
    EXPECT_EQ(read(plainObject), Json::parse(plainObject.toStdString()));
    EXPECT_EQ(read("\"text\""), Json("text"));

    // Only objects are kept from a list: of the six items the two with a barcode remain, while the
    // number, the text, the null and the inner list go. A value of the wrong shape gives an empty
    // list or object.
    EXPECT_EQ(test::await(codec.decodeList(legacyList)), Json::parse(R"([{"barcode":"1"},{"barcode":"2"}])"));
    EXPECT_EQ(test::await(codec.decodeList(plainObject)), Json::array());
    EXPECT_EQ(test::await(codec.decodeList(std::nullopt)), Json::array());
    EXPECT_EQ(test::await(codec.decodeObject(plainObject)), Json::parse(plainObject.toStdString()));
    EXPECT_EQ(test::await(codec.decodeObject(legacyList)), Json::object());
    EXPECT_EQ(test::await(codec.decodeObject(QString("{broken"))), Json::object());
    EXPECT_EQ(test::await(codec.decodeObject(write(Json{{"lastSyncSource", "home"}}))),
              Json({{"lastSyncSource", "home"}}));
    EXPECT_EQ(EncryptedValueCodec::coerceList(Json("x")), Json::array());

    // The store service writes no alg: readable, yet not the form the card list upgrades to.
    const EncryptedValueCodec storeService("store_service_key", false);
    // The result is readable by its own codec and still fails the stricter test for the full form
    // below.
    const QString withoutAlg = test::await(storeService.encode(sampleCards()));
    EXPECT_FALSE(envelopeJson(withoutAlg).contains("alg"));
    EXPECT_EQ(test::await(storeService.decode(withoutAlg)), sampleCards());

    struct Case {
        QString text;
        bool encrypted;
    };
    // Version 1 alone is not enough: the text without alg and the one naming AES-128-GCM are both
    // refused. Broken and blank texts give false and do not throw.
    const Case cases[] = {
        {write(sampleCards()), true},
        {withoutAlg, false},
        {R"({"v":1,"alg":"AES-128-GCM","nonce":"","cipherText":"","mac":""})", false},
        {R"({"v":"1","alg":"AES-256-GCM"})", false},
        {versionTwo, false},
        {legacyList, false},
        {"{broken", false},
        {"   ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncryptedValueCodec::isEncryptedPayload(c.text), c.encrypted) << c.text.toStdString();
}

TEST_F(EncryptedValueEnvelopeTest, AKeyringDecryptionErrorDiscardsTheKey)
{
    const QString old = write(sampleCards());
    const QString oldKey = storage->entries.value(kEntry);

    storage->readError = "PlatformException(Exception encountered, read, javax.crypto.BadPaddingException: "
                         "error:1e000065:Cipher functions:OPENSSL_internal:BAD_DECRYPT)";
    // Only the first read fails, so the keyring answers again afterwards. With a lasting error a
    // new key could never be read back.
    storage->readErrorOnce = true;
    EXPECT_FALSE(read(old).has_value());
    EXPECT_EQ(storage->removes, 1);
    // This holds whether the entry is still gone or already has its successor.
    EXPECT_NE(storage->entries.value(kEntry), oldKey) << "a new key is made on demand";
    EXPECT_FALSE(read(old).has_value()) << "values of the old key stay unreadable";

    const QString fresh = write(sampleCards());
    EXPECT_EQ(read(fresh), sampleCards());

    // The exception type is the same for every keyring failure, so the message text decides
    // whether the key is lost. The last message, about a service that is not there, must not
    // match, or a temporary outage would destroy the key.
    const char* decryptErrors[] = {
        "javax.crypto.BadPaddingException: pad block corrupted",
        "error:1e000065:Cipher functions:OPENSSL_internal:BAD_DECRYPT",
        "Failed to unwrap key",
        "java.security.InvalidKeyException: Keystore operation failed",
    };
    for (const char* text : decryptErrors)
        EXPECT_TRUE(EncryptedValueCodec::isSecureStorageDecryptError(SecureStorageError(text))) << text;
    EXPECT_FALSE(EncryptedValueCodec::isSecureStorageDecryptError(
        SecureStorageError("The name org.freedesktop.secrets was not provided by any .service files")));
}

TEST_F(EncryptedValueEnvelopeTest, AKeyringThatDoesNotAnswerFailsTheWriteAndKeepsTheStoredValue)
{
    const QString previous = write(sampleCards());
    const QString key = storage->entries.value(kEntry);
    auto prefs = std::make_shared<QHash<QString, QString>>();
    prefs->insert("offline_cards_cache_u-1", previous);

    // This error lasts until it is reset, so the write and the later read both meet it.
    storage->readError = "The name org.freedesktop.secrets was not provided by any .service files";
    EXPECT_THROW(test::await(writeStored(codec, prefs, "offline_cards_cache_u-1", Json::array({{{"barcode", "new"}}}))),
                 SecureStorageError);
    EXPECT_EQ(prefs->value("offline_cards_cache_u-1"), previous);
    EXPECT_EQ(storage->entries.value(kEntry), key) << "only a decryption error drops the key";
    // Returning nothing here would let a caller take the stored value for lost and replace it,
    // although it opens again once the keyring answers.
    EXPECT_THROW(read(previous), StoredValueUnavailable) << "not known to be unreadable: never taken for nothing";

    // A keyring that cannot store the first key fails the first write the same way.
    storage->readError.reset();
    storage->entries.clear();
    // The keyring can be read but holds no key, so one has to be made and stored. A text sealed
    // with a key that was never stored could not be opened again, so the failure has to stop the
    // write.
    storage->writeError = "org.freedesktop.Secret.Error.IsLocked";
    EXPECT_THROW(test::await(writeStored(codec, prefs, "other", Json::array())), SecureStorageError);
    EXPECT_FALSE(prefs->contains("other"));
    EXPECT_TRUE(storage->entries.isEmpty());
}

TEST_F(EncryptedValueEnvelopeTest, AStoredKeyThatIsNotBase64FailsWritesAndReads)
{
    const QString previous = write(sampleCards());
    storage->entries.insert(kEntry, "not a base64 key!");
    // The same bad key surfaces in two ways: writing passes on the crypto error, while reading
    // reports the stored value as unavailable.
    EXPECT_THROW(test::await(codec.encode(sampleCards())), CryptoError);
    EXPECT_THROW(read(previous), StoredValueUnavailable) << "the value may open once the key is repaired";
    EXPECT_EQ(storage->entries.value(kEntry), "not a base64 key!") << "a key that is merely unreadable is kept";
}

TEST_F(EncryptedValueEnvelopeTest, TwoFirstUsesAtOnceEndWithOneKey)
{
    storage->delay = 15ms; // every keyring call waits, so both callers find no key
    // QCoro tasks start running when called, so all three are already waiting for the keyring
    // before the first await below.
    auto first = codec.encode(sampleCards());
    auto second = codec.encode(Json::array());
    auto third = codec.getOrCreateSecretKey();
    const QString a = test::await(std::move(first));
    const QString b = test::await(std::move(second));
    const QByteArray key = test::await(std::move(third));

    // The three callers must share one creation. With a key each, the last one stored would
    // replace the others and leave their texts unreadable.
    EXPECT_EQ(storage->writes, 1);
    EXPECT_EQ(key, storedKey());
    ASSERT_TRUE(opensslOpen(key, field(a, "nonce"), field(a, "cipherText"), field(a, "mac")).has_value());
    ASSERT_TRUE(opensslOpen(key, field(b, "nonce"), field(b, "cipherText"), field(b, "mac")).has_value());
    EXPECT_EQ(read(a), sampleCards());
    EXPECT_EQ(read(b), Json::array());
}
