// The security settings driven offscreen over the fake service: the first PIN through the code
// page, a change with the current PIN, refusals, removal after biometrics, biometrics on, the
// relock choice, trust removal, the device list and the setup hint.
#include "app/signin/security_settings_screen.h"

#include "signin/auth_screen_fixture.h"
#include "tests/support/biometrics.h"

#include <QComboBox>
#include <QToolButton>

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

// Builds the full text key from its number: 024 gives screens_security_settings_screen.024.
QString key(const char* number) { return QStringLiteral("screens_security_settings_screen.") + QLatin1String(number); }

// Scripted dialogs drive most of these tests. Each dialog that opens takes the next entry of
// steps, and an alert is acknowledged by itself only when none is left, so an unplanned alert uses
// up the step meant for the dialog after it.
class SecuritySettingsScreenTest : public test::AuthScreenTest {
protected:
    void SetUp() override
    {
        // The base comes first because it resets the local security state and opens the window.
        // The answers below are defaults that a test replaces by calling on() again for the same
        // path.
        AuthScreenTest::SetUp();
        signIn();
        server->on("GET", "/auth/devices", FakeResponse::json({{"devices", Json::array()}}));
        // The returned user carries hasSecurityPin, which the first-PIN test later finds in the
        // stored session.
        server->on("POST", "/auth/security-pin", FakeResponse::json({{"user", {{"id", 7}, {"username", "sam"}, {"hasSecurityPin", true}}}}));
        server->on("DELETE", "/auth/security-pin", FakeResponse::json(Json::object()));
        server->on("POST", "/auth/transfer-security/request-otp", FakeResponse::json({{"message", "sent"}}));
        server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    }

    SecuritySettingsScreen* openSettings(const QVariantMap& arguments = {})
    {
        // The page underneath lets a test tell going home from going back: home must leave a depth
        // of 1. Every call adds another such pair of pages.
        navigator->push(QStringLiteral("/wallet"));
        open(SecuritySettingsScreen::routeName, arguments);
        auto* screen = qobject_cast<SecuritySettingsScreen*>(navigator->currentPage());
        // The switches and labels are read after the first load is over. The null check guards the
        // wait, which reads the screen's controller.
        if (screen)
            waitUntil([screen] { return !screen->controller().loading; });
        return screen;
    }
    static DialogStep newPin(const QString& first, const QString& second)
    {
        // The strings are captured by value because the step runs later, when the dialog opens.
        // The step fills the first field itself and leaves the second field and the save button to
        // type().
        return [first, second](QDialog* dialog) {
            dialog->findChild<QWidget*>(QStringLiteral("newPinField"))->findChild<QLineEdit*>()->setText(first);
            type(QStringLiteral("confirmPinField"), second, QStringLiteral("saveButton"))(dialog);
        };
    }
    static DialogStep typeCode(const QString& code)
    {
        return [code](QDialog* page) {
            auto* info = page->findChild<QLabel*>(QStringLiteral("infoLine"));
            // Remembers the line as it stands on opening and types the code after it has changed,
            // so the code is not entered while the page is still in its opening state.
            const QString initial = info->text();
            waitUntil([&] { return info->text() != initial; });
            type(QStringLiteral("codeField"), code, QStringLiteral("confirmButton"))(page);
        };
    }
    // Asks the PIN kept on the device, not the service, so a test can compare the two sides after
    // a refusal.
    bool pinIs(const QString& pin) { return test::await(LocalSecurityService::verifyPin(pin)); }
};

