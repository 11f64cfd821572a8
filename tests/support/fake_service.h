#pragma once

#include "app/base/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pelvora::test {

struct CaseInsensitiveLess {
    bool operator()(const QByteArray& a, const QByteArray& b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

// Request headers by name, any case. cpp-httplib keeps headers sorted by name, so the order the
// client sent them in is lost here: check header order where the headers are built.
using FakeHeaders = std::multimap<QByteArray, QByteArray, CaseInsensitiveLess>;

// One answer of the fake.
struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json"; // sent as is, charset included
    QList<QPair<QByteArray, QByteArray>> headers;  // extra response headers
    std::chrono::milliseconds delay{0};            // held back this long before answering (capped at kMaxDelay)

    static constexpr std::chrono::milliseconds kMaxDelay{30000};

    static FakeResponse json(const Json& body, int status = 200);
    static FakeResponse jsonText(QByteArray text, int status = 200);
    static FakeResponse bytes(QByteArray body, QByteArray contentType, int status = 200);
    static FakeResponse empty(int status); // no body, no content type

    FakeResponse withStatus(int value) const;
    FakeResponse withHeader(QByteArray name, QByteArray value) const;
    FakeResponse withDelay(std::chrono::milliseconds value) const;
};

struct FakeMultipartPart {
    QByteArray name;
    QByteArray fileName; // empty for a plain text field
    QByteArray contentType;
    QByteArray content;
};

struct FakeRequest {
    QByteArray method;
    // Decoded path below the service prefix ("/users/me" for "/api/users/me", "/" for "/api"); empty for
    // a request outside the prefix, which is answered 404 (rawPath shows where it went).
    QString path;
    QByteArray rawPath;  // as sent: prefix included, percent-encoding kept
    QByteArray rawQuery; // as sent, without "?"
    QByteArray target;   // rawPath, "?" and rawQuery as on the request line
    std::multimap<QString, QString> query; // decoded; keyed, so the order between keys is only in rawQuery
    FakeHeaders headers;
    QByteArray body; // empty for multipart requests: cpp-httplib hands those over as parts only
    QList<FakeMultipartPart> parts; // in the order sent

    bool isMultipart() const { return !parts.isEmpty(); }
    bool hasHeader(const QByteArray& name) const { return headers.count(name) > 0; }
    QByteArray header(const QByteArray& name) const; // first value, or a null QByteArray
    std::optional<QString> queryValue(const QString& key) const;
    std::optional<FakeMultipartPart> part(const QByteArray& name) const;
    Json json() const; // the body as JSON; throws when it is not JSON
};

// A port of 127.0.0.1 held by this process without listening: every connection to it is refused at
// once, and no other process's server can take it over while it is held. A service that is down.
class RefusingPort {
public:
    RefusingPort();                  // a free port the system picks
    explicit RefusingPort(int port); // that port (a stopped fake's); throws std::runtime_error when taken
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return number; }
    QUrl baseUrl(const QString& prefix = QStringLiteral("/api")) const; // "http://127.0.0.1:PORT/api"

private:
    int fd = -1;
    int number = 0;
};

// A fake of the service's JSON API on 127.0.0.1, over HTTP or HTTPS (a self-signed certificate made
// when the fake is created). Requests are answered on the server's own threads while the test's Qt
// event loop runs on the main thread, so every member is safe to call while requests are in flight.
class FakeService {
public:
    enum class Scheme { Http, Https };
    // Called on a server thread, without the fake's lock held.
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    explicit FakeService(Scheme scheme = Scheme::Http, QString prefix = QStringLiteral("/api"));
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    void start(); // returns once the server listens; throws std::runtime_error when it cannot
    void stop();  // ends pending delays and joins the server thread; the destructor calls it
    // Stops, then holds the port without listening, so that the fake's address stays down (every
    // connection refused) for as long as the fake lives: a stopped fake's port is free for any other
    // process's server, which would answer in its place.
    void refuseConnections();

    int port() const;
    QUrl baseUrl() const;                  // "http://127.0.0.1:PORT/api"
    QUrl url(const QString& path) const;   // baseUrl() + path, path as given ("/users/me?x=1")

    // HTTPS only: the certificate the server presents, to be trusted by the client.
    QByteArray certificatePem() const;
    QSslCertificate certificate() const;
    QString certificatePath() const;
    QSslConfiguration sslConfiguration() const; // the default configuration plus this certificate as a CA

    // Answers by method and path below the prefix. Registering the same method and path again
    // replaces the earlier answer. Exact paths win over prefixes; the longest prefix wins.
    void on(const QByteArray& method, const QString& path, FakeResponse response);
    // Answers repeated calls in turn; once used up, the last answer repeats.
    void on(const QByteArray& method, const QString& path, QList<FakeResponse> sequence);
    void on(const QByteArray& method, const QString& path, Handler handler);
    void onPrefix(const QByteArray& method, const QString& prefix, FakeResponse response);
    void onPrefix(const QByteArray& method, const QString& prefix, QList<FakeResponse> sequence);
    void onPrefix(const QByteArray& method, const QString& prefix, Handler handler);

    // From now on every request is answered with `response` whatever is registered (a service that
    // fails every call the same way); none goes back to the registered answers.
    void answerEverything(std::optional<FakeResponse> response);

    // Requests received, in the order they arrived (recorded before any delay).
    QList<FakeRequest> requests() const;
    FakeRequest lastRequest() const; // an empty request when none came
    QList<FakeRequest> requestsTo(const QByteArray& method, const QString& path) const;
    void clear(); // forgets the recorded requests, keeps the answers
    // Runs the Qt event loop until `count` requests have arrived in total or the timeout passes.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // How many answers are still waiting out their delay (FakeResponse::withDelay).
    int answersHeldBack() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pelvora::test
