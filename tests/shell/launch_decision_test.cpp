/*
 * Checks which state a start of the program ends in, first on
 * LaunchDecider::safeResolveLaunchState alone and then through AppEntryPoint and
 * ForcedUpdateScreen, which show the outcome and ask again. The fixture stops the clock, so a test
 * of a cap starts the decision in the background, lets it reach the wait in question, advances to
 * 1 ms before the cap and then over it. Answers come from the fake service and stored values from
 * the fakes. Most tests go through several situations in a row, and later steps build on the
 * session, PIN or connectivity the earlier ones left.
 */
#include "app/base/clock_timer.h"
#include "app/shell/app_entry_point.h"
#include "app/information/onboarding_screen.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/shell/splash_screen.h"

#include "shell_fixture.h"

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::waitUntil;

// A decision running on its own, for tests that move the clock while it runs.
struct PendingDecision {
    // Empty for as long as the decision runs, so the tests poll has_value() to see that it has
    // ended.
    std::optional<LaunchDecision> decision;

    // Static, with the shared pointer taken by value: the coroutine frame holds its own reference,
    // so a decision that ends after its test has let go still has a place to write its result.
    static QCoro::Task<void> run(std::shared_ptr<PendingDecision> pending)
    {
        pending->decision = co_await LaunchDecider::safeResolveLaunchState();
    }
};

// A keyring whose every answer takes `delay` on the clock.
class SlowKeyring : public platform::SecureStorage {
public:
    SlowKeyring(std::shared_ptr<test::FakeSecureStorage> inner, std::chrono::milliseconds delay)
        : inner(std::move(inner)), delay(delay)
    {
    }

    // The three overrides pass copies of what they need to static coroutines. A call that is still
    // waiting therefore does not touch this object and may end after the keyring has been
    // replaced.
    QCoro::Task<std::optional<QString>> read(QString key) override { return slowRead(inner, delay, pending, std::move(key)); }
    QCoro::Task<void> write(QString key, QString value) override
    {
        return slowWrite(inner, delay, pending, std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { return slowRemove(inner, delay, pending, std::move(key)); }

    // Counts the calls still inside their delay. A call leaves the count when its delay ends,
    // which is just before the inner store is asked.
    int waiting() const { return *pending; }

private:
    using Inner = std::shared_ptr<test::FakeSecureStorage>;
    using Count = std::shared_ptr<int>;
    // The counter is shared, not reached through the keyring, so taking it down after the delay
    // works even if the keyring is gone by then.
    static QCoro::Task<void> wait(std::chrono::milliseconds delay, Count pending)
    {
        ++*pending;
        // Waits on the program's clock, which the fixture has stopped, so the delay ends when a
        // test advances far enough and not with real time.
        co_await clockDelay(delay);
        --*pending;
    }
    // The delay comes before the inner call, so the value returned is the one stored when the
    // delay ends, not when the read was asked for.
    static QCoro::Task<std::optional<QString>> slowRead(Inner inner, std::chrono::milliseconds delay, Count pending, QString key)
    {
        co_await wait(delay, pending);
        co_return co_await inner->read(std::move(key));
    }
    static QCoro::Task<void> slowWrite(Inner inner, std::chrono::milliseconds delay, Count pending, QString key, QString value)
    {
        co_await wait(delay, pending);
        co_await inner->write(std::move(key), std::move(value));
    }
    static QCoro::Task<void> slowRemove(Inner inner, std::chrono::milliseconds delay, Count pending, QString key)
    {
        co_await wait(delay, pending);
        co_await inner->remove(std::move(key));
    }

    // The same store the fixture's fakes hold, so a value written through either is seen by both.
    Inner inner;
    std::chrono::milliseconds delay;
    // One count for the keyring and the coroutines it has handed a copy of the pointer to.
    Count pending = std::make_shared<int>(0);
};

// Every cap of the decision runs on the clock, which stands still unless a test moves it: a busy
// machine never ends a cap early, and the tests of the caps move the clock to them.
class LaunchDecisionTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Fixes the clock at the present moment. The 1 ms steps on either side of a cap rely on no
        // time passing between two advances.
        Clock::set(Clock::now());
    }

