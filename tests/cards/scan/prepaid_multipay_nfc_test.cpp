/*
 * Encodes prepaid card and payment data as NDEF messages, decodes them again, and runs read and
 * write sessions against a fake NFC facility. The record tests need no platform: they pass
 * messages straight to the service and compare bytes, fields or failures. A session test starts
 * the service's task, waits until the fake polls, lets it discover a tag, and then awaits the task
 * for its result or error. The fixture replaces the platform and holds the clock still, so time
 * passes in a session only when a test advances it.
 */
#include "app/cards/scan/prepaid_multipay_nfc.h"

#include "app/base/clock.h"
#include "app/platform/desktop_services.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pelvora;
using namespace std::chrono_literals;
using platform::NdefMessage;
using platform::NdefRecord;
using test::await;
using Kind = PrepaidMultipayNfcError::Kind;

namespace {

// Expected twice for one timeout: as the text of the error and as the text the session is stopped
// with.
const QString kTimedOut = QStringLiteral("انتهت مهلة NFC.");
const QString kUnavailable = QStringLiteral("NFC غير متاح أو غير مفعل على هذا الجهاز.");

// The identifier stays empty. A MIME type is plain ASCII, so the Latin-1 conversion loses nothing.
NdefRecord media(const QString& type, const QByteArray& payload)
{
    return NdefRecord{NdefRecord::Media, type.toLatin1(), {}, payload};
}

NdefRecord cardRecord(const QByteArray& json) { return media(PrepaidMultipayNfcService::cardMimeType, json); }
NdefRecord paymentRecord(const QByteArray& json) { return media(PrepaidMultipayNfcService::paymentMimeType, json); }

// The number mixes a dash and spaces, so a decoded 9012345678901234 shows that the separators were
// dropped. The month and the issue time are left out on purpose for the checks of absent fields.
const QByteArray kCardJson =
    R"({"version":1,"type":"prepaid_multipay_card","cardNumber":"9012-3456 7890 1234","expiryYear":2029,"label":"Main"})";

// Holds copies of the kind and text, because the exception itself is gone once the handler ends.
struct Failure {
    Kind kind;
    QString message;
};

// The failure `run` ends with; a test failure when it ends without one.
template <typename F>
std::optional<Failure> failureOf(F run)
{
    // Another exception type is not caught here and fails the test through the framework instead
    // of being taken for a service failure.
    try {
        run();
    } catch (const PrepaidMultipayNfcError& error) {
        return Failure{error.kind(), QString::fromUtf8(error.what())};
    }
    // This records the failure without leaving the caller, so callers must assert that the result
    // has a value before they dereference it.
    ADD_FAILURE() << "no failure";
    return std::nullopt;
}

// Without a message the tag still counts as NDEF capable, which differs from a tag whose hasNdef
// is false. The pointer is shared so that a test can go on shaping the tag before handing it to
// discover.
std::shared_ptr<test::FakeNfcTag> tagHolding(std::optional<NdefMessage> current)
{
    auto tag = std::make_shared<test::FakeNfcTag>();
    tag->current = std::move(current);
    return tag;
}

class PrepaidNfcSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fresh fakes for each test, so the recorded stops and the session count start from
        // nothing.
        fakes = test::installFakePlatform();
        // Midnight UTC on 1 March 2026, and it stays there until a test advances it.
        Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
    }
    // The clock is shared by the whole process; without the reset the fixed time would leak into
    // tests that run later.
    void TearDown() override { Clock::reset(); }

    // Starts a read and waits until its session polls.
    QCoro::Task<PrepaidMultipayNfcReadResult> startRead()
    {
        // A QCoro task runs as soon as it is created, up to its first suspension, so the session
        // can open before anything awaits the result.
        QCoro::Task<PrepaidMultipayNfcReadResult> read = PrepaidMultipayNfcService::readAny();
        // A tag has to be discovered after polling has begun. The check is not fatal, so the task
        // is handed back even when the wait fails.
        EXPECT_TRUE(test::waitUntil([this] { return fakes.nfc->sessionRunning(); }));
        return read;
    }

    test::FakePlatform fakes;
};

} // namespace

