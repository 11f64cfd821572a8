// Prepaid multipay cards: the holder's cards and contactless device, the merchant's acceptance of a
// payment, and the administrators' side with the payments export.

#include "app/api/api_service.h"
#include "app/api/api_session.h"
#include "app/api/csv_export.h"
#include "app/api/endpoints/endpoint_support.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::QueryBuilder;

namespace {

QString cardPath(const QString& id, QStringView action = {})
{
    if (action.isEmpty())
        return endpoints::path({u"prepaid-multipay-cards", id});
    return endpoints::path({u"prepaid-multipay-cards", id, action});
}

QString adminCardPath(const QString& id, QStringView action)
{
    return endpoints::path({u"admin", u"prepaid-multipay", u"cards", id, action});
}

Json confirmationOnly(const MoneyRequestConfirmation& confirmation)
{
    Json body = Json::object();
    addConfirmation(body, confirmation);
    return body;
}

// A new card, the holder's own or one an administrator makes for a user.
Json newCardBody(const QString& label, double amount, const QString& pin, int validityYears,
                 const MoneyRequestConfirmation& confirmation)
{
    Json body = Json::object();
    body["label"] = label.trimmed().toStdString();
    body["amount"] = amount;
    body["pin"] = pin.trimmed().toStdString();
    body["validityYears"] = validityYears;
    addConfirmation(body, confirmation);
    return body;
}

// The answer of `request`, once the signed-in user's balance it carries under `key` is kept. These
// cards' answers carry the user's own balance: no owner check, unlike the wallet.
QCoro::Task<Json> withBalancePatch(QCoro::Task<Json> request, std::string key)
{
    Json answer = co_await std::move(request);
    const Json* balance = json::find(answer, key);
    if (!balance || !balance->is_number())
        co_return answer;
    Json patch = Json::object();
    patch["balance"] = balance->get<double>();
    co_await ApiSession::patchCurrentUser(std::move(patch));
    co_return answer;
}

} // namespace

// ---- The holder's cards ---------------------------------------------------------------------

QCoro::Task<Json> ApiService::getPrepaidMultipayCards()
{
    co_return co_await getObject(QStringLiteral("prepaid-multipay-cards"));
}

QCoro::Task<Json> ApiService::createPrepaidMultipayCard(QString label, double amount, QString pin, int validityYears,
                                                        MoneyRequestConfirmation confirmation)
{
    const Json body = newCardBody(label, amount, pin, validityYears, confirmation);
    co_return co_await withBalancePatch(postObject(QStringLiteral("prepaid-multipay-cards"), body), "balance");
}

QCoro::Task<Json> ApiService::updatePrepaidMultipayCard(QString id, QString label, int validityYears,
                                                        MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["label"] = label.trimmed().toStdString();
    body["validityYears"] = validityYears;
    addConfirmation(body, confirmation);
    const QString path = cardPath(id);
    co_return co_await putObject(path, body);
}

QCoro::Task<Json> ApiService::updatePrepaidMultipayCardStatus(QString id, QString action,
                                                              MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["action"] = action.toStdString();
    addConfirmation(body, confirmation);
    const QString path = cardPath(id, u"status");
    co_return co_await withBalancePatch(postObject(path, body), "balance");
}

QCoro::Task<Json> ApiService::deletePrepaidMultipayCard(QString id, MoneyRequestConfirmation confirmation)
{
    const QString path = cardPath(id);
    co_return co_await withBalancePatch(deleteObject(path, confirmationOnly(confirmation)), "balance");
}

QCoro::Task<Json> ApiService::renewPrepaidMultipayCard(QString id, MoneyRequestConfirmation confirmation)
{
    const QString path = cardPath(id, u"renew");
    co_return co_await withBalancePatch(postObject(path, confirmationOnly(confirmation)), "balance");
}

