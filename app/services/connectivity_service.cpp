#include "app/services/connectivity_service.h"

#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/base/async.h"
#include "app/base/clock.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace pelvora {

namespace {

bool isSecure(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

int portOf(const QUrl& url) { return url.port(isSecure(url) ? 443 : 80); }

// The probe's request: the request line and the Host line that HTTP/1.1 requires, and no other
// header. Qt's network access adds "Accept-Language", "User-Agent" and "Accept-Encoding" to every
// request it sends and cannot be told not to, so the probe has a connection of its own.
QByteArray probeRequest(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0 && url.port() != (isSecure(url) ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

// The status of an answer's first line ("HTTP/1.1 204 No Content"); none while the line is not
// complete, or when it is not a status line.
std::optional<int> statusOf(const QByteArray& received)
{
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> parts = received.left(end).trimmed().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/"))
        return std::nullopt;
    bool ok = false;
    const int status = parts[1].toInt(&ok);
    if (!ok || status < 100 || status > 999)
        return std::nullopt;
    return status;
}

struct Probe {
    detail::Event done;
    QByteArray received;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// GET of `url` on its own connection, read up to the status line. None when the connection fails
// or closes before a status line, or when `limit` (on the Clock) passes first.
QCoro::Task<std::optional<int>> probeStatus(QUrl url, std::chrono::milliseconds limit)
{
    auto probe = std::make_shared<Probe>();
    const std::weak_ptr<Probe> weak = probe;
    // Posted to the application object: the probe goes on from the event loop, never inside a
    // signal of the socket or the timer that it is about to drop.
    const auto wake = [weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const auto alive = weak.lock())
                    alive->done.fire();
            },
            Qt::QueuedConnection);
    };

    const bool secure = isSecure(url);
    std::unique_ptr<QTcpSocket, DeleteLater> socket(secure ? new QSslSocket : new QTcpSocket);
    QTcpSocket* raw = socket.get();
    const QByteArray request = probeRequest(url);
    const auto send = [raw, request] { raw->write(request); };
    if (secure)
        QObject::connect(static_cast<QSslSocket*>(raw), &QSslSocket::encrypted, raw, send);
    else
        QObject::connect(raw, &QAbstractSocket::connected, raw, send);
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, weak, wake] {
        const auto alive = weak.lock();
        if (!alive)
            return;
        alive->received += raw->readAll();
        // A status line is short; anything longer without one is no answer.
        if (statusOf(alive->received) || alive->received.size() > 8192)
            wake();
    });
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw, wake);
    QObject::connect(raw, &QAbstractSocket::disconnected, raw, wake);

    ClockTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &ClockTimer::timeout, &cap, wake);
    cap.start(limit);
    if (secure)
        static_cast<QSslSocket*>(raw)->connectToHostEncrypted(url.host(), quint16(portOf(url)));
    else
        raw->connectToHost(url.host(), quint16(portOf(url)));

    co_await probe->done.wait();
    const std::optional<int> status = statusOf(probe->received);
    raw->abort();
    co_return status;
}

} // namespace

ConnectivityService& ConnectivityService::instance()
{
    static ConnectivityService* shared = new ConnectivityService();
    return *shared;
}

ConnectivityService::ConnectivityService()
{
    connect(&timer, &ClockTimer::timeout, this, [this] { checkDetached(); });
}

void ConnectivityService::setOnline(bool value)
{
    if (online == value)
        return;
    online = value;
    emit isOnlineChanged(value);
}

QCoro::Task<bool> ConnectivityService::checkNow()
{
    if (probing)
        co_return online;
    const MonotonicTime now = Clock::monotonicNow();
    if (lastProbeStartedAt && now - *lastProbeStartedAt < std::chrono::seconds(4))
        co_return online;
    probing = true;
    lastProbeStartedAt = now;

    // The service lives for the whole process, so `this` outlasts the probe.
    std::optional<int> status;
    try {
        status = co_await probeStatus(AppConfig::apiUri(QStringLiteral("health")), TimeLimits::reachabilityProbe());
    } catch (...) {
        // No answer at all.
    }
    probing = false;
    if (status) {
        // Any answer of the service, 4xx included, means it is reachable.
        const bool reachable = *status < 500;
        if (reachable)
            consecutiveErrors = 0;
        setOnline(reachable);
        co_return reachable;
    }
    ++consecutiveErrors;
    if (online && consecutiveErrors >= 2)
        setOnline(false);
    co_return false;
}

QCoro::Task<void> ConnectivityService::checkDetached()
{
    try {
        co_await checkNow();
    } catch (...) {
    }
}

void ConnectivityService::startMonitoring(std::chrono::milliseconds interval)
{
    if (monitoring)
        return;
    monitoring = true;
    checkDetached();
    timer.start(interval);
}

void ConnectivityService::resetForTesting()
{
    timer.stop();
    online = true;
    probing = false;
    monitoring = false;
    lastProbeStartedAt.reset();
    consecutiveErrors = 0;
}

} // namespace pelvora
