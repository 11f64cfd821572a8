#pragma once

namespace pelvora::platform {

// The platform's standard system sounds. Best effort: where there are none, nothing is heard.
class SystemSound {
public:
    virtual ~SystemSound() = default;
    virtual void playClick() = 0;
};

} // namespace pelvora::platform
