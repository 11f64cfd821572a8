#include "app/auth/device_id.h"

#include "app/base/uuid.h"
#include "app/platform/platform.h"

namespace pelvora {

QCoro::Task<QString> DeviceIdentity::getOrCreateDeviceId()
{
    platform::Preferences& prefs = platform::Platform::preferences();
    const std::optional<QString> stored = prefs.getString(preferenceKey);
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString created = uuid::v4();
    prefs.setString(preferenceKey, created);
    co_return created;
}

} // namespace pelvora
