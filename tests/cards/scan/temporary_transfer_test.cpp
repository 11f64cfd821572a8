/*
 * Tests how offline transfer codes are signed, parsed and pooled, mostly around 09:00 UTC on 4 May
 * 2031. Signing and parsing are checked on plain values, with the signature compared against the
 * openssl program, which must be on the path. The pool tests run on fake secure storage, where
 * each user has one key holding a JSON array. Slots enter through mergeSlots and leave through
 * takeNextSlot, and the tests inspect the stored text to see what each step left behind.
 */
#include "app/cards/scan/temporary_transfer.h"

#include "app/base/clock.h"
#include "app/platform/secure_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;
using Pool = OfflineTransferCodeService;

namespace {

// `time` is the offset from midnight UTC, in microseconds so that tests can reach below a
// millisecond: 9h + 7min + 7s + 500ms gives 09:07:07.500.
TimePoint at(int year, unsigned month, unsigned day, std::chrono::microseconds time)
{
    return TimePoint(std::chrono::sys_days(std::chrono::year(year) / month / day)) + time;
}

// The token follows from the id, so "41" gives "tok-41". A null `secret` leaves the signingSecret
// key out, which makes a slot that cannot sign.
Json slot(const std::string& id, const std::string& expiresAt, const char* secret = "s3cret")
{
    Json s{{"id", id}, {"publicToken", "tok-" + id}};
    if (secret)
        s["signingSecret"] = secret;
    s["expiresAt"] = expiresAt;
    s["quota"] = 1;
    return s;
}

QStringList idsOf(const QList<Json>& pool)
{
    QStringList ids;
    for (const Json& s : pool)
        ids.append(json::qtext(s["id"]));
    return ids;
}

// HMAC-SHA256 by OpenSSL's own command line, as a second opinion.
QString opensslHmac(const QByteArray& key, const QByteArray& message)
{
    QProcess process;
    // The key travels as a command-line argument and is decoded as UTF-8, so this helper suits
    // text keys only.
    process.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-hmac"),
                                              QString::fromUtf8(key)});
    process.write(message);
    // openssl reads standard input to its end, so without this close it would go on waiting and
    // print no digest.
    process.closeWriteChannel();
    process.waitForFinished();
    const QString out = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    // The output is a label, a space and then the hex digest, so the last field is the digest
    // whatever the label says. If the program could not run, the result is empty.
    return out.section(QLatin1Char(' '), -1);
}

class OfflineTransferPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        // Expiry is judged against this clock: a slot ending at 10:00 is live and one ending at
        // 08:00 has expired.
        Clock::set(at(2031, 5, 4, 9h));
    }
    void TearDown() override { Clock::reset(); }

    QString stored() const { return fakes.secureStorage->entries.value(Pool::keyPrefix + QStringLiteral("u1")); }

    test::FakePlatform fakes;
};

} // namespace

TEST(OfflineTransferCode, SignedQrMatchesAnIndependentHmacByteForByte)
{
    const Json sender{{"id", 7}, {"username", "سامي"}};
    // The expiry carries a +03:00 offset on purpose: 12:08:07+03:00 is 09:08:07 UTC, the form in
    // which it must appear in the signed message and in the code.
    const Json pooled = slot("41", "2031-05-04T12:08:07+03:00");
    const TimePoint signedAt = at(2031, 5, 4, 9h + 7min + 7s + 500ms);

    const std::optional<Json> qr = signOfflineTransferCode(pooled, 25, signedAt, sender);
    ASSERT_TRUE(qr);
    // The signed fields are id, token, amount, signing time and expiry, joined by "|". The amount
    // has two decimals here, 25.00, while the JSON below writes 25.0.
    const QByteArray message = "41|tok-41|25.00|2031-05-04T09:07:07.500Z|2031-05-04T09:08:07.000Z";
    const QString expected = opensslHmac("s3cret", message);
    // SHA-256 gives 32 bytes, so 64 hex digits. This also stops the test when openssl produced no
    // digest, before an empty string is compared.
    ASSERT_EQ(expected.size(), 64);
    // The arguments come in another order than the message fields: amount, expiry, signing time,
    // secret, id, token. The two times are both strings, so the compiler won't notice if they are
    // swapped.
    EXPECT_EQ(offlineTransferSignature(25, QStringLiteral("2031-05-04T09:08:07.000Z"), QStringLiteral("2031-05-04T09:07:07.500Z"),
                                       QStringLiteral("s3cret"), QStringLiteral("41"), QStringLiteral("tok-41")),
              expected);
    // Compared as text, so key order and number format count as well. The numeric sender id 7
    // comes out as the string "7".
    EXPECT_EQ(json::compact(*qr),
              R"({"type":"pelvera_temp_transfer_offline","version":2,"slotId":"41","token":"tok-41","amount":25.0,)"
              R"("signedAt":"2031-05-04T09:07:07.500Z","expiresAt":"2031-05-04T09:08:07.000Z","signature":")"
                  + expected.toStdString() + R"(","senderId":"7","senderUsername":"سامي"})");

    // The in-app record reads back what the recipient will scan.
    const TemporaryTransferPayload record = offlineTransferRecord(*qr);
    EXPECT_EQ(record.qrText.toStdString(), json::compact(*qr));
    EXPECT_EQ(record.netAmount, 25);
    EXPECT_EQ(record.feeAmount, 0);
    EXPECT_EQ(record.expiry, at(2031, 5, 4, 9h + 8min + 7s));
    ASSERT_TRUE(TemporaryTransferPayload::tryParse(record.qrText));

    // The quick card adds its source last; an amount with a fraction and a sender without an id.
    const auto quick = signOfflineTransferCode(pooled, 12.5, signedAt + 3us, Json{{"username", "x"}},
                                               QStringLiteral("quick_card_offline"));
    ASSERT_TRUE(quick);
    // Three microseconds past .500 no longer fit in milliseconds, so the fraction grows to six
    // digits. The signature check below uses the same longer text.
    EXPECT_EQ((*quick)["signedAt"], "2031-05-04T09:07:07.500003Z");
    // The key is present with a null value, not left out.
    EXPECT_EQ((*quick)["senderId"], nullptr);
    EXPECT_EQ(quick->back(), "quick_card_offline");
    EXPECT_EQ((*quick)["signature"], opensslHmac("s3cret", "41|tok-41|12.50|2031-05-04T09:07:07.500003Z|2031-05-04T09:08:07.000Z").toStdString());

    // Nothing to sign with.
    EXPECT_FALSE(signOfflineTransferCode(slot("41", "2031-05-04T09:08:07Z", nullptr), 25, signedAt, sender));
    // This slot ended at 09:07:07, half a second before the signing time of 09:07:07.500.
    EXPECT_FALSE(signOfflineTransferCode(slot("41", "2031-05-04T09:07:07Z"), 25, signedAt, sender)) << "expired";
    EXPECT_FALSE(signOfflineTransferCode(slot("", "2031-05-04T09:08:07Z"), 25, signedAt, sender));
}

