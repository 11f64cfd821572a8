/*
 * Checks how a user record becomes the state of redeeming on scan, and what the switch for it then
 * does. Each table row goes through ScanAutoRedeemState::fromUser and is compared on three
 * booleans. The toggle test passes such states to ScanAutoRedeemToggle::decide, which answers with
 * a step and, for a forced state, the keys of the text that explains it.
 */
#include "app/cards/scan/scan_auto_redeem_policy.h"

#include <gtest/gtest.h>

using namespace pelvora;

namespace {

// In the table a forced row is also enabled; enabled without forced is the user's own choice.
// unverifiedReason is true just in forced rows, and separates a missing verification from a flag
// set by the administration. The name appears in failure messages.
struct PolicyCase {
    const char* name;
    Json user;
    bool forced;
    bool enabled;
    bool unverifiedReason;
};

class AutoRedeemPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(AutoRedeemPolicy, ForcedAndEnabledFromTheUserRecord)
{
    const PolicyCase& c = GetParam();
    const ScanAutoRedeemState state = ScanAutoRedeemState::fromUser(c.user);
    EXPECT_EQ(state.forced, c.forced) << c.name;
    EXPECT_EQ(state.enabled, c.enabled) << c.name;
    EXPECT_EQ(state.unverifiedReason, c.unverifiedReason) << c.name;
}

// A role that is not staff is forced unless its verification is "approved": pending, no status,
// "Admin" with a capital and an empty record all give true, true, true. Flags count just as the
// boolean true, so "true" and 1 are ignored. The tests are named by index because the descriptions
// hold spaces, which a test name may not.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoRedeemPolicy,
    testing::Values(
        PolicyCase{"unverified-forced flag wins over staff", {{"role", "admin"}, {"cardAutoRedeemOnScanUnverifiedForced", true}}, true, true, true},
        PolicyCase{"staff with an administration flag", {{"role", "support"}, {"cardAutoRedeemOnScanForced", true}}, true, true, false},
        PolicyCase{"staff with the global flag", {{"role", "finance"}, {"cardAutoRedeemOnScanGlobalForced", true}}, true, true, false},
        PolicyCase{"finance, unverified, no flags", {{"role", "finance"}}, false, false, false},
        PolicyCase{"verified merchant with a flag", {{"role", "merchant"}, {"transferVerificationStatus", "approved"}, {"cardAutoRedeemOnScanForced", true}}, true, true, false},
        PolicyCase{"verified merchant", {{"role", "merchant"}, {"transferVerificationStatus", "approved"}}, false, false, false},
        PolicyCase{"verified merchant who switched it on", {{"role", "merchant"}, {"transferVerificationStatus", "approved"}, {"cardAutoRedeemOnScanEnabled", true}}, false, true, false},
        PolicyCase{"merchant under review", {{"role", "merchant"}, {"transferVerificationStatus", "pending"}}, true, true, true},
        PolicyCase{"merchant without a verification", {{"role", "merchant"}}, true, true, true},
        PolicyCase{"Admin with a capital is not staff", {{"role", "Admin"}}, true, true, true},
        PolicyCase{"a text true is not true", {{"role", "admin"}, {"cardAutoRedeemOnScanForced", "true"}, {"cardAutoRedeemOnScanEnabled", 1}}, false, false, false},
        PolicyCase{"no record at all", Json(), true, true, true}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return "case" + std::to_string(info.index); });

TEST(AutoRedeemToggle, DecidesWhatTheSwitchDoes)
{
    using Step = ScanAutoRedeemToggle::Step;
    // A merchant without a verification status is forced for the unverified reason, which selects
    // message 185; the administration's flag below gives the same step with message 186.
    const auto unverified = ScanAutoRedeemState::fromUser(Json{{"role", "merchant"}});
    auto toggle = ScanAutoRedeemToggle::decide(unverified, false, false);
    EXPECT_EQ(toggle.step, Step::ExplainForced);
    EXPECT_EQ(toggle.messageKey, QStringLiteral("screens_scan_card_screen.185"));

    const auto byAdministration = ScanAutoRedeemState::fromUser(Json{{"role", "admin"}, {"cardAutoRedeemOnScanGlobalForced", true}});
    toggle = ScanAutoRedeemToggle::decide(byAdministration, false, false);
    EXPECT_EQ(toggle.step, Step::ExplainForced);
    EXPECT_EQ(toggle.titleKey, QStringLiteral("screens_scan_card_screen.184"));
    EXPECT_EQ(toggle.messageKey, QStringLiteral("screens_scan_card_screen.186"));

    // The two directions differ: turning on asks for confirmation first, turning off is sent at
    // once. wish is the value the switch should get, true here and false below.
    const auto off = ScanAutoRedeemState::fromUser(Json{{"role", "admin"}});
    toggle = ScanAutoRedeemToggle::decide(off, false, false);
    EXPECT_EQ(toggle.step, Step::ConfirmEnable);
    EXPECT_TRUE(toggle.wish);

    const auto on = ScanAutoRedeemState::fromUser(Json{{"role", "admin"}, {"cardAutoRedeemOnScanEnabled", true}});
    toggle = ScanAutoRedeemToggle::decide(on, false, false);
    EXPECT_EQ(toggle.step, Step::SendDisable);
    EXPECT_FALSE(toggle.wish);

    // The state off would lead to ConfirmEnable, as above. Either of the two flags alone is enough
    // to make the switch do nothing.
    EXPECT_EQ(ScanAutoRedeemToggle::decide(off, true, false).step, Step::Nothing);
    EXPECT_EQ(ScanAutoRedeemToggle::decide(off, false, true).step, Step::Nothing);
}

} // namespace
