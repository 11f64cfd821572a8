/*
 * Checks the version gate in two layers: how version strings are parsed and compared, and what a
 * fetch makes of the service's answer. The fetch tests put an answer on the fake server for
 * `/app/auth-settings`, then await the result. An empty result means no update to offer, while a
 * filled one says whether the update is required or only recommended. Timing is driven through
 * `Clock`, so the time limit is reached without waiting for it.
 */
#include "app/services/version_gate.h"

#include "tests/api/service_test_fixture.h"
#include "tests/support/held_answer.h"
#include "tests/support/wait.h"

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;

TEST(VersionGateCompare, NumbersDecideAndMissingPositionsAreZero)
{
    EXPECT_EQ(VersionGate::compareVersions("1.0", "1.0.0"), 0);
    EXPECT_EQ(VersionGate::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(VersionGate::compareVersions("1.0.24", "1.0.25"), -1);
    EXPECT_EQ(VersionGate::compareVersions("v2.1", "2.1"), 0);
    // The digits of a suffix after a dash fill the next position: "1.2-beta3" reads as 1, 2, 3.
    EXPECT_EQ(VersionGate::compareVersions("1.2-beta3", "1.2.3"), 0);
    EXPECT_EQ(VersionGate::compareVersions("1.0.24+99", "1.0.24+1"), 0);
    // Everything from the plus sign on is dropped, as are letters and empty positions.
    EXPECT_EQ(VersionGate::normalizeVersion("x1..2+3.4"), (QList<std::int64_t>{1, 2}));
    // A number too large for 64 bits becomes 0 but keeps its position.
    EXPECT_EQ(VersionGate::normalizeVersion("1.99999999999999999999"), (QList<std::int64_t>{1, 0}));
}

class VersionGateTest : public test::ServiceTest {
protected:
    std::optional<AppUpdateRequirement> fetch(Json auth)
    {
        server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", std::move(auth)}}));
        return await(VersionGate::fetchRequiredUpdate());
    }
};

TEST_F(VersionGateTest, RequiredRecommendedOrNone)
{
    // The installed version of the fake package information is 1.0.24.
    const auto required = fetch({{"minSupportedVersion", " 1.0.25 "}, {"webStoreUrl", " https://store/x "}});
    ASSERT_TRUE(required);
    EXPECT_TRUE(required->isRequired);
    EXPECT_EQ(required->currentVersion, "1.0.24");
    EXPECT_EQ(required->minSupportedVersion, "1.0.25");
    EXPECT_EQ(required->latestVersion, "1.0.25"); // the minimum stands in for a missing latest
    EXPECT_EQ(required->storeUrl, "https://store/x");
    EXPECT_TRUE(required->hasStoreUrl());
    const auto request = server->lastRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("X-Device-Id"));

    // The minimum 1.0 counts as 1.0.0, below the installed 1.0.24, so only the newer 1.0.30 gives
    // a result.
    const auto recommended = fetch({{"minSupportedVersion", "1.0"}, {"latestVersion", "1.0.30"}});
    ASSERT_TRUE(recommended);
    EXPECT_FALSE(recommended->isRequired);
    EXPECT_FALSE(recommended->hasStoreUrl());

    // An empty minimum demands nothing, and a latest version equal to the installed one is no
    // update.
    EXPECT_FALSE(fetch({{"minSupportedVersion", ""}, {"latestVersion", "1.0.24"}}));
    EXPECT_FALSE(fetch(Json::object()));
}

TEST_F(VersionGateTest, NoAnswerMeansNoUpdateButAMalformedAnswerFails)
{
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"message", "gone"}}, 404));
    EXPECT_FALSE(await(VersionGate::fetchRequiredUpdate()));
    // A service that holds its answer: no update once the cap has passed on the clock.
    test::HeldAnswer held(FakeResponse::json(Json::object()));
    server->on("GET", "/app/auth-settings", held.handler());
    Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    auto slow = VersionGate::fetchRequiredUpdate();
    // The 404 fetch above was the first request, so the second is the held one; the clock must not
    // move before it arrives.
    ASSERT_TRUE(test::waitUntil([] { return server->requestsTo("GET", "/app/auth-settings").size() == 2; }));
    test::drainEvents();
    EXPECT_FALSE(slow.isReady());
    Clock::advance(TimeLimits::versionGate());
    EXPECT_FALSE(await(std::move(slow)));
    EXPECT_TRUE(held.deliver(QStringLiteral("/app/auth-settings"))) << "the late answer still arrives, and is dropped";
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", "text"}}));
    EXPECT_THROW(await(VersionGate::fetchRequiredUpdate()), ResponseTypeError);
    server->on("GET", "/app/auth-settings", FakeResponse::jsonText("[1]"));
    EXPECT_THROW(await(VersionGate::fetchRequiredUpdate()), ResponseTypeError);
}

} // namespace
} // namespace pelvora
