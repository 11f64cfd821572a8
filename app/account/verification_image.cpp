/*
 * Turns a picked image file into a JPEG small enough to send, together with its data URI, and
 * formats byte counts as text. prepare() decodes the bytes, limits the longer side, then lowers
 * the quality and finally the dimensions, encoding again after each change. The helpers keep no
 * state between calls, and an image that cannot be decoded ends the work with an empty result.
 */
#include "app/account/verification_image.h"

#include "app/base/number_text.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace pelvora {

namespace {

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

std::optional<QImage> decode(const QByteArray& picked)
{
    QBuffer buffer;
    buffer.setData(picked);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Four bytes a pixel at the cap, so the decoder's own limit refuses what the header check
    // cannot see (formats that state no size up front).
    reader.setAllocationLimit(int(VerificationImage::pixelCap * 4 / (1024 * 1024)) + 1);
    const QSize declared = reader.size();
    // Widened before multiplying, because 50000 x 50000 is 2,500,000,000 and does not fit an int.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > VerificationImage::pixelCap)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<PreparedVerificationImage> VerificationImage::prepare(const QByteArray& picked)
{
    std::optional<QImage> decoded = decode(picked);
    if (!decoded)
        return std::nullopt;
    QImage image = std::move(*decoded);
    if (image.width() > longestSide || image.height() > longestSide) {
        image = image.width() >= image.height()
                    ? image.scaledToWidth(longestSide, Qt::SmoothTransformation)
                    : image.scaledToHeight(longestSide, Qt::SmoothTransformation);
    }
    int quality = firstQuality;
    QByteArray jpeg = encodeJpeg(image, quality);
    // Quality goes first, as it costs no pixels: 86, 78, 70, 62, 54, 46, where the loop ends
    // because 46 is not above 48.
    while (jpeg.size() > targetBytes && quality > qualityFloor) {
        quality -= qualityStep;
        jpeg = encodeJpeg(image, quality);
    }
    while (jpeg.size() > targetBytes) {
        // From 2600 x 1950 the steps are 2288 x 1716, 2013 x 1510, 1771 x 1329 and 1558 x 1170;
        // there 1170 is below 1201 and the loop gives up, so the result can still exceed the
        // target.
        if (image.width() < shrinkStopBelow || image.height() < shrinkStopBelow)
            break;
        const int width = int(std::lround(image.width() * shrinkFactor));
        const int height = int(std::lround(image.height() * shrinkFactor));
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        jpeg = encodeJpeg(image, quality);
    }
    PreparedVerificationImage prepared;
    // Built before the move below, which empties `jpeg`.
    prepared.dataUri = dataUriPrefix + QString::fromLatin1(jpeg.toBase64());
    prepared.bytes = std::move(jpeg);
    return prepared;
}

QString VerificationImage::formatBytes(qint64 bytes)
{
    // Halves round upwards; the counts are never negative.
    if (bytes >= 1048576)
        return QString::fromStdString(fixedDecimals(double(bytes) / 1048576.0, 1)) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // 1536 bytes is 1.5 and becomes "2 KB".
    return QString::number(qint64(std::floor(double(bytes) / 1024.0 + 0.5))) + QStringLiteral(" KB");
}

} // namespace pelvora
