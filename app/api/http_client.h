#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace pelvora {

// Header fields in the order they were set. Names keep the spelling they were given; lookups
// ignore letter case, as HTTP does.
class HttpHeaders {
public:
    using Entry = std::pair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces the value of the first field of that name (any case) in place and drops later
    // ones of the same name; appends when there is none.
    void set(const QString& name, const QString& value);
    std::optional<QString> value(const QString& name) const;
    bool contains(const QString& name) const;
    void remove(const QString& name);

    const QList<Entry>& entries() const { return fields; }
    qsizetype size() const { return fields.size(); }
    bool isEmpty() const { return fields.isEmpty(); }
    bool operator==(const HttpHeaders& other) const = default;

private:
    QList<Entry> fields;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    bool followRedirects = true;
    int maxRedirects = 5;
    bool persistentConnection = true;
};

// A complete answer: the whole body is read before the response is handed on.
struct HttpResponse {
    int statusCode = 0;
    QString reasonPhrase;
    HttpHeaders headers; // names in lower case
    QByteArray body;
    // The request as it went out last: after a redirect, the one sent to the final address.
    HttpRequest request;
    bool isRedirect = false;
    bool persistentConnection = true;
    std::optional<qint64> contentLength;

    // The field's value, or the empty text when it is missing.
    QString header(const QString& name) const { return headers.value(name).value_or(QString()); }
};

// A failure of the transport itself: no connection, name resolution, TLS, a connection closed
// early, too many redirects. Its text starts with "ClientException:", which the error texts
// recognise as a network problem.
class HttpClientException : public std::runtime_error {
public:
    HttpClientException(const QString& message, const QUrl& url);
    QString message() const { return messageText; }
    QUrl url() const { return address; }

private:
    QString messageText;
    QUrl address;
};

// The HTTP client every request of the application goes through: one send operation; the verb
// helpers all end in it.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers);
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body = {});
    QCoro::Task<HttpResponse> put(QUrl url, HttpHeaders headers, QByteArray body = {});
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers, QByteArray body = {});
};

// The client over a QNetworkAccessManager. Redirects are followed here rather than by Qt, so the
// limit and the handling of "Authorization" are ours: the header goes along only while the
// redirect stays on the same origin.
class NetworkHttpClient final : public HttpClient {
public:
    explicit NetworkHttpClient(QNetworkAccessManager* manager);
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager* manager;
};

// The one HTTP client of the application, created on first use and kept for the whole run.
class NetworkClientService {
public:
    static HttpClient& client();
    static QNetworkAccessManager& manager();
};

// The Qt request for `request`: its headers, and no redirects, cookies or caching of Qt's own.
QNetworkRequest toQtRequest(const HttpRequest& request);

// The complete answer of a finished reply to `sent`; throws HttpClientException when the reply
// failed below HTTP (no status, or a network error after the status line).
HttpResponse responseFromReply(QNetworkReply& reply, HttpRequest sent);

// Whether two addresses share scheme, host and port (the default port of the scheme counts).
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace pelvora
