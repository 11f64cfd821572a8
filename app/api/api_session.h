#pragma once

#include "app/api/http_client.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace pelvora {

// The signed-in session as the API client sees it. The session itself (its token, its user and
// the trusted-device renewal) and the phone numbers belong to the layer above, which installs
// these hooks when the library loads, so the program and every test program have them before the
// first request.
class ApiSession {
public:
    struct Hooks {
        std::function<QCoro::Task<std::optional<QString>>()> token;
        // This installation's id, sent as "X-Device-Id".
        std::function<QCoro::Task<QString>()> deviceId;
        std::function<QCoro::Task<std::optional<Json>>()> currentUser;
        // Shallow merge of top-level fields into the stored user.
        std::function<QCoro::Task<void>(Json fields)> patchCurrentUser;
        // Replaces the stored user unless it belongs to another account.
        std::function<QCoro::Task<void>(Json user)> cacheCurrentUser;
        // Takes a rotated token, provided the session still uses the one the request was sent with.
        std::function<QCoro::Task<void>(QString rotatedToken, QString expectedToken)> cacheToken;
        // Renews the trusted-device session through `client`; true when it was renewed.
        std::function<QCoro::Task<bool>(HttpClient& client)> refreshTrustedDeviceSession;
        // The international digit form of a number typed next to a chosen dial code.
        std::function<QString(const QString& dialCode, const QString& phone)> normalizePhone;
    };
    static void install(Hooks hooks);

    static QCoro::Task<std::optional<QString>> token() { return hooks().token(); }
    static QCoro::Task<QString> deviceId() { return hooks().deviceId(); }
    static QCoro::Task<std::optional<Json>> currentUser() { return hooks().currentUser(); }
    static QCoro::Task<void> patchCurrentUser(Json fields) { return hooks().patchCurrentUser(std::move(fields)); }
    static QCoro::Task<void> cacheCurrentUser(Json user) { return hooks().cacheCurrentUser(std::move(user)); }
    static QCoro::Task<void> cacheToken(QString rotatedToken, QString expectedToken)
    {
        return hooks().cacheToken(std::move(rotatedToken), std::move(expectedToken));
    }
    static QCoro::Task<bool> refreshTrustedDeviceSession(HttpClient& client)
    {
        return hooks().refreshTrustedDeviceSession(client);
    }
    static QString normalizePhone(const QString& dialCode, const QString& phone)
    {
        return hooks().normalizePhone(dialCode, phone);
    }

    static bool identicalSessionToken(const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); }
    // The bearer token of an "authorization" value: trimmed, when it starts with "Bearer " in
    // exactly that spelling; the rest after it, trimmed.
    static std::optional<QString> bearerTokenOf(const std::optional<QString>& authorizationValue);

private:
    static const Hooks& hooks();
};

} // namespace pelvora
