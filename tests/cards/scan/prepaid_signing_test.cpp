/*
 * Checks the signing side of prepaid NFC payments: the canonical JSON text, the signature over it,
 * the key pair kept per card and the payment binding that carries a sequence number. The fixture
 * installs a fake platform and a fixed clock, so a test can read or damage entries in the fake
 * secure storage and compare timestamps as exact text. Service calls are coroutines that await
 * runs to their end, except where the overlap test starts several at once. Calls build on stored
 * state: signing creates missing keys, and an offline authorization needs a saved binding, whose
 * sequence it raises.
 */
#include "app/cards/scan/prepaid_multipay_nfc.h"

#include "app/base/clock.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;
using Nfc = PrepaidMultipayNfcService;

namespace {

// Reads the signed text back, so the assertions see what the signature covers and not the values
// passed in. Text that does not parse gives a null Json.
Json payloadOf(const PrepaidMultipayNfcPaymentAuthorization& authorization)
{
    return json::parse(authorization.signedPayload.toStdString()).value_or(Json());
}

class PrepaidSigningTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        // Now is 2026-03-01 09:30 UTC. The literal times below depend on it: an issuedAt of
        // 09:30:00.000Z and an expiresAt one minute later, 09:31:00.000Z.
        Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) + 9h + 30min);
    }
    // The clock is set through a static call, so without the reset the fixed time would still hold
    // for tests that run later in the same process.
    void TearDown() override { Clock::reset(); }

    // Reads the fake's entries directly, past the service. A missing key gives an empty string, so
    // its size is 0 and not an error.
    QString stored(const QString& key) const { return fakes.secureStorage->entries.value(key); }

    test::FakePlatform fakes;
};

// Keys in, first by UTF-16 code unit: "Z" < "a" < "é" < "\uFF01" < "😀" (a surrogate pair sorts
// below U+FF01 in UTF-16 although its UTF-8 bytes sort above).
TEST(PrepaidCanonicalTest, SortsKeysOfNestedObjectsButNotOfObjectsInLists)
{
    const Json input = json::parse(std::string_view(
                                       R"({"b":1,"a":{"d":true,"c":null},"l":[{"z":1,"y":2.5}],"😀":"x","！":"y","é":"ü","Z":0})"))
                           .value();
    // Comparing compact text checks the order of keys as well as their values. Inside "a" the keys
    // d, c become c, d, while the object in the list "l" keeps z before y.
    EXPECT_EQ(json::compact(Nfc::canonicalize(input)),
              R"({"Z":0,"a":{"c":null,"d":true},"b":1,"l":[{"z":1,"y":2.5}],"é":"ü","😀":"x","！":"y"})");
}

