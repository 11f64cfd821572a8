#pragma once

#include "app/signin/auth_routes.h"
#include "app/signin/otp_verification_screen.h"

#include "signin/screen_fixture.h"

namespace pelvora::test {

// The screen fixture with the sign-in routes opening the real screens.
class AuthScreenTest : public ScreenTest {
protected:
    AuthScreenTest() { routes = &buildAuthRoute; }

    // The code step on top of the stack, once the screen below has pushed it; null when it never came.
    OtpVerificationScreen* waitForCodeScreen()
    {
        const auto top = [this] { return qobject_cast<OtpVerificationScreen*>(navigator->currentPage()); };
        test::waitUntil([&] { return top() != nullptr; });
        return top();
    }
};

} // namespace pelvora::test
