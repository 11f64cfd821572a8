#include "app/cards/scan/prepaid_multipay_nfc.h"

#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/number_text.h"
#include "app/platform/platform.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace pelvora {

namespace {

const QString kOfflinePaymentType = QStringLiteral("prepaid_multipay_nfc_payment");

QString storedText(const std::optional<QString>& value) { return value.value_or(QString()); }

QByteArray decodeKey(const QString& text, const char* which)
{
    std::optional<QByteArray> bytes = crypto::base64Decode(text.toLatin1());
    if (!bytes)
        throw CryptoError(std::string("the stored ") + which + " key of the card is not base64");
    return std::move(*bytes);
}

// One generation per card at a time: a second caller joins the first rather than writing a
// pair of its own beside it.
QHash<QString, std::shared_ptr<SharedInFlight<PrepaidSigningKeyPair>>>& keyCalls()
{
    static QHash<QString, std::shared_ptr<SharedInFlight<PrepaidSigningKeyPair>>> calls;
    return calls;
}

} // namespace

QString PrepaidMultipayNfcService::privateKeyKey(const QString& cardId)
{
    return QStringLiteral("prepaid_multipay_nfc_private_") + cardId;
}

QString PrepaidMultipayNfcService::publicKeyKey(const QString& cardId)
{
    return QStringLiteral("prepaid_multipay_nfc_public_") + cardId;
}

QString PrepaidMultipayNfcService::bindingKey(const QString& cardId)
{
    return QStringLiteral("prepaid_multipay_nfc_binding_") + cardId;
}

// ---- Keys ----

QCoro::Task<PrepaidSigningKeyPair> PrepaidMultipayNfcService::readOrCreateKeyPair(QString cardId)
{
    platform::SecureStorage& storage = platform::Platform::secureStorage();
    const QString privateKey = storedText(co_await storage.read(privateKeyKey(cardId)));
    const QString publicKey = storedText(co_await storage.read(publicKeyKey(cardId)));
    if (!privateKey.isEmpty() && !publicKey.isEmpty())
        co_return PrepaidSigningKeyPair{privateKey, publicKey};
    const crypto::Ed25519KeyPair generated = crypto::ed25519GenerateKeyPair();
    PrepaidSigningKeyPair pair{QString::fromLatin1(crypto::base64Encode(generated.privateKey)),
                               QString::fromLatin1(crypto::base64Encode(generated.publicKey))};
    co_await storage.write(privateKeyKey(cardId), pair.privateKey);
    co_await storage.write(publicKeyKey(cardId), pair.publicKey);
    co_return pair;
}

QCoro::Task<PrepaidSigningKeyPair> PrepaidMultipayNfcService::getOrCreateSigningKeyPair(QString cardId)
{
    std::shared_ptr<SharedInFlight<PrepaidSigningKeyPair>>& call = keyCalls()[cardId];
    if (!call)
        call = std::make_shared<SharedInFlight<PrepaidSigningKeyPair>>();
    // The map entry may be replaced meanwhile; this caller keeps its own.
    const std::shared_ptr<SharedInFlight<PrepaidSigningKeyPair>> shared = call;
    PrepaidSigningKeyPair pair = co_await shared->run(&PrepaidMultipayNfcService::readOrCreateKeyPair, cardId);
    co_return pair;
}

QCoro::Task<crypto::Ed25519KeyPair> PrepaidMultipayNfcService::keyPairForCard(QString cardId)
{
    const PrepaidSigningKeyPair pair = co_await getOrCreateSigningKeyPair(cardId);
    co_return crypto::Ed25519KeyPair{decodeKey(pair.privateKey, "private"), decodeKey(pair.publicKey, "public")};
}

QCoro::Task<void> PrepaidMultipayNfcService::deleteSigningKeyPair(QString cardId)
{
    platform::SecureStorage& storage = platform::Platform::secureStorage();
    co_await storage.remove(privateKeyKey(cardId));
    co_await storage.remove(publicKeyKey(cardId));
    co_await storage.remove(bindingKey(cardId));
}

// ---- Binding ----

QCoro::Task<std::optional<PrepaidPaymentBinding>> PrepaidMultipayNfcService::paymentBinding(QString cardId)
{
    const std::optional<QString> stored = co_await platform::Platform::secureStorage().read(bindingKey(cardId.trimmed()));
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    const std::optional<Json> parsed = json::parse(stored->toStdString());
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    PrepaidPaymentBinding binding;
    binding.cardRef = json::qtext(json::find(*parsed, "cardRef")).value_or(QString()).trimmed();
    binding.deviceId = json::qtext(json::find(*parsed, "deviceId")).value_or(QString()).trimmed();
    if (binding.cardRef.isEmpty() || binding.deviceId.isEmpty())
        co_return std::nullopt;
    const Json* sequence = json::find(*parsed, "lastSequence");
    if (json::hasValue(sequence)) {
        if (!sequence->is_number())
            co_return std::nullopt;
        binding.lastSequence = qint64(sequence->get<double>());
    }
    co_return binding;
}

