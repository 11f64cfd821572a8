#pragma once

#include "app/base/iso_time.h"
#include "app/base/crypto.h"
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

// A card's Ed25519 key pair on this device: base64 (standard, padded) of the 32-byte private key
// (the RFC 8032 seed) and of the 32-byte public key.
struct PrepaidSigningKeyPair {
    QString privateKey;
    QString publicKey;
};

// What this device keeps once the service has accepted it for a card.
struct PrepaidPaymentBinding {
    QString cardRef;
    QString deviceId;
    qint64 lastSequence = 0;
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

    // ---- Signing keys, binding and signed authorizations ----
    static inline const QString noBindingMessage =
        QStringLiteral("يجب تجهيز الجهاز للدفع بدون تلامس مرة واحدة أثناء الاتصال بالإنترنت.");
    static constexpr std::chrono::seconds offlineAuthorizationLifetime{60};

    static QString privateKeyKey(const QString& cardId);
    static QString publicKeyKey(const QString& cardId);
    static QString bindingKey(const QString& cardId);

    // The stored pair when both halves are there; otherwise a new pair, stored and given. Calls
    // for one card that overlap share one generation, so the stored halves always match.
    static QCoro::Task<PrepaidSigningKeyPair> getOrCreateSigningKeyPair(QString cardId);
    // Private key, public key, then the binding.
    static QCoro::Task<void> deleteSigningKeyPair(QString cardId);
    // Writes nothing when the trimmed card id, device id or card reference is empty; the stored
    // sequence never goes down.
    static QCoro::Task<void> savePaymentBinding(QString cardId, QString cardRef, QString deviceId, qint64 sequence);
    // None for an absent or unreadable entry; storage failures reach the caller.
    static QCoro::Task<std::optional<PrepaidPaymentBinding>> paymentBinding(QString cardId);
    static QCoro::Task<void> rememberPaymentSequence(QString cardId, qint64 sequence);
    // Signs the canonical compact text of `payload`, which then travels unchanged.
    static QCoro::Task<PrepaidMultipayNfcPaymentAuthorization> signAuthorization(Json payload, QString cardId);
    // Built on the device from the binding, valid for a minute; takes the next sequence number.
    static QCoro::Task<PrepaidMultipayNfcPaymentAuthorization> buildOfflinePaymentAuthorization(QString appVersion,
                                                                                                QString cardId,
                                                                                                double amount);

    // Keys sorted by UTF-16 code unit, nested objects too; objects inside arrays keep their order.
    static Json canonicalize(const Json& object);
    // 32 lower-case hexadecimal digits from 16 secure random bytes.
    static QString randomHex();

    // The first media record of either type holding a JSON object, decoded.
    static PrepaidMultipayNfcReadResult readResultFromMessage(const platform::NdefMessage& message);
    // One media record with the card type, an empty id and the compact JSON as payload.
    static platform::NdefMessage messageFromPayload(const PrepaidMultipayNfcPayload& payload);

private:
    static QCoro::Task<void> ensureAvailable();
    static QCoro::Task<PrepaidSigningKeyPair> readOrCreateKeyPair(QString cardId);
    static QCoro::Task<crypto::Ed25519KeyPair> keyPairForCard(QString cardId);
};

} // namespace pelvora