TEST(OfflineTransferCode, ScannedCodesAreRecognisedOnlyWithTheirExactType)
{
    // There is no fixture here, so the test sets the clock itself and resets it at the end. The
    // expiry of the undated code below is counted from this time.
    Clock::set(at(2031, 5, 4, 9h));
    const QString scanned = QStringLiteral(
        R"({ "type": "pelvera_temp_transfer", "amount": 25, "netAmount": 24, "senderUsername": "", "senderId": 7, "expiresAt": "2031-05-04T09:01:00Z" })");
    const auto code = TemporaryTransferPayload::tryParse(scanned);
    ASSERT_TRUE(code);
    // The text is written out again from the parsed JSON: the spaces go, while the key order and
    // values stay.
    EXPECT_EQ(code->qrText.toStdString(),
              R"({"type":"pelvera_temp_transfer","amount":25,"netAmount":24,"senderUsername":"","senderId":7,"expiresAt":"2031-05-04T09:01:00Z"})");
    EXPECT_EQ(code->senderId, QStringLiteral("7"));
    EXPECT_EQ(code->netAmount, 24);

    // Here qrPayload becomes the QR text in place of the whole object, and a missing amount does
    // not prevent recognition.
    const auto undated = TemporaryTransferPayload::tryParse(QStringLiteral(R"({"type":"temporary_transfer_code","qrPayload":"QR-1"})"));
    ASSERT_TRUE(undated);
    EXPECT_EQ(undated->qrText, QStringLiteral("QR-1"));
    EXPECT_EQ(undated->expiry, at(2031, 5, 4, 9h + 1min)) << "a minute from now";
    EXPECT_FALSE(undated->senderId);

    // In turn: wrong case, a leading space, an amount given as a string, an array instead of an
    // object, text that isn't JSON, and an object without a type.
    for (const char* text : {R"({"type":"PELVERA_TEMP_TRANSFER","amount":25})", R"({"type":" pelvera_temp_transfer","amount":25})",
                             R"({"type":"pelvera_temp_transfer","amount":"25"})", R"(["pelvera_temp_transfer"])", "not json",
                             R"({"amount":25})"})
        EXPECT_FALSE(TemporaryTransferPayload::tryParse(QString::fromUtf8(text))) << text;

    EXPECT_EQ(transferCountdownText(65), QStringLiteral("01:05"));
    EXPECT_EQ(transferCountdownText(0), QStringLiteral("00:00"));
    // Part seconds are cut off, not rounded: 59.999 seconds left counts as 59. An expiry already
    // past gives 0 and not a negative number.
    EXPECT_EQ(transferRemainingSeconds(at(2031, 5, 4, 9h + 59s + 999ms), at(2031, 5, 4, 9h)), 59);
    EXPECT_EQ(transferRemainingSeconds(at(2031, 5, 4, 8h), at(2031, 5, 4, 9h)), 0);
    Clock::reset();
}

