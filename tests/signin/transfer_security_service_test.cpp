// The confirmation in front of money actions: its order (shortcut, biometrics, PIN, code page,
// refusal), the PIN dialog with the lockout on the settable clock, and the code page over the
// fake service.
#include "app/signin/transfer_security_service.h"

#include "app/core/error_message_service.h"

#include "signin/screen_fixture.h"

#include <QCoro/QCoroTask>
#include <QPushButton>

using namespace std::chrono_literals;

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

// Opens a wallet page as the calling screen and runs confirmations from it. The steps act on the
// dialogs in the order they open, and the dialogs list records them.
class TransferSecurityTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        caller = open(QStringLiteral("/wallet"));
    }

    // Returns when the whole confirmation has ended, so the steps for its dialogs must be set
    // before the call. The QPointer lets the service notice that the calling page has been
    // deleted.
    TransferSecurityResult confirm(TransferSecurityOptions options = {})
    {
        return test::await(TransferSecurityService::confirmTransfer(QPointer<QWidget>(caller), options));
    }
    void savePin(const QString& pin) { test::await(LocalSecurityService::savePin(pin)); }
    // Sets what the device can do, then stores the user's choice as switched on. The fake's fields
    // can be changed afterwards without touching that choice, which gives a device that no longer
    // matches it.
    void enableBiometrics(bool usable, bool answer)
    {
        fakes.localAuthentication->deviceSupported = usable;
        fakes.localAuthentication->biometrics = usable;
        fakes.localAuthentication->answer = answer;
        test::await(LocalSecurityService::setBiometricEnabled(true));
    }
    // A missing label and a hidden one both give an empty string, so text left in a hidden label
    // does not count as an error.
    static QString pinError(QDialog* dialog)
    {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("pinError"));
        return label && !label->isHidden() ? label->text() : QString();
    }

    // Not owned, and stale once its page is popped or replaced; a test that navigates must read
    // the current page again before the next confirmation.
    QWidget* caller = nullptr;
};

TEST_F(TransferSecurityTest, NoPhoneShortcutOnlyWithoutPinAndWithoutNumber)
{
    TransferSecurityOptions options;
    options.allowNoPhoneAccount = true;

    // A number made of blanks counts as no number.
    signIn(Json{{"id", 7}, {"username", "sam"}, {"whatsapp", "   "}});
    EXPECT_EQ(confirm(options), TransferSecurityResult::noPhoneAccount());
    EXPECT_TRUE(dialogs.isEmpty());

    // A stored PIN rules the shortcut out, whatever the number.
    savePin(QStringLiteral("1234"));
    // Cancelling ends in a refusal, because codes are not allowed in these options and no other
    // way is left.
    steps = {press(QStringLiteral("cancelButton"))};
    EXPECT_FALSE(confirm(options).approved);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].name, QStringLiteral("transferPinDialog"));

    // With a number the normal order follows: no PIN, no biometrics, no codes allowed.
    test::await(LocalSecurityService::removePin());
    // The same user with a number: the option to allow accounts without one is still set but no
    // longer has an effect.
    signIn(Json{{"id", 7}, {"username", "sam"}, {"whatsapp", "970599123456"}});
    steps = {press(QStringLiteral("cancelButton"))};
    EXPECT_FALSE(confirm(options).approved);
    // The list grows over the whole test, so this confirmation's dialog is at index 1.
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1].name, QStringLiteral("localSecurityRequiredDialog"));
}

TEST_F(TransferSecurityTest, WithoutProtectionTheSettingsDialogRefusesEitherWay)
{
    // Going to the settings does not approve anything by itself; the transfer has to be confirmed
    // again afterwards.
    steps = {press(QStringLiteral("securitySettingsButton"))};
    EXPECT_EQ(confirm(), TransferSecurityResult::refused());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("services_transfer_security_service.019")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/security-settings")));

    // Back to the wallet, whose page is then read again as the caller for the next round.
    navigator->pop();
    caller = navigator->currentPage();
    steps = {press(QStringLiteral("cancelButton"))};
    EXPECT_EQ(confirm(), TransferSecurityResult::refused());
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/wallet"));

    // A caller that is gone when the second button is pressed opens nothing.
    steps = {[this](QDialog* dialog) {
        // The page is replaced while the dialog is open, and the button is pressed once the page
        // is really deleted. Pressed earlier, the service would still find its caller.
        const QPointer<QWidget> gone(caller);
        navigator->pushReplacement(QStringLiteral("/home"));
        waitUntil([&] { return gone.isNull(); });
        pressButton(dialog, QStringLiteral("securitySettingsButton"));
    }};
    EXPECT_EQ(confirm(), TransferSecurityResult::refused());
    // Gives a late navigation the chance to happen, so that the route check does not pass merely
    // by being early.
    test::drainEvents();
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/home"));
}

