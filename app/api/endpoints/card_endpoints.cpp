// Card lookup, redemption, issuing, print requests, subscription renewal and temporary transfer codes.

#include "app/api/api_service.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/core/app_config.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::addUnlessBlank;
using endpoints::QueryBuilder;

namespace {

Json noteBody(const QString& notes)
{
    Json body = Json::object();
    addTrimmed(body, "notes", notes);
    return body;
}

QString printRequestPath(const QString& requestId, QStringView action)
{
    return endpoints::path({u"admin", u"card-print-requests", requestId, action});
}

} // namespace

QString ApiService::defaultExistingCardsPrintNotes()
{
    // "Print request from the card creation screen".
    return QStringLiteral("طلب طباعة من شاشة إنشاء البطاقة");
}

QCoro::Task<std::optional<VirtualCard>> ApiService::getCardByBarcode(QString barcode, bool autoRedeem,
                                                                    std::optional<Json> location)
{
    lastLookupAutoRedeemed = false;
    QueryBuilder query;
    query.addIf(autoRedeem, QStringLiteral("autoRedeem"), QStringLiteral("1"));
    if (location)
        query.add(QStringLiteral("location"), QString::fromStdString(json::compact(*location)));
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest("GET", AppConfig::apiUri(endpoints::path({u"cards", barcode}), query.items()),
                                                 std::move(headers));
    const HttpResponse response = co_await http.send(std::move(request));
    // An unknown card is an answer, not an error; the 404 is not decoded, so it rotates no token.
    if (response.statusCode == 404)
        co_return std::nullopt;
    const Json answer = co_await decodeObjectAsync(response);
    co_await patchCachedBalanceFromPayload(answer);
    co_await mergeUserFromResponse(answer);
    lastLookupAutoRedeemed = endpoints::isTrue(answer, "autoRedeemed");
    Json card = endpoints::requiredMap(answer, "card");
    if (const Json* scan = json::find(answer, "attendanceScan"); scan && scan->is_object()) {
        Json details = endpoints::mapFrom(card, "details");
        details["attendanceScan"] = *scan;
        card["details"] = std::move(details);
    }
    co_return cardFromApi(card);
}

QCoro::Task<Json> ApiService::redeemCard(QString cardId, QString customerName, std::optional<Json> location)
{
    Json body = Json::object();
    body["customerName"] = customerName.toStdString();
    if (location)
        body["location"] = *location;
    const QString path = endpoints::path({u"cards", cardId, u"redeem"});
    const Json answer = co_await postObject(path, body);
    co_await patchCachedBalanceFromPayload(answer);
    co_await patchTrialAmounts(answer);
    co_return answer;
}

QCoro::Task<Json> ApiService::resellCard(QString cardId, std::optional<Json> location,
                                         MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    addConfirmation(body, confirmation);
    if (location)
        body["location"] = *location;
    const QString path = endpoints::path({u"cards", cardId, u"resell"});
    const Json answer = co_await postObject(path, body);
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

QCoro::Task<void> ApiService::deleteCard(QString cardId, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"cards", cardId});
    const Json answer = co_await deleteObject(path, body);
    co_await patchCachedBalanceFromPayload(answer);
    co_await patchTrialAmounts(answer);
}

QCoro::Task<CardListPage> ApiService::getMyCards(int page, int perPage, std::optional<QString> status)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page).add(QStringLiteral("perPage"), perPage).addTrimmed(QStringLiteral("status"), status);
    const Json answer = co_await getObject(QStringLiteral("cards"), query);
    CardListPage result;
    result.cards = endpoints::cardsFrom(answer, "cards");
    result.pagination = endpoints::mapFrom(answer, "pagination");
    result.summary = endpoints::mapFrom(answer, "summary");
    co_return result;
}

QCoro::Task<OfflineCardCache> ApiService::getOfflineCardCache()
{
    OfflineCardCache result;
    result.object = co_await getObject(QStringLiteral("cards/offline-cache"));
    result.cards = endpoints::cardsFrom(result.object, "cards");
    result.settings = endpoints::mapFrom(result.object, "settings");
    co_return result;
}

