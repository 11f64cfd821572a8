/*
 * Carries the account traffic with the service: one-time codes, sign-in, registration, password
 * and profile changes, sign-out and session refreshes. Most requests go through postWithFallback,
 * which works through the candidate addresses, or sendToFirstAddress, which uses one; refusals
 * then become exceptions, except in the device refresh, which reports false. The session lives in
 * SessionStore, and code that stores an answer first notes the session epoch, so a sign-out in
 * between makes that answer stale. Two process-wide slots let concurrent refreshes share one
 * request. A load-time initialiser hands the same session functions to ApiSession.
 */
#include "app/auth/auth_service.h"

#include "app/api/api_exception.h"
#include "app/api/api_session.h"
#include "app/api/response_text.h"
#include "app/api/time_limits.h"
#include "app/auth/device_id.h"
#include "app/auth/phone_number_service.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/base/async.h"
#include "app/core/error_message_service.h"

#include <exception>

namespace pelvora {

// ---- Result types ---------------------------------------------------------------------------

AuthRequestException::AuthRequestException(QString message, bool deviceApprovalRequired, bool deviceApprovalPending,
                                           bool deviceSessionOtpRequired)
    : AuthRequestException(ErrorMessageService::Wording{std::nullopt, std::move(message)}, deviceApprovalRequired,
                           deviceApprovalPending, deviceSessionOtpRequired)
{
}

// The text in form is read from this->wording because the parameter has already been moved from.
// Members are initialised in the order the class declares them, so wording has to stay declared
// before form.
AuthRequestException::AuthRequestException(ErrorMessageService::Wording wording, bool deviceApprovalRequired,
                                           bool deviceApprovalPending, bool deviceSessionOtpRequired)
    : deviceApprovalRequired(deviceApprovalRequired), deviceApprovalPending(deviceApprovalPending),
      deviceSessionOtpRequired(deviceSessionOtpRequired), wording(std::move(wording)),
      // The error texts read a keyed form back as its key and word it as it is shown.
      form((this->wording.key ? ErrorMessageService::keyedForm(*this->wording.key) : this->wording.words).toStdString())
{
}

// Thrown by login when the service accepted the sign-in but saveAuthPayload reported that nothing
// was stored.
AuthRequestException AuthRequestException::sessionNotStored()
{
    return AuthRequestException(QStringLiteral(
        "تعذر حفظ جلسة الدخول في التخزين الآمن. تحقق من الاتصال الآمن ثم أعد المحاولة."));
}

// Sets only the last flag, deviceSessionOtpRequired; the two false values are the approval flags.
// refreshCurrentUserInner throws it when the service no longer recognises the session and renewing
// the device session has not helped.
AuthRequestException AuthRequestException::deviceConfirmationRequired()
{
    return AuthRequestException(QStringLiteral("يتطلب تأكيد الجهاز من جديد."), false, false, true);
}

namespace {

std::optional<QString> textMember(const Json& body, const char* key) { return json::qtext(json::find(body, key)); }

// Keeps "not given" apart from false. A text "true" or a number 1 is not a boolean and gives
// nothing.
std::optional<bool> flagMember(const Json& body, const char* key)
{
    const Json* value = json::find(body, key);
    if (value && value->is_boolean())
        return value->get<bool>();
    return std::nullopt;
}

bool isTrue(const Json& body, const char* key) { return flagMember(body, key).value_or(false); }

// Sends the text exactly as typed, which matters for the password. A missing value becomes an
// explicit null, so the key is still in the body.
Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

// Only a missing value becomes null here. A text of blanks is sent as an empty string.
Json trimmedOrNull(const std::optional<QString>& value)
{
    return value ? Json(value->trimmed().toStdString()) : Json(nullptr);
}

// A text of blanks becomes null here, so an optional field left empty in a form is sent the same
// way as one not given.
Json trimmedOrNullWhenBlank(const std::optional<QString>& value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Used for error answers, where a wrong or unknown encoding must not hide the refusal itself.
// Reading the bytes as UTF-8 may garble characters but does not throw. decodeSuccessObject
// deliberately has no such fallback and lets the decoding error out.
QString bodyText(const HttpResponse& response)
{
    try {
        return decodeResponseText(response.header(QStringLiteral("content-type")), response.body);
    } catch (const ResponseDecodingError&) {
        return QString::fromUtf8(response.body);
    }
}

// The one slot per refresh that concurrent callers share; logout empties both.
SharedInFlight<void>& userRefreshSlot()
{
    // One slot for the whole process, not one per AuthService, so refreshes started from different
    // objects still meet here.
    static SharedInFlight<void> slot;
    return slot;
}

SharedInFlight<bool>& deviceRefreshSlot()
{
    // Separate from the user slot because a user refresh waits for a device refresh while its own
    // slot is still occupied.
    static SharedInFlight<bool> slot;
    return slot;
}

QCoro::Task<QString> trimmedDeviceId() { co_return (co_await DeviceIdentity::getOrCreateDeviceId()).trimmed(); }

std::function<QCoro::Task<void>()>& logoutStep()
{
    // Built on first use, so setLogoutStep works even when called during static initialisation
    // elsewhere. It stays empty until then, and logout tests for that.
    static std::function<QCoro::Task<void>()> step;
    return step;
}

// Gives the hook a plain function to point at. The temporary AuthService may go away at once,
// since the task it returns holds just the client pointer; the client itself must live until the
// task ends.
QCoro::Task<bool> refreshTrustedDeviceSessionThrough(HttpClient& client)
{
    return AuthService(client).refreshTrustedDeviceSession();
}

// The API client reads the session through these; installed at load, before any request.
[[maybe_unused]] const bool apiSessionInstalled = [] {
    ApiSession::Hooks hooks;
    hooks.token = &SessionStore::token;
    hooks.deviceId = &DeviceIdentity::getOrCreateDeviceId;
    hooks.currentUser = &SessionStore::currentUser;
    hooks.patchCurrentUser = &SessionStore::patchCurrentUser;
    // Elsewhere in this code cacheCurrentUser is called with an epoch as well. The lambda settles
    // on the call with the user alone, which is the shape the hook needs.
    hooks.cacheCurrentUser = [](Json user) { return SessionStore::cacheCurrentUser(std::move(user)); };
    hooks.cacheToken = &SessionStore::cacheToken;
    hooks.refreshTrustedDeviceSession = &refreshTrustedDeviceSessionThrough;
    hooks.normalizePhone = &PhoneNumberService::normalize;
    ApiSession::install(std::move(hooks));
    return true;
}();

// An empty device id, or a missing or empty token, leaves its header out instead of sending it
// blank. The token is taken by value because a coroutine may resume after the caller's variable is
// gone.
QCoro::Task<HttpHeaders> sessionHeaders(bool includeJsonContentType, std::optional<QString> token)
{
    HttpHeaders headers;
    const auto publicHeaders = co_await AppVersionService::publicHeaders(includeJsonContentType);
    for (const auto& [name, value] : publicHeaders)
        headers.set(name, value);
    const QString deviceId = co_await trimmedDeviceId();
    if (!deviceId.isEmpty())
        headers.set(QStringLiteral("X-Device-Id"), deviceId);
    if (token && !token->isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return headers;
}

} // namespace

// Keeps a pointer and does not own the client, which must outlive the tasks started from this
// object.
AuthService::AuthService(HttpClient& client) : client(&client) {}

// There is one step for the whole process: a second call replaces the first, and an empty function
// removes it.
void AuthService::setLogoutStep(std::function<QCoro::Task<void>()> step) { logoutStep() = std::move(step); }

// Only trims, unlike normalizeUsername, which also lower-cases: " User1 " stays "User1" here and
// becomes "user1" there.
QString AuthService::normalizeIdentifier(const std::optional<QString>& identifier)
{
    return identifier.value_or(QString()).trimmed();
}

QString AuthService::normalizeUsername(const QString& username) { return username.trimmed().toLower(); }

// ---- Requests -------------------------------------------------------------------------------

QCoro::Task<HttpHeaders> AuthService::jsonHeaders(std::optional<QString> token)
{
    co_return co_await sessionHeaders(true, std::move(token));
}

// The variant without the JSON content type, for requests that have no body, such as the GET for
// the current user.
QCoro::Task<HttpHeaders> AuthService::requestHeaders(std::optional<QString> token)
{
    co_return co_await sessionHeaders(false, std::move(token));
}

// Tries the addresses in order and moves on only when one gives no answer, through a timeout or a
// client exception. Any HTTP answer ends the search, even a 500, so callers must check the status
// themselves.
QCoro::Task<HttpResponse> AuthService::postWithFallback(HttpClient* client, QString path, Json body)
{
    const QList<QUrl> candidates = AppConfig::apiCandidateUris(path);
    // Also guards the end of the method: with at least one address, leaving the loop means
    // lastFailure has been set, and rethrowing a null exception pointer would be undefined
    // behaviour.
    if (candidates.isEmpty())
        throw ApiException(QStringLiteral("Request failed"));
    const QByteArray bytes = json::compactBytes(body);
    std::exception_ptr lastFailure;
    for (const QUrl& candidate : candidates) {
        // Built again for each try and outside the try block, so a failure to build the headers
        // ends the whole request rather than counting against one address.
        const HttpHeaders headers = co_await jsonHeaders();
        std::optional<HttpResponse> response;
        try {
            response = co_await withTimeout(client->post(candidate, headers, bytes), TimeLimits::signInTry());
        } catch (const TimeoutError&) {
            lastFailure = std::current_exception();
        } catch (const HttpClientException&) {
            lastFailure = std::current_exception();
        }
        // The answer is handled outside the try block, so an exception raised while capturing the
        // token is not mistaken for an unreachable address.
        if (!response)
            continue;
        SessionStore::captureRefreshedToken(*response);
        co_return std::move(*response);
    }
    // The caller sees the failure of the last address tried; the earlier ones are dropped.
    std::rethrow_exception(lastFailure);
}

// Uses a single address and sets no time limit of its own. It does not capture a renewed token
// either: callers that send one do that themselves. Without a body, the request's body is left
// unset.
QCoro::Task<HttpResponse> AuthService::sendToFirstAddress(HttpClient* client, QByteArray method, QString path,
                                                          std::optional<Json> body, std::optional<QString> token)
{
    HttpRequest request;
    request.method = method;
    request.url = AppConfig::apiUri(path);
    request.headers = co_await jsonHeaders(token);
    if (body)
        request.body = json::compactBytes(*body);
    co_return co_await client->send(std::move(request));
}

// Keeps the device flags of a JSON refusal, so the caller can tell a wrong password from a device
// that awaits approval or needs a new code. A body that is not a JSON object gives wording alone.
AuthRequestException AuthService::exceptionFromResponse(const HttpResponse& response, bool registrationMessage)
{
    const QString text = bodyText(response);
    const std::optional<Json> parsed = json::parse(text.toUtf8());
    if (parsed && parsed->is_object()) {
        const QString message = textMember(*parsed, "message").value_or(QString());
        return AuthRequestException(ErrorMessageService::wordingOfRefusal(message, registrationMessage),
                                    isTrue(*parsed, "deviceApprovalRequired"), isTrue(*parsed, "deviceApprovalPending"),
                                    isTrue(*parsed, "deviceSessionOtpRequired"));
    }
    return AuthRequestException(ErrorMessageService::wordingOfResponseBody(text, registrationMessage));
}

// The counterpart of exceptionFromResponse for calls that do not report device flags. A recognised
// error becomes an ApiException of that kind; otherwise its words are used directly.
ApiException AuthService::errorFromBody(const HttpResponse& response, bool registration)
{
    const ErrorMessageService::Wording wording = ErrorMessageService::wordingOfResponseBody(bodyText(response), registration);
    return wording.key ? ApiException::ofKind(*wording.key) : ApiException(wording.words);
}

// Strict, because callers go on to read members or store the result. Text that is not JSON raises
// a decoding error, and valid JSON of another type, such as an array, raises a type error naming
// what came.
Json AuthService::decodeSuccessObject(const HttpResponse& response)
{
    const QString text = decodeResponseText(response.header(QStringLiteral("content-type")), response.body);
    std::optional<Json> parsed = json::parse(text.toUtf8());
    if (!parsed)
        throw ResponseDecodingError("FormatException: the answer is not JSON");
    if (!parsed->is_object())
        throw ResponseTypeError(std::string("TypeError: the answer is a JSON ") + parsed->type_name()
                                + ", not an object");
    return std::move(*parsed);
}

// ---- Sign-in, OTP, registration -------------------------------------------------------------

QCoro::Task<OtpRequestResult> AuthService::requestOtp(QString purpose, OtpRequestInput input)
{
    // Copied into the coroutine frame before the first suspension, so the client can still be
    // reached if this AuthService is gone when the coroutine resumes. The other requests begin the
    // same way; reading a member after a co_await would break that.
    HttpClient* const http = client;
    const QString identifier = normalizeIdentifier(input.identifier);
    const QString deviceId = co_await trimmedDeviceId();
    const std::optional<QString> refresh = co_await SessionStore::deviceRefreshToken();
    Json body = Json::object();
    body["purpose"] = utf8(purpose);
    body["username"] = utf8(identifier);
    body["identifier"] = utf8(identifier);
    body["password"] = textOrNull(input.password);
    body["fullName"] = trimmedOrNull(input.fullName);
    body["whatsapp"] = trimmedOrNull(input.whatsapp);
    body["countryCode"] = trimmedOrNull(input.countryCode);
    body["nationalId"] = nullptr;
    body["birthDate"] = nullptr;
    body["referralPhone"] = trimmedOrNull(input.referralPhone);
    body["pendingRegistrationId"] = trimmedOrNull(input.pendingRegistrationId);
    body["deviceId"] = utf8(deviceId);
    // A refresh token only ever goes with a sign-in: registration must not revive a session.
    if (purpose.trimmed() == QLatin1String("login") && refresh && !refresh->trimmed().isEmpty())
        body["deviceRefreshToken"] = utf8(*refresh);
    body["termsAccepted"] = input.termsAccepted;

    const HttpResponse response = co_await postWithFallback(http, QStringLiteral("auth/request-otp"), body);
    if (response.statusCode >= 400)
        throw exceptionFromResponse(response, true);
    co_return OtpRequestResult::fromJson(decodeSuccessObject(response));
}

QCoro::Task<void> AuthService::login(QString identifier, QString password, QString otpCode)
{
    HttpClient* const http = client;
    // Read before the first suspension. If the epoch is 4 here and a sign-out raises it while the
    // request is under way, saveAuthPayload is handed 4 and can refuse the late answer. Reading it
    // after the request would let that answer sign the user back in.
    const std::int64_t epoch = SessionStore::sessionEpoch();
    const QString deviceId = co_await trimmedDeviceId();
    const std::optional<QString> refresh = co_await SessionStore::deviceRefreshToken();
    const QString normalized = normalizeIdentifier(identifier);
    Json body = Json::object();
    body["username"] = utf8(normalized);
    body["identifier"] = utf8(normalized);
    // Sent as typed, since spaces can belong to a password. The code on the next line is trimmed,
    // so blanks pasted around it do no harm.
    body["password"] = utf8(password);
    body["otpCode"] = utf8(otpCode.trimmed());
    body["otpPurpose"] = "login";
    body["deviceId"] = utf8(deviceId);
    if (refresh && !refresh->trimmed().isEmpty())
        body["deviceRefreshToken"] = utf8(*refresh);

    const HttpResponse response = co_await postWithFallback(http, QStringLiteral("auth/login"), body);
    // Uses exceptionFromResponse rather than errorFromBody, because a sign-in can be refused for
    // the sake of the device and the caller needs those flags.
    if (response.statusCode >= 400)
        throw exceptionFromResponse(response);
    const Json payload = decodeSuccessObject(response);
    // A false result means no session was kept, so the sign-in must not look successful.
    if (!co_await SessionStore::saveAuthPayload(payload, epoch))
        throw AuthRequestException::sessionNotStored();
}

QCoro::Task<OtpRequestResult> AuthService::startRegistration(QString fullName, QString whatsapp, QString countryCode,
                                                             std::optional<QString> referralPhone)
{
    // First of two steps on the same path: this one sends no code and gets back an OTP result.
    // registerAccount later posts the code together with the pending registration id.
    HttpClient* const http = client;
    const QString deviceId = co_await trimmedDeviceId();
    const std::optional<QString> refresh = co_await SessionStore::deviceRefreshToken();
    Json body = Json::object();
    body["fullName"] = utf8(fullName.trimmed());
    // No user name exists at this step; registerAccount sends it.
    body["username"] = nullptr;
    body["whatsapp"] = utf8(whatsapp.trimmed());
    body["countryCode"] = utf8(countryCode.trimmed());
    body["nationalId"] = nullptr;
    body["birthDate"] = nullptr;
    body["referralPhone"] = trimmedOrNullWhenBlank(referralPhone);
    body["termsAccepted"] = true;
    body["deviceId"] = utf8(deviceId);
    if (refresh && !refresh->trimmed().isEmpty())
        body["deviceRefreshToken"] = utf8(*refresh);

    const HttpResponse response = co_await postWithFallback(http, QStringLiteral("auth/register"), body);
    if (response.statusCode >= 400)
        throw errorFromBody(response, true);
    co_return OtpRequestResult::fromJson(decodeSuccessObject(response));
}

// Second registration step, finishing what startRegistration began. It returns the decoded answer
// and stores no session from it.
QCoro::Task<Json> AuthService::registerAccount(RegistrationInput input)
{
    HttpClient* const http = client;
    const QString deviceId = co_await trimmedDeviceId();
    Json body = Json::object();
    body["fullName"] = utf8(input.fullName.trimmed());
    // Lower-cased here and in updateProfile, so a name has the same form whichever call sets it.
    body["username"] = utf8(normalizeUsername(input.username));
    body["whatsapp"] = utf8(input.whatsapp.trimmed());
    body["countryCode"] = trimmedOrNull(input.countryCode);
    body["nationalId"] = nullptr;
    body["birthDate"] = nullptr;
    body["referralPhone"] = trimmedOrNullWhenBlank(input.referralPhone);
    body["termsAccepted"] = input.termsAccepted;
    body["pendingRegistrationId"] = utf8(input.pendingRegistrationId.trimmed());
    body["otpCode"] = utf8(input.otpCode.trimmed());
    body["otpPurpose"] = "register";
    body["deviceId"] = utf8(deviceId);

    const HttpResponse response = co_await postWithFallback(http, QStringLiteral("auth/register"), body);
    if (response.statusCode >= 400)
        throw errorFromBody(response, true);
    co_return decodeSuccessObject(response);
}

QCoro::Task<PendingRegistrationLookupResult> AuthService::getPendingRegistrationForCurrentDevice()
{
    HttpClient* const http = client;
    const QString deviceId = co_await trimmedDeviceId();
    Json body = Json::object();
    body["deviceId"] = utf8(deviceId);
    const HttpResponse response = co_await postWithFallback(http, QStringLiteral("auth/register/pending"), body);
    if (response.statusCode >= 400)
        throw errorFromBody(response, true);
    const Json decoded = decodeSuccessObject(response);
    // Wrong types are tolerated: a flag that is not a boolean reads as false, and a
    // pendingRegistration that is not an object is left empty. The flag can thus be true with no
    // details beside it, and callers should test both.
    PendingRegistrationLookupResult result;
    result.hasPendingRegistration = isTrue(decoded, "hasPendingRegistration");
    result.message = textMember(decoded, "message");
    const Json* pending = json::find(decoded, "pendingRegistration");
    if (pending && pending->is_object())
        result.pendingRegistration = *pending;
    co_return result;
}

// ---- Password and account -------------------------------------------------------------------

QCoro::Task<OtpRequestResult> AuthService::requestPasswordResetOtp(QString identifier)
{
    HttpClient* const http = client;
    const QString normalized = normalizeIdentifier(identifier);
    Json body = Json::object();
    body["username"] = utf8(normalized);
    body["identifier"] = utf8(normalized);
    // Sent without a token, since someone who has forgotten the password has no session to show.
    const HttpResponse response =
        co_await sendToFirstAddress(http, "POST", QStringLiteral("auth/password-reset/request-otp"), body, std::nullopt);
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
    const Json decoded = decodeSuccessObject(response);
    // Filled by hand instead of through OtpRequestResult::fromJson: just these two members are
    // read, and the others keep their defaults.
    OtpRequestResult result;
    result.message = textMember(decoded, "message");
    result.debugOtpCode = textMember(decoded, "debugOtpCode");
    co_return result;
}

QCoro::Task<void> AuthService::resetPassword(QString identifier, QString otpCode, QString newPassword)
{
    HttpClient* const http = client;
    const QString normalized = normalizeIdentifier(identifier);
    Json body = Json::object();
    body["username"] = utf8(normalized);
    body["identifier"] = utf8(normalized);
    body["otpCode"] = utf8(otpCode.trimmed());
    // Not trimmed, matching login, which also sends the password as typed. Trimming in only one of
    // the two would lock out a user whose password begins or ends with a space.
    body["newPassword"] = utf8(newPassword);
    const HttpResponse response =
        co_await sendToFirstAddress(http, "POST", QStringLiteral("auth/password-reset/reset"), body, std::nullopt);
    // A success answer is not read and no session is stored, so the user still has to sign in with
    // the new password.
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
}

// Needs no session. The service's answer is handed back as decoded, without checking particular
// members.
QCoro::Task<Json> AuthService::lookupAccountByIdentity(QString nationalId, QString birthDate, QString whatsapp,
                                                       QString countryCode)
{
    HttpClient* const http = client;
    Json body = Json::object();
    body["nationalId"] = utf8(nationalId.trimmed());
    body["birthDate"] = utf8(birthDate.trimmed());
    body["whatsapp"] = utf8(whatsapp.trimmed());
    body["countryCode"] = utf8(countryCode.trimmed());
    const HttpResponse response =
        co_await sendToFirstAddress(http, "POST", QStringLiteral("auth/account-recovery/lookup"), body, std::nullopt);
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
    co_return decodeSuccessObject(response);
}

QCoro::Task<void> AuthService::changePassword(QString currentPassword, QString newPassword)
{
    HttpClient* const http = client;
    // Kept in a variable so that captureRefreshedToken can be told which token the answer belongs
    // to, even if the stored one has changed by then.
    const std::optional<QString> sent = co_await token();
    Json body = Json::object();
    body["currentPassword"] = utf8(currentPassword);
    body["newPassword"] = utf8(newPassword);
    const HttpResponse response = co_await sendToFirstAddress(http, "POST", QStringLiteral("auth/change-password"), body, sent);
    // Done before the status check, so a renewed token that arrives with a refusal is not lost
    // when the exception is thrown.
    if (sent)
        SessionStore::captureRefreshedToken(response, sent);
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
}

QCoro::Task<Json> AuthService::updateProfile(ProfileUpdateInput input)
{
    HttpClient* const http = client;
    // Taken before the request, so the profile of a session that has ended in the meantime is not
    // cached over the next one.
    const std::int64_t epoch = SessionStore::sessionEpoch();
    const std::optional<QString> sent = co_await token();
    Json body = Json::object();
    body["businessName"] = utf8(input.businessName);
    body["fullName"] = utf8(input.fullName.trimmed());
    body["username"] = utf8(normalizeUsername(input.username));
    body["email"] = utf8(input.email.trimmed());
    body["address"] = utf8(input.address.trimmed());
    body["nationalId"] = utf8(input.nationalId.trimmed());
    body["birthDate"] = utf8(input.birthDate.trimmed());
    body["referralPhone"] = utf8(input.referralPhone.trimmed());
    const HttpResponse response = co_await sendToFirstAddress(http, "PUT", QStringLiteral("auth/profile"), body, sent);
    if (sent)
        SessionStore::captureRefreshedToken(response, sent);
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
    const Json decoded = decodeSuccessObject(response);
    const Json* user = json::find(decoded, "user");
    // Checked before the cache is touched: an answer without a user object raises an error and
    // leaves the cached user as it was.
    if (!user || !user->is_object())
        throw ResponseTypeError("TypeError: the profile answer has no user");
    co_await SessionStore::cacheCurrentUser(*user, epoch);
    co_return decoded;
}

QCoro::Task<void> AuthService::deleteAccount()
{
    HttpClient* const http = client;
    const std::optional<QString> sent = co_await token();
    const HttpResponse response =
        co_await sendToFirstAddress(http, "DELETE", QStringLiteral("auth/account"), std::nullopt, sent);
    // A refused deletion throws here, so the user stays signed in and the local session is kept.
    if (response.statusCode >= 400)
        throw errorFromBody(response, false);
    // Goes through a fresh object made from the local client pointer instead of this one. The
    // temporary lives until the awaited sign-out has finished.
    co_await AuthService(*http).logout();
}

// Each awaited step has its own catch, so a failing device id, request or logout step does not
// stop the local wipe. Callers are not told about such failures.
QCoro::Task<void> AuthService::logout()
{
    HttpClient* const http = client;
    std::optional<QString> sessionToken;
    QString deviceId;
    // The token and device id are read first because the request needs both and the wipe comes at
    // the end.
    try {
        sessionToken = co_await token();
    } catch (...) {
    }
    try {
        deviceId = co_await trimmedDeviceId();
    } catch (...) {
    }
    // Before anything is sent, so every answer still on its way is refused.
    SessionStore::raiseSessionEpoch();
    // Without this, a refresh requested after the next sign-in could join one still running for
    // the old session and take over its result.
    userRefreshSlot().forget();
    deviceRefreshSlot().forget();

    // The service is told only when there is both a token and a device id to send; otherwise the
    // sign-out is purely local.
    if (sessionToken && !sessionToken->isEmpty() && !deviceId.isEmpty()) {
        try {
            const HttpHeaders headers = co_await jsonHeaders(sessionToken);
            Json body = Json::object();
            body["deviceId"] = utf8(deviceId);
            // The time limit keeps a service that does not answer from holding up the local
            // sign-out.
            co_await withTimeout(http->post(AppConfig::apiUri(QStringLiteral("auth/logout")), headers,
                                              json::compactBytes(body)),
                                 TimeLimits::logout());
        } catch (...) {
            // The local sign-out happens whatever the service says.
        }
    }
    try {
        // Runs before the wipe, while the stored session has not yet been removed by this method.
        if (const std::function<QCoro::Task<void>()>& step = logoutStep())
            co_await step();
    } catch (...) {
    }
    try {
        co_await SessionStore::wipe();
    } catch (...) {
    }
}

// ---- Refreshes ------------------------------------------------------------------------------

QCoro::Task<void> AuthService::refreshCurrentUser()
{
    // Hands out the slot's task, so callers that arrive during a refresh wait for the same request
    // instead of sending another.
    return userRefreshSlot().run(&AuthService::refreshCurrentUserInner, client);
}

// False means a network problem and nothing else; a refusal or a malformed answer is thrown on
// unchanged. True does not prove that a user was fetched: with no stored token the refresh ends
// quietly and this still returns true.
QCoro::Task<bool> AuthService::tryRefreshCurrentUser()
{
    try {
        co_await refreshCurrentUser();
    } catch (const std::exception& error) {
        if (ErrorMessageService::isNetworkIssue(error))
            co_return false;
        throw;
    }
    co_return true;
}

QCoro::Task<bool> AuthService::refreshTrustedDeviceSession() { return sharedTrustedDeviceRefresh(client); }

// Takes the client as an argument so that refreshCurrentUserInner, which has no object, enters the
// same slot as the public method. Calling the inner function directly would let two renewals run
// with the same refresh token.
QCoro::Task<bool> AuthService::sharedTrustedDeviceRefresh(HttpClient* client)
{
    return deviceRefreshSlot().run(&AuthService::refreshTrustedDeviceSessionInner, client);
}

// Makes at most two tries. If the first gets a 401 and the device refresh returns true, the loop
// goes round again, reads the new token and asks once more. A 401 on the second try is thrown.
// With no stored token it returns without an error, as there is no session to refresh.
QCoro::Task<void> AuthService::refreshCurrentUserInner(HttpClient* client)
{
    const std::int64_t epoch0 = SessionStore::sessionEpoch();
    std::optional<Json> answer;
    for (int attempt = 1; attempt <= 2 && !answer; ++attempt) {
        // Read again on each try, because a device refresh in between has stored a new token.
        const std::optional<QString> sessionToken = co_await SessionStore::token();
        if (!sessionToken || sessionToken->isEmpty())
            co_return;
        const HttpHeaders headers = co_await requestHeaders(sessionToken);
        // Only the first candidate is used. value(0) gives an empty address when the list is
        // empty, where indexing would be invalid.
        const QUrl address = AppConfig::apiCandidateUris(QStringLiteral("auth/me")).value(0);
        const HttpResponse response = co_await withTimeout(client->get(address, headers), TimeLimits::signInTry());
        SessionStore::captureRefreshedToken(response, sessionToken);

        if (attempt == 1 && response.statusCode == 401) {
            // If the renewal fails, control falls through to the status check below, which throws
            // with the text and flags of this 401.
            const bool renewed = co_await sharedTrustedDeviceRefresh(client);
            if (renewed)
                continue;
        }
        if (response.statusCode >= 400)
            throw exceptionFromResponse(response);
        Json decoded = decodeSuccessObject(response);
        const Json* authenticated = json::find(decoded, "authenticated");
        // The service can also report a lost session inside a successful answer. Only a boolean
        // false counts; a missing member is taken as signed in.
        if (authenticated && authenticated->is_boolean() && !authenticated->get<bool>()) {
            // The second try does not renew again, which keeps a service that goes on answering
            // false from causing an endless loop.
            if (attempt == 2)
                throw AuthRequestException::deviceConfirmationRequired();
            const bool renewed = co_await sharedTrustedDeviceRefresh(client);
            if (!renewed)
                throw AuthRequestException::deviceConfirmationRequired();
            continue;
        }
        answer = std::move(decoded);
    }
    if (!answer)
        co_return;
    // A successful device refresh in between has raised the epoch, so what a second try brought
    // back is not stored: the refresh stored its own session.
    if (!json::qtext(json::find(*answer, "token")).value_or(QString()).isEmpty()) {
        // The result is ignored on purpose of the epoch rule: a refused save means another session
        // has taken over, which is no error here, whereas login reports it.
        co_await SessionStore::saveAuthPayload(*answer, epoch0);
        co_return;
    }
    const Json* user = json::find(*answer, "user");
    // An answer without a token must at least bring a user; otherwise there is nothing to store,
    // and the cached user is left alone.
    if (!user || !user->is_object())
        throw ResponseTypeError("TypeError: the current-user answer has no user");
    co_await SessionStore::cacheCurrentUser(*user, epoch0);
}

// True only when a new session has been stored. No refresh token, a refusal and an outdated epoch
// all give false, but a network failure or an unreadable success answer is thrown to everyone
// waiting on the slot.
QCoro::Task<bool> AuthService::refreshTrustedDeviceSessionInner(HttpClient* client)
{
    const std::int64_t epoch0 = SessionStore::sessionEpoch();
    const std::optional<QString> refresh = co_await SessionStore::deviceRefreshToken();
    if (!refresh || refresh->isEmpty())
        co_return false;
    const QString deviceId = co_await trimmedDeviceId();
    Json body = Json::object();
    body["deviceId"] = utf8(deviceId);
    body["refreshToken"] = utf8(*refresh);
    const HttpResponse response =
        co_await postWithFallback(client, QStringLiteral("auth/device-session/refresh"), body);
    // A refusal is an expected outcome, such as for a token that is no longer accepted, so it is
    // reported as false and the caller decides what to show.
    if (response.statusCode >= 400)
        co_return false;
    co_return co_await SessionStore::saveAuthPayload(decodeSuccessObject(response), epoch0);
}

} // namespace pelvora