TEST_F(OfflineTransferPoolTest, MergeKeepsPooledSlotsSortsAndDropsExpiredOnes)
{
    // Three unexpired, two expired, and junk.
    fakes.secureStorage->entries[Pool::keyPrefix + QStringLiteral("u1")] = QString::fromStdString(json::compact(Json::array(
        {slot("3", "2031-05-04T11:00:00Z"), slot("old1", "2031-05-04T08:00:00Z"), slot("1", "2031-05-04T10:00:00Z"),
         slot("old2", "bad"), 5, slot("2", "2031-05-04T10:30:00Z")})));
    // Six entries are stored and three count. "old1" is past, the unreadable date of "old2" is
    // treated as expired, and the number 5 is not a slot.
    EXPECT_EQ(await(Pool::countAvailableSlots(QStringLiteral("u1"))), 3);

    // Same id as a pooled slot but with a later expiry, so the check on merged[1] can tell which
    // copy was kept.
    Json fetchedDuplicate = slot("1", "2031-05-09T00:00:00Z");
    const QList<Json> merged = await(Pool::mergeSlots(QStringLiteral("u1"), {fetchedDuplicate, slot("9", "2031-05-04T09:30:00Z"),
                                                                               slot("", "2031-05-04T09:30:00Z")}));
    // Ordered by expiry: 09:30, 10:00, 10:30, 11:00. The slot with an empty id shares its expiry
    // with "9", so it is the id that gets it dropped.
    EXPECT_EQ(idsOf(merged), (QStringList{"9", "1", "2", "3"}));
    EXPECT_EQ(merged[1]["expiresAt"], "2031-05-04T10:00:00Z") << "the pooled copy wins";
    EXPECT_FALSE(stored().contains(QLatin1String("old1"))) << "expired pool leave at the write";

    // Taken earliest first; the last take deletes the key.
    for (const char* id : {"9", "1", "2", "3"}) {
        const std::optional<Json> taken = await(Pool::takeNextSlot(QStringLiteral("u1")));
        ASSERT_TRUE(taken);
        EXPECT_EQ((*taken)["id"], id);
    }
    // An emptied pool removes the entry itself and doesn't leave an empty array behind.
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Pool::keyPrefix + QStringLiteral("u1")));
    EXPECT_FALSE(await(Pool::takeNextSlot(QStringLiteral("u1"))));

    // Malformed storage reads as an empty pool.
    fakes.secureStorage->entries[Pool::keyPrefix + QStringLiteral("u1")] = QStringLiteral("{\"id\":1}");
    EXPECT_EQ(await(Pool::countAvailableSlots(QStringLiteral("u1"))), 0);
}

TEST_F(OfflineTransferPoolTest, ATakeWhoseWriteFailsHandsOutNothing)
{
    await(Pool::mergeSlots(QStringLiteral("u1"), {slot("1", "2031-05-04T10:00:00Z"), slot("2", "2031-05-04T11:00:00Z")}));
    const QString before = stored();

    // The keyring refuses: the merge goes on silently and gives the pool as stored (no slot it
    // could not keep is counted), and a take must not hand the slot out.
    fakes.secureStorage->failWrites(test::FakeSecureStorage::noAnswerError);
    EXPECT_EQ(await(Pool::mergeSlots(QStringLiteral("u1"), {slot("3", "2031-05-04T12:00:00Z")})).size(), 2);
    EXPECT_THROW(await(Pool::takeNextSlot(QStringLiteral("u1"))), platform::SecureStorageError);
    EXPECT_EQ(stored(), before);

    fakes.secureStorage->recover();
    // Slot "1" is still first in line, so the refused take neither lost it nor moved it.
    EXPECT_EQ((*await(Pool::takeNextSlot(QStringLiteral("u1"))))["id"], "1");
    EXPECT_EQ(await(Pool::countAvailableSlots(QStringLiteral("u1"))), 1);
}

TEST_F(OfflineTransferPoolTest, ConcurrentTakesNeverShareASlot)
{
    await(Pool::mergeSlots(QStringLiteral("u1"), {slot("1", "2031-05-04T10:00:00Z"), slot("2", "2031-05-04T11:00:00Z")}));
    // The delay keeps the first take waiting on storage while the second one starts. QCoro tasks
    // begin running when they are called, so both are under way before either is awaited.
    fakes.secureStorage->delay = 5ms;
    QCoro::Task<std::optional<Json>> first = Pool::takeNextSlot(QStringLiteral("u1"));
    QCoro::Task<std::optional<Json>> second = Pool::takeNextSlot(QStringLiteral("u1"));
    const std::optional<Json> a = await(std::move(first));
    const std::optional<Json> b = await(std::move(second));
    ASSERT_TRUE(a && b);
    // Had both takes read the pool before either wrote it, both would return "1". The earlier
    // caller gets the earlier expiry.
    EXPECT_EQ((*a)["id"], "1");
    EXPECT_EQ((*b)["id"], "2");
}
