#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelvora {

// The per-user copy of the affiliate dashboard in secure storage: the "affiliate" object's JSON
// exactly as received, so the page opens without a connection. Nothing deletes it; only a copy
// left by older versions in the preferences store is moved over once and then removed there.
class AffiliateCache {
public:
    static inline const QString keyPrefix = QStringLiteral("affiliate_center_cache_");

    // None for a user without an id.
    static std::optional<QString> keyFor(const std::optional<Json>& user);
    // Writes nothing without a user id or for an empty dashboard; a storage failure propagates.
    static QCoro::Task<void> store(std::optional<Json> user, Json dashboard);
    // The copy as an object; none when there is none, it cannot be read, or it is not an object.
    static QCoro::Task<std::optional<Json>> load(std::optional<Json> user);
};

} // namespace pelvora
