#pragma once

#include "app/api/api_exception.h"
#include "app/api/endpoints/endpoint_types.h"
#include "app/api/http_client.h"
#include "app/api/session_refreshing_http_client.h"
#include "app/api/virtual_card.h"
#include "app/base/json.h"
#include "app/base/url.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pelvora {

// The one client of the service's JSON API. Every screen and service makes its own instance;
// instances are cheap and share the HTTP client, the session and the caches.
//
// Every refused answer becomes an ApiException with the message the user will see. Failures of
// the transport (no connection, TLS, a time-out where there is one) reach the caller as they are,
// and so do a body that is JSON but not an object (ResponseTypeError) and bytes invalid in their
// charset (ResponseDecodingError).
class ApiService {
public:
    ApiService();

    // Set by the card lookup; read by the scan screen on the same instance.
    bool lastLookupAutoRedeemed = false;

    // The session token first, then the public headers with the JSON content type, "X-Device-Id"
    // and "Authorization".
    QCoro::Task<HttpHeaders> authenticatedHeaders();

    // ---- Plain calls: one send, no time limit, the decoded top-level object ----
    // `path` is encoded text below the API base: a literal, or url::path() of its segments, so an
    // id from outside is always one percent-encoded segment and never adds a step to the path.
    QCoro::Task<Json> getObject(QString path, url::Query query = {});
    QCoro::Task<Json> postObject(QString path, std::optional<Json> body = Json::object());
    QCoro::Task<Json> putObject(QString path, Json body);
    QCoro::Task<Json> deleteObject(QString path, std::optional<Json> body = std::nullopt);
    // With the public headers only (no JSON content type, no device id, no token).
    QCoro::Task<Json> getPublicObject(QString path, url::Query query = {});

    // ---- Shared caches ----
    // The service's sign-in settings ("auth" of "app/auth-settings"), kept 5 minutes.
    QCoro::Task<Json> getAuthSettings();
    // The notification summary of the signed-in user, kept 20 s for that user.
    QCoro::Task<Json> getNotificationSummary();
    static void clearNotificationSummaryCache();
    // The settings administration's update: the new "auth" map, or none to forget the cache.
    static void replaceCachedAuthSettings(std::optional<Json> auth);

    // ---- Shared steps of endpoint bodies and answers ----
    // At most one entry: "otpCode", else "securityPin", else "localAuthMethod", each trimmed and
    // only when not blank.
    static Json transactionConfirmationPayload(std::optional<QString> localAuthMethod,
                                               std::optional<QString> otpCode,
                                               std::optional<QString> securityPin);
    static QString contentTypeForFileName(const QString& fileName);
    QCoro::Task<void> patchCachedBalanceFromPayload(Json response);
    QCoro::Task<void> patchPrintingBalance(Json response);
    QCoro::Task<void> patchTrialAmounts(Json response);
    QCoro::Task<void> mergeUserFromResponse(Json response);
    QCoro::Task<void> replaceUserFromResponse(Json response);
    QCoro::Task<void> patchVerificationStatus(Json response);

    static VirtualCard cardFromApi(const Json& map);
    static std::optional<double> doubleFromApi(const Json* value);

    // ---- Transport steps the endpoint methods build on ----
    // The decoded object of a complete answer, or ApiException by the status map.
    static Json decodeObject(const HttpResponse& response);
    // The same, with a large body read and parsed on a worker; the checks, reports and the session
    // cache stay on the calling thread.
    static QCoro::Task<Json> decodeObjectAsync(HttpResponse response);
    // How many token rotations and failure reports that answers started are still running (tests
    // wait for none before checking that nothing was rotated or reported).
    static int detachedWorkInFlight() { return detachedInFlight; }
    static std::optional<QString> authorizationTokenFromRequest(const HttpRequest& request);
    // One of the client's own message keys in the application's language.
    static QString tr(const QString& key);
    // Reports a refused answer of 500 or more: the user message, the request's method, the cleaned
    // preview of the body, the status and the URL. The client error reports, a layer above,
    // install it when the library loads.
    using FailureReporter = std::function<QCoro::Task<void>(QString message, QString method, QString responsePreview,
                                                            int statusCode, QUrl url)>;
    static void setFailureReporter(FailureReporter reporter);

