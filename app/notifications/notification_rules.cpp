/*
 * Turns a notification, from an opened push or a list item, into the route it leads to, and tells
 * whether it is an error report, concerns one user or should refresh the balance. A list item is
 * first merged with its data into one payload and normalised. Facts takes the lower-cased texts
 * from the payload, and resolveRoute applies the rules in turn: errors, explicit route,
 * administrator rules, general rules. Their order decides the result, because many match on parts
 * of words and several can fit the same input.
 */
#include "app/notifications/notification_rules.h"

#include "app/services/offline_session_service.h"
#include "app/notifications/notification_navigation_service.h"
#include "app/services/realtime_notification_service.h"

#include <QSet>

#include <array>

// The rules that read a notification's data (an opened push's, or a list item's): what it is and
// where it leads. Nothing here waits or opens anything, so they can be tried on any input alone.

namespace pelvora {

namespace notification_rules {

namespace {

// The value as text, trimmed and lower-cased; missing gives the empty text.
QString normalized(const Json* value) { return json::qtext(value).value_or(QString()).trimmed().toLower(); }
QString normalized(const Json& payload, std::string_view key) { return normalized(json::find(payload, key)); }

// The first key whose value is present; the later ones are read only when the earlier are missing.
const Json* presentOf(const Json& payload, Keys keys)
{
    // Whatever json::hasValue accepts ends the search, even if its text proves useless to the
    // caller. That is the difference from firstNonEmptyOf, which goes on past blank values.
    for (std::string_view key : keys)
        if (const Json* value = json::find(payload, key); json::hasValue(value))
            return value;
    return nullptr;
}

// A template so that both an initializer_list and the userIdKeys array fit. With "username"
// holding only spaces and "whatsapp" holding " 55 ", asking for both in that order gives "55". The
// text keeps its case.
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

// The order is the priority: a payload with "userId" "7" and "targetUserId" "9" gives "9".
constexpr std::array<std::string_view, 10> userIdKeys{"targetUserId", "target_user_id", "accountId", "account_id",
                                                      "userId",       "user_id",        "memberId",  "member_id",
                                                      "customerId",   "customer_id"};

} // namespace

QString textOf(const Json& payload, std::string_view key)
{
    return json::qtext(json::find(payload, key)).value_or(QString());
}

std::optional<QString> firstNonEmpty(const Json& payload, Keys keys) { return firstNonEmptyOf(payload, keys); }

std::optional<QString> firstUserId(const Json& payload) { return firstNonEmptyOf(payload, userIdKeys); }

// Because transaction falls back to "type", rules that read it also work without a
// "transactionType". When both are present they may differ, so a rule must choose deliberately
// between f.type and f.transaction.
Facts::Facts(const Json& payload)
    : type(normalized(payload, "type")), message(normalized(payload, "messageType")),
      category(normalized(payload, "category")), source(normalized(presentOf(payload, {"sourceType", "source_type"}))),
      transaction(normalized(presentOf(payload, {"transactionType", "type"})))
{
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

// " /inventory " goes on as "/inventory", while "inventory" gives none. OfflineSessionService has
// the last word, so callers must use the result and not their input.
std::optional<QString> normalizeRouteName(const QString& route)
{
    const QString trimmed = route.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return OfflineSessionService::resolveRoute(trimmed);
}

namespace {

bool hasUserContext(const Json& payload)
{
    return firstUserId(payload) || firstNonEmpty(payload, {"username"}) || firstNonEmpty(payload, {"whatsapp"});
}

// Each rule but the last pairs a subject with the permission for its screen. A match without the
// permission does not end the search: a verification request seen without canManageUsers goes to
// the customers screen if it names a user and canViewCustomers holds, or else to the dashboard if
// its category is "admin". With no match, resolveRoute turns to generalRoute.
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
    // Must stay ahead of "topup": matching is by part of the word, so a type such as
    // "prepaid_multipay_topup" would fit both.
    if (f.tOrM("prepaid_multipay") && p.canManageUsers())
        return QStringLiteral("/admin-prepaid-multipay-approvals");
    if (f.tOrM("topup") && (p.canReviewTopups() || p.canFinanceTopup()))
        return QStringLiteral("/topup-requests");
    if (f.tOrM("withdrawal") && p.canReviewWithdrawals())
        return QStringLiteral("/withdrawal-requests");
    if (f.tOrM("transfer") && (p.canViewTransactions() || p.canFinanceTopup()))
        return QStringLiteral("/transactions");
    // Stands after the specific requests, since those may name a user too and would end here
    // instead of on their own screens.
    if (hasUserContext(payload) && p.canViewCustomers())
        return QStringLiteral("/admin-customers");
    if (f.category == QLatin1String("admin") || f.source == QLatin1String("admin_alert"))
        return QStringLiteral("/admin-dashboard");
    return std::nullopt;
}

// Used while the permissions are unknown, so it first has to establish that the notification is
// administrative at all. Type "topup" with category "admin" gives /topup-requests; with nothing
// else set it gives none here, and generalRoute answers /transactions.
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
    // Everything that passed the administrative check gets a route, so generalRoute is not
    // consulted for it.
    return QStringLiteral("/admin-dashboard");
}

bool isOneOf(const QString& value, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (value == QLatin1String(word))
            return true;
    return false;
}

// Serves users without administrator access and picks up what the administrator rules left open.
// The card rules compare whole words; several later ones look for a part of a word, so moving one
// of those up can take inputs away from the rules below it.
std::optional<QString> generalRoute(const Facts& f, bool fromPush)
{
    const QString& t = f.transaction;
    const QString& m = f.message;
    const bool custom = f.source == QLatin1String("admin_custom_notification");
    if (isOneOf(t, {"card_print_request", "card_print_request_completed", "card_print_request_refund", "admin_card_print_request"}))
        return QStringLiteral("/card-print-requests");
    if (isOneOf(t, {"issue_cards", "delete_card", "redeem_card", "resell_card", "printed_cards_received"}))
        return QStringLiteral("/inventory");
    // Must precede the financial rule, whose list also holds "withdrawal". Category "account"
    // stops here, while category "financial" goes on to /transactions unless the notification is a
    // custom one.
    if (f.tOrM("withdrawal") && (custom || f.category == QLatin1String("account") || f.category == QLatin1String("general")))
        return QStringLiteral("/withdrawal-requests");
    // For a topup the category "financial" wins even in a custom notification, so that case is
    // left to the next rule.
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
    // An unmatched push falls back to the notifications screen; an unmatched list item gets no
    // route unless it is a custom notification.
    if (custom || fromPush)
        return QStringLiteral("/notifications");
    return std::nullopt;
}

// Undoes JSON that was written into strings, at any depth. A string holding an object whose "ids"
// is itself the string "[1,2]" becomes an object with a real list, because decoded values are
// walked again.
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
        // Only text that opens like an object or a list is tried, so "12" stays a string. When
        // parsing fails, as for "[note] hello", the value is returned unchanged, outer spaces
        // included.
        if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
            if (std::optional<Json> decoded = json::parse(trimmed.toUtf8()))
                return decodeStructured(*decoded);
    }
    return value;
}

} // namespace