TEST_F(PrepaidSigningTest, SignatureVerifiesWithOpenSslOverTheCanonicalText)
{
    // The keys are out of order, one object is nested and merchantId holds a non-ASCII letter, so
    // sorting and UTF-8 encoding both change the bytes that get signed.
    const Json payload = json::parse(std::string_view(
                                         R"({"type":"prepaid_multipay_nfc_payment","sequence":7,"amount":"12.50","merchantId":"م-1","cardRef":"ref","expiresAt":"2026-03-01T09:31:00.000Z","nested":{"b":1,"a":2}})"))
                             .value();
    const auto authorization = await(Nfc::signAuthorization(payload, QStringLiteral("61")));
    const QString expectedText = QStringLiteral(
        R"({"amount":"12.50","cardRef":"ref","expiresAt":"2026-03-01T09:31:00.000Z","merchantId":"م-1","nested":{"a":2,"b":1},"sequence":7,"type":"prepaid_multipay_nfc_payment"})");
    EXPECT_EQ(authorization.signedPayload, expectedText);
    // The text "12.50" becomes the number 12.5 in the result, while the signed text keeps both
    // decimals.
    EXPECT_EQ(authorization.amount, 12.5);
    EXPECT_EQ(isoUtc(authorization.expiresAt), "2026-03-01T09:31:00.000Z");
    // An Ed25519 private key is 32 bytes, and Base64 turns 32 bytes into 11 groups of 4
    // characters, 44 with padding.
    EXPECT_EQ(stored(Nfc::privateKeyKey("61")).size(), 44) << "signing creates the card's keys";

    // A second reader: OpenSSL's command line over the exact UTF-8 bytes.
    const QByteArray publicKey = crypto::base64Decode(stored(Nfc::publicKeyKey("61")).toLatin1()).value();
    // Storage holds the raw public key, but a PEM public key file wraps it in a
    // SubjectPublicKeyInfo structure, so the fixed leading bytes go in front.
    const QByteArray spki = QByteArray::fromHex("302a300506032b6570032100") + publicKey;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file closes when the lambda returns, so openssl later reads complete contents. A failed
    // ASSERT_TRUE leaves just the lambda: the failure is recorded and the test goes on.
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile("key.pem", "-----BEGIN PUBLIC KEY-----\n" + spki.toBase64() + "\n-----END PUBLIC KEY-----\n");
    writeFile("message", expectedText.toUtf8());
    writeFile("signature", crypto::base64Decode(authorization.signature.toLatin1()).value());
    writeFile("other", expectedText.toUtf8().replace("12.50", "12.51"));
    // Ed25519 signs the message itself, hence -rawin and no digest. The wait has its own
    // expectation, so a program that cannot start or runs past 60 seconds is reported as a
    // failure.
    auto verify = [&](const char* message) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {"pkeyutl", "-verify", "-pubin", "-inkey", dir.filePath("key.pem"), "-rawin",
                                                  "-in", dir.filePath(message), "-sigfile", dir.filePath("signature")});
        EXPECT_TRUE(openssl.waitForFinished(60000));
        return openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    };
    EXPECT_TRUE(verify("message"));
    // The same signature over a text that differs in one digit, 12.51 for 12.50, must be refused.
    // Otherwise a command that exits with 0 for whatever it reads would pass the check above.
    EXPECT_FALSE(verify("other"));
}

TEST_F(PrepaidSigningTest, AuthorizationWithoutExpiryOrAmountExpiresNowForZero)
{
    // Neither field is usable: "x" is no number and expiresAt is absent. Signing still succeeds,
    // with zero and the clock's current time; the exact comparison works because the clock stands
    // still.
    const auto authorization = await(Nfc::signAuthorization(Json{{"amount", "x"}}, QStringLiteral("9")));
    EXPECT_EQ(authorization.expiresAt, Clock::now());
    EXPECT_EQ(authorization.amount, 0);
    EXPECT_EQ(await(Nfc::signAuthorization(Json::object(), QStringLiteral("9"))).amount, 0);
}

TEST_F(PrepaidSigningTest, KeyPairsArePerCardReusedAndRepairedWhenHalfIsMissing)
{
    const auto first = await(Nfc::getOrCreateSigningKeyPair(QStringLiteral("1")));
    EXPECT_EQ(first.privateKey.size(), 44);
    // Deriving the public key again from the private one shows that the two halves belong
    // together, which their lengths alone would not.
    EXPECT_EQ(crypto::ed25519PublicKey(crypto::base64Decode(first.privateKey.toLatin1()).value()),
              crypto::base64Decode(first.publicKey.toLatin1()).value());
    const auto again = await(Nfc::getOrCreateSigningKeyPair(QStringLiteral("1")));
    EXPECT_EQ(again.privateKey, first.privateKey);
    EXPECT_NE(await(Nfc::getOrCreateSigningKeyPair(QStringLiteral("2"))).privateKey, first.privateKey);

    // Just the public half goes. The private half still in storage is replaced too, so signatures
    // made before the repair no longer verify with the stored public key.
    fakes.secureStorage->entries.remove(Nfc::publicKeyKey("1"));
    const auto repaired = await(Nfc::getOrCreateSigningKeyPair(QStringLiteral("1")));
    EXPECT_NE(repaired.privateKey, first.privateKey) << "a lone half is replaced with both";
    EXPECT_EQ(stored(Nfc::privateKeyKey("1")), repaired.privateKey);
    EXPECT_EQ(stored(Nfc::publicKeyKey("1")), repaired.publicKey);

    // A key that is not base64 fails signing rather than signing with something else.
    fakes.secureStorage->entries[Nfc::privateKeyKey("1")] = QStringLiteral("not base64!");
    // Both halves are present, so nothing is repaired here and the damaged text ends in an
    // exception.
    EXPECT_THROW(await(Nfc::signAuthorization(Json::object(), QStringLiteral("1"))), CryptoError);

    // Deleting a card's keys drops its payment binding as well; the binding is saved first so that
    // there is something to drop.
    await(Nfc::savePaymentBinding("2", "ref", "dev", 1));
    await(Nfc::deleteSigningKeyPair(QStringLiteral("2")));
    for (const QString& key : {Nfc::privateKeyKey("2"), Nfc::publicKeyKey("2"), Nfc::bindingKey("2")})
        EXPECT_FALSE(fakes.secureStorage->entries.contains(key)) << key.toStdString();
}

