/*
 * Answers whether debug codes are shown, a choice fixed at compile time, and holds one
 * process-wide countdown interval, 1000 ms until a test replaces it.
 */
#include "app/auth/screens/otp_support.h"

namespace pelvora::otp {

namespace {

std::chrono::milliseconds& tickValue()
{
    static std::chrono::milliseconds tick{1000};
    return tick;
}

} // namespace

bool debugCodesShown()
{
#ifdef PELVORA_SHOW_DEBUG_OTP_CODES
    return true;
#else
    return false;
#endif
}

std::optional<QString> visibleDebugCode(const std::optional<QString>& code, bool shown)
{
    if (!shown || !code || code->trimmed().isEmpty())
        return std::nullopt;
    // The code comes back untrimmed; the trimming above just rules out blank ones.
    return code;
}

std::chrono::milliseconds countdownTick() { return tickValue(); }

void setCountdownTickForTesting(std::chrono::milliseconds tick) { tickValue() = tick; }

} // namespace pelvora::otp
