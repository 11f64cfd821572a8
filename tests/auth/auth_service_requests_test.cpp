/*
 * Runs AuthService against a fake server with fake secure storage and preferences, and checks both
 * the requests it sends and the session it leaves behind. A test scripts the answers first, often
 * stores a session with signIn, awaits a call, and then reads the recorded requests and the stored
 * token and user. The session belongs to SessionStore and not to an AuthService instance, so
 * several instances see the same session and share a refresh that is under way. The refresh tests
 * at the end build on this with two instances at once.
 */
#include "app/auth/auth_service.h"

#include "app/core/app_version_service.h"
#include "app/core/error_message_service.h"
#include "tests/api/service_test_fixture.h"
#include "support/held_answer.h"
#include "support/language_check.h"
#include "support/time_limit.h"
#include "support/wait.h"

namespace pelvora {
namespace {

using test::await;
using test::FakeRequest;
using test::FakeResponse;
using namespace std::chrono_literals;

// Returns the keys in the object's own order. The expected lists are not alphabetical, so
// comparing with them checks the order of the fields in the body as well as which fields are
// there.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Turns a task with a result into one without, so that different calls fit one signature. The task
// is taken by value and lives in this coroutine until it ends; an exception from it still reaches
// the caller.
QCoro::Task<void> discardResult(QCoro::Task<OtpRequestResult> task) { co_await std::move(task); }

class AuthServiceTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // A known device id lets the tests compare the X-Device-Id header and the deviceId field
        // with an exact value.
        fakes.preferences->setString("device_id", "dev-1");
    }
};

// Screens start a request and may be gone before it ends, and their service with them.
TEST_F(AuthServiceTest, RequestsOutliveTheInstanceThatStartedThem)
{
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"otpRequired", false}}));
    server->on("POST", "/auth/password-reset/reset", FakeResponse::json(Json::object()));
    server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    // The sign-out case needs a stored token, because logout without one sends no request.
    signIn("tok-1", Json{{"id", 5}});
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(AuthService&)> start;
        QString path;
    };
    const QList<Case> cases{
        {"code request",
         [](AuthService& auth) -> QCoro::Task<void> {
             // This lambda is not a coroutine, so input is destroyed as soon as it returns, while
             // the request still waits for the keyring. The request therefore has to live on its
             // own copy of the values.
             OtpRequestInput input;
             input.identifier = QStringLiteral("sam");
             return discardResult(auth.requestOtp(QStringLiteral("login"), input));
         },
         QStringLiteral("/auth/request-otp")},
        {"password reset",
         [](AuthService& auth) { return auth.resetPassword(QStringLiteral("sam"), QStringLiteral("1234"), QStringLiteral("pw")); },
         QStringLiteral("/auth/password-reset/reset")},
        {"sign-out", [](AuthService& auth) { return auth.logout(); }, QStringLiteral("/auth/logout")},
    };
    // A keyring that answers later, as the real one does: each request waits before it sends.
    fakes.secureStorage->delay = 1ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that the instance can be destroyed at a chosen moment, in the middle
        // of the request.
        auto auth = std::make_unique<AuthService>();
        QCoro::Task<void> request = c.start(*auth);
        // The request has started but is held up by the keyring's delay. From here on it may not
        // touch any member of the service that started it.
        auth.reset();
        EXPECT_NO_THROW(await(std::move(request)));
        // Ending without an exception is not enough: one recorded request proves that it was sent
        // and not quietly dropped. Each case has its own path, so the counts do not add up across
        // cases.
        EXPECT_EQ(server->requestsTo("POST", c.path).size(), 1);
    }
}

