#pragma once

#include "app/base/json.h"

namespace pelvora {

// Hides a shop's costs and profits from users who may not see them. The screen passes every
// snapshot it keeps or exports through here; the stored snapshot is never redacted.
class StoreManagementPrivacy {
public:
    // `snapshot` (an empty object when it is not one); without `canViewProfits` its cost, profit and
    // purchase amounts are null (the keys stay, so a reader finds the key and no value). Taken by
    // value: a caller done with its snapshot moves it in, and a user who sees profits gets it back
    // without a copy.
    static Json redactSnapshotForStaff(Json snapshot, bool canViewProfits);
};

} // namespace pelvora