    // Fallback requests: each try limited to 12 s, the next base address after a time-out or a
    // connection failure. They give the undecoded answer.
    QCoro::Task<HttpResponse> authenticatedGetWithFallback(QString path, url::Query query = {});
    QCoro::Task<HttpResponse> authenticatedPostWithFallback(QString path, std::optional<QByteArray> body = std::nullopt);
    QCoro::Task<HttpResponse> authenticatedDeleteWithFallback(QString path, QByteArray body);
    QCoro::Task<HttpResponse> supportGet(QString path, QString guestToken = {});
    QCoro::Task<HttpResponse> supportPost(QString path, QByteArray body, QString guestToken = {});
    // A multipart upload of one file under "file"; gives the decoded object.
    QCoro::Task<Json> supportMultipart(QString path, QByteArray bytes, QString fileName, QString guestToken);
    // The loop itself over the given addresses, in order: each try at most 12 s through `client`;
    // a time-out or a connection failure moves to the next address, and after the last one it is
    // raised as it came. With rotateOnArrival a rotated token is taken as soon as an answer arrives.
    static QCoro::Task<HttpResponse> sendToCandidates(SessionRefreshingHttpClient client, QByteArray method,
                                                      QList<QUrl> candidates, HttpHeaders headers,
                                                      std::optional<QByteArray> body, bool rotateOnArrival);

