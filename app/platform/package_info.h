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

// The installed version and build number.
class PackageInformation {
public:
    virtual ~PackageInformation() = default;
    virtual PackageInfo info() const = 0;
};

} // namespace pelvora::platform
