/*
 * Passes a service's debug code through untrimmed when shown and not blank;
 * PELVORA_SHOW_DEBUG_OTP_CODES sets the default at compile time.
 */
#include "app/signin/otp_support.h"

namespace pelvora::otp {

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
    return code;
}

} // namespace pelvora::otp
