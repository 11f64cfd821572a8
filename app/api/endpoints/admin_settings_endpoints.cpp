// The service settings behind the system settings and permissions screens: each group is read from
// one path and written back to it whole.

#include "app/api/api_service.h"
#include "app/api/endpoints/endpoint_support.h"

namespace pelvora {

namespace {

// Shared by saving and deleting. deleteMethod passes a plain QString, which becomes a filled
// optional, so a delete gets the path with an id and can never address the bare collection through
// the first branch.
QString methodPath(QStringView collection, const std::optional<QString>& id)
{
    // No id creates on the collection; any id, even an empty one, updates it.
    if (!id)
        return endpoints::path({u"admin", collection});
    return endpoints::path({u"admin", collection, *id});
}

// Creates (no id) or updates one top-up or withdrawal method; the answer carries the whole list.
QCoro::Task<JsonRecords> saveMethod(ApiService* api, QString collection, std::optional<QString> id, Json body)
{
    // The coroutine keeps the raw api pointer across its awaits, so the ApiService must stay alive
    // until the task is done.
    const QString path = methodPath(collection, id);
    Json answer;
    // Tests whether an id is present, not whether it has text, just as methodPath does. The two
    // must keep the same test so that PUT goes with the id path and POST with the collection; an
    // empty id still means PUT.
    if (id)
        answer = co_await api->putObject(path, std::move(body));
    else
        answer = co_await api->postObject(path, std::move(body));
    co_return endpoints::recordsFrom(answer, "methods");
}

QCoro::Task<JsonRecords> deleteMethod(ApiService* api, QString collection, QString id)
{
    const Json answer = co_await api->deleteObject(methodPath(collection, id));
    // The answer to a delete is read like the answer to a save, from "methods", so the caller can
    // replace its list in the same way after either.
    co_return endpoints::recordsFrom(answer, "methods");
}

// Adds the limits to a body the caller has already made, next to whatever keys are there. The scan
// limits and the quantity limits both use it, so a role added here is sent in both groups, and a
// changed key name changes both requests.
void putRoleLimits(Json& body, const RoleLimits& limits)
{
    body["defaultLimit"] = limits.defaultLimit;
    body["restrictedLimit"] = limits.restrictedLimit;
    body["basicLimit"] = limits.basicLimit;
    body["verifiedLimit"] = limits.verifiedLimit;
    body["driverLimit"] = limits.driverLimit;
    body["marketerLimit"] = limits.marketerLimit;
    body["supportLimit"] = limits.supportLimit;
    body["financeLimit"] = limits.financeLimit;
    body["adminLimit"] = limits.adminLimit;
}

// The common body of the top-up and withdrawal request settings. The instructions are trimmed; the
// two amounts are sent as given, so the caller is responsible for passing a minimum that does not
// exceed the maximum.
Json requestSettingsBody(bool enabled, const QString& instructions, double minAmount, double maxAmount)
{
    Json body = Json::object();
    body["enabled"] = enabled;
    body["instructions"] = instructions.trimmed().toStdString();
    body["minAmount"] = minAmount;
    body["maxAmount"] = maxAmount;
    return body;
}

} // namespace

QCoro::Task<Json> ApiService::getFeeSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/fees"));
    // Reads in this file mostly hand back the inner map, here "fees", while the matching update
    // returns the whole answer of its PUT. The two results differ in shape, so code that shows one
    // cannot simply be given the other.
    co_return endpoints::mapFrom(answer, "fees");
}

QCoro::Task<Json> ApiService::updateFeeSettings(FeeSettings fees)
{
    // Each field is written without a condition, so a fee of 0 is sent as 0 and not left out. A
    // caller that edits one fee must fill in the others with their current values first, and a
    // field added to FeeSettings needs its own line here to be sent.
    Json body = Json::object();
    body["walletTopupPercent"] = fees.walletTopupPercent;
    body["walletTransferPercent"] = fees.walletTransferPercent;
    body["cardRedeemPercent"] = fees.cardRedeemPercent;
    body["cardResellPercent"] = fees.cardResellPercent;
    body["cardPrintRequestPercent"] = fees.cardPrintRequestPercent;
    body["cardPrintCardsPerA4Page"] = fees.cardPrintCardsPerA4Page;
    body["cardPrintPageGroupSize"] = fees.cardPrintPageGroupSize;
    body["cardPrintPageGroupFee"] = fees.cardPrintPageGroupFee;
    body["withdrawPercent"] = fees.withdrawPercent;
    body["standardCardIssueCost"] = fees.standardCardIssueCost;
    body["deliveryCardIssueCost"] = fees.deliveryCardIssueCost;
    body["privateCardIssueCost"] = fees.privateCardIssueCost;
    body["singleUseTicketIssueCost"] = fees.singleUseTicketIssueCost;
    body["appointmentTicketIssueCost"] = fees.appointmentTicketIssueCost;
    body["queueTicketIssueCost"] = fees.queueTicketIssueCost;
    body["subscriptionCardIssueCost"] = fees.subscriptionCardIssueCost;
    body["attendanceCardIssueCost"] = fees.attendanceCardIssueCost;
    co_return co_await putObject(QStringLiteral("admin/settings/fees"), body);
}

