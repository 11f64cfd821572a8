#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelvora {

// The hook for recording other apps' notifications as external transfers, by workspace. Capturing
// them exists only in the Android edition: here every operation completes at once and does nothing.
class ExternalAppNotificationService {
public:
    QCoro::Task<void> setActiveWorkspaceId(std::optional<QString> workspaceId);
};

} // namespace pelvora
