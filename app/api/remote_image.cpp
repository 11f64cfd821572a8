/*
 * Fetches pictures by address and hands back either a decoded image or nothing. load passes the
 * address through resolve, looks in a process-wide cache, and only then downloads through the
 * manager shared with the HTTP client, checking status, byte count and pixel size before it stores
 * the result. Failed loads are not cached, so a later call tries again.
 */
#include "app/api/remote_image.h"

#include "app/api/http_client.h"
#include "app/core/app_config.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace pelvora {

namespace {

constexpr int kCacheLimit = 16;

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

std::optional<QImage> decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // In megabytes: caps what decoding may allocate, so a small file that unpacks to a huge bitmap
    // fails in read(). At 4 bytes a pixel, 4096 by 4096 takes 64 MB.
    reader.setAllocationLimit(64);
    // Asked before decoding, so an oversized picture is turned down without unpacking it. A format
    // that cannot tell its size goes on to read() under the allocation limit.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > RemoteImage::maxSide || size.height() > RemoteImage::maxSide))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QUrl> RemoteImage::resolve(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isRelative()) {
        // Only scheme, host and port of the base count, not its path: "logo.png" becomes
        // "/logo.png" at the root of the service.
        const QUrl base = AppConfig::baseUri();
        QUrl origin;
        origin.setScheme(base.scheme());
        origin.setHost(base.host());
        origin.setPort(base.port());
        origin.setPath(QStringLiteral("/"));
        url = origin.resolved(url);
    }
    // Tested after resolving, so relative addresses meet the same conditions as absolute ones.
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QImage>> RemoteImage::load(QString address)
{
    const std::optional<QUrl> url = resolve(address);
    if (!url)
        co_return std::nullopt;
    const QString key = url->toString();
    if (const auto hit = cache().constFind(key); hit != cache().constEnd())
        co_return *hit;

    QNetworkRequest request(*url);
    // Qt follows redirects only between http and https and never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(int(timeLimit.count()));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(NetworkClientService::manager().get(request));
    QNetworkReply* raw = reply.get();
    // abort() finishes the reply with an error, which ends below as no picture. An unknown total
    // arrives as -1 and passes, so the received count has to catch such a body as it grows.
    const auto tooLarge = [raw](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, tooLarge);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw] {
        bool ok = false;
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > maxBytes)
            raw->abort();
    });
    // Caps the download as a whole, whereas the transfer timeout fires only when no data moves.
    // With raw as context the callback is dropped once the reply is deleted.
    QTimer::singleShot(timeLimit, raw, [raw] { raw->abort(); });
    co_await raw;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        co_return std::nullopt;
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > maxBytes)
        co_return std::nullopt;
    std::optional<QImage> image = decode(bytes);
    if (image) {
        // Empties the cache instead of evicting one entry: with 16 pictures held, the next one
        // ends up alone in it.
        if (cache().size() >= kCacheLimit)
            cache().clear();
        cache().insert(key, *image);
    }
    co_return image;
}

void RemoteImage::clearCacheForTesting() { cache().clear(); }

} // namespace pelvora
