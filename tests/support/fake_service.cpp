#include "tests/support/fake_service.h"

// Debian builds libcpp-httplib with these three; the pkg-config target passes them on. Compiling the
// header with a different set changes the layout of its classes against the compiled library.
#if !defined(CPPHTTPLIB_OPENSSL_SUPPORT) || !defined(CPPHTTPLIB_ZLIB_SUPPORT) || !defined(CPPHTTPLIB_BROTLI_SUPPORT)
#error "Build against PkgConfig::HTTPLIB so httplib.h sees the library's own defines"
#endif
#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pelvora::test {

// ---- RefusingPort ---------------------------------------------------------------------------

RefusingPort::RefusingPort() : RefusingPort(0) {}

// The socket is bound but never put into listening state, so the kernel refuses connections while
// the number stays reserved. Port 0 lets the system choose.
RefusingPort::RefusingPort(int port)
{
    // SOCK_CLOEXEC keeps child processes from inheriting the descriptor, which would hold the port
    // after the destructor has closed it here.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("refusing port: no socket: ") + std::strerror(errno));
    // A stopped fake's port still has its closing connections, which share it as cpp-httplib's
    // sockets do (SO_REUSEPORT); a port the system picks for another server is never one in use.
    const int reuse = 1;
    if (port != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    socklen_t length = sizeof address;
    // bind() with port 0 leaves the choice to the system, so getsockname() has to write the real
    // number back into address.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Taken before close(), which may overwrite errno. The close is done by hand because a
        // destructor does not run for an object whose constructor throws.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("refusing port: cannot hold port " + std::to_string(port) + ": " + reason);
    }
    number = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(fd);
}

QUrl RefusingPort::baseUrl(const QString& prefix) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(number).arg(prefix));
}

// ---- FakeResponse / FakeRequest -------------------------------------------------------------

FakeResponse FakeResponse::json(const Json& body, int status)
{
    return jsonText(QByteArray::fromStdString(body.dump()), status);
}

FakeResponse FakeResponse::jsonText(QByteArray text, int status)
{
    return bytes(std::move(text), "application/json", status);
}

FakeResponse FakeResponse::bytes(QByteArray body, QByteArray contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::empty(int status)
{
    // The empty content type makes serve() assign the body directly instead of calling
    // set_content(), so no Content-Type is set for this answer.
    return bytes({}, {}, status);
}

// Like the other with... methods, this changes a copy, so calls can be chained and one base
// response can be reused for several routes.
FakeResponse FakeResponse::withStatus(int value) const
{
    FakeResponse r = *this;
    r.status = value;
    return r;
}

FakeResponse FakeResponse::withHeader(QByteArray name, QByteArray value) const
{
    FakeResponse r = *this;
    // Appends without looking for the name, so a name given twice stays in the list twice and
    // serve() passes on both.
    r.headers.append({std::move(name), std::move(value)});
    return r;
}

// serve() cuts the delay to kMaxDelay and ends it early when the service stops. Zero or a negative
// value means no wait.
FakeResponse FakeResponse::withDelay(std::chrono::milliseconds value) const
{
    FakeResponse r = *this;
    r.delay = value;
    return r;
}

// A missing header and one sent with an empty value look the same to the caller: both give an
// empty array.
QByteArray FakeRequest::header(const QByteArray& name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? QByteArray() : it->second;
}

// Unlike header(), this tells a missing key (nullopt) from a key with an empty value (an empty
// string).
std::optional<QString> FakeRequest::queryValue(const QString& key) const
{
    auto it = query.find(key);
    if (it == query.end())
        return std::nullopt;
    return it->second;
}

// The first part with the name wins; later parts with the same name can be reached only through
// parts.
std::optional<FakeMultipartPart> FakeRequest::part(const QByteArray& name) const
{
    for (const auto& p : parts)
        if (p.name == name)
            return p;
    return std::nullopt;
}

// Multipart content goes into parts and leaves body empty, so this is of use only for requests
// with a plain body.
Json FakeRequest::json() const
{
    return Json::parse(body.constData(), body.constData() + body.size());
}

// ---- certificate ----------------------------------------------------------------------------

namespace {

// The free function is a template argument, so the deleter has no state and each pointer type
// below is tied to the function that matches its object.
template <typename T, void (*Free)(T*)>
struct OsslDeleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, OsslDeleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, OsslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Throwing unwinds makeCertificate(), and the smart pointers there free what was built so far.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("fake service certificate: ") + what);
}

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    // data points into the BIO's own buffer, so the returned array has to copy it to outlive the
    // BIO.
    long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

