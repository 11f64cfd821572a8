// Staff's side of the user base: dashboard and customers, one user's documents, devices, permissions
// and account controls, balance corrections, and the three approval queues.

#include "app/api/api_service.h"
#include "app/api/api_session.h"
#include "app/api/csv_export.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/core/app_config.h"
#include "app/platform/platform.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::QueryBuilder;

namespace {

QString userPath(const QString& userId, QStringView action)
{
    return endpoints::path({u"admin", u"users", userId, action});
}

QString queuePath(QStringView queue, const QString& id, QStringView action)
{
    return endpoints::path({u"admin", queue, id, action});
}

Json notesBody(const QString& notes)
{
    Json body = Json::object();
    addTrimmed(body, "notes", notes);
    return body;
}

Json balanceCorrection(double amount, const QString& notes, const MoneyRequestConfirmation& confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    body["notes"] = notes.toStdString();
    addConfirmation(body, confirmation);
    return body;
}

} // namespace

// ---- Dashboard and customers ----------------------------------------------------------------

QCoro::Task<Json> ApiService::getAdminDashboard(QString period)
{
    QueryBuilder query;
    query.add(QStringLiteral("period"), period);
    co_return co_await getObject(QStringLiteral("admin/dashboard"), query);
}

QCoro::Task<Json> ApiService::getAdminCustomers(int page, int perPage, QString q, QString sort,
                                                bool includeFinancialSummary)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), perPage)
        .add(QStringLiteral("sort"), sort)
        .addIf(includeFinancialSummary, QStringLiteral("includeFinancialSummary"), QStringLiteral("true"))
        .addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("admin/customers"), query);
}

QCoro::Task<Json> ApiService::getAdminCustomerTransactions(QString id, QString locationFilter)
{
    QueryBuilder query;
    query.addUnlessAll(QStringLiteral("locationFilter"), locationFilter);
    const QString path = queuePath(u"customers", id, u"transactions");
    co_return co_await getObject(path, query);
}

QCoro::Task<Json> ApiService::createAdminUser(QString username, QString whatsapp, QString fullName, QString countryCode,
                                              QString deliveryMethod)
{
    Json body = Json::object();
    body["username"] = username.trimmed().toLower().toStdString();
    body["whatsapp"] = ApiSession::normalizePhone(countryCode.trimmed(), whatsapp.trimmed()).toStdString();
    body["fullName"] = fullName.trimmed().toStdString();
    // The service makes the password and sends it with the account details.
    body["password"] = "";
    body["countryCode"] = countryCode.trimmed().toStdString();
    body["deliveryMethod"] = deliveryMethod.trimmed().toStdString();
    co_return co_await postObject(QStringLiteral("admin/users"), body);
}

// ---- One user's record, devices and controls ------------------------------------------------

QCoro::Task<Json> ApiService::getAdminUserVerification(QString userId)
{
    const QString path = userPath(userId, u"verification");
    co_return co_await getObject(path);
}

QUrl ApiService::adminVerificationFileUri(const QString& requestId, const QString& file)
{
    return AppConfig::apiUri(endpoints::path({u"admin", u"verifications", requestId, u"files", file}));
}

QCoro::Task<platform::FileSaveResult> ApiService::downloadAdminVerificationFile(QString fileName, QString file,
                                                                               QString requestId)
{
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest("GET", adminVerificationFileUri(requestId, file), std::move(headers));
    const HttpResponse response = co_await http.send(std::move(request));
    cacheRefreshedSession(response);
    if (response.statusCode >= 400)
        decodeObject(response);
    const QString contentType = response.header(QStringLiteral("content-type"));
    QString extension = QStringLiteral("jpg");
    QString mimeType = QString(platform::MimeType::jpeg);
    if (contentType.contains(QLatin1String("png"))) {
        extension = QStringLiteral("png");
        mimeType = QString(platform::MimeType::png);
    } else if (contentType.contains(QLatin1String("webp"))) {
        extension = QStringLiteral("webp");
        mimeType = QString(platform::MimeType::other);
    }
    // The name is often built from the customer's user name: keep it one plain file name.
    co_return co_await platform::Platform::fileSaver().saveFile(csv::safeFileBaseName(fileName), response.body,
                                                               extension, mimeType);
}

QCoro::Task<Json> ApiService::getAdminUserDevices(QString userId)
{
    const QString path = userPath(userId, u"devices");
    co_return co_await getObject(path);
}

QCoro::Task<Json> ApiService::releaseAdminUserDevice(QString userId, QString deviceId)
{
    const QString path = endpoints::path({u"admin", u"users", userId, u"devices", deviceId});
    co_return co_await deleteObject(path);
}