TEST_F(TransferSecurityTest, BiometricsFirstAndOnlyWhenTheDeviceCanCheckThem)
{
    savePin(QStringLiteral("1234"));

    // A PIN is stored too, but the accepted prompt settles it and no dialog opens.
    enableBiometrics(true, true);
    EXPECT_EQ(confirm(), TransferSecurityResult::biometric());
    // The prompts add up over the test: 1 here, 2 after the failed one, and still 2 when the
    // device can no longer check.
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 1);
    EXPECT_TRUE(dialogs.isEmpty());

    // A failed prompt falls through to the PIN.
    fakes.localAuthentication->answer = false;
    steps = {type(QStringLiteral("pinField"), QStringLiteral("1234"), QStringLiteral("confirmButton"))};
    EXPECT_EQ(confirm(), TransferSecurityResult::withPin(QStringLiteral("1234")));
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 2);

    // Switched on but no longer checkable: no prompt at all.
    fakes.localAuthentication->biometrics = false;
    // The device is still reported as supported and the user's setting is still on; the missing
    // biometrics alone lead straight to the PIN.
    steps = {type(QStringLiteral("pinField"), QStringLiteral("1234"), QStringLiteral("confirmButton"))};
    EXPECT_EQ(confirm(), TransferSecurityResult::withPin(QStringLiteral("1234")));
    EXPECT_EQ(fakes.localAuthentication->prompts.size(), 2);
    // The PIN replaces the biometric check as the method last used.
    EXPECT_EQ(test::await(LocalSecurityService::lastLocalAuthMethod()), QStringLiteral("pin"));
}

TEST_F(TransferSecurityTest, PinDialogChecksLengthThenThePinAndLocksAfterFiveFailures)
{
    savePin(QStringLiteral("1234"));
    QStringList errors;
    steps = {[&](QDialog* dialog) {
        auto* edit = dialog->findChild<QWidget*>(QStringLiteral("pinField"))->findChild<QLineEdit*>();
        // One try: set the text, press, record the message. The Backspace clears the message
        // again; without it the next wait would end at once on the old one and record that.
        const auto attempt = [&](const QString& pin) {
            edit->setText(pin);
            pressButton(dialog, QStringLiteral("confirmButton"));
            waitUntil([&] { return !pinError(dialog).isEmpty(); });
            errors.append(pinError(dialog));
            // Typing clears the message.
            QTest::keyClick(edit, Qt::Key_Backspace);
            EXPECT_TRUE(pinError(dialog).isEmpty());
        };
        // Trimmed, this is two characters, too short to be checked. It does not count as a failure
        // either: the lockout below starts at the fifth wrong PIN and not at the fourth.
        attempt(QStringLiteral(" 12 "));
        for (int i = 0; i < 5; ++i)
            attempt(QStringLiteral("9999"));
        // 20 of the 60 seconds pass, so 40 are left, and even the right PIN is turned away until
        // they are over.
        Clock::advance(20s);
        attempt(QStringLiteral("1234"));
        pressButton(dialog, QStringLiteral("cancelButton"));
    }};
    EXPECT_FALSE(confirm().approved);

    const QString incomplete = arText(QStringLiteral("screens_device_unlock_screen.002"));
    const QString wrong = arText(QStringLiteral("screens_device_unlock_screen.004"));
    const auto waiting = [](int seconds) {
        return arText(QStringLiteral("screens_device_unlock_screen.014"), {{QStringLiteral("seconds"), QString::number(seconds)}});
    };
    // Seven messages for seven tries: one incomplete, four wrong, then the fifth wrong PIN already
    // shows the wait of 60 seconds and the last try that of 40.
    EXPECT_EQ(errors, (QStringList{incomplete, wrong, wrong, wrong, wrong, waiting(60), waiting(40)}));
}

TEST_F(TransferSecurityTest, PinInArabicIndicDigitsIsCheckedAndReturnedAsTyped)
{
    savePin(QStringLiteral("1234"));
    // The digits 1234 in Arabic-Indic form. They match the PIN stored in Latin digits, yet the
    // result keeps the typed form, so a caller must not expect Latin digits in it.
    const QString typed = QStringLiteral("١٢٣٤");
    steps = {type(QStringLiteral("pinField"), typed, QStringLiteral("confirmButton"))};
    const TransferSecurityResult result = confirm();
    EXPECT_EQ(result, TransferSecurityResult::withPin(typed));
    // The one confirmation field a money request carries.
    const Json payload = ApiService::transactionConfirmationPayload(result.method, result.otpCode, result.pin);
    EXPECT_EQ(payload, (Json{{"securityPin", typed.toStdString()}}));
}

