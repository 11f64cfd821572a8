#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"

#include "app/base/crypto.h"
#include "app/platform/platform.h"

#include <stdexcept>

namespace pelvora {

namespace {

const QString kUnscoped = QStringLiteral("unscoped");

QString compactText(const QList<Json>& entries)
{
    Json array = Json::array();
    for (const Json& entry : entries)
        array.push_back(entry);
    return QString::fromStdString(json::compact(array));
}

} // namespace

QString PrepaidMultipayNfcQueueService::queueKey(const QString& scope)
{
    const QString trimmed = scope.trimmed();
    if (trimmed.isEmpty())
        return keyPrefix + kUnscoped;
    return keyPrefix + QString::fromLatin1(crypto::base64UrlEncode(trimmed.toUtf8(), crypto::Base64Padding::Without));
}

QString PrepaidMultipayNfcQueueService::lockKey(const QString& scope)
{
    const QString trimmed = scope.trimmed();
    return trimmed.isEmpty() ? kUnscoped : trimmed;
}

QList<Json> PrepaidMultipayNfcQueueService::decode(const QString& text)
{
    QList<Json> entries;
    const std::optional<Json> parsed = json::parse(text.toStdString());
    if (!parsed || !parsed->is_array())
        return entries;
    for (const Json& element : *parsed)
        if (element.is_object())
            entries.append(element);
    return entries;
}

QCoro::Task<QList<Json>> PrepaidMultipayNfcQueueService::readUnlocked(QString scope)
{
    const QString key = queueKey(scope);
    const std::optional<QString> stored = co_await platform::Platform::secureStorage().read(key);
    if (stored)
        co_return decode(*stored);

    platform::Preferences& preferences = platform::Platform::preferences();
    const QString trimmed = scope.trimmed();
    std::optional<QString> legacy;
    if (!trimmed.isEmpty() && preferences.contains(legacyKey + QLatin1Char('_') + trimmed))
        legacy = legacyKey + QLatin1Char('_') + trimmed;
    else if (preferences.contains(legacyKey))
        legacy = legacyKey;
    if (!legacy)
        co_return QList<Json>();

    const std::optional<QString> text = preferences.getString(*legacy);
    if (!text) {
        // Present, but not a string: nothing to move, and nothing is removed.
        throw std::runtime_error("The legacy contactless payment queue is not a string");
    }
    if (text->trimmed().isEmpty()) {
        preferences.remove(*legacy);
        co_return QList<Json>();
    }
    const QList<Json> entries = decode(*text);
    // Written first: the legacy copy goes only once secure storage holds the queue.
    co_await platform::Platform::secureStorage().write(key, compactText(entries));
    preferences.remove(*legacy);
    co_return entries;
}

QCoro::Task<void> PrepaidMultipayNfcQueueService::write(QString scope, QList<Json> entries)
{
    if (entries.isEmpty())
        co_await platform::Platform::secureStorage().remove(queueKey(scope));
    else
        co_await platform::Platform::secureStorage().write(queueKey(scope), compactText(entries));
}

QCoro::Task<void> PrepaidMultipayNfcQueueService::enqueueNow(QString scope, Json entry)
{
    QList<Json> entries = co_await readUnlocked(scope);
    entries.append(std::move(entry));
    co_await write(scope, std::move(entries));
}

QCoro::Task<void> PrepaidMultipayNfcQueueService::removeNow(QString scope, QSet<QString> keys)
{
    const QList<Json> entries = co_await readUnlocked(scope);
    QList<Json> kept;
    for (const Json& entry : entries) {
        const std::optional<QString> key = json::qtext(json::find(entry, "idempotencyKey"));
        if (!key || !keys.contains(*key))
            kept.append(entry);
    }
    if (kept.size() < entries.size())
        co_await write(scope, std::move(kept));
}

QCoro::Task<void> PrepaidMultipayNfcQueueService::enqueue(QString scope, Json entry)
{
    std::function<QCoro::Task<void>()> action = [scope, entry] { return enqueueNow(scope, entry); };
    co_await tails.run<void>(lockKey(scope), std::move(action));
}

QCoro::Task<QList<Json>> PrepaidMultipayNfcQueueService::getPending(QString scope)
{
    std::function<QCoro::Task<QList<Json>>()> action = [scope] { return readUnlocked(scope); };
    QList<Json> entries = co_await tails.run<QList<Json>>(lockKey(scope), std::move(action));
    co_return entries;
}

QCoro::Task<void> PrepaidMultipayNfcQueueService::removeSynced(QString scope, QSet<QString> keys)
{
    if (keys.isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> action = [scope, keys] { return removeNow(scope, keys); };
    co_await tails.run<void>(lockKey(scope), std::move(action));
}

} // namespace pelvora