QCoro::Task<Json> ApiService::updateAdminUserDevicePolicy(QString userId, bool allowMultiDevice, int maxDevices)
{
    Json body = Json::object();
    body["allowMultiDevice"] = allowMultiDevice;
    body["maxDevices"] = maxDevices;
    const QString path = userPath(userId, u"device-policy");
    co_return co_await putObject(path, body);
}

QCoro::Task<Json> ApiService::updateAdminUserCardPermissions(QString userId, CardPermissionFlags flags,
                                                             Json permissionOverrides, bool restoreDefaults)
{
    Json body = Json::object();
    body["canIssueCards"] = flags.canIssueCards;
    body["canIssueSubShekelCards"] = flags.canIssueSubShekelCards;
    body["canIssueHighValueCards"] = flags.canIssueHighValueCards;
    body["canIssuePrivateCards"] = flags.canIssuePrivateCards;
    body["canIssueSingleUseTickets"] = flags.canIssueSingleUseTickets;
    body["canIssueAppointmentTickets"] = flags.canIssueAppointmentTickets;
    body["canIssueQueueTickets"] = flags.canIssueQueueTickets;
    body["canReadOwnPrivateCardsOnly"] = flags.canReadOwnPrivateCardsOnly;
    body["canResellCards"] = flags.canResellCards;
    body["canRequestCardPrinting"] = flags.canRequestCardPrinting;
    body["canManageCardPrintRequests"] = flags.canManageCardPrintRequests;
    body["canOfflineCardScan"] = flags.canOfflineCardScan;
    body["canManageDebtBook"] = flags.canManageDebtBook;
    body["canManageUsers"] = flags.canManageUsers;
    body["canFinanceTopup"] = flags.canFinanceTopup;
    body["canUsePrepaidMultipayCards"] = flags.canUsePrepaidMultipayCards;
    body["canAcceptPrepaidMultipayPayments"] = flags.canAcceptPrepaidMultipayPayments;
    body["canUsePrepaidMultipayNfc"] = flags.canUsePrepaidMultipayNfc;
    // An override of a flag takes the flag's place; other keys follow in their order.
    if (permissionOverrides.is_object()) {
        for (const auto& [key, value] : permissionOverrides.items())
            body[key] = value;
    }
    if (restoreDefaults)
        body["restoreDefaults"] = true;
    const QString path = userPath(userId, u"card-permissions");
    co_return co_await putObject(path, body);
}

QCoro::Task<Json> ApiService::updateAdminUserAccountControls(QString userId, AccountControls controls,
                                                             MoneyRequestConfirmation confirmation)
{
    using endpoints::addOrNull;
    Json body = Json::object();
    addOrNull(body, "removePrintLogo", controls.removePrintLogo);
    addOrNull(body, "isDisabled", controls.isDisabled);
    addOrNull(body, "transferVerificationStatus", controls.transferVerificationStatus);
    addOrNull(body, "role", controls.role);
    addOrNull(body, "printingDebtLimit", controls.printingDebtLimit);
    addOrNull(body, "customTopupFeePercent", controls.customTopupFeePercent);
    addOrNull(body, "customWithdrawFeePercent", controls.customWithdrawFeePercent);
    addOrNull(body, "customTransferFeePercent", controls.customTransferFeePercent);
    addOrNull(body, "customCardRedeemFeePercent", controls.customCardRedeemFeePercent);
    addOrNull(body, "customCardResellFeePercent", controls.customCardResellFeePercent);
    addOrNull(body, "customCardPrintRequestFeePercent", controls.customCardPrintRequestFeePercent);
    addOrNull(body, "customCardScanLimit", controls.customCardScanLimit);
    addOrNull(body, "cardScanLimitExempt", controls.cardScanLimitExempt);
    addOrNull(body, "resetCardScanCounter", controls.resetCardScanCounter);
    addOrNull(body, "cardAutoRedeemOnScanForced", controls.cardAutoRedeemOnScanForced);
    addConfirmation(body, confirmation);
    const std::pair<const char*, const std::optional<QString>*> profile[] = {
        {"businessName", &controls.businessName}, {"fullName", &controls.fullName},
        {"username", &controls.username},         {"whatsapp", &controls.whatsapp},
        {"email", &controls.email},               {"address", &controls.address},
        {"nationalId", &controls.nationalId},     {"birthDate", &controls.birthDate},
        {"referralPhone", &controls.referralPhone}, {"printLogoBase64", &controls.printLogoBase64},
    };
    for (const auto& [key, value] : profile) {
        if (*value)
            body[key] = (*value)->toStdString();
    }
    const QString path = userPath(userId, u"account-controls");
    co_return co_await putObject(path, body);
}