TEST_F(AuthServiceTest, SignInWithoutOtpThenARestartReadsTheSessionBack)
{
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"otpRequired", false}, {"message", "ok"}}));
    server->on("POST", "/auth/login",
               FakeResponse::json({{"token", "tok-1"}, {"user", {{"id", 5}, {"role", "merchant"}}}, {"refreshToken", "r-1"}}));
    AuthService auth;
    OtpRequestInput input;
    // The spaces are deliberate: the identifier is trimmed before it is sent, while the password
    // goes out unchanged, since a space may be part of it.
    input.identifier = QStringLiteral("  Sam.Trader ");
    input.password = QStringLiteral(" secret ");
    const OtpRequestResult otp = await(auth.requestOtp("login", input));
    EXPECT_EQ(otp.otpRequired, false);
    EXPECT_EQ(otp.message, "ok");

    await(auth.login(QStringLiteral("  Sam.Trader "), QStringLiteral(" secret "), QString()));
    const Json body = server->requestsTo("POST", "/auth/login").last().json();
    // The full list also shows what is missing: with no refresh token stored, the body has no
    // deviceRefreshToken field. SignInWithOtpSendsTheCodeAndTheStoredRefreshToken covers the other
    // case.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"username", "identifier", "password", "otpCode", "otpPurpose",
                                                      "deviceId"}));
    EXPECT_EQ(body["username"], "Sam.Trader");
    EXPECT_EQ(body["identifier"], "Sam.Trader");
    EXPECT_EQ(body["password"], " secret ");
    EXPECT_EQ(body["otpCode"], "");
    EXPECT_EQ(body["deviceId"], "dev-1");
    const FakeRequest request = server->lastRequest();
    EXPECT_EQ(request.header("X-Device-Id"), "dev-1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("Authorization"));

    // A restart: the class-level memory is gone, secure storage is not.
    SessionStore::resetMemoryForTesting();
    // The peek looks at memory alone and finds nothing. The awaited calls that follow must fetch
    // the session from secure storage, including the refresh token saved at sign-in.
    EXPECT_EQ(SessionStore::peekCurrentUser(), std::nullopt);
    EXPECT_TRUE(await(auth.isLoggedIn()));
    EXPECT_EQ(await(auth.token()), "tok-1");
    EXPECT_EQ((*await(auth.currentUser()))["role"], "merchant");
    EXPECT_EQ(await(SessionStore::deviceRefreshToken()), "r-1");
}

TEST_F(AuthServiceTest, SignInWithOtpSendsTheCodeAndTheStoredRefreshToken)
{
    signIn("old", Json{{"id", 5}}, QStringLiteral("r-0"));
    server->on("POST", "/auth/request-otp",
               FakeResponse::json({{"otpRequired", true}, {"whatsapp", "+97059"}, {"debugOtpCode", 123456}}));
    server->on("POST", "/auth/login", FakeResponse::json({{"token", "tok-2"}, {"user", {{"id", 5}}}}));
    AuthService auth;
    OtpRequestInput input;
    input.identifier = QStringLiteral("sam");
    const OtpRequestResult otp = await(auth.requestOtp(" login ", input));
    EXPECT_EQ(otp.otpRequired, true);
    // The service sent this code as a number, and the result holds it as text.
    EXPECT_EQ(otp.debugOtpCode, "123456");
    // A code request for login carries the stored refresh token; one for registration leaves it
    // out, as RegistrationRequestsNeverReviveASession checks.
    EXPECT_EQ(server->lastRequest().json()["deviceRefreshToken"], "r-0");

    await(auth.login("sam", "pw", " 654321 "));
    const Json body = server->lastRequest().json();
    EXPECT_EQ(body["otpCode"], "654321");
    EXPECT_EQ(body["deviceRefreshToken"], "r-0");
    EXPECT_EQ(await(auth.token()), "tok-2");
    // The answer had no refresh token: the stored one is gone.
    EXPECT_EQ(await(SessionStore::deviceRefreshToken()), std::nullopt);
}

