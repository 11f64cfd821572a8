#include "app/api/endpoints/endpoint_support.h"

#include "app/api/api_service.h"
#include "app/api/session_refreshing_http_client.h"
#include "app/base/async.h"

namespace pelvora::endpoints {

std::optional<QString> trimmedOrNone(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QueryBuilder& QueryBuilder::add(const QString& key, const QString& value)
{
    query.push_back({key, value});
    return *this;
}

QueryBuilder& QueryBuilder::add(const QString& key, long long value) { return add(key, QString::number(value)); }

QueryBuilder& QueryBuilder::addTrimmed(const QString& key, const std::optional<QString>& value)
{
    if (const auto trimmed = trimmedOrNone(value))
        add(key, *trimmed);
    return *this;
}

QueryBuilder& QueryBuilder::addFilter(const QString& key, const std::optional<QString>& value)
{
    if (const auto trimmed = trimmedOrNone(value); trimmed && *trimmed != QLatin1String("all"))
        add(key, *trimmed);
    return *this;
}

QueryBuilder& QueryBuilder::addUnlessAll(const QString& key, const QString& value)
{
    if (value != QLatin1String("all"))
        add(key, value);
    return *this;
}

QueryBuilder& QueryBuilder::addIf(bool condition, const QString& key, const QString& value)
{
    if (condition)
        add(key, value);
    return *this;
}

void addConfirmation(Json& body, const MoneyRequestConfirmation& confirmation)
{
    const Json entry = ApiService::transactionConfirmationPayload(confirmation.localAuthMethod, confirmation.otpCode,
                                                                  confirmation.securityPin);
    for (const auto& [key, value] : entry.items())
        body[key] = value;
}

void addTrimmed(Json& body, const char* key, const std::optional<QString>& value)
{
    if (const auto trimmed = trimmedOrNone(value))
        body[key] = trimmed->toStdString();
}

void addUnlessBlank(Json& body, const char* key, const std::optional<QString>& value)
{
    if (!isBlank(value))
        body[key] = value->toStdString();
}

Json stringList(const QStringList& values)
{
    Json list = Json::array();
    for (const QString& value : values)
        list.push_back(value.toStdString());
    return list;
}

void typeError(const std::string& what) { throw ResponseTypeError("TypeError: " + what); }

JsonRecords recordsFrom(const Json& object, const char* key)
{
    JsonRecords records;
    const Json* member = json::find(object, key);
    if (!json::hasValue(member))
        return records;
    if (!member->is_array())
        typeError(std::string("\"") + key + "\" is a JSON " + member->type_name() + ", not a list");
    records.reserve(static_cast<qsizetype>(member->size()));
    for (const Json& element : *member) {
        if (!element.is_object())
            typeError(std::string("an element of \"") + key + "\" is a JSON " + element.type_name()
                      + ", not an object");
        records.push_back(element);
    }
    return records;
}

Json mapFrom(const Json& object, const char* key)
{
    const Json* member = json::find(object, key);
    if (!json::hasValue(member))
        return Json::object();
    if (!member->is_object())
        typeError(std::string("\"") + key + "\" is a JSON " + member->type_name() + ", not an object");
    return *member;
}

Json requiredMap(const Json& object, const char* key)
{
    const Json* member = json::find(object, key);
    if (!member || !member->is_object())
        typeError(std::string("\"") + key + "\" is " + (member ? std::string("a JSON ") + member->type_name() : "missing")
                  + ", not an object");
    return *member;
}

QList<VirtualCard> cardsFrom(const Json& object, const char* key)
{
    QList<VirtualCard> cards;
    for (const Json& record : recordsFrom(object, key))
        cards.push_back(ApiService::cardFromApi(record));
    return cards;
}

bool isTrue(const Json& object, const char* key)
{
    const Json* member = json::find(object, key);
    return member && member->is_boolean() && member->get<bool>();
}

HttpRequest jsonRequest(QByteArray method, QUrl url, HttpHeaders headers, std::optional<Json> body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    if (body)
        request.body = json::compactBytes(*body);
    return request;
}

QCoro::Task<HttpResponse> sendThrough(SessionRefreshingHttpClient client, HttpRequest request)
{
    co_return co_await client.send(std::move(request));
}

QCoro::Task<Json> sendAndDecode(SessionRefreshingHttpClient client, HttpRequest request)
{
    const HttpResponse response = co_await client.send(std::move(request));
    co_return co_await ApiService::decodeObjectAsync(response);
}

QCoro::Task<Json> sendWithin(SessionRefreshingHttpClient client, HttpRequest request, std::chrono::milliseconds limit)
{
    const HttpResponse response = co_await withTimeout(sendThrough(client, std::move(request)), limit);
    co_return co_await ApiService::decodeObjectAsync(response);
}

} // namespace pelvora::endpoints