QCoro::Task<Json> ApiService::changePrepaidMultipayCardPin(QString id, QString currentPin, QString newPin,
                                                           MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["currentPin"] = currentPin.trimmed().toStdString();
    body["newPin"] = newPin.trimmed().toStdString();
    addConfirmation(body, confirmation);
    const QString path = cardPath(id, u"pin");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::reloadPrepaidMultipayCard(QString id, double amount, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    addConfirmation(body, confirmation);
    const QString path = cardPath(id, u"reload");
    co_return co_await withBalancePatch(postObject(path, body), "balance");
}

QCoro::Task<Json> ApiService::lookupPrepaidMultipayCardForReload(QString cardNumber)
{
    const QString path = endpoints::path({u"prepaid-multipay-cards", u"lookup", cardNumber.trimmed(), u"reload"});
    co_return co_await getObject(path);
}

// ---- Contactless payment by the holder's device ---------------------------------------------

QCoro::Task<Json> ApiService::registerPrepaidMultipayNfcDevice(QString id, QString deviceId, QString deviceName,
                                                               QString publicKey, QString keyAlgorithm,
                                                               MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["deviceId"] = deviceId.trimmed().toStdString();
    body["deviceName"] = deviceName.trimmed().toStdString();
    body["publicKey"] = publicKey.trimmed().toStdString();
    body["keyAlgorithm"] = keyAlgorithm.trimmed().toStdString();
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"prepaid-multipay-cards", id, u"nfc", u"devices"});
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::revokePrepaidMultipayNfcDevice(QString id, QString deviceId,
                                                             MoneyRequestConfirmation confirmation)
{
    const QString path = endpoints::path({u"prepaid-multipay-cards", id, u"nfc", u"devices", deviceId});
    co_return co_await deleteObject(path, confirmationOnly(confirmation));
}

QCoro::Task<Json> ApiService::preparePrepaidMultipayNfcPayment(QString id, double amount, QString pin, QString deviceId,
                                                               QString appVersion, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    body["pin"] = pin.trimmed().toStdString();
    body["deviceId"] = deviceId.trimmed().toStdString();
    addTrimmed(body, "appVersion", appVersion);
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"prepaid-multipay-cards", id, u"nfc", u"prepare"});
    co_return co_await postObject(path, body);
}

// ---- The merchant's acceptance --------------------------------------------------------------

QCoro::Task<Json> ApiService::acceptPrepaidMultipayCardPayment(QString cardNumber, double amount, QString expiryMonth,
                                                               QString expiryYear, QString securityCode,
                                                               QString idempotencyKey)
{
    Json body = Json::object();
    body["cardNumber"] = cardNumber.trimmed().toStdString();
    body["amount"] = amount;
    body["expiryMonth"] = expiryMonth.trimmed().toStdString();
    body["expiryYear"] = expiryYear.trimmed().toStdString();
    body["securityCode"] = securityCode.trimmed().toStdString();
    body["idempotencyKey"] = idempotencyKey.toStdString();
    co_return co_await withBalancePatch(postObject(QStringLiteral("prepaid-multipay-cards/payments"), body),
                                        "merchantBalance");
}

QCoro::Task<Json> ApiService::acceptPrepaidMultipayNfcPayment(QString signedPayload, QString signature,
                                                              QString idempotencyKey,
                                                              std::optional<QString> merchantDeviceId,
                                                              std::optional<QString> acceptedAt, bool offlineAccepted)
{
    Json body = Json::object();
    body["signedPayload"] = signedPayload.toStdString();
    body["signature"] = signature.toStdString();
    body["idempotencyKey"] = idempotencyKey.toStdString();
    addTrimmed(body, "merchantDeviceId", merchantDeviceId);
    addTrimmed(body, "acceptedAt", acceptedAt);
    if (offlineAccepted)
        body["offlineAccepted"] = true;
    co_return co_await withBalancePatch(postObject(QStringLiteral("prepaid-multipay-cards/nfc/payments"), body),
                                        "merchantBalance");
}

// ---- Administration -------------------------------------------------------------------------

