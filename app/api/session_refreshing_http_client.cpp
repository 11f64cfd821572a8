/*
 * Wraps another HttpClient and repeats a request after the device session has been renewed. send
 * forwards a copy through the inner client; only a 401 to a request with a bearer token, whose
 * body asks for renewal, leads on to ApiSession. When no usable token comes of it, the caller gets
 * the first response. The refresh is handed the inner client, so requests made through that bypass
 * the retry here.
 */
#include "app/api/session_refreshing_http_client.h"

#include "app/api/api_session.h"

#include <QStringDecoder>

namespace pelvora {

SessionRefreshingHttpClient::SessionRefreshingHttpClient(HttpClient& inner) : inner(&inner) {}

std::optional<QString> SessionRefreshingHttpClient::authorizationToken(const HttpHeaders& headers)
{
    return ApiSession::bearerTokenOf(headers.value(QStringLiteral("authorization")));
}

HttpRequest SessionRefreshingHttpClient::copyRequest(const HttpRequest& request, const QByteArray& body,
                                                     std::optional<QString> authorizationToken)
{
    HttpRequest copy;
    copy.method = request.method;
    copy.url = request.url;
    copy.headers = request.headers;
    copy.body = body;
    copy.followRedirects = true;
    copy.maxRedirects = 5;
    copy.persistentConnection = true;
    // set matches the name in any case, so the new token replaces the old one instead of standing
    // beside it.
    if (authorizationToken)
        copy.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + authorizationToken->trimmed());
    return copy;
}

bool SessionRefreshingHttpClient::requiresTrustedSessionRefresh(const QByteArray& body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return false;
    const std::optional<Json> parsed = json::parse(text.toUtf8());
    if (!parsed || !parsed->is_object())
        return false;
    const Json* flag = json::find(*parsed, "deviceSessionRefreshRequired");
    // The text "true" or the number 1 does not count. The type check must come first, as get<bool>
    // throws on other types.
    return flag && flag->is_boolean() && flag->get<bool>();
}

QCoro::Task<HttpResponse> SessionRefreshingHttpClient::send(HttpRequest request)
{
    const QByteArray bytes = request.body;
    // Taken before the first send: the stored token may change while this coroutine is suspended,
    // and the two are compared later.
    const std::optional<QString> sentToken = authorizationToken(request.headers);
    HttpResponse first = co_await inner->send(copyRequest(request, bytes));
    if (first.statusCode != 401 || !sentToken)
        co_return first;
    if (!requiresTrustedSessionRefresh(first.body))
        co_return first;

    std::optional<QString> stored = co_await ApiSession::token();
    // A stored token that differs from the one sent means another request has renewed the
    // session already: resend with it instead of asking again.
    if (!stored || ApiSession::identicalSessionToken(*stored, *sentToken)) {
        const bool refreshed = co_await ApiSession::refreshTrustedDeviceSession(*inner);
        if (!refreshed)
            co_return first;
        // Read again because stored still holds the value from before the refresh.
        stored = co_await ApiSession::token();
    }
    // The second answer is returned as it is, even another 401, so one call sends the request at
    // most twice.
    if (stored && !stored->trimmed().isEmpty())
        co_return co_await inner->send(copyRequest(request, bytes, stored));
    co_return first;
}

} // namespace pelvora