struct CertificateFiles {
    QByteArray certPem;
    QByteArray keyPem;
};

// A self-signed P-256 certificate for 127.0.0.1 and localhost, valid around now.
CertificateFiles makeCertificate()
{
    // Each call makes a new key pair, so no private key has to be stored with the tests.
    PkeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");

    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[8];
    // All these certificates carry the same issuer name, so a random serial is what tells one from
    // another.
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7f; // a positive serial
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())), "serial");
    BN_free(bn);
    // Both offsets are seconds from now. Starting 3600 seconds back lets a client whose clock runs
    // slightly behind accept the certificate; the end is 604800 seconds, or seven days, ahead.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600) != nullptr, "not after");
    check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

    // This pointer belongs to the certificate and must not be freed. Entries added through it
    // change the subject in place.
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Pelvora fake service"), -1, -1, 0) == 1,
          "subject");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                     -1, -1, 0) == 1,
          "subject");
    // Issuer equal to subject is what makes the certificate self-issued. The name is copied, so
    // this has to follow the last subject entry.
    check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate stands as both issuer and subject. The "hash" key identifier is computed
    // from the subject's public key, so the key must already be set.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE and keyCertSign let a client add this certificate as its own trust anchor. The
    // alternative name needs the IP entry because clients check an address against IP entries, not
    // DNS ones.
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_ext_key_usage, "serverAuth"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
    };
    for (const auto& [nid, value] : extensions) {
        ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
        // X509_add_ext() stores a copy, so ext can free its own at the end of each round; -1
        // appends at the end.
        check(ext != nullptr && X509_add_ext(cert.get(), ext.get(), -1) == 1, "extension");
    }
    // Signing comes last because the signature covers all the fields and extensions above. Success
    // returns the signature's length, hence the test for more than zero.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    check(certBio && PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
    // No cipher is given, so the key is written unencrypted and the server can load it without a
    // passphrase.
    check(keyBio && PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key PEM");
    return {bioText(certBio.get()), bioText(keyBio.get())};
}

// A short write counts as a failure too. The file closes on return, which flushes it before the
// server constructor reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("fake service: cannot write " + path.toStdString());
}

// Names cpp-httplib adds to the request headers itself; a client never sends them.
bool isServerAddedHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Names the method and the path as received, service prefix included, so a failing test shows
// which route it lacks.
std::string notFoundBody(const FakeRequest& request)
{
    Json body;
    body["message"] = "No fake answer for " + request.method.toStdString() + " " + request.rawPath.toStdString();
    return body.dump();
}

} // namespace

// ---- the service ----------------------------------------------------------------------------

struct FakeService::Impl {
    // Holds either a handler or a list of answers; serve() tries the handler first. With neither,
    // a matching request ends as a 404.
    struct Route {
        QByteArray method;
        QString path;
        bool isPrefix = false;
        QList<FakeResponse> answers;
        // Index of the next answer to give. It keeps growing past the end of the list, and serve()
        // limits it when reading.
        qsizetype next = 0;
        Handler handler;
    };

    Scheme scheme;
    QString prefix;
    // Declared before server, so it is destroyed after it, and the folder with the certificate and
    // key lasts as long as the server.
    QTemporaryDir certDir;
    QByteArray certPem;
    QSslCertificate cert;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Is -1 until start() and keeps its value after stop(), which lets refuseConnections() take
    // the same port again.
    int port = -1;
    std::unique_ptr<RefusingPort> refusing;

    // Guards the state declared below it, which the server's workers and the test thread both use.
    mutable std::mutex mutex;
    std::condition_variable changed; // a request arrived, or the fake is stopping
    bool stopping = false;
    int heldBack = 0; // answers waiting out their delay
    std::vector<Route> routes;
    // When set, it takes the place of all routes for requests inside the prefix.
    std::optional<FakeResponse> everything;
    QList<FakeRequest> received;

    // Registering the same method, path and kind again replaces the route and starts its sequence
    // afresh. An exact and a prefix route for one path are separate entries.
    void addRoute(Route route)
    {
        std::lock_guard lock(mutex);
        for (auto& r : routes) {
            if (r.method == route.method && r.path == route.path && r.isPrefix == route.isPrefix) {
                r = std::move(route);
                return;
            }
        }
        routes.push_back(std::move(route));
    }

