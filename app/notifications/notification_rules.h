#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

// What the notification rules share with the code that opens a notification.
namespace pelvora::notification_rules {

using Keys = std::initializer_list<std::string_view>;

QString textOf(const Json& payload, std::string_view key);
// The first of the keys whose value, as trimmed text, is not empty.
std::optional<QString> firstNonEmpty(const Json& payload, Keys keys);
// The first user id among the keys a notification names its user by.
std::optional<QString> firstUserId(const Json& payload);

// The texts the rules compare, each normalised.
struct Facts {
    QString type;            // "type"
    QString message;         // M: "messageType"
    QString category;        // C
    QString source;          // S: "sourceType", else "source_type"
    QString transaction;     // T: "transactionType", else "type"

    explicit Facts(const Json& payload);
    bool tOrM(const char* word) const { return transaction.contains(QLatin1String(word)) || message.contains(QLatin1String(word)); }
    bool tOrMIs(const char* word) const { return transaction == QLatin1String(word) || message == QLatin1String(word); }
};

bool isNewUserRequest(const Facts& f);
bool isPendingVerification(const Facts& f);
// An administrator's notification about one user that the customer screen can show.
bool isAdminUserContext(const Json& payload, const AppPermissions& permissions);
// The route a notification names, as the offline mode lets it open; none unless it is a path.
std::optional<QString> normalizeRouteName(const QString& route);

} // namespace pelvora::notification_rules