QCoro::Task<Json> ApiService::addAdminUserBalance(QString userId, double amount, QString notes,
                                                  MoneyRequestConfirmation confirmation)
{
    const QString path = userPath(userId, u"add-balance");
    co_return co_await postObject(path, balanceCorrection(amount, notes, confirmation));
}

QCoro::Task<Json> ApiService::deductAdminUserBalance(QString userId, double amount, QString notes,
                                                     MoneyRequestConfirmation confirmation)
{
    const QString path = userPath(userId, u"deduct-balance");
    co_return co_await postObject(path, balanceCorrection(amount, notes, confirmation));
}

QCoro::Task<Json> ApiService::sendAdminUserOtp(QString userId)
{
    const QUrl uri = AppConfig::apiUri(userPath(userId, u"send-otp"));
    const HttpHeaders headers = co_await authenticatedHeaders();
    const HttpResponse posted = co_await http.send(endpoints::jsonRequest("POST", uri, headers, Json::object()));
    if (posted.statusCode != 405)
        co_return co_await decodeObjectAsync(posted);
    // Older services take the request as a GET only.
    const HttpResponse fetched = co_await http.send(endpoints::jsonRequest("GET", uri, headers));
    co_return co_await decodeObjectAsync(fetched);
}

QCoro::Task<Json> ApiService::resendAdminUserAccountDetails(QString userId, QString deliveryMethod)
{
    Json body = Json::object();
    body["regeneratePassword"] = true;
    body["deliveryMethod"] = deliveryMethod.trimmed().toStdString();
    const QString path = userPath(userId, u"resend-account-details");
    co_return co_await postObject(path, body);
}

// ---- Pending registrations ------------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getPendingRegistrationRequests()
{
    const Json answer = co_await getObject(QStringLiteral("admin/registrations/pending"));
    co_return endpoints::recordsFrom(answer, "requests");
}

QCoro::Task<Json> ApiService::approvePendingRegistrationRequest(QString id, QString deliveryMethod)
{
    Json body = Json::object();
    body["allowUnverifiedWhatsapp"] = true;
    body["deliveryMethod"] = deliveryMethod.trimmed().toStdString();
    const QString path = queuePath(u"registrations", id, u"approve");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::confirmPendingRegistrationWithoutOtp(QString id)
{
    const QString path = queuePath(u"registrations", id, u"confirm-without-otp");
    co_return co_await postObject(path, std::nullopt);
}

QCoro::Task<Json> ApiService::rejectPendingRegistrationRequest(QString id, QString rejectionReason)
{
    Json body = Json::object();
    body["rejectionReason"] = rejectionReason.trimmed().toStdString();
    const QString path = queuePath(u"registrations", id, u"reject");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::updatePendingRegistrationWhatsapp(QString id, QString whatsapp, QString countryCode)
{
    Json body = Json::object();
    body["whatsapp"] = ApiSession::normalizePhone(countryCode.trimmed(), whatsapp.trimmed()).toStdString();
    const QString path = queuePath(u"registrations", id, u"whatsapp");
    co_return co_await putObject(path, body);
}

// ---- Identity verifications -----------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getPendingVerificationRequests()
{
    const Json answer = co_await getObject(QStringLiteral("admin/verifications/pending"));
    co_return endpoints::recordsFrom(answer, "requests");
}

QCoro::Task<Json> ApiService::approvePendingVerificationRequest(QString id, QString notes)
{
    const QString path = queuePath(u"verifications", id, u"approve");
    co_return co_await postObject(path, notesBody(notes));
}

QCoro::Task<Json> ApiService::rejectPendingVerificationRequest(QString id, QString notes)
{
    const QString path = queuePath(u"verifications", id, u"reject");
    co_return co_await postObject(path, notesBody(notes));
}

// ---- Device access requests -----------------------------------------------------------------

QCoro::Task<JsonRecords> ApiService::getPendingDeviceAccessRequests()
{
    const Json answer = co_await getObject(QStringLiteral("admin/devices/pending"));
    co_return endpoints::recordsFrom(answer, "requests");
}

QCoro::Task<Json> ApiService::reviewDeviceAccessRequest(QString id, bool approve, QString notes)
{
    if (approve)
        co_return co_await approvePendingDeviceAccessRequest(id, notes);
    co_return co_await rejectPendingDeviceAccessRequest(id, notes);
}

QCoro::Task<Json> ApiService::approvePendingDeviceAccessRequest(QString id, QString notes)
{
    const QString path = queuePath(u"devices", id, u"approve");
    co_return co_await postObject(path, notesBody(notes));
}

QCoro::Task<Json> ApiService::rejectPendingDeviceAccessRequest(QString id, QString notes)
{
    const QString path = queuePath(u"devices", id, u"reject");
    co_return co_await postObject(path, notesBody(notes));
}

} // namespace pelvora
