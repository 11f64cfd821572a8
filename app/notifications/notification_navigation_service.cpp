/*
 * Opens the screen a notification concerns, whether it arrived as an opened push or as an item of
 * the list. Both entries reduce their input to one payload and meet in openResolvedPayload, which
 * checks the local lock, loads the user, resolves a route and tries a custom destination before it
 * pushes the route. When the lock or a missing navigator stands in the way, the payload goes into
 * the shared pending slot and the same path runs again, from the unlock listener or a timed retry.
 * A scheduled replay compares generation to notice a reset, and attempts limits the retries.
 */
#include "app/notifications/notification_navigation_service.h"

#include "app/notifications/notification_rules.h"

#include "app/admin/customers/admin_customer_screen.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/base/clock_timer.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QObject>


namespace pelvora {

using namespace notification_rules;

namespace {

// The one notification waiting for the navigator or for the unlock, and the unlock's listener.
std::optional<NotificationPayload> pending;
QMetaObject::Connection securityListener;

// Fetched anew after a co_await instead of being kept, because the navigator can come or go while
// a coroutine is suspended.
Navigator* liveNavigator() { return AppAlertService::navigator(); }

} // namespace

std::optional<QString> NotificationNavigationService::requiredLocalSecurityRoute()
{
    if (LocalSecurityService::relockRequired())
        return QStringLiteral("/unlock");
    return std::nullopt;
}

// ---- Opening ----

void NotificationNavigationService::receiveOpenedPushMessages()
{
    // The handler is a plain callback that cannot await, so the coroutine is started detached.
    RealtimeNotificationService::setOpenedPayloadHandler(
        [](const Json& data) { ErrorHooks::detach(openFromPushPayload(data)); });
}

QCoro::Task<void> NotificationNavigationService::openFromPushPayload(Json data)
{
    co_await openResolvedPayload(normalizePayload(data), true);
}

QCoro::Task<void> NotificationNavigationService::openFromNotificationItem(Json item)
{
    co_await openResolvedPayload(payloadFromNotificationItem(item), false);
}

// Parameters are taken by value here and in the other coroutines, so the data lives in the
// coroutine's own frame while it is suspended.
QCoro::Task<void> NotificationNavigationService::openResolvedPayload(NotificationPayload payload, bool fromPush)
{
    if (payload.empty())
        co_return;
    // The lock is tested before the user is loaded or a screen is chosen. The payload is kept
    // whole, so after the unlock everything is resolved afresh.
    if (requiredLocalSecurityRoute()) {
        deferUntilLocalSecurityClears(payload);
        co_return;
    }
    AuthService auth;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    const AppPermissions permissions = AppPermissions::fromUser(user);
    // A payload without a route ends here, before the custom destinations are tried, so those can
    // only refine a notification that already leads somewhere.
    const std::optional<QString> route = resolveRoute(payload, fromPush, permissions);
    if (!route || route->isEmpty())
        co_return;
    if (liveNavigator()) {
        const bool handled = co_await openCustomDestination(payload, fromPush, permissions);
        if (handled)
            co_return;
        // The look-ups in openCustomDestination suspend, so the navigator found above may be gone
        // by now. In that case control falls through to the queue.
        if (liveNavigator()) {
            co_await pushNamedIfDifferent(*route);
            co_return;
        }
    }
    queuePayload(payload);
}

// Returns true when the notification is dealt with and the caller must not push the plain route,
// and false when that route should still be opened.
QCoro::Task<bool> NotificationNavigationService::openCustomDestination(NotificationPayload payload, bool fromPush,
                                                                       AppPermissions permissions)
{
    // An error notification counts as handled although no screen is opened for it.
    if (isErrorNotification(payload))
        co_return true;
    // When no customer matches, control goes on to the checks below instead of ending with false.
    if (isAdminUserContext(payload, permissions)) {
        const bool opened = co_await openAdminCustomerDestination(payload, permissions);
        if (opened)
            co_return true;
    }
    const Facts f(payload);
    if (isPendingVerification(f) && permissions.canManageUsers()) {
        co_await openRoute(QStringLiteral("/admin-verification-requests"), payload);
        co_return true;
    }
    if (!isNewUserRequest(f))
        co_return false;
    if (!permissions.canManageUsers() && !permissions.canManageMarketingAccounts())
        co_return false;
    // A registration that is still waiting opens the list of requests. If it is no longer found
    // there, the person may already be a customer, so the customers are searched next.
    const std::optional<Json> request = co_await findPendingRegistration(payload);
    if (request) {
        co_await openRoute(QStringLiteral("/admin-pending-registrations"), payload);
        co_return true;
    }
    // A registration names its user by "userId" alone.
    const QString userId = firstNonEmpty(payload, {"userId"}).value_or(QString());
    const QString username = firstNonEmpty(payload, {"username"}).value_or(QString());
    const QString whatsapp = firstNonEmpty(payload, {"whatsapp"}).value_or(QString());
    const std::optional<Json> customer = co_await findCustomerByAnyIdentity(userId, username, whatsapp);
    if (customer) {
        co_await openCustomer(*customer, payload, permissions);
        co_return true;
    }
    // With neither a request nor a customer found, the plain route is opened here. The result is
    // true either way, which keeps the caller from pushing it a second time.
    if (const std::optional<QString> route = resolveRoute(payload, fromPush, permissions); route && !route->isEmpty())
        co_await openRoute(*route, payload);
    co_return true;
}

QCoro::Task<bool> NotificationNavigationService::openAdminCustomerDestination(NotificationPayload payload,
                                                                              AppPermissions permissions)
{
    const QString userId = firstUserId(payload).value_or(QString());
    const QString username = firstNonEmpty(payload, {"username"}).value_or(QString());
    const QString whatsapp = firstNonEmpty(payload, {"whatsapp"}).value_or(QString());
    const std::optional<Json> customer = co_await findCustomerByAnyIdentity(userId, username, whatsapp);
    if (!customer)
        co_return false;
    co_await openCustomer(*customer, payload, permissions);
    co_return true;
}

QCoro::Task<void> NotificationNavigationService::openRoute(QString route, NotificationPayload payload)
{
    // Without a navigator this queues the payload itself, so callers can report the notification
    // as handled without queuing it again.
    if (liveNavigator())
        co_await pushNamedIfDifferent(route);
    else
        queuePayload(payload);
}

QCoro::Task<void> NotificationNavigationService::openCustomer(Json customer, NotificationPayload payload,
                                                              AppPermissions permissions)
{
    Navigator* navigator = liveNavigator();
    if (!navigator) {
        queuePayload(payload);
        co_return;
    }
    co_await navigator->pushPageAndWait(
        new AdminCustomerScreen(customer, permissions.canManageUsers(), permissions.canManageMarketingAccounts()));
}

// ---- Look-ups ----

QCoro::Task<std::optional<Json>> NotificationNavigationService::findCustomerByAnyIdentity(QString userId, QString username,
                                                                                           QString whatsapp)
{
    // Usernames are compared in lower case on both sides, while the id and the WhatsApp number
    // must match exactly once the customer's field is trimmed.
    const QString wantedName = username.toLower();
    const QStringList identities{userId, username, whatsapp};
    // The id is searched first, then the username, then the number, with one request for each that
    // is not empty. The first match ends the search.
    for (const QString& identity : identities) {
        if (identity.isEmpty())
            continue;
        Json answer;
        try {
            ApiService api;
            answer = co_await api.getAdminCustomers(1, 20, identity);
        } catch (...) {
            continue; // a failed search moves on to the next identity
        }
        const Json* customers = json::find(answer, "customers");
        if (!customers || !customers->is_array())
            continue;
        // Being in the answer is not enough: a customer must equal one of the wanted values,
        // whichever of them was the search text. For the wanted id "12", an answer holding ids
        // "112" and "12" gives the second. The empty checks keep an absent wanted value from
        // matching an empty field.
        for (const Json& customer : *customers) {
            if (!userId.isEmpty() && textOf(customer, "id").trimmed() == userId)
                co_return customer;
            if (!wantedName.isEmpty() && textOf(customer, "username").trimmed().toLower() == wantedName)
                co_return customer;
            if (!whatsapp.isEmpty() && textOf(customer, "whatsapp").trimmed() == whatsapp)
                co_return customer;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> NotificationNavigationService::findPendingRegistration(NotificationPayload payload)
{
    const QString requestId = firstNonEmpty(payload, {"requestId", "pendingRegistrationId", "sourceId"}).value_or(QString());
    const QString username = firstNonEmpty(payload, {"username"}).value_or(QString()).toLower();
    const QString whatsapp = firstNonEmpty(payload, {"whatsapp"}).value_or(QString());
    JsonRecords requests;
    try {
        ApiService api;
        requests = co_await api.getPendingRegistrationRequests();
    } catch (...) {
        // A failed request looks the same to the caller as no match, so the customer search still
        // gets its turn.
        co_return std::nullopt;
    }
    // One matching field is enough, and the first such request in the answer's order wins.
    for (const Json& request : requests) {
        if ((!requestId.isEmpty() && textOf(request, "id").trimmed() == requestId)
            || (!username.isEmpty() && textOf(request, "username").trimmed().toLower() == username)
            || (!whatsapp.isEmpty() && textOf(request, "whatsapp").trimmed() == whatsapp))
            co_return request;
    }
    co_return std::nullopt;
}

// ---- The navigator ----

QCoro::Task<void> NotificationNavigationService::pushNamedIfDifferent(QString route)
{
    const QString target = normalizeRouteName(route).value_or(route);
    Navigator* navigator = liveNavigator();
    if (!navigator)
        co_return;
    const QString current = navigator->currentRouteName();
    // The shell counts as home: with "/app-shell" on top, a target of "/home" pushes nothing.
    if (current == target || (current == QLatin1String("/app-shell") && target == QLatin1String("/home")))
        co_return;
    try {
        co_await navigator->pushAndWait(target);
    } catch (const std::runtime_error&) {
        // The route table opened nothing for it.
    }
}

void NotificationNavigationService::deferUntilLocalSecurityClears(const NotificationPayload& payload)
{
    pending = payload;
    // Dropping the earlier connection first leaves a single listener, however many notifications
    // arrive while locked. Disconnecting an empty connection does nothing.
    QObject::disconnect(securityListener);
    securityListener = QObject::connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged,
                                        &LocalSecurityService::notifier(), [] { onSecurityStateChanged(); });
    Navigator* navigator = liveNavigator();
    const std::optional<QString> lock = requiredLocalSecurityRoute();
    // Without a navigator, or with the lock's route already on top, nothing is pushed. The payload
    // and the listener stay in place and wait for the state to change.
    if (!navigator || !lock || navigator->currentRouteName() == *lock)
        return;
    navigator->push(*lock, {{QStringLiteral("returnRoute"), QStringLiteral("/home")}});
}

void NotificationNavigationService::onSecurityStateChanged()
{
    // The signal reports a change of state, not an unlock, so the listener stays connected while
    // the lock is still required.
    if (LocalSecurityService::relockRequired())
        return;
    QObject::disconnect(securityListener);
    securityListener = {};
    // Moving from an optional leaves it engaged, so the reset is needed for hasPending to report
    // an empty slot.
    std::optional<NotificationPayload> payload = std::move(pending);
    pending.reset();
    if (payload)
        ErrorHooks::detach(replayAfterUnlock(std::move(*payload), generation));
}

QCoro::Task<void> NotificationNavigationService::replayAfterUnlock(NotificationPayload payload, int scheduled)
{
    // The unlock screen gets the time to leave before the notification opens.
    co_await clockDelay(unlockReplayDelay);
    // A reset during the delay has raised generation, and this replay then ends without opening
    // anything. Otherwise the lock is checked once more on the way, so a relock within the delay
    // defers the payload again.
    if (scheduled != generation)
        co_return;
    co_await openResolvedPayload(std::move(payload), true);
}

void NotificationNavigationService::queuePayload(const NotificationPayload& payload)
{
    pending = payload;
    // Eight calls in a row schedule a retry and the ninth drops the payload. With 500 ms before
    // each replay, that gives about four seconds of waiting for a navigator.
    if (++attempts > maxRetries) {
        pending.reset();
        attempts = 0;
        return;
    }
    ErrorHooks::detach(replayQueued(generation));
}

QCoro::Task<void> NotificationNavigationService::replayQueued(int scheduled)
{
    co_await clockDelay(retryDelay);
    // If several replays are scheduled, the first to wake takes the payload and the later ones
    // find the slot empty.
    if (scheduled != generation || !pending)
        co_return;
    // The slot is emptied before opening, so a payload found in it afterwards was put there during
    // the attempt.
    NotificationPayload payload = std::move(*pending);
    pending.reset();
    try {
        co_await openResolvedPayload(std::move(payload), true);
    } catch (...) {
        // This coroutine runs detached, with no caller to catch the exception, so it is reported
        // here.
        ErrorHooks::reportZoneError(std::current_exception());
    }
    // An empty slot means the payload was not queued again, so the next notification starts with a
    // full count. A filled one keeps the count running towards maxRetries.
    if (scheduled == generation && !pending)
        attempts = 0;
}

bool NotificationNavigationService::hasPending() { return pending.has_value(); }

void NotificationNavigationService::resetForTesting()
{
    // Timers already running cannot be recalled. Raising the number makes their replays stop when
    // they wake.
    ++generation;
    pending.reset();
    attempts = 0;
    QObject::disconnect(securityListener);
    securityListener = {};
}

} // namespace pelvora
