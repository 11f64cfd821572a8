/*
 * Runs the connectivity service against a local fake HTTP server while the tests move the
 * service's time by hand through Clock. The service is one shared object, so the fixture resets it
 * before and after each test to keep an offline state or a running monitor from leaking into the
 * next. check() waits for one checkNow() and returns its answer, and probes() counts the /health
 * requests that reached the server, so a test can tell a fresh probe from an answer given without
 * one.
 */
#include "app/core/connectivity_service.h"

#include "tests/api/service_test_fixture.h"

#include "support/wait.h"

#include <QSignalSpy>

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;
using namespace std::chrono_literals;

class ConnectivityTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ConnectivityService::instance().resetForTesting();
        // A fixed start makes each advance an exact distance from the first probe.
        Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    }
    void TearDown() override
    {
        ConnectivityService::instance().resetForTesting();
        ServiceTest::TearDown();
    }
    bool check() { return await(ConnectivityService::instance().checkNow()); }
    qsizetype probes() { return server->requestsTo("GET", "/health").size(); }
};

TEST_F(ConnectivityTest, ProbesAreSpacedByFourSecondsOnTheClock)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    EXPECT_TRUE(check());
    Clock::advance(3s);
    EXPECT_TRUE(check());
    EXPECT_EQ(probes(), 1);
    // 3 s + 1 s = 4 s since the first probe: the limit itself already allows a new one.
    Clock::advance(1s);
    EXPECT_TRUE(check());
    EXPECT_EQ(probes(), 2);
    const auto request = server->lastRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("X-App-Version"));
}

TEST_F(ConnectivityTest, AServerErrorTurnsOfflineAtOnceAndAnyAnswerBelow500Back)
{
    ConnectivityService& connectivity = ConnectivityService::instance();
    QSignalSpy changes(&connectivity, &ConnectivityService::isOnlineChanged);
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    EXPECT_FALSE(check());
    EXPECT_FALSE(connectivity.isOnline());
    Clock::advance(4s);
    server->on("GET", "/health", FakeResponse::json(Json::object(), 404));
    EXPECT_TRUE(check());
    EXPECT_TRUE(connectivity.isOnline());
    // One signal for each change of state. The size is asserted because the lines below index into
    // the list.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), false);
    EXPECT_EQ(changes[1][0].toBool(), true);
}

TEST_F(ConnectivityTest, OneFailedProbeIsForgivenTheSecondIsNot)
{
    // A refused connection yields no HTTP status at all, unlike the 503 above, which counts at
    // once.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    ConnectivityService& connectivity = ConnectivityService::instance();
    EXPECT_FALSE(check());
    // checkNow() answers for this probe, while isOnline() holds its value until a second failure
    // in a row.
    EXPECT_TRUE(connectivity.isOnline());
    Clock::advance(4s);
    EXPECT_FALSE(check());
    EXPECT_FALSE(connectivity.isOnline());
}

TEST_F(ConnectivityTest, AProbeThatHangsTimesOutAndBlocksNoOneMeanwhile)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()).withDelay(2s));
    ConnectivityService& connectivity = ConnectivityService::instance();
    auto slow = connectivity.checkNow();
    // 6 s is past the 4 s spacing too, so the next check is held back by the running probe and not
    // by the spacing. The server's 2 s delay is real time, so the probe is still open.
    Clock::advance(6s);
    // A tick while the probe runs answers the current value and sends nothing.
    EXPECT_TRUE(check());
    EXPECT_FALSE(await(std::move(slow))); // the cap passed on the clock
    EXPECT_TRUE(pelvora::test::waitUntil([this] { return probes() == 1; })); // the probe itself runs on
    EXPECT_EQ(probes(), 1);
    EXPECT_TRUE(connectivity.isOnline());
}

TEST_F(ConnectivityTest, MonitoringStartsOnceAndProbesOnEveryTick)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    ConnectivityService& connectivity = ConnectivityService::instance();
    connectivity.startMonitoring(100ms);
    connectivity.startMonitoring(100ms);
    ASSERT_TRUE(server->waitForRequests(1, 2s));
    EXPECT_EQ(probes(), 1);
    // Ticks within 4 s of the last probe send nothing; once the clock moves on they probe.
    QTest::qWait(250);
    EXPECT_EQ(probes(), 1);
    Clock::advance(5s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return probes() == 2; }, 2000));
}

} // namespace
} // namespace pelvora
