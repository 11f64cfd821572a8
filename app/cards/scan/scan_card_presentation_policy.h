#pragma once

#include "app/base/json.h"

#include <optional>

namespace pelvora {

// What the scan screen may show to the signed-in user. Pure; an absent user or key counts as not
// granted.
class ScanCardPresentationPolicy {
public:
    // The permission canOfflineCardScan; the screen's mode does not matter.
    static bool canShowOfflineMode(const std::optional<Json>& user);
    // Online only, with both canAcceptPrepaidMultipayPayments and canUsePrepaidMultipayNfc.
    static bool canShowNfc(const std::optional<Json>& user, bool offlineMode);
    // Who used a card and for which customer: online only, for an administrator or support role.
    static bool canRevealUsageIdentity(const std::optional<Json>& user, bool offlineMode);
};

} // namespace pelvora
