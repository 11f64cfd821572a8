#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/services/navigator.h"
#include "app/shell/home/home_screen.h"

#include "shell_fixture.h"
#include "support/wait.h"

#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using namespace std::chrono_literals;

// A screen with a periodic tick, as the scan, home and follow-up screens have.
class TickingScreen : public QWidget {
public:
    explicit TickingScreen(bool singleShot = false)
    {
        timer.setSingleShot(singleShot);
        timer.setInterval(25s);
        tickWhileShown(timer, this, [this] { ++ticks; });
        if (!singleShot)
            timer.start();
    }
    ClockTimer timer;
    int ticks = 0;
};

class ShownScreenTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::set(Clock::now());
        navigator.resize(600, 400);
        navigator.show();
    }
    void TearDown() override { Clock::reset(); }

    TickingScreen* push(bool singleShot = false)
    {
        auto* screen = new TickingScreen(singleShot);
        navigator.pushPage(screen);
        return screen;
    }
    static void tickOfTheClock()
    {
        Clock::advance(25s);
        test::drainEvents();
    }

    Navigator navigator;
};

// Only the shown screen ticks; a screen shown again ticks once at once and then keeps its interval.
TEST_F(ShownScreenTimerTest, OnlyTheShownScreenTicksAndAScreenShownAgainTicksAtOnce)
{
    QPointer<TickingScreen> below = push();
    QPointer<TickingScreen> middle = push();
    QPointer<TickingScreen> top = push();
    tickOfTheClock();
    EXPECT_EQ(top->ticks, 1);
    EXPECT_EQ(middle->ticks, 0);
    EXPECT_EQ(below->ticks, 0);
    tickOfTheClock();
    EXPECT_EQ(top->ticks, 2);
    EXPECT_EQ(middle->ticks + below->ticks, 0) << "covered screens stay quiet tick after tick";

    ASSERT_TRUE(navigator.pop());
    ASSERT_TRUE(test::waitUntil([&] { return middle->ticks == 1; })) << "shown again: one tick at once";
    EXPECT_EQ(below->ticks, 0);
    tickOfTheClock();
    EXPECT_EQ(middle->ticks, 2) << "then on its interval";
    EXPECT_EQ(below->ticks, 0);

    // Covered for a moment, less than an interval: still one tick once shown again.
    navigator.pushPage(new QWidget);
    ASSERT_TRUE(navigator.pop());
    ASSERT_TRUE(test::waitUntil([&] { return middle->ticks == 3; }));
    EXPECT_EQ(below->ticks, 0);
}

// A one-off timer (a retry) started while its screen is covered waits for it, then fires once.
TEST_F(ShownScreenTimerTest, ARetryStartedWhileCoveredWaitsForTheScreen)
{
    QPointer<TickingScreen> retrying = push(true);
    push();
    retrying->timer.start();
    tickOfTheClock();
    tickOfTheClock();
    EXPECT_EQ(retrying->ticks, 0);
    ASSERT_TRUE(navigator.pop());
    ASSERT_TRUE(test::waitUntil([&] { return retrying->ticks == 1; }));
    tickOfTheClock();
    tickOfTheClock();
    EXPECT_EQ(retrying->ticks, 1) << "a one-off timer fires once";
    EXPECT_FALSE(retrying->timer.isActive());
}

// A screen built into a page that is already covered (a guard that finishes its checks after the
// user went on) never had a hide of its own: it is quiet until its page is shown.
TEST_F(ShownScreenTimerTest, AScreenBuiltIntoACoveredPageStaysQuietUntilShown)
{
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    navigator.pushPage(frame);
    push();
    QPointer<TickingScreen> late = new TickingScreen;
    column->addWidget(late);
    tickOfTheClock();
    tickOfTheClock();
    ASSERT_EQ(late->ticks, 0);
    ASSERT_TRUE(navigator.pop());
    ASSERT_TRUE(test::waitUntil([&] { return late->ticks == 1; })) << "shown: one tick at once";
    tickOfTheClock();
    EXPECT_EQ(late->ticks, 2);
}

// A retry held back while covered and armed again by its owner in the meantime (a load that failed
// again) runs once: the new run replaces the held one, nothing fires twice.
TEST_F(ShownScreenTimerTest, ARetryArmedAgainWhileCoveredFiresOnce)
{
    QPointer<TickingScreen> retrying = push(true);
    retrying->timer.start();
    push();
    retrying->timer.stop();
    retrying->timer.start();
    ASSERT_TRUE(navigator.pop());
    test::drainEvents();
    for (int i = 0; i < 3; ++i)
        tickOfTheClock();
    EXPECT_EQ(retrying->ticks, 1);
    EXPECT_FALSE(retrying->timer.isActive());
}

// The screens that poll the service: two scan screens stacked over home, the clock moved on by one
// scan tick: only the shown scan screen asks for the offline copy (the covered ones would ask at the
// same moment).
class ScreensThatPollTest : public test::ShellTest {};

TEST_F(ScreensThatPollTest, TwoScanScreensOverHomeMakeOneRequestATick)
{
    onboardingSeen();
    signIn(user(Json{{"canScanCards", true}, {"canOfflineCardScan", true}}));
    test::await(SessionStore::token());
    setPin(true);
    service.on("GET", QStringLiteral("/cards/offline-cache"),
               test::FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json::object()}}));
    QWidget window;
    Navigator navigator(&window);
    navigator.setRouteBuilder(&RouteTable::buildNamedRoute);
    AppAlertService::setNavigator(&navigator);
    window.resize(1000, 760);
    navigator.resize(1000, 760);
    window.show();
    Clock::set(Clock::now());
    const auto scanScreens = [&] {
        QList<ScanCardScreen*> screens;
        for (QWidget* page : navigator.pages())
            if (auto* screen = page ? page->findChild<ScanCardScreen*>() : nullptr)
                screens.append(screen);
        return screens;
    };
    navigator.push(QStringLiteral("/home"));
    navigator.push(QStringLiteral("/scan-card"));
    navigator.push(QStringLiteral("/scan-card"));
    // The screens' own first loads and synchronisations, each to its end (home's fetch the card copy
    // too).
    ASSERT_TRUE(test::waitUntil([&] {
        auto* home = navigator.pages().isEmpty() ? nullptr : navigator.pages().first()->findChild<HomeScreen*>();
        if (!home || home->isLoading() || home->isLoadRunning() || home->isSyncing())
            return false;
        const QList<ScanCardScreen*> screens = scanScreens();
        for (ScanCardScreen* screen : screens)
            if (screen->isLoading() || screen->isOfflineSyncRunning() || screen->isNfcSyncRunning())
                return false;
        return screens.size() == 2;
    }));
    test::drainEvents();
    const auto asked = [&] { return service.requestsTo("GET", QStringLiteral("/cards/offline-cache")).size(); };
    const qsizetype before = asked();
    Clock::advance(std::chrono::milliseconds(25000));
    ASSERT_TRUE(test::waitUntil([&] { return asked() > before; }));
    test::drainEvents();
    EXPECT_EQ(asked(), before + 1) << "one request, from the shown scan screen only";
    AppAlertService::setNavigator(nullptr);
}

} // namespace
} // namespace pelvora
