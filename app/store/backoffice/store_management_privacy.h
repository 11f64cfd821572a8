#pragma once

#include "app/base/json.h"

namespace pelvora {

// Hides a shop's costs and profits from users who may not see them. The screen passes every
// snapshot it keeps or exports through here; the stored snapshot is never redacted.
class StoreManagementPrivacy {
public:
    // A copy of `snapshot`; without `canViewProfits` its cost, profit and purchase amounts are null
    // (the keys stay, so a reader finds the key and no value).
    static Json redactSnapshotForStaff(const Json& snapshot, bool canViewProfits);
};

} // namespace pelvora