QCoro::Task<void> PrepaidMultipayNfcService::savePaymentBinding(QString cardId, QString cardRef, QString deviceId,
                                                                qint64 sequence)
{
    cardId = cardId.trimmed();
    cardRef = cardRef.trimmed();
    deviceId = deviceId.trimmed();
    if (cardId.isEmpty() || cardRef.isEmpty() || deviceId.isEmpty())
        co_return;
    const std::optional<PrepaidPaymentBinding> current = co_await paymentBinding(cardId);
    Json record = Json::object();
    record["deviceId"] = deviceId.toStdString();
    record["cardRef"] = cardRef.toStdString();
    record["lastSequence"] = std::max(sequence, current ? current->lastSequence : 0);
    record["updatedAt"] = isoUtc(Clock::now());
    co_await platform::Platform::secureStorage().write(bindingKey(cardId), QString::fromStdString(json::compact(record)));
}

QCoro::Task<void> PrepaidMultipayNfcService::rememberPaymentSequence(QString cardId, qint64 sequence)
{
    const std::optional<PrepaidPaymentBinding> current = co_await paymentBinding(cardId);
    if (!current || sequence <= current->lastSequence)
        co_return;
    co_await savePaymentBinding(cardId, current->cardRef, current->deviceId, sequence);
}

// ---- Signing ----

Json PrepaidMultipayNfcService::canonicalize(const Json& object)
{
    if (!object.is_object())
        return object;
    std::vector<std::pair<QString, const Json::object_t::value_type*>> members;
    for (const auto& member : object.get_ref<const Json::object_t&>())
        members.emplace_back(QString::fromStdString(member.first), &member);
    // QString compares UTF-16 code units, the order the service sorts by.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json sorted = Json::object();
    for (const auto& [name, member] : members)
        sorted[member->first] = member->second.is_object() ? canonicalize(member->second) : member->second;
    return sorted;
}

QString PrepaidMultipayNfcService::randomHex()
{
    return QString::fromLatin1(crypto::randomBytes(16).toHex());
}

QCoro::Task<PrepaidMultipayNfcPaymentAuthorization> PrepaidMultipayNfcService::signAuthorization(Json payload,
                                                                                                 QString cardId)
{
    const crypto::Ed25519KeyPair keys = co_await keyPairForCard(cardId);
    const std::string text = json::compact(canonicalize(payload.is_object() ? payload : Json::object()));
    const QByteArray signature = crypto::ed25519Sign(keys.privateKey, QByteArrayView(text.data(), qsizetype(text.size())));

    PrepaidMultipayNfcPaymentAuthorization authorization;
    authorization.signedPayload = QString::fromStdString(text);
    authorization.signature = QString::fromLatin1(crypto::base64Encode(signature));
    const Json signedBack = json::parse(text).value_or(Json::object());
    const std::optional<DateTime> expiry = parseIso(json::qtext(json::find(signedBack, "expiresAt")).value_or(QString()));
    authorization.expiresAt = expiry ? expiry->time : Clock::now();
    const Json* amount = json::find(signedBack, "amount");
    const std::string amountText = json::hasValue(amount) ? json::text(*amount) : std::string("0");
    authorization.amount = json::parseDouble(amountText).value_or(0);
    co_return authorization;
}

QCoro::Task<PrepaidMultipayNfcPaymentAuthorization>
PrepaidMultipayNfcService::buildOfflinePaymentAuthorization(QString appVersion, QString cardId, double amount)
{
    const std::optional<PrepaidPaymentBinding> binding = co_await paymentBinding(cardId);
    if (!binding)
        throw std::runtime_error(noBindingMessage.toStdString());
    const qint64 sequence = binding->lastSequence + 1;
    const TimePoint now = Clock::now();
    Json payload = Json::object();
    payload["version"] = 1;
    payload["type"] = kOfflinePaymentType.toStdString();
    payload["cardRef"] = binding->cardRef.toStdString();
    payload["deviceId"] = binding->deviceId.toStdString();
    payload["merchantId"] = "";
    payload["amount"] = fixedDecimals(amount, 2);
    payload["currency"] = "ILS";
    payload["nonce"] = randomHex().toStdString();
    payload["sequence"] = sequence;
    payload["issuedAt"] = isoUtc(now);
    payload["expiresAt"] = isoUtc(now + offlineAuthorizationLifetime);
    payload["appVersion"] = appVersion.trimmed().toStdString();
    payload["offlinePrepared"] = true;
    PrepaidMultipayNfcPaymentAuthorization authorization = co_await signAuthorization(std::move(payload), cardId);
    co_await rememberPaymentSequence(cardId, sequence);
    co_return authorization;
}

} // namespace pelvora
