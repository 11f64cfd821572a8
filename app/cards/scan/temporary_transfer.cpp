/*
 * Turns scanned transfer codes into payload records, and creates signed codes without a server
 * from a pool of slots kept in secure storage under a key per user. mergeSlots() fills the pool,
 * takeNextSlot() removes one slot, signOfflineTransferCode() builds the QR object from it, and
 * offlineTransferRecord() converts that into the same record a scan produces. Merging and taking
 * both read, change and rewrite the pool, so they run through userLock. Plain reads do not take
 * the lock.
 */
#include "app/cards/scan/temporary_transfer.h"

#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/base/number_text.h"
#include "app/platform/platform.h"

#include <QMap>

#include <algorithm>
#include <stdexcept>

namespace pelvora {

namespace {

const QStringList kTransferTypes{QStringLiteral("temporary_transfer_code"), QStringLiteral("pelvera_temp_transfer"),
                                 QStringLiteral("pelvera_temp_transfer_offline")};

// A missing amount counts as 0, but one of the wrong type throws, so a malformed code is not
// mistaken for a zero transfer. tryParse() catches this; a direct caller of fromMap() has to
// handle it.
double amountOf(const Json& map, const char* key)
{
    const Json* value = json::find(map, key);
    if (!value)
        return 0;
    if (!value->is_number())
        throw std::invalid_argument(std::string("Transfer code amount is not a number: ") + key);
    return value->get<double>();
}

QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }

std::optional<TimePoint> timeOf(const Json& map, const char* key)
{
    const std::optional<DateTime> parsed = parseIso(textOf(map, key));
    return parsed ? std::optional<TimePoint>(parsed->time) : std::nullopt;
}

QString storageKey(const QString& userId) { return OfflineTransferCodeService::keyPrefix + userId; }

QString poolText(const QList<Json>& pool)
{
    Json array = Json::array();
    for (const Json& slot : pool)
        array.push_back(slot);
    return QString::fromStdString(json::compact(array));
}

// The pool without its first slot is written before the slot is handed out: any failure stops it.
QCoro::Task<void> storePoolStrictly(QString userId, QList<Json> pool)
{
    if (pool.isEmpty())
        co_await platform::Platform::secureStorage().remove(storageKey(userId));
    else
        co_await platform::Platform::secureStorage().write(storageKey(userId), poolText(pool));
}

} // namespace

// ---- The code record ----

TemporaryTransferPayload TemporaryTransferPayload::fromMap(const Json& map)
{
    TemporaryTransferPayload payload;
    const std::optional<QString> qr = json::qtext(json::find(map, "qrPayload"));
    // Without a qrPayload field, the map itself is taken to be the code and is written out again
    // as compact JSON.
    payload.qrText = qr ? *qr : QString::fromStdString(json::compact(map));
    payload.amount = amountOf(map, "amount");
    payload.feeAmount = amountOf(map, "feeAmount");
    payload.netAmount = amountOf(map, "netAmount");
    // A missing or unreadable expiry becomes 60 seconds from now, so the record always has an end
    // time.
    payload.expiry = timeOf(map, "expiresAt").value_or(Clock::now() + std::chrono::seconds(60));
    payload.senderUsername = textOf(map, "senderUsername");
    payload.senderId = json::qtext(json::find(map, "senderId"));
    return payload;
}