// Needs both permissions and an identifiable user before the subject counts. The words are sought
// inside f.type, not f.transaction, so "customer_profile" qualifies as a type.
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

} // namespace notification_rules

using namespace notification_rules;

// ---- Normalisation ----

NotificationPayload NotificationNavigationService::normalizePayload(const Json& data)
{
    Json payload = Json::object();
    if (!data.is_object())
        return payload;
    // Nulls are dropped at this level only, which makes such keys count as missing; nulls inside
    // nested values stay.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!it.value().is_null())
            payload[it.key()] = decodeStructured(it.value());
    return payload;
}

NotificationPayload NotificationNavigationService::payloadFromNotificationItem(const Json& item)
{
    // The data is copied second and wins: an item of type "general" whose data says "topup"
    // becomes a "topup" payload. A null in the data also replaces the item's value, and
    // normalizePayload then removes the key.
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
    // One non-blank diagnostic field is enough, whatever the type says.
    return firstNonEmpty(payload, {"traceId", "stackTrace", "stackTracePreview", "errorKind", "exceptionClass"}).has_value();
}

std::optional<QString> NotificationNavigationService::resolveRoute(const NotificationPayload& payload, bool fromPush,
                                                                   const std::optional<AppPermissions>& permissions)
{
    // Stands first, so an error notification gives no route here even when it carries an explicit
    // one.
    if (isErrorNotification(payload))
        return std::nullopt;
    // The explicit destination; "route" is read only when "actionRoute" is missing.
    if (const Json* explicitRoute = presentOf(payload, {"actionRoute", "route"}); explicitRoute && explicitRoute->is_string())
        if (std::optional<QString> route = normalizeRouteName(QString::fromStdString(explicitRoute->get<std::string>())))
            return route;
    // Reached when the explicit route is missing, is not a string or is not a path. An unusable
    // "actionRoute" does not bring "route" into play.
    const Facts f(payload);
    std::optional<QString> route;
    // There are three cases: administrator access applies adminRoute, unknown permissions apply
    // the preview, and known permissions without that access skip both and leave only the general
    // rules.
    if (permissions && permissions->hasAdminWorkspaceAccess())
        route = adminRoute(payload, f, *permissions);
    else if (!permissions)
        route = adminPreviewRoute(payload, f);
    if (!route)
        route = generalRoute(f, fromPush);
    return route ? normalizeRouteName(*route) : std::nullopt;
}

std::optional<QString> NotificationNavigationService::actionRouteForNotificationItem(const Json& item)
{
    // Without permissions this is a preview; a call that knows them may give another route for the
    // same item.
    return resolveRoute(payloadFromNotificationItem(item), false, std::nullopt);
}

// ---- Push messages ----

namespace {

// Built on first use and then shared. Entries must be lower case, because the lookup text is
// lower-cased.
const QSet<QString>& balanceTypes()
{
    static const QSet<QString> types{
        QStringLiteral("financial_transaction"),  QStringLiteral("topup"),
        QStringLiteral("balance_credit"),         QStringLiteral("manual_deduction"),
        QStringLiteral("transfer_out"),           QStringLiteral("transfer_in"),
        QStringLiteral("withdrawal"),             QStringLiteral("withdrawal_refund"),
        QStringLiteral("issue_cards"),            QStringLiteral("delete_card"),
        QStringLiteral("redeem_card"),            QStringLiteral("resell_card"),
        QStringLiteral("card_print_request"),     QStringLiteral("card_print_request_refund"),
        QStringLiteral("affiliate_commission_credit"), QStringLiteral("wallet_topup_received"),
        QStringLiteral("wallet_transfer_sent"),   QStringLiteral("printed_cards_received"),
    };
    return types;
}

} // namespace

// Reads the data as it arrives, so it trims and lower-cases by itself: category " Financial "
// suffices whatever the type. Unlike Facts, it does not look at "transactionType".
bool RealtimeNotificationService::shouldRefreshBalance(const Json& data)
{
    if (textOf(data, "category").trimmed().toLower() == QLatin1String("financial"))
        return true;
    return balanceTypes().contains(textOf(data, "type").trimmed().toLower());
}

} // namespace pelvora
