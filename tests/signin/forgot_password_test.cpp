// Password recovery: the checks of the three steps, and the steps over the fake service.
#include "app/signin/forgot_password_controller.h"
#include "app/signin/forgot_password_screen.h"

#include "signin/auth_screen_fixture.h"

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

// Exercises password recovery at two levels. The first three tests call the controller's static
// functions directly; a refused input yields a translation key, built by key(), and an accepted
// one yields nullopt. The screen tests then drive the real widgets against a fake server, which
// must have its answers registered before a button is clicked. Each screen test reads the
// fixture's recorded dialogs, the navigator's routes or the requests the server received to see
// what a step did.
QString key(const char* number) { return QStringLiteral("screens_forgot_password_screen.") + QLatin1String(number); }

// From the second case on, a single input is wrong and the others are valid, so the expected key
// points at one rule. The first case, with everything empty, shows that the check for missing
// values wins over those for format.
TEST(ForgotPasswordControllerTest, LookupChecksInOrder)
{
    using C = ForgotPasswordController;
    const QString date = QStringLiteral("1990-05-17");
    const QString id = QStringLiteral("401234567");
    const QString phone = QStringLiteral("970599123456");
    EXPECT_EQ(C::validateLookupInputs(QString(), QString(), QString()), key("033"));
    EXPECT_EQ(C::validateLookupInputs(date, id, QString()), key("033"));
    // All digits, so only the length can get it refused.
    EXPECT_EQ(C::validateLookupInputs(date, QString(33, QLatin1Char('1')), phone), key("034"));
    // A space inside the number is refused, while the screen test below shows that spaces around
    // it are trimmed before the check. The hyphen in the last case is accepted.
    EXPECT_EQ(C::validateLookupInputs(date, QStringLiteral("40 123"), phone), key("034"));
    EXPECT_EQ(C::validateLookupInputs(date, QStringLiteral("40a123"), phone), key("034"));
    EXPECT_EQ(C::validateLookupInputs(QStringLiteral("17/05/1990"), id, phone), key("035"));
    // The right shape but no such day, so it gets a different key from the wrongly shaped date
    // above.
    EXPECT_EQ(C::validateLookupInputs(QStringLiteral("2023-02-30"), id, phone), key("001"));
    EXPECT_EQ(C::validateLookupInputs(date, id, QStringLiteral("12345")), key("002"));
    // 5 and 16 digits are both refused with the same key; the 12 digits of the valid number pass.
    EXPECT_EQ(C::validateLookupInputs(date, id, QString(16, QLatin1Char('9'))), key("002"));
    EXPECT_EQ(C::validateLookupInputs(date, QStringLiteral("40-123"), phone), std::nullopt);
}

