#pragma once

#include <QString>

namespace pelvora::platform {

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;     // e.g. "1.0.24"
    QString buildNumber; // e.g. "41"; empty when the product version has none
    friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

struct VersionParts {
    QString version;
    QString buildNumber;
    friend bool operator==(const VersionParts&, const VersionParts&) = default;
};

// The product version is the version, "+" and the build number: split at the plus signs, the version
// is the first piece and the build number the second (empty when there is none).
VersionParts splitProductVersion(const QString& productVersion);

// The installed version and build number.
class PackageInformation {
public:
    virtual ~PackageInformation() = default;
    virtual PackageInfo info() const = 0;
};

} // namespace pelvora::platform
