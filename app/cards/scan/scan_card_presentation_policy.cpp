/*
 * Answers yes-or-no questions about what the scan screen may show from the user's permissions and,
 * for two of them, the screen's mode; nothing is kept between calls.
 */
#include "app/cards/scan/scan_card_presentation_policy.h"

#include "app/auth/app_permissions.h"

namespace pelvora {

bool ScanCardPresentationPolicy::canShowOfflineMode(const std::optional<Json>& user)
{
    return AppPermissions::fromUser(user).canOfflineCardScan();
}

bool ScanCardPresentationPolicy::canShowNfc(const std::optional<Json>& user, bool offlineMode)
{
    // Offline mode refuses before the permissions are even built, so no grant can override it.
    if (offlineMode)
        return false;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    return permissions.canAcceptPrepaidMultipayPayments() && permissions.canUsePrepaidMultipayNfc();
}

bool ScanCardPresentationPolicy::canRevealUsageIdentity(const std::optional<Json>& user, bool offlineMode)
{
    if (offlineMode)
        return false;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    return permissions.isAdminRole() || permissions.isSupportRole();
}

} // namespace pelvora
