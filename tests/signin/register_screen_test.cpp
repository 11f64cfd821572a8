// Registration over the fake service: the new registration through its code back to sign-in, a
// pending one resumed, a number that already has an account, and the checks; the code screen's
// resend.
#include "app/auth/referral_attribution_service.h"
#include "app/signin/otp_verification_screen.h"
#include "app/signin/register_screen.h"

#include "signin/auth_screen_fixture.h"

#include <QCheckBox>
#include <QPushButton>

using namespace std::chrono_literals;

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

// The helpers act on whatever page the navigator shows at that moment, because find() and field()
// search only the current page. Once the code step or the sign-in page has taken over, the same
// calls reach that page's widgets instead.
class RegisterScreenTest : public test::AuthScreenTest {
protected:
    RegisterScreen* openRegister()
    {
        // The sign-in page goes in first so that the registration page has something below it. The
        // depths and route lists checked later count it: sign-in, registration and code step make
        // a depth of 3.
        navigator->push(QStringLiteral("/login"));
        open(QStringLiteral("/register"));
        auto* screen = qobject_cast<RegisterScreen*>(navigator->currentPage());
        // The cast gives null when another page has already taken the screen's place, and the wait
        // would then read through a null pointer. Waiting for the pending check keeps a test from
        // submitting the form while that check could still move on to the code step.
        if (screen)
            waitUntil([screen] { return !screen->controller().isCheckingPendingRegistration; });
        return screen;
    }
    void fillForm(const QString& name, const QString& number, bool terms)
    {
        field(QStringLiteral("fullNameField"))->setText(name);
        QLineEdit* whatsapp = field(QStringLiteral("whatsappField"));
        // Cleared first because a test may fill the form twice, and typed keys would be added to
        // the earlier number. The number is typed key by key so that the field meets the
        // characters as a keyboard sends them, which the check of its accepted characters relies
        // on.
        whatsapp->clear();
        QTest::keyClicks(whatsapp, number);
        find<QCheckBox>(QStringLiteral("termsBox"))->setChecked(terms);
    }
};

