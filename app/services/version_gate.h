#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

// An update the service asks for: required when the installed version is older than the minimum
// the service still accepts, otherwise only recommended (a newer version exists).
struct AppUpdateRequirement {
    QString currentVersion;
    QString minSupportedVersion;
    QString latestVersion;
    QString storeUrl;
    bool isRequired = false;

    bool hasStoreUrl() const { return !storeUrl.trimmed().isEmpty(); }
};

// The version gate: which application versions the service still accepts.
class VersionGate {
public:
    // None when no update is due, and also when the service could not be asked (a failed
    // request, no answer within 8 s, a refusal). A body that is not a JSON object, or an "auth"
    // member that is not one, fails the call.
    static QCoro::Task<std::optional<AppUpdateRequirement>> fetchRequiredUpdate();

    // -1, 0 or 1; missing positions count as 0 ("1.0" equals "1.0.0").
    static int compareVersions(const QString& a, const QString& b);
    // The numbers of a version before any "+" build suffix; every run of non-digits separates.
    static QList<std::int64_t> normalizeVersion(const QString& text);
    static QString storeUrlForPlatform(const Json& auth);
};

} // namespace pelvora
