#include "app/cards/scan/prepaid_multipay_nfc.h"

#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/platform/platform.h"

#include <QStringDecoder>

#include <memory>

namespace pelvora {

using platform::NdefMessage;
using platform::NdefRecord;
using platform::NfcTag;
using Kind = PrepaidMultipayNfcError::Kind;

namespace {

const QString kCardType = QStringLiteral("prepaid_multipay_card");
const QString kPaymentType = QStringLiteral("prepaid_multipay_nfc_signed_payment");
const QString kUnavailable = QStringLiteral("NFC غير متاح أو غير مفعل على هذا الجهاز.");
const QString kTimedOut = QStringLiteral("انتهت مهلة NFC.");
const QString kNoReadableData = QStringLiteral(
    "لم يتم العثور على بيانات بيلفورا قابلة للقراءة على هذا الوسم. إذا كان الوسم جديدًا فاكتب بيانات البطاقة عليه من "
    "شاشة البطاقة أولًا، واستخدم وسم NTAG213 أو NTAG215 أو NTAG216.");
const QString kNoMessage = QStringLiteral("لا توجد بيانات بيلفورا قابلة للقراءة على هذا الوسم.");
const QString kForeignRecord = QStringLiteral("تمت قراءة الوسم، لكن بياناته ليست بطاقة أو إذن دفع صالح داخل بيلفورا.");
const QString kNotWritable = QStringLiteral("وسم NFC غير قابل للكتابة.");
const QString kTooLarge = QStringLiteral("حجم بيانات البطاقة أكبر من مساحة وسم NFC.");
const QString kNotFormattable = QStringLiteral(
    "هذا الوسم لا يدعم NDEF ولا يمكن تهيئته تلقائيًا. استخدم وسم NTAG213 أو NTAG215 أو NTAG216 قابل للكتابة.");
const QString kNoEmulation = QStringLiteral("دفع NFC بدون وسم مدعوم على Android فقط.");

QString textOf(const Json& object, const char* key) { return json::qtext(json::find(object, key)).value_or(QString()); }

// Absent or null give 0; a number its whole part; any other JSON type is refused.
int wholeNumberOf(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    if (!json::hasValue(value))
        return 0;
    if (!value->is_number())
        throw PrepaidMultipayNfcError(Kind::Type, QStringLiteral("قيمة غير صالحة في بيانات بطاقة NFC: ") + QLatin1String(key));
    return int(json::toInt(*value).value_or(0));
}

TimePoint timeOrEpoch(const Json& object, const char* key)
{
    const std::optional<DateTime> parsed = parseIso(textOf(object, key));
    return parsed ? parsed->time : TimePoint{};
}

// The JSON of a record's payload; malformed UTF-8 or JSON fails the whole read.
Json decodePayload(const QByteArray& payload)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError())
        throw PrepaidMultipayNfcError(Kind::Format, QStringLiteral("بيانات وسم NFC ليست نصًا صالحًا."));
    std::optional<Json> parsed = json::parse(text.toStdString());
    if (!parsed)
        throw PrepaidMultipayNfcError(Kind::Format, QStringLiteral("بيانات وسم NFC ليست JSON صالحًا."));
    return std::move(*parsed);
}

// The first outcome of one session; every later one is ignored.
struct SessionSlot {
    detail::Event settled;
    std::optional<PrepaidMultipayNfcReadResult> result;
    std::exception_ptr error;

    bool complete(std::optional<PrepaidMultipayNfcReadResult> value, std::exception_ptr failure)
    {
        if (settled.fired())
            return false;
        result = std::move(value);
        error = std::move(failure);
        settled.fire();
        return true;
    }
};

