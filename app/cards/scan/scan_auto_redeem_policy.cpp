#include "app/cards/scan/scan_auto_redeem_policy.h"

namespace pelvora {

namespace {

bool isTrue(const Json& user, std::string_view key)
{
    const Json* value = json::find(user, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool isStaff(const Json& user)
{
    const Json* role = json::find(user, "role");
    if (!role || !role->is_string())
        return false;
    const std::string& text = role->get_ref<const std::string&>();
    return text == "admin" || text == "support" || text == "finance";
}

bool isVerified(const Json& user)
{
    const Json* status = json::find(user, "transferVerificationStatus");
    return status && status->is_string() && status->get_ref<const std::string&>() == "approved";
}

} // namespace

ScanAutoRedeemState ScanAutoRedeemState::fromUser(const std::optional<Json>& user)
{
    const Json map = user && user->is_object() ? *user : Json::object();
    ScanAutoRedeemState state;
    state.unverifiedReason = isTrue(map, "cardAutoRedeemOnScanUnverifiedForced") || (!isStaff(map) && !isVerified(map));
    state.forced = state.unverifiedReason || isTrue(map, "cardAutoRedeemOnScanForced")
        || isTrue(map, "cardAutoRedeemOnScanGlobalForced");
    state.enabled = state.forced || isTrue(map, "cardAutoRedeemOnScanEnabled");
    return state;
}

ScanAutoRedeemToggle ScanAutoRedeemToggle::decide(const ScanAutoRedeemState& state, bool offlineScreen,
                                                  bool requestRunning)
{
    ScanAutoRedeemToggle toggle;
    if (offlineScreen || requestRunning)
        return toggle;
    toggle.wish = !state.enabled;
    if (state.forced && !toggle.wish) {
        toggle.step = Step::ExplainForced;
        toggle.titleKey = QStringLiteral("screens_scan_card_screen.184");
        toggle.messageKey = state.unverifiedReason ? QStringLiteral("screens_scan_card_screen.185")
                                                   : QStringLiteral("screens_scan_card_screen.186");
        return toggle;
    }
    toggle.step = toggle.wish ? Step::ConfirmEnable : Step::SendDisable;
    return toggle;
}

} // namespace pelvora
