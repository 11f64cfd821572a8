#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace pelvora::platform {

// The platform authenticator failed (not a refusal by the user, which is a false answer).
class LocalAuthenticationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Passed where the platform supports them.
struct AuthenticationOptions {
    bool useErrorDialogs = true;       // the platform may show its own error dialogs
    bool stickyAuth = false;           // keep the prompt across the application going to the background
    bool sensitiveTransaction = true;
    bool biometricOnly = false;        // no device-password fallback
};

// The device's local user authentication (biometric prompt).
class LocalAuthentication {
public:
    virtual ~LocalAuthentication() = default;
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // Shows the prompt with the reason; true when the user was authenticated. May throw
    // LocalAuthenticationError.
    virtual QCoro::Task<bool> authenticate(QString reason, AuthenticationOptions options) = 0;
};

} // namespace pelvora::platform
