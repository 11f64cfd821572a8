#pragma once

#include "app/platform/package_info.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <utility>

namespace pelvora {

// Header names and values in the order they are to be sent.
using HeaderList = QList<std::pair<QString, QString>>;

// The installed version and the public headers that every request to the service carries, signed
// in or not.
class AppVersionService {
public:
    // "X-Requested-With": names this client.
    static inline const QString clientIdentifier = QStringLiteral("pelvora-desktop");

    // Accept, Accept-Language, Content-Type (only when asked for), X-Requested-With, X-App-Locale,
    // X-App-Version, X-App-Build, X-App-Platform and, when the build carries a key, X-Client-Key.
    // The language is read anew on every call. The caller owns the list and adds its own headers.
    static QCoro::Task<HeaderList> publicHeaders(bool includeJsonContentType = false);
    // The installed version, trimmed.
    static QCoro::Task<QString> currentVersion();
    // The package information, read once per process; a failed read is not kept.
    static QCoro::Task<platform::PackageInfo> packageInfo();
};

} // namespace pelvora