QCoro::Task<Json> ApiService::getTransferSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/transfer"));
    co_return endpoints::mapFrom(answer, "transfer");
}

QCoro::Task<Json> ApiService::updateAdminTransferSettings(double unverifiedTransferLimit)
{
    Json body = Json::object();
    // The group is a single number, still wrapped in an object under its own key, and goes to the
    // same path that getTransferSettings reads.
    body["unverifiedTransferLimit"] = unverifiedTransferLimit;
    co_return co_await putObject(QStringLiteral("admin/settings/transfer"), body);
}

QCoro::Task<Json> ApiService::getOfflineCardSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/offline-cards"));
    co_return endpoints::mapFrom(answer, "offlineCards");
}

QCoro::Task<Json> ApiService::updateAdminOfflineCardSettings(double maxPendingAmount, int maxPendingCount,
                                                             int maxCachedCards, int syncIntervalMinutes)
{
    Json body = Json::object();
    // The four limits are sent together, so changing one means passing the current values of the
    // other three.
    body["maxPendingAmount"] = maxPendingAmount;
    body["maxPendingCount"] = maxPendingCount;
    body["maxCachedCards"] = maxCachedCards;
    body["syncIntervalMinutes"] = syncIntervalMinutes;
    co_return co_await putObject(QStringLiteral("admin/settings/offline-cards"), body);
}

QCoro::Task<Json> ApiService::getCardScanLimitSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/card-scan-limits"));
    co_return endpoints::mapFrom(answer, "cardScanLimits");
}

QCoro::Task<Json> ApiService::updateCardScanLimitSettings(CardScanLimitSettings settings)
{
    Json body = Json::object();
    // The role limits land at the top level of the body, not in a nested object: "adminLimit" sits
    // beside "autoRedeemGlobalForced". The three keys below must therefore not share a name with
    // one that putRoleLimits writes.
    putRoleLimits(body, settings.limits);
    body["autoRedeemGlobalForced"] = settings.autoRedeemGlobalForced;
    body["withoutRedeemChargeEvery"] = settings.withoutRedeemChargeEvery;
    body["withoutRedeemChargeAmount"] = settings.withoutRedeemChargeAmount;
    co_return co_await putObject(QStringLiteral("admin/settings/card-scan-limits"), body);
}

QCoro::Task<Json> ApiService::getCardQuantityLimitSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/card-quantity-limits"));
    co_return endpoints::mapFrom(answer, "cardQuantityLimits");
}

QCoro::Task<Json> ApiService::updateCardQuantityLimitSettings(RoleLimits limits)
{
    Json body = Json::object();
    // Unlike the scan limits, this group consists of the role limits alone, so the shared helper
    // makes the whole body.
    putRoleLimits(body, limits);
    co_return co_await putObject(QStringLiteral("admin/settings/card-quantity-limits"), body);
}

QCoro::Task<Json> ApiService::getAdminTopupRequestSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/topup-request"));
    co_return endpoints::mapFrom(answer, "topupRequest");
}

QCoro::Task<Json> ApiService::updateAdminTopupRequestSettings(bool enabled, QString instructions, double minAmount,
                                                              double maxAmount)
{
    // Differs from the withdrawal version further down only in the path; a change to the fields
    // belongs in requestSettingsBody, where it reaches both.
    const Json body = requestSettingsBody(enabled, instructions, minAmount, maxAmount);
    co_return co_await putObject(QStringLiteral("admin/settings/topup-request"), body);
}

QCoro::Task<JsonRecords> ApiService::getAdminTopupPaymentMethods()
{
    const Json answer = co_await getObject(QStringLiteral("admin/topup-payment-methods"));
    co_return endpoints::recordsFrom(answer, "methods");
}

