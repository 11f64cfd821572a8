#include "app/platform/platform.h"

#include <stdexcept>

namespace pelvora::platform {
namespace {

template <typename T>
std::shared_ptr<T>& slot()
{
    static std::shared_ptr<T> service;
    return service;
}

template <typename T>
T& require(const char* name)
{
    auto& service = slot<T>();
    if (!service)
        throw std::logic_error(std::string("platform service not installed: ") + name);
    return *service;
}

} // namespace

SecureStorage& Platform::secureStorage() { return require<SecureStorage>("secure storage"); }
Preferences& Platform::preferences() { return require<Preferences>("preferences"); }

void Platform::setSecureStorage(std::shared_ptr<SecureStorage> service) { slot<SecureStorage>() = std::move(service); }
void Platform::setPreferences(std::shared_ptr<Preferences> service) { slot<Preferences>() = std::move(service); }

} // namespace pelvora::platform