TEST_F(TransferSecurityTest, CancelledPinLeadsToTheCodePageWhenCodesAreAllowed)
{
    savePin(QStringLiteral("1234"));
    server->on("POST", "/auth/transfer-security/request-otp", FakeResponse::json({{"message", "sent"}}));
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    // Decides the purpose sent with the request, which arrives as "pin_security" below.
    options.otpPurpose = TransferSecurityService::pinPurpose;
    // Two steps for two dialogs: cancel the PIN, then work on the code page. The second waits
    // until the info line has left its first text, which means the request has been answered,
    // before it types.
    steps = {press(QStringLiteral("cancelButton")), [](QDialog* page) {
                 waitUntil([&] { return page->findChild<QLabel*>(QStringLiteral("infoLine"))->text()
                                           != arText(QStringLiteral("services_transfer_security_service.010")); });
                 // The type helper returns a step, which is called on the page at once. The blanks
                 // around the code are dropped from the result.
                 type(QStringLiteral("codeField"), QStringLiteral(" 4321 "), QStringLiteral("confirmButton"))(page);
             }};
    const TransferSecurityResult result = confirm(options);
    EXPECT_EQ(result, TransferSecurityResult::withOtp(QStringLiteral("4321")));
    const QList<test::FakeRequest> sent = server->requestsTo("POST", "/auth/transfer-security/request-otp");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json(), (Json{{"purpose", "pin_security"}}));
    // Carries the code alone, with no PIN field beside it.
    EXPECT_EQ(ApiService::transactionConfirmationPayload(result.method, result.otpCode, result.pin),
              (Json{{"otpCode", "4321"}}));
}

TEST_F(TransferSecurityTest, CodePageSendsOnceCountsDownAndChecksTheCodeLength)
{
    // No PIN and no biometrics, so the code page is the first dialog to open.
    signIn();
    server->on("POST", "/auth/transfer-security/request-otp",
               FakeResponse::json({{"message", "sent"}, {"debugOtpCode", "654321"}}));
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    // Filled in while the page is open and checked after it has closed. The defaults of the two
    // flags are the opposite of what is expected, so a step that never ran cannot pass.
    struct Seen {
        QString info;
        int sentLines = 0;
        QString resendWhileCounting;
        bool resendEnabledWhileCounting = true;
        QString resendAfter;
        bool resendEnabledAfter = false;
        QString shortCodeError;
        int requestsBeforeVerify = 0;
    } seen;
    const auto counting = [](int seconds) {
        return arText(QStringLiteral("services_transfer_security_service.018"), {{QStringLiteral("seconds"), QString::number(seconds)}});
    };
    steps = {[&](QDialog* page) {
        auto* resend = page->findChild<QPushButton*>(QStringLiteral("resendButton"));
        // The countdown starts at 60 once the code has been sent.
        waitUntil([&] { return resend->text() == counting(60); });
        // A press during the countdown sends nothing.
        click(resend);
        // Moves the count to 59, so the values read next belong to a running countdown.
        Clock::advance(1s);
        waitUntil([&] { return resend->text() == counting(59); });
        seen.info = page->findChild<QLabel*>(QStringLiteral("infoLine"))->text();
        // "The code was sent" once on the page, the revealed code with it when there is one.
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page) && label->text().contains(arText(QStringLiteral("services_transfer_security_service.011")).section(QLatin1Char('.'), 0, 0)))
                ++seen.sentLines;
        seen.resendWhileCounting = resend->text();
        seen.resendEnabledWhileCounting = resend->isEnabled();
        // 59 minus 58 leaves 1, the last second in which resending is still barred; one more
        // second opens it.
        Clock::advance(58s);
        waitUntil([&] { return resend->text() == counting(1); });
        EXPECT_FALSE(resend->isEnabled());
        Clock::advance(1s);
        waitUntil([&] { return resend->isEnabled(); });
        seen.resendAfter = resend->text();
        seen.resendEnabledAfter = resend->isEnabled();
        // Three characters are too few, while the four-digit code in the test above is accepted.
        // The message is read straight after the press, as this check does not wait for the
        // service.
        type(QStringLiteral("codeField"), QStringLiteral("123"), QStringLiteral("confirmButton"))(page);
        seen.shortCodeError = page->findChild<QLabel*>(QStringLiteral("errorLine"))->text();
        // Still 1 after the press during the countdown, which shows that the press sent nothing.
        seen.requestsBeforeVerify = int(server->requestsTo("POST", "/auth/transfer-security/request-otp").size());
        type(QStringLiteral("codeField"), QStringLiteral("123456"), QStringLiteral("confirmButton"))(page);
    }};
    // The typed code differs from the 654321 in the answer and is returned all the same: the page
    // checks its length and leaves the code itself to the request that carries it.
    EXPECT_EQ(confirm(options), TransferSecurityResult::withOtp(QStringLiteral("123456")));

    EXPECT_EQ(seen.requestsBeforeVerify, 1);
    // Only a build made for testing shows the code the service revealed, in the one line that says
    // the code was sent; any other words the line as for an answer without one.
    if (otp::debugCodesShown())
        EXPECT_EQ(seen.info, arText(QStringLiteral("services_transfer_security_service.012"), {{QStringLiteral("code"), QStringLiteral("654321")}}));
    else
        EXPECT_EQ(seen.info, arText(QStringLiteral("services_transfer_security_service.011")));
    EXPECT_EQ(seen.sentLines, 1) << "the dialog says the code was sent once";
    EXPECT_EQ(seen.resendWhileCounting, counting(59));
    EXPECT_FALSE(seen.resendEnabledWhileCounting);
    EXPECT_EQ(seen.resendAfter, arText(QStringLiteral("services_transfer_security_service.016")));
    EXPECT_TRUE(seen.resendEnabledAfter);
    EXPECT_EQ(seen.shortCodeError, arText(QStringLiteral("services_transfer_security_service.014")));
}

