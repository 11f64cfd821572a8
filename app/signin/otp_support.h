#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace pelvora {

// What the one-time-code pages share.
namespace otp {

// A service may reveal the code it sent ("debugOtpCode"). Only a build made for testing
// (PELVORA_TEST_BUILD) shows it; every other build treats the answer as one without a code, so
// a code meant for the account's phone never appears on a screen.
bool debugCodesShown();
// The code to show for an answer: the answer's code when shown and not blank, else none.
std::optional<QString> visibleDebugCode(const std::optional<QString>& code, bool shown = debugCodesShown());

// Seconds before a new code may be asked for.
inline constexpr int resendCooldownSeconds = 60;
// One step of the countdown, on a ClockTimer.
inline constexpr std::chrono::seconds countdownTick{1};

} // namespace otp

} // namespace pelvora