// ---- Records ----

TEST(PrepaidNfcRecords, CardRecordIsOneMediaRecordOfCompactJsonInItsKeyOrder)
{
    PrepaidMultipayNfcPayload payload;
    payload.rawCardNumber = QStringLiteral("9012 3456-7890 1234");
    payload.expiryMonth = 7;
    payload.expiryYear = 2029;
    payload.label = QStringLiteral("فرع رئيسي");
    // Microseconds are set because the decoded time is compared for exact equality below; a format
    // with fewer fraction digits would not survive the round trip.
    payload.issuedAt = TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 5 / 4)) + 9h + 8min + 7s + 123456us;

    const NdefMessage message = PrepaidMultipayNfcService::messageFromPayload(payload);
    ASSERT_EQ(message.records.size(), 1);
    const NdefRecord& record = message.records[0];
    // In NDEF the type name format 2 marks a media type, so the type field is read as a MIME type.
    EXPECT_EQ(record.typeNameFormat, 0x02);
    EXPECT_EQ(record.type, QByteArray("application/vnd.pelvora.prepaid-multipay-card+json"));
    EXPECT_TRUE(record.identifier.isEmpty());
    // A comparison of bytes: changing the key order, adding whitespace or escaping the Arabic
    // label would each fail it. The number is written as digits alone, although the payload was
    // given spaces and a dash.
    EXPECT_EQ(record.payload, QStringLiteral(R"({"version":1,"type":"prepaid_multipay_card","cardNumber":"9012345678901234",)"
                                             R"("expiryMonth":7,"expiryYear":2029,"label":"فرع رئيسي",)"
                                             R"("issuedAt":"2026-05-04T09:08:07.123456Z"})")
                                  .toUtf8());
    // A short record: header, type length, payload length, then type and payload.
    EXPECT_EQ(platform::ndefEncodedLength(message), 3 + record.type.size() + record.payload.size());

    const PrepaidMultipayNfcReadResult back = PrepaidMultipayNfcService::readResultFromMessage(message);
    ASSERT_EQ(back.kind, PrepaidMultipayNfcReadResult::Kind::Card);
    EXPECT_EQ(back.card.rawCardNumber, QStringLiteral("9012345678901234"));
    EXPECT_EQ(back.card.expiryMonth, 7);
    EXPECT_EQ(back.card.label, payload.label);
    EXPECT_EQ(back.card.issuedAt, payload.issuedAt);

    // A server card without its raw number never falls back to the masked one.
    const Json masked{{"cardNumber", "**** 1234"}, {"expiryMonth", 7.9}, {"label", "x"}};
    // The number comes out empty rather than as "**** 1234" or its digits 1234, so a masked number
    // cannot end up on a tag as if it were real.
    EXPECT_EQ(PrepaidMultipayNfcPayload::fromCard(masked).toJson()["cardNumber"], "");
    // A fractional month is cut, not rounded: 7.9 gives 7.
    EXPECT_EQ(PrepaidMultipayNfcPayload::fromCard(masked).toJson()["expiryMonth"], 7);

    PrepaidMultipayNfcPaymentAuthorization authorization;
    authorization.signedPayload = QStringLiteral(R"({"amount":"15"})");
    authorization.signature = QStringLiteral("c2ln");
    // The signed payload travels as a JSON string and not as a nested object. Its inner quotes are
    // escaped, and the reader gets back exactly the same text.
    EXPECT_EQ(json::compact(authorization.toJson()),
              R"({"version":1,"type":"prepaid_multipay_nfc_signed_payment","signedPayload":"{\"amount\":\"15\"}","signature":"c2ln"})");
}