    // Suits decisions in which no step has to wait for a cap, since nothing moves the clock during
    // the await. The other tests use startDeciding() and advance it themselves.
    static LaunchDecision decide() { return test::await(LaunchDecider::safeResolveLaunchState()); }

    static std::shared_ptr<PendingDecision> startDeciding()
    {
        auto pending = std::make_shared<PendingDecision>();
        // The returned task is dropped on purpose: a QCoro task starts at once and goes on without
        // its handle, kept supplied by its own reference to `pending`.
        PendingDecision::run(pending);
        return pending;
    }

    // The program runs as 1.0.24 in these tests, below the minimum of 2.0.0, which makes the
    // update required and not just recommended. An empty `storeUrl` keeps the requirement but
    // leaves the update button disabled.
    void requireUpdate(const QString& storeUrl = QStringLiteral("https://example.com/pelvora"))
    {
        service.on("GET", QStringLiteral("/app/auth-settings"),
                   test::FakeResponse::json(Json{{"auth",
                                                  {{"minSupportedVersion", "2.0.0"},
                                                   {"latestVersion", "2.1.0"},
                                                   {"webStoreUrl", storeUrl.toStdString()}}}}));
    }

    // The service failed its last probe and cannot be reached at all now.
    void goOffline()
    {
        // The order counts: the online flag is the result of a probe, and the 503 has to come from
        // the fake service. Moving the address first would take that answer away; moving it last
        // makes the later requests fail as well.
        service.on("GET", QStringLiteral("/health"), test::FakeResponse::json(Json::object(), 503));
        test::await(ConnectivityService::instance().checkNow());
        ASSERT_FALSE(ConnectivityService::instance().isOnline());
        testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    }

    // A live subscription that only a stop of the realtime service removes.
    static void watchRealtime()
    {
        // The callback does nothing, as the tests look at the number of subscriptions alone.
        RealtimeNotificationService::addSubscription([]() -> QCoro::Task<void> { co_return; });
    }
    // Means something only after watchRealtime(): with no subscription ever added the count is 0
    // anyway.
    static bool realtimeStopped() { return RealtimeNotificationService::subscriptionCount() == 0; }
    // The bridge's first start marks the attempt before anything else.
    static bool realtimeStarted() { return RealtimeNotificationService::initAttempted(); }
};

// Signing in and finishing the onboarding before the second decision shows the precedence: the
// same stored state gives home at the end, once the update is no longer required.
TEST_F(LaunchDecisionTest, AFreshInstallationShowsOnboardingUnlessAnUpdateIsRequired)
{
    EXPECT_EQ(decide().state, LaunchState::onboarding);

    requireUpdate();
    signIn();
    onboardingSeen();
    const LaunchDecision decision = decide();
    ASSERT_EQ(decision.state, LaunchState::updateRequired) << "before everything else, also when signed in";
    ASSERT_TRUE(decision.requirement.has_value());
    EXPECT_EQ(decision.requirement->currentVersion, QStringLiteral("1.0.24"));
    EXPECT_EQ(decision.requirement->minSupportedVersion, QStringLiteral("2.0.0"));
    EXPECT_TRUE(decision.requirement->hasStoreUrl());

    // Only recommended: no required-update screen.
    service.on("GET", QStringLiteral("/app/auth-settings"),
               test::FakeResponse::json(Json{{"auth", {{"minSupportedVersion", "1.0.0"}, {"latestVersion", "9.0.0"}}}}));
    // 1.0.24 is above the minimum of 1.0.0 and below the latest 9.0.0, so a newer version exists
    // but does not hold the start.
    EXPECT_EQ(decide().state, LaunchState::home);
}

TEST_F(LaunchDecisionTest, ASlowUpdateCheckDoesNotHoldTheStart)
{
    // It would require an update, but only after the start has moved on.
    service.on("GET", QStringLiteral("/app/auth-settings"),
               test::FakeResponse::json(Json{{"auth", {{"minSupportedVersion", "2.0.0"}}}}).withDelay(test::FakeResponse::kMaxDelay));
    onboardingSeen();
    const auto pending = startDeciding();
    // The request having arrived shows that the check is under way. Had the clock been advanced
    // before the cap began, the cap would end later than the steps below assume.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("GET", QStringLiteral("/app/auth-settings")).isEmpty(); }));
    Clock::advance(LaunchDecider::updateCheckLimit - 1ms);
    // Lets whatever has fallen due run first; without it the next check would hold simply because
    // no event had been handled.
    drainEvents();
    EXPECT_FALSE(pending->decision.has_value()) << "the check is waited for up to its cap";
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return pending->decision.has_value(); })) << "and no longer";
    // Nobody is signed in, so the start goes on to login. Had the held answer been waited for, the
    // state would be updateRequired.
    EXPECT_EQ(pending->decision->state, LaunchState::login);
}