TEST_F(AuthServiceTest, AnAnswerWithoutTokenRaisesTheFixedErrorAndKeepsTheSession)
{
    signIn("old", Json{{"id", 5}});
    // The answer names user 6 but has no token. Neither part may be stored: afterwards the token
    // is still "old" and the user still has id 5.
    server->on("POST", "/auth/login", FakeResponse::json({{"user", {{"id", 6}}}}));
    AuthService auth;
    try {
        await(auth.login("sam", "pw", ""));
        // By default FAIL returns from the test and does not throw, so the handler below cannot
        // mistake it for the expected error.
        FAIL() << "no exception";
    } catch (const AuthRequestException& error) {
        // Comparing with the factory's own message keeps the test valid when the wording or the
        // language changes.
        EXPECT_EQ(error.message(), AuthRequestException::sessionNotStored().message());
        EXPECT_FALSE(error.deviceApprovalRequired);
    }
    EXPECT_EQ(await(auth.token()), "old");
    EXPECT_EQ((*await(auth.currentUser()))["id"], 5);
}

TEST_F(AuthServiceTest, RefusalsCarryTheDeviceFlagsOnlyWhenBooleanTrue)
{
    // The list is used up in order, one answer for each sign-in. The first has a boolean
    // deviceApprovalRequired; the second has the same flag as text, which must be ignored, beside
    // a boolean deviceSessionOtpRequired, which must be kept.
    server->on("POST", "/auth/login",
               QList<FakeResponse>{
                   FakeResponse::json({{"message", "Device waits"}, {"deviceApprovalRequired", true}}, 403),
                   FakeResponse::json({{"message", "Device waits"}, {"deviceApprovalRequired", "true"},
                                       {"deviceSessionOtpRequired", true}},
                                      403)});
    AuthService auth;
    try {
        await(auth.login("sam", "pw", ""));
        FAIL();
    } catch (const AuthRequestException& error) {
        EXPECT_TRUE(error.deviceApprovalRequired);
        EXPECT_EQ(error.message(), ErrorMessageService::sanitize(QStringLiteral("Device waits")));
    }
    try {
        await(auth.login("sam", "pw", ""));
        FAIL();
    } catch (const AuthRequestException& error) {
        EXPECT_FALSE(error.deviceApprovalRequired);
        EXPECT_TRUE(error.deviceSessionOtpRequired);
    }
    // Two refused sign-ins have left no token behind.
    EXPECT_EQ(await(auth.token()), std::nullopt);
}

TEST_F(AuthServiceTest, RegistrationRequestsNeverReviveASession)
{
    // A session with a refresh token is present on purpose. Without it, the checks that
    // deviceRefreshToken is absent would pass for the wrong reason.
    signIn("old", Json{{"id", 5}}, QStringLiteral("r-0"));
    server->on("POST", "/auth/request-otp", FakeResponse::json({{"otpRequired", "false"}}));
    // One answer serves two calls, since startRegistration and registerAccount post to the same
    // path. The first reads pendingRegistrationId from it, and the second hands back the whole
    // body, from which ok is read.
    server->on("POST", "/auth/register", FakeResponse::json({{"pendingRegistrationId", "p-1"}, {"ok", true}}));
    AuthService auth;
    OtpRequestInput input;
    input.pendingRegistrationId = QStringLiteral(" p-1 ");
    const OtpRequestResult otp = await(auth.requestOtp("register", input));
    EXPECT_EQ(otp.otpRequired, std::nullopt); // "false" as text is no answer
    const Json otpBody = server->lastRequest().json();
    EXPECT_FALSE(otpBody.contains("deviceRefreshToken"));
    // Fields that were not filled in are still listed. They are sent as null, as the password
    // check below shows, and not left out.
    EXPECT_EQ(keysOf(otpBody),
              (std::vector<std::string>{"purpose", "username", "identifier", "password", "fullName", "whatsapp",
                                        "countryCode", "nationalId", "birthDate", "referralPhone",
                                        "pendingRegistrationId", "deviceId", "termsAccepted"}));
    EXPECT_EQ(otpBody["pendingRegistrationId"], "p-1");
    EXPECT_TRUE(otpBody["password"].is_null());

    EXPECT_EQ(await(auth.startRegistration(" Sam ", " 0599 ", " +970 ", QStringLiteral("   "))).pendingRegistrationId,
              "p-1");
    const Json start = server->lastRequest().json();
    // Unlike the code request before it and the final registration after it, this step does send
    // the stored refresh token.
    EXPECT_EQ(start["deviceRefreshToken"], "r-0");
    // A referral phone made of spaces counts as not given and is sent as null, here and in
    // registerAccount.
    EXPECT_TRUE(start["referralPhone"].is_null());
    EXPECT_TRUE(start["username"].is_null());

    RegistrationInput registration;
    registration.fullName = " Sam Trader ";
    registration.username = "  Sam.Trader ";
    registration.whatsapp = "0599";
    registration.referralPhone = QStringLiteral("  ");
    registration.termsAccepted = true;
    registration.pendingRegistrationId = " p-1 ";
    registration.otpCode = " 111 ";
    EXPECT_EQ(await(auth.registerAccount(registration))["ok"], true);
    const Json reg = server->lastRequest().json();
    // Registration trims and lower-cases the user name, so "  Sam.Trader " becomes "sam.trader".
    // Sign-in trims it but keeps its capitals.
    EXPECT_EQ(reg["username"], "sam.trader");
    EXPECT_TRUE(reg["nationalId"].is_null());
    EXPECT_TRUE(reg["birthDate"].is_null());
    EXPECT_TRUE(reg["referralPhone"].is_null());
    EXPECT_EQ(reg["otpPurpose"], "register");
    EXPECT_FALSE(reg.contains("deviceRefreshToken"));
    // A successful registration does not sign the new account in: the earlier session stays as it
    // was.
    EXPECT_EQ(await(auth.token()), "old");
}

