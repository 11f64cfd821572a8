/*
 * Runs the location capture service against a fake platform and a settable clock. Each test sets
 * the fake's permission, service state or position, awaits a service call, then reads both the
 * result and the request counters the fake kept. The counters matter as much as the results, since
 * they show whether the user would have been prompted. Failures are expected as an empty result,
 * not as an exception.
 */
#include "app/locations/transaction_location_service.h"

#include "app/base/clock.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

using platform::LocationPermission;
using test::await;

class TransactionLocationTest : public ::testing::Test {
protected:
    // Every test starts with a fresh fake that has a fix, so a test that expects no location must
    // take something away first.
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        platform::Position fix;
        fix.latitude = 31.5;
        fix.longitude = 34.45;
        fix.accuracy = 12.5;
        geo().position = fix;
    }
    // The clock is shared by the whole process, so a time set here would otherwise carry over into
    // later tests.
    void TearDown() override { Clock::reset(); }
    test::FakeGeolocation& geo() { return *fakes.geolocation; }

    test::FakePlatform fakes;
};

TEST_F(TransactionLocationTest, BuildsTheMapInOrderWithLocalTime)
{
    Clock::set(TimePoint(std::chrono::microseconds(1'767'225'600'123'000)));
    const auto location = await(TransactionLocationService::captureCurrentLocation());
    ASSERT_TRUE(location);
    // The order is part of the check: a map sorted by key would put "accuracy" first and fail.
    const std::vector<std::string> keys{"latitude", "longitude", "accuracy", "capturedAt", "source"};
    std::vector<std::string> actual;
    for (auto it = location->begin(); it != location->end(); ++it)
        actual.push_back(it.key());
    EXPECT_EQ(actual, keys);
    EXPECT_EQ((*location)["latitude"], 31.5);
    EXPECT_EQ((*location)["accuracy"], 12.5);
    EXPECT_EQ((*location)["source"], "device_gps");
    const std::string capturedAt = (*location)["capturedAt"];
    EXPECT_EQ(capturedAt, isoLocal(Clock::now()));
    // The clock stands at a whole number of milliseconds, so the fraction has three digits: 10 for
    // the date, 1 for the "T", 8 for the time and 4 for ".123" make 23. Local time carries no "Z".
    EXPECT_EQ(capturedAt.size(), 23u);
    EXPECT_EQ(capturedAt.find('Z'), std::string::npos);

    // With 456 microseconds left over, the fraction grows to six digits and the text to 26
    // characters.
    Clock::set(TimePoint(std::chrono::microseconds(1'767'225'600'123'456)));
    EXPECT_EQ(std::string((*await(TransactionLocationService::captureCurrentLocation()))["capturedAt"]).size(), 26u);
}

TEST_F(TransactionLocationTest, AsksOnlyWhileUndecidedAndOnlyWhenAllowedTo)
{
    // Denied still counts as undecided, so a prompt would be possible here; the IfPermitted calls
    // must return none without one.
    geo().permission = LocationPermission::Denied;
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocationIfPermitted()));
    EXPECT_FALSE(await(TransactionLocationService::currentPositionIfPermitted()));
    EXPECT_EQ(geo().permissionRequests, 0);

    geo().permissionAfterRequest = LocationPermission::Denied;
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocation()));
    EXPECT_EQ(geo().permissionRequests, 1);

    // The first refusal left the permission open to asking, so a second capture prompts again and
    // the count reaches 2.
    geo().permissionAfterRequest = LocationPermission::WhileInUse;
    EXPECT_TRUE(await(TransactionLocationService::captureCurrentLocation()));
    EXPECT_EQ(geo().permissionRequests, 2);

    // A final refusal ends the prompting: both calls give none and the count stays at 2.
    geo().permission = LocationPermission::DeniedForever;
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocation()));
    EXPECT_FALSE(await(TransactionLocationService::currentPosition()));
    EXPECT_EQ(geo().permissionRequests, 2);
}

TEST_F(TransactionLocationTest, UndeterminablePermissionStillAsksForAPosition)
{
    geo().permission = LocationPermission::UnableToDetermine;
    const auto position = await(TransactionLocationService::currentPositionIfPermitted());
    ASSERT_TRUE(position);
    EXPECT_EQ(position->longitude, 34.45);
    ASSERT_EQ(geo().positionRequests.size(), 1);
    EXPECT_EQ(geo().positionRequests[0], std::nullopt); // no time limit of its own
}

TEST_F(TransactionLocationTest, NoServiceOrNoFixGivesNone)
{
    geo().serviceEnabled = false;
    // Denied would normally lead to a prompt, so a count of 0 shows that the disabled service
    // stops the call before permission is asked.
    geo().permission = LocationPermission::Denied;
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocation()));
    EXPECT_FALSE(await(TransactionLocationService::currentPosition()));
    EXPECT_EQ(geo().permissionRequests, 0);

    geo().serviceEnabled = true;
    geo().permission = LocationPermission::Always;
    geo().position.reset();
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocation()));
}

class ThrowingGeolocation : public test::FakeGeolocation {
public:
    QCoro::Task<std::optional<platform::Position>> currentPosition(std::optional<std::chrono::milliseconds>) override
    {
        // The body has no co_await or co_return, so it is no coroutine: the exception leaves the
        // call itself, before there is a task to await.
        throw std::runtime_error("position source crashed");
    }
};

TEST_F(TransactionLocationTest, APlatformErrorGivesNoneNotAnError)
{
    // This replaces the platform's source only; geo() still refers to the earlier fake, so changes
    // made through it no longer reach the service.
    platform::Platform::setGeolocation(std::make_shared<ThrowingGeolocation>());
    EXPECT_FALSE(await(TransactionLocationService::captureCurrentLocation()));
    EXPECT_FALSE(await(TransactionLocationService::currentPositionIfPermitted()));
}

} // namespace
} // namespace pelvora