    // Under the lock: the route for a request, exact paths first, then the longest prefix.
    Route* findRoute(const FakeRequest& request)
    {
        // The pointer is good only while the lock is held, as addRoute() may move or overwrite the
        // routes. Prefixes compare as plain text: "/item" also matches "/items/7", but "/items"
        // beats it by being longer.
        Route* best = nullptr;
        for (auto& r : routes) {
            if (r.method != request.method)
                continue;
            if (!r.isPrefix && r.path == request.path)
                return &r;
            if (r.isPrefix && request.path.startsWith(r.path) && (!best || r.path.size() > best->path.size()))
                best = &r;
        }
        return best;
    }

    FakeRequest record(const httplib::Request& req, bool& inside) const
    {
        FakeRequest r;
        r.method = QByteArray::fromStdString(req.method);
        r.target = QByteArray::fromStdString(req.target);
        // For "/api/items?x=1" the raw path is "/api/items" and the raw query "x=1"; without a
        // question mark the whole target is the path.
        const qsizetype q = r.target.indexOf('?');
        r.rawPath = q < 0 ? r.target : r.target.left(q);
        r.rawQuery = q < 0 ? QByteArray() : r.target.mid(q + 1);
        const QString fullPath = QString::fromStdString(req.path);
        inside = true;
        // With prefix "/api", "/api" becomes "/" and "/api/items" becomes "/items". "/apix" fails
        // the test with the added slash, so it counts as outside and its path stays empty.
        if (prefix.isEmpty())
            r.path = fullPath;
        else if (fullPath == prefix)
            r.path = QStringLiteral("/");
        else if (fullPath.startsWith(prefix + u'/'))
            r.path = fullPath.mid(prefix.size());
        else
            inside = false;
        for (const auto& [k, v] : req.params)
            r.query.emplace(QString::fromStdString(k), QString::fromStdString(v));
        for (const auto& [k, v] : req.headers)
            if (!isServerAddedHeader(k))
                r.headers.emplace(QByteArray::fromStdString(k), QByteArray::fromStdString(v));
        return r;
    }

