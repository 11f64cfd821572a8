/*
 * Sends real HTTP requests to FakeService through QNetworkAccessManager and checks both ends of
 * the exchange: what the client got back and what the service recorded. A test registers its
 * answers, builds a request with request(), wraps the reply in finish() and blocks in await()
 * while the traffic runs. The fixture starts a plain HTTP service for its tests; the HTTPS and
 * refused-port tests build their own. Records pile up during a test until clear(), so a later
 * count includes the earlier requests.
 */
#include "tests/support/async.h"
#include "tests/support/fake_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using pelvora::Json;
using pelvora::test::await;
using pelvora::test::FakeResponse;
using pelvora::test::FakeService;
using pelvora::test::RefusingPort;

namespace {

// Holds copies of what the tests read from a network reply, so they can be checked after finish()
// has deleted the reply itself.
struct Reply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray authToken;
    QString errorText;
};

QCoro::Task<Reply> finish(QNetworkReply* reply)
{
    // The owner lives in the coroutine frame: the reply survives the suspension at co_await and is
    // deleted once its fields are copied out.
    std::unique_ptr<QNetworkReply> owner(reply);
    co_await reply;
    Reply r;
    r.error = reply->error();
    r.errorText = reply->errorString();
    // A missing attribute converts to 0, so a request that ended before any HTTP response has
    // status 0, as the time-out test expects.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A failed reply may already be closed, and reading it would give a warning and no data; the
    // body then stays empty.
    if (reply->isOpen())
        r.body = reply->readAll();
    r.contentType = reply->rawHeader("Content-Type");
    r.authToken = reply->rawHeader("x-auth-token");
    co_return r;
}

QNetworkRequest request(const QUrl& url, std::chrono::milliseconds timeout = 10s)
{
    QNetworkRequest req(url);
    // Qt restarts this limit whenever bytes move, so it bounds a stall and not the length of the
    // whole transfer.
    req.setTransferTimeout(int(timeout.count()));
    return req;
}

class FakeServiceTest : public ::testing::Test {
protected:
    // Takes the verb as data, so the routing table can mix GET, POST and DELETE. The path is
    // relative to the service's base URL.
    Reply send(const QByteArray& verb, const QString& path, const QByteArray& body = {},
               const QByteArray& contentType = {})
    {
        QNetworkRequest req = request(fake.url(path));
        if (!contentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return await(finish(nam.sendCustomRequest(req, verb, body)));
    }

    FakeService fake;
    QNetworkAccessManager nam; // after the fake: its connections close before the server stops
    void SetUp() override { fake.start(); }
};

TEST_F(FakeServiceTest, RecordsMethodPathQueryAndHeaders)
{
    // Routes are registered without the base URL's /api prefix; the record below keeps both forms,
    // path "/cards" and rawPath "/api/cards".
    fake.on("GET", "/cards", FakeResponse::json(Json{{"items", Json::array()}}).withHeader("x-auth-token", "t-1"));

    QNetworkRequest req = request(fake.url("/cards?b=2&a=x%20y&a=z"));
    req.setRawHeader("X-Client-Key", "key-1");
    req.setRawHeader("Accept-Language", "ar");
    const Reply reply = await(finish(nam.get(req)));

    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(Json::parse(reply.body.toStdString()), (Json{{"items", Json::array()}}));
    EXPECT_EQ(reply.authToken, "t-1");

    ASSERT_EQ(fake.requests().size(), 1);
    const auto got = fake.lastRequest();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.path, "/cards");
    EXPECT_EQ(got.rawPath, "/api/cards");
    // The raw query keeps its escapes and order, while the parsed one below is decoded: "x%20y"
    // becomes "x y".
    EXPECT_EQ(got.rawQuery, "b=2&a=x%20y&a=z");
    EXPECT_EQ(got.target, "/api/cards?b=2&a=x%20y&a=z");
    EXPECT_EQ(got.queryValue("b"), "2");
    // The key "a" is sent twice, so the parsed query must keep duplicates, in the order they were
    // sent.
    auto [from, to] = got.query.equal_range("a");
    ASSERT_EQ(std::distance(from, to), 2);
    EXPECT_EQ(from->second, "x y");
    EXPECT_EQ(std::next(from)->second, "z");
    // Header lookup ignores case: "X-Client-Key" is found as "x-client-key", "Accept-Language" as
    // "ACCEPT-LANGUAGE".
    EXPECT_EQ(got.header("x-client-key"), "key-1");
    EXPECT_EQ(got.header("ACCEPT-LANGUAGE"), "ar");
    EXPECT_FALSE(got.hasHeader("REMOTE_ADDR")) << "the server's own bookkeeping is not a request header";
    EXPECT_EQ(fake.requestsTo("GET", "/cards").size(), 1);
    EXPECT_TRUE(fake.requestsTo("POST", "/cards").isEmpty());

