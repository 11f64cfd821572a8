#pragma once

#include "app/auth/local_security_service.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"

namespace pelvora::test {

// Biometrics in use: the device has them, the user has turned them on, and every prompt answers
// `answer` (a confirmation passes by biometrics when it is true).
inline void turnOnBiometrics(FakePlatform& fakes, bool answer = true)
{
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    fakes.localAuthentication->answer = answer;
    await(LocalSecurityService::setBiometricEnabled(true));
}

} // namespace pelvora::test