    // Runs on the server's worker threads, possibly several at once. A null reader means the body,
    // if there is one, is already in req.body.
    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
    {
        bool inside = false;
        FakeRequest request = record(req, inside);
        bool bodyOk = true;
        if (reader && req.is_multipart_form_data()) {
            // The first callback opens a part from its headers and the second appends to the
            // newest part. Content may come in several chunks, so it must append, not assign.
            bodyOk = (*reader)(
                [&request](const httplib::MultipartFormData& f) {
                    request.parts.append({QByteArray::fromStdString(f.name), QByteArray::fromStdString(f.filename),
                                          QByteArray::fromStdString(f.content_type), {}});
                    return true;
                },
                [&request](const char* data, size_t size) {
                    request.parts.back().content.append(data, qsizetype(size));
                    return true;
                });
        } else if (reader) {
            bodyOk = (*reader)([&request](const char* data, size_t size) {
                request.body.append(data, qsizetype(size));
                return true;
            });
        } else {
            request.body = QByteArray::fromStdString(req.body);
        }

        std::optional<FakeResponse> answer;
        Handler handler;
        {
            // Recording and choosing share one locked section, so simultaneous requests take
            // successive answers in the same order as they appear in received.
            std::lock_guard lock(mutex);
            // Requests outside the prefix or with a broken body are recorded too, and all of them
            // before any delay, so a test can see a request whose answer is still held back.
            received.append(request);
            Route* route = bodyOk && inside && !everything ? findRoute(request) : nullptr;
            if (everything && bodyOk && inside) {
                answer = *everything;
            } else if (route && route->handler) {
                // Copied so that it can run after the lock is released. A handler may then call
                // requests() or on(), which take the same mutex, without deadlock.
                handler = route->handler;
            } else if (route && !route->answers.isEmpty()) {
                // The last answer repeats: with three answers, next values 0, 1, 2, 3 give answers
                // 0, 1, 2, 2.
                answer = route->answers.at(std::min(route->next, route->answers.size() - 1));
                ++route->next;
            }
        }
        changed.notify_all();

        if (handler) {
            // An exception from a handler becomes a 500 with its text, so the client gets an
            // answer and the test sees the cause.
            try {
                answer = handler(request);
            } catch (const std::exception& e) {
                answer = FakeResponse::json(Json{{"message", std::string("fake handler threw: ") + e.what()}}, 500);
            }
        }
        // Reached with 400 when reading the body failed, and with 404 when the request is outside
        // the prefix or has no usable route.
        if (!answer) {
            res.status = bodyOk ? 404 : 400;
            res.set_content(bodyOk ? notFoundBody(request) : R"({"message":"Malformed body"})", "application/json");
            return;
        }

        if (answer->delay > std::chrono::milliseconds::zero()) {
            std::unique_lock lock(mutex);
            ++heldBack;
            // Each arriving request also notifies changed, so the predicate sends the wait back to
            // sleep unless the service is stopping. The mutex is released during the wait, so
            // other requests go on.
            changed.wait_for(lock, std::min(answer->delay, FakeResponse::kMaxDelay), [this] { return stopping; });
            --heldBack;
        }
        res.status = answer->status;
        for (const auto& [name, value] : answer->headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (!answer->contentType.isEmpty())
            res.set_content(answer->body.toStdString(), answer->contentType.toStdString());
        else
            res.body = answer->body.toStdString();
    }
};

FakeService::FakeService(Scheme scheme, QString prefix) : d(std::make_unique<Impl>())
{
    d->scheme = scheme;
    // "/api/" becomes "/api" and "/" becomes empty, so record() can add exactly one slash when
    // comparing.
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    d->prefix = prefix;

    if (scheme == Scheme::Https) {
        if (!d->certDir.isValid())
            throw std::runtime_error("fake service: no temporary folder for the certificate");
        const CertificateFiles files = makeCertificate();
        d->certPem = files.certPem;
        d->cert = QSslCertificate(files.certPem, QSsl::Pem);
        writeFile(d->certDir.filePath(QStringLiteral("cert.pem")), files.certPem);
        writeFile(d->certDir.filePath(QStringLiteral("key.pem")), files.keyPem);
        // The server takes file paths and loads both files in its constructor, so they must be on
        // disk by now. A load failure shows up in is_valid() below.
        d->server = std::make_unique<httplib::SSLServer>(
            QFile::encodeName(d->certDir.filePath(QStringLiteral("cert.pem"))).constData(),
            QFile::encodeName(d->certDir.filePath(QStringLiteral("key.pem"))).constData());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid())
        throw std::runtime_error("fake service: the server did not accept its set-up");

    // Idle keep-alive connections hold a worker until this passes; keep stop() quick.
    d->server->set_keep_alive_timeout(1);
    // Answers go out in several writes; without this each can wait for the client's delayed ACK.
    d->server->set_tcp_nodelay(true);
    // The lambdas keep a plain pointer, which stays good because Impl owns the server that holds
    // them.
    Impl* impl = d.get();
    auto plain = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res, nullptr); };
    auto withBody = [impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        impl->serve(req, res, &reader);
    };
    // The pattern takes every path, leaving routing to findRoute(). The library also sends HEAD
    // requests to Get handlers; they arrive with method "HEAD" and need routes of their own.
    const std::string any = ".*";
    d->server->Get(any, plain);
    d->server->Options(any, plain);
    d->server->Post(any, withBody);
    d->server->Put(any, withBody);
    d->server->Patch(any, withBody);
    d->server->Delete(any, withBody);
}

// Destroying a thread that is still joinable would end the process, so the join in stop() has to
// come first.
FakeService::~FakeService()
{
    stop();
}

// The port is free only after stop(), so that comes first. The holder then keeps it until this
// object is destroyed; a second call, or one before start(), takes no port.
void FakeService::refuseConnections()
{
    stop();
    if (!d->refusing && d->port > 0)
        d->refusing = std::make_unique<RefusingPort>(d->port);
}

