#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace pelvora {

// One notification as the routing reads it: a text-keyed map (see normalizePayload).
using NotificationPayload = Json;

// Turns one notification (an opened push's data, or an item of the notification list) into the
// screen it concerns and opens it: at once while the navigator exists, after the local unlock
// while the application is relocked, or after short retries while there is no navigator yet (a
// push that launched the application). One pending notification at most; a newer one replaces
// it. All members are static.
class NotificationNavigationService {
public:
    static QCoro::Task<void> openFromPushPayload(Json data);
    static QCoro::Task<void> openFromNotificationItem(Json item);
    // Where the item leads without any permissions (the administrators' preview rules apply) and
    // not as a push; none when nowhere.
    static std::optional<QString> actionRouteForNotificationItem(const Json& item);
    // "/unlock" while the local lock must be passed first.
    static std::optional<QString> requiredLocalSecurityRoute();
    // Makes this the destination of the push messages the user opens (once, at start-up).
    static void receiveOpenedPushMessages();

    // ---- The rules, for the screens and the tests ----
    // Top-level nulls dropped; maps, lists and texts that hold JSON decoded, recursively.
    static NotificationPayload normalizePayload(const Json& data);
    // The item's own fields with every entry of its "data" map written over them.
    static NotificationPayload payloadFromNotificationItem(const Json& item);
    // The route the rule tables give; permissions none means the preview of an unknown user.
    static std::optional<QString> resolveRoute(const NotificationPayload& payload, bool fromPush,
                                               const std::optional<AppPermissions>& permissions);
    static bool isErrorNotification(const NotificationPayload& payload);

    static constexpr std::chrono::milliseconds unlockReplayDelay{700};
    static constexpr std::chrono::milliseconds retryDelay{500};
    static constexpr int maxRetries = 8;

    // ---- Tests ----
    static bool hasPending();
    static int pendingAttempts() { return attempts; }
    // Forgets the pending notification and its listener; replays already scheduled do nothing.
    static void resetForTesting();

private:
    static QCoro::Task<void> openResolvedPayload(NotificationPayload payload, bool fromPush);
    static QCoro::Task<bool> openCustomDestination(NotificationPayload payload, bool fromPush,
                                                   AppPermissions permissions);
    static QCoro::Task<bool> openAdminCustomerDestination(NotificationPayload payload, AppPermissions permissions);
    static QCoro::Task<void> openRoute(QString route, NotificationPayload payload);
    static QCoro::Task<void> openCustomer(Json customer, NotificationPayload payload, AppPermissions permissions);
    static QCoro::Task<std::optional<Json>> findCustomerByAnyIdentity(QString userId, QString username, QString whatsapp);
    static QCoro::Task<std::optional<Json>> findPendingRegistration(NotificationPayload payload);
    static QCoro::Task<void> pushNamedIfDifferent(QString route);
    static void deferUntilLocalSecurityClears(const NotificationPayload& payload);
    static void onSecurityStateChanged();
    static void queuePayload(const NotificationPayload& payload);
    static QCoro::Task<void> replayAfterUnlock(NotificationPayload payload, int generation);
    static QCoro::Task<void> replayQueued(int generation);

    static inline int attempts = 0;
    static inline int generation = 0;
};

} // namespace pelvora