TEST_F(AuthServiceTest, PlainRefusalsBecomeAFinishedMessage)
{
    server->on("POST", "/auth/password-reset/reset", FakeResponse::json({{"message", "Code expired"}}, 400));
    server->on("POST", "/auth/register", FakeResponse::jsonText("", 400));
    AuthService auth;
    try {
        await(auth.resetPassword("sam", " 1 ", "new"));
        FAIL();
    } catch (const ApiException& error) {
        // The expected text is worked out from the same body by the message service, so the test
        // checks which wording is chosen without fixing the words.
        EXPECT_EQ(error.message(), ErrorMessageService::fromResponseBody(R"({"message":"Code expired"})"));
    }
    try {
        await(auth.startRegistration("a", "b", "c", std::nullopt));
        FAIL();
    } catch (const ApiException& error) {
        // Registration has its own fallback for a body without a message. In the table of the next
        // test it leads to entry 012, where a password reset leads to 001.
        EXPECT_EQ(error.message(), ErrorMessageService::fromRegistrationResponseBody(QString()));
    }
}

// A refusal worded by the tables is worded when it is shown: after a switch of language it reads in
// the new one, however it is shown; the service's own words stay its words.
TEST_F(AuthServiceTest, ARefusalIsWordedInTheLanguageShownNotTheOneItCameIn)
{
    enum class Call { signIn, registrationCode, registration, passwordReset };
    struct Case {
        const char* name;
        Call call;
        FakeResponse answer;
        // Holds the entry of the language tables that words the refusal. Without a key, ownWords
        // is expected unchanged in both languages.
        std::optional<QString> key;
        QString ownWords;
    };
    // The cases cover three sources of wording: a message that is recognised and replaced
    // ("Unauthorized" leads to entry 011), a blank message or missing body that leads to the
    // fallback of the call, and a usable message that is shown as it came.
    const Case cases[] = {
        {"sign-in refused as unauthorised", Call::signIn, FakeResponse::json({{"message", "Unauthorized"}}, 401),
         QStringLiteral("services_error_message_service.011"), {}},
        {"sign-in refused with no body", Call::signIn, FakeResponse::jsonText("", 500),
         QStringLiteral("services_error_message_service.001"), {}},
        {"registration code refused with a blank message", Call::registrationCode,
         FakeResponse::json({{"message", " "}, {"deviceApprovalRequired", true}}, 403),
         QStringLiteral("services_error_message_service.012"), {}},
        {"registration refused with no body", Call::registration, FakeResponse::jsonText("", 400),
         QStringLiteral("services_error_message_service.012"), {}},
        {"password reset refused with no body", Call::passwordReset, FakeResponse::jsonText("", 400),
         QStringLiteral("services_error_message_service.001"), {}},
        {"the service's own words", Call::passwordReset, FakeResponse::json({{"message", "Code expired"}}, 400),
         std::nullopt, QStringLiteral("Code expired")},
    };
    // A stored exception can be examined only by throwing it again. Any other type gives a marker
    // text, so the comparison fails with a readable message.
    const auto messageOf = [](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const AuthRequestException& refusal) {
            return refusal.message();
        } catch (const ApiException& refusal) {
            return refusal.message();
        } catch (...) {
        }
        return QStringLiteral("not a refusal");
    };
    AuthService auth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the loop body ends in English and the refusal has to
        // arrive while Arabic is selected.
        test::useLanguage("ar");
        std::exception_ptr kept;
        try {
            switch (c.call) {
            case Call::signIn:
                server->on("POST", "/auth/login", c.answer);
                await(auth.login("sam", "pw", ""));
                break;
            case Call::registrationCode:
                server->on("POST", "/auth/request-otp", c.answer);
                await(discardResult(auth.requestOtp("register", OtpRequestInput{})));
                break;
            case Call::registration:
                server->on("POST", "/auth/register", c.answer);
                await(discardResult(auth.startRegistration("Sam", "0599", "+970", std::nullopt)));
                break;
            case Call::passwordReset:
                server->on("POST", "/auth/password-reset/reset", c.answer);
                await(auth.resetPassword("sam", "1", "new"));
                break;
            }
        } catch (...) {
            // Keeps the exception alive after the handler, so that the same refusal can be worded
            // again once the language has changed.
            kept = std::current_exception();
        }
        // Must stop the test here: throwing an empty exception pointer again, as messageOf would,
        // is undefined behaviour.
        ASSERT_TRUE(kept) << "no refusal";
        EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue(kept)), c.key ? test::tableText(false, *c.key) : c.ownWords);
        test::useLanguage("en");
        const QString english = c.key ? test::tableText(true, *c.key) : c.ownWords;
        // The same kept error is now shown in two ways, through sanitize and through its own
        // message(). Both must follow the switch, so neither may have stored finished text when
        // the refusal came in.
        EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue(kept)), english);
        EXPECT_EQ(messageOf(kept), english);
    }
    test::useLanguage("ar");
}