TEST_F(RegisterScreenTest, NewRegistrationGoesThroughItsCodeBackToSignIn)
{
    // Stored before the screen opens, so it is there whenever the screen looks for it. The number
    // comes back below as referralPhone in the first request.
    test::await(ReferralAttributionService::savePendingReferralCode(QStringLiteral("970599000111"), QStringLiteral("link")));
    // Starting and finishing a registration go to the same path, so the answers are queued in that
    // order: the first request gets the pending id, the second the welcome. An extra request in
    // between would take the welcome too early.
    server->on("POST", "/auth/register",
               QList<FakeResponse>{FakeResponse::json({{"pendingRegistrationId", "reg-1"}, {"message", "Code sent"}}),
                                   FakeResponse::json({{"message", "Welcome aboard"}})});
    RegisterScreen* screen = openRegister();
    ASSERT_TRUE(screen);
    // The referral is waited for separately, since openRegister() returns as soon as the pending
    // check is over, whether or not the stored code has been read.
    waitUntil([screen] { return screen->controller().showsReferral(); });
    EXPECT_FALSE(find(QStringLiteral("referralCard"))->isHidden());

    // The spaces around the name and the local form of the number are deliberate. The request must
    // carry the trimmed name, and 0599123456 must become 970599123456: the leading 0 goes and the
    // country code 970 comes in front.
    fillForm(QStringLiteral(" Sama Store "), QStringLiteral("0599123456"), true);
    click(find(QStringLiteral("submitButton")));
    ASSERT_TRUE(waitForCodeScreen());
    // Here the code step lies on top of the registration screen; a resumed registration puts it in
    // that screen's place instead.
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
    // The two characters are Unicode's left-to-right isolate and its closing mark, which keep the
    // number in reading order inside Arabic text. They must be spelled out here because the label
    // is read directly, while onDialog() strips them from dialog texts.
    EXPECT_EQ(find<QLabel>(QStringLiteral("destinationLine"))->text(), QChar(0x2066) + QStringLiteral("+970 599123456") + QChar(0x2069));

    // Three digits are refused on the screen itself. The later count of two requests, one start
    // and one finish, proves that this attempt sent nothing.
    field(QStringLiteral("codeField"))->setText(QStringLiteral("123"));
    click(find(QStringLiteral("verifyButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_otp_verification_screen.001")));

    field(QStringLiteral("codeField"))->setText(QStringLiteral(" 1234 "));
    click(find(QStringLiteral("verifyButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    // A depth of 1 shows that the whole stack was replaced by a sign-in page; going back to the
    // one pushed at the start would also end on this route, so the route name alone is not enough.
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1].title, arText(QStringLiteral("screens_otp_verification_screen.002")));
    EXPECT_EQ(dialogs[1].message, QStringLiteral("Welcome aboard"));
    // A finished registration uses up the stored referral code, so a later one does not inherit
    // it.
    EXPECT_EQ(test::await(ReferralAttributionService::getPendingReferralCode()), std::nullopt);

    const QList<test::FakeRequest> sent = server->requestsTo("POST", "/auth/register");
    ASSERT_EQ(sent.size(), 2);
    const Json start = sent[0].json();
    EXPECT_EQ(start["fullName"], "Sama Store");
    EXPECT_EQ(start["whatsapp"], "970599123456");
    EXPECT_EQ(start["countryCode"], "970");
    EXPECT_EQ(start["referralPhone"], "970599000111");
    EXPECT_FALSE(start.contains("otpCode"));
    const Json finish = sent[1].json();
    EXPECT_EQ(finish["otpCode"], "1234");
    EXPECT_EQ(finish["pendingRegistrationId"], "reg-1");
    EXPECT_EQ(finish["termsAccepted"], true);
    // No session comes of a registration.
    EXPECT_FALSE(test::await(SessionStore::isLoggedIn()));
}

TEST_F(RegisterScreenTest, PendingRegistrationOpensItsCodeStepEvenWhenRegistrationIsOff)
{
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", {{"registrationEnabled", false}}}}));
    server->on("POST", "/auth/register/pending",
               FakeResponse::json({{"hasPendingRegistration", true},
                                   {"message", "Waiting for your code"},
                                   {"pendingRegistration",
                                    {{"id", "reg-7"}, {"whatsapp", "970599123456"}, {"fullName", "Sama"}, {"countryCode", "970"}}}}));
    // The resend answers with an id different from the first, reg-8 against reg-7, so the checks
    // can tell which of the two a request carries.
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"message", "Sent again"}, {"pendingRegistrationId", "reg-8"}}));
    server->on("POST", "/auth/register", FakeResponse::json({{"message", "Done"}}));
    // openRegister() does not fit here: it waits on the registration screen's controller, and that
    // screen gives way to the code step.
    navigator->push(QStringLiteral("/login"));
    open(QStringLiteral("/register"));
    OtpVerificationScreen* code = waitForCodeScreen();
    ASSERT_TRUE(code);
    // In the registration screen's place.
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/login"), QString()}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("noticeText"))->text(), QStringLiteral("Waiting for your code"));

    // Resend waits for the minute of the countdown, then follows the service's newest id.
    auto* resend = find<QPushButton>(QStringLiteral("resendButton"));
    auto* countdown = find<QLabel>(QStringLiteral("countdownLine"));
    EXPECT_FALSE(resend->isEnabled());
    // The test clock moves by hand: 59 of the 60 seconds pass, so the line must show a count of 1
    // and the button must stay disabled until the last second is gone.
    Clock::advance(59s);
    const QString lastSecond = arText(QStringLiteral("screens_otp_verification_screen.020"), {{QStringLiteral("count"), QStringLiteral("1")}});
    // The label changes when the event loop runs, not at the clock's jump. Waiting for its text
    // first proves that the screen has taken in the 59 seconds; without it the disabled button
    // could merely be one not yet updated.
    waitUntil([&] { return countdown->text() == lastSecond; });
    EXPECT_FALSE(resend->isEnabled());
    Clock::advance(1s);
    waitUntil([resend] { return resend->isEnabled(); });
    EXPECT_EQ(find<QLabel>(QStringLiteral("countdownLine"))->text(),
              arText(QStringLiteral("screens_otp_verification_screen.021")));
    click(resend);
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_otp_verification_screen.004")));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("Sent again"));
    const QList<test::FakeRequest> resent = server->requestsTo("POST", "/auth/request-otp");
    ASSERT_EQ(resent.size(), 1);
    EXPECT_EQ(resent[0].json()["purpose"], "register");
    // The request still names the old id, because the new one arrives with its answer. The
    // verification further down must then send reg-8.
    EXPECT_EQ(resent[0].json()["pendingRegistrationId"], "reg-7");
    EXPECT_EQ(resent[0].json()["termsAccepted"], true);
    EXPECT_EQ(code->controller().pendingRegistrationId, QStringLiteral("reg-8"));

    field(QStringLiteral("codeField"))->setText(QStringLiteral("5555"));
    click(find(QStringLiteral("verifyButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    EXPECT_EQ(server->requestsTo("POST", "/auth/register").value(0).json()["pendingRegistrationId"], "reg-8");
}

TEST_F(RegisterScreenTest, NumberWithAnAccountLeadsToSignInWithItFilledIn)
{
    // With loginRequired in the answer the flow goes to sign-in instead of the code step.
    server->on("POST", "/auth/register",
               FakeResponse::json({{"loginRequired", true}, {"loginIdentifier", "sama"}, {"message", "Sign in instead"}}));
    openRegister();
    fillForm(QStringLiteral("Sama Store"), QStringLiteral("0599123456"), true);
    click(find(QStringLiteral("submitButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_register_screen.028")));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("Sign in instead"));
    // The field holds the service's loginIdentifier, not the number typed into the form.
    EXPECT_EQ(field(QStringLiteral("identifierField"))->text(), QStringLiteral("sama"));
}

TEST_F(RegisterScreenTest, ChecksInOrderAndTheNumberFieldTakesOnlyDigitsAndPlus)
{
    openRegister();
    // The letter, the space and the hyphen are dropped as they are typed, which leaves
    // +970599123456. Name and number are acceptable here, so the unticked terms are what gets
    // refused.
    fillForm(QStringLiteral("Sama Store"), QStringLiteral("+97a0 599-123456"), false);
    EXPECT_EQ(field(QStringLiteral("whatsappField"))->text(), QStringLiteral("+970599123456"));
    click(find(QStringLiteral("submitButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_register_screen.007")));
    EXPECT_EQ(dialogs[0].message, arText(QStringLiteral("screens_register_screen.038")));

    // Now both the name and the terms are wrong, and the message is a different one from before:
    // the name is checked ahead of the terms. Reordering the checks would bring the terms message
    // back here.
    fillForm(QStringLiteral(" Sam "), QStringLiteral("0599123456"), false);
    click(find(QStringLiteral("submitButton")));
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].message, arText(QStringLiteral("screens_register_screen.029")));
    EXPECT_FALSE(qobject_cast<RegisterScreen*>(navigator->currentPage())->controller().isSubmitting);
    // Queued work gets its turn before the absence of a request is checked; otherwise one just
    // started could be missed.
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("POST", "/auth/register").isEmpty());
}