TEST_F(PrepaidSigningTest, OverlappingFirstCallsShareOneGeneration)
{
    // The delay keeps the first call for card 5 unfinished while the second starts. Without it the
    // first could complete at once and the calls would not overlap.
    fakes.secureStorage->delay = 5ms;
    // Sized before the coroutines start, because they write through pointers to its elements and a
    // growing vector would move them.
    std::vector<std::optional<PrepaidSigningKeyPair>> results(3);
    // The coroutine captures nothing and takes the card by value, so what it needs lives in its
    // own frame while it is suspended.
    auto run = [](QString card, std::optional<PrepaidSigningKeyPair>* out) -> QCoro::Task<void> {
        *out = co_await Nfc::getOrCreateSigningKeyPair(std::move(card));
    };
    auto a = run(QStringLiteral("5"), &results[0]);
    auto b = run(QStringLiteral("5"), &results[1]);
    auto c = run(QStringLiteral("6"), &results[2]);
    ASSERT_TRUE(test::waitUntil([&] { return results[0] && results[1] && results[2]; }));
    EXPECT_EQ(results[0]->privateKey, results[1]->privateKey);
    EXPECT_EQ(results[0]->publicKey, results[1]->publicKey);
    EXPECT_EQ(stored(Nfc::privateKeyKey("5")), results[0]->privateKey);
    EXPECT_EQ(stored(Nfc::publicKeyKey("5")), results[0]->publicKey);
    EXPECT_NE(results[2]->privateKey, results[0]->privateKey);
    // Two halves for card 5 and two for card 6. A second generation for card 5 would make it 6
    // writes.
    EXPECT_EQ(fakes.secureStorage->writeCount, 4);
}

