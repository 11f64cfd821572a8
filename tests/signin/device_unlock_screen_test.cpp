// The unlock screen driven offscreen: the PIN with its lockout on the settable clock, biometrics,
// the permission refresh after the local unlock, and signing out.
#include "app/signin/device_unlock_screen.h"

#include "app/services/realtime_notification_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/shell/route_table.h"

#include "signin/auth_screen_fixture.h"
#include "tests/support/biometrics.h"
#include "tests/support/fake_service.h"

#include <optional>

using namespace std::chrono_literals;

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

// Drives the unlock screen against a fake server, fake platform services and a settable clock, and
// checks what follows from PINs, prompts and signing out. The fixture signs in a user without
// permissions, and /auth/me answers with this record, which adds canViewBalance, so the refresh
// after a local unlock is what supplies them. The checks run asynchronously, so tests wait for a
// route, a dialog or the controller's busy flag before they assert. The last two tests cover the
// form shown by the lock guard, which unlocks without navigating by itself.
const Json signedInUser{{"id", 7}, {"username", "sam"}, {"permissions", {{"canViewBalance", true}}}};

// Leaves each test with a signed-in user, the PIN 1234, a device trusted for sam and answers for
// the refresh and the sign-out. A test that needs another answer registers it again for the same
// path before it types the PIN.
class DeviceUnlockScreenTest : public test::AuthScreenTest {
protected:
    void SetUp() override
    {
        AuthScreenTest::SetUp();
        signIn(Json{{"id", 7}, {"username", "sam"}});
        test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
        test::await(LocalSecurityService::markDeviceTrusted(QStringLiteral("sam")));
        server->on("GET", "/auth/me", FakeResponse::json({{"user", signedInUser}}));
        server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    }

    // Returns only after the controller has finished loading, so that typing does not start too
    // early. Use the pointer only while the route is still shown, since a successful unlock
    // replaces the page.
    DeviceUnlockScreen* openUnlock(const QVariantMap& arguments = {})
    {
        open(QStringLiteral("/unlock"), arguments);
        auto* screen = qobject_cast<DeviceUnlockScreen*>(navigator->currentPage());
        waitUntil([screen] { return !screen->controller().loading; });
        return screen;
    }
    // Keys as the user types them: to the widget that has the focus.
    static void typeToFocus(const QString& text) { QTest::keyClicks(nullptr, text); }
    // Sends real key events, so the check that starts at the fourth digit runs as it does for a
    // user. The field is cleared first because leftovers would shift the digits: with "12" still
    // in it, typing 9999 would reach four digits as 1299.
    void typePin(const QString& pin)
    {
        QLineEdit* edit = field(QStringLiteral("pinField"));
        edit->clear();
        QTest::keyClicks(edit, pin);
    }
};