QCoro::Task<JsonRecords> ApiService::saveAdminTopupPaymentMethod(std::optional<QString> id, QString title,
                                                                 QString description, QString imageUrl,
                                                                 QString accountNumber, bool isActive, int sortOrder)
{
    // The id is not part of the body; saveMethod puts it in the path. Passing nullopt creates a
    // method and passing an id updates that one, with the same fields sent in either case.
    Json body = Json::object();
    body["title"] = title.trimmed().toStdString();
    body["description"] = description.trimmed().toStdString();
    body["imageUrl"] = imageUrl.trimmed().toStdString();
    body["accountNumber"] = accountNumber.trimmed().toStdString();
    body["isActive"] = isActive;
    body["sortOrder"] = sortOrder;
    // The collection name must be the one used in getAdminTopupPaymentMethods and in the delete
    // below, without the "admin" segment, which methodPath adds.
    co_return co_await saveMethod(this, QStringLiteral("topup-payment-methods"), std::move(id), std::move(body));
}

QCoro::Task<JsonRecords> ApiService::deleteAdminTopupPaymentMethod(QString id)
{
    co_return co_await deleteMethod(this, QStringLiteral("topup-payment-methods"), std::move(id));
}

QCoro::Task<Json> ApiService::getAdminWithdrawalRequestSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/withdrawal-request"));
    co_return endpoints::mapFrom(answer, "withdrawalRequest");
}

QCoro::Task<Json> ApiService::updateAdminWithdrawalRequestSettings(bool enabled, QString instructions,
                                                                   double minAmount, double maxAmount)
{
    const Json body = requestSettingsBody(enabled, instructions, minAmount, maxAmount);
    co_return co_await putObject(QStringLiteral("admin/settings/withdrawal-request"), body);
}

QCoro::Task<JsonRecords> ApiService::getAdminWithdrawalMethods()
{
    const Json answer = co_await getObject(QStringLiteral("admin/withdrawal-methods"));
    co_return endpoints::recordsFrom(answer, "methods");
}

QCoro::Task<JsonRecords> ApiService::saveAdminWithdrawalMethod(std::optional<QString> id, QString code, QString title,
                                                               QString description, QString accountLabel,
                                                               bool requiresBankName, bool isActive, int sortOrder)
{
    // Withdrawal methods have fields of their own, such as code and requiresBankName, so the body
    // is built separately. Choosing between create and update is still left to saveMethod.
    Json body = Json::object();
    body["code"] = code.trimmed().toStdString();
    body["title"] = title.trimmed().toStdString();
    body["description"] = description.trimmed().toStdString();
    body["accountLabel"] = accountLabel.trimmed().toStdString();
    body["requiresBankName"] = requiresBankName;
    body["isActive"] = isActive;
    body["sortOrder"] = sortOrder;
    co_return co_await saveMethod(this, QStringLiteral("withdrawal-methods"), std::move(id), std::move(body));
}

QCoro::Task<JsonRecords> ApiService::deleteAdminWithdrawalMethod(QString id)
{
    co_return co_await deleteMethod(this, QStringLiteral("withdrawal-methods"), std::move(id));
}

QCoro::Task<Json> ApiService::getAdminAffiliateSettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/affiliate"));
    co_return endpoints::mapFrom(answer, "affiliate");
}

QCoro::Task<Json> ApiService::updateAdminAffiliateSettings(bool enabled, double rewardAmount, double firstTopupMinAmount,
                                                           double marketerDebtLimit)
{
    // enabled is sent along with the amounts, so switching the programme off also writes the three
    // numbers again; the caller should pass the current ones.
    Json body = Json::object();
    body["enabled"] = enabled;
    body["rewardAmount"] = rewardAmount;
    body["firstTopupMinAmount"] = firstTopupMinAmount;
    body["marketerDebtLimit"] = marketerDebtLimit;
    co_return co_await putObject(QStringLiteral("admin/settings/affiliate"), body);
}

QCoro::Task<Json> ApiService::updateAdminContactSettings(QString title, QString supportWhatsapp, QString supportEmail,
                                                         QString address)
{
    Json body = Json::object();
    // The contact texts are sent exactly as given, without the trimming that the method and
    // sign-in settings get. A caller that wants the outer spaces gone has to remove them first.
    body["title"] = title.toStdString();
    body["supportWhatsapp"] = supportWhatsapp.toStdString();
    body["supportEmail"] = supportEmail.toStdString();
    body["address"] = address.toStdString();
    co_return co_await putObject(QStringLiteral("admin/settings/contact"), body);
}

