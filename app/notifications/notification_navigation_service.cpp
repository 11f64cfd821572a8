#include "app/notifications/notification_navigation_service.h"

#include "app/admin/customers/admin_customer_screen.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/base/clock_timer.h"
#include "app/cards/scan/offline_session_service.h"
#include "app/core/app_alert_service.h"
#include "app/notifications/realtime_notification_service.h"
#include "app/shell/error_hooks.h"
#include "app/shell/navigator.h"

#include <QObject>

#include <array>
#include <initializer_list>
#include <string_view>

namespace pelvora {

namespace {

using Keys = std::initializer_list<std::string_view>;

// The one notification waiting for the navigator or for the unlock, and the unlock's listener.
std::optional<NotificationPayload> pending;
QMetaObject::Connection securityListener;

QString textOf(const Json& payload, std::string_view key)
{
    return json::qtext(json::find(payload, key)).value_or(QString());
}

// The value as text, trimmed and lower-cased; missing gives the empty text.
QString normalized(const Json* value) { return json::qtext(value).value_or(QString()).trimmed().toLower(); }
QString normalized(const Json& payload, std::string_view key) { return normalized(json::find(payload, key)); }

// The first key whose value is present; the later ones are read only when the earlier are missing.
const Json* presentOf(const Json& payload, Keys keys)
{
    for (std::string_view key : keys)
        if (const Json* value = json::find(payload, key); json::hasValue(value))
            return value;
    return nullptr;
}

template <typename KeyList>
std::optional<QString> firstNonEmptyOf(const Json& payload, const KeyList& keys)
{
    for (std::string_view key : keys) {
        const QString value = json::qtext(json::find(payload, key)).value_or(QString()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> firstNonEmpty(const Json& payload, Keys keys) { return firstNonEmptyOf(payload, keys); }

constexpr std::array<std::string_view, 10> userIdKeys{"targetUserId", "target_user_id", "accountId", "account_id",
                                                      "userId",       "user_id",        "memberId",  "member_id",
                                                      "customerId",   "customer_id"};
std::optional<QString> firstUserId(const Json& payload) { return firstNonEmptyOf(payload, userIdKeys); }

// The texts the rules compare, each normalised.
struct Facts {
    QString type;            // "type"
    QString message;         // M: "messageType"
    QString category;        // C
    QString source;          // S: "sourceType", else "source_type"
    QString transaction;     // T: "transactionType", else "type"

    explicit Facts(const Json& payload)
        : type(normalized(payload, "type")), message(normalized(payload, "messageType")),
          category(normalized(payload, "category")), source(normalized(presentOf(payload, {"sourceType", "source_type"}))),
          transaction(normalized(presentOf(payload, {"transactionType", "type"})))
    {
    }
    bool tOrM(const char* word) const { return transaction.contains(QLatin1String(word)) || message.contains(QLatin1String(word)); }
    bool tOrMIs(const char* word) const { return transaction == QLatin1String(word) || message == QLatin1String(word); }
};

bool hasUserContext(const Json& payload)
{
    return firstUserId(payload) || firstNonEmpty(payload, {"username"}) || firstNonEmpty(payload, {"whatsapp"});
}

bool isNewUserRequest(const Facts& f)
{
    return f.type == QLatin1String("admin_pending_registration_request")
        || f.message == QLatin1String("admin_pending_registration_request");
}

bool isPendingVerification(const Facts& f)
{
    return f.type == QLatin1String("admin_pending_verification_request")
        || f.message == QLatin1String("admin_pending_verification_request");
}

bool isAdminUserContext(const Json& payload, const AppPermissions& permissions)
{
    if (!permissions.canViewCustomers() || !permissions.hasAdminWorkspaceAccess() || !hasUserContext(payload))
        return false;
    const Facts f(payload);
    const auto typeHas = [&](const char* word) { return f.type.contains(QLatin1String(word)); };
    const auto messageHas = [&](const char* word) { return f.message.contains(QLatin1String(word)); };
    return f.category == QLatin1String("admin") || f.type.startsWith(QLatin1String("admin_"))
        || f.message.startsWith(QLatin1String("admin_")) || f.type == QLatin1String("account_event") || typeHas("account")
        || typeHas("profile") || typeHas("user") || messageHas("user") || messageHas("member") || messageHas("security");
}

std::optional<QString> normalizeRouteName(const QString& route)
{
    const QString trimmed = route.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return OfflineSessionService::resolveRoute(trimmed);
}

std::optional<QString> adminRoute(const Json& payload, const Facts& f, const AppPermissions& p)
{
    if ((isNewUserRequest(f) || f.transaction == QLatin1String("registration_attempt")
         || f.source == QLatin1String("registration_attempt") || f.message == QLatin1String("registration_attempt"))
        && (p.canManageUsers() || p.canManageMarketingAccounts()))
        return QStringLiteral("/admin-pending-registrations");
    if ((isPendingVerification(f) || f.tOrM("verification")) && p.canManageUsers())
        return QStringLiteral("/admin-verification-requests");
    if ((f.tOrMIs("admin_pending_device_access_request") || f.tOrM("device_access")) && p.canReviewDevices())
        return QStringLiteral("/admin-device-requests");
    if ((f.tOrMIs("admin_card_print_request") || f.source == QLatin1String("card_print_request"))
        && p.canManageCardPrintRequests())
        return QStringLiteral("/admin-card-print-requests");
    if (f.tOrM("prepaid_multipay") && p.canManageUsers())
        return QStringLiteral("/admin-prepaid-multipay-approvals");
    if (f.tOrM("topup") && (p.canReviewTopups() || p.canFinanceTopup()))
        return QStringLiteral("/topup-requests");
    if (f.tOrM("withdrawal") && p.canReviewWithdrawals())
        return QStringLiteral("/withdrawal-requests");
    if (f.tOrM("transfer") && (p.canViewTransactions() || p.canFinanceTopup()))
        return QStringLiteral("/transactions");
    if (hasUserContext(payload) && p.canViewCustomers())
        return QStringLiteral("/admin-customers");
    if (f.category == QLatin1String("admin") || f.source == QLatin1String("admin_alert"))
        return QStringLiteral("/admin-dashboard");
    return std::nullopt;
}

std::optional<QString> adminPreviewRoute(const Json& payload, const Facts& f)
{
    const bool administrative = f.category == QLatin1String("admin") || f.source == QLatin1String("admin_alert")
        || f.source == QLatin1String("registration_attempt") || f.transaction.startsWith(QLatin1String("admin_"))
        || f.message.startsWith(QLatin1String("admin_"));
    if (!administrative)
        return std::nullopt;
    if (isNewUserRequest(f) || f.transaction == QLatin1String("registration_attempt")
        || f.source == QLatin1String("registration_attempt"))
        return QStringLiteral("/admin-pending-registrations");
    if (isPendingVerification(f) || f.tOrM("verification"))
        return QStringLiteral("/admin-verification-requests");
    if (f.tOrM("device_access"))
        return QStringLiteral("/admin-device-requests");
    if (f.tOrMIs("admin_card_print_request"))
        return QStringLiteral("/admin-card-print-requests");
    if (f.tOrM("prepaid_multipay"))
        return QStringLiteral("/admin-prepaid-multipay-approvals");
    if (f.tOrM("topup"))
        return QStringLiteral("/topup-requests");
    if (f.tOrM("withdrawal"))
        return QStringLiteral("/withdrawal-requests");
    if (hasUserContext(payload))
        return QStringLiteral("/admin-customers");
    return QStringLiteral("/admin-dashboard");
}

bool isOneOf(const QString& value, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (value == QLatin1String(word))
            return true;
    return false;
}

std::optional<QString> generalRoute(const Facts& f, bool fromPush)
{
    const QString& t = f.transaction;
    const QString& m = f.message;
    const bool custom = f.source == QLatin1String("admin_custom_notification");
    if (isOneOf(t, {"card_print_request", "card_print_request_completed", "card_print_request_refund", "admin_card_print_request"}))
        return QStringLiteral("/card-print-requests");
    if (isOneOf(t, {"issue_cards", "delete_card", "redeem_card", "resell_card", "printed_cards_received"}))
        return QStringLiteral("/inventory");
    if (f.tOrM("withdrawal") && (custom || f.category == QLatin1String("account") || f.category == QLatin1String("general")))
        return QStringLiteral("/withdrawal-requests");
    if (f.tOrM("topup") && custom && f.category != QLatin1String("financial"))
        return QStringLiteral("/topup-requests");
    if (f.category == QLatin1String("financial")
        || isOneOf(t, {"financial_transaction", "topup", "balance_credit", "wallet_topup_received", "transfer_in", "transfer_out",
                       "wallet_transfer_sent", "withdrawal", "withdrawal_request", "withdrawal_refund", "manual_deduction",
                       "affiliate_commission_credit", "app_fee_credit", "app_fee_reversal"}))
        return QStringLiteral("/transactions");
    if (f.tOrM("verification"))
        return QStringLiteral("/account-verification");
    if (t.contains(QLatin1String("security")) || t.contains(QLatin1String("device")) || t.contains(QLatin1String("password"))
        || t.contains(QLatin1String("credential")) || m.contains(QLatin1String("device")) || m.contains(QLatin1String("security")))
        return QStringLiteral("/security-settings");
    if (f.category == QLatin1String("account") || t.startsWith(QLatin1String("account_")) || t.contains(QLatin1String("profile"))
        || t.contains(QLatin1String("registration")) || m.contains(QLatin1String("registration")))
        return QStringLiteral("/account-settings");
    if (custom || fromPush)
        return QStringLiteral("/notifications");
    return std::nullopt;
}

Json decodeStructured(const Json& value)
{
    if (value.is_object()) {
        Json map = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            map[it.key()] = decodeStructured(it.value());
        return map;
    }
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& element : value)
            list.push_back(decodeStructured(element));
        return list;
    }
    if (value.is_string()) {
        const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
        if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
            if (std::optional<Json> decoded = json::parse(trimmed.toUtf8()))
                return decodeStructured(*decoded);
    }
    return value;
}

Navigator* liveNavigator() { return AppAlertService::navigator(); }

} // namespace

// ---- Normalisation ----

NotificationPayload NotificationNavigationService::normalizePayload(const Json& data)
{
    Json payload = Json::object();
    if (!data.is_object())
        return payload;
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!it.value().is_null())
            payload[it.key()] = decodeStructured(it.value());
    return payload;
}

NotificationPayload NotificationNavigationService::payloadFromNotificationItem(const Json& item)
{
    Json merged = Json::object();
    for (const char* key : {"type", "category", "sourceType", "sourceId", "title", "body"})
        if (const Json* value = json::find(item, key))
            merged[key] = *value;
    if (const Json* data = json::find(item, "data"); data && data->is_object())
        for (auto it = data->begin(); it != data->end(); ++it)
            merged[it.key()] = it.value();
    return normalizePayload(merged);
}

// ---- Rules ----

bool NotificationNavigationService::isErrorNotification(const NotificationPayload& payload)
{
    const Facts f(payload);
    for (const QString* value : {&f.type, &f.message, &f.source})
        if (isOneOf(*value, {"admin_app_error", "admin_client_crash", "admin_client_error"}))
            return true;
    return firstNonEmpty(payload, {"traceId", "stackTrace", "stackTracePreview", "errorKind", "exceptionClass"}).has_value();
}

std::optional<QString> NotificationNavigationService::resolveRoute(const NotificationPayload& payload, bool fromPush,
                                                                   const std::optional<AppPermissions>& permissions)
{
    if (isErrorNotification(payload))
        return std::nullopt;
    // The explicit destination; "route" is read only when "actionRoute" is missing.
    if (const Json* explicitRoute = presentOf(payload, {"actionRoute", "route"}); explicitRoute && explicitRoute->is_string())
        if (std::optional<QString> route = normalizeRouteName(QString::fromStdString(explicitRoute->get<std::string>())))
            return route;
    const Facts f(payload);
    std::optional<QString> route;
    if (permissions && permissions->hasAdminWorkspaceAccess())
        route = adminRoute(payload, f, *permissions);
    else if (!permissions)
        route = adminPreviewRoute(payload, f);
    if (!route)
        route = generalRoute(f, fromPush);
    return route ? normalizeRouteName(*route) : std::nullopt;
}

std::optional<QString> NotificationNavigationService::requiredLocalSecurityRoute()
{
    if (LocalSecurityService::relockRequired())
        return QStringLiteral("/unlock");
    return std::nullopt;
}

std::optional<QString> NotificationNavigationService::actionRouteForNotificationItem(const Json& item)
{
    return resolveRoute(payloadFromNotificationItem(item), false, std::nullopt);
}

// ---- Opening ----

void NotificationNavigationService::receiveOpenedPushMessages()
{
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

QCoro::Task<void> NotificationNavigationService::openResolvedPayload(NotificationPayload payload, bool fromPush)
{
    if (payload.empty())
        co_return;
    if (requiredLocalSecurityRoute()) {
        deferUntilLocalSecurityClears(payload);
        co_return;
    }
    AuthService auth;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    const AppPermissions permissions = AppPermissions::fromUser(user);
    const std::optional<QString> route = resolveRoute(payload, fromPush, permissions);
    if (!route || route->isEmpty())
        co_return;
    if (liveNavigator()) {
        const bool handled = co_await openCustomDestination(payload, fromPush, permissions);
        if (handled)
            co_return;
        if (liveNavigator()) {
            co_await pushNamedIfDifferent(*route);
            co_return;
        }
    }
    queuePayload(payload);
}

QCoro::Task<bool> NotificationNavigationService::openCustomDestination(NotificationPayload payload, bool fromPush,
                                                                       AppPermissions permissions)
{
    if (isErrorNotification(payload))
        co_return true;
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
    const QString wantedName = username.toLower();
    const QStringList identities{userId, username, whatsapp};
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
        co_return std::nullopt;
    }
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
    QObject::disconnect(securityListener);
    securityListener = QObject::connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged,
                                        &LocalSecurityService::notifier(), [] { onSecurityStateChanged(); });
    Navigator* navigator = liveNavigator();
    const std::optional<QString> lock = requiredLocalSecurityRoute();
    if (!navigator || !lock || navigator->currentRouteName() == *lock)
        return;
    navigator->push(*lock, {{QStringLiteral("returnRoute"), QStringLiteral("/home")}});
}

