// Sign-in over the fake service: password only, with the code screen, refusals, checks, the
// settings' notices and the offline variant.
#include "app/signin/login_screen.h"
#include "app/signin/otp_verification_screen.h"

#include "app/core/error_message_service.h"
#include "app/services/app_route_observer.h"

#include "signin/auth_screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pelvora {
namespace {

using test::arText;
using test::FakeResponse;

const Json user{{"id", 7}, {"username", "sam"}, {"permissions", {{"canViewBalance", true}}}};

class LoginScreenTest : public test::AuthScreenTest {
protected:
    void SetUp() override
    {
        AuthScreenTest::SetUp();
        server->on("POST", "/auth/login", FakeResponse::json({{"token", "token-9"}, {"user", user}}));
    }

    LoginScreen* openLogin(const QString& route = QStringLiteral("/login"), const QVariantMap& arguments = {})
    {
        open(route, arguments);
        return qobject_cast<LoginScreen*>(navigator->currentPage());
    }
    void typeCredentials(const QString& identifier, const QString& password)
    {
        field(QStringLiteral("identifierField"))->setText(identifier);
        field(QStringLiteral("passwordField"))->setText(password);
    }
    // The text a refusal of the code request shows: the failure met directly, cleaned, with the
    // identifier in front.
    QString refusalText(const QString& identifier)
    {
        QString message;
        try {
            OtpRequestInput input;
            input.identifier = identifier;
            input.password = QStringLiteral("pw");
            test::await(AuthService().requestOtp(QStringLiteral("login"), input));
        } catch (const std::exception& error) {
            message = ErrorMessageService::sanitize(ErrorValue(error));
        }
        server->clear();
        return arText(QStringLiteral("screens_login_screen.012"),
                      {{QStringLiteral("username"), identifier}, {QStringLiteral("message"), message}});
    }
};

TEST_F(LoginScreenTest, PasswordOnlySignsInAtOnceAndOpensHome)
{
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"otpRequired", false}}));
    openLogin();
    typeCredentials(QStringLiteral("  Sam "), QStringLiteral(" pw "));
    steps = {press(QStringLiteral("cancelButton"))}; // the optional protection prompt
    click(find(QStringLiteral("signInButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
    EXPECT_EQ(navigator->depth(), 1);

    const QList<test::FakeRequest> asked = server->requestsTo("POST", "/auth/request-otp");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].json()["purpose"], "login");
    EXPECT_EQ(asked[0].json()["username"], "Sam");
    EXPECT_EQ(asked[0].json()["password"], " pw ");
    const QList<test::FakeRequest> signedIn = server->requestsTo("POST", "/auth/login");
    ASSERT_EQ(signedIn.size(), 1);
    EXPECT_EQ(signedIn[0].json()["otpCode"], "");
    EXPECT_EQ(signedIn[0].json()["password"], " pw ");

    EXPECT_TRUE(test::await(SessionStore::isLoggedIn()));
    EXPECT_EQ(test::await(LocalSecurityService::trustedUsername()), QStringLiteral("sam"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].name, QStringLiteral("localSecuritySetupPrompt"));
}

TEST_F(LoginScreenTest, WithACodeTheCodeScreenSignsInAndCanOpenTheSecuritySetup)
{
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"message", " Code sent "}, {"debugOtpCode", "4321"}}));
    openLogin();
    typeCredentials(QStringLiteral("0599123456"), QStringLiteral("pw"));
    click(find(QStringLiteral("signInButton")));
    ASSERT_TRUE(waitForCodeScreen());
    // The sign-in form stays below; the code step is a page without a route.
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/login"), QString()}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("destinationLine"))->text(), QChar(0x2066) + QStringLiteral("970599123456") + QChar(0x2069));
    EXPECT_FALSE(find(QStringLiteral("infoNote"))->isHidden());
    // Only a build made for testing shows the code the service revealed.
    EXPECT_EQ(find(QStringLiteral("debugCodeBox"))->isHidden(), !otp::debugCodesShown());

    field(QStringLiteral("codeField"))->setText(QStringLiteral(" 4321 "));
    steps = {press(QStringLiteral("openSettingsButton"))};
    click(find(QStringLiteral("verifyButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/security-settings")));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->currentArguments(), (QVariantMap{{"showSetupHint", true}}));

    const QList<test::FakeRequest> signedIn = server->requestsTo("POST", "/auth/login");
    ASSERT_EQ(signedIn.size(), 1);
    EXPECT_EQ(signedIn[0].json()["username"], "970599123456");
    EXPECT_EQ(signedIn[0].json()["otpCode"], "4321");
    EXPECT_EQ(test::await(LocalSecurityService::trustedUsername()), QStringLiteral("970599123456"));
}

