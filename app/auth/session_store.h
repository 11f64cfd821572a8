#pragma once

#include "app/base/json.h"
#include "app/base/keyed_serial_lock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pelvora {

struct HttpResponse;

// The signed-in user exactly as the service last sent it under "user", with local patches on top.
// Only "id" (and, for hasPermissionSnapshot, the permission keys) is interpreted here.
using SessionUser = Json;

// The one session of the application: the bearer token, the current user and the trusted-device
// refresh token, in memory and in secure storage. All state is class-level, so every AuthService
// sees the same session. Writes run one at a time in the order asked for, and every write that
// belongs to a flow checks the session epoch the flow read when it started, so an answer of a
// session that has since ended is never stored.
class SessionStore {
public:
    // Storage keys.
    static inline const QString kTokenKey = QStringLiteral("auth_token");
    static inline const QString kUserKey = QStringLiteral("auth_user_json");
    static inline const QString kDeviceRefreshTokenKey = QStringLiteral("device_session_refresh_token");

    static QCoro::Task<std::optional<QString>> token();
    static QCoro::Task<bool> isLoggedIn();
    static QCoro::Task<std::optional<SessionUser>> currentUser();
    // Replaces the user unless the epoch moved or the record belongs to another account.
    static QCoro::Task<void> cacheCurrentUser(SessionUser user, std::optional<std::int64_t> expectedSessionEpoch = {});
    // Shallow merge of top-level fields into the stored user.
    static QCoro::Task<void> patchCurrentUser(Json fields);
    // Takes a rotated token, provided the session still uses the one the request was sent with.
    static QCoro::Task<void> cacheToken(QString rotatedToken, QString expectedToken);
    // Stores the session of an auth answer ("token", "user", "refreshToken"); true when stored.
    // A session that cannot be stored whole is not kept at all.
    static QCoro::Task<bool> saveAuthPayload(Json payload, std::int64_t expectedSessionEpoch);
    static QCoro::Task<std::optional<QString>> deviceRefreshToken();
    // Hands the answer's "x-auth-token" to cacheToken without waiting. The sent token is
    // expectedToken when given, else the request's bearer token.
    static void captureRefreshedToken(const HttpResponse& response, std::optional<QString> expectedToken = {});

    // Logout: the epoch goes up before anything is sent, so answers still on their way are dropped.
    static void raiseSessionEpoch() { ++epoch; }
    // The last step of logout: memory at once, then storage as a queued write.
    static QCoro::Task<void> wipe();

    // Runs the action as the next session write and gives its result (or rethrows its error).
    template <typename T>
    static QCoro::Task<T> synchronizeSessionMutation(std::function<QCoro::Task<T>()> action)
    {
        return mutationLock().run<T>(QStringLiteral("session"), std::move(action));
    }

    // Never touch storage.
    static std::optional<SessionUser> peekCurrentUser() { return cachedUserValue; }
    static std::optional<QString> cachedToken() { return cachedTokenValue; }
    static std::int64_t sessionEpoch() { return epoch; }

    static bool hasPermissionSnapshot(const std::optional<SessionUser>& user);

    // Never throw: a failed read gives none, a failed write or delete gives false.
    static QCoro::Task<std::optional<QString>> readSecure(QString key);
    static QCoro::Task<bool> writeSecure(QString key, QString value);
    static QCoro::Task<bool> deleteSecure(QString key);

    // Tests: forget everything held in memory, as a restart of the program would.
    static void resetMemoryForTesting();

private:
    static KeyedSerialLock& mutationLock();
    static QCoro::Task<std::optional<QString>> loadTokenInTurn();
    static QCoro::Task<std::optional<SessionUser>> loadUserInTurn();
    static QCoro::Task<void> storeUserInTurn(SessionUser user, std::int64_t expected);
    static QCoro::Task<void> storeTokenInTurn(QString rotated, QString sent, std::optional<QString> stored,
                                              std::int64_t expected);
    static QCoro::Task<bool> savePayloadInTurn(Json payload, std::int64_t expected);
    static QCoro::Task<void> wipeStorageInTurn();
    static QCoro::Task<void> cacheTokenDetached(QString rotated, QString sent);

    static inline std::optional<QString> cachedTokenValue;
    static inline std::optional<SessionUser> cachedUserValue;
    static inline std::optional<QString> cachedDeviceRefreshTokenValue;
    static inline std::int64_t epoch = 0;
};

} // namespace pelvora