TEST_F(RegisterScreenTest, DisabledRegistrationShowsItsOwnPage)
{
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", {{"registrationEnabled", false}}}}));
    RegisterScreen* screen = openRegister();
    // The settings load apart from the pending check that openRegister() waits for, so their
    // effect needs a wait of its own.
    waitUntil([screen] { return !screen->controller().registrationEnabled; });
    EXPECT_FALSE(find(QStringLiteral("registrationDisabledCard"))->isHidden());
    click(find(QStringLiteral("backToLoginButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/login")));
    // In the registration screen's place.
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/login"), QStringLiteral("/login")}));
}

// The pending registration puts the code step in the screen's place while the settings are still
// on their way: their late answer finds the screen gone.
TEST_F(RegisterScreenTest, PendingRegistrationReplacesTheScreenWhileItsSettingsStillLoad)
{
    // The request is received but its answer stays back until deliver(), which lets the test fix
    // the order of the two answers.
    test::HeldAnswer settings(FakeResponse::json({{"auth", {{"registrationEnabled", false}}}}));
    server->on("GET", "/app/auth-settings", settings.handler());
    server->on("POST", "/auth/register/pending",
               FakeResponse::json({{"hasPendingRegistration", true},
                                   {"pendingRegistration", {{"id", "reg-7"}, {"whatsapp", "970599123456"}}}}));
    // Below it a page that loads nothing, so the held settings are only the registration's.
    navigator->push(QStringLiteral("/wallet"));
    // Taken at once: the code step may take its place before the events run.
    ASSERT_TRUE(navigator->push(QStringLiteral("/register")));
    // A QPointer turns null when the widget is deleted, which is how waitUntilGone() notices it. A
    // raw pointer would dangle.
    const QPointer<QWidget> screen = qobject_cast<RegisterScreen*>(navigator->currentPage());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForCodeScreen());
    // Both waits must come before the delivery: the request has to be waiting at the server, and
    // the screen has to be deleted, or the answer would still find a living screen and the test
    // would show nothing.
    waitUntil([&] { return settings.arrived(); });
    ASSERT_TRUE(waitUntilGone(screen));

    deliver(settings, QStringLiteral("/app/auth-settings"));
    EXPECT_TRUE(qobject_cast<OtpVerificationScreen*>(navigator->currentPage()));
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/wallet"), QString()}));
    EXPECT_TRUE(dialogs.isEmpty());
}

