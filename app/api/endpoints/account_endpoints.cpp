// Public application information, the user's account and devices, the transfer-security OTP and
// PIN, the notification centre and composer, and the offline stores' snapshots and syncs.

#include "app/api/api_service.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::QueryBuilder;

namespace {

// The store, maintenance and store-sync calls give the service 6 s. TimeLimits has no entry for
// them yet; half the fallback try is that, and it shrinks with the others in tests.
std::chrono::milliseconds storeSnapshotLimit() { return TimeLimits::fallbackTry() / 2; }

// Builds the headers from the version service alone, without authenticatedHeaders, so the contact
// details can be asked for without going through the session.
QCoro::Task<HttpHeaders> publicHeadersOnly()
{
    HttpHeaders headers;
    for (const auto& [name, value] : co_await AppVersionService::publicHeaders(false))
        headers.set(name, value);
    co_return headers;
}

// The calls with a fallback are given finished bytes, while postObject and putObject are given the
// Json itself. Bodies for the first kind pass through here.
QByteArray bodyBytes(const Json& body) { return json::compactBytes(body); }

} // namespace

// ---- Application information ----------------------------------------------------------------

QCoro::Task<Json> ApiService::getUsagePolicy()
{
    const Json answer = co_await getPublicObject(QStringLiteral("app/usage-policy"));
    co_return endpoints::mapFrom(answer, "policy");
}

QCoro::Task<Json> ApiService::getContactInfo()
{
    // This request is put together by hand, unlike the usage policy's, because sendWithin is where
    // the signInSettings limit can be given. The headers are awaited first, so the time they take
    // is not counted in that limit.
    HttpHeaders headers = co_await publicHeadersOnly();
    HttpRequest request = endpoints::jsonRequest("GET", AppConfig::apiUri(u"app/contact-info"), std::move(headers));
    const Json answer = co_await endpoints::sendWithin(http, std::move(request), TimeLimits::signInSettings());
    co_return endpoints::mapFrom(answer, "contact");
}

// ---- Account --------------------------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getSubUsers()
{
    const Json answer = co_await getObject(QStringLiteral("sub-users"));
    co_return endpoints::recordsFrom(answer, "subUsers");
}

// Text and Json arguments are taken by value because this is a coroutine: the copies live in its
// frame, whereas a reference could dangle once the call suspends and the caller's own objects are
// gone.
QCoro::Task<JsonRecords> ApiService::createSubUser(QString fullName, QString username, QString password, Json permissions)
{
    Json body = Json::object();
    body["fullName"] = fullName.trimmed().toStdString();
    // Trimmed and lowercased, so " Dana.K " is sent as "dana.k". QString::toLower does not depend
    // on the system's locale, so the same name gives the same text on every machine.
    body["username"] = username.trimmed().toLower().toStdString();
    body["password"] = password.toStdString();
    body["permissions"] = std::move(permissions);
    const Json answer = co_await postObject(QStringLiteral("sub-users"), body);
    // The list, create and update calls each unpack "subUsers" from their answer, so a caller can
    // handle the three results with the same code.
    co_return endpoints::recordsFrom(answer, "subUsers");
}

QCoro::Task<JsonRecords> ApiService::updateSubUser(QString subUserId, QString fullName, QString password,
                                                   Json permissions, bool isDisabled)
{
    // The username is not among the fields sent, so this call cannot rename a sub-user. isDisabled
    // is sent in both states, which lets the same call disable an account and enable it again.
    Json body = Json::object();
    body["fullName"] = fullName.trimmed().toStdString();
    addTrimmed(body, "password", password);
    body["permissions"] = std::move(permissions);
    body["isDisabled"] = isDisabled;
    const QString path = endpoints::path({u"sub-users", subUserId});
    const Json answer = co_await putObject(path, body);
    co_return endpoints::recordsFrom(answer, "subUsers");
}

// Returns the answer whole, as the affiliate and device reads below do; the caller looks up the
// keys itself, where getUsagePolicy has already taken out the inner object.
QCoro::Task<Json> ApiService::getVerificationStatus() { co_return co_await getObject(QStringLiteral("auth/verification")); }

