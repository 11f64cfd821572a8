#include "app/external_transfers/external_app_notification_service.h"

#include "app/auth/auth_service.h"

namespace pelvora {

namespace {

// Signing out leaves no workspace whose notifications would still be recorded.
QCoro::Task<void> forgetActiveWorkspace()
{
    ExternalAppNotificationService notifications;
    co_await notifications.setActiveWorkspaceId(std::nullopt);
}

[[maybe_unused]] const bool logoutStepInstalled = [] {
    AuthService::setLogoutStep(&forgetActiveWorkspace);
    return true;
}();

} // namespace

QCoro::Task<void> ExternalAppNotificationService::setActiveWorkspaceId(std::optional<QString> workspaceId)
{
    Q_UNUSED(workspaceId);
    co_return;
}

} // namespace pelvora