TEST_F(DeviceUnlockScreenTest, PinUnlockRefreshesTheUserAndReturnsToTheRoute)
{
    DeviceUnlockScreen* screen = openUnlock({{"returnRoute", "/store-management"}});
    EXPECT_EQ(find<QLabel>(QStringLiteral("unlockSubtitle"))->text(), QStringLiteral("أهلاً sam"));
    EXPECT_TRUE(find(QStringLiteral("unlockBiometricButton"))->isHidden());
    ASSERT_TRUE(screen);

    // The fourth digit starts the check.
    typePin(QStringLiteral("1234"));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/store-management")));
    // A depth of 1 shows that the unlock page was replaced and not left underneath, where going
    // back would reach it.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(server->requestsTo("GET", "/auth/me").size(), 1);
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(DeviceUnlockScreenTest, SignInRoutesAreNoReturnRoute)
{
    // Returning to a sign-in route would send a user who has just unlocked back to signing in, so
    // the screen falls back to /home.
    openUnlock({{"returnRoute", "/login"}});
    typePin(QStringLiteral("1234"));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
}

TEST_F(DeviceUnlockScreenTest, PinFieldHasTheKeyboardAsSoonAsTheScreenShows)
{
    openUnlock();
    // Lets pending focus events arrive first, because the keys go to whichever widget has the
    // focus at that moment.
    test::drainEvents();
    typeToFocus(QStringLiteral("1234"));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
}

TEST_F(DeviceUnlockScreenTest, ButtonRefusesAShortPinAndFiveWrongPinsLockTheEntry)
{
    DeviceUnlockScreen* screen = openUnlock();
    typePin(QStringLiteral("12"));
    click(find(QStringLiteral("unlockPinButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_device_unlock_screen.001")));
    EXPECT_EQ(dialogs[0].message, arText(QStringLiteral("screens_device_unlock_screen.002")));

    // The short PIN took dialogs[0], so wrong attempt n lands in dialogs[n]: the first is
    // dialogs[1] and the fifth, which starts the lock, is dialogs[5].
    for (int attempt = 1; attempt <= 5; ++attempt) {
        typePin(QStringLiteral("9999"));
        expectDialogs(1 + attempt);
        // The dialog can be recorded while the check is still winding up, so the next PIN waits
        // for busy to clear.
        waitUntil([screen] { return !screen->controller().busy; });
        EXPECT_TRUE(field(QStringLiteral("pinField"))->text().isEmpty());
    }
    const auto waiting = [](int seconds) {
        return arText(QStringLiteral("screens_device_unlock_screen.014"), {{QStringLiteral("seconds"), QString::number(seconds)}});
    };
    EXPECT_EQ(dialogs[1].message, arText(QStringLiteral("screens_device_unlock_screen.004")));
    EXPECT_EQ(dialogs[5].title, arText(QStringLiteral("screens_device_unlock_screen.003")));
    EXPECT_EQ(dialogs[5].message, waiting(60));
    EXPECT_FALSE(find(QStringLiteral("retryLine"))->isHidden());
    EXPECT_FALSE(find<PelveraButton>(QStringLiteral("unlockPinButton"))->hasOnPressed());

    // Still locked: even the right PIN gets the waiting message with what remains.
    Clock::advance(25s);
    typePin(QStringLiteral("1234"));
    expectDialogs(7);
    EXPECT_EQ(dialogs[6].message, waiting(35));
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/unlock"));

    // Once the minute is over the PIN is checked normally and the red line goes.
    Clock::advance(36s);
    typePin(QStringLiteral("1234"));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
    // Still the seven from before: the short PIN, five wrong ones and the attempt during the lock.
    // The accepted PIN adds none.
    EXPECT_EQ(dialogs.size(), 7);
}

TEST_F(DeviceUnlockScreenTest, BiometricPromptOpensByItselfOnceAndFailureFocusesThePin)
{
    test::turnOnBiometrics(fakes, false);

    DeviceUnlockScreen* screen = openUnlock();
    // Both conditions are needed: the count shows that the prompt opened by itself, and busy
    // clearing shows that its failure has been handled.
    waitUntil([&] { return fakes.localAuthentication->prompts.size() == 1 && !screen->controller().busy; });
    EXPECT_TRUE(find<PelveraButton>(QStringLiteral("unlockBiometricButton"))->isOutlined());
    // Gives a second automatic prompt the chance to appear before the count is checked again.
    test::drainEvents();
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 1);
    EXPECT_TRUE(field(QStringLiteral("pinField"))->hasFocus());

    // Only the answer changes. The second prompt comes from the button, which still works after a
    // failure.
    fakes.localAuthentication->answer = true;
    click(find(QStringLiteral("unlockBiometricButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 2);
}

TEST_F(DeviceUnlockScreenTest, MissingPermissionsKeepTheScreenWithTheirMessage)
{
    // Replaces the answer from SetUp with a user that has no permissions. The signed-in record has
    // none either, so the refresh leaves the user without them.
    server->on("GET", "/auth/me", FakeResponse::json({{"user", {{"id", 7}, {"username", "sam"}}}}));
    DeviceUnlockScreen* screen = openUnlock();
    typePin(QStringLiteral("1234"));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_device_unlock_screen.015")));
    EXPECT_EQ(dialogs[0].message, arText(QStringLiteral("screens_device_unlock_screen.016")));
    // Waits for the whole unlock to end, so a late navigation would show up in the route check.
    waitUntil([screen] { return !screen->controller().busy; });
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/unlock"));
    // The local lock is open all the same.
    EXPECT_FALSE(LocalSecurityService::relockRequired());
}

TEST_F(DeviceUnlockScreenTest, DeviceCodeRequiredWithoutATrustedRefreshStaysQuietly)
{
    server->on("GET", "/auth/me",
               FakeResponse::json({{"message", "Confirm this device"}, {"deviceSessionOtpRequired", true}}, 403));
    DeviceUnlockScreen* screen = openUnlock();
    typePin(QStringLiteral("1234"));
    // Nothing visible happens in this case, so the request count and the busy flag are the only
    // signs that the refresh is over.
    waitUntil([&] { return server->requestsTo("GET", "/auth/me").size() == 1 && !screen->controller().busy; });
    test::drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/unlock"));
    // The button has its handler back, so the user can try again.
    EXPECT_TRUE(find<PelveraButton>(QStringLiteral("unlockPinButton"))->hasOnPressed());
}

TEST_F(DeviceUnlockScreenTest, SigningOutClearsTheDeviceAndOpensSignIn)
{
    openUnlock();
    click(find(QStringLiteral("anotherAccountButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/login")));
    EXPECT_EQ(server->requestsTo("POST", "/auth/logout").size(), 1);
    // Signing out removes the PIN, the device trust and the session together, so nothing is left
    // to unlock with.
    EXPECT_FALSE(test::await(LocalSecurityService::hasPin()));
    EXPECT_FALSE(test::await(LocalSecurityService::isTrustedDevice()));
    EXPECT_FALSE(test::await(SessionStore::isLoggedIn()));
}

TEST_F(DeviceUnlockScreenTest, UnderTheGuardItNeitherNavigatesNorTalks)
{
    // Gives the navigator a route that is neither /unlock nor the return route, so a navigation by
    // the screen would be noticed below.
    navigator->push(QStringLiteral("/cards"));
    LocalSecurityService::markRelockRequired();
    // This screen is created outside the navigator, so the test owns it and has to size and show
    // it itself.
    std::unique_ptr<QWidget> guarded(DeviceUnlockScreen::createForGuard(QStringLiteral("/store-management")));
    guarded->resize(900, 700);
    guarded->show();
    auto* screen = static_cast<DeviceUnlockScreen*>(guarded.get());
    EXPECT_TRUE(screen->isGuardPresentation());
    EXPECT_EQ(screen->controller().returnRoute(), QStringLiteral("/store-management"));
    waitUntil([screen] { return !screen->controller().loading; });
    // The field is found through the screen because it is not a page of the navigator, and the
    // inner QLineEdit is the widget that takes the keys.
    QTest::keyClicks(screen->findChild<QWidget*>(QStringLiteral("pinField"))->findChild<QLineEdit*>(), QStringLiteral("1234"));
    // No route change marks the end of a guard unlock, so the attempt to start notifications
    // serves as the signal.
    waitUntil([] { return RealtimeNotificationService::initAttempted(); });
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/cards"));
    EXPECT_TRUE(dialogs.isEmpty());
}

// After a restart past the relock time the window opens its route and the lock guard shows the
// unlock screen in its place. The right PIN (or a passed biometric prompt) records the unlock, the
// guard replaces the screen with the route at once (the screen is deleted while the permission
// refresh is still running), and the rest of the unlock goes on without it, whether the service
// answers or not.
TEST_F(DeviceUnlockScreenTest, GuardFormAtStartUpUnlocksAndFinishesWithoutTheScreen)
{
    // Each route goes through the real guard, with a plain label named after the route as the page
    // behind it. Finding that label later proves that the guard let the route through.
    navigator->setRouteBuilder([](const QString& name, const QVariantMap& arguments) {
        return Navigator::BuiltRoute{name, RouteTable::guardedPage(name, arguments, [name](const QVariantMap&) -> QWidget* {
                                         auto* page = new QLabel(name);
                                         page->setObjectName(name);
                                         return page;
                                     })};
    });
    struct Case {
        const char* name;
        bool serviceUp;
        bool biometric;
    };
    for (const Case& c : {Case{"PIN, service up", true, false}, Case{"PIN, service down", false, false},
                          Case{"biometrics", true, true}}) {
        SCOPED_TRACE(c.name);
        // The attempt flag is static. Left over from the previous case, it would satisfy its half
        // of the wait below before this unlock had got that far.
        RealtimeNotificationService::resetForTesting();
        // Signed in with permissions this time, because with the service down no refresh can bring
        // them.
        signIn(signedInUser);
        // Held for the whole case: a freed port could be taken by another process's server.
        std::optional<test::RefusingPort> down;
        if (!c.serviceUp) {
            down.emplace();
            testonly::setApiBaseUrl(down->baseUrl().toString());
        }
        if (c.biometric) {
            test::turnOnBiometrics(fakes);
        }
        // Has to come before the navigation, since the guard chooses between the page and the
        // unlock screen when the route opens.
        LocalSecurityService::markRelockRequired();
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
        // A QPointer turns null when the screen is deleted, which the wait below relies on. A raw
        // pointer would dangle there.
        QPointer<DeviceUnlockScreen> screen = navigator->currentPage()->findChild<DeviceUnlockScreen*>();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->isGuardPresentation());
        // With biometrics the prompt opens by itself. The PIN is typed at once, to whatever holds
        // the keyboard: the PIN field.
        if (!c.biometric) {
            ASSERT_TRUE(test::waitUntil([&] { return !screen->controller().loading; }));
            test::drainEvents();
            typeToFocus(QStringLiteral("1234"));
        }
        // The null pointer shows that the guard has swapped the screen out, and the notification
        // attempt shows that the unlock carried on without it.
        ASSERT_TRUE(test::waitUntil([&] { return screen.isNull() && RealtimeNotificationService::initAttempted(); }));
        EXPECT_FALSE(LocalSecurityService::relockRequired());
        EXPECT_TRUE(navigator->currentPage()->findChild<QLabel*>(QStringLiteral("/home")));
        // The unlock screen stood in for /home inside the same route, so it never appears in the
        // route list under a name of its own.
        EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/home")});
        test::drainEvents();
        EXPECT_TRUE(dialogs.isEmpty());
        // Points back at the fake server, so the case after the refused port does not inherit its
        // address.
        testonly::setApiBaseUrl(server->baseUrl().toString());
    }
    // Three cases ran, but the one with the service down never reached this server, which leaves
    // one refresh from each of the other two.
    EXPECT_EQ(server->requestsTo("GET", "/auth/me").size(), 2);
}

} // namespace
} // namespace pelvora