TEST_F(LaunchDecisionTest, SignedInOnlineGoesHomeWithRealtimeStarted)
{
    onboardingSeen();
    watchRealtime();
    EXPECT_EQ(decide().state, LaunchState::login);
    EXPECT_TRUE(realtimeStopped()) << "not signed in stops the realtime service";
    EXPECT_FALSE(realtimeStarted());

    signIn();
    EXPECT_EQ(decide().state, LaunchState::home);
    EXPECT_TRUE(realtimeStarted());
    // One request over both decisions, so the first, made without a session, did not ask for the
    // user.
    EXPECT_EQ(service.requestsTo("GET", QStringLiteral("/auth/me")).size(), 1) << "the user was refreshed";

    // A refresh failing for a network reason keeps home.
    service.on("GET", QStringLiteral("/auth/me"), test::FakeResponse::json(Json{{"message", "down"}}, 503));
    EXPECT_EQ(decide().state, LaunchState::home);
}

TEST_F(LaunchDecisionTest, OfflineWithAWorkspaceGoesHomeInOfflineMode)
{
    onboardingSeen();
    signIn(user(Json{{"canOfflineCardScan", true}}));
    goOffline();
    watchRealtime();
    // The workspace is stored only after this decision, so the step from home to homeOffline below
    // comes from the workspace and nothing else.
    EXPECT_EQ(decide().state, LaunchState::home) << "no workspace: home online";
    EXPECT_TRUE(realtimeStopped());
    storeOfflineWorkspace();
    EXPECT_EQ(decide().state, LaunchState::homeOffline);
    // Holds for both offline decisions so far: the outcome home does not start the realtime
    // service by itself.
    EXPECT_FALSE(realtimeStarted());

    // Without the permission the workspace does not count.
    SessionStore::resetMemoryForTesting();
    // This user lacks canOfflineCardScan while the stored workspace is still there, so the missing
    // right alone turns homeOffline back into home.
    signIn(user());
    EXPECT_EQ(decide().state, LaunchState::home);
}

TEST_F(LaunchDecisionTest, APinAndAnExpiredUnlockShowTheUnlockScreen)
{
    onboardingSeen();
    signIn();
    // Stores a PIN but records no unlock, which is the state the first decision has to send to the
    // unlock screen.
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    watchRealtime();
    // A start with a PIN and no recent unlock must unlock first.
    EXPECT_EQ(decide().state, LaunchState::unlock);
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_TRUE(realtimeStopped());
    EXPECT_FALSE(realtimeStarted());

    // The one-shot skip (after an unlock on the sign-in flow) goes home, starting realtime.
    LocalSecurityService::skipNextUnlock();
    EXPECT_EQ(decide().state, LaunchState::home);
    EXPECT_TRUE(realtimeStarted());
    EXPECT_FALSE(LocalSecurityService::skipNextUnlockPending()) << "consumed";
}

// The same 401 with deviceSessionOtpRequired leads to two screens, depending on whether the device
// still has its trusted state: unlock with it, login after clearTrustedState().
TEST_F(LaunchDecisionTest, AFreshSignInRequestUnlocksOnATrustedDeviceElseSignsIn)
{
    onboardingSeen();
    signIn();
    service.on("GET", QStringLiteral("/auth/me"),
               test::FakeResponse::json(Json{{"message", "Device session expired"}, {"deviceSessionOtpRequired", true}}, 401));
    setPin(true);
    EXPECT_EQ(decide().state, LaunchState::unlock);
    test::await(LocalSecurityService::clearTrustedState());
    EXPECT_EQ(decide().state, LaunchState::login);

    // Any other refusal keeps the user home while the user map is there.
    service.on("GET", QStringLiteral("/auth/me"), test::FakeResponse::json(Json{{"message", "Bad request"}}, 400));
    // The trusted state is still cleared here, so it is the kind of refusal, a 400 without the
    // marker, that changes the outcome from login to home.
    EXPECT_EQ(decide().state, LaunchState::home);
}

