/*
 * Answers false to each query and to authentication at once, ignoring the reason and options and
 * never suspending.
 */
#include "plugins/local_auth/local_auth_service.h"

namespace pelvora::plugins {

QCoro::Task<bool> LocalAuthService::isDeviceSupported() { co_return false; }

QCoro::Task<bool> LocalAuthService::canCheckBiometrics() { co_return false; }

QCoro::Task<bool> LocalAuthService::authenticate(QString, platform::AuthenticationOptions) { co_return false; }

} // namespace pelvora::plugins