void NotificationNavigationService::onSecurityStateChanged()
{
    if (LocalSecurityService::relockRequired())
        return;
    QObject::disconnect(securityListener);
    securityListener = {};
    std::optional<NotificationPayload> payload = std::move(pending);
    pending.reset();
    if (payload)
        ErrorHooks::detach(replayAfterUnlock(std::move(*payload), generation));
}

QCoro::Task<void> NotificationNavigationService::replayAfterUnlock(NotificationPayload payload, int scheduled)
{
    // The unlock screen gets the time to leave before the notification opens.
    co_await clockDelay(unlockReplayDelay);
    if (scheduled != generation)
        co_return;
    co_await openResolvedPayload(std::move(payload), true);
}

void NotificationNavigationService::queuePayload(const NotificationPayload& payload)
{
    pending = payload;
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
    if (scheduled != generation || !pending)
        co_return;
    NotificationPayload payload = std::move(*pending);
    pending.reset();
    try {
        co_await openResolvedPayload(std::move(payload), true);
    } catch (...) {
        ErrorHooks::reportZoneError(std::current_exception());
    }
    if (scheduled == generation && !pending)
        attempts = 0;
}

bool NotificationNavigationService::hasPending() { return pending.has_value(); }

void NotificationNavigationService::resetForTesting()
{
    ++generation;
    pending.reset();
    attempts = 0;
    QObject::disconnect(securityListener);
    securityListener = {};
}

} // namespace pelvora