// Each page that opens for input has the keyboard in its first field: typed keys land there, on the
// sign-in form and then on its code step.
TEST_F(LoginScreenTest, TypingGoesIntoTheFirstFieldOfEachPageThatOpensForInput)
{
    const auto typeInto = [&](const char* fieldName, const QString& keys) {
        QLineEdit* edit = field(QLatin1String(fieldName));
        EXPECT_TRUE(test::waitUntil([&] { return edit && edit->hasFocus(); })) << fieldName << " has the keyboard";
        QTest::keyClicks(QApplication::focusWidget(), keys);
        EXPECT_EQ(edit ? edit->text() : QString(), keys) << fieldName;
    };
    const struct {
        const char* route;
        const char* first;
    } pages[] = {{"/register", "fullNameField"}, {"/forgot-password", "nationalIdField"}};
    for (const auto& page : pages) {
        open(QLatin1String(page.route));
        typeInto(page.first, QStringLiteral("Sam"));
    }

    server->on("POST", "/auth/request-otp", FakeResponse::json({{"message", "Code sent"}}));
    openLogin();
    typeInto("identifierField", QStringLiteral("sam"));
    QTest::keyClicks(field(QStringLiteral("passwordField")), QStringLiteral("pw"));
    QTest::keyClick(field(QStringLiteral("passwordField")), Qt::Key_Return);
    ASSERT_TRUE(waitForCodeScreen());
    typeInto("codeField", QStringLiteral("4321"));
}

TEST_F(LoginScreenTest, ThePasswordReachesNoRouteArgumentObserverOrReport)
{
    const QString password = QStringLiteral("Pw-8812-secret");
    AppRouteObserver::instance().attach(navigator);
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"message", "Code sent"}}));
    server->on("POST", "/auth/login", FakeResponse::json({{"message", "Invalid code"}}, 422));
    openLogin();
    typeCredentials(QStringLiteral("sam"), password);
    click(find(QStringLiteral("signInButton")));
    ASSERT_TRUE(waitForCodeScreen());

    // A refused code: its error dialog is reported to the service.
    field(QStringLiteral("codeField"))->setText(QStringLiteral("1111"));
    click(find(QStringLiteral("verifyButton")));
    expectDialogs(1);
    waitUntil([] { return !server->requestsTo("POST", "/app/report-crash").isEmpty(); });
    // The code step did send the password, where it belongs.
    ASSERT_EQ(server->requestsTo("POST", "/auth/login").size(), 1);
    EXPECT_EQ(server->requestsTo("POST", "/auth/login")[0].json()["password"], password.toStdString());

    EXPECT_TRUE(navigator->currentArguments().isEmpty());
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/login"), QString()}));
    EXPECT_FALSE(AppRouteObserver::instance().currentRouteName().value_or(QString()).contains(password));
    for (const test::FakeRequest& report : server->requestsTo("POST", "/app/report-crash"))
        EXPECT_FALSE(report.body.contains(password.toUtf8())) << report.body.toStdString();
    AppRouteObserver::instance().resetForTesting();
}

TEST_F(LoginScreenTest, RefusalsShowTheCleanedMessageForTheUser)
{
    struct Case {
        const char* name;
        Json body;
        int status;
        bool prefixed;
    };
    // The screen looks at no device flag: a device waiting for approval is a refusal like any
    // other. Its cleaned text is the fixed device message, which the alert dialog recognises
    // again in the combined text and shows on its own.
    const QList<Case> cases = {
        {"wrong password", Json{{"message", "Invalid username or password"}}, 401, true},
        {"device awaiting approval",
         Json{{"message", "Device is not approved yet"}, {"deviceApprovalRequired", true}, {"deviceApprovalPending", true}},
         403, false},
    };
    openLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->on("POST", "/auth/request-otp", FakeResponse::json(c.body, c.status));
        const QString expected = c.prefixed ? refusalText(QStringLiteral("sam"))
                                            : arText(QStringLiteral("services_error_message_service.010"));
        dialogs.clear();
        typeCredentials(QStringLiteral("sam"), QStringLiteral("pw"));
        click(find(QStringLiteral("signInButton")));
        expectDialogs(1);
        EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_login_screen.002")));
        EXPECT_EQ(dialogs[0].message, expected);
        waitUntil([this] { return !qobject_cast<LoginScreen*>(navigator->currentPage())->controller().isSubmitting; });
        EXPECT_EQ(field(QStringLiteral("identifierField"))->text(), QStringLiteral("sam"));
        EXPECT_TRUE(server->requestsTo("POST", "/auth/login").isEmpty());
    }
}

