#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelvora {

// A picked identity or selfie image turned into the JPEG the verification request sends.
struct PreparedVerificationImage {
    QByteArray bytes;
    // "data:image/jpeg;base64," and the padded standard base64 of `bytes`.
    QString dataUri;
};

class VerificationImage {
public:
    // A larger file is refused before anything decodes it.
    static constexpr qint64 largestFileBytes = 26214400;
    static constexpr int longestSide = 2600;
    static constexpr int firstQuality = 86;
    static constexpr int qualityStep = 8;
    static constexpr int qualityFloor = 48;
    static constexpr qint64 targetBytes = 4194304;
    static constexpr double shrinkFactor = 0.88;
    static constexpr int shrinkStopBelow = 1201;
    // Images of more pixels than this are not decoded at all: far above any camera photo (a
    // 100-megapixel sensor stays below it), yet small enough that a crafted header cannot make
    // the decoder claim gigabytes.
    static constexpr qint64 pixelCap = 200'000'000;
    static inline const QString dataUriPrefix = QStringLiteral("data:image/jpeg;base64,");

    static bool tooLarge(qint64 fileBytes) { return fileBytes > largestFileBytes; }
    // None when the bytes are not a readable image, or one of more than `pixelCap` pixels.
    static std::optional<PreparedVerificationImage> prepare(const QByteArray& picked);
    // "1000 B", "2 KB", "1.0 MB".
    static QString formatBytes(qint64 bytes);
};

} // namespace pelvora
