#pragma once

// Building blocks shared by the endpoint methods: body fields, query items, path segments and
// the readers of answer members. Not for use outside app/api.

#include "app/api/api_exception.h"
#include "app/api/endpoints/endpoint_types.h"
#include "app/api/http_client.h"
#include "app/base/json.h"
#include "app/base/url.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

namespace pelvora {

class SessionRefreshingHttpClient;

namespace endpoints {

// ---- Texts ----------------------------------------------------------------------------------

inline Json text(const QString& value) { return Json(value.toStdString()); }
inline bool isBlank(const std::optional<QString>& value) { return !value || value->trimmed().isEmpty(); }
// The value trimmed, or none when that leaves nothing.
std::optional<QString> trimmedOrNone(const std::optional<QString>& value);

// ---- Paths and queries ----------------------------------------------------------------------

// Segments joined by "/", each percent-encoded on its own: an id never adds a path step.
inline QString path(std::initializer_list<QStringView> segments) { return url::path(segments); }

class QueryBuilder {
public:
    QueryBuilder& add(const QString& key, const QString& value);
    QueryBuilder& add(const QString& key, long long value);
    // Trimmed, and only when that leaves something.
    QueryBuilder& addTrimmed(const QString& key, const std::optional<QString>& value);
    // Trimmed, and only when that leaves something other than "all".
    QueryBuilder& addFilter(const QString& key, const std::optional<QString>& value);
    // As given, unless it is exactly "all".
    QueryBuilder& addUnlessAll(const QString& key, const QString& value);
    QueryBuilder& addIf(bool condition, const QString& key, const QString& value);
    const url::Query& items() const { return query; }
    operator url::Query() const { return query; }

private:
    url::Query query;
};

// ---- Bodies ---------------------------------------------------------------------------------

// The one confirmation entry (if any) appended to `body`.
void addConfirmation(Json& body, const MoneyRequestConfirmation& confirmation);
// The key with the value trimmed, only when that leaves something.
void addTrimmed(Json& body, const char* key, const std::optional<QString>& value);
// The key with the value untouched, only when it is not blank.
void addUnlessBlank(Json& body, const char* key, const std::optional<QString>& value);
Json stringList(const QStringList& values);
// The key and the value as given, or null.
template <typename T>
void addOrNull(Json& body, const char* key, const std::optional<T>& value)
{
    if (value)
        body[key] = *value;
    else
        body[key] = nullptr;
}
inline void addOrNull(Json& body, const char* key, const std::optional<QString>& value)
{
    if (value)
        body[key] = value->toStdString();
    else
        body[key] = nullptr;
}

// ---- Answers --------------------------------------------------------------------------------

[[noreturn]] void typeError(const std::string& what);
// The member as a list of records: absent or null gives none; anything but a list of objects is a
// type error.
JsonRecords recordsFrom(const Json& object, const char* key);
// A copy of the member: absent or null gives an empty map; anything but an object is a type error.
Json mapFrom(const Json& object, const char* key);
// A copy of the member, which must be an object.
Json requiredMap(const Json& object, const char* key);
// The member read as card records.
QList<VirtualCard> cardsFrom(const Json& object, const char* key);
// True only for the boolean true.
bool isTrue(const Json& object, const char* key);

// ---- Sending --------------------------------------------------------------------------------

HttpRequest jsonRequest(QByteArray method, QUrl url, HttpHeaders headers, std::optional<Json> body = std::nullopt);
// Sends through a client of its own (the frame keeps it), so a caller that stops waiting may go
// away while the request runs on.
QCoro::Task<HttpResponse> sendThrough(SessionRefreshingHttpClient client, HttpRequest request);
// The decoded object of one send.
QCoro::Task<Json> sendAndDecode(SessionRefreshingHttpClient client, HttpRequest request);
// The decoded object of one send, waited for at most `limit`.
QCoro::Task<Json> sendWithin(SessionRefreshingHttpClient client, HttpRequest request, std::chrono::milliseconds limit);

} // namespace endpoints
} // namespace pelvora