QCoro::Task<Json> ApiService::syncOfflineCardRedeems(Json items)
{
    Json body = Json::object();
    body["items"] = std::move(items);
    const Json answer = co_await postObject(QStringLiteral("cards/offline-redeem"), body);
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

QCoro::Task<Json> ApiService::updateCardAutoRedeemOnScanPreference(bool enabled)
{
    Json body = Json::object();
    body["enabled"] = enabled;
    const Json answer = co_await putObject(QStringLiteral("cards/auto-redeem-on-scan"), body);
    co_await mergeUserFromResponse(answer);
    co_return answer;
}

QCoro::Task<QList<VirtualCard>> ApiService::issueCards(CardIssueRequest request)
{
    Json body = Json::object();
    body["value"] = request.value;
    body["quantity"] = request.quantity;
    body["cardType"] = request.cardType.toStdString();
    if (!request.allowedUserIds.isEmpty())
        body["allowedUserIds"] = endpoints::stringList(request.allowedUserIds);
    if (!request.allowedUserPhones.isEmpty())
        body["allowedUserPhones"] = endpoints::stringList(request.allowedUserPhones);
    addUnlessBlank(body, "visibilityScope", request.visibilityScope);
    body["printDesign"] = request.printDesign;
    addUnlessBlank(body, "validFrom", request.validFrom);
    addUnlessBlank(body, "validUntil", request.validUntil);
    if (request.cardDetails)
        body["cardDetails"] = *request.cardDetails;
    addTrimmed(body, "customBarcode", request.customBarcode);
    addConfirmation(body, request.confirmation);
    const Json answer = co_await postObject(QStringLiteral("cards/issue"), body);
    co_await patchPrintingBalance(answer);
    co_return endpoints::cardsFrom(answer, "cards");
}

QCoro::Task<Json> ApiService::getMyIssuedCardUsageReport(int perPage, QString scope, int page,
                                                         std::optional<QString> from, std::optional<QString> to,
                                                         std::optional<QString> query)
{
    QueryBuilder items;
    items.add(QStringLiteral("scope"), scope)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), perPage)
        .addTrimmed(QStringLiteral("from"), from)
        .addTrimmed(QStringLiteral("to"), to)
        .addTrimmed(QStringLiteral("query"), query);
    co_return co_await getObject(QStringLiteral("cards/usage-report"), items);
}

QCoro::Task<Json> ApiService::getMyCardPrintRequests()
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), 1).add(QStringLiteral("perPage"), 12).add(QStringLiteral("compact"), QStringLiteral("true"));
    co_return co_await getObject(QStringLiteral("cards/print-requests"), query);
}

QCoro::Task<Json> ApiService::requestCardPrint(CardPrintRequest request)
{
    Json body = Json::object();
    body["idempotencyKey"] = request.idempotencyKey.trimmed().toStdString();
    body["value"] = request.value;
    body["quantity"] = request.quantity;
    body["cardType"] = request.cardType.toStdString();
    body["notes"] = request.notes.trimmed().toStdString();
    if (!request.allowedUserIds.isEmpty())
        body["allowedUserIds"] = endpoints::stringList(request.allowedUserIds);
    if (!request.allowedUserPhones.isEmpty())
        body["allowedUserPhones"] = endpoints::stringList(request.allowedUserPhones);
    addTrimmed(body, "validFrom", request.validFrom);
    addTrimmed(body, "validUntil", request.validUntil);
    if (request.cardDetails.is_object() && !request.cardDetails.empty())
        body["cardDetails"] = request.cardDetails;
    addConfirmation(body, request.confirmation);
    const Json answer = co_await postObject(QStringLiteral("cards/print-requests"), body);
    co_await replaceUserFromResponse(answer);
    co_return answer;
}