TEST_F(AuthServiceTest, ProfileUpdateReplacesTheUserAndTakesTheRotatedToken)
{
    signIn("tok-1", Json{{"id", 5}, {"username", "old"}});
    // The new user comes in the body and the new token in a header, so the call has to take over
    // both.
    server->on("PUT", "/auth/profile",
               FakeResponse::json({{"user", {{"id", 5}, {"username", "sam"}}}}).withHeader("x-auth-token", "tok-2"));
    AuthService auth;
    ProfileUpdateInput input;
    input.username = " SAM ";
    await(auth.updateProfile(input));
    EXPECT_EQ(server->lastRequest().json()["username"], "sam");
    // The update itself still goes out with the old token; the new one arrives with its answer.
    EXPECT_EQ(server->lastRequest().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ((*await(auth.currentUser()))["username"], "sam");
    // The token from the header may be stored a little after updateProfile has ended, so the test
    // waits for it instead of reading once. The waiting condition is not a coroutine and therefore
    // looks at the cached token.
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));
}

TEST_F(AuthServiceTest, LogoutTellsTheServiceAndWipesTheSession)
{
    signIn("tok-1", Json{{"id", 5}}, QStringLiteral("r-1"));
    server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    // Read before logout so that the two values can be compared: ending a session must raise the
    // epoch.
    const auto epoch = SessionStore::sessionEpoch();
    AuthService auth;
    await(auth.logout());
    const FakeRequest request = server->lastRequest();
    EXPECT_EQ(request.path, "/auth/logout");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    // The body holds the device id and nothing else; the refresh token is not sent along.
    EXPECT_EQ(request.json(), (Json{{"deviceId", "dev-1"}}));
    EXPECT_GT(SessionStore::sessionEpoch(), epoch);
    EXPECT_EQ(await(auth.token()), std::nullopt);
    // Secure storage must be completely empty, not just without the token, so a new entry that
    // belongs to the session has to be wiped by logout too.
    EXPECT_TRUE(fakes.secureStorage->entries.isEmpty());
    EXPECT_EQ(fakes.preferences->getString("device_id"), "dev-1"); // the device keeps its id
}

