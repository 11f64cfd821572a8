#pragma once

#include "app/platform/local_auth.h"

namespace pelvora::plugins {

// This desktop has no biometric authenticator: not supported, no biometrics, and every prompt
// answers false without showing anything.
class LocalAuthService : public platform::LocalAuthentication {
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, platform::AuthenticationOptions options) override;
};

} // namespace pelvora::plugins
