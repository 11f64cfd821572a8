#include "app/cards/scan/prepaid_scan_payload.h"

#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"

#include <QStringDecoder>

#include <algorithm>
#include <QUrl>

#include <initializer_list>
#include <string_view>

namespace pelvora {

namespace {

const QString kPrepaidType = QStringLiteral("prepaid_multipay_card");

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allDigits(const QString& text, int minimum, int maximum)
{
    if (text.size() < minimum || text.size() > maximum)
        return false;
    for (const QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// The first present, non-null value among `keys` that `read` accepts.
template <typename T, typename Read>
std::optional<T> firstOf(const Json& map, std::initializer_list<std::string_view> keys, Read read)
{
    for (const std::string_view key : keys) {
        const Json* value = json::find(map, key);
        if (!json::hasValue(value))
            continue;
        if (std::optional<T> got = read(*value))
            return got;
    }
    return std::nullopt;
}

std::optional<QString> nonBlankText(const Json& value)
{
    const QString text = json::qtext(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<int> integerValue(const Json& value)
{
    const std::optional<std::int64_t> number = json::toInt(value);
    return number ? std::optional<int>(int(*number)) : std::nullopt;
}

std::optional<double> decimalValue(const Json& value)
{
    // A flag is neither a number nor a text that reads as one.
    if (value.is_boolean())
        return std::nullopt;
    return json::toDouble(value);
}

// A query's parameters in order, each name and value decoded ("+" is a space, escapes UTF-8).
QList<QPair<QString, QString>> queryItems(const QUrl& url)
{
    QList<QPair<QString, QString>> items;
    if (!url.hasQuery())
        return items;
    const QByteArray raw = url.query(QUrl::FullyEncoded).toUtf8();
    for (QByteArray item : raw.split('&')) {
        if (item.isEmpty())
            continue;
        item.replace('+', ' ');
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        items.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// The last value of a repeated parameter.
std::optional<QString> queryValue(const QList<QPair<QString, QString>>& items, const QString& name)
{
    std::optional<QString> value;
    for (const auto& item : items)
        if (item.first == name)
            value = item.second;
    return value;
}

} // namespace

// ---- The record ----

QString PrepaidMultipayScanPayload::maskedCardNumber() const
{
    if (cardNumber.size() < 4)
        return cardNumber;
    return QStringLiteral("**** **** **** ") + cardNumber.right(4);
}

QString PrepaidMultipayScanPayload::expiryLabel() const
{
    if (!expiryMonth || !expiryYear)
        return QString();
    return QStringLiteral("%1/%2").arg(*expiryMonth, 2, 10, QLatin1Char('0')).arg(*expiryYear % 100, 2, 10, QLatin1Char('0'));
}

PrepaidMultipayScanPayload PrepaidMultipayScanPayload::withAmount(double value) const
{
    PrepaidMultipayScanPayload copy = *this;
    copy.amount = value;
    return copy;
}

PrepaidMultipayScanPayload PrepaidMultipayScanPayload::fromMap(const Json& map)
{
    PrepaidMultipayScanPayload payload;
    payload.cardNumber = prepaidCardDigits(
        firstOf<QString>(map, {"cardNumber", "card_number", "rawCardNumber", "raw_card_number", "number"}, nonBlankText)
            .value_or(QString()));
    payload.expiryMonth = firstOf<int>(map, {"expiryMonth", "expiry_month", "month"}, integerValue);
    payload.expiryYear = firstOf<int>(map, {"expiryYear", "expiry_year", "year"}, integerValue);
    payload.amount = firstOf<double>(map, {"paymentAmount", "payment_amount", "amount", "value"}, decimalValue).value_or(0);
    payload.label = firstOf<QString>(map, {"label", "name", "title"}, nonBlankText).value_or(QString());
    return payload;
}

// ---- Recognition ----

std::optional<PrepaidMultipayScanPayload> PrepaidMultipayScanPayload::tryParse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QString& candidate : candidates(trimmed)) {
        if (auto payload = tryParseJson(candidate))
            return payload;
        if (const std::optional<QString> decoded = tryDecodeBase64Text(candidate))
            if (auto payload = tryParseJson(*decoded))
                return payload;
    }
    return tryParseDelimited(trimmed);
}

QStringList PrepaidMultipayScanPayload::candidates(const QString& trimmed)
{
    QStringList list{trimmed};
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return list;
    const QList<QPair<QString, QString>> items = queryItems(url);
    for (const char* name : {"payload", "data", "p", "card", "qr", "prepaid"}) {
        const QString value = queryValue(items, QLatin1String(name)).value_or(QString()).trimmed();
        if (!value.isEmpty())
            list.append(value);
    }
    const bool carriesCard = queryValue(items, QStringLiteral("cardNumber")) || queryValue(items, QStringLiteral("card_number"))
        || queryValue(items, QStringLiteral("rawCardNumber"));
    if (carriesCard) {
        Json object = Json::object();
        object["type"] = kPrepaidType.toStdString();
        for (const auto& [name, value] : items)
            object[name.toStdString()] = value.toStdString();
        list.append(QString::fromStdString(json::compact(object)));
    }
    return list;
}

std::optional<PrepaidMultipayScanPayload> PrepaidMultipayScanPayload::tryParseJson(const QString& text)
{
    const std::optional<Json> parsed = json::parse(text.trimmed().toStdString());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return fromQualifyingMap(*parsed);
}

std::optional<QString> PrepaidMultipayScanPayload::tryDecodeBase64Text(const QString& text)
{
    QString normalized = text.trimmed();
    if (normalized.isEmpty() || normalized.contains(QLatin1Char('{')))
        return std::nullopt;
    normalized.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (normalized.size() % 4 != 0)
        normalized.append(QLatin1Char('='));
    const std::optional<QByteArray> bytes = crypto::base64Decode(normalized.toLatin1());
    if (!bytes || normalized.toLatin1() != normalized.toUtf8())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<PrepaidMultipayScanPayload> PrepaidMultipayScanPayload::fromQualifyingMap(const Json& map)
{
    static const QStringList acceptedTypes{kPrepaidType,
                                           QStringLiteral("pelvora_prepaid_multipay_card"),
                                           QStringLiteral("pelvera_prepaid_multipay_card"),
                                           QStringLiteral("prepaid_card"),
                                           QStringLiteral("pelvora_prepaid_card"),
                                           QStringLiteral("pelvera_prepaid_card")};
    const std::optional<QString> type = json::qtext(json::find(map, "type"));
    bool qualifies = type && acceptedTypes.contains(type->trimmed().toLower());
    for (const char* key : {"cardNumber", "card_number", "rawCardNumber", "raw_card_number"})
        qualifies = qualifies || json::find(map, key);
    if (!qualifies)
        return std::nullopt;
    PrepaidMultipayScanPayload payload = fromMap(map);
    if (payload.cardNumber.isEmpty())
        return std::nullopt;
    return payload;
}

std::optional<PrepaidMultipayScanPayload> PrepaidMultipayScanPayload::tryParseDelimited(const QString& text)
{
    static const QStringList acceptedFirst{kPrepaidType, QStringLiteral("pelvora_prepaid_card"),
                                           QStringLiteral("pelvera_prepaid_card"), QStringLiteral("prepaid_card")};
    QStringList parts = text.split(QLatin1Char('|'));
    for (QString& part : parts)
        part = part.trimmed();
    if (parts.size() < 2 || !acceptedFirst.contains(parts[0].toLower()))
        return std::nullopt;
    Json map = Json::object();
    map["type"] = kPrepaidType.toStdString();
    map["cardNumber"] = parts[1].toStdString();
    if (parts.size() >= 3)
        map["expiryMonth"] = parts[2].toStdString();
    if (parts.size() >= 4)
        map["expiryYear"] = parts[3].toStdString();
    if (parts.size() >= 5)
        map["label"] = parts.mid(4).join(QLatin1Char(' ')).toStdString();
    PrepaidMultipayScanPayload payload = fromMap(map);
    if (payload.cardNumber.isEmpty())
        return std::nullopt;
    return payload;
}

std::optional<PrepaidMultipayScanPayload> PrepaidMultipayScanPayload::tryParsePlainCardNumber(const QString& text)
{
    const QString digits = prepaidCardDigits(text);
    if (digits.size() != 16 || !digits.startsWith(QLatin1String("90")))
        return std::nullopt;
    return fromMap(Json{{"type", kPrepaidType.toStdString()}, {"cardNumber", digits.toStdString()}});
}

// ---- The payment ----

std::optional<PrepaidSubmissionProblem> checkPrepaidSubmission(const PrepaidPaymentSubmission& submission)
{
    if (!(submission.amount > 0))
        return PrepaidSubmissionProblem::MissingAmount;
    if (!allDigits(submission.code, 3, 3))
        return PrepaidSubmissionProblem::BadCode;
    const bool noExpiry = submission.expiryMonth.isEmpty() && submission.expiryYear.isEmpty();
    if (!noExpiry && !(allDigits(submission.expiryMonth, 1, 2) && allDigits(submission.expiryYear, 2, 4)))
        return PrepaidSubmissionProblem::BadExpiry;
    return std::nullopt;
}

QString prepaidExpiryMonthText(const PrepaidMultipayScanPayload& payload)
{
    return payload.expiryMonth ? QStringLiteral("%1").arg(*payload.expiryMonth, 2, 10, QLatin1Char('0')) : QString();
}

QString prepaidExpiryYearText(const PrepaidMultipayScanPayload& payload)
{
    return payload.expiryYear ? QStringLiteral("%1").arg(*payload.expiryYear % 100, 2, 10, QLatin1Char('0')) : QString();
}

QString newPrepaidPaymentKey(std::uint64_t screenNumber, std::int64_t& lastMicros)
{
    const std::int64_t micros = std::max<std::int64_t>(Clock::now().time_since_epoch().count(), lastMicros + 1);
    lastMicros = micros;
    return QStringLiteral("scan-prepaid:%1:%2").arg(micros).arg(screenNumber);
}

} // namespace pelvora
