#pragma once

#include "app/base/json.h"

#include <QString>

#include <optional>

namespace pelvora {

// Redemption on scan ("auto redeem") for one user record: whether it is forced and whether it is
// on. Only the JSON boolean true counts as true; the staff roles are exactly "admin", "support"
// and "finance" as written (no trimming or case folding); only the verification "approved" counts
// as verified.
struct ScanAutoRedeemState {
    bool forced = false;
    bool enabled = false;
    // Forced because the account is not verified (or flagged so), rather than by the administration.
    bool unverifiedReason = false;

    static ScanAutoRedeemState fromUser(const std::optional<Json>& user);

    bool operator==(const ScanAutoRedeemState&) const = default;
};

// What pressing the auto-redeem switch leads to.
struct ScanAutoRedeemToggle {
    enum class Step {
        Nothing,        // offline, or a switch request is already running
        ExplainForced,  // forced and asked to switch off: information only, nothing sent
        ConfirmEnable,  // switching on: confirmation and biometrics first
        SendDisable,    // switching off: sent at once
    };
    Step step = Step::Nothing;
    bool wish = false;
    // For ExplainForced.
    QString titleKey;
    QString messageKey;

    static ScanAutoRedeemToggle decide(const ScanAutoRedeemState& state, bool offlineScreen, bool requestRunning);
};

} // namespace pelvora