    fake.clear();
    EXPECT_TRUE(fake.requests().isEmpty());
    // With no requests recorded, lastRequest() gives an empty record, so it can be called without
    // a check.
    EXPECT_TRUE(fake.lastRequest().method.isEmpty());
}

TEST_F(FakeServiceTest, RecordsJsonBodyAndMultipartUpload)
{
    fake.on("POST", "/users", FakeResponse::empty(201));
    fake.on("POST", "/uploads", FakeResponse::json(Json{{"ok", true}}));

    const Json sent = {{"name", "سارة"}, {"age", 30}, {"rate", 2.5}};
    EXPECT_EQ(send("POST", "/users", QByteArray::fromStdString(sent.dump()), "application/json").status, 201);
    const auto json = fake.lastRequest();
    EXPECT_EQ(json.header("content-type"), "application/json");
    EXPECT_EQ(json.json(), sent);
    EXPECT_FALSE(json.isMultipart());

    // The explicit length of 13 keeps the zero byte and what follows it; without it the array
    // would end after the first 6 bytes.
    const QByteArray fileBytes("\x89PNG\r\n\x00\xff\x01 end", 13);
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    file.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="file"; filename="photo.png")");
    file.setBody(fileBytes);
    QHttpPart note;
    note.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="note")");
    note.setBody(QStringLiteral("بطاقة").toUtf8());
    multipart->append(file);
    multipart->append(note);
    QNetworkReply* reply = nam.post(request(fake.url("/uploads")), multipart);
    // The upload reads from the multipart while it is sent, so it must live as long as the reply;
    // as the reply's child it is deleted with it.
    multipart->setParent(reply);
    EXPECT_EQ(await(finish(reply)).status, 200);

    const auto upload = fake.lastRequest();
    EXPECT_EQ(upload.path, "/uploads");
    EXPECT_TRUE(upload.header("content-type").startsWith("multipart/form-data"));
    ASSERT_EQ(upload.parts.size(), 2);
    EXPECT_EQ(upload.parts[0].name, "file");
    EXPECT_EQ(upload.parts[0].fileName, "photo.png");
    EXPECT_EQ(upload.parts[0].contentType, "image/png");
    EXPECT_EQ(upload.parts[0].content, fileBytes);
    ASSERT_TRUE(upload.part("note").has_value());
    EXPECT_EQ(upload.part("note")->content, QStringLiteral("بطاقة").toUtf8());
    EXPECT_TRUE(upload.part("note")->fileName.isEmpty());
}

TEST_F(FakeServiceTest, CharsetContentTypeAndRawBytesArriveIntact)
{
    QStringEncoder encoder("windows-1256");
    // These bytes are not valid UTF-8, so decoding and re-encoding them anywhere on the way would
    // change the body. The conversion itself runs on assignment to QByteArray, which is why the
    // error check comes after it.
    const QByteArray arabic = encoder.encode(QStringLiteral(R"({"message":"مرحبا"})"));
    ASSERT_FALSE(encoder.hasError());
    fake.on("GET", "/greeting", FakeResponse::bytes(arabic, "application/json; charset=windows-1256"));

    const Reply reply = send("GET", "/greeting");
    EXPECT_EQ(reply.contentType, "application/json; charset=windows-1256");
    EXPECT_EQ(reply.body, arabic);
}

TEST_F(FakeServiceTest, RoutesSequencesPrefixesCallbacksAndDefault404)
{
    fake.on("GET", "/status", QList<FakeResponse>{FakeResponse::jsonText(R"({"n":1})", 503),
                                                  FakeResponse::jsonText(R"({"n":2})")});
    fake.onPrefix("GET", "/files/", FakeResponse::jsonText(R"({"kind":"file"})"));
    fake.on("GET", "/files/special", FakeResponse::jsonText(R"({"kind":"special"})"));
    fake.on("POST", "/echo", [](const pelvora::test::FakeRequest& r) {
        return FakeResponse::json(Json{{"path", r.path.toStdString()}, {"body", r.json()}}).withStatus(202);
    });

    struct Case {
        QByteArray verb;
        QString path;
        int status;
        QByteArray body;
    };
    // The rows run in order against one service, and the three /status rows depend on that: two
    // registered answers serve three requests as 503, 200, 200.
    const Case cases[] = {
        {"GET", "/status", 503, R"({"n":1})"},
        {"GET", "/status", 200, R"({"n":2})"},
        {"GET", "/status", 200, R"({"n":2})"}, // the last answer repeats
        {"GET", "/files/a/b.pdf", 200, R"({"kind":"file"})"},
        {"GET", "/files/special", 200, R"({"kind":"special"})"}, // an exact path beats a prefix
        {"POST", "/echo", 202, R"({"path":"/echo","body":{"x":1}})"},
        {"DELETE", "/status", 404, R"({"message":"No fake answer for DELETE /api/status"})"},
        {"GET", "/nothing", 404, R"({"message":"No fake answer for GET /api/nothing"})"},
    };
    for (const auto& c : cases) {
        const Reply reply = send(c.verb, c.path, c.verb == "POST" ? R"({"x":1})" : QByteArray(), "application/json");
        EXPECT_EQ(reply.status, c.status) << c.verb.constData() << " " << c.path.toStdString();
        EXPECT_EQ(reply.body, c.body) << c.verb.constData() << " " << c.path.toStdString();
    }

    // Outside the prefix nothing matches, even a path registered below it.
    const Reply outside = await(finish(nam.get(request(QUrl(QStringLiteral("http://127.0.0.1:%1/status").arg(fake.port()))))));
    EXPECT_EQ(outside.status, 404);
    EXPECT_EQ(fake.lastRequest().rawPath, "/status");
    EXPECT_TRUE(fake.lastRequest().path.isEmpty());
    // Eight table rows plus the request outside the prefix make nine, so unmatched requests are
    // recorded too. The count for GET /status stays at three: the outside request has an empty
    // path and the DELETE another verb.
    EXPECT_EQ(fake.requests().size(), qsizetype(std::size(cases)) + 1);
    EXPECT_EQ(fake.requestsTo("GET", "/status").size(), 3);
}

