#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/platform/nfc.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace pelvora {

// A failure of a contactless read or write that this application raises itself; its text is
// the finished Arabic message. Failures of the NFC facility pass as platform::NfcError.
class PrepaidMultipayNfcError : public std::runtime_error {
public:
    enum class Kind { Error, Timeout, Format, Type };
    PrepaidMultipayNfcError(Kind kind, const QString& message);
    Kind kind() const noexcept { return kindValue; }

private:
    Kind kindValue;
};

// A card number as every prepaid reader keeps it: its ASCII digits alone.
QString prepaidCardDigits(const QString& text);

// The card data written to a tag. It never holds the card's three-digit code.
struct PrepaidMultipayNfcPayload {
    QString rawCardNumber;
    int expiryMonth = 0;
    int expiryYear = 0;
    QString label;
    TimePoint issuedAt{};

    // From a card record as the prepaid cards screen holds it; issued now. The masked
    // `cardNumber` is never used.
    static PrepaidMultipayNfcPayload fromCard(const Json& record);
    // {version, type, cardNumber (digits only), expiryMonth, expiryYear, label, issuedAt}.
    Json toJson() const;
    // Throws PrepaidMultipayNfcError (Format for another type, Type for a non-number month or year).
    static PrepaidMultipayNfcPayload fromJson(const Json& object);
};

// A signed contactless payment. Expiry and amount come from the signed text, for display and
// the merchant's expiry check; they never travel on their own.
struct PrepaidMultipayNfcPaymentAuthorization {
    QString signedPayload;
    QString signature;
    // The start of 1970 when the payload has no readable expiry: already expired.
    TimePoint expiresAt{};
    double amount = 0;

    // {version, type, signedPayload, signature}.
    Json toJson() const;
    static PrepaidMultipayNfcPaymentAuthorization fromJson(const Json& object);
};

struct PrepaidMultipayNfcReadResult {
    enum class Kind { Card, Payment };
    Kind kind = Kind::Card;
    PrepaidMultipayNfcPayload card;
    PrepaidMultipayNfcPaymentAuthorization payment;
};

// The one place that touches NFC: the payloads on tags, reading, writing and availability.
// Stateless; each read or write runs its own polling session, ended by the first outcome.
class PrepaidMultipayNfcService {
public:
    static inline const QString cardMimeType = QStringLiteral("application/vnd.pelvora.prepaid-multipay-card+json");
    static inline const QString paymentMimeType =
        QStringLiteral("application/vnd.pelvora.prepaid-multipay-nfc-payment+json");
    static constexpr std::chrono::seconds sessionLimit{30};

    // True only when the facility reports itself enabled; never throws.
    static QCoro::Task<bool> isAvailable();
    static QCoro::Task<PrepaidMultipayNfcReadResult> readAny();
    static QCoro::Task<void> writeCard(PrepaidMultipayNfcPayload payload);
    // This desktop has no card emulation: fails at once.
    static QCoro::Task<void> publishHcePaymentAuthorization(PrepaidMultipayNfcPaymentAuthorization authorization);

    // The first media record of either type holding a JSON object, decoded.
    static PrepaidMultipayNfcReadResult readResultFromMessage(const platform::NdefMessage& message);
    // One media record with the card type, an empty id and the compact JSON as payload.
    static platform::NdefMessage messageFromPayload(const PrepaidMultipayNfcPayload& payload);

private:
    static QCoro::Task<void> ensureAvailable();
};

} // namespace pelvora
