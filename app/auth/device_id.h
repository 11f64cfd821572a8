#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace pelvora {

// The identity of this installation, sent as "X-Device-Id" and as the body key "deviceId".
class DeviceIdentity {
public:
    static inline const QString preferenceKey = QStringLiteral("device_id");

    // The stored id when there is one; otherwise a new random version-4 UUID, stored and given.
    static QCoro::Task<QString> getOrCreateDeviceId();
};

} // namespace pelvora
