/*
 * Sends HTTP requests over Qt's network access manager and turns each finished reply into a plain
 * value. The verb helpers build a request and pass it to the virtual send, so a subclass has to
 * supply just that one operation. NetworkHttpClient runs a loop: translate the request for Qt,
 * await the reply, convert it, then either return it or rewrite the request for the next redirect
 * hop. Transport failures and an exceeded redirect limit leave as HttpClientException, while 4xx
 * and 5xx answers come back as responses. The manager and the client are statics shared by the
 * callers of NetworkClientService.
 */
#include "app/api/http_client.h"

#include "app/base/work_in_flight.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pelvora {

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    // Going through set means a list that names a field twice ends up with one entry: the first
    // position and spelling, the last value.
    for (const auto& [name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QString& name, const QString& value)
{
    bool replaced = false;
    // The index moves on only when an element is kept; after removeAt the next field has slid into
    // position i and must be looked at too.
    for (qsizetype i = 0; i < fields.size();) {
        if (fields[i].first.compare(name, Qt::CaseInsensitive) != 0) {
            ++i;
        } else if (!replaced) {
            fields[i].second = value;
            replaced = true;
            ++i;
        } else {
            fields.removeAt(i);
        }
    }
    if (!replaced)
        fields.append({name, value});
}

std::optional<QString> HttpHeaders::value(const QString& name) const
{
    for (const auto& [fieldName, fieldValue] : fields) {
        if (fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return fieldValue;
    }
    return std::nullopt;
}

bool HttpHeaders::contains(const QString& name) const { return value(name).has_value(); }

void HttpHeaders::remove(const QString& name)
{
    fields.removeIf([&name](const Entry& field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// what() carries the prefixed text with the address, message() the bare text. The two-argument
// arg() fills both places in one pass, so a percent sequence inside the message is not taken for a
// placeholder.
HttpClientException::HttpClientException(const QString& message, const QUrl& url)
    : std::runtime_error(QStringLiteral("ClientException: %1, uri=%2").arg(message, url.toString()).toStdString()),
      messageText(message), address(url)
{
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers)
{
    return send(HttpRequest{"GET", std::move(url), std::move(headers), {}});
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body)
{
    return send(HttpRequest{"POST", std::move(url), std::move(headers), std::move(body)});
}

QCoro::Task<HttpResponse> HttpClient::put(QUrl url, HttpHeaders headers, QByteArray body)
{
    return send(HttpRequest{"PUT", std::move(url), std::move(headers), std::move(body)});
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(QUrl url, HttpHeaders headers, QByteArray body)
{
    return send(HttpRequest{"DELETE", std::move(url), std::move(headers), std::move(body)});
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // An explicit port wins over the default, so https without a port equals https with 443. For
    // other schemes a missing port reads as -1 and matches only another missing port.
    const auto defaultPort = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

namespace {

// Leaves the deletion to the event loop: the coroutine can resume from within the reply's finished
// signal, where Qt forbids deleting the reply directly.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Other 3xx codes such as 300 and 304 do not count, so send returns them as ordinary answers.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QNetworkRequest toQtRequest(const HttpRequest& request)
{
    QNetworkRequest qtRequest(request.url);
    // Redirects, cookies and caching stay out of Qt's hands: the service must see exactly the
    // headers the caller set, and nothing may be remembered between requests.
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qtRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers.entries())
        qtRequest.setRawHeader(name.toUtf8(), value.toUtf8());
    // Comes after the copied headers because setRawHeader replaces an earlier value of the same
    // name, so a "Connection" field from the caller gives way.
    if (!request.persistentConnection)
        qtRequest.setRawHeader("Connection", "close");
    return qtRequest;
}

namespace {

// The next hop of a redirect: 303 (and 301/302 after a POST) turn into a GET without a body, as
// browsers do; 307 and 308 repeat the request as it was.
HttpRequest redirectedRequest(const HttpRequest& current, int status, const QUrl& target)
{
    HttpRequest next = current;
    next.url = target;
    // A POST answered with 302 becomes a GET, a PUT answered with 302 stays a PUT with its body,
    // and a PUT answered with 303 becomes a GET. HEAD stays HEAD for each status.
    const bool toGet = (status == 303 && current.method != "HEAD")
        || ((status == 301 || status == 302) && current.method == "POST");
    if (toGet) {
        next.method = "GET";
        next.body.clear();
        next.headers.remove(QStringLiteral("Content-Type"));
        next.headers.remove(QStringLiteral("Content-Length"));
    }
    // A bearer token never travels to another origin.
    if (!sameOrigin(current.url, target))
        next.headers.remove(QStringLiteral("Authorization"));
    // The next hop is built from this copy, so an "Authorization" dropped on the way from A to B
    // stays away even if B redirects back to A.
    return next;
}

} // namespace

HttpResponse responseFromReply(QNetworkReply& reply, HttpRequest sent)
{
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt's error codes are ordered by kind: a 404 gives ContentNotFoundError, above
    // ContentAccessDenied, and passes as an answer; RemoteHostClosedError lies below it and
    // throws.
    const auto error = reply.error();
    // A status with an HTTP-level error code (4xx, 5xx) is an answer; anything below that
    // range (network, proxy) is a transport failure even when a status line had arrived.
    if (!statusAttribute.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throw HttpClientException(reply.errorString(), sent.url);

    HttpResponse response;
    response.statusCode = statusAttribute.toInt();
    response.reasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.set(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    // Drains the reply, so converting the same reply a second time would find an empty body.
    response.body = reply.readAll();
    response.persistentConnection =
        response.header(QStringLiteral("connection")).compare(QLatin1String("close"), Qt::CaseInsensitive) != 0;
    // The conversion fails for a missing header as well as for text that is no number;
    // contentLength then stays unset instead of claiming 0.
    bool lengthOk = false;
    const qint64 length = response.header(QStringLiteral("content-length")).toLongLong(&lengthOk);
    if (lengthOk)
        response.contentLength = length;
    response.isRedirect = isRedirectStatus(response.statusCode);
    response.request = std::move(sent);
    return response;
}

// The manager is borrowed and must outlive this client and any send still running.
NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager* manager) : manager(manager) {}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    // Lives in the coroutine frame, so it spans the whole redirect chain and ends on a throw as
    // well as on a return.
    const WorkInFlight::Scope counted;
    HttpRequest current = std::move(request);
    int redirects = 0;
    for (;;) {
        const QNetworkRequest qtRequest = toQtRequest(current);
        QNetworkReply* raw = nullptr;
        if (current.body.isEmpty() && (current.method == "GET" || current.method == "HEAD"))
            raw = manager->sendCustomRequest(qtRequest, current.method);
        else
            raw = manager->sendCustomRequest(qtRequest, current.method, current.body);
        // One owner per turn of the loop: the reply is released after each hop, also when the
        // conversion or the limit check throws.
        std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
        co_await reply.get();

        // Passes a copy of current, since the redirect step below still needs the original.
        HttpResponse response = responseFromReply(*reply, current);
        const QString location = response.header(QStringLiteral("location"));
        if (current.followRedirects && isRedirectStatus(response.statusCode) && !location.isEmpty()) {
            // Checked before counting: with maxRedirects at 5 the fifth redirect is followed and
            // the sixth throws; with 0 the first one throws.
            if (redirects >= current.maxRedirects)
                throw HttpClientException(QStringLiteral("Redirect limit exceeded"), current.url);
            ++redirects;
            current = redirectedRequest(current, response.statusCode, current.url.resolved(QUrl(location)));
            continue;
        }
        co_return response;
    }
}

// The first call creates the manager and needs the QCoreApplication to exist by then, or it would
// have no parent to delete it. Use it only while the application object lives.
QNetworkAccessManager& NetworkClientService::manager()
{
    // Parented to the application so it goes with it at exit; never closed before that.
    static QNetworkAccessManager* shared = new QNetworkAccessManager(QCoreApplication::instance());
    return *shared;
}

HttpClient& NetworkClientService::client()
{
    static NetworkHttpClient shared(&manager());
    return shared;
}

} // namespace pelvora
