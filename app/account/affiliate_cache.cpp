/*
 * Keeps one dashboard copy per user id in secure storage, under a key that store() and load() both
 * get from keyFor(). load() also looks in the preferences when secure storage holds nothing, and
 * moves what it finds there.
 */
#include "app/account/affiliate_cache.h"

#include "app/platform/platform.h"

#include <exception>

namespace pelvora {

std::optional<QString> AffiliateCache::keyFor(const std::optional<Json>& user)
{
    if (!user || !user->is_object())
        return std::nullopt;
    // Surrounding spaces do not make a different user: " 42 " and "42" both give
    // "affiliate_center_cache_42".
    const QString id = json::qtext(json::find(*user, "id")).value_or(QString()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return keyPrefix + id;
}

QCoro::Task<void> AffiliateCache::store(std::optional<Json> user, Json dashboard)
{
    const std::optional<QString> key = keyFor(user);
    if (!key || !dashboard.is_object() || dashboard.empty())
        co_return;
    co_await platform::Platform::secureStorage().write(*key, QString::fromStdString(json::compact(dashboard)));
}

QCoro::Task<std::optional<Json>> AffiliateCache::load(std::optional<Json> user)
{
    const std::optional<QString> key = keyFor(user);
    if (!key)
        co_return std::nullopt;
    platform::Preferences& preferences = platform::Platform::preferences();
    std::optional<QString> value;
    try {
        value = co_await platform::Platform::secureStorage().read(*key);
    } catch (const std::exception&) {
        preferences.remove(*key);
        co_return std::nullopt;
    }
    // Secure storage wins; the preferences are consulted only when it has no text. Their copy is
    // removed whether the write succeeds or throws, so a move is tried once.
    if (!value || value->trimmed().isEmpty()) {
        const QString legacy = preferences.getString(*key).value_or(QString());
        if (!legacy.trimmed().isEmpty()) {
            try {
                co_await platform::Platform::secureStorage().write(*key, legacy);
            } catch (const std::exception&) {
                preferences.remove(*key);
                co_return std::nullopt;
            }
            preferences.remove(*key);
            value = legacy;
        }
    }
    if (!value || value->trimmed().isEmpty())
        co_return std::nullopt;
    // Text that does not parse counts as no copy, so callers need not tell the two apart.
    std::optional<Json> decoded = json::parse(value->toUtf8());
    if (!decoded || !decoded->is_object())
        co_return std::nullopt;
    co_return decoded;
}

} // namespace pelvora
