#pragma once

#include "app/platform/preferences.h"
#include "app/platform/secure_storage.h"

#include <memory>

namespace pelvora::platform {

// The one place the application finds its platform services. The program's plugins fill it at
// start-up; tests install in-memory fakes. Asking for a service nobody installed is a programming
// error and throws std::logic_error.
class Platform {
public:
    static SecureStorage& secureStorage();
    static Preferences& preferences();

    static void setSecureStorage(std::shared_ptr<SecureStorage> service);
    static void setPreferences(std::shared_ptr<Preferences> service);
};

} // namespace pelvora::platform