QCoro::Task<Json> ApiService::submitVerification(QString identityDocumentBase64, QString selfieImageBase64,
                                                 QString fullName, QString nationalId, QString birthDate,
                                                 QString requestedRole, QString notes)
{
    Json body = Json::object();
    body["identityDocumentBase64"] = identityDocumentBase64.toStdString();
    body["selfieImageBase64"] = selfieImageBase64.toStdString();
    body["fullName"] = fullName.trimmed().toStdString();
    body["nationalId"] = nationalId.trimmed().toStdString();
    body["birthDate"] = birthDate.trimmed().toStdString();
    body["requestedRole"] = requestedRole.toStdString();
    body["notes"] = notes.toStdString();
    const Json answer = co_await postObject(QStringLiteral("auth/verification"), body);
    // Runs only after the post has succeeded: if postObject throws, the known status stays as it
    // was. It is awaited before returning, so a caller that resumes with the answer finds the
    // patch already finished.
    co_await patchVerificationStatus(answer);
    co_return answer;
}

QCoro::Task<Json> ApiService::getAffiliateDashboard() { co_return co_await getObject(QStringLiteral("affiliate/dashboard")); }

QCoro::Task<Json> ApiService::getMyDevices() { co_return co_await getObject(QStringLiteral("auth/devices")); }

QCoro::Task<Json> ApiService::releaseMyDevice(QString deviceId)
{
    const QString path = endpoints::path({u"auth", u"devices", deviceId});
    co_return co_await deleteObject(path);
}

OtpRequestResult OtpRequestResult::fromJson(const Json& body)
{
    const auto text = [&body](const char* key) { return json::qtext(json::find(body, key)); };
    // Keeps three states apart: true, false and not stated. Only a JSON boolean counts, so a
    // missing key, null, 1 or the text "true" gives nullopt, and the caller has to choose what an
    // absent flag means.
    const auto flag = [&body](const char* key) -> std::optional<bool> {
        const Json* value = json::find(body, key);
        if (value && value->is_boolean())
            return value->get<bool>();
        return std::nullopt;
    };
    OtpRequestResult result;
    result.message = text("message");
    result.whatsapp = text("whatsapp");
    result.debugOtpCode = text("debugOtpCode");
    result.otpRequired = flag("otpRequired");
    result.pendingRegistrationId = text("pendingRegistrationId");
    result.loginRequired = flag("loginRequired");
    result.loginIdentifier = text("loginIdentifier");
    return result;
}

// Fills in the result by hand instead of calling OtpRequestResult::fromJson. The registration and
// login fields, such as pendingRegistrationId and loginRequired, are not read here and keep their
// defaults even if the answer holds them.
QCoro::Task<OtpRequestResult> ApiService::requestTransferSecurityOtp(QString purpose)
{
    Json body = Json::object();
    body["purpose"] = purpose.toStdString();
    const Json answer = co_await postObject(QStringLiteral("auth/transfer-security/request-otp"), body);
    OtpRequestResult result;
    result.message = json::qtext(json::find(answer, "message"));
    result.whatsapp = json::qtext(json::find(answer, "whatsapp"));
    result.debugOtpCode = json::qtext(json::find(answer, "debugOtpCode"));
    // The same rule as in fromJson: anything but a boolean leaves otpRequired empty rather than
    // false.
    if (const Json* required = json::find(answer, "otpRequired"); required && required->is_boolean())
        result.otpRequired = required->get<bool>();
    co_return result;
}