    // ==== Card endpoints (app/api/endpoints/card_endpoints.cpp) ====
    // The card of a barcode, or none when the service does not know it (a 404, not decoded).
    // Clears lastLookupAutoRedeemed first; after an answer, true when "autoRedeemed" is true.
    QCoro::Task<std::optional<VirtualCard>> getCardByBarcode(QString barcode, bool autoRedeem = false,
                                                            std::optional<Json> location = std::nullopt);
    QCoro::Task<Json> redeemCard(QString cardId, QString customerName, std::optional<Json> location = std::nullopt);
    QCoro::Task<Json> resellCard(QString cardId, std::optional<Json> location = std::nullopt,
                                 MoneyRequestConfirmation confirmation = {});
    QCoro::Task<void> deleteCard(QString cardId, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<CardListPage> getMyCards(int page, int perPage, std::optional<QString> status = std::nullopt);
    QCoro::Task<OfflineCardCache> getOfflineCardCache();
    // `items` are the queued offline redemptions, sent as they are.
    QCoro::Task<Json> syncOfflineCardRedeems(Json items);
    QCoro::Task<Json> updateCardAutoRedeemOnScanPreference(bool enabled);
    QCoro::Task<QList<VirtualCard>> issueCards(CardIssueRequest request);
    QCoro::Task<Json> getMyIssuedCardUsageReport(int perPage, QString scope = QStringLiteral("all"), int page = 1,
                                                 std::optional<QString> from = std::nullopt,
                                                 std::optional<QString> to = std::nullopt,
                                                 std::optional<QString> query = std::nullopt);
    QCoro::Task<Json> getMyCardPrintRequests();
    QCoro::Task<Json> requestCardPrint(CardPrintRequest request);
    static QString defaultExistingCardsPrintNotes();
    QCoro::Task<Json> requestExistingCardsPrint(QStringList cardIds, QString idempotencyKey,
                                                QString notes = defaultExistingCardsPrintNotes(),
                                                MoneyRequestConfirmation confirmation = {});
    QCoro::Task<CardAnswer> renewSubscriptionCard(QString cardId, int durationDays,
                                                  MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> prefetchTemporaryTransferCodes(int count, QString deviceId);
    QCoro::Task<Json> createTemporaryTransferCode(double amount, MoneyRequestConfirmation confirmation = {});
    // `payload` is the scanned QR text as it was read.
    QCoro::Task<Json> redeemTemporaryTransferCode(QString payload, std::optional<Json> location = std::nullopt);
    QCoro::Task<Json> getCardPrintRequests(QString status, int page, QString q);
    QCoro::Task<Json> approveCardPrintRequest(QString requestId, QString notes = {});
    QCoro::Task<Json> startCardPrintRequest(QString requestId, QString notes = {});
    QCoro::Task<Json> readyCardPrintRequest(QString requestId, QString notes = {});
    QCoro::Task<Json> completeCardPrintRequest(QString requestId, QString notes = {});
    QCoro::Task<Json> rejectCardPrintRequest(QString requestId, QString notes);
    QCoro::Task<Json> overrideCardPrintRequestStatus(QString requestId, QString status, QString notes);
    QCoro::Task<Json> markCardPrintRequestPrinted(QString requestId);
    // ==== end of card endpoints ====

    // ==== Support ticket endpoints (app/api/endpoints/support_endpoints.cpp) ====
    // Every one goes through the fallback requests (12 s a try). `accessToken` is a guest's ticket
    // token, sent as "X-Support-Ticket-Token" when not blank. Texts and ids are trimmed.
    QCoro::Task<JsonRecords> getMySupportTickets();
    QCoro::Task<Json> getSupportTicket(QString ticketId, QString accessToken = {});
    QCoro::Task<Json> createSupportTicket(QString name, QString whatsapp, QString countryCode, QString title,
                                          QString details);
    QCoro::Task<Json> sendSupportTicketMessage(QString ticketId, QString body, QString accessToken);
    QCoro::Task<Json> requestSupportTicketPhoneAccess(QString whatsapp, QString countryCode);
    QCoro::Task<Json> verifySupportTicketPhoneAccess(QString whatsapp, QString otpCode, QString countryCode);
    QCoro::Task<Json> verifySupportTicket(QString otpCode, QString ticketId);
    // One file part "file" under the name as given; not refreshed on a 401.
    QCoro::Task<Json> uploadSupportTicketAttachment(QByteArray bytes, QString fileName, QString ticketId,
                                                    QString accessToken = {}, bool admin = false);
    QCoro::Task<QByteArray> downloadSupportTicketAttachment(QString attachmentId, QString ticketId,
                                                            QString accessToken = {});
    QCoro::Task<JsonRecords> getAdminSupportTicketStatuses();
    QCoro::Task<JsonRecords> getAdminSupportTickets();
    QCoro::Task<Json> getAdminSupportTicket(QString ticketId);
    QCoro::Task<Json> createAdminSupportTicket(QString userId, QString name, QString whatsapp, QString countryCode,
                                               QString title, QString details);
    QCoro::Task<Json> claimSupportTicket(QString ticketId);
    // `replyAs` is sent as given.
    QCoro::Task<Json> sendAdminSupportTicketMessage(QString ticketId, QString body, QString replyAs);
    QCoro::Task<Json> changeAdminSupportTicketStatus(QString ticketId, QString status, QString customStatusLabel,
                                                     QString note, QString actorKind);
    QCoro::Task<Json> addAdminSupportTicketFollower(QString ticketId, QString userId);
    QCoro::Task<Json> updateAdminSupportTicketTitle(QString ticketId, QString title);
    // ==== end of support ticket endpoints ====

    // ==== Account, notification, app-information and sync endpoints (app/api/endpoints/account_endpoints.cpp) ====
    // (getAuthSettings and getNotificationSummary, with their caches, are above.)
    // Public headers only; the "policy" and "contact" maps. The contact read waits at most 8 s.
    QCoro::Task<Json> getUsagePolicy();
    QCoro::Task<Json> getContactInfo();
    QCoro::Task<JsonRecords> getSubUsers();
    // `permissions` maps a permission key to its value.
    QCoro::Task<JsonRecords> createSubUser(QString fullName, QString username, QString password, Json permissions);
    QCoro::Task<JsonRecords> updateSubUser(QString subUserId, QString fullName, QString password, Json permissions,
                                           bool isDisabled);
    QCoro::Task<Json> getVerificationStatus();
    QCoro::Task<Json> submitVerification(QString identityDocumentBase64, QString selfieImageBase64, QString fullName,
                                         QString nationalId, QString birthDate, QString requestedRole, QString notes);
    QCoro::Task<Json> getAffiliateDashboard();
    QCoro::Task<Json> getMyDevices();
    QCoro::Task<Json> releaseMyDevice(QString deviceId);
    QCoro::Task<OtpRequestResult> requestTransferSecurityOtp(QString purpose);
    QCoro::Task<Json> updateSecurityPin(QString pin, std::optional<QString> currentPin = std::nullopt,
                                        std::optional<QString> otpCode = std::nullopt);
    QCoro::Task<Json> removeSecurityPin(std::optional<QString> currentPin = std::nullopt,
                                        std::optional<QString> otpCode = std::nullopt);
    QCoro::Task<Json> getAppNotifications(QString filter, int page);
    QCoro::Task<Json> markNotificationAsRead(QString notificationId);
    QCoro::Task<Json> markAllNotificationsAsRead();
    QCoro::Task<Json> getAdminNotificationComposer();
    QCoro::Task<Json> sendAdminNotification(AdminNotification notification);
    QCoro::Task<Json> updateAdminPrepaidCardNotifications(QString cardId, bool enabled, QString phone,
                                                          MoneyRequestConfirmation confirmation = {});
    // The store, maintenance and store-sync calls wait at most 6 s; the debt book has no limit.
    QCoro::Task<Json> getStoreManagementSnapshot(bool includeFullHistory = false);
    QCoro::Task<Json> syncStoreManagement(Json operations);
    QCoro::Task<Json> getMaintenanceSnapshot(QString search = {}, QString status = {});
    QCoro::Task<Json> getDebtBookSnapshot();
    QCoro::Task<Json> syncDebtBook(Json operations);
    // ==== end of account, notification, app-information and sync endpoints ====

    // ==== Wallet endpoints (app/api/endpoints/wallet_endpoints.cpp) ====
    // A location or date filter of exactly "all" is left out; status filters are trimmed and left
    // out when empty or "all". Ids in bodies go out as the caller gives them.
    QCoro::Task<BalancePage> getMyBalance(QString locationFilter, int page, bool printingDebtOnly);
    QCoro::Task<Json> getMyTransactions(QString locationFilter, QString q, QString dateFilter, bool printingDebtOnly,
                                        int page);
    QCoro::Task<Json> transferBalance(Json recipientId, double amount, QString notes = {},
                                      std::optional<Json> location = std::nullopt,
                                      MoneyRequestConfirmation confirmation = {});
    // A staff top-up of another user: the cached balance is not touched.
    QCoro::Task<Json> topUpUser(Json userId, double amount, QString notes, std::optional<Json> location = std::nullopt,
                                MoneyRequestConfirmation confirmation = {});
    // `direction` is "to_sub" or "from_sub".
    QCoro::Task<JsonRecords> transferSubUserBalance(QString id, QString direction, double amount, QString notes,
                                                    MoneyRequestConfirmation confirmation = {});
    // A 404 is the service's "nobody has that number" and its body is the result.
    QCoro::Task<Json> lookupUserByPhone(QString phone, QString countryCode, bool inviteIfMissing = false);
    QCoro::Task<JsonRecords> searchUsers(QString q);
    // Public headers only.
    QCoro::Task<Json> getTopupRequestSettings();
    QCoro::Task<Json> getTopupRequestOptions();
    QCoro::Task<Json> requestTopup(double amount, Json paymentMethodId, QString senderName, QString senderPhone,
                                   QString transferReference, QString notes, QString transferredAt = {});
    QCoro::Task<Json> getWithdrawalRequestOptions();
    QCoro::Task<Json> requestWithdrawal(double amount, QString destinationType, QString destinationAccount,
                                        QString accountHolderName, QString notes, QString bankName = {},
                                        std::optional<Json> location = std::nullopt,
                                        MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> getTopupRequests(int page, std::optional<QString> status = std::nullopt,
                                       std::optional<QString> accountingStatus = std::nullopt, QString q = {});
    QCoro::Task<Json> getTopupRequestsReport(std::optional<QString> period = std::nullopt);
    // The image goes out as given, null when none.
    QCoro::Task<Json> approvePendingTopupRequest(QString id, std::optional<QString> approvalImageBase64,
                                                 MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> rejectPendingTopupRequest(QString id, QString notes);
    QCoro::Task<Json> updateTopupFollowUp(QString id, QString deliveryStatus, bool checked,
                                          std::optional<QString> accountingStatus = std::nullopt,
                                          std::optional<double> profitRate = std::nullopt,
                                          std::optional<double> profitAmount = std::nullopt);
    QCoro::Task<Json> deleteTopupRequest(QString id);
    QCoro::Task<Json> getWithdrawalRequests(int page, std::optional<QString> status = std::nullopt, QString q = {});
    QCoro::Task<Json> approvePendingWithdrawalRequest(QString id, std::optional<QString> approvalImageBase64,
                                                      QString notes, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> rejectPendingWithdrawalRequest(QString id, QString notes, QString approvalImageBase64,
                                                     MoneyRequestConfirmation confirmation = {});
    // The ledger CSV of the cached user (or "my" when nobody is signed in) or of a customer,
    // saved through the file saver; its result is the saver's.
    QCoro::Task<platform::FileSaveResult> exportMyTransactionsCsv(Json transactions);
    QCoro::Task<platform::FileSaveResult> exportCustomerTransactionsCsv(Json customer, Json transactions);
    // ==== end of wallet endpoints ====

    // ==== Prepaid multipay card endpoints (app/api/endpoints/prepaid_endpoints.cpp) ====
    // Their balance patches write the answer's "balance" (the merchant's "merchantBalance" for the
    // two acceptances) without an owner check.
    QCoro::Task<Json> getPrepaidMultipayCards();
    QCoro::Task<Json> createPrepaidMultipayCard(QString label, double amount, QString pin, int validityYears,
                                                MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> updatePrepaidMultipayCard(QString id, QString label, int validityYears,
                                                MoneyRequestConfirmation confirmation = {});
    // `action` is "freeze" or "activate", sent as given.
    QCoro::Task<Json> updatePrepaidMultipayCardStatus(QString id, QString action,
                                                      MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> deletePrepaidMultipayCard(QString id, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> renewPrepaidMultipayCard(QString id, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> changePrepaidMultipayCardPin(QString id, QString currentPin, QString newPin,
                                                   MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> reloadPrepaidMultipayCard(QString id, double amount, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> lookupPrepaidMultipayCardForReload(QString cardNumber);
    QCoro::Task<Json> registerPrepaidMultipayNfcDevice(QString id, QString deviceId, QString deviceName,
                                                       QString publicKey, QString keyAlgorithm = QStringLiteral("ed25519"),
                                                       MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> revokePrepaidMultipayNfcDevice(QString id, QString deviceId,
                                                     MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> preparePrepaidMultipayNfcPayment(QString id, double amount, QString pin, QString deviceId,
                                                       QString appVersion, MoneyRequestConfirmation confirmation = {});
    // `idempotencyKey` is the caller's, unique per payment and the same when it is sent again.
    QCoro::Task<Json> acceptPrepaidMultipayCardPayment(QString cardNumber, double amount, QString expiryMonth,
                                                       QString expiryYear, QString securityCode,
                                                       QString idempotencyKey);
    QCoro::Task<Json> acceptPrepaidMultipayNfcPayment(QString signedPayload, QString signature, QString idempotencyKey,
                                                      std::optional<QString> merchantDeviceId = std::nullopt,
                                                      std::optional<QString> acceptedAt = std::nullopt,
                                                      bool offlineAccepted = false);
    QCoro::Task<Json> adminCreatePrepaidMultipayCardForUser(QString userId, QString label, double amount, QString pin,
                                                            int validityYears,
                                                            MoneyRequestConfirmation confirmation = {});
    // "all" is sent like any other status here.
    QCoro::Task<Json> getAdminPendingPrepaidMultipayApprovals(QString status, QString q);
    QCoro::Task<Json> reviewAdminPrepaidMultipayApproval(QString id, QString action, QString note,
                                                         MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> cancelAdminPrepaidMultipayCard(QString id, QString note,
                                                     MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> adjustAdminPrepaidMultipayCardBalance(QString id, double amount, QString note,
                                                            MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> updateAdminPrepaidMultipayCardStatus(QString id, QString action,
                                                           MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> getAdminPrepaidMultipaySettings();
    QCoro::Task<Json> updateAdminPrepaidMultipaySettings(double maxCardAmount, double maxPaymentAmount,
                                                         int maxActiveCards, int maxExpiryDays,
                                                         double dailyPaymentAmountLimit, int dailyPaymentCountLimit);
    QCoro::Task<Json> getAdminPrepaidMultipayPayments(QString buyerUserId, QString merchantUserId, QString dateFrom,
                                                      QString dateTo, QString q, QString cardStatus);
    QCoro::Task<platform::FileSaveResult> exportAdminPrepaidMultipayPaymentsCsv(Json payments);
    // ==== end of prepaid multipay card endpoints ====

    // ==== Administration endpoints: users, customers, approvals and devices (app/api/endpoints/admin_users_endpoints.cpp) ====
    // None of them touches the cached user: corrections act on the named user.
    QCoro::Task<Json> getAdminDashboard(QString period);
    QCoro::Task<Json> getAdminCustomers(int page, int perPage, QString q, QString sort = QStringLiteral("newest"),
                                        bool includeFinancialSummary = false);
    // No query at all for the filter "all".
    QCoro::Task<Json> getAdminCustomerTransactions(QString id, QString locationFilter);
    // The number goes out in its international form; the service makes the password.
    QCoro::Task<Json> createAdminUser(QString username, QString whatsapp, QString fullName, QString countryCode,
                                      QString deliveryMethod);
    QCoro::Task<Json> getAdminUserVerification(QString userId);
    // `file` is "identity" or "selfie"; shown with authenticatedHeaders().
    static QUrl adminVerificationFileUri(const QString& requestId, const QString& file);
    // Saves the image under `fileName` with the extension its content type names; the result is
    // the saver's.
    QCoro::Task<platform::FileSaveResult> downloadAdminVerificationFile(QString fileName, QString file,
                                                                       QString requestId);
    QCoro::Task<Json> getAdminUserDevices(QString userId);
    QCoro::Task<Json> releaseAdminUserDevice(QString userId, QString deviceId);
    QCoro::Task<Json> updateAdminUserDevicePolicy(QString userId, bool allowMultiDevice, int maxDevices);
    // An override of one of the flags replaces it in its place; other keys are added after them.
    QCoro::Task<Json> updateAdminUserCardPermissions(QString userId, CardPermissionFlags flags,
                                                     Json permissionOverrides = Json::object(),
                                                     bool restoreDefaults = false);
    QCoro::Task<Json> updateAdminUserAccountControls(QString userId, AccountControls controls,
                                                     MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> addAdminUserBalance(QString userId, double amount, QString notes,
                                          MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> deductAdminUserBalance(QString userId, double amount, QString notes,
                                             MoneyRequestConfirmation confirmation = {});
    // A 405 to the POST is asked again once as a GET.
    QCoro::Task<Json> sendAdminUserOtp(QString userId);
    QCoro::Task<Json> resendAdminUserAccountDetails(QString userId, QString deliveryMethod);
    QCoro::Task<JsonRecords> getPendingRegistrationRequests();
    QCoro::Task<Json> approvePendingRegistrationRequest(QString id, QString deliveryMethod);
    QCoro::Task<Json> confirmPendingRegistrationWithoutOtp(QString id);
    QCoro::Task<Json> rejectPendingRegistrationRequest(QString id, QString rejectionReason);
    QCoro::Task<Json> updatePendingRegistrationWhatsapp(QString id, QString whatsapp, QString countryCode);
    QCoro::Task<JsonRecords> getPendingVerificationRequests();
    QCoro::Task<Json> approvePendingVerificationRequest(QString id, QString notes = {});
    QCoro::Task<Json> rejectPendingVerificationRequest(QString id, QString notes);
    QCoro::Task<JsonRecords> getPendingDeviceAccessRequests();
    QCoro::Task<Json> reviewDeviceAccessRequest(QString id, bool approve, QString notes);
    QCoro::Task<Json> approvePendingDeviceAccessRequest(QString id, QString notes);
    QCoro::Task<Json> rejectPendingDeviceAccessRequest(QString id, QString notes);
    // ==== end of administration endpoints: users ====

    // ==== Administration endpoints: service settings (app/api/endpoints/admin_settings_endpoints.cpp) ====
    // A reader gives its group's map (empty when the answer lacks it); a writer sends every key of
    // its group and gives the answer. The method lists give the whole updated list.
    QCoro::Task<Json> getFeeSettings();
    QCoro::Task<Json> updateFeeSettings(FeeSettings fees);
    QCoro::Task<Json> getTransferSettings();
    QCoro::Task<Json> updateAdminTransferSettings(double unverifiedTransferLimit);
    QCoro::Task<Json> getOfflineCardSettings();
    QCoro::Task<Json> updateAdminOfflineCardSettings(double maxPendingAmount, int maxPendingCount, int maxCachedCards,
                                                     int syncIntervalMinutes);
    QCoro::Task<Json> getCardScanLimitSettings();
    QCoro::Task<Json> updateCardScanLimitSettings(CardScanLimitSettings settings);
    QCoro::Task<Json> getCardQuantityLimitSettings();
    QCoro::Task<Json> updateCardQuantityLimitSettings(RoleLimits limits);
    QCoro::Task<Json> getAdminTopupRequestSettings();
    QCoro::Task<Json> updateAdminTopupRequestSettings(bool enabled, QString instructions, double minAmount,
                                                      double maxAmount);
    QCoro::Task<JsonRecords> getAdminTopupPaymentMethods();
    // No id creates the method; any id (even an empty one) updates it.
    QCoro::Task<JsonRecords> saveAdminTopupPaymentMethod(std::optional<QString> id, QString title, QString description,
                                                         QString imageUrl, QString accountNumber, bool isActive,
                                                         int sortOrder);
    QCoro::Task<JsonRecords> deleteAdminTopupPaymentMethod(QString id);
    QCoro::Task<Json> getAdminWithdrawalRequestSettings();
    QCoro::Task<Json> updateAdminWithdrawalRequestSettings(bool enabled, QString instructions, double minAmount,
                                                           double maxAmount);
    QCoro::Task<JsonRecords> getAdminWithdrawalMethods();
    QCoro::Task<JsonRecords> saveAdminWithdrawalMethod(std::optional<QString> id, QString code, QString title,
                                                       QString description, QString accountLabel, bool requiresBankName,
                                                       bool isActive, int sortOrder);
    QCoro::Task<JsonRecords> deleteAdminWithdrawalMethod(QString id);
    QCoro::Task<Json> getAdminAffiliateSettings();
    QCoro::Task<Json> updateAdminAffiliateSettings(bool enabled, double rewardAmount, double firstTopupMinAmount,
                                                   double marketerDebtLimit);
    QCoro::Task<Json> updateAdminContactSettings(QString title, QString supportWhatsapp, QString supportEmail,
                                                 QString address);
    QCoro::Task<Json> updateAdminUsagePolicy(QString title, QString content);
    // Also replaces the cached sign-in settings with the answer's "auth" (or forgets them).
    QCoro::Task<Json> updateAdminAuthSettings(AuthSettingsUpdate settings);
    QCoro::Task<Json> getAdminMessageGatewayDashboard();
    QCoro::Task<Json> toggleWhatsAppGatewayChannel(QString channel, bool enabled);
    QCoro::Task<Json> testWhatsAppGatewayChannel(QString channel);
    QCoro::Task<Json> testSmsGateway();
    QCoro::Task<Json> getPermissionTemplates();
    // Template name to permission map, sent as given.
    QCoro::Task<Json> updatePermissionTemplates(Json templates);
    QCoro::Task<Json> getAdminExternalCardStoreSettings();
    QCoro::Task<Json> updateAdminExternalCardStoreSettings(Json settings);
    // ==== end of administration endpoints: service settings ====

    // ==== Administration endpoints: cards, reports and CSV exports (app/api/endpoints/admin_cards_endpoints.cpp) ====
    // The value bounds go out with at least one decimal (10 as "10.0").
    QCoro::Task<AdminCardPage> getAdminCards(int page, int perPage, QString status = {}, QString creator = {},
                                             std::optional<double> valueMin = std::nullopt,
                                             std::optional<double> valueMax = std::nullopt, QString issuedFrom = {},
                                             QString issuedTo = {});
    QCoro::Task<void> deleteAdminCard(QString id, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<CardAnswer> transferAdminCard(QString id, QString targetUserId,
                                              MoneyRequestConfirmation confirmation = {});
    QCoro::Task<CardBatchAnswer> createAdminCardForUser(QString userId, double value, int quantity, QString cardType);
    // `idempotencyKey` is the caller's, kept while the same request is sent again.
    QCoro::Task<Json> createAdminCardPrintRequest(QString userId, double value, int quantity, QString cardType,
                                                  QString chargeUserId, QString notes, QString idempotencyKey,
                                                  MoneyRequestConfirmation confirmation = {});
    QCoro::Task<Json> getAdminCardScanReportUsers(int page, int perPage);
    QCoro::Task<Json> getAdminCardScanReportUserLocations(QString userId);
    // A date alone (10 characters) is widened to the whole day.
    QCoro::Task<Json> getAdminAttendanceCardReports(int page, int perPage, QString from, QString to, QString q);
    QCoro::Task<platform::FileSaveResult> exportAttendanceCardReportsCsv(Json events);
    QCoro::Task<platform::FileSaveResult> exportAttendanceDailySummaryCsv(Json summaries);
    // ==== end of administration endpoints: cards ====

    // ==== Locations, public stores, external card store and external transfer endpoints (app/api/endpoints/locations_endpoints.cpp) ====
    QCoro::Task<SupportedLocationDashboard> getSupportedLocationsDashboard();
    QCoro::Task<JsonRecords> submitSupportedLocation(MySupportedLocation location);
    QCoro::Task<JsonRecords> saveMySupportedLocation(QString id, MySupportedLocation location);
    QCoro::Task<JsonRecords> getAdminSupportedLocations();
    // No id creates the location; texts go out untrimmed.
    QCoro::Task<JsonRecords> saveAdminSupportedLocation(std::optional<QString> id, AdminSupportedLocation location);
    QCoro::Task<JsonRecords> approveAdminSupportedLocation(QString id);
    QCoro::Task<JsonRecords> rejectAdminSupportedLocation(QString id, QString reason);
    QCoro::Task<JsonRecords> deleteAdminSupportedLocation(QString id);
    QCoro::Task<Json> getPublicStores(QString q = {});
    QCoro::Task<Json> getPublicStore(QString id);
    // `items` are the order lines, sent as given.
    QCoro::Task<Json> createPublicStoreOrder(Json workspaceId, Json items);
    QCoro::Task<Json> getBuyerPublicStoreOrders();
    QCoro::Task<Json> getSellerPublicStoreOrders();
    QCoro::Task<Json> updatePublicStoreOrder(QString id, QString action);
    QCoro::Task<Json> getExternalCardStoreCatalog(int categoryId, QString query = {});
    QCoro::Task<Json> purchaseExternalCard(QString ean, QString title, double price, int categoryId,
                                           double providerPriceUsd, MoneyRequestConfirmation confirmation = {});
    QCoro::Task<ExternalCardOrdersPage> getExternalCardStoreOrdersPayload(int page);
    QCoro::Task<Json> getAdminExternalCardStoreCatalog(QString q = {});
    QCoro::Task<Json> syncAdminExternalCardStoreCatalog();
    // `kind` is "card" (id = its EAN) or "category".
    QCoro::Task<Json> updateAdminExternalCardStoreCatalogItem(QString kind, QString id, CatalogItemChanges changes);
    // The caller's query and body maps go out as given.
    QCoro::Task<Json> getExternalTransfers(Json query);
    QCoro::Task<Json> createExternalTransfer(Json transfer);
    QCoro::Task<Json> updateExternalTransfer(QString id, Json changes);
    QCoro::Task<Json> deleteExternalTransfer(QString id);
    QCoro::Task<Json> getExternalTransferAccounting(Json query);
    QCoro::Task<Json> getExternalTransfersReport(Json query);
    QCoro::Task<Json> settleExternalTransferAccount(int employeeId);
    // ==== end of locations, public stores, external card store and external transfer endpoints ====

private:
    static inline int detachedInFlight = 0;
    static void reportApiFailure(const HttpResponse& response, const QString& message, const QString& body);
    static void cacheRefreshedSession(const HttpResponse& response);
    // decodeObject's checks, in order, over the body's text, whether it looks like HTML and its JSON.
    static Json checkedObject(const HttpResponse& response, const QString& contentType, const QString& body, bool html,
                              std::optional<Json> parsed);
    static QCoro::Task<void> cacheTokenDetached(QString rotated, QString expected);
    static QCoro::Task<void> reportDetached(QString message, QString method, QString preview, int status, QUrl url);

    QCoro::Task<Json> plainCall(QByteArray method, QString path, url::Query query, std::optional<Json> body);
    QCoro::Task<HttpResponse> supportRequestWithFallback(QString path, QString guestToken,
                                                         std::optional<QByteArray> body, bool post);

    SessionRefreshingHttpClient http;
};

} // namespace pelvora