TEST_F(TransferSecurityTest, ServiceSayingNoCodeIsNeededApprovesAndFailuresShowCleanText)
{
    TransferSecurityOptions options;
    options.allowOtpFallback = true;

    // Approved without any step on a dialog, and although the option for accounts without a number
    // is not set: here the service's own answer decides.
    server->on("POST", "/auth/transfer-security/request-otp", FakeResponse::json({{"otpRequired", false}}));
    EXPECT_EQ(confirm(options), TransferSecurityResult::noPhoneAccount());

    // A failure shows its cleaned text, not the raw one, and leaves resend open. The same failure
    // met directly gives both forms to compare with.
    server->on("POST", "/auth/transfer-security/request-otp", FakeResponse::jsonText("[1]"));
    QString raw;
    try {
        test::await(ApiService().requestTransferSecurityOtp(TransferSecurityService::transferPurpose));
    } catch (const std::exception& failure) {
        raw = QString::fromUtf8(failure.what());
    }
    // Empty if nothing was thrown, in which case there would be no failure to compare with.
    ASSERT_FALSE(raw.isEmpty());
    const QString cleaned = ErrorMessageService::sanitize(ErrorValue(raw));
    // If cleaning changed nothing, the check of the error line could not tell the two forms apart.
    ASSERT_NE(cleaned, raw);

    QString error;
    QString resend;
    bool resendEnabled = false;
    steps = {[&](QDialog* page) {
        auto* line = page->findChild<QLabel*>(QStringLiteral("errorLine"));
        // The line stays hidden until the request has failed.
        waitUntil([&] { return !line->isHidden(); });
        error = line->text();
        resend = page->findChild<QPushButton*>(QStringLiteral("resendButton"))->text();
        resendEnabled = page->findChild<QPushButton*>(QStringLiteral("resendButton"))->isEnabled();
        pressButton(page, QStringLiteral("closeButton"));
    }};
    EXPECT_EQ(confirm(options), TransferSecurityResult::refused());
    EXPECT_EQ(error, cleaned);
    EXPECT_EQ(resend, arText(QStringLiteral("services_transfer_security_service.016")));
    // A failed request starts no countdown, so the user can try again at once.
    EXPECT_TRUE(resendEnabled);
}

TEST_F(TransferSecurityTest, CallerGoneMeansRefusedAndNothingMoreShown)
{
    savePin(QStringLiteral("1234"));
    // Leaves the dialog open on purpose and takes away only the page that asked.
    steps = {[this](QDialog*) {
        // The calling screen goes away while its PIN dialog is open.
        navigator->pushReplacement(QStringLiteral("/home"));
    }};
    TransferSecurityOptions options;
    // With codes allowed, a cancelled PIN would normally lead to the code page; that it does not
    // open here is down to the missing caller.
    options.allowOtpFallback = true;
    QPointer<QWidget> context(caller);
    // Started but not awaited yet, so the test can act while the confirmation is under way.
    auto task = TransferSecurityService::confirmTransfer(context, options);
    // Close whatever is still open once the caller is gone.
    waitUntil([&] { return context.isNull(); });
    // Awaiting the task with a dialog still open could wait for ever, since no step is left to
    // close it.
    for (QDialog* dialog : window->findChildren<QDialog*>())
        dialog->reject();
    EXPECT_EQ(test::await(std::move(task)), TransferSecurityResult::refused());
    // The PIN dialog alone; no code page followed it.
    EXPECT_EQ(dialogs.size(), 1);
}

} // namespace
} // namespace pelvora