void FakeService::start()
{
    // Assigning over a running std::thread would end the process.
    if (d->thread.joinable())
        throw std::runtime_error("fake service: already started");
    // Binding here, before the thread exists, makes the port known to the caller and lets a
    // failure be thrown from start().
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("fake service: no free port on 127.0.0.1");
    httplib::Server* server = d->server.get();
    d->thread = std::thread([server] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to five seconds for the accept loop, so that callers can connect, or stop, a server
    // that is really running.
    while (!server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("fake service: the server did not start listening");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Does nothing if the thread was never started or is already joined, so repeated calls are
// harmless.
void FakeService::stop()
{
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard lock(d->mutex);
        // Set under the lock so that a delayed answer cannot check the flag, miss the notification
        // and then sleep out its full delay while join() waits.
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server->stop();
    d->thread.join();
}

int FakeService::port() const
{
    return d->port;
}

// Needs start() first, as the port is -1 until then. The service prefix is included without a
// trailing slash.
QUrl FakeService::baseUrl() const
{
    const QString scheme = d->scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(d->port).arg(d->prefix));
}

// The path is joined as text, so it needs a leading slash and may carry a query: "/items?x=1".
QUrl FakeService::url(const QString& path) const
{
    return QUrl(baseUrl().toString() + path);
}

QByteArray FakeService::certificatePem() const
{
    return d->certPem;
}

QSslCertificate FakeService::certificate() const
{
    return d->cert;
}

QString FakeService::certificatePath() const
{
    // An empty PEM means the service runs plain HTTP and wrote no file.
    return d->certPem.isEmpty() ? QString() : d->certDir.filePath(QStringLiteral("cert.pem"));
}

// Adds the certificate to a copy of the default configuration, so other connections in the process
// keep their own trust settings. For plain HTTP the default comes back unchanged.
QSslConfiguration FakeService::sslConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!d->cert.isNull())
        config.addCaCertificate(d->cert);
    return config;
}

void FakeService::on(const QByteArray& method, const QString& path, FakeResponse response)
{
    // A sequence of one repeats its only answer for every matching request.
    on(method, path, QList<FakeResponse>{std::move(response)});
}

void FakeService::on(const QByteArray& method, const QString& path, QList<FakeResponse> sequence)
{
    // The path is matched after the service prefix is removed. An empty sequence leaves the route
    // without an answer, which gives a 404.
    d->addRoute({method, path, false, std::move(sequence), 0, {}});
}

void FakeService::on(const QByteArray& method, const QString& path, Handler handler)
{
    d->addRoute({method, path, false, {}, 0, std::move(handler)});
}

// While set, routes are not consulted and their sequences do not advance. Passing nullopt brings
// them back at the position they had.
void FakeService::answerEverything(std::optional<FakeResponse> response)
{
    std::lock_guard lock(d->mutex);
    d->everything = std::move(response);
}

void FakeService::onPrefix(const QByteArray& method, const QString& prefix, FakeResponse response)
{
    onPrefix(method, prefix, QList<FakeResponse>{std::move(response)});
}

// This prefix is a path inside the service, such as "/items/", and not the service prefix given to
// the constructor.
void FakeService::onPrefix(const QByteArray& method, const QString& prefix, QList<FakeResponse> sequence)
{
    d->addRoute({method, prefix, true, std::move(sequence), 0, {}});
}

void FakeService::onPrefix(const QByteArray& method, const QString& prefix, Handler handler)
{
    d->addRoute({method, prefix, true, {}, 0, std::move(handler)});
}

QList<FakeRequest> FakeService::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy, so the caller can go through it without the lock while more requests arrive.
    return d->received;
}

FakeRequest FakeService::lastRequest() const
{
    std::lock_guard lock(d->mutex);
    // With nothing recorded this gives a default request, which a test can tell apart by its empty
    // method.
    return d->received.isEmpty() ? FakeRequest() : d->received.last();
}

// Compares the path without the service prefix or query, in order of arrival.
QList<FakeRequest> FakeService::requestsTo(const QByteArray& method, const QString& path) const
{
    std::lock_guard lock(d->mutex);
    QList<FakeRequest> out;
    for (const auto& r : d->received)
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

// Drops only the record. Routes and their sequence positions stay, and waitForRequests() counts
// from zero again.
void FakeService::clear()
{
    std::lock_guard lock(d->mutex);
    d->received.clear();
}

// Lets a test confirm that an answer is being delayed at this moment, for example before it
// cancels the request or stops the service.
int FakeService::answersHeldBack() const
{
    std::lock_guard lock(d->mutex);
    return d->heldBack;
}

// The count is the total since the start or the last clear(), not the number of new requests.
bool FakeService::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Runs before the lock is taken, since slots called from here may use requests() or other
        // methods that lock the same mutex.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock lock(d->mutex);
        // Checked before the deadline, so even a zero timeout handles pending events and looks at
        // the record once.
        if (d->received.size() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Short waits: the client side of the request may itself need the event loop to go out.
        d->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

} // namespace pelvora::test
