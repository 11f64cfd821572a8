#pragma once

namespace pelvora::platform {

// The text size the user chose in the system's settings, as a factor of the normal size: Windows'
// accessibility "Text size", the desktop's text scaling factor elsewhere. It is the text's own
// setting, apart from the display scaling that enlarges everything. 1.0 when the system has none
// or it cannot be read.
class SystemTextScale {
public:
    virtual ~SystemTextScale() = default;
    virtual double factor() const = 0;
};

} // namespace pelvora::platform
