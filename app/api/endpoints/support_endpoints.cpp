// The support desk: customers and guests open tickets, verify by OTP, chat and exchange files;
// staff list, claim, answer and re-status them. Every request goes through the fallback requests.

#include "app/api/api_service.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/base/async.h"

#include <exception>

namespace pelvora {

using endpoints::addTrimmed;

namespace {

// Trims the id but adds no trailing slash, so callers can append suffixes that bring their own,
// such as "/messages" or "/verify". An id typed as " 42 " becomes the segment "42".
QString ticketPath(const QString& ticketId) { return endpoints::path({u"support", u"tickets", ticketId.trimmed()}); }

// Staff counterpart of ticketPath. The id is trimmed, while the action is passed on as given
// because the callers here use fixed words such as u"claim". The upload uses the form without an
// action and appends "/attachments" itself.
QString adminTicketPath(const QString& ticketId, QStringView action = {})
{
    // Without an action the segment list has to stop at the id; otherwise the empty view would be
    // handed over as one more segment.
    if (action.isEmpty())
        return endpoints::path({u"admin", u"support", u"tickets", ticketId.trimmed()});
    return endpoints::path({u"admin", u"support", u"tickets", ticketId.trimmed(), action});
}

QByteArray bodyBytes(const Json& body) { return json::compactBytes(body); }

// Starts a body with one key that is present whatever the value: a blank text is sent as "" rather
// than left out. For example, key "body" with "  hello " gives {"body":"hello"}. Callers may add
// further keys to the returned object.
Json trimmedField(const char* key, const QString& value)
{
    Json body = Json::object();
    body[key] = value.trimmed().toStdString();
    return body;
}

// A new ticket; an administrator's names the user it is opened for first.
Json ticketBody(const std::optional<QString>& userId, const QString& name, const QString& whatsapp,
                const QString& countryCode, const QString& title, const QString& details)
{
    // Customers pass std::nullopt as the user and staff pass a string. The contact fields go
    // through addTrimmed, while title and details are written unconditionally, so both keys are
    // there even when the texts are blank.
    Json body = Json::object();
    addTrimmed(body, "userId", userId);
    addTrimmed(body, "name", name);
    addTrimmed(body, "whatsapp", whatsapp);
    addTrimmed(body, "countryCode", countryCode);
    body["title"] = title.trimmed().toStdString();
    body["details"] = details.trimmed().toStdString();
    return body;
}

} // namespace

// ---- Customers and guests -------------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getMySupportTickets()
{
    const HttpResponse response = co_await supportGet(QStringLiteral("support/tickets"));
    const Json answer = co_await decodeObjectAsync(response);
    co_return endpoints::recordsFrom(answer, "tickets");
}

// The strings are taken by value, as in the other coroutines here: the coroutine frame then owns
// them across each co_await, where a reference could outlive the caller's temporary.
QCoro::Task<Json> ApiService::getSupportTicket(QString ticketId, QString accessToken)
{
    const HttpResponse response = co_await supportGet(ticketPath(ticketId), accessToken);
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::createSupportTicket(QString name, QString whatsapp, QString countryCode, QString title,
                                                  QString details)
{
    const Json body = ticketBody(std::nullopt, name, whatsapp, countryCode, title, details);
    const HttpResponse response = co_await supportPost(QStringLiteral("support/tickets"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

// The ticket id goes into the path and the text into the JSON. A message of nothing but spaces is
// still posted, with "body" set to "".
QCoro::Task<Json> ApiService::sendSupportTicketMessage(QString ticketId, QString body, QString accessToken)
{
    const QString path = ticketPath(ticketId) + QStringLiteral("/messages");
    // The temporary byte array lives until the whole co_await expression ends, so it stays valid
    // while the request is suspended.
    const HttpResponse response = co_await supportPost(path, bodyBytes(trimmedField("body", body)), accessToken);
    co_return co_await decodeObjectAsync(response);
}

// First of two steps, and tied to a phone number instead of a ticket id. The second step builds
// "whatsapp" and "countryCode" in the same way, so the number matches in both requests as long as
// the caller passes the same values.
QCoro::Task<Json> ApiService::requestSupportTicketPhoneAccess(QString whatsapp, QString countryCode)
{
    Json body = trimmedField("whatsapp", whatsapp);
    addTrimmed(body, "countryCode", countryCode);
    const HttpResponse response = co_await supportPost(QStringLiteral("support/tickets/request-phone-access"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

// Second step, to be called with the code the user received. The decoded answer is returned whole
// and nothing is picked out of it here, so the caller must keep whatever later calls need.
QCoro::Task<Json> ApiService::verifySupportTicketPhoneAccess(QString whatsapp, QString otpCode, QString countryCode)
{
    Json body = trimmedField("whatsapp", whatsapp);
    body["otpCode"] = otpCode.trimmed().toStdString();
    addTrimmed(body, "countryCode", countryCode);
    const HttpResponse response = co_await supportPost(QStringLiteral("support/tickets/verify-phone-access"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

// The code comes before the ticket id, unlike the other ticket calls, which start with the id.
// Both are QString, so swapped arguments would compile without a warning.
QCoro::Task<Json> ApiService::verifySupportTicket(QString otpCode, QString ticketId)
{
    const QString path = ticketPath(ticketId) + QStringLiteral("/verify");
    const HttpResponse response = co_await supportPost(path, bodyBytes(trimmedField("otpCode", otpCode)));
    co_return co_await decodeObjectAsync(response);
}

// The admin flag chooses the path and nothing else: the access token is handed to supportMultipart
// in both cases.
QCoro::Task<Json> ApiService::uploadSupportTicketAttachment(QByteArray bytes, QString fileName, QString ticketId,
                                                            QString accessToken, bool admin)
{
    const QString path = (admin ? adminTicketPath(ticketId) : ticketPath(ticketId)) + QStringLiteral("/attachments");
    co_return co_await supportMultipart(path, bytes, fileName, accessToken);
}

// Runs its own loop over the candidate addresses because the result is raw bytes, not a JSON
// object. A timeout or client error moves on to the next address, and the first 2xx answer ends
// the search. If the first address times out and the second answers 200, the caller gets the
// second body and never sees the timeout.
QCoro::Task<QByteArray> ApiService::downloadSupportTicketAttachment(QString attachmentId, QString ticketId,
                                                                    QString accessToken)
{
    HttpHeaders headers = co_await authenticatedHeaders();
    // The token is optional: when it is blank the header is not set at all, and the request relies
    // on the authenticated headers alone.
    if (!accessToken.trimmed().isEmpty())
        headers.set(QStringLiteral("X-Support-Ticket-Token"), accessToken.trimmed());
    // This GET has no body, so a content type among the shared headers would describe nothing.
    headers.remove(QStringLiteral("Content-Type"));
    const QString path = ticketPath(ticketId) + QStringLiteral("/attachments/") + url::segment(attachmentId.trimmed());
    // Keeps the caught exception alive after its handler has ended, so it can be rethrown once the
    // loop is over. Each new failure replaces the one before.
    std::exception_ptr lastFailure;
    for (const QUrl& candidate : AppConfig::apiCandidateUris(path)) {
        // Stays empty when the attempt fails. The answer is examined outside the try block, so
        // what decodeObject raises leaves the method instead of being taken for an unreachable
        // address.
        std::optional<HttpResponse> response;
        try {
            // The time limit applies to each attempt separately, so three silent addresses can
            // take three times the limit. The headers are needed again for the next candidate and
            // must not be moved from.
            response = co_await withTimeout(endpoints::sendThrough(http, endpoints::jsonRequest("GET", candidate, headers)),
                                            TimeLimits::fallbackTry());
        } catch (const TimeoutError&) {
            lastFailure = std::current_exception();
        } catch (const HttpClientException&) {
            lastFailure = std::current_exception();
        }
        if (!response)
            continue;
        // Comes before the status check so that a session refreshed along with an error answer is
        // kept even though decodeObject then raises.
        cacheRefreshedSession(*response);
        if (response->statusCode >= 200 && response->statusCode < 300)
            co_return response->body;
        // Raises for an error answer; an informational or redirect answer moves on.
        decodeObject(*response);
    }
    // A transport failure takes precedence over an answer that merely moved on: if one address
    // times out and another answers with a redirect, the caller sees the timeout.
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    // Reached when no attempt failed in transport and none gave a result: the candidate list was
    // empty, or each answer passed decodeObject without raising.
    throw ApiException::ofKind(QStringLiteral("services_api_service.001"));
}

// ---- Staff ----------------------------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getAdminSupportTicketStatuses()
{
    const HttpResponse response = co_await authenticatedGetWithFallback(QStringLiteral("admin/support/tickets/status-options"));
    const Json answer = co_await decodeObjectAsync(response);
    co_return endpoints::recordsFrom(answer, "statuses");
}

QCoro::Task<JsonRecords> ApiService::getAdminSupportTickets()
{
    const HttpResponse response = co_await authenticatedGetWithFallback(QStringLiteral("admin/support/tickets"));
    const Json answer = co_await decodeObjectAsync(response);
    co_return endpoints::recordsFrom(answer, "tickets");
}

QCoro::Task<Json> ApiService::getAdminSupportTicket(QString ticketId)
{
    const HttpResponse response = co_await authenticatedGetWithFallback(adminTicketPath(ticketId));
    co_return co_await decodeObjectAsync(response);
}

// The user id is a plain string here, so ticketBody always receives an engaged optional, even for
// an empty id. The customer version passes std::nullopt instead.
QCoro::Task<Json> ApiService::createAdminSupportTicket(QString userId, QString name, QString whatsapp,
                                                       QString countryCode, QString title, QString details)
{
    const Json body = ticketBody(userId, name, whatsapp, countryCode, title, details);
    const HttpResponse response = co_await authenticatedPostWithFallback(QStringLiteral("admin/support/tickets"), bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::claimSupportTicket(QString ticketId)
{
    const QString path = adminTicketPath(ticketId, u"claim");
    // Posts without a body argument; the ticket id and the action in the path carry the whole
    // request.
    const HttpResponse response = co_await authenticatedPostWithFallback(path);
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::sendAdminSupportTicketMessage(QString ticketId, QString body, QString replyAs)
{
    Json payload = trimmedField("body", body);
    // Sent exactly as given, while the message text is trimmed, so the caller must pass the
    // precise value the service expects.
    payload["replyAs"] = replyAs.toStdString();
    const QString path = adminTicketPath(ticketId, u"messages");
    const HttpResponse response = co_await authenticatedPostWithFallback(path, bodyBytes(payload));
    co_return co_await decodeObjectAsync(response);
}

// "status" and "actorKind" are written on every call, blank or not, whereas the custom label and
// the note go through addTrimmed.
QCoro::Task<Json> ApiService::changeAdminSupportTicketStatus(QString ticketId, QString status, QString customStatusLabel,
                                                             QString note, QString actorKind)
{
    Json body = trimmedField("status", status);
    addTrimmed(body, "customStatusLabel", customStatusLabel);
    addTrimmed(body, "note", note);
    body["actorKind"] = actorKind.trimmed().toStdString();
    const QString path = adminTicketPath(ticketId, u"status");
    const HttpResponse response = co_await authenticatedPostWithFallback(path, bodyBytes(body));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::addAdminSupportTicketFollower(QString ticketId, QString userId)
{
    const QString path = adminTicketPath(ticketId, u"follower");
    const HttpResponse response = co_await authenticatedPostWithFallback(path, bodyBytes(trimmedField("userId", userId)));
    co_return co_await decodeObjectAsync(response);
}

// The title is trimmed but not checked, so a blank one is posted as "".
QCoro::Task<Json> ApiService::updateAdminSupportTicketTitle(QString ticketId, QString title)
{
    const QString path = adminTicketPath(ticketId, u"title");
    const HttpResponse response = co_await authenticatedPostWithFallback(path, bodyBytes(trimmedField("title", title)));
    co_return co_await decodeObjectAsync(response);
}

} // namespace pelvora
