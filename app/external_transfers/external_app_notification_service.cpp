#include "app/external_transfers/external_app_notification_service.h"

namespace pelvora {

QCoro::Task<void> ExternalAppNotificationService::setActiveWorkspaceId(std::optional<QString> workspaceId)
{
    Q_UNUSED(workspaceId);
    co_return;
}

} // namespace pelvora