TEST_F(LaunchDecisionTest, AStoredSessionWithoutUserOfflineGoesHomeWithinAboutThreeSeconds)
{
    onboardingSeen();
    // A session without a user map, the case in which there is no stored user to show.
    signIn(std::nullopt);
    goOffline();
    const auto pending = startDeciding();
    // The clock moves once, by liveLimit in all. A decision needing more clock time than that
    // would not end, and the wait below would fail.
    Clock::advance(LaunchDecider::liveLimit);
    ASSERT_TRUE(waitUntil([&] { return pending->decision.has_value(); }));
    EXPECT_EQ(pending->decision->state, LaunchState::home);
}

TEST_F(LaunchDecisionTest, ALiveDecisionStuckPastItsCapUsesTheStoredState)
{
    onboardingSeen();
    signIn();
    // The refresh online has no cap of its own: it holds the live decision.
    service.on("GET", QStringLiteral("/auth/me"), test::FakeResponse::json(Json::object()).withDelay(test::FakeResponse::kMaxDelay));
    const auto pending = startDeciding();
    // The live decision is now held by the refresh, so what follows measures its cap and not an
    // earlier step.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("GET", QStringLiteral("/auth/me")).isEmpty(); }));
    Clock::advance(LaunchDecider::liveLimit - 1ms);
    drainEvents();
    EXPECT_FALSE(pending->decision.has_value());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return pending->decision.has_value(); }));
    EXPECT_EQ(pending->decision->state, LaunchState::home) << "from the stored state";
    EXPECT_FALSE(realtimeStarted()) << "which never starts the realtime service";

    // The held answer comes at last: the live decision still starts the realtime service.
    service.stop();
    // Stopping the service ends the held request. The cap had only stopped waiting for the live
    // decision, not cancelled it, so it goes on from there and starts the realtime service.
    EXPECT_TRUE(waitUntil([] { return realtimeStarted(); }));
}

TEST_F(LaunchDecisionTest, BothDecisionsStuckEndOnSignIn)
{
    onboardingSeen();
    signIn();
    // Every keyring answer takes longer than both caps together.
    auto keyring = std::make_shared<SlowKeyring>(fakes.secureStorage,
                                                 LaunchDecider::liveLimit + LaunchDecider::storedLimit + 400ms);
    // Put in after signIn(), so the session is stored without the delay. The delay is both caps
    // plus 400 ms: when the second cap ends, the first keyring answer is still 400 ms away.
    platform::Platform::setSecureStorage(keyring);
    const auto pending = startDeciding();
    Clock::advance(LaunchDecider::liveLimit);
    // Lets the live cap fire and the stored decision begin, so that its cap counts from this
    // moment. A single jump over both caps would start the second one only after the jump.
    drainEvents();
    EXPECT_FALSE(pending->decision.has_value()) << "the stored state is asked next";
    Clock::advance(LaunchDecider::storedLimit - 1ms);
    drainEvents();
    EXPECT_FALSE(pending->decision.has_value());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return pending->decision.has_value(); }));
    // A session is stored, but neither decision got to read it in time, so the last resort is
    // login.
    EXPECT_EQ(pending->decision->state, LaunchState::login);

    // The keyring answers at last; the session's reads queued behind it drain before the next test.
    platform::Platform::setSecureStorage(fakes.secureStorage);
    // The quick store is back before the clock moves, so calls that start from now on are not
    // delayed, while 10 s lets the waiting ones pass.
    Clock::advance(10s);
    EXPECT_TRUE(waitUntil([&] { return keyring->waiting() == 0; }));
}

TEST_F(LaunchDecisionTest, ADecisionThatFailsFallsBackAsATimeoutDoes)
{
    onboardingSeen();
    signIn();
    // No preferences store: both decisions fail at once.
    platform::Platform::setPreferences(nullptr);
    // Started in the background so that the wait below can report a decision that does not end, as
    // nothing moves the clock in this test.
    const auto pending = startDeciding();
    ASSERT_TRUE(waitUntil([&] { return pending->decision.has_value(); })) << "no waiting for a cap: the clock stands still";
    EXPECT_EQ(pending->decision->state, LaunchState::login);
    // The platform's store is shared by the whole process, so it is put back before the test ends.
    platform::Platform::setPreferences(fakes.preferences);
}

