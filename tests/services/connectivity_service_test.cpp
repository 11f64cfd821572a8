/*
 * Drives the connectivity singleton against a fake /health endpoint and compares three things:
 * what a check returns, what isOnline() says, and how many probes reached the server. These can
 * differ, because a check may be answered without a probe and a single failed connection does not
 * change the state. Time moves only through Clock, so a test must let a running probe finish
 * before advancing, unless it wants that probe to time out.
 */
#include "app/services/connectivity_service.h"

#include "tests/api/service_test_fixture.h"

#include "support/wait.h"

#include <QSignalSpy>
#include <QSslConfiguration>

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
        Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    }
    // The singleton outlives each test, and tests that start monitoring do not stop it themselves,
    // so it is reset before the base fixture is torn down.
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
    // 3 s + 1 s makes exactly four seconds since the first probe, which is enough. The check at 3
    // s was answered from the known state.
    Clock::advance(1s);
    EXPECT_TRUE(check());
    EXPECT_EQ(probes(), 2);
}

TEST_F(ConnectivityTest, TheProbeIsAPlainGetWithNoHeaderButHost)
{
    // Over HTTPS as well: the probe has a connection of its own.
    test::FakeService secure(test::FakeService::Scheme::Https);
    secure.start();
    // The default SSL configuration is process-wide. It is swapped so that the probe can connect
    // to the HTTPS fake, and put back after the loop.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(secure.sslConfiguration());
    for (test::FakeService* service : {server, &secure}) {
        SCOPED_TRACE(service->baseUrl().toString().toStdString());
        testonly::setApiBaseUrl(service->baseUrl().toString());
        service->on("GET", "/health", FakeResponse::json(Json::object(), 204));
        // Without this step the second service would get no request, as its check would fall
        // within four seconds of the first one's probe.
        Clock::advance(4s);
        EXPECT_TRUE(check());
        const QList<test::FakeRequest> sent = service->requestsTo("GET", "/health");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].target, "/api/health");
        test::FakeHeaders expected{{"Host", "127.0.0.1:" + QByteArray::number(service->port())}};
        EXPECT_EQ(sent[0].headers, expected) << "no Accept-Language, User-Agent, Accept-Encoding or Connection";
    }
    QSslConfiguration::setDefaultConfiguration(previous);
}

TEST_F(ConnectivityTest, AServerErrorTurnsOfflineAtOnceAndAnyAnswerBelow500Back)
{
    ConnectivityService& connectivity = ConnectivityService::instance();
    QSignalSpy changes(&connectivity, &ConnectivityService::isOnlineChanged);
    // An answer of 500 or above counts as proof and turns the state offline on the first probe,
    // unlike a failed connection. A 404 still shows that the server is reachable.
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    EXPECT_FALSE(check());
    EXPECT_FALSE(connectivity.isOnline());
    Clock::advance(4s);
    server->on("GET", "/health", FakeResponse::json(Json::object(), 404));
    EXPECT_TRUE(check());
    EXPECT_TRUE(connectivity.isOnline());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), false);
    EXPECT_EQ(changes[1][0].toBool(), true);
}

TEST_F(ConnectivityTest, OneFailedProbeIsForgivenTheSecondIsNot)
{
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    ConnectivityService& connectivity = ConnectivityService::instance();
    // The check returns the result of this probe, while isOnline() holds the state shown to the
    // app. They disagree after the first failure and agree after the second in a row.
    EXPECT_FALSE(check());
    EXPECT_TRUE(connectivity.isOnline());
    Clock::advance(4s);
    EXPECT_FALSE(check());
    EXPECT_FALSE(connectivity.isOnline());
}

TEST_F(ConnectivityTest, AProbeThatHangsTimesOutAndBlocksNoOneMeanwhile)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()).withDelay(20s));
    ConnectivityService& connectivity = ConnectivityService::instance();
    auto slow = connectivity.checkNow();
    ASSERT_TRUE(test::waitUntil([this] { return probes() == 1; })); // the service holds its answer
    // Six seconds is past the four-second spacing, so only the probe still running can hold back
    // the next check. It is also enough to reach that probe's cap.
    Clock::advance(6s);
    // A tick while the probe runs answers the current value and sends nothing.
    EXPECT_TRUE(check());
    EXPECT_FALSE(await(std::move(slow))); // the cap passed on the clock
    EXPECT_EQ(probes(), 1);
    EXPECT_TRUE(connectivity.isOnline()) << "a single failure is forgiven";
}

TEST_F(ConnectivityTest, MonitoringStartsOnceAndProbesOnEveryTick)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    ConnectivityService& connectivity = ConnectivityService::instance();
    connectivity.startMonitoring();
    // The second call must add neither a probe nor a second timer; the exact counts below would
    // show either.
    connectivity.startMonitoring();
    // Each probe is let finish before the clock moves on, which would end it at its cap.
    const auto probed = [&](int count) { return probes() == count && !connectivity.isProbing(); };
    ASSERT_TRUE(test::waitUntil([&] { return probed(1); })) << "the first probe at once";
    // The 6 s ticks follow the clock.
    for (int tick = 2; tick <= 3; ++tick) {
        Clock::advance(5999ms);
        test::drainEvents();
        EXPECT_EQ(probes(), tick - 1);
        Clock::advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return probed(tick); }));
    }
    // A probe asked for between ticks holds back the next tick's (probes are 4 s apart at least).
    Clock::advance(4s);
    // The last tick was at 12 s, so this check at 16 s is just far enough away to probe. The tick
    // at 18 s comes only two seconds after it and is skipped.
    EXPECT_TRUE(check());
    ASSERT_EQ(probes(), 4);
    Clock::advance(2s); // the tick at 18 s
    test::drainEvents();
    EXPECT_EQ(probes(), 4);
}

TEST_F(ConnectivityTest, ProbesGoOnEverySixSecondsWhenTheSystemClockIsSetBackOrForward)
{
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    ConnectivityService& connectivity = ConnectivityService::instance();
    connectivity.startMonitoring();
    const auto probed = [&](int count) { return probes() == count && !connectivity.isProbing(); };
    ASSERT_TRUE(test::waitUntil([&] { return probed(1); }));
    int expected = 1;
    for (const std::chrono::microseconds step : {std::chrono::microseconds(-1h), std::chrono::microseconds(2h)}) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::minutes>(step).count());
        // Ticks and spacing must follow elapsed time, not the time of day. Measured by the wall
        // clock, a step back of one hour would put the last probe in the future and hold back new
        // ones for about that long. Each step is followed by two normal ticks, so the count goes
        // from 1 to 3 and then to 5.
        Clock::stepWallClock(step);
        test::drainEvents();
        EXPECT_EQ(probes(), expected) << "the step itself probes nothing";
        for (int tick = 0; tick < 2; ++tick) {
            Clock::advance(5999ms);
            test::drainEvents();
            EXPECT_EQ(probes(), expected);
            Clock::advance(1ms);
            ++expected;
            ASSERT_TRUE(test::waitUntil([&] { return probed(expected); }));
        }
    }
    EXPECT_TRUE(connectivity.isOnline());
}

} // namespace
} // namespace pelvora