TEST(PrepaidNfcRecords, HandMadeMessagesDecodeOrFailAsTheyShould)
{
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, "\x02e" would be the single byte 0x2E. The 2 is the length of the language code "en"
    // in a text record.
    const QByteArray textPayload = "\x02" "enhello";
    const NdefRecord text{NdefRecord::WellKnown, "T", {}, textPayload};

    // A text record before the card, and a JSON array in the first matching record: the card.
    for (const NdefMessage& message : {NdefMessage{{text, cardRecord(kCardJson)}},
                                       NdefMessage{{cardRecord("[1,2]"), cardRecord(kCardJson)}}}) {
        const auto result = PrepaidMultipayNfcService::readResultFromMessage(message);
        ASSERT_EQ(result.kind, PrepaidMultipayNfcReadResult::Kind::Card);
        EXPECT_EQ(result.card.rawCardNumber, QStringLiteral("9012345678901234"));
        EXPECT_EQ(result.card.expiryMonth, 0) << "absent month";
        EXPECT_EQ(result.card.expiryYear, 2029);
        EXPECT_EQ(result.card.issuedAt, TimePoint{}) << "absent issue time";
    }

    struct Case {
        const char* name;
        NdefMessage tag;
        Kind kind;
        // Left empty where the kind alone is checked.
        QString expected;
    };
    const QString foreign = QStringLiteral("تمت قراءة الوسم، لكن بياناته ليست بطاقة أو إذن دفع صالح داخل بيلفورا.");
    // The record type must match exactly: other letter case, added parameters or a different type
    // name format leave the record unrecognised, and the message then fails with the foreign text.
    // A recognised record with broken JSON ends the decoding even when a good record follows,
    // unlike the array above, which is skipped. A month given as text fails with kind Type, while
    // the other rows fail with Format.
    const QList<Case> cases{
        {"broken JSON before a good record", {{cardRecord("{\"type\":"), cardRecord(kCardJson)}}, Kind::Format, {}},
        {"invalid UTF-8", {{cardRecord("{\"label\":\"\xff\"}")}}, Kind::Format, {}},
        {"type in other letters", {{media(QStringLiteral("application/vnd.pelvora.Prepaid-Multipay-Card+json"), kCardJson)}},
         Kind::Format, foreign},
        {"MIME parameters", {{media(PrepaidMultipayNfcService::cardMimeType + QStringLiteral("; charset=utf-8"), kCardJson)}},
         Kind::Format, foreign},
        {"not a media record", {{NdefRecord{NdefRecord::External, PrepaidMultipayNfcService::cardMimeType.toLatin1(), {}, kCardJson}}},
         Kind::Format, foreign},
        {"another card type", {{cardRecord(R"({"type":"gift_card","cardNumber":"1"})")}}, Kind::Format,
         QStringLiteral("نوع بطاقة NFC غير مدعوم.")},
        {"month as text", {{cardRecord(R"({"type":"prepaid_multipay_card","expiryMonth":"07"})")}}, Kind::Type, {}},
        {"another payment type", {{paymentRecord(R"({"type":"payment"})")}}, Kind::Format,
         QStringLiteral("نوع إذن NFC غير مدعوم.")},
        {"empty signed payload", {{paymentRecord(R"({"type":"prepaid_multipay_nfc_signed_payment","signedPayload":""})")}},
         Kind::Format, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf([&] { PrepaidMultipayNfcService::readResultFromMessage(c.tag); });
        // Fatal, because the next lines dereference the failure.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(failure->message, c.expected);
        }
    }

    // The amount and expiry come from inside the signed text, not from the outer object. The
    // amount is text there and is read as the number 12.5.
    const auto payment = PrepaidMultipayNfcService::readResultFromMessage(NdefMessage{{paymentRecord(
        R"({"type":"prepaid_multipay_nfc_signed_payment","signedPayload":"{\"amount\":\"12.5\",\"expiresAt\":\"2026-03-01T00:00:30Z\"}","signature":"AAAA"})")}});
    ASSERT_EQ(payment.kind, PrepaidMultipayNfcReadResult::Kind::Payment);
    EXPECT_EQ(payment.payment.amount, 12.5);
    EXPECT_EQ(payment.payment.signature, QStringLiteral("AAAA"));
    EXPECT_EQ(payment.payment.expiresAt, TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) + 30s);
    // The signed payload is valid JSON but an array, so it has no fields to read. Decoding still
    // succeeds and leaves the amount and expiry at their defaults.
    const auto undated = PrepaidMultipayNfcPaymentAuthorization::fromJson(
        Json{{"type", "prepaid_multipay_nfc_signed_payment"}, {"signedPayload", "[1]"}});
    EXPECT_EQ(undated.expiresAt, TimePoint{}) << "no expiry is already expired";
    EXPECT_EQ(undated.amount, 0);
}

// ---- Sessions ----

TEST_F(PrepaidNfcSessionTest, SwitchedOffNfcFailsAtOnceWithoutASession)
{
    for (const auto state : {platform::NfcAvailability::Disabled, platform::NfcAvailability::NotSupported}) {
        fakes.nfc->state = state;
        EXPECT_FALSE(await(PrepaidMultipayNfcService::isAvailable()));
        // The lambdas have different types, so std::function gives the list one element type. The
        // write gets an empty payload and still fails with the unavailable text, so availability
        // is what decides.
        for (const auto& run : {std::function<void()>([] { await(PrepaidMultipayNfcService::readAny()); }),
                                std::function<void()>([] { await(PrepaidMultipayNfcService::writeCard({})); })}) {
            const auto failure = failureOf(run);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, kUnavailable);
        }
    }
    // Counted after both states and both operations, so none of the four attempts opened a
    // session.
    EXPECT_EQ(fakes.nfc->sessionsStarted, 0);

    // This desktop's own facility says it has none.
    platform::Platform::setNfc(std::make_shared<platform::UnavailableNfc>());
    EXPECT_FALSE(await(PrepaidMultipayNfcService::isAvailable()));
    // Publishing without a tag fails with its own text about Android, not with the general
    // unavailable text.
    const auto publish = failureOf([] { await(PrepaidMultipayNfcService::publishHcePaymentAuthorization({})); });
    ASSERT_TRUE(publish);
    EXPECT_EQ(publish->message, QStringLiteral("دفع NFC بدون وسم مدعوم على Android فقط."));
}

TEST_F(PrepaidNfcSessionTest, ReadTakesTheFirstTagAndStopsTheSession)
{
    // Nothing read now: the message cached at discovery serves.
    auto cachedOnly = tagHolding(std::nullopt);
    // The current message is empty and the cached one is filled, so a decoded card can have come
    // from the cache alone.
    cachedOnly->cached = NdefMessage{{cardRecord(kCardJson)}};
    auto read = startRead();
    fakes.nfc->discover(cachedOnly);
    const PrepaidMultipayNfcReadResult result = await(std::move(read));
    EXPECT_EQ(result.card.rawCardNumber, QStringLiteral("9012345678901234"));
    ASSERT_EQ(fakes.nfc->stops.size(), 1);
    EXPECT_FALSE(fakes.nfc->stops[0]) << "a successful read stops without text";

    struct Case {
        const char* name;
        // A factory, so each case builds its tag when it runs.
        std::function<std::shared_ptr<test::FakeNfcTag>()> tag;
        QString message;
    };
    const QList<Case> cases{
        {"no NDEF",
         [] {
             auto tag = tagHolding(std::nullopt);
             tag->hasNdef = false;
             return tag;
         },
         QStringLiteral("لم يتم العثور على بيانات بيلفورا قابلة للقراءة على هذا الوسم. إذا كان الوسم جديدًا فاكتب بيانات "
                        "البطاقة عليه من شاشة البطاقة أولًا، واستخدم وسم NTAG213 أو NTAG215 أو NTAG216.")},
        {"no message", [] { return tagHolding(std::nullopt); },
         QStringLiteral("لا توجد بيانات بيلفورا قابلة للقراءة على هذا الوسم.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the stop from the previous round would break the count of one and the look
        // at index 0.
        fakes.nfc->stops.clear();
        auto failing = startRead();
        fakes.nfc->discover(c.tag());
        const auto failure = failureOf([&] { await(std::move(failing)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        ASSERT_EQ(fakes.nfc->stops.size(), 1);
        EXPECT_EQ(fakes.nfc->stops[0], c.message) << "the session shows the failure";
    }

    // The facility's own read error passes unchanged.
    auto broken = tagHolding(std::nullopt);
    broken->error = QStringLiteral("Tag was lost");
    auto lost = startRead();
    fakes.nfc->discover(broken);
    EXPECT_THROW(
        {
            try {
                await(std::move(lost));
            } catch (const platform::NfcError& error) {
                EXPECT_STREQ(error.what(), "Tag was lost");
                // EXPECT_THROW judges what leaves the block, so the error has to go on after its
                // text has been checked.
                throw;
            }
        },
        platform::NfcError);
}

TEST_F(PrepaidNfcSessionTest, NoTagWithinThirtySecondsTimesOut)
{
    auto read = startRead();
    Clock::advance(29s);
    // Gives a timer that is already due the chance to fire, so the session still running at 29
    // seconds means something.
    test::drainEvents();
    EXPECT_TRUE(fakes.nfc->sessionRunning());
    // Brings the total to exactly 30 seconds, which already counts as timed out.
    Clock::advance(1s);
    const auto failure = failureOf([&] { await(std::move(read)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::Timeout);
    EXPECT_EQ(failure->message, kTimedOut);
    EXPECT_EQ(fakes.nfc->stops, QList<std::optional<QString>>{kTimedOut});
}

TEST_F(PrepaidNfcSessionTest, WriteChecksTheTagAndFormatsABlankOne)
{
    PrepaidMultipayNfcPayload payload;
    payload.rawCardNumber = QStringLiteral("9012345678901234");
    // The long label makes the message too big for the tag of 137 bytes used further down.
    payload.label = QString(120, QLatin1Char('x'));
    const NdefMessage expected = PrepaidMultipayNfcService::messageFromPayload(payload);
    // The "too small" case rests on this. If the encoding shrank to 137 bytes or less, that tag
    // would hold the message and the case would test nothing.
    ASSERT_GT(platform::ndefEncodedLength(expected), 137);

    // The same sequence as a read: start, wait for polling, discover, await. A refusal by the
    // service is thrown at the await, so failureOf can wrap the whole call.
    const auto write = [this, payload](std::shared_ptr<test::FakeNfcTag> tag) {
        QCoro::Task<void> task = PrepaidMultipayNfcService::writeCard(payload);
        EXPECT_TRUE(test::waitUntil([this] { return fakes.nfc->sessionRunning(); }));
        fakes.nfc->discover(tag);
        await(std::move(task));
    };

    auto unknownSize = std::make_shared<test::FakeNfcTag>();
    write(unknownSize);
    EXPECT_EQ(unknownSize->written, QList<NdefMessage>{expected}) << "a size of 0 is unknown";

    auto blank = std::make_shared<test::FakeNfcTag>();
    blank->hasNdef = false;
    blank->formattable = true;
    write(blank);
    // A blank tag gets the message as part of formatting, so it shows up in formatted and not in
    // written.
    EXPECT_EQ(blank->formatted, QList<NdefMessage>{expected});

    struct Case {
        const char* name;
        // Changes one property of a default tag, which the service accepts as the first write
        // shows, so the refusal comes from that property.
        std::function<void(test::FakeNfcTag&)> shape;
        QString message;
    };
    const QList<Case> cases{
        {"too small", [](test::FakeNfcTag& tag) { tag.maximumSize = 137; },
         QStringLiteral("حجم بيانات البطاقة أكبر من مساحة وسم NFC.")},
        {"read-only", [](test::FakeNfcTag& tag) { tag.writable = false; }, QStringLiteral("وسم NFC غير قابل للكتابة.")},
        {"neither NDEF nor formattable", [](test::FakeNfcTag& tag) { tag.hasNdef = false; },
         QStringLiteral("هذا الوسم لا يدعم NDEF ولا يمكن تهيئته تلقائيًا. استخدم وسم NTAG213 أو NTAG215 أو NTAG216 قابل "
                        "للكتابة.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tag = std::make_shared<test::FakeNfcTag>();
        c.shape(*tag);
        const auto failure = failureOf([&] { write(tag); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        // The refusal comes before anything is put on the tag.
        EXPECT_TRUE(tag->written.isEmpty() && tag->formatted.isEmpty());
        // The last stop is taken because the list also holds those of the earlier writes in this
        // test.
        EXPECT_EQ(fakes.nfc->stops.last(), c.message);
    }
}
