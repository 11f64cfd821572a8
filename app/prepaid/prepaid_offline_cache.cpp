/*
 * Saves and reads back one JSON record per user in the platform's secure storage. Both directions
 * derive the storage key from the trimmed user id through keyForUser, and the record repeats that
 * id so load can compare it with the one asking. load checks the record in steps and gives a
 * snapshot only when every step passes.
 */
#include "app/prepaid/prepaid_offline_cache.h"

#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/platform/platform.h"

namespace pelvora {

namespace {

// A missing key or a value of another type, such as 1 or "true", counts as false, so a damaged
// record grants no right.
bool isTrue(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Every element an object; anything else makes the record unreadable.
std::optional<QList<Json>> objectsOf(const Json& object, const char* key)
{
    QList<Json> list;
    const Json* value = json::find(object, key);
    // An absent list is an empty one, not an error; load then accepts it for payments but not for
    // cards.
    if (!json::hasValue(value))
        return list;
    if (!value->is_array())
        return std::nullopt;
    for (const Json& element : *value) {
        if (!element.is_object())
            return std::nullopt;
        list.append(element);
    }
    return list;
}

} // namespace

std::optional<QString> PrepaidMultipayOfflineCacheService::keyForUser(const QString& userId)
{
    const QString trimmed = userId.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Base64url turns any id into plain key characters: "42" and " 42 " both end the key with
    // ":NDI".
    return legacyKey + QLatin1Char(':')
           + QString::fromLatin1(crypto::base64UrlEncode(trimmed.toUtf8(), crypto::Base64Padding::Without));
}

QCoro::Task<void> PrepaidMultipayOfflineCacheService::save(QString userId, QList<Json> cards, QList<Json> payments,
                                                           bool nfcEnabled, bool canAcceptPrepaidPayments,
                                                           bool canUsePrepaidNfc)
{
    const std::optional<QString> key = keyForUser(userId);
    if (!key || cards.isEmpty())
        co_return;
    Json record = Json::object();
    record["ownerUserId"] = userId.trimmed().toStdString();
    record["cachedAt"] = isoUtc(Clock::now());
    record["cards"] = Json::array();
    for (const Json& card : cards)
        record["cards"].push_back(card);
    record["payments"] = Json::array();
    // Keeps the first 20 in the order given, so the caller's order decides which payments survive;
    // a shorter list is stored whole.
    for (const Json& payment : payments.mid(0, storedPayments))
        record["payments"].push_back(payment);
    record["nfcEnabled"] = nfcEnabled;
    record["canUsePrepaidCards"] = true;
    record["canAcceptPrepaidPayments"] = canAcceptPrepaidPayments;
    record["canUsePrepaidNfc"] = canUsePrepaidNfc;
    co_await platform::Platform::secureStorage().write(*key, QString::fromStdString(json::compact(record)));
}

// The id is taken by value because it is read again after two awaits.
QCoro::Task<std::optional<PrepaidOfflineSnapshot>> PrepaidMultipayOfflineCacheService::load(QString userId)
{
    const std::optional<QString> key = keyForUser(userId);
    if (!key)
        co_return std::nullopt;
    platform::SecureStorage& storage = platform::Platform::secureStorage();
    // Cannot hit this user's own record, whose key always has a colon and at least one character
    // more.
    co_await storage.remove(legacyKey);
    const std::optional<QString> stored = co_await storage.read(*key);
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    const std::optional<Json> parsed = json::parse(stored->toStdString());
    if (!parsed || !parsed->is_object())
        co_return std::nullopt;
    // A record without an owner reads as an empty id and is refused, since keyForUser has already
    // turned blank ids away.
    if (json::qtext(json::find(*parsed, "ownerUserId")).value_or(QString()).trimmed() != userId.trimmed())
        co_return std::nullopt;
    std::optional<QList<Json>> cards = objectsOf(*parsed, "cards");
    std::optional<QList<Json>> payments = objectsOf(*parsed, "payments");
    // Malformed payments discard good cards too.
    if (!cards || cards->isEmpty() || !payments)
        co_return std::nullopt;
    PrepaidOfflineSnapshot snapshot;
    snapshot.cards = std::move(*cards);
    snapshot.payments = std::move(*payments);
    snapshot.nfcEnabled = isTrue(*parsed, "nfcEnabled");
    snapshot.canUsePrepaidCards = isTrue(*parsed, "canUsePrepaidCards");
    snapshot.canAcceptPrepaidPayments = isTrue(*parsed, "canAcceptPrepaidPayments");
    snapshot.canUsePrepaidNfc = isTrue(*parsed, "canUsePrepaidNfc");
    if (const Json* cachedAt = json::find(*parsed, "cachedAt"); json::hasValue(cachedAt))
        snapshot.cachedAt = json::qtext(*cachedAt);
    co_return snapshot;
}

} // namespace pelvora