TEST_F(AuthServiceTest, LogoutWithoutTokenSendsNothingAndAHangingServiceIsNotWaitedFor)
{
    AuthService auth;
    await(auth.logout());
    EXPECT_TRUE(server->requestsTo("POST", "/auth/logout").isEmpty());

    signIn("tok-1");
    // Holds back the answer until deliver is called, which plays a service that accepts the
    // request and then stays silent.
    test::HeldAnswer held(FakeResponse::json(Json::object()));
    server->on("POST", "/auth/logout", held.handler());
    // Pins the clock to its present value, so that the time limit is measured on a clock the test
    // controls and not by real waiting.
    Clock::set(Clock::now());
    test::Pending<void> logout(auth.logout());
    // The request must have reached the service before the limit is tested. Otherwise logout might
    // still be preparing it, and the test would say nothing about a silent service.
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
    ASSERT_TRUE(test::endsAtItsLimit(logout, TimeLimits::logout()));
    logout.result();
    // The session is wiped although the service has not answered: signing out on the device does
    // not depend on it.
    EXPECT_EQ(await(auth.token()), std::nullopt);
    // The answer is released only now, after logout has ended, so the late arrival is part of the
    // test as well.
    EXPECT_TRUE(held.deliver("/auth/logout"));
}

// Keeps the requests as AuthService built them (the fake service sorts headers by name).
class RecordingClient : public HttpClient {
public:
    // Records a copy first and then moves the request on to the real client; the other way round,
    // the record would hold a moved-from request. This is a plain function that passes on the
    // inner task, so the record exists as soon as send is called.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        sent.append(request);
        return NetworkClientService::client().send(std::move(request));
    }
    QList<HttpRequest> sent;
};

TEST_F(AuthServiceTest, HeadersAreBuiltInOrder)
{
    signIn("tok-1");
    server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    RecordingClient client;
    AuthService auth(client);
    await(auth.logout());
    // Stops the test unless exactly one request was recorded, since the comparison at the end
    // reads the first entry.
    ASSERT_EQ(client.sent.size(), 1);
    // Filled in the order that is expected of AuthService: the public headers, then the device id,
    // then the authorization.
    HttpHeaders expected;
    const auto publicHeaders = await(AppVersionService::publicHeaders(true));
    for (const auto& [name, value] : publicHeaders)
        expected.set(name, value);
    expected.set("X-Device-Id", "dev-1");
    expected.set("Authorization", "Bearer tok-1");
    EXPECT_EQ(client.sent[0].headers, expected);
}

// Adds nothing to the set-up; it groups the refresh tests under a name of their own.
class RefreshTest : public AuthServiceTest {};

// Starts a refresh on two separate instances before awaiting either. QCoro tasks begin to run when
// they are called, so the second call finds the first under way. Each is awaited in its own try
// block, so a failure of the first does not hide the outcome of the second. The pointers are
// written only on failure and must stay valid until the task ends.
QCoro::Task<void> refreshTwice(std::exception_ptr* first, std::exception_ptr* second)
{
    AuthService a;
    AuthService b;
    auto one = a.refreshCurrentUser();
    auto two = b.refreshCurrentUser();
    try {
        co_await std::move(one);
    } catch (...) {
        *first = std::current_exception();
    }
    try {
        co_await std::move(two);
    } catch (...) {
        *second = std::current_exception();
    }
}