TEST_F(FakeServiceTest, DelayedAnswerLetsTheClientTimeOut)
{
    // The answer is due after 20 s and the client below gives up after 200 ms, so the margin is
    // wide even on a slow machine.
    fake.on("GET", "/slow", FakeResponse::jsonText("{}").withDelay(20s));

    QNetworkReply* reply = nam.get(request(fake.url("/slow"), 200ms));
    // Seeing the request recorded first shows that it reached the service, so the error below
    // comes from the late answer and not from a failed connection.
    EXPECT_TRUE(fake.waitForRequests(1));
    const Reply r = await(finish(reply));
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fake.lastRequest().path, "/slow");
    // The fake's destructor ends the pending delay instead of sitting it out.
}

TEST(FakeServiceHttps, TrustedCertificateConnectsAndUntrustedFails)
{
    FakeService fake(FakeService::Scheme::Https);
    fake.start();
    fake.on("GET", "/me", FakeResponse::json(Json{{"id", 7}}));

    EXPECT_EQ(fake.baseUrl().scheme(), "https");
    // The certificate is offered as a file, as PEM text and as an object; a client may trust
    // either of the first two, so they must match the third.
    EXPECT_EQ(QSslCertificate::fromPath(fake.certificatePath()).value(0), fake.certificate());
    EXPECT_EQ(QSslCertificate(fake.certificatePem()), fake.certificate());

    QNetworkRequest untrusted = request(fake.url("/me"));
    QNetworkAccessManager plainClient;
    const Reply refused = await(finish(plainClient.get(untrusted)));
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    // The handshake fails before any HTTP is sent, so there is no request to record.
    EXPECT_TRUE(fake.requests().isEmpty());

    QNetworkRequest trusted = request(fake.url("/me"));
    trusted.setSslConfiguration(fake.sslConfiguration());
    // A manager keeps the TLS set-up of its first connection to a host, so trust goes in a fresh one.
    QNetworkAccessManager trustingClient;
    const Reply reply = await(finish(trustingClient.get(trusted)));
    EXPECT_EQ(reply.error, QNetworkReply::NoError) << reply.errorText.toStdString();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(Json::parse(reply.body.toStdString()), (Json{{"id", 7}}));
    EXPECT_EQ(fake.lastRequest().path, "/me");
}

// Whether another server that asks for the port could start listening on it.
bool anotherServerCouldListen(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without SO_REUSEADDR, old connections in TIME_WAIT could make bind fail and pass for a port
    // that is still held.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    // On Linux, bind can succeed beside another SO_REUSEADDR socket that is not listening, so
    // listen is tried as well.
    const bool listens = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return listens;
}

// A service that is down stays down whatever other processes do: its connections are refused and
// its port cannot be taken over, both for a port of its own and for a stopped fake's.
TEST(RefusingPortTest, RefusesAndKeepsItsPort)
{
    FakeService stopped;
    stopped.start();
    stopped.on("GET", "/me", FakeResponse::json(Json{{"id", 7}}));
    QNetworkAccessManager nam;
    // The 200 shows that this address worked, so the refusal below is the effect of
    // refuseConnections().
    ASSERT_EQ(await(finish(nam.get(request(stopped.url("/me"))))).status, 200);
    stopped.refuseConnections();
    RefusingPort own;
    for (const QUrl& down : {stopped.url("/me"), QUrl(own.baseUrl().toString() + "/me")}) {
        SCOPED_TRACE(down.toString().toStdString());
        EXPECT_EQ(await(finish(nam.get(request(down)))).error, QNetworkReply::ConnectionRefusedError);
        EXPECT_FALSE(anotherServerCouldListen(down.port()));
    }
    // Still the one request from before the stop: the refused attempt left no record.
    EXPECT_EQ(stopped.requests().size(), 1);
}

} // namespace
