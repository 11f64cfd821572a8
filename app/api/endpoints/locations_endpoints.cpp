// Supported locations, public stores, the external card store and external transfers.

#include "app/api/api_service.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/core/app_config.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::QueryBuilder;

namespace {

// A GET whose query is built from the keys and values of `query` (the external transfers' filters).
QCoro::Task<Json> getWithQuery(ApiService* api, SessionRefreshingHttpClient client, QString path, Json query)
{
    HttpHeaders headers = co_await api->authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest("GET", AppConfig::apiUri(path, query), std::move(headers));
    co_return co_await endpoints::sendAndDecode(std::move(client), std::move(request));
}

void putLocationTexts(Json& body, const MySupportedLocation& location)
{
    body["title"] = location.title.trimmed().toStdString();
    body["displayName"] = location.displayName.trimmed().toStdString();
    body["address"] = location.address.trimmed().toStdString();
    body["phone"] = location.phone.trimmed().toStdString();
    body["displayPhone"] = location.displayPhone.trimmed().toStdString();
    body["displayWhatsapp"] = location.displayWhatsapp.trimmed().toStdString();
    body["type"] = location.type.trimmed().toStdString();
    body["latitude"] = location.latitude;
    body["longitude"] = location.longitude;
}

QString adminLocationPath(const QString& id, QStringView action = {})
{
    if (action.isEmpty())
        return endpoints::path({u"admin", u"supported-locations", id});
    return endpoints::path({u"admin", u"supported-locations", id, action});
}

} // namespace

// ---- Supported locations --------------------------------------------------------------------

QCoro::Task<SupportedLocationDashboard> ApiService::getSupportedLocationsDashboard()
{
    const Json answer = co_await getObject(QStringLiteral("supported-locations/dashboard"));
    SupportedLocationDashboard result;
    result.locations = endpoints::recordsFrom(answer, "locations");
    result.myLocations = endpoints::recordsFrom(answer, "myLocations");
    result.canSubmit = endpoints::isTrue(answer, "canSubmit");
    co_return result;
}

QCoro::Task<JsonRecords> ApiService::submitSupportedLocation(MySupportedLocation location)
{
    Json body = Json::object();
    putLocationTexts(body, location);
    const Json answer = co_await postObject(QStringLiteral("supported-locations/submissions"), body);
    co_return endpoints::recordsFrom(answer, "myLocations");
}

QCoro::Task<JsonRecords> ApiService::saveMySupportedLocation(QString id, MySupportedLocation location)
{
    Json body = Json::object();
    putLocationTexts(body, location);
    body["isActive"] = location.isActive;
    const QString path = endpoints::path({u"supported-locations", u"my", id});
    const Json answer = co_await putObject(path, body);
    co_return endpoints::recordsFrom(answer, "myLocations");
}

QCoro::Task<JsonRecords> ApiService::getAdminSupportedLocations()
{
    const Json answer = co_await getObject(QStringLiteral("admin/supported-locations"));
    co_return endpoints::recordsFrom(answer, "locations");
}

QCoro::Task<JsonRecords> ApiService::saveAdminSupportedLocation(std::optional<QString> id,
                                                                AdminSupportedLocation location)
{
    Json body = Json::object();
    body["title"] = location.title.toStdString();
    body["address"] = location.address.toStdString();
    body["phone"] = location.phone.toStdString();
    body["type"] = location.type.toStdString();
    body["latitude"] = location.latitude;
    body["longitude"] = location.longitude;
    body["isActive"] = location.isActive;
    body["sortOrder"] = location.sortOrder;
    Json answer;
    if (id) {
        const QString path = adminLocationPath(*id);
        answer = co_await putObject(path, body);
    } else {
        answer = co_await postObject(QStringLiteral("admin/supported-locations"), body);
    }
    co_return endpoints::recordsFrom(answer, "locations");
}

QCoro::Task<JsonRecords> ApiService::approveAdminSupportedLocation(QString id)
{
    const QString path = adminLocationPath(id, u"approve");
    const Json answer = co_await postObject(path, std::nullopt);
    co_return endpoints::recordsFrom(answer, "locations");
}

QCoro::Task<JsonRecords> ApiService::rejectAdminSupportedLocation(QString id, QString reason)
{
    Json body = Json::object();
    body["reason"] = reason.trimmed().toStdString();
    const QString path = adminLocationPath(id, u"reject");
    const Json answer = co_await postObject(path, body);
    co_return endpoints::recordsFrom(answer, "locations");
}

QCoro::Task<JsonRecords> ApiService::deleteAdminSupportedLocation(QString id)
{
    const QString path = adminLocationPath(id);
    const Json answer = co_await deleteObject(path);
    co_return endpoints::recordsFrom(answer, "locations");
}

// ---- Public stores --------------------------------------------------------------------------

QCoro::Task<Json> ApiService::getPublicStores(QString q)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("public-stores"), query);
}

QCoro::Task<Json> ApiService::getPublicStore(QString id)
{
    const QString path = endpoints::path({u"public-stores", id});
    co_return co_await getObject(path);
}

QCoro::Task<Json> ApiService::createPublicStoreOrder(Json workspaceId, Json items)
{
    Json body = Json::object();
    body["workspaceId"] = std::move(workspaceId);
    body["items"] = std::move(items);
    co_return co_await postObject(QStringLiteral("public-stores/orders"), body);
}