TEST_F(RefreshTest, ConcurrentUserRefreshesShareOneRequestAndItsFailure)
{
    signIn("tok-1", Json{{"id", 5}});
    // The delay keeps the first request open long enough for the second refresh to join it.
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "broken"}}, 500).withDelay(50ms));
    std::exception_ptr first, second;
    await(refreshTwice(&first, &second));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    // Both callers received the failure, yet the service saw a single request.
    EXPECT_EQ(server->requestsTo("GET", "/auth/me").size(), 1);

    server->on("GET", "/auth/me", FakeResponse::json({{"user", {{"id", 5}, {"balance", 7.5}}}}).withDelay(50ms));
    // Cleared by hand, because refreshTwice leaves the pointers alone on success and the old
    // failures would remain.
    first = second = nullptr;
    await(refreshTwice(&first, &second));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // The count covers the whole test: one request from the failed round and one from this round.
    // A finished failure is not kept and handed to later callers.
    EXPECT_EQ(server->requestsTo("GET", "/auth/me").size(), 2);
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 7.5);
    const FakeRequest request = server->lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    // A read has no body, so it must not announce a content type.
    EXPECT_FALSE(request.hasHeader("Content-Type"));
}

// With no refresh token stored there is nothing to renew the session with, so the 401 is passed on
// at once: no second read and no call to the device refresh.
TEST_F(RefreshTest, A401WithoutRefreshTokenFailsAfterOneRequest)
{
    signIn("tok-1", Json{{"id", 5}});
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "Session ended"}}, 401));
    AuthService auth;
    EXPECT_THROW(await(auth.refreshCurrentUser()), AuthRequestException);
    EXPECT_EQ(server->requestsTo("GET", "/auth/me").size(), 1);
    EXPECT_TRUE(server->requestsTo("POST", "/auth/device-session/refresh").isEmpty());
}

TEST_F(RefreshTest, A401IsCuredOnceByTheDeviceRefresh)
{
    signIn("tok-1", Json{{"id", 5}}, QStringLiteral("r-1"));
    // This answer stays in place for both reads, so the renewed token is refused as well. The
    // sequence is: read with tok-1, 401, device refresh gives tok-2, read with tok-2, 401, error.
    // Stopping after one cure keeps this from running in a circle.
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "Session ended"}}, 401));
    server->on("POST", "/auth/device-session/refresh",
               FakeResponse::json({{"token", "tok-2"}, {"user", {{"id", 5}}}, {"refreshToken", "r-2"}}));
    AuthService auth;
    EXPECT_THROW(await(auth.refreshCurrentUser()), AuthRequestException);
    const auto reads = server->requestsTo("GET", "/auth/me");
    // Guards the access to the second entry on the next line.
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[1].header("Authorization"), "Bearer tok-2");
    EXPECT_EQ(server->requestsTo("POST", "/auth/device-session/refresh").size(), 1);
    // The renewed session is kept although the refresh as a whole failed.
    EXPECT_EQ(await(auth.token()), "tok-2");
}

TEST_F(RefreshTest, ASessionAnswerReplacesTheWholeSession)
{
    signIn("tok-1", Json{{"id", 5}}, QStringLiteral("r-1"));
    server->on("GET", "/auth/me", FakeResponse::json({{"token", "tok-3"}, {"user", {{"id", 5}, {"fresh", true}}}}));
    AuthService auth;
    await(auth.refreshCurrentUser());
    EXPECT_EQ(await(auth.token()), "tok-3");
    EXPECT_EQ((*await(auth.currentUser()))["fresh"], true);
    // The answer brought a token and a user but no refresh token, so the stored r-1 is removed and
    // not carried over into the new session. Sign-in follows the same rule.
    EXPECT_FALSE(fakes.secureStorage->entries.contains("device_session_refresh_token"));
}

