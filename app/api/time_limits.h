#pragma once

#include <chrono>

namespace pelvora {

// How long the service calls that have a limit wait. Plain API calls have none. Tests shrink all
// of them at once with setScaleForTesting so a hanging service does not cost them seconds.
class TimeLimits {
public:
    static std::chrono::milliseconds fallbackTry() { return scaled(12000); }
    static std::chrono::milliseconds signInTry() { return scaled(10000); }
    static std::chrono::milliseconds signInSettings() { return scaled(8000); }
    static std::chrono::milliseconds versionGate() { return scaled(8000); }
    static std::chrono::milliseconds logout() { return scaled(4000); }
    static std::chrono::milliseconds errorReport() { return scaled(4000); }
    static std::chrono::milliseconds reachabilityProbe() { return scaled(10000); }

    static void setScaleForTesting(double factor) { scale = factor; }

private:
    static std::chrono::milliseconds scaled(long long milliseconds)
    {
        return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(milliseconds) * scale));
    }
    static inline double scale = 1.0;
};

} // namespace pelvora
