/*
 * Keeps one login session in static memory backed by secure storage, and moves token and user
 * records found in the plain preferences over to it. Token and user reads answer from memory, else
 * queue a load through synchronizeSessionMutation, where the InTurn methods run one after another.
 * Those methods must not await token(), currentUser() or another queueing method, as they would
 * wait behind themselves. The epoch ties work to a session: a flow notes it at the start, and its
 * store step does nothing if the number has changed by its turn. Logout therefore calls
 * raiseSessionEpoch first and wipe last.
 */
#include "app/auth/session_store.h"

#include "app/api/api_session.h"
#include "app/api/http_client.h"
#include "app/platform/platform.h"

#include <exception>

namespace pelvora {
namespace {

using platform::Platform;

platform::Preferences& prefs() { return Platform::preferences(); }

// None and blank text both become empty, so callers need only test isEmpty().
QString trimmedOrEmpty(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

// The "id" of a user record as trimmed text; empty when there is no record or no id.
QString idOf(const std::optional<SessionUser>& user)
{
    if (!user)
        return {};
    return trimmedOrEmpty(json::qtext(json::find(*user, "id")));
}

std::optional<Json> parseObject(const QString& text)
{
    std::optional<Json> parsed = json::parse(text.toUtf8());
    // Valid JSON that is no object, such as [1], is refused too, because callers look up members
    // in the result.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// co_return of an lvalue moves from it (QCoro takes it as U&&): the class-level values are
// always handed out as copies.
template <typename T>
T copyOf(const T& value)
{
    return value;
}

} // namespace

KeyedSerialLock& SessionStore::mutationLock()
{
    // One static lock for all callers; a lock made per call would put nothing in order.
    static KeyedSerialLock lock;
    return lock;
}

QCoro::Task<std::optional<QString>> SessionStore::readSecure(QString key)
{
    try {
        // The co_await must stay inside the try, since a failing read throws there. Callers cannot
        // tell a failed read from a missing entry.
        co_return co_await Platform::secureStorage().read(key);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> SessionStore::writeSecure(QString key, QString value)
{
    try {
        co_await Platform::secureStorage().write(key, value);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> SessionStore::deleteSecure(QString key)
{
    try {
        co_await Platform::secureStorage().remove(key);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// ---- Token ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SessionStore::token()
{
    if (cachedTokenValue)
        co_return copyOf(cachedTokenValue);
    // The exact std::function type lets the template deduce its T; a bare lambda would not match
    // the parameter.
    std::function<QCoro::Task<std::optional<QString>>()> load = [] { return loadTokenInTurn(); };
    co_return co_await synchronizeSessionMutation(std::move(load));
}

QCoro::Task<std::optional<QString>> SessionStore::loadTokenInTurn()
{
    // Looked at again because a load queued earlier may have filled the cache meanwhile: of two
    // callers at program start, the second ends here without reading storage.
    if (cachedTokenValue)
        co_return copyOf(cachedTokenValue);
    const QString secure = trimmedOrEmpty(co_await readSecure(kTokenKey));
    if (!secure.isEmpty()) {
        cachedTokenValue = secure;
        co_return secure;
    }
    // Earlier versions kept the token in the plain preferences: move it, never leave it there.
    const QString legacy = trimmedOrEmpty(prefs().getString(kTokenKey));
    if (legacy.isEmpty())
        co_return std::nullopt;
    const bool moved = co_await writeSecure(kTokenKey, legacy);
    // Removed whether or not the write succeeded. After a failed write the token is in neither
    // store, and the next load finds none.
    prefs().remove(kTokenKey);
    if (moved) {
        cachedTokenValue = legacy;
        co_return legacy;
    }
    // False from writeSecure means only that the write threw, not that nothing was stored, so the
    // entry is cleared as well.
    co_await deleteSecure(kTokenKey);
    co_return std::nullopt;
}

QCoro::Task<bool> SessionStore::isLoggedIn()
{
    // Tells only that a token is held in memory or storage; the service is not asked whether it
    // still accepts it.
    const std::optional<QString> value = co_await token();
    co_return value && !value->isEmpty();
}

// ---- User -----------------------------------------------------------------------------------

QCoro::Task<std::optional<SessionUser>> SessionStore::currentUser()
{
    if (cachedUserValue)
        co_return copyOf(cachedUserValue);
    std::function<QCoro::Task<std::optional<SessionUser>>()> load = [] { return loadUserInTurn(); };
    co_return co_await synchronizeSessionMutation(std::move(load));
}

QCoro::Task<std::optional<SessionUser>> SessionStore::loadUserInTurn()
{
    if (cachedUserValue)
        co_return copyOf(cachedUserValue);
    const QString secureText = trimmedOrEmpty(co_await readSecure(kUserKey));
    const QString legacyText = trimmedOrEmpty(prefs().getString(kUserKey));

    std::optional<Json> found;
    // A secure record that does not parse is deleted, and the search goes on with the preferences
    // as if it had never been there.
    if (!secureText.isEmpty()) {
        found = parseObject(secureText);
        if (!found)
            co_await deleteSecure(kUserKey);
    }
    if (!found && !legacyText.isEmpty()) {
        std::optional<Json> legacy = parseObject(legacyText);
        // Removed before the parse result is looked at, so a broken record is not met again at the
        // next load.
        prefs().remove(kUserKey);
        if (!legacy)
            co_return std::nullopt;
        if (!co_await writeSecure(kUserKey, legacyText)) {
            co_await deleteSecure(kUserKey);
            co_return std::nullopt;
        }
        found = std::move(legacy);
    }
    if (!found)
        co_return std::nullopt;
    cachedUserValue = std::move(found);
    co_return copyOf(cachedUserValue);
}

QCoro::Task<void> SessionStore::cacheCurrentUser(SessionUser user, std::optional<std::int64_t> expectedSessionEpoch)
{
    // Without a given epoch the present one is fixed here, before the first suspension, so a
    // logout during the awaits below still stops the store. A flow that began at epoch 3 and
    // arrives at 4 ends at once.
    const std::int64_t expected = expectedSessionEpoch.value_or(epoch);
    if (expected != epoch)
        co_return;
    // Loads the stored record when memory is empty, so the account comparison also works just
    // after a restart. If either id is empty, the record is let through.
    const std::optional<SessionUser> present = co_await currentUser();
    const QString oldId = idOf(present);
    const QString newId = idOf(user);
    // A record of another account never replaces the session's user.
    if (!oldId.isEmpty() && !newId.isEmpty() && oldId != newId)
        co_return;
    // The lambda is no coroutine itself: it copies its captures into the parameters of
    // storeUserInTurn, whose frame then owns them across its suspensions.
    std::function<QCoro::Task<void>()> store = [user = std::move(user), expected] {
        return storeUserInTurn(user, expected);
    };
    co_await synchronizeSessionMutation(std::move(store));
}

QCoro::Task<void> SessionStore::storeUserInTurn(SessionUser user, std::int64_t expected)
{
    if (epoch != expected)
        co_return;
    // Epoch and account are checked again because both may have changed while this step waited.
    // Only memory is consulted here, as currentUser() would queue behind this very step.
    const QString memoryId = idOf(cachedUserValue);
    const QString newId = idOf(user);
    if (!memoryId.isEmpty() && !newId.isEmpty() && memoryId != newId)
        co_return;
    cachedUserValue = user;
    prefs().remove(kUserKey);
    // A failed write keeps the new record in memory but leaves no stale copy behind.
    if (!co_await writeSecure(kUserKey, QString::fromStdString(json::compact(user))))
        co_await deleteSecure(kUserKey);
}

// Nested objects are replaced whole, not merged: {"a":{"x":1}} patched with {"a":{"y":2}} becomes
// {"a":{"y":2}}.
QCoro::Task<void> SessionStore::patchCurrentUser(Json fields)
{
    if (!fields.is_object() || fields.empty())
        co_return;
    // Read before the load suspends, so a patch begun in one session cannot land in the next.
    const std::int64_t expected = epoch;
    std::optional<SessionUser> merged = co_await currentUser();
    if (!merged)
        co_return;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        (*merged)[it.key()] = it.value();
    co_await cacheCurrentUser(std::move(*merged), expected);
}

// ---- Token rotation -------------------------------------------------------------------------

QCoro::Task<void> SessionStore::cacheToken(QString rotatedToken, QString expectedToken)
{
    const QString rotated = rotatedToken.trimmed();
    if (rotated.isEmpty())
        co_return;
    const std::int64_t epoch0 = epoch;
    std::optional<QString> stored = cachedTokenValue;
    if (!stored)
        stored = co_await token();
    // Only the answer to a request sent with the present token may rotate it. If A was sent but B
    // is stored by now, the token that came with A's answer is dropped.
    if (!stored || !ApiSession::identicalSessionToken(*stored, expectedToken) || epoch != epoch0)
        co_return;
    // Requests started from now on already carry the new token.
    cachedTokenValue = rotated;
    std::function<QCoro::Task<void>()> store = [rotated, expectedToken, stored, epoch0] {
        return storeTokenInTurn(rotated, expectedToken, stored, epoch0);
    };
    co_await synchronizeSessionMutation(std::move(store));
}

QCoro::Task<void> SessionStore::storeTokenInTurn(QString rotated, QString sent, std::optional<QString> stored,
                                                 std::int64_t expected)
{
    if (epoch != expected)
        co_return;
    // Usually this is already the rotated token, which cacheToken put in memory. If memory was
    // emptied meanwhile, the token seen before queueing stands in for it.
    const QString current = cachedTokenValue ? *cachedTokenValue : stored.value_or(QString());
    // Another token won meanwhile.
    if (!ApiSession::identicalSessionToken(current, sent) && !ApiSession::identicalSessionToken(current, rotated))
        co_return;
    if (co_await writeSecure(kTokenKey, rotated)) {
        // Checked after the write's suspension, during which another flow may have changed the
        // token or the epoch.
        if (cachedTokenValue == rotated && epoch == expected)
            prefs().remove(kTokenKey);
    } else {
        // The older token must not come back at a restart, so both stores are cleared. Memory
        // keeps the rotated one, and the session lasts as long as the program runs.
        prefs().remove(kTokenKey);
        co_await deleteSecure(kTokenKey);
    }
}

// Parameters are taken by value because the caller's locals are gone while this still runs. Errors
// end here, as nobody awaits the task.
QCoro::Task<void> SessionStore::cacheTokenDetached(QString rotated, QString sent)
{
    try {
        co_await cacheToken(rotated, sent);
    } catch (const std::exception&) {
        // Rotation is best effort: the session keeps the token it has.
    }
}

void SessionStore::captureRefreshedToken(const HttpResponse& response, std::optional<QString> expectedToken)
{
    const QString rotated = response.header(QStringLiteral("x-auth-token")).trimmed();
    if (rotated.isEmpty())
        return;
    const std::optional<QString> sent =
        expectedToken ? expectedToken : ApiSession::bearerTokenOf(response.request.headers.value(QStringLiteral("authorization")));
    if (!sent)
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    cacheTokenDetached(rotated, *sent);
}

// ---- Payload save ---------------------------------------------------------------------------

QCoro::Task<bool> SessionStore::saveAuthPayload(Json payload, std::int64_t expectedSessionEpoch)
{
    std::function<QCoro::Task<bool>()> save = [payload = std::move(payload), expectedSessionEpoch] {
        return savePayloadInTurn(payload, expectedSessionEpoch);
    };
    co_return co_await synchronizeSessionMutation(std::move(save));
}

QCoro::Task<bool> SessionStore::savePayloadInTurn(Json payload, std::int64_t expected)
{
    if (epoch != expected)
        co_return false;
    const QString newToken = trimmedOrEmpty(json::qtext(json::find(payload, "token")));
    if (newToken.isEmpty())
        co_return false;
    const Json* userMember = json::find(payload, "user");
    // A payload without a user object carries on the user in memory; with none there either, the
    // stored record is deleted below.
    const std::optional<SessionUser> user =
        userMember && userMember->is_object() ? std::optional<SessionUser>(*userMember) : cachedUserValue;
    const QString refresh = trimmedOrEmpty(json::qtext(json::find(payload, "refreshToken")));

    // Each write runs only if the one before succeeded, so a single failure leaves stored false
    // and leads to the clearing at the end.
    bool stored = co_await writeSecure(kTokenKey, newToken);
    if (stored) {
        if (user)
            stored = co_await writeSecure(kUserKey, QString::fromStdString(json::compact(*user)));
        else
            stored = co_await deleteSecure(kUserKey);
    }
    if (stored) {
        // Without a new refresh token the old one is deleted, so it cannot outlive its session; a
        // failed delete counts as a failed save.
        if (!refresh.isEmpty())
            stored = co_await writeSecure(kDeviceRefreshTokenKey, refresh);
        else
            stored = co_await deleteSecure(kDeviceRefreshTokenKey);
    }

    prefs().remove(kTokenKey);
    prefs().remove(kUserKey);
    // Raised on failure too, since the old session's entries are removed either way. After a save
    // at epoch 5 the number is 6, and a user record fetched under 5 is dropped. Nothing suspends
    // between here and the memory update on success, so no other coroutine sees the new epoch with
    // the old token.
    ++epoch;
    if (stored) {
        cachedTokenValue = newToken;
        cachedUserValue = user;
        cachedDeviceRefreshTokenValue = refresh.isEmpty() ? std::nullopt : std::optional<QString>(refresh);
        co_return true;
    }
    // Half a session is worse than none: nothing of it is kept, not even in memory.
    co_await deleteSecure(kTokenKey);
    co_await deleteSecure(kUserKey);
    co_await deleteSecure(kDeviceRefreshTokenKey);
    cachedTokenValue.reset();
    cachedUserValue.reset();
    cachedDeviceRefreshTokenValue.reset();
    co_return false;
}

QCoro::Task<std::optional<QString>> SessionStore::deviceRefreshToken()
{
    if (cachedDeviceRefreshTokenValue)
        co_return copyOf(cachedDeviceRefreshTokenValue);
    // Kept untrimmed, as read. None is not remembered, so the next call reads storage again.
    cachedDeviceRefreshTokenValue = co_await readSecure(kDeviceRefreshTokenKey);
    co_return copyOf(cachedDeviceRefreshTokenValue);
}

// ---- Wipe -----------------------------------------------------------------------------------

QCoro::Task<void> SessionStore::wipe()
{
    // Cleared before queueing, so cachedToken() and peekCurrentUser() give none at once. A token()
    // call made after this queues behind the clearing and finds nothing to load.
    cachedTokenValue.reset();
    cachedUserValue.reset();
    cachedDeviceRefreshTokenValue.reset();
    std::function<QCoro::Task<void>()> clear = [] { return wipeStorageInTurn(); };
    co_await synchronizeSessionMutation(std::move(clear));
}

QCoro::Task<void> SessionStore::wipeStorageInTurn()
{
    prefs().remove(kTokenKey);
    prefs().remove(kUserKey);
    // deleteSecure turns errors into false, so one failed delete does not keep the others from
    // running.
    co_await deleteSecure(kTokenKey);
    co_await deleteSecure(kUserKey);
    co_await deleteSecure(kDeviceRefreshTokenKey);
    // A save that was already queued when logout began has finished by now; it must not outlive
    // the logout in memory either.
    cachedTokenValue.reset();
    cachedUserValue.reset();
    cachedDeviceRefreshTokenValue.reset();
}

// ---- Class-level helpers --------------------------------------------------------------------

bool SessionStore::hasPermissionSnapshot(const std::optional<SessionUser>& user)
{
    if (!user)
        return false;
    // An empty "permissions" object does not count by itself; the single keys below are still
    // tried.
    const Json* permissions = json::find(*user, "permissions");
    if (permissions && permissions->is_object() && !permissions->empty())
        return true;
    for (const char* key : {"canViewBalance", "canViewTransactions", "canIssueCards", "canScanCards",
                            "canViewSecuritySettings", "canManageUsers"}) {
        // Presence is what counts, not the value: "canScanCards": false also means that the
        // permissions are known.
        if (json::find(*user, key))
            return true;
    }
    return false;
}

void SessionStore::resetMemoryForTesting()
{
    // The epoch keeps its value, and storage is untouched, so the next read loads from there.
    cachedTokenValue.reset();
    cachedUserValue.reset();
    cachedDeviceRefreshTokenValue.reset();
}

} // namespace pelvora