TEST_F(LaunchDecisionTest, TheEntryScreenShowsTheSplashThenTheOutcomeAndSetsOfflineMode)
{
    onboardingSeen();
    signIn(user(Json{{"canOfflineCardScan", true}}));
    storeOfflineWorkspace();
    goOffline();
    AppEntryPoint entry;
    // Checked before any event is handled: the splash and the missing decision are what the
    // constructor itself leaves.
    EXPECT_NE(qobject_cast<SplashScreen*>(entry.shownScreen()), nullptr);
    EXPECT_EQ(entry.decision(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return entry.decision().has_value(); }));
    EXPECT_EQ(entry.decision()->state, LaunchState::homeOffline);
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
    EXPECT_EQ(qobject_cast<SplashScreen*>(entry.shownScreen()), nullptr);

    // A required update: its screen, and "check again" decides anew from the start.
    testonly::setApiBaseUrl(service.baseUrl().toString());
    requireUpdate(QString());
    // Drops the old decision at once. Otherwise the wait for has_value() would be met by the
    // earlier homeOffline and the new outcome would never be looked at.
    entry.refreshLaunchState();
    EXPECT_NE(qobject_cast<SplashScreen*>(entry.shownScreen()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return entry.decision().has_value(); }));
    // The last probe said offline, yet the update check is still made and comes before the offline
    // workspace.
    EXPECT_EQ(entry.decision()->state, LaunchState::updateRequired);
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
    auto* update = qobject_cast<ForcedUpdateScreen*>(entry.shownScreen());
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->updateButton()->hasOnPressed()) << "no store address: disabled";
    service.on("GET", QStringLiteral("/app/auth-settings"), test::FakeResponse::json(Json{{"auth", Json::object()}}));
    update->checkAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return entry.decision().has_value(); }));
    // The service can be reached again, but no probe has run since goOffline(), so the online flag
    // is still down and the result is homeOffline, not home.
    EXPECT_EQ(entry.decision()->state, LaunchState::homeOffline) << "decided anew: no update due, still offline";
}

TEST_F(LaunchDecisionTest, FinishingTheOnboardingDecidesAgain)
{
    AppEntryPoint entry;
    ASSERT_TRUE(waitUntil([&] { return entry.decision().has_value(); }));
    EXPECT_EQ(entry.decision()->state, LaunchState::onboarding);
    auto* onboarding = qobject_cast<OnboardingScreen*>(entry.shownScreen());
    ASSERT_NE(onboarding, nullptr);
    // Skipping stores the onboarding as seen and makes the entry screen decide again; with no
    // session, that second decision gives login.
    test::await(onboarding->controller().skip());
    EXPECT_EQ(fakes.preferences->getBool(LaunchDecider::onboardingSeenKey), true);
    ASSERT_TRUE(waitUntil([&] { return entry.decision().has_value(); }));
    EXPECT_EQ(entry.decision()->state, LaunchState::login);
}

TEST_F(LaunchDecisionTest, TheRequiredUpdateScreenOpensTheStorePage)
{
    // The store address has a space at each end and the minimum version is empty: the opened
    // address must come without the spaces, and the empty version must still show something.
    AppUpdateRequirement requirement{QStringLiteral("1.0.0"), QString(), QStringLiteral("1.2.0"),
                                     QStringLiteral(" https://example.com/get "), true};
    int checks = 0;
    ForcedUpdateScreen screen(requirement, [&] { ++checks; });
    ASSERT_TRUE(screen.updateButton()->hasOnPressed());
    screen.updateButton()->click();
    // The opening is waited for, as it need not be finished when click() returns, while the
    // callback of "check again" is expected to have run by then.
    ASSERT_TRUE(waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); }));
    EXPECT_EQ(fakes.urlLauncher->opened[0], QUrl(QStringLiteral("https://example.com/get")));
    screen.checkAgainButton()->click();
    EXPECT_EQ(checks, 1);
    const QList<QLabel*> labels = screen.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == QStringLiteral("-"); }))
        << "an empty minimum shows as -";
}

} // namespace
} // namespace pelvora