TEST_F(SecuritySettingsScreenTest, FirstPinIsConfirmedByCodeRecordedThenStoredAndLeadsHome)
{
    SecuritySettingsScreen* screen = openSettings();
    EXPECT_EQ(screen->currentTab(), SecuritySettingsScreen::LocalUnlockTab);
    // Text 024 belongs to a device without usable biometrics; when the fake device supports them
    // the same label shows 023.
    EXPECT_EQ(find<QLabel>(QStringLiteral("biometricDescription"))->text(), arText(key("024")));
    // Set on purpose beforehand, so that the check at the end shows the new PIN clearing it and
    // not a flag that was never raised.
    LocalSecurityService::markRelockRequired();

    // The order matters: the code page opens first and the PIN dialog after it, and one request
    // then carries both entries.
    steps = {typeCode(QStringLiteral("2468")), newPin(QStringLiteral("4321"), QStringLiteral("4321"))};
    click(find(QStringLiteral("pinSwitch")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/home")));
    EXPECT_EQ(navigator->depth(), 1);

    const QList<test::FakeRequest> asked = server->requestsTo("POST", "/auth/transfer-security/request-otp");
    ASSERT_EQ(asked.size(), 1);
    // The whole body is compared, so an additional field would fail the test as well.
    EXPECT_EQ(asked[0].json(), (Json{{"purpose", "pin_security"}}));
    const QList<test::FakeRequest> saved = server->requestsTo("POST", "/auth/security-pin");
    ASSERT_EQ(saved.size(), 1);
    // A first PIN is backed by the code. A change sends currentPin in its place, as the next test
    // shows.
    EXPECT_EQ(saved[0].json(), (Json{{"pin", "4321"}, {"otpCode", "2468"}}));
    EXPECT_TRUE(pinIs(QStringLiteral("4321")));
    EXPECT_EQ(test::await(SessionStore::currentUser()).value()["hasSecurityPin"], true);
    // Nobody is asked to unlock what was just set up.
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    EXPECT_TRUE(LocalSecurityService::skipNextUnlockPending());
}

TEST_F(SecuritySettingsScreenTest, ChangingThePinSendsTheCurrentOneAndOnlyFourMatchingDigitsPass)
{
    // Written straight to the device before the screen opens, since the screen learns whether a
    // PIN exists while it loads.
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    SecuritySettingsScreen* screen = openSettings();
    ASSERT_TRUE(screen->controller().pinStored);

    // A mismatch, then four characters the device would not keep, both refused in the dialog;
    // then a service refusal, which leaves the device's PIN as it was.
    server->on("POST", "/auth/security-pin", FakeResponse::json({{"message", "Code expired"}}, 422));
    QStringList refusals;
    steps = {type(QStringLiteral("pinField"), QStringLiteral("1234"), QStringLiteral("confirmButton")),
             [&](QDialog* dialog) {
                 // This step has already been taken from the list when it runs, so the list is
                 // empty and the refusal alerts opening above the dialog are acknowledged by
                 // themselves. A further step queued behind this one would be used up by the first
                 // alert.
                 const auto tryPair = [&](const QString& first, const QString& second) {
                     const int before = int(dialogs.size());
                     newPin(first, second)(dialog);
                     waitUntil([&] { return dialogs.size() > before; });
                     refusals.append(dialogs.last().message);
                     // A refusal must leave the dialog open, because the next pair is typed into
                     // the same one.
                     EXPECT_TRUE(dialog->isVisible());
                 };
                 tryPair(QStringLiteral("5678"), QStringLiteral("5679"));
                 // These entries match each other, so the letter is what gets them refused, with
                 // the same message as a mismatch.
                 tryPair(QStringLiteral("12a4"), QStringLiteral("12a4"));
                 newPin(QStringLiteral("5678"), QStringLiteral("5678"))(dialog);
             }};
    click(find(QStringLiteral("setPinButton")));
    // The five are the current-PIN dialog, the new-PIN dialog, two refusals and the service's
    // error, which is why the error is found at index 4.
    waitUntil([&] { return dialogs.size() == 5; });
    EXPECT_EQ(refusals, (QStringList{arText(key("061")), arText(key("061"))}));
    EXPECT_EQ(dialogs[4].title, arText(key("060")));
    // The device still accepts the old PIN: a new one is not kept there when the service has
    // refused it.
    EXPECT_TRUE(pinIs(QStringLiteral("1234")));

    server->on("POST", "/auth/security-pin", FakeResponse::json(Json::object()));
    // The record of earlier requests is dropped so that index 0 below is the new attempt and not
    // the refused one.
    server->clear();
    dialogs.clear();
    steps = {type(QStringLiteral("pinField"), QStringLiteral("1234"), QStringLiteral("confirmButton")),
             newPin(QStringLiteral("5678"), QStringLiteral("5678"))};
    click(find(QStringLiteral("setPinButton")));
    waitUntil([&] { return !server->requestsTo("POST", "/auth/security-pin").isEmpty(); });
    EXPECT_EQ(server->requestsTo("POST", "/auth/security-pin")[0].json(), (Json{{"pin", "5678"}, {"currentPin", "1234"}}));
    // The device's PIN follows the request, so having seen the request is not enough and the new
    // PIN is waited for.
    waitUntil([this] { return pinIs(QStringLiteral("5678")); });
    // A change stays on the screen.
    EXPECT_EQ(navigator->currentRouteName(), SecuritySettingsScreen::routeName);
}

TEST_F(SecuritySettingsScreenTest, RemovalConfirmedByBiometricsCarriesNoProofFieldAndAsksFirst)
{
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    // With biometrics on, the removal is confirmed by them and not by typing the PIN, which is why
    // the request body further down is empty.
    test::turnOnBiometrics(fakes);
    SecuritySettingsScreen* screen = openSettings();

    steps = {press(QStringLiteral("cancelButton"))};
    click(find(QStringLiteral("removePinButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(key("062")));
    // Lets queued work run before checking that the cancelled question sent nothing.
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("DELETE", "/auth/security-pin").isEmpty());

    steps = {press(QStringLiteral("confirmButton"))};
    // The switch starts a removal here because a PIN is stored; without one the same click starts
    // the first set-up.
    click(find(QStringLiteral("pinSwitch")));
    // Both conditions are needed: the PIN must be gone and the work around its removal finished
    // before the results are read.
    waitUntil([screen] { return !screen->controller().pinStored && !screen->controller().pinBusy; });
    const QList<test::FakeRequest> removed = server->requestsTo("DELETE", "/auth/security-pin");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].json(), Json::object());
    EXPECT_FALSE(test::await(LocalSecurityService::hasPin()));
    EXPECT_FALSE(find(QStringLiteral("removePinButton"))->isVisible());
}

TEST_F(SecuritySettingsScreenTest, SwitchingBiometricsOnLeadsHomeAndAFailedPromptChangesNothing)
{
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    SecuritySettingsScreen* screen = openSettings();
    EXPECT_EQ(find<QLabel>(QStringLiteral("biometricDescription"))->text(), arText(key("023")));

    // The fake device has biometrics but has not yet been told to confirm the prompt, so this
    // first attempt fails and must leave both the setting and the page alone.
    click(find(QStringLiteral("biometricSwitch")));
    waitUntil([screen] { return !screen->controller().biometricBusy; });
    EXPECT_FALSE(test::await(LocalSecurityService::isBiometricEnabled()));
    EXPECT_EQ(navigator->currentRouteName(), SecuritySettingsScreen::routeName);

    fakes.localAuthentication->answer = true;
    click(find(QStringLiteral("biometricSwitch")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/home")));
    EXPECT_TRUE(test::await(LocalSecurityService::isBiometricEnabled()));
    EXPECT_TRUE(LocalSecurityService::skipNextUnlockPending());
}

TEST_F(SecuritySettingsScreenTest, RelockChoiceAndTrustRemoval)
{
    test::await(LocalSecurityService::markDeviceTrusted(QStringLiteral("sam")));
    SecuritySettingsScreen* screen = openSettings();
    screen->selectTab(SecuritySettingsScreen::OverviewTab);
    auto* timeout = find<QComboBox>(QStringLiteral("relockTimeout"));
    EXPECT_EQ(timeout->currentData().toInt(), 30);
    EXPECT_EQ(find<QLabel>(QStringLiteral("trustedNameValue"))->text(), QStringLiteral("@sam"));
    timeout->setCurrentIndex(3);
    // In Qt, setCurrentIndex() does not emit activated(), which stands for a choice made by the
    // user, so the test emits it. Index 3 is 300 seconds, shown as 5 minutes.
    emit timeout->activated(3);
    waitUntil([] { return test::await(LocalSecurityService::relockTimeoutInSeconds()) == 300; });
    waitUntil([timeout] { return timeout->currentText() == QStringLiteral("5 دقيقة"); });

    // The button sits on this tab, and a simulated click needs a visible widget.
    screen->selectTab(SecuritySettingsScreen::LocalUnlockTab);
    click(find(QStringLiteral("clearTrustButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    // Removing the trust also signs out: one logout request, then neither trust nor session is
    // left on the device.
    EXPECT_EQ(server->requestsTo("POST", "/auth/logout").size(), 1);
    EXPECT_FALSE(test::await(LocalSecurityService::isTrustedDevice()));
    EXPECT_FALSE(test::await(SessionStore::isLoggedIn()));
}

TEST_F(SecuritySettingsScreenTest, DevicesAreListedAndReleasedAfterAQuestion)
{
    server->on("GET", "/auth/devices",
               FakeResponse::json({{"devices",
                                    {{{"id", 4}, {"deviceId", "abc"}, {"deviceName", "Office"}, {"isActiveDevice", true}},
                                     {{"deviceId", "no-id"}}}}}));
    // The answer to the deletion brings the remaining devices, here none, and that is what makes
    // the empty note appear.
    server->on("DELETE", "/auth/devices/4", FakeResponse::json({{"devices", Json::array()}}));
    SecuritySettingsScreen* screen = openSettings();
    screen->selectTab(SecuritySettingsScreen::DevicesTab);
    // The record without an id gets a button too, hence two. The pointers are used before the
    // release, whose answer empties the list.
    QList<QToolButton*> deletes = navigator->currentPage()->findChildren<QToolButton*>(QStringLiteral("deleteDeviceButton"));
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_TRUE(find(QStringLiteral("currentDeviceBadge")));

    // A record without an id asks nothing and sends nothing.
    click(deletes[1]);
    test::drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());

    // One step for the question; the result alert that follows finds no step left and is
    // acknowledged by itself.
    steps = {press(QStringLiteral("confirmButton"))};
    click(deletes[0]);
    waitUntil([&] { return dialogs.size() == 2; });
    EXPECT_EQ(dialogs[0].title, arText(key("048")));
    EXPECT_EQ(dialogs[1].title, arText(key("052")));
    EXPECT_EQ(dialogs[1].message, arText(key("053")));
    waitUntil([screen] { return !screen->controller().releasingDevice; });
    EXPECT_TRUE(find(QStringLiteral("noDevicesNote")));
    EXPECT_EQ(server->requestsTo("DELETE", "/auth/devices/4").size(), 1);
}

TEST_F(SecuritySettingsScreenTest, SetupHintOnlyWhenAskedAndItsWarningOnce)
{
    openSettings();
    test::drainEvents();
    EXPECT_FALSE(find(QStringLiteral("setupHintCard"))->isVisible());
    EXPECT_TRUE(dialogs.isEmpty());

    // Set before the screen opens, because the warning can appear while openSettings() is still
    // waiting.
    steps = {press(QStringLiteral("setUpNowButton"))};
    openSettings({{"showSetupHint", true}});
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].name, QStringLiteral("setupWarningDialog"));
    EXPECT_TRUE(find(QStringLiteral("setupHintCard"))->isVisible());
    // A reload does not bring it back.
    const qsizetype loads = server->requestsTo("GET", "/auth/devices").size();
    LocalSecurityService::markRelockRequired();
    waitUntil([&] { return server->requestsTo("GET", "/auth/devices").size() > loads; });
    test::drainEvents();
    EXPECT_EQ(dialogs.size(), 1);
}

// Switching biometrics on reloads the screen (the security state changed) and leads home before
// that reload's device list arrives: the late list finds the screen gone.
TEST_F(SecuritySettingsScreenTest, SwitchingBiometricsOnLeavesWhileTheReloadItCausedWaits)
{
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    fakes.localAuthentication->answer = true;
    // Opened while the device list is still answered at once. With the held answer already in
    // place, the first load could not end and openSettings() would wait in vain.
    const QPointer<QWidget> screen = openSettings();
    test::HeldAnswer devices(FakeResponse::json({{"devices", Json::array()}}));
    server->on("GET", "/auth/devices", devices.handler());

    click(find(QStringLiteral("biometricSwitch")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/home")));
    // The reload's request must be waiting and the screen deleted before the list is let go;
    // otherwise the late answer would not meet a missing screen.
    waitUntil([&] { return devices.arrived(); });
    ASSERT_TRUE(waitUntilGone(screen));

    deliver(devices, QStringLiteral("/auth/devices"));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/home")});
    EXPECT_TRUE(dialogs.isEmpty());
}

} // namespace
} // namespace pelvora