TEST_F(PrepaidSigningTest, BindingSequenceOnlyRisesAndBlankOrCorruptEntriesReadAsNone)
{
    await(Nfc::savePaymentBinding(QStringLiteral(" 7 "), QStringLiteral(" ref-7 "), QStringLiteral(" dev "), 4));
    EXPECT_EQ(stored(Nfc::bindingKey("7")),
              QStringLiteral(R"({"deviceId":"dev","cardRef":"ref-7","lastSequence":4,"updatedAt":"2026-03-01T09:30:00.000Z"})"));

    // The next sequence is the stored one plus one: the binding holds 4, so this call signs 5 and
    // the following one 6, and the binding ends at 6. The blanks around the version are trimmed
    // before signing.
    const auto first = await(Nfc::buildOfflinePaymentAuthorization(QStringLiteral(" 3.2.1 "), QStringLiteral("7"), 7.5));
    const auto second = await(Nfc::buildOfflinePaymentAuthorization(QStringLiteral("3.2.1"), QStringLiteral("7"), 12));
    const Json one = payloadOf(first);
    const Json two = payloadOf(second);
    QStringList keys;
    // Parsing keeps the order of the text, so joining the keys checks the canonical order together
    // with the exact set of fields.
    for (const auto& member : one.items())
        keys.append(QString::fromStdString(member.key()));
    EXPECT_EQ(keys.join(','), QStringLiteral("amount,appVersion,cardRef,currency,deviceId,expiresAt,issuedAt,merchantId,nonce,"
                                             "offlinePrepared,sequence,type,version"));
    // The compact form includes the quotes, so this also shows that the amount is text: 7.5
    // becomes "7.50" and 12 becomes "12.00".
    EXPECT_EQ(json::compact(one["amount"]), R"("7.50")");
    EXPECT_EQ(json::compact(two["amount"]), R"("12.00")");
    EXPECT_EQ(one["sequence"], 5);
    EXPECT_EQ(two["sequence"], 6);
    EXPECT_EQ(one["appVersion"], "3.2.1");
    EXPECT_EQ(one["merchantId"], "");
    EXPECT_EQ(one["currency"], "ILS");
    EXPECT_EQ(one["offlinePrepared"], true);
    EXPECT_EQ(one["type"], "prepaid_multipay_nfc_payment");
    EXPECT_EQ(one["issuedAt"], "2026-03-01T09:30:00.000Z");
    EXPECT_EQ(one["expiresAt"], "2026-03-01T09:31:00.000Z");
    EXPECT_EQ(first.amount, 7.5);
    EXPECT_EQ(isoUtc(first.expiresAt), "2026-03-01T09:31:00.000Z");
    EXPECT_NE(one["nonce"], two["nonce"]);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(one["nonce"].get<std::string>())).hasMatch());
    EXPECT_EQ(await(Nfc::paymentBinding("7"))->lastSequence, 6);

    // The binding keeps the larger number: 3 after 6 stays 6, 9 after 6 becomes 9, and remembering
    // 2 afterwards changes nothing. A lowered number would let a sequence already signed be used
    // again.
    await(Nfc::savePaymentBinding("7", "ref-7", "dev", 3));
    EXPECT_EQ(await(Nfc::paymentBinding("7"))->lastSequence, 6) << "never lowered";
    await(Nfc::savePaymentBinding("7", "ref-7", "dev", 9));
    EXPECT_EQ(await(Nfc::paymentBinding("7"))->lastSequence, 9);
    await(Nfc::rememberPaymentSequence("7", 2));
    EXPECT_EQ(await(Nfc::paymentBinding("7"))->lastSequence, 9);

    // Nothing without all three parts; nothing to remember without a binding.
    await(Nfc::savePaymentBinding("8", " ", "dev", 1));
    await(Nfc::savePaymentBinding("", "ref", "dev", 1));
    await(Nfc::rememberPaymentSequence("8", 3));
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Nfc::bindingKey("8")));
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Nfc::bindingKey("")));

    // A damaged entry counts as no binding and raises no error. The sequence must be a JSON
    // number: the text "1" is not converted.
    const std::pair<const char*, const char*> unreadable[] = {
        {"blank cardRef", R"({"deviceId":"d","cardRef":"  ","lastSequence":1})"},
        {"no deviceId", R"({"cardRef":"r","lastSequence":1})"},
        {"text sequence", R"({"deviceId":"d","cardRef":"r","lastSequence":"1"})"},
        {"not an object", R"([1])"},
        {"malformed", R"({"deviceId":)"},
        {"empty", ""},
    };
    for (const auto& [name, text] : unreadable) {
        fakes.secureStorage->entries[Nfc::bindingKey("9")] = QString::fromUtf8(text);
        EXPECT_FALSE(await(Nfc::paymentBinding("9"))) << name;
    }
    // A fractional sequence is cut, not rounded, so 4.9 reads as 4. The stored device id and the
    // card id asked for are both trimmed.
    fakes.secureStorage->entries[Nfc::bindingKey("9")] = QStringLiteral(R"({"deviceId":" d ","cardRef":"r","lastSequence":4.9})");
    const auto cut = await(Nfc::paymentBinding(" 9 "));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->lastSequence, 4);
    EXPECT_EQ(cut->deviceId, QStringLiteral("d"));

    // A try block instead of EXPECT_THROW, because the text of the message is compared too.
    try {
        await(Nfc::buildOfflinePaymentAuthorization("1", "10", 5));
        ADD_FAILURE() << "no binding, no offline authorization";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Nfc::noBindingMessage);
    }

    // Storage that cannot be read must throw. Answering "no binding" would make a passing failure
    // look like a card that was never bound.
    fakes.secureStorage->failReads(QStringLiteral("keyring gone"));
    EXPECT_THROW(await(Nfc::paymentBinding("7")), platform::SecureStorageError);
}

} // namespace
