#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelvora {

// The notifications of external apps by workspace. For now only what sign-out needs: clearing the
// active workspace, which changes nothing yet.
class ExternalAppNotificationService {
public:
    QCoro::Task<void> setActiveWorkspaceId(std::optional<QString> workspaceId);
};

} // namespace pelvora
