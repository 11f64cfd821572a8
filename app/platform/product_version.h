#pragma once

// Free of Qt on purpose: the Windows host, built without Qt, reads its version block with it too.

#include <string>
#include <string_view>

namespace pelvora::platform {

struct ProductVersion {
    std::string version;
    std::string buildNumber;
    bool operator==(const ProductVersion&) const = default;
};

// The product version is the version, "+" and the build number: split at the plus signs, the version
// is the first piece and the build number the second (empty when there is none). "1.0.24+41" gives
// "1.0.24" and "41"; anything after a second plus sign is not part of the build number.
inline ProductVersion splitProductVersion(std::string_view text)
{
    const auto plus = text.find('+');
    if (plus == std::string_view::npos)
        return {std::string(text), {}};
    const std::string_view rest = text.substr(plus + 1);
    return {std::string(text.substr(0, plus)), std::string(rest.substr(0, rest.find('+')))};
}

} // namespace pelvora::platform
