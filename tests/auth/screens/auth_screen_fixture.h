#pragma once

#include "app/auth/screens/auth_routes.h"

#include "auth/screens/screen_fixture.h"

namespace pelvora::test {

// The screen fixture with the sign-in routes opening the real screens.
class AuthScreenTest : public ScreenTest {
protected:
    AuthScreenTest() { routes = &buildAuthRoute; }
};

} // namespace pelvora::test