TEST_F(LoginScreenTest, EnterUnderTheErrorDialogSendsNoSecondSignIn)
{
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"message", "Invalid username or password"}}, 401));
    LoginScreen* screen = openLogin();
    typeCredentials(QStringLiteral("sam"), QStringLiteral("wrong"));
    QPointer<QDialog> shown;
    steps = {[&](QDialog* dialog) { shown = dialog; }}; // left open
    QTest::keyClick(field(QStringLiteral("passwordField")), Qt::Key_Return);
    expectDialogs(1);
    ASSERT_TRUE(shown);
    waitUntil([screen] { return !screen->controller().isSubmitting; });

    // Enter again on the field while the error is open: no sign-in starts.
    QTest::keyClick(field(QStringLiteral("passwordField")), Qt::Key_Return);
    EXPECT_FALSE(screen->controller().isSubmitting);
    pressButton(shown, QStringLiteral("acknowledgeButton"));
    waitUntil([screen] { return !screen->controller().messageOpen; });

    // Once it is closed, Enter signs in again: one request each time.
    QTest::keyClick(field(QStringLiteral("passwordField")), Qt::Key_Return);
    expectDialogs(2);
    EXPECT_EQ(server->requestsTo("POST", "/auth/request-otp").size(), 2);
    EXPECT_EQ(dialogs.size(), 2);
}

TEST_F(LoginScreenTest, ChecksComeBeforeAnyRequest)
{
    LoginScreen* screen = openLogin();
    typeCredentials(QStringLiteral("sa"), QStringLiteral("pw"));
    click(find(QStringLiteral("signInButton")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, arText(QStringLiteral("screens_login_screen.010")));
    EXPECT_FALSE(screen->controller().isSubmitting);
    waitUntil([screen] { return !screen->controller().messageOpen; });
    // Enter in the identifier field moves to an empty password instead of sending.
    typeCredentials(QStringLiteral("sam"), QString());
    QTest::keyClick(field(QStringLiteral("identifierField")), Qt::Key_Return);
    EXPECT_TRUE(field(QStringLiteral("passwordField"))->hasFocus());
    EXPECT_FALSE(screen->controller().isSubmitting);
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("POST", "/auth/request-otp").isEmpty());
}

TEST_F(LoginScreenTest, SettingsDecideTheNoticeAndTheLinksOpenTheirRoutes)
{
    openLogin(QStringLiteral("/login"), {{"initialIdentifier", " sama "}});
    EXPECT_EQ(field(QStringLiteral("identifierField"))->text(), QStringLiteral("sama"));
    // The contact always has a support number (the build's own when the service has none).
    waitUntil([this] { return !find(QStringLiteral("supportButton"))->isHidden(); });
    EXPECT_TRUE(find(QStringLiteral("registrationDisabledNotice"))->isHidden());

    navigator->pop();
    ApiService::replaceCachedAuthSettings(std::nullopt);
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", {{"registrationEnabled", "true"}}}}));
    openLogin();
    waitUntil([this] { return !find(QStringLiteral("registrationDisabledNotice"))->isHidden(); });
    // "Create account" still opens the registration screen, and support its own route.
    server->on("POST", "/auth/register/pending", FakeResponse::json({{"hasPendingRegistration", false}}));
    click(find(QStringLiteral("createAccountButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/register")));
    navigator->pop();
    click(find(QStringLiteral("supportButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/support-tickets")));
}

TEST_F(LoginScreenTest, OfflineVariantOpensTheUnlockOnlyForAProtectedSavedSession)
{
    openLogin(QStringLiteral("/login-offline"));
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
    EXPECT_TRUE(find(QStringLiteral("identifierField"))->isHidden());
    EXPECT_FALSE(find(QStringLiteral("offlineNotice"))->isHidden());

    // A saved session without a PIN or biometrics is refused, and kept.
    signIn(user);
    click(find(QStringLiteral("signInButton")));
    expectDialogs(1);
    EXPECT_TRUE(dialogs[0].message.startsWith(QStringLiteral("الوصول دون اتصال")));
    EXPECT_TRUE(test::await(SessionStore::isLoggedIn()));

    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    test::await(LocalSecurityService::markDeviceTrusted(QStringLiteral("sam")));
    click(find(QStringLiteral("signInButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/unlock")));
    EXPECT_EQ(navigator->currentArguments(), (QVariantMap{{"returnRoute", "/home"}}));
    EXPECT_EQ(navigator->depth(), 1);
}

// A sign-in without a code replaces the whole stack while the screen's settings are still on
// their way: their late answer finds the screen gone and changes nothing.
TEST_F(LoginScreenTest, SettingsAnsweringAfterTheSignInLeftTheScreenChangeNothing)
{
    test::HeldAnswer settings(FakeResponse::json({{"auth", {{"registrationEnabled", false}}}}));
    server->on("GET", "/app/auth-settings", settings.handler());
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"otpRequired", false}}));
    const QPointer<QWidget> screen = openLogin();
    waitUntil([&] { return settings.arrived(); });
    typeCredentials(QStringLiteral("sam"), QStringLiteral("pw"));
    steps = {press(QStringLiteral("cancelButton"))}; // the optional protection prompt
    click(find(QStringLiteral("signInButton")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/home")));
    ASSERT_TRUE(waitUntilGone(screen));

    deliver(settings, QStringLiteral("/app/auth-settings"));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/home")});
    EXPECT_EQ(dialogs.size(), 1);
}

} // namespace
} // namespace pelvora