// A resend is on its way when the verification succeeds and leaves the code screen: the resend's
// late answer shows nothing.
TEST_F(RegisterScreenTest, CodeScreenLeftByItsVerificationWhileAResendIsOnItsWay)
{
    test::HeldAnswer resent(FakeResponse::json({{"message", "Sent again"}}));
    server->on("POST", "/auth/request-otp", resent.handler());
    server->on("POST", "/auth/register", FakeResponse::json({{"message", "Done"}}));
    navigator->push(QStringLiteral("/login"));
    OtpVerificationArguments args;
    args.purpose = QStringLiteral("register");
    args.whatsapp = QStringLiteral("970599123456");
    args.pendingRegistrationId = QStringLiteral("reg-1");
    args.termsAccepted = true;
    // The code screen is built directly from its arguments, without the registration form, and it
    // is pushed with no route name. The wait for /login below therefore cannot be met by this page
    // itself.
    navigator->pushPage(new OtpVerificationScreen(args));
    const QPointer<QWidget> code = navigator->currentPage();

    Clock::advance(60s);
    auto* resend = find<QPushButton>(QStringLiteral("resendButton"));
    waitUntil([resend] { return resend->isEnabled(); });
    click(resend);
    // The resend must have reached the server before the code is verified, or the two would not
    // overlap.
    waitUntil([&] { return resent.arrived(); });
    field(QStringLiteral("codeField"))->setText(QStringLiteral("1234"));
    click(find(QStringLiteral("verifyButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    ASSERT_TRUE(waitUntilGone(code));

    deliver(resent, QStringLiteral("/auth/request-otp"));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/login")});
    // The one dialog is the verification's own. The resend's message would have made it two.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_otp_verification_screen.002")));
}

} // namespace
} // namespace pelvora