TEST_F(RefreshTest, UnauthenticatedAnswerThatTheDeviceRefreshCannotCure)
{
    signIn("tok-1", Json{{"id", 5}});
    // The status is a success, but the body says that the user is not authenticated. This must be
    // treated as a lost session and not as a user record.
    server->on("GET", "/auth/me", FakeResponse::json({{"authenticated", false}}));
    AuthService auth;
    try {
        await(auth.refreshCurrentUser());
        FAIL();
    } catch (const AuthRequestException& error) {
        EXPECT_EQ(error.message(), AuthRequestException::deviceConfirmationRequired().message());
        // No refresh token is stored, so the device cannot renew the session by itself, and the
        // error asks for a code. It does not claim that an approval is pending.
        EXPECT_TRUE(error.deviceSessionOtpRequired);
        EXPECT_FALSE(error.deviceApprovalPending);
    }
}

TEST_F(RefreshTest, TryRefreshIsTrueWithoutSessionAndFalseOnANetworkProblem)
{
    AuthService auth;
    // Without a session there is nothing to refresh. That counts as success, and the service is
    // not asked.
    EXPECT_TRUE(await(auth.tryRefreshCurrentUser()));
    EXPECT_TRUE(server->requestsTo("GET", "/auth/me").isEmpty());

    signIn("tok-1", Json{{"id", 5}});
    // Points the service at a local port where no connection is expected to succeed, which stands
    // for a network problem.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    EXPECT_FALSE(await(auth.tryRefreshCurrentUser()));

    // Goes back to the fake server, so that the last part meets a real refusal and not the network
    // problem again.
    testonly::setApiBaseUrl(server->baseUrl().toString());
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "Account blocked"}}, 400));
    // A refusal by the service is thrown even from the try variant; the false result is kept for
    // the case where the service could not be reached.
    EXPECT_THROW(await(auth.tryRefreshCurrentUser()), AuthRequestException);
}

// Works like refreshTwice, with both calls started before the first is awaited. There is no try
// block, because the outcome is read from the returned flags; an exception would go straight to
// the test.
QCoro::Task<void> twoDeviceRefreshes(bool* first, bool* second)
{
    AuthService a;
    AuthService b;
    auto one = a.refreshTrustedDeviceSession();
    auto two = b.refreshTrustedDeviceSession();
    *first = co_await std::move(one);
    *second = co_await std::move(two);
}

TEST_F(RefreshTest, DeviceRefreshesShareOnePostAndNeedAStoredToken)
{
    AuthService auth;
    // No refresh token is stored yet, so the call answers false without sending anything.
    EXPECT_FALSE(await(auth.refreshTrustedDeviceSession()));
    EXPECT_TRUE(server->requestsTo("POST", "/auth/device-session/refresh").isEmpty());

    signIn("tok-1", Json{{"id", 5}}, QStringLiteral("r-1"));
    server->on("POST", "/auth/device-session/refresh",
               FakeResponse::json({{"token", "tok-2"}, {"user", {{"id", 5}}}, {"refreshToken", "r-2"}}).withDelay(50ms));
    bool first = false, second = false;
    await(twoDeviceRefreshes(&first, &second));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    const auto posts = server->requestsTo("POST", "/auth/device-session/refresh");
    // Both callers got true from this one post. A second post would have sent r-1 again, although
    // the first answer replaces it with r-2.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json(), (Json{{"deviceId", "dev-1"}, {"refreshToken", "r-1"}}));
    EXPECT_EQ(await(auth.token()), "tok-2");

    // Replaces the earlier answer for this path with a refusal.
    server->on("POST", "/auth/device-session/refresh", FakeResponse::json({{"message", "no"}}, 403));
    EXPECT_FALSE(await(auth.refreshTrustedDeviceSession()));
    // A refused device refresh is reported as false and leaves the present session alone, so tok-2
    // remains stored.
    EXPECT_EQ(await(auth.token()), "tok-2");
}

} // namespace
} // namespace pelvora