TEST(ForgotPasswordControllerTest, UsernameAndResetChecks)
{
    using C = ForgotPasswordController;
    EXPECT_EQ(C::validateUsernameInput(QString()), key("030"));
    // Two letters are refused and "abc" passes below, which puts the lower limit at three. 65
    // letters are too many.
    EXPECT_EQ(C::validateUsernameInput(QStringLiteral("ab")), key("031"));
    EXPECT_EQ(C::validateUsernameInput(QString(65, QLatin1Char('a'))), key("031"));
    EXPECT_EQ(C::validateUsernameInput(QStringLiteral("ali#1")), key("032"));
    EXPECT_EQ(C::validateUsernameInput(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(C::validateUsernameInput(QStringLiteral("محمد.علي")), std::nullopt);

    const QString user = QStringLiteral("sama");
    const QString good = QStringLiteral("abcdefg1");
    // The username is the last argument, yet leaving it out gives the same key as an empty
    // username in its own check.
    EXPECT_EQ(C::validateResetInputs(good, QStringLiteral("1234"), QString()), key("030"));
    // Six characters with the spaces, four without: the spaces around the code don't count against
    // it. 3 and 11 digits are refused below.
    EXPECT_EQ(C::validateResetInputs(good, QStringLiteral(" 1234 "), user), std::nullopt);
    EXPECT_EQ(C::validateResetInputs(good, QStringLiteral("123"), user), key("003"));
    EXPECT_EQ(C::validateResetInputs(good, QString(11, QLatin1Char('1')), user), key("003"));
    // It has both a letter and a digit, so only its length of 4 is at fault. The next two have 8
    // characters but lack a digit or a letter, and share one key.
    EXPECT_EQ(C::validateResetInputs(QStringLiteral("abc1"), QStringLiteral("1234"), user), key("036"));
    EXPECT_EQ(C::validateResetInputs(QStringLiteral("abcdefgh"), QStringLiteral("1234"), user), key("037"));
    EXPECT_EQ(C::validateResetInputs(QStringLiteral("12345678"), QStringLiteral("1234"), user), key("037"));
    // Arabic letters count as letters; Arabic-Indic digits never as digits.
    EXPECT_EQ(C::validateResetInputs(QStringLiteral("كلمةسرية1"), QStringLiteral("1234"), user), std::nullopt);
    EXPECT_EQ(C::validateResetInputs(QStringLiteral("abcdefg١"), QStringLiteral("1234"), user), key("037"));
}

TEST(ForgotPasswordControllerTest, DatesAndLookupAnswers)
{
    using C = ForgotPasswordController;
    // The year is padded to four digits, which keeps the year-month-day shape that the lookup
    // check asks for.
    EXPECT_EQ(C::formatDate(QDate(987, 3, 4)), QStringLiteral("0987-03-04"));
    // The current day is passed in, so these results don't depend on when the test runs.
    const QDate today(2026, 12, 18);
    // With no date yet, the picker starts on 1 January 18 years back: 2026 - 18 = 2008, whatever
    // the month and day of today.
    EXPECT_EQ(C::initialPickerDate(QString(), today), QDate(2008, 1, 1));
    EXPECT_EQ(C::initialPickerDate(QStringLiteral("1990-05-17"), today), QDate(1990, 5, 17));
    // A date after today is pulled back to today.
    EXPECT_EQ(C::initialPickerDate(QStringLiteral("2030-01-01"), today), today);

    EXPECT_EQ(C::lookedUpUsername(Json{{"user", {{"username", "sama"}}}}), QStringLiteral("sama"));
    // A user object without a name gives an empty string, while a missing user or one that is not
    // an object gives nullopt. Callers must keep the two apart.
    EXPECT_EQ(C::lookedUpUsername(Json{{"user", Json::object()}}), QString());
    EXPECT_EQ(C::lookedUpUsername(Json{{"user", "sama"}}), std::nullopt);
    EXPECT_EQ(C::lookedUpUsername(Json::object()), std::nullopt);
}

class ForgotPasswordScreenTest : public test::AuthScreenTest {
protected:
    void SetUp() override
    {
        AuthScreenTest::SetUp();
        // Lies beneath the recovery screen, so that closing it after a reset uncovers a route the
        // tests can wait for.
        navigator->push(QStringLiteral("/login"));
        open(ForgotPasswordScreen::routeName);
    }
};

TEST_F(ForgotPasswordScreenTest, ThreeStepsFillTheUsernameSendTheCodeAndResetThenClose)
{
    server->on("POST", "/auth/account-recovery/lookup", FakeResponse::json({{"user", {{"username", "sama"}}}}));
    server->on("POST", "/auth/password-reset/request-otp", FakeResponse::json({{"message", "sent"}, {"debugOtpCode", "777"}}));
    server->on("POST", "/auth/password-reset/reset", FakeResponse::json(Json::object()));

    // Step 1: nothing goes out while the identity is incomplete.
    click(find(QStringLiteral("lookupButton")));
    // The list of dialogs is not cleared during the test, so counts and indexes run on from step
    // to step.
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, arText(key("033")));
    field(QStringLiteral("nationalIdField"))->setText(QStringLiteral(" 401234567 "));
    field(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-05-17"));
    // The spaces go and the leading 0 gives way to the country code: 059 912 3456 is sent as
    // 970599123456.
    field(QStringLiteral("phoneField"))->setText(QStringLiteral("059 912 3456"));
    click(find(QStringLiteral("lookupButton")));
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, arText(key("011")));
    // Nobody types the username in this test. The lookup fills it in, and the reset request at the
    // end must carry the same name.
    EXPECT_EQ(field(QStringLiteral("usernameField"))->text(), QStringLiteral("sama"));
    const QList<test::FakeRequest> lookups = server->requestsTo("POST", "/auth/account-recovery/lookup");
    // The button was clicked twice, but the first click stopped at the check and sent nothing.
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].json(), (Json{{"nationalId", "401234567"}, {"birthDate", "1990-05-17"},
                                       {"whatsapp", "970599123456"}, {"countryCode", "970"}}));

    // Step 2: the revealed code shows only in a build made for testing.
    click(find(QStringLiteral("sendCodeButton")));
    expectDialogs(3);
    EXPECT_EQ(dialogs[2].message, arText(key("038")));
    EXPECT_EQ(find(QStringLiteral("debugLine"))->isHidden(), !otp::debugCodesShown());

    // Step 3: the password goes as typed, the code trimmed; success closes the screen.
    field(QStringLiteral("codeField"))->setText(QStringLiteral(" 7777 "));
    field(QStringLiteral("newPasswordField"))->setText(QStringLiteral(" secret12 "));
    click(find(QStringLiteral("resetButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    EXPECT_EQ(dialogs.last().title, arText(key("014")));
    const QList<test::FakeRequest> resets = server->requestsTo("POST", "/auth/password-reset/reset");
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0].json()["otpCode"], "7777");
    EXPECT_EQ(resets[0].json()["newPassword"], " secret12 ");
    EXPECT_EQ(resets[0].json()["username"], "sama");
}