QCoro::Task<Json> ApiService::updateAdminUsagePolicy(QString title, QString content)
{
    Json body = Json::object();
    body["title"] = title.toStdString();
    // The policy text also goes out untouched, so its line breaks and outer spacing are kept.
    body["content"] = content.toStdString();
    co_return co_await putObject(QStringLiteral("admin/settings/usage-policy"), body);
}

QCoro::Task<Json> ApiService::updateAdminAuthSettings(AuthSettingsUpdate settings)
{
    Json body = Json::object();
    // The version numbers and store addresses belong to the same group as the sign-in switches and
    // are sent with them each time. A screen that edits only one part has to pass the current
    // values of the rest.
    body["registrationEnabled"] = settings.registrationEnabled;
    body["loginOtpRequired"] = settings.loginOtpRequired;
    body["registrationWhatsappVerificationRequired"] = settings.registrationWhatsappVerificationRequired;
    body["whatsappUsageMode"] = settings.whatsappUsageMode.trimmed().toStdString();
    body["messageDeliveryPriority"] = settings.messageDeliveryPriority.trimmed().toStdString();
    body["adminAlertsWhatsappEnabled"] = settings.adminAlertsWhatsappEnabled;
    body["adminAlertsSmsEnabled"] = settings.adminAlertsSmsEnabled;
    body["minSupportedVersion"] = settings.minSupportedVersion.trimmed().toStdString();
    body["latestVersion"] = settings.latestVersion.trimmed().toStdString();
    body["androidStoreUrl"] = settings.androidStoreUrl.trimmed().toStdString();
    body["iosStoreUrl"] = settings.iosStoreUrl.trimmed().toStdString();
    body["webStoreUrl"] = settings.webStoreUrl.trimmed().toStdString();
    const Json answer = co_await putObject(QStringLiteral("admin/settings/auth"), body);
    // The sign-in settings just saved are the ones to use; without them, the next read fetches.
    const Json* auth = json::find(answer, "auth");
    // auth points into answer, so the cache is given a copy of its own. A missing "auth", or one
    // that is not an object, passes nullopt. If the PUT throws, this line is not reached and the
    // cached settings stay as they were.
    replaceCachedAuthSettings(auth && auth->is_object() ? std::optional<Json>(*auth) : std::nullopt);
    co_return answer;
}

QCoro::Task<Json> ApiService::getAdminMessageGatewayDashboard()
{
    co_return co_await getObject(QStringLiteral("admin/message-gateway/dashboard"));
}

QCoro::Task<Json> ApiService::toggleWhatsAppGatewayChannel(QString channel, bool enabled)
{
    Json body = Json::object();
    // The body states the wanted state, so despite the path's "toggle" the caller says on or off
    // outright and does not need to know the current state.
    body["enabled"] = enabled;
    const QString path = endpoints::path({u"admin", u"message-gateway", u"whatsapp", channel, u"toggle"});
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::testWhatsAppGatewayChannel(QString channel)
{
    const QString path = endpoints::path({u"admin", u"message-gateway", u"whatsapp", channel, u"test"});
    // The test needs no fields, yet an empty object is posted, so the request has the body {} just
    // like the SMS test below.
    co_return co_await postObject(path, Json::object());
}

QCoro::Task<Json> ApiService::testSmsGateway()
{
    co_return co_await postObject(QStringLiteral("admin/message-gateway/sms/test"), Json::object());
}

QCoro::Task<Json> ApiService::getPermissionTemplates()
{
    co_return co_await getObject(QStringLiteral("admin/settings/permissions"));
}

QCoro::Task<Json> ApiService::updatePermissionTemplates(Json templates)
{
    Json body = Json::object();
    // The templates are wrapped under one key, and the caller's Json is moved in as it is. The
    // read above returns its answer whole, so it must not be passed back here without taking the
    // templates out first.
    body["templates"] = std::move(templates);
    co_return co_await putObject(QStringLiteral("admin/settings/permissions"), body);
}

QCoro::Task<Json> ApiService::getAdminExternalCardStoreSettings()
{
    co_return co_await getObject(QStringLiteral("admin/settings/external-card-store"));
}

QCoro::Task<Json> ApiService::updateAdminExternalCardStoreSettings(Json settings)
{
    // Here the caller's Json is the body itself, with no wrapper key added. It therefore has to be
    // an object already in the form this path expects, and no field is trimmed or checked on the
    // way.
    co_return co_await putObject(QStringLiteral("admin/settings/external-card-store"), std::move(settings));
}

} // namespace pelvora