QCoro::Task<PrepaidMultipayNfcReadResult> waitForSlot(std::shared_ptr<SessionSlot> slot)
{
    co_await slot->settled.wait();
    if (slot->error)
        std::rethrow_exception(slot->error);
    co_return *slot->result;
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Stops the session with the failure's text and settles the slot with the failure.
QCoro::Task<void> failSession(std::shared_ptr<SessionSlot> slot, std::exception_ptr failure)
{
    try {
        co_await platform::Platform::nfc().stopSession(failureText(failure));
    } catch (...) {
        // The session's own failure is what the caller hears about.
    }
    slot->complete(std::nullopt, failure);
}

// A phone emulating a tag: this desktop has no card-emulation reader.
std::optional<PrepaidMultipayNfcPaymentAuthorization> tryReadHcePaymentAuthorization(const std::shared_ptr<NfcTag>&)
{
    return std::nullopt;
}

QCoro::Task<void> readDiscoveredTag(std::shared_ptr<SessionSlot> slot, std::shared_ptr<NfcTag> tag)
{
    std::exception_ptr failure;
    try {
        platform::NfcNdefTag* ndef = tag->ndef();
        PrepaidMultipayNfcReadResult result;
        if (!ndef) {
            const auto authorization = tryReadHcePaymentAuthorization(tag);
            if (!authorization)
                throw PrepaidMultipayNfcError(Kind::Error, kNoReadableData);
            result.kind = PrepaidMultipayNfcReadResult::Kind::Payment;
            result.payment = *authorization;
        } else {
            std::optional<NdefMessage> message = co_await ndef->read();
            if (!message)
                message = ndef->cachedMessage();
            if (!message)
                throw PrepaidMultipayNfcError(Kind::Error, kNoMessage);
            result = PrepaidMultipayNfcService::readResultFromMessage(*message);
        }
        co_await platform::Platform::nfc().stopSession(std::nullopt);
        slot->complete(std::move(result), nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !slot->settled.fired())
        co_await failSession(slot, failure);
}

QCoro::Task<void> formatWritableTag(platform::NfcTag& tag, NdefMessage message)
{
    platform::NfcNdefFormatter* formatter = tag.ndefFormatter();
    if (!formatter)
        throw PrepaidMultipayNfcError(Kind::Error, kNotFormattable);
    co_await formatter->format(std::move(message));
}

QCoro::Task<void> writeDiscoveredTag(std::shared_ptr<SessionSlot> slot, std::shared_ptr<NfcTag> tag,
                                     PrepaidMultipayNfcPayload payload)
{
    std::exception_ptr failure;
    try {
        const NdefMessage message = PrepaidMultipayNfcService::messageFromPayload(payload);
        platform::NfcNdefTag* ndef = tag->ndef();
        if (!ndef) {
            co_await formatWritableTag(*tag, message);
        } else {
            if (!ndef->isWritable())
                throw PrepaidMultipayNfcError(Kind::Error, kNotWritable);
            // A size of 0 or less is unknown and does not stop the write.
            const int room = ndef->maxSize();
            if (room > 0 && room < platform::ndefEncodedLength(message))
                throw PrepaidMultipayNfcError(Kind::Error, kTooLarge);
            co_await ndef->write(message);
        }
        co_await platform::Platform::nfc().stopSession(std::nullopt);
        slot->complete(PrepaidMultipayNfcReadResult{}, nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !slot->settled.fired())
        co_await failSession(slot, failure);
}

// Waits for the slot at most the session limit; on time-out the session is stopped with the
// time-out text.
QCoro::Task<PrepaidMultipayNfcReadResult> awaitSession(std::shared_ptr<SessionSlot> slot)
{
    bool timedOut = false;
    std::optional<PrepaidMultipayNfcReadResult> result;
    try {
        result = co_await withTimeout(waitForSlot(slot), PrepaidMultipayNfcService::sessionLimit);
    } catch (const TimeoutError&) {
        timedOut = true;
    }
    if (timedOut) {
        const auto expired = std::make_exception_ptr(PrepaidMultipayNfcError(Kind::Timeout, kTimedOut));
        // Later discoveries are ignored, and the waiter above ends.
        slot->complete(std::nullopt, expired);
        co_await platform::Platform::nfc().stopSession(kTimedOut);
        std::rethrow_exception(expired);
    }
    co_return std::move(*result);
}

} // namespace

QString prepaidCardDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

PrepaidMultipayNfcError::PrepaidMultipayNfcError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kindValue(kind)
{
}

// ---- Card payload ----

PrepaidMultipayNfcPayload PrepaidMultipayNfcPayload::fromCard(const Json& record)
{
    PrepaidMultipayNfcPayload payload;
    payload.rawCardNumber = textOf(record, "rawCardNumber");
    payload.expiryMonth = int(json::toInt(json::find(record, "expiryMonth")).value_or(0));
    payload.expiryYear = int(json::toInt(json::find(record, "expiryYear")).value_or(0));
    payload.label = textOf(record, "label");
    payload.issuedAt = Clock::now();
    return payload;
}

Json PrepaidMultipayNfcPayload::toJson() const
{
    Json object = Json::object();
    object["version"] = 1;
    object["type"] = kCardType.toStdString();
    object["cardNumber"] = prepaidCardDigits(rawCardNumber).toStdString();
    object["expiryMonth"] = expiryMonth;
    object["expiryYear"] = expiryYear;
    object["label"] = label.toStdString();
    object["issuedAt"] = isoUtc(issuedAt);
    return object;
}

PrepaidMultipayNfcPayload PrepaidMultipayNfcPayload::fromJson(const Json& object)
{
    if (textOf(object, "type") != kCardType)
        throw PrepaidMultipayNfcError(Kind::Format, QStringLiteral("نوع بطاقة NFC غير مدعوم."));
    PrepaidMultipayNfcPayload payload;
    payload.rawCardNumber = prepaidCardDigits(textOf(object, "cardNumber"));
    payload.expiryMonth = wholeNumberOf(object, "expiryMonth");
    payload.expiryYear = wholeNumberOf(object, "expiryYear");
    payload.label = textOf(object, "label");
    payload.issuedAt = timeOrEpoch(object, "issuedAt");
    return payload;
}

// ---- Payment authorization ----

Json PrepaidMultipayNfcPaymentAuthorization::toJson() const
{
    Json object = Json::object();
    object["version"] = 1;
    object["type"] = kPaymentType.toStdString();
    object["signedPayload"] = signedPayload.toStdString();
    object["signature"] = signature.toStdString();
    return object;
}

PrepaidMultipayNfcPaymentAuthorization PrepaidMultipayNfcPaymentAuthorization::fromJson(const Json& object)
{
    if (textOf(object, "type") != kPaymentType)
        throw PrepaidMultipayNfcError(Kind::Format, QStringLiteral("نوع إذن NFC غير مدعوم."));
    PrepaidMultipayNfcPaymentAuthorization authorization;
    authorization.signedPayload = textOf(object, "signedPayload");
    const std::optional<Json> parsed = json::parse(authorization.signedPayload.toStdString());
    if (!parsed)
        throw PrepaidMultipayNfcError(Kind::Format, QStringLiteral("بيانات إذن الدفع بدون تلامس غير صالحة."));
    const Json payload = parsed->is_object() ? *parsed : Json::object();
    authorization.signature = textOf(object, "signature");
    authorization.expiresAt = timeOrEpoch(payload, "expiresAt");
    const Json* amount = json::find(payload, "amount");
    const std::string amountText = json::hasValue(amount) ? json::text(*amount) : std::string("0");
    authorization.amount = json::parseDouble(amountText).value_or(0);
    return authorization;
}

// ---- Messages ----

PrepaidMultipayNfcReadResult PrepaidMultipayNfcService::readResultFromMessage(const NdefMessage& message)
{
    for (const NdefRecord& record : message.records) {
        if (record.typeNameFormat != NdefRecord::Media)
            continue;
        // Exact and case-sensitive: a type with parameters or in other letters is someone else's.
        const QString type = QString::fromUtf8(record.type);
        const bool card = type == cardMimeType;
        if (!card && type != paymentMimeType)
            continue;
        const Json object = decodePayload(record.payload);
        if (!object.is_object())
            continue;
        PrepaidMultipayNfcReadResult result;
        if (card) {
            result.kind = PrepaidMultipayNfcReadResult::Kind::Card;
            result.card = PrepaidMultipayNfcPayload::fromJson(object);
        } else {
            result.kind = PrepaidMultipayNfcReadResult::Kind::Payment;
            result.payment = PrepaidMultipayNfcPaymentAuthorization::fromJson(object);
        }
        return result;
    }
    throw PrepaidMultipayNfcError(Kind::Format, kForeignRecord);
}

NdefMessage PrepaidMultipayNfcService::messageFromPayload(const PrepaidMultipayNfcPayload& payload)
{
    NdefRecord record;
    record.typeNameFormat = NdefRecord::Media;
    record.type = cardMimeType.toLatin1();
    record.payload = json::compactBytes(payload.toJson());
    return NdefMessage{{record}};
}

// ---- Sessions ----

QCoro::Task<bool> PrepaidMultipayNfcService::isAvailable()
{
    try {
        const platform::NfcAvailability state = co_await platform::Platform::nfc().availability();
        co_return state == platform::NfcAvailability::Enabled;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> PrepaidMultipayNfcService::ensureAvailable()
{
    const bool available = co_await isAvailable();
    if (!available)
        throw PrepaidMultipayNfcError(Kind::Error, kUnavailable);
}

QCoro::Task<PrepaidMultipayNfcReadResult> PrepaidMultipayNfcService::readAny()
{
    co_await ensureAvailable();
    auto slot = std::make_shared<SessionSlot>();
    // Built apart from the co_await (g++ 12 frees a capture of a lambda in an awaited expression twice).
    std::function<void(std::shared_ptr<NfcTag>)> onTag = [slot](std::shared_ptr<NfcTag> tag) {
        if (!slot->settled.fired())
            readDiscoveredTag(slot, std::move(tag));
    };
    co_await platform::Platform::nfc().startSession(std::move(onTag));
    PrepaidMultipayNfcReadResult result = co_await awaitSession(slot);
    co_return result;
}

QCoro::Task<void> PrepaidMultipayNfcService::writeCard(PrepaidMultipayNfcPayload payload)
{
    co_await ensureAvailable();
    auto slot = std::make_shared<SessionSlot>();
    std::function<void(std::shared_ptr<NfcTag>)> onTag = [slot, payload](std::shared_ptr<NfcTag> tag) {
        if (!slot->settled.fired())
            writeDiscoveredTag(slot, std::move(tag), payload);
    };
    co_await platform::Platform::nfc().startSession(std::move(onTag));
    co_await awaitSession(slot);
}

QCoro::Task<void> PrepaidMultipayNfcService::publishHcePaymentAuthorization(PrepaidMultipayNfcPaymentAuthorization)
{
    throw PrepaidMultipayNfcError(Kind::Error, kNoEmulation);
    co_return;
}

} // namespace pelvora
