#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace pelvora {

// Pictures whose address the service sends (the print logo, the announcement image). Only http
// and https addresses are fetched, so a record can never make the application read a local file,
// a resource or an inline payload; a relative address is taken below the service's origin. The
// download is capped in size and time, and anything that fails gives no picture, for the caller's
// fallback.
class RemoteImage {
public:
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;
    static constexpr int maxSide = 4096;
    static constexpr std::chrono::milliseconds timeLimit{15000};

    // The address to fetch for the text, or none when it may not be fetched.
    static std::optional<QUrl> resolve(const QString& address);
    // The decoded picture, or none. Pictures already fetched in this run come from memory.
    static QCoro::Task<std::optional<QImage>> load(QString address);

    static void clearCacheForTesting();
};

} // namespace pelvora