QCoro::Task<Json> ApiService::updateSecurityPin(QString pin, std::optional<QString> currentPin,
                                                std::optional<QString> otpCode)
{
    Json body = Json::object();
    // The PIN stays text from start to end, since a number would lose leading zeros: "0042" must
    // not turn into 42. Only the spaces around it are dropped.
    body["pin"] = pin.trimmed().toStdString();
    addTrimmed(body, "currentPin", currentPin);
    addTrimmed(body, "otpCode", otpCode);
    // Sending and decoding are two awaited steps here. The fallback call returns the raw response,
    // and decodeObjectAsync turns it into the object that postObject would have returned in one
    // go.
    const HttpResponse response = co_await authenticatedPostWithFallback(QStringLiteral("auth/security-pin"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::removeSecurityPin(std::optional<QString> currentPin, std::optional<QString> otpCode)
{
    Json body = Json::object();
    addTrimmed(body, "currentPin", currentPin);
    addTrimmed(body, "otpCode", otpCode);
    // This DELETE carries a body, because the current PIN and the OTP code belong neither in the
    // path nor in the query.
    const HttpResponse response = co_await authenticatedDeleteWithFallback(QStringLiteral("auth/security-pin"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

// ---- Notifications --------------------------------------------------------------------------

QCoro::Task<Json> ApiService::getAppNotifications(QString filter, int page)
{
    // The page size is fixed at 20, so a caller that works out offsets must use the same number:
    // counting pages from 1, page 3 stands for items 41 to 60. The "sync" value is sent as the
    // text "false" on each call.
    QueryBuilder query;
    query.add(QStringLiteral("filter"), filter)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 20)
        .add(QStringLiteral("sync"), QStringLiteral("false"));
    const HttpResponse response = co_await authenticatedGetWithFallback(QStringLiteral("notifications"), query);
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::markNotificationAsRead(QString notificationId)
{
    // The id is a path segment between two fixed ones, so id "n7" gives notifications, n7, read.
    // The post itself has no body.
    const QString path = endpoints::path({u"notifications", notificationId, u"read"});
    const HttpResponse response = co_await authenticatedPostWithFallback(path);
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::markAllNotificationsAsRead()
{
    const HttpResponse response = co_await authenticatedPostWithFallback(QStringLiteral("notifications/read-all"));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::getAdminNotificationComposer()
{
    const HttpResponse response = co_await authenticatedGetWithFallback(QStringLiteral("admin/notifications"));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::sendAdminNotification(AdminNotification notification)
{
    Json body = Json::object();
    // These five values go out exactly as given, so the caller must pass the spelling the service
    // knows. The title and body below are trimmed first.
    body["targetType"] = notification.targetType.toStdString();
    body["targetValue"] = notification.targetValue.toStdString();
    body["category"] = notification.category.toStdString();
    body["notificationType"] = notification.notificationType.toStdString();
    body["priority"] = notification.priority.toStdString();
    body["title"] = notification.title.trimmed().toStdString();
    body["body"] = notification.body.trimmed().toStdString();
    addTrimmed(body, "details", notification.details);
    addTrimmed(body, "actionRoute", notification.actionRoute);
    addTrimmed(body, "actionLabel", notification.actionLabel);
    const HttpResponse response = co_await authenticatedPostWithFallback(QStringLiteral("admin/notifications"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::updateAdminPrepaidCardNotifications(QString cardId, bool enabled, QString phone,
                                                                  MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    // Sent when false too, so this one call both switches the card's notifications on and turns
    // them off.
    body["enabled"] = enabled;
    addTrimmed(body, "phone", phone);
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"admin", u"prepaid-multipay", u"cards", cardId, u"notifications"});
    co_return co_await postObject(path, body);
}

// ---- Offline store snapshots and synchronisation --------------------------------------------

QCoro::Task<Json> ApiService::getStoreManagementSnapshot(bool includeFullHistory)
{
    QueryBuilder query;
    // The parameter is either "1" or left out; a "0" is never sent. Without it the request asks
    // for the shorter history.
    query.addIf(includeFullHistory, QStringLiteral("include_full_history"), QStringLiteral("1"));
    // Awaited before the request is built, so storeSnapshotLimit covers the sending and not the
    // wait for headers.
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest(
        "GET", AppConfig::apiUri(u"store-management/snapshot", query.items()), std::move(headers));
    co_return co_await endpoints::sendWithin(http, std::move(request), storeSnapshotLimit());
}

QCoro::Task<Json> ApiService::syncStoreManagement(Json operations)
{
    Json body = Json::object();
    body["operations"] = std::move(operations);
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request =
        endpoints::jsonRequest("POST", AppConfig::apiUri(u"store-management/sync"), std::move(headers), body);
    // Running out of time here does not tell whether the service applied the operations, since the
    // request may have arrived before the limit passed. The caller should not take a timeout as
    // proof that nothing changed.
    co_return co_await endpoints::sendWithin(http, std::move(request), storeSnapshotLimit());
}

QCoro::Task<Json> ApiService::getMaintenanceSnapshot(QString search, QString status)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("search"), search).addTrimmed(QStringLiteral("status"), status);
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest(
        "GET", AppConfig::apiUri(u"maintenance-management/snapshot", query.items()), std::move(headers));
    co_return co_await endpoints::sendWithin(http, std::move(request), storeSnapshotLimit());
}

// The debt book's read and sync use getObject and postObject, so they do not get
// storeSnapshotLimit as the store and maintenance calls above do.
QCoro::Task<Json> ApiService::getDebtBookSnapshot() { co_return co_await getObject(QStringLiteral("debt-book/snapshot")); }

QCoro::Task<Json> ApiService::syncDebtBook(Json operations)
{
    Json body = Json::object();
    // The list is moved in as it stands under "operations", the same wrapping as in
    // syncStoreManagement, and is not checked or reordered on the way.
    body["operations"] = std::move(operations);
    co_return co_await postObject(QStringLiteral("debt-book/sync"), body);
}

} // namespace pelvora