QCoro::Task<Json> ApiService::adminCreatePrepaidMultipayCardForUser(QString userId, QString label, double amount,
                                                                    QString pin, int validityYears,
                                                                    MoneyRequestConfirmation confirmation)
{
    const Json body = newCardBody(label, amount, pin, validityYears, confirmation);
    const QString path = endpoints::path({u"admin", u"users", userId, u"prepaid-multipay-cards"});
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::getAdminPendingPrepaidMultipayApprovals(QString status, QString q)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("status"), status).addTrimmed(QStringLiteral("q"), q).add(QStringLiteral("perPage"), 50);
    co_return co_await getObject(QStringLiteral("admin/prepaid-multipay/approvals"), query);
}

QCoro::Task<Json> ApiService::reviewAdminPrepaidMultipayApproval(QString id, QString action, QString note,
                                                                 MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["action"] = action.trimmed().toStdString();
    addTrimmed(body, "note", note);
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"admin", u"prepaid-multipay", u"approvals", id});
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::cancelAdminPrepaidMultipayCard(QString id, QString note,
                                                             MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["confirmed"] = true;
    addTrimmed(body, "note", note);
    addConfirmation(body, confirmation);
    const QString path = adminCardPath(id, u"cancel");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::adjustAdminPrepaidMultipayCardBalance(QString id, double amount, QString note,
                                                                    MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    addTrimmed(body, "note", note);
    addConfirmation(body, confirmation);
    const QString path = adminCardPath(id, u"adjust-balance");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::updateAdminPrepaidMultipayCardStatus(QString id, QString action,
                                                                   MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["action"] = action.trimmed().toStdString();
    addConfirmation(body, confirmation);
    const QString path = adminCardPath(id, u"status");
    co_return co_await postObject(path, body);
}

QCoro::Task<Json> ApiService::getAdminPrepaidMultipaySettings()
{
    const Json answer = co_await getObject(QStringLiteral("admin/settings/prepaid-multipay"));
    co_return endpoints::mapFrom(answer, "prepaidMultipay");
}

QCoro::Task<Json> ApiService::updateAdminPrepaidMultipaySettings(double maxCardAmount, double maxPaymentAmount,
                                                                 int maxActiveCards, int maxExpiryDays,
                                                                 double dailyPaymentAmountLimit,
                                                                 int dailyPaymentCountLimit)
{
    Json body = Json::object();
    body["maxCardAmount"] = maxCardAmount;
    body["maxPaymentAmount"] = maxPaymentAmount;
    body["maxActiveCards"] = maxActiveCards;
    body["maxExpiryDays"] = maxExpiryDays;
    body["dailyPaymentAmountLimit"] = dailyPaymentAmountLimit;
    body["dailyPaymentCountLimit"] = dailyPaymentCountLimit;
    co_return co_await putObject(QStringLiteral("admin/settings/prepaid-multipay"), body);
}

QCoro::Task<Json> ApiService::getAdminPrepaidMultipayPayments(QString buyerUserId, QString merchantUserId,
                                                              QString dateFrom, QString dateTo, QString q,
                                                              QString cardStatus)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("buyerUserId"), buyerUserId)
        .addTrimmed(QStringLiteral("merchantUserId"), merchantUserId)
        .addTrimmed(QStringLiteral("dateFrom"), dateFrom)
        .addTrimmed(QStringLiteral("dateTo"), dateTo)
        .addTrimmed(QStringLiteral("q"), q)
        .addFilter(QStringLiteral("cardStatus"), cardStatus)
        .add(QStringLiteral("perPage"), 50);
    co_return co_await getObject(QStringLiteral("admin/prepaid-multipay/payments"), query);
}

QCoro::Task<platform::FileSaveResult> ApiService::exportAdminPrepaidMultipayPaymentsCsv(Json payments)
{
    const QByteArray bytes = csv::prepaidPayments(payments);
    co_return co_await csv::save(QStringLiteral("prepaid_multipay_payments"), bytes);
}

} // namespace pelvora
