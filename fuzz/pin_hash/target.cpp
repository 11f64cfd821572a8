#include "app/auth/local_security_service.h"
#include "fuzz_support.h"

#include <QCoro/QCoroTask>

using namespace pelvora;

namespace {

QCoro::Task<bool> verifyCaught()
{
    try {
        co_return co_await LocalSecurityService::verifyPin(QStringLiteral("1234"));
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace

// The stored PIN hash as the keyring gives it back, checked against a PIN (no lockout left over
// from the input before).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPlatform& platform = fuzzSetUp({});
    platform.preferences->values.clear();
    platform.secure->values.clear();
    platform.secure->values.insert(QStringLiteral("device_pin_hash"), QString::fromUtf8(fuzzText(data, size)));
    QCoro::waitFor(verifyCaught());
    return 0;
}
