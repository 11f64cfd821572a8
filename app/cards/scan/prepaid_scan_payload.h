#pragma once

#include "app/base/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelvora {

// A prepaid multipay card as it reached the scan screen: a QR of JSON (or of its base64), a
// link carrying the data, a pipe-separated line, the JSON of an NFC card record, or the printed
// number. Every reader here is pure and never throws: a text in no known form gives none.
struct PrepaidMultipayScanPayload {
    // Digits only.
    QString cardNumber;
    std::optional<int> expiryMonth;
    std::optional<int> expiryYear;
    // 0: none was given, the amount is asked for.
    double amount = 0;
    QString label;

    // "**** **** **** " and the last four digits; a shorter number as it is.
    QString maskedCardNumber() const;
    // "05/27" when month and year are both known, else empty.
    QString expiryLabel() const;
    PrepaidMultipayScanPayload withAmount(double value) const;

    // The fields by their synonyms; always a record, possibly with an empty number.
    static PrepaidMultipayScanPayload fromMap(const Json& map);

    // Scanned, typed or NFC text in any of the forms.
    static std::optional<PrepaidMultipayScanPayload> tryParse(const QString& text);
    // The text, then the payload-carrying link parameters, then the link itself as JSON.
    static QStringList candidates(const QString& trimmed);
    static std::optional<PrepaidMultipayScanPayload> tryParseJson(const QString& text);
    // base64 or base64url, padded or not, decoded as strict UTF-8.
    static std::optional<QString> tryDecodeBase64Text(const QString& text);
    // A map with an accepted type or a card-number key, and a number.
    static std::optional<PrepaidMultipayScanPayload> fromQualifyingMap(const Json& map);
    static std::optional<PrepaidMultipayScanPayload> tryParseDelimited(const QString& text);
    // Exactly 16 digits in the text, beginning "90".
    static std::optional<PrepaidMultipayScanPayload> tryParsePlainCardNumber(const QString& text);

    friend bool operator==(const PrepaidMultipayScanPayload&, const PrepaidMultipayScanPayload&) = default;
};

// What the approval dialog gives back, trimmed.
struct PrepaidPaymentSubmission {
    double amount = 0;
    QString code;
    QString expiryMonth;
    QString expiryYear;
};

// The checks of a submission before anything is sent, in their order; none when it may go.
enum class PrepaidSubmissionProblem { MissingAmount, BadCode, BadExpiry };
std::optional<PrepaidSubmissionProblem> checkPrepaidSubmission(const PrepaidPaymentSubmission& submission);

// The month as at least two digits and the year modulo 100 as two ("05", "29"); empty when unknown.
QString prepaidExpiryMonthText(const PrepaidMultipayScanPayload& payload);
QString prepaidExpiryYearText(const PrepaidMultipayScanPayload& payload);

// "scan-prepaid:" + microseconds since 1970 (UTC, now) + ":" + the screen's own number: new for
// every request, so the service de-duplicates only repeated deliveries of one request. `lastMicros`
// is the screen's last stamp: two requests within one microsecond (or under a held clock) still
// get different keys.
QString newPrepaidPaymentKey(std::uint64_t screenNumber, std::int64_t& lastMicros);

} // namespace pelvora