QCoro::Task<Json> ApiService::requestExistingCardsPrint(QStringList cardIds, QString idempotencyKey, QString notes,
                                                        MoneyRequestConfirmation confirmation)
{
    Json ids = Json::array();
    for (const QString& id : cardIds) {
        if (!id.trimmed().isEmpty())
            ids.push_back(id.toStdString());
    }
    Json body = Json::object();
    body["idempotencyKey"] = idempotencyKey.trimmed().toStdString();
    body["cardIds"] = std::move(ids);
    addTrimmed(body, "notes", notes);
    addConfirmation(body, confirmation);
    const Json answer = co_await postObject(QStringLiteral("cards/print-requests/existing"), body);
    co_await replaceUserFromResponse(answer);
    co_return answer;
}

QCoro::Task<CardAnswer> ApiService::renewSubscriptionCard(QString cardId, int durationDays,
                                                          MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["durationDays"] = durationDays;
    addConfirmation(body, confirmation);
    CardAnswer result;
    const QString path = endpoints::path({u"cards", cardId, u"subscription", u"renew"});
    result.object = co_await postObject(path, body);
    co_await patchPrintingBalance(result.object);
    if (const Json* card = json::find(result.object, "card"); card && card->is_object())
        result.card = cardFromApi(*card);
    co_return result;
}

QCoro::Task<Json> ApiService::prefetchTemporaryTransferCodes(int count, QString deviceId)
{
    Json body = Json::object();
    body["deviceId"] = deviceId.toStdString();
    body["count"] = count;
    co_return co_await postObject(QStringLiteral("wallet/temporary-transfer-code/prefetch"), body);
}

QCoro::Task<Json> ApiService::createTemporaryTransferCode(double amount, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    addConfirmation(body, confirmation);
    co_return co_await postObject(QStringLiteral("wallet/temporary-transfer-code"), body);
}

QCoro::Task<Json> ApiService::redeemTemporaryTransferCode(QString payload, std::optional<Json> location)
{
    Json body = Json::object();
    body["payload"] = payload.toStdString();
    if (location)
        body["location"] = *location;
    const Json answer = co_await postObject(QStringLiteral("wallet/temporary-transfer-code/redeem"), body);
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

QCoro::Task<Json> ApiService::getCardPrintRequests(QString status, int page, QString q)
{
    QueryBuilder query;
    query.add(QStringLiteral("status"), status)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 8)
        .add(QStringLiteral("compact"), QStringLiteral("false"))
        .addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("admin/card-print-requests"), query);
}

QCoro::Task<Json> ApiService::approveCardPrintRequest(QString requestId, QString notes)
{
    co_return co_await postObject(printRequestPath(requestId, u"approve"), noteBody(notes));
}

QCoro::Task<Json> ApiService::startCardPrintRequest(QString requestId, QString notes)
{
    co_return co_await postObject(printRequestPath(requestId, u"start"), noteBody(notes));
}

QCoro::Task<Json> ApiService::readyCardPrintRequest(QString requestId, QString notes)
{
    co_return co_await postObject(printRequestPath(requestId, u"ready"), noteBody(notes));
}

QCoro::Task<Json> ApiService::completeCardPrintRequest(QString requestId, QString notes)
{
    co_return co_await postObject(printRequestPath(requestId, u"complete"), noteBody(notes));
}

QCoro::Task<Json> ApiService::rejectCardPrintRequest(QString requestId, QString notes)
{
    co_return co_await postObject(printRequestPath(requestId, u"reject"), noteBody(notes));
}

QCoro::Task<Json> ApiService::overrideCardPrintRequestStatus(QString requestId, QString status, QString notes)
{
    Json body = Json::object();
    body["status"] = status.trimmed().toStdString();
    addTrimmed(body, "notes", notes);
    co_return co_await postObject(printRequestPath(requestId, u"override-status"), body);
}

QCoro::Task<Json> ApiService::markCardPrintRequestPrinted(QString requestId)
{
    co_return co_await postObject(printRequestPath(requestId, u"printed"), std::nullopt);
}

} // namespace pelvora