TEST_F(ForgotPasswordScreenTest, RefusalsKeepTheScreenAndALookupWithoutUserIsAFailure)
{
    // An answer that carries no user makes lookedUpUsername return nullopt, and the screen reports
    // that as a failed lookup.
    server->on("POST", "/auth/account-recovery/lookup", FakeResponse::json({{"message", "ok"}}));
    server->on("POST", "/auth/password-reset/reset", FakeResponse::json({{"message", "Invalid code"}}, 422));
    field(QStringLiteral("nationalIdField"))->setText(QStringLiteral("401234567"));
    field(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-05-17"));
    field(QStringLiteral("phoneField"))->setText(QStringLiteral("0599123456"));
    click(find(QStringLiteral("lookupButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, arText(key("012")));

    // Typed by hand because the failed lookup supplied no name, and the reset check refuses an
    // empty one.
    field(QStringLiteral("usernameField"))->setText(QStringLiteral("sama"));
    field(QStringLiteral("codeField"))->setText(QStringLiteral("1234"));
    field(QStringLiteral("newPasswordField"))->setText(QStringLiteral("secret12"));
    click(find(QStringLiteral("resetButton")));
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, arText(key("015")));
    EXPECT_EQ(dialogs[1].message, QStringLiteral("Invalid code"));
    // The error dialog can appear while the reset still counts as running. Waiting for its end
    // makes the checks below describe the settled screen.
    waitUntil([this] { return !qobject_cast<ForgotPasswordScreen*>(navigator->currentPage())->controller().isResetting; });
    EXPECT_EQ(navigator->currentRouteName(), ForgotPasswordScreen::routeName);
    // The password stays in its field, so a user with a wrong code needs to correct only the code.
    EXPECT_EQ(field(QStringLiteral("newPasswordField"))->text(), QStringLiteral("secret12"));
}

TEST_F(ForgotPasswordScreenTest, BirthDateComesFromThePicker)
{
    // Scripted before the click that opens the picker. It confirms without choosing a day, so the
    // field receives the picker's starting date.
    steps = {press(QStringLiteral("confirmButton"))};
    QTest::mouseClick(field(QStringLiteral("birthDateField")), Qt::LeftButton);
    waitUntil([this] { return !field(QStringLiteral("birthDateField"))->text().isEmpty(); });
    EXPECT_EQ(field(QStringLiteral("birthDateField"))->text(),
              ForgotPasswordController::formatDate(QDate(QDate::currentDate().year() - 18, 1, 1)));
    // Read-only blocks typing but not setText, which is how the other tests fill this field.
    EXPECT_TRUE(field(QStringLiteral("birthDateField"))->isReadOnly());
}

// The steps run independently: a lookup is still on its way when the reset succeeds and closes the
// screen. Its late answer fills nothing and shows nothing.
TEST_F(ForgotPasswordScreenTest, ALookupAnsweringAfterTheResetClosedTheScreenChangesNothing)
{
    test::HeldAnswer lookup(FakeResponse::json({{"user", {{"username", "sama"}}}}));
    server->on("POST", "/auth/account-recovery/lookup", lookup.handler());
    server->on("POST", "/auth/password-reset/reset", FakeResponse::json(Json::object()));
    // A QPointer turns null when the widget is destroyed, so the test can watch for that without
    // touching a dead object.
    const QPointer<QWidget> screen = navigator->currentPage();
    field(QStringLiteral("nationalIdField"))->setText(QStringLiteral("401234567"));
    field(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-05-17"));
    field(QStringLiteral("phoneField"))->setText(QStringLiteral("0599123456"));
    click(find(QStringLiteral("lookupButton")));
    // The lookup must have reached the server before the reset starts, or there would be no
    // pending answer when the screen closes.
    waitUntil([&] { return lookup.arrived(); });

    field(QStringLiteral("usernameField"))->setText(QStringLiteral("sama"));
    field(QStringLiteral("codeField"))->setText(QStringLiteral("1234"));
    field(QStringLiteral("newPasswordField"))->setText(QStringLiteral("secret12"));
    click(find(QStringLiteral("resetButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    ASSERT_TRUE(waitUntilGone(screen));

    // Released only once the screen is destroyed, which is the case under test.
    deliver(lookup, QStringLiteral("/auth/account-recovery/lookup"));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/login")});
    // The one dialog is the reset's success message. A lookup that still reported its result would
    // have added a second.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, arText(key("014")));
}

} // namespace
} // namespace pelvora
