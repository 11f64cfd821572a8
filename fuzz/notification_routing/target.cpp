#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/services/offline_session_service.h"
#include "app/notifications/notification_navigation_service.h"
#include "app/services/realtime_notification_service.h"
#include "fuzz_support.h"

#include <cstdlib>

using namespace pelvora;

namespace {

// A route the rules give is a path: the offline mode may turn it into another, never into nothing.
void checkRoute(const std::optional<QString>& route)
{
    if (route && !route->startsWith(QLatin1Char('/')))
        std::abort();
}

} // namespace

// An opened push message's data, or an item of the notification list, as the routing reads it. The
// input's "user", when it is a map, stands for the signed-in account whose permissions route it;
// its last byte switches the offline mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Json> input = json::parse(fuzzText(data, size));
    if (!input)
        return 0;
    OfflineSessionService::setOfflineMode(size > 0 && (data[size - 1] & 1));

    RealtimeNotificationService::shouldRefreshBalance(*input);
    const NotificationPayload payload = NotificationNavigationService::normalizePayload(*input);
    if (!payload.is_object())
        std::abort();
    NotificationNavigationService::isErrorNotification(payload);
    const Json* user = json::find(*input, "user");
    const AppPermissions permissions = AppPermissions::fromUser(user ? *user : Json());
    for (const bool fromPush : {true, false}) {
        checkRoute(NotificationNavigationService::resolveRoute(payload, fromPush, std::nullopt));
        checkRoute(NotificationNavigationService::resolveRoute(payload, fromPush, permissions));
    }
    checkRoute(NotificationNavigationService::actionRouteForNotificationItem(*input));
    return 0;
}
