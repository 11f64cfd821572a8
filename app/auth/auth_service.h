#pragma once

#include "app/api/api_exception.h"
#include "app/api/endpoints/endpoint_types.h"
#include "app/api/http_client.h"
#include "app/auth/session_store.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace pelvora {

// The error of sign-in, the OTP request and the current-user refresh: a cleaned message and the
// device flags the service sent. Its text form is its message.
class AuthRequestException : public std::exception {
public:
    explicit AuthRequestException(QString message, bool deviceApprovalRequired = false,
                                  bool deviceApprovalPending = false, bool deviceSessionOtpRequired = false);
    // A refusal kept as the service's words or the key of the text that words it, worded when shown.
    explicit AuthRequestException(ErrorMessageService::Wording wording, bool deviceApprovalRequired = false,
                                  bool deviceApprovalPending = false, bool deviceSessionOtpRequired = false);

    // The words in the language of this moment.
    QString message() const { return wording.text(); }
    QString toString() const { return message(); }
    const char* what() const noexcept override { return form.c_str(); }

    bool deviceApprovalRequired = false;
    bool deviceApprovalPending = false;
    bool deviceSessionOtpRequired = false;

    // Sign-in whose session could not be stored.
    static AuthRequestException sessionNotStored();
    // The service wants this device confirmed again.
    static AuthRequestException deviceConfirmationRequired();

private:
    ErrorMessageService::Wording wording;
    std::string form;
};

struct PendingRegistrationLookupResult {
    bool hasPendingRegistration = false;
    std::optional<QString> message;
    std::optional<Json> pendingRegistration;
};

// The named inputs of an OTP request.
struct OtpRequestInput {
    std::optional<QString> identifier;
    std::optional<QString> password;
    std::optional<QString> fullName;
    std::optional<QString> whatsapp;
    std::optional<QString> countryCode;
    std::optional<QString> referralPhone;
    std::optional<QString> pendingRegistrationId;
    bool termsAccepted = false;
};

struct RegistrationInput {
    QString fullName;
    QString username;
    QString whatsapp;
    std::optional<QString> countryCode;
    std::optional<QString> referralPhone;
    bool termsAccepted = false;
    QString pendingRegistrationId;
    QString otpCode;
};

struct ProfileUpdateInput {
    QString businessName;
    QString fullName;
    QString username;
    QString email;
    QString address;
    QString nationalId;
    QString birthDate;
    QString referralPhone;
};

// The account life cycle and the view of the session. Instances are cheap: they hold only the
// HTTP client they send with; the session itself is class-level (SessionStore). A request keeps
// its own copy of the client, so it may outlive the instance that started it.
class AuthService {
public:
    explicit AuthService(HttpClient& client = NetworkClientService::client());

    // ---- The session ----
    QCoro::Task<std::optional<QString>> token() { return SessionStore::token(); }
    QCoro::Task<bool> isLoggedIn() { return SessionStore::isLoggedIn(); }
    QCoro::Task<std::optional<SessionUser>> currentUser() { return SessionStore::currentUser(); }
    QCoro::Task<void> cacheCurrentUser(SessionUser user, std::optional<std::int64_t> expectedSessionEpoch = {})
    {
        return SessionStore::cacheCurrentUser(std::move(user), expectedSessionEpoch);
    }
    QCoro::Task<void> patchCurrentUser(Json fields) { return SessionStore::patchCurrentUser(std::move(fields)); }
    QCoro::Task<void> cacheToken(QString rotatedToken, QString expectedToken)
    {
        return SessionStore::cacheToken(std::move(rotatedToken), std::move(expectedToken));
    }
    static std::optional<SessionUser> peekCurrentUser() { return SessionStore::peekCurrentUser(); }
    static bool hasPermissionSnapshot(const std::optional<SessionUser>& user)
    {
        return SessionStore::hasPermissionSnapshot(user);
    }

    // ---- Sign-in, OTP, registration, recovery ----
    QCoro::Task<OtpRequestResult> requestOtp(QString purpose, OtpRequestInput input);
    QCoro::Task<void> login(QString identifier, QString password, QString otpCode);
    QCoro::Task<OtpRequestResult> startRegistration(QString fullName, QString whatsapp, QString countryCode,
                                                    std::optional<QString> referralPhone);
    // "register" in the service's words; a keyword in C++.
    QCoro::Task<Json> registerAccount(RegistrationInput input);
    QCoro::Task<PendingRegistrationLookupResult> getPendingRegistrationForCurrentDevice();
    QCoro::Task<OtpRequestResult> requestPasswordResetOtp(QString identifier);
    QCoro::Task<void> resetPassword(QString identifier, QString otpCode, QString newPassword);
    QCoro::Task<Json> lookupAccountByIdentity(QString nationalId, QString birthDate, QString whatsapp,
                                              QString countryCode);
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<Json> updateProfile(ProfileUpdateInput input);
    QCoro::Task<void> deleteAccount();
    // Never fails; waits at most 4 s for the service, then wipes the session.
    QCoro::Task<void> logout();
    // What a feature above forgets when the session ends (the external transfers' active
    // workspace), run by logout after the service is told and before the session is wiped. The
    // feature installs it when the library loads.
    static void setLogoutStep(std::function<QCoro::Task<void>()> step);

    // ---- Refreshes (each shared by concurrent callers) ----
    QCoro::Task<void> refreshCurrentUser();
    // True when the refresh completed (also with nobody signed in); false on a network problem.
    QCoro::Task<bool> tryRefreshCurrentUser();
    QCoro::Task<bool> refreshTrustedDeviceSession();

    static QString normalizeIdentifier(const std::optional<QString>& identifier);
    static QString normalizeUsername(const QString& username);

private:
    // The public headers (with or without the JSON content type), "X-Device-Id" and, with a
    // non-empty token, "Authorization".
    static QCoro::Task<HttpHeaders> jsonHeaders(std::optional<QString> token = {});
    static QCoro::Task<HttpHeaders> requestHeaders(std::optional<QString> token);
    // Every candidate address in turn, 10 s each; a time-out or a connection failure moves on.
    static QCoro::Task<HttpResponse> postWithFallback(HttpClient* client, QString path, Json body);
    static QCoro::Task<HttpResponse> sendToFirstAddress(HttpClient* client, QByteArray method, QString path,
                                                        std::optional<Json> body, std::optional<QString> token);
    static AuthRequestException exceptionFromResponse(const HttpResponse& response, bool registrationMessage = false);
    // A plain refusal, kept unworded until it is shown.
    static ApiException errorFromBody(const HttpResponse& response, bool registration);
    static Json decodeSuccessObject(const HttpResponse& response);

    static QCoro::Task<void> refreshCurrentUserInner(HttpClient* client);
    static QCoro::Task<bool> refreshTrustedDeviceSessionInner(HttpClient* client);
    static QCoro::Task<bool> sharedTrustedDeviceRefresh(HttpClient* client);

    HttpClient* client;
};

} // namespace pelvora