QCoro::Task<Json> ApiService::getBuyerPublicStoreOrders()
{
    co_return co_await getObject(QStringLiteral("public-stores/orders/buyer"));
}

QCoro::Task<Json> ApiService::getSellerPublicStoreOrders()
{
    co_return co_await getObject(QStringLiteral("public-stores/orders/seller"));
}

QCoro::Task<Json> ApiService::updatePublicStoreOrder(QString id, QString action)
{
    Json body = Json::object();
    body["action"] = action.toStdString();
    const QUrl uri = AppConfig::apiUri(endpoints::path({u"public-stores", u"orders", id}));
    HttpHeaders headers = co_await authenticatedHeaders();
    // The client's one PATCH: the plain verbs of the core are GET, POST, PUT and DELETE.
    HttpRequest request = endpoints::jsonRequest("PATCH", uri, std::move(headers), body);
    co_return co_await endpoints::sendAndDecode(http, std::move(request));
}

// ---- External card store --------------------------------------------------------------------

QCoro::Task<Json> ApiService::getExternalCardStoreCatalog(int categoryId, QString query)
{
    QueryBuilder items;
    items.add(QStringLiteral("category_id"), categoryId)
        .add(QStringLiteral("type"), 2)
        .add(QStringLiteral("per_page"), 100)
        .addTrimmed(QStringLiteral("q"), query);
    co_return co_await getObject(QStringLiteral("external-card-store/catalog"), items);
}

QCoro::Task<Json> ApiService::purchaseExternalCard(QString ean, QString title, double price, int categoryId,
                                                   double providerPriceUsd, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["ean"] = ean.trimmed().toStdString();
    body["title"] = title.trimmed().toStdString();
    body["price"] = price;
    body["categoryId"] = categoryId;
    body["quantity"] = 1;
    body["providerPriceUsd"] = providerPriceUsd;
    addConfirmation(body, confirmation);
    const Json answer = co_await postObject(QStringLiteral("external-card-store/purchase"), body);
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

QCoro::Task<ExternalCardOrdersPage> ApiService::getExternalCardStoreOrdersPayload(int page)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page).add(QStringLiteral("perPage"), 12);
    ExternalCardOrdersPage result;
    result.object = co_await getObject(QStringLiteral("external-card-store/orders"), query);
    result.orders = endpoints::recordsFrom(result.object, "orders");
    result.pagination = endpoints::mapFrom(result.object, "pagination");
    co_return result;
}

QCoro::Task<Json> ApiService::getAdminExternalCardStoreCatalog(QString q)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("q"), q).add(QStringLiteral("limit"), 200);
    co_return co_await getObject(QStringLiteral("admin/external-card-store/catalog"), query);
}

QCoro::Task<Json> ApiService::syncAdminExternalCardStoreCatalog()
{
    Json body = Json::object();
    body["categoryId"] = 2;
    body["type"] = 2;
    body["maxDepth"] = 3;
    co_return co_await postObject(QStringLiteral("admin/external-card-store/catalog/sync"), body);
}

QCoro::Task<Json> ApiService::updateAdminExternalCardStoreCatalogItem(QString kind, QString id,
                                                                      CatalogItemChanges changes)
{
    Json body = Json::object();
    if (changes.title)
        body["title"] = changes.title->toStdString();
    if (changes.description)
        body["description"] = changes.description->toStdString();
    if (changes.imageUrl)
        body["imageUrl"] = changes.imageUrl->toStdString();
    if (changes.hidden)
        body["hidden"] = *changes.hidden;
    if (changes.forceUnavailable)
        body["forceUnavailable"] = *changes.forceUnavailable;
    if (changes.sortOrder)
        body["sortOrder"] = *changes.sortOrder;
    const QString path = endpoints::path({u"admin", u"external-card-store", u"catalog", kind, id});
    co_return co_await putObject(path, body);
}

// ---- External transfers ---------------------------------------------------------------------

QCoro::Task<Json> ApiService::getExternalTransfers(Json query)
{
    co_return co_await getWithQuery(this, http, QStringLiteral("external-transfers"), std::move(query));
}

QCoro::Task<Json> ApiService::createExternalTransfer(Json transfer)
{
    co_return co_await postObject(QStringLiteral("external-transfers"), std::move(transfer));
}

QCoro::Task<Json> ApiService::updateExternalTransfer(QString id, Json changes)
{
    const QString path = endpoints::path({u"external-transfers", id});
    co_return co_await putObject(path, std::move(changes));
}

QCoro::Task<Json> ApiService::deleteExternalTransfer(QString id)
{
    const QString path = endpoints::path({u"external-transfers", id});
    co_return co_await deleteObject(path);
}

QCoro::Task<Json> ApiService::getExternalTransferAccounting(Json query)
{
    co_return co_await getWithQuery(this, http, QStringLiteral("external-transfers/accounting"), std::move(query));
}

QCoro::Task<Json> ApiService::getExternalTransfersReport(Json query)
{
    co_return co_await getWithQuery(this, http, QStringLiteral("external-transfers/report"), std::move(query));
}

QCoro::Task<Json> ApiService::settleExternalTransferAccount(int employeeId)
{
    Json body = Json::object();
    body["employeeId"] = employeeId;
    co_return co_await postObject(QStringLiteral("external-transfers/settlements"), body);
}

} // namespace pelvora