// Returns nothing for text that is not a JSON object, has another type or carries a non-numeric
// amount. Expiry is not checked here, so an expired code still yields a record.
std::optional<TemporaryTransferPayload> TemporaryTransferPayload::tryParse(const QString& scanned)
{
    const std::optional<Json> parsed = json::parse(scanned.toStdString());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // Exact: no trimming, no case folding.
    if (!kTransferTypes.contains(textOf(*parsed, "type")))
        return std::nullopt;
    try {
        return fromMap(*parsed);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

QString transferDateText(TimePoint time, const QString& gap)
{
    const QDateTime local = toQDateTime(DateTime{time, true}).toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-dd")) + gap + local.toString(QStringLiteral("HH:mm"));
}

// Fractions are cut off, so 59.9 seconds left gives 59 and anything under one second gives 0. A
// past expiry also gives 0, never a negative count.
int transferRemainingSeconds(TimePoint expiry, TimePoint now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(expiry - now).count();
    return seconds > 0 ? int(seconds) : 0;
}

// Minutes are not carried into hours: 125 gives 02:05 and 3600 gives 60:00.
QString transferCountdownText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// ---- Offline codes ----

QString offlineTransferSignature(double amount, const QString& expiresAt, const QString& signedAt,
                                 const QString& signingSecret, const QString& slotId, const QString& token)
{
    // The order here differs from the parameter order: slot, token, amount with two decimals,
    // signing time, expiry. An amount of 12.5 for slot s1 and token t1 starts the message with
    // s1|t1|12.50|. Any change to order, separator or rounding produces a different signature.
    const QString message = QStringList{slotId, token, QString::fromStdString(fixedDecimals(amount, 2)), signedAt, expiresAt}
                                .join(QLatin1Char('|'));
    return QString::fromLatin1(crypto::hmacSha256(signingSecret.toUtf8(), message.toUtf8()).toHex());
}

std::optional<Json> signOfflineTransferCode(const Json& slot, double amount, TimePoint signedAt, const Json& sender,
                                            std::optional<QString> source)
{
    const std::optional<TimePoint> expiry = timeOf(slot, "expiresAt");
    const QString id = textOf(slot, "id");
    const QString token = textOf(slot, "publicToken");
    const QString secret = textOf(slot, "signingSecret");
    // An expiry equal to the signing time already counts as expired. A slot lacking its id, token
    // or secret cannot be signed.
    if (!expiry || *expiry <= signedAt || id.isEmpty() || token.isEmpty() || secret.isEmpty())
        return std::nullopt;
    // Each time is formatted once, and the same text goes into both the signature and the QR
    // object. Formatting them separately could make the signed text differ from the one shown.
    const QString signedText = QString::fromStdString(isoUtc(signedAt));
    const QString expiresText = QString::fromStdString(isoUtc(*expiry));
    Json qr = Json::object();
    qr["type"] = "pelvera_temp_transfer_offline";
    qr["version"] = 2;
    qr["slotId"] = id.toStdString();
    qr["token"] = token.toStdString();
    qr["amount"] = amount;
    qr["signedAt"] = signedText.toStdString();
    qr["expiresAt"] = expiresText.toStdString();
    qr["signature"] = offlineTransferSignature(amount, expiresText, signedText, secret, id, token).toStdString();
    const std::optional<QString> senderId = json::qtext(json::find(sender, "id"));
    // senderId is always present, as null when unknown, whereas source is left out entirely when
    // not given.
    qr["senderId"] = senderId ? Json(senderId->toStdString()) : Json(nullptr);
    qr["senderUsername"] = textOf(sender, "username").toStdString();
    if (source)
        qr["source"] = source->toStdString();
    return qr;
}

TemporaryTransferPayload offlineTransferRecord(const Json& qrObject)
{
    Json record = qrObject;
    // The QR text is taken from the untouched argument, so the fee and net fields added to the
    // record do not end up in the code. The fee is 0, which makes the net equal to the amount.
    record["qrPayload"] = json::compact(qrObject);
    record["feeAmount"] = 0;
    record["netAmount"] = qrObject.value("amount", 0.0);
    return TemporaryTransferPayload::fromMap(record);
}

// ---- The slot pool ----

namespace {

// The unexpired pool as stored; a pool that is no JSON list is empty, but a keyring that does not
// answer fails the read: a change never starts from a pool it could not read.
QCoro::Task<QList<Json>> readPool(QString userId)
{
    QList<Json> pool;
    const std::optional<QString> stored = co_await platform::Platform::secureStorage().read(storageKey(userId));
    if (!stored || stored->trimmed().isEmpty())
        co_return pool;
    const std::optional<Json> parsed = json::parse(stored->toStdString());
    if (!parsed || !parsed->is_array())
        co_return pool;
    const TimePoint now = Clock::now();
    for (const Json& element : *parsed) {
        if (!element.is_object())
            continue;
        const std::optional<TimePoint> expiry = timeOf(element, "expiresAt");
        // Slots that have expired, or whose expiry cannot be read, are left out of the result
        // only; storage keeps them until the next write.
        if (expiry && *expiry > now)
            pool.append(element);
    }
    co_return pool;
}

} // namespace

QCoro::Task<QList<Json>> OfflineTransferCodeService::getSlots(QString userId)
{
    QList<Json> pool;
    try {
        pool = co_await readPool(userId);
    } catch (...) {
        // An unreadable pool is an empty one: offline creation then says no codes are ready.
        pool.clear();
    }
    co_return pool;
}

QCoro::Task<void> OfflineTransferCodeService::replaceSlots(QString userId, QList<Json> pool)
{
    try {
        co_await storePoolStrictly(userId, std::move(pool));
    } catch (const platform::SecureStorageError&) {
        // The keyring did not take it; the pool reads as it was.
    }
}

// Runs under userLock through mergeSlots(). Stored slots are visited first, so a duplicate id
// keeps the stored copy: A, B merged with B, C gives A, B, C, with B from the pool. Slots without
// an id are dropped.
QCoro::Task<QList<Json>> OfflineTransferCodeService::mergeNow(QString userId, QList<Json> fetched)
{
    // Read strictly: merging into a pool that could not be read would write the fetched slots over
    // the ones it holds.
    const QList<Json> pooled = co_await readPool(userId);
    QList<Json> merged;
    QSet<QString> ids;
    for (const QList<Json>* source : {&pooled, static_cast<const QList<Json>*>(&fetched)}) {
        for (const Json& slot : *source) {
            const QString id = textOf(slot, "id");
            if (id.isEmpty() || ids.contains(id))
                continue;
            ids.insert(id);
            merged.append(slot);
        }
    }
    // Puts the slot that expires soonest at the front, where takeNow() picks it up. The comparison
    // is on text, which follows time order only while the stamps share one ISO format and time
    // zone.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Json& a, const Json& b) { return textOf(a, "expiresAt") < textOf(b, "expiresAt"); });
    try {
        co_await storePoolStrictly(userId, merged);
    } catch (const platform::SecureStorageError&) {
        // The keyring did not take it: the screens count what the pool holds, never slots it
        // could not keep.
        co_return pooled;
    }
    co_return merged;
}

QCoro::Task<std::optional<Json>> OfflineTransferCodeService::takeNow(QString userId)
{
    // A pool that cannot be read hands out nothing and writes nothing.
    QList<Json> pool = co_await getSlots(userId);
    if (pool.isEmpty())
        co_return std::nullopt;
    Json first = pool.takeFirst();
    // If this write throws, the slot is not returned and the stored pool still lists it. Returning
    // it first could let the same slot be handed out twice.
    co_await storePoolStrictly(userId, std::move(pool));
    co_return first;
}

QCoro::Task<QList<Json>> OfflineTransferCodeService::mergeSlots(QString userId, QList<Json> fetched)
{
    // The captures are copies and are passed on by value, so the work does not depend on this
    // call's own variables.
    std::function<QCoro::Task<QList<Json>>()> action = [userId, fetched] { return mergeNow(userId, fetched); };
    QList<Json> merged = co_await userLock.run<QList<Json>>(userId, std::move(action));
    co_return merged;
}

QCoro::Task<std::optional<Json>> OfflineTransferCodeService::takeNextSlot(QString userId)
{
    std::function<QCoro::Task<std::optional<Json>>()> action = [userId] { return takeNow(userId); };
    std::optional<Json> slot = co_await userLock.run<std::optional<Json>>(userId, std::move(action));
    co_return slot;
}

// An unreadable pool counts as 0. The number is a snapshot taken without the lock, so a later
// takeNextSlot() can still come back empty.
QCoro::Task<int> OfflineTransferCodeService::countAvailableSlots(QString userId)
{
    const QList<Json> pool = co_await getSlots(userId);
    co_return int(pool.size());
}

} // namespace pelvora
