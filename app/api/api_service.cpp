#include "app/api/api_service.h"

#include "app/api/api_session.h"
#include "app/api/response_text.h"
#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/core/app_localizer.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/work_in_flight.h"
#include "app/core/error_message_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <exception>
#include <memory>

namespace pelvora {
namespace {

const QString kInvalidDataKey = QStringLiteral("services_api_service.001");
const QString kPayloadTooLargeKey = QStringLiteral("services_api_service.002");

template <typename Pairs>
HttpHeaders headersFrom(const Pairs& pairs)
{
    HttpHeaders headers;
    for (const auto& [name, value] : pairs)
        headers.set(name, value);
    return headers;
}

QCoro::Task<HttpHeaders> publicHeaders(bool includeJsonContentType)
{
    co_return headersFrom(co_await AppVersionService::publicHeaders(includeJsonContentType));
}

bool looksLikeHtml(const QString& body)
{
    for (const QChar c : body) {
        if (!c.isSpace())
            return c == QLatin1Char('<');
    }
    return false;
}

// The refusal an error answer makes: the service's own words, cleaned, or, when it says nothing,
// only its kind, worded when it is shown.
ApiException refusalOf(const Json& object, int status)
{
    const QString said = json::qtext(json::find(object, "message")).value_or(QString());
    if (said.trimmed().isEmpty())
        return ApiException::withoutMessage(status);
    return ApiException(ErrorMessageService::sanitize(said), status);
}

// Numeric members are stored as reals.
std::optional<double> numberOf(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    if (value && value->is_number())
        return value->get<double>();
    return std::nullopt;
}

QString userIdOf(const std::optional<Json>& user)
{
    if (!user)
        return {};
    return json::qtext(json::find(*user, "id")).value_or(QString()).trimmed();
}

struct MultipartReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// One upload on a client of its own: not the shared one and not the refreshing one, so a 401 is
// not renewed here.
QCoro::Task<HttpResponse> sendMultipartOnce(QUrl url, HttpHeaders headers, QByteArray bytes, QString fileName,
                                            QString contentType)
{
    const WorkInFlight::Scope counted;
    const auto manager = std::make_unique<QNetworkAccessManager>();
    HttpRequest sent;
    sent.method = "POST";
    sent.url = url;
    sent.headers = headers;
    sent.followRedirects = false;
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The name comes from the user's file: it must not break out of its quoted parameter.
    QString safeName = fileName;
    safeName.replace(QLatin1Char('"'), QStringLiteral("%22")).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(safeName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setBody(bytes);
    multipart->append(part);
    std::unique_ptr<QNetworkReply, MultipartReplyDeleter> reply(manager->post(toQtRequest(sent), multipart));
    multipart->setParent(reply.get());
    co_await reply.get();
    co_return responseFromReply(*reply, sent);
}

QCoro::Task<HttpResponse> sendOnce(SessionRefreshingHttpClient client, HttpRequest request)
{
    // The client travels in this frame: an abandoned try may outlive the instance that started it.
    co_return co_await client.send(std::move(request));
}

// SharedInFlight hands its result to each waiting caller with a co_return, and QCoro moves from
// an lvalue it is given that way; without a move of its own this type is copied instead, so
// every caller gets the whole map.
struct SharedJson {
    Json value;
    SharedJson() = default;
    explicit SharedJson(Json json) : value(std::move(json)) {}
    SharedJson(const SharedJson&) = default;
    SharedJson& operator=(const SharedJson&) = default;
};

// Cache state shared by all instances.
struct AuthSettingsCache {
    std::optional<Json> settings;
    std::optional<MonotonicTime> cachedAt;
    SharedInFlight<SharedJson> inFlight;
};

struct SummaryCache {
    std::optional<Json> summary;
    std::optional<MonotonicTime> cachedAt;
    QString userId;
    SharedInFlight<SharedJson> inFlight;
};

AuthSettingsCache& authSettingsCache()
{
    static AuthSettingsCache cache;
    return cache;
}

SummaryCache& summaryCache()
{
    static SummaryCache cache;
    return cache;
}

QCoro::Task<SharedJson> fetchAuthSettings(SessionRefreshingHttpClient client)
{
    HttpRequest request;
    request.headers = co_await publicHeaders(false);
    request.url = AppConfig::apiUri(QStringLiteral("app/auth-settings"));
    const HttpResponse response = co_await withTimeout(sendOnce(client, std::move(request)), TimeLimits::signInSettings());
    const Json decoded = co_await ApiService::decodeObjectAsync(response);
    const Json* auth = json::find(decoded, "auth");
    Json settings = auth && auth->is_object() ? *auth : Json::object();
    AuthSettingsCache& cache = authSettingsCache();
    cache.settings = settings;
    cache.cachedAt = Clock::monotonicNow();
    co_return SharedJson(std::move(settings));
}

QCoro::Task<SharedJson> fetchNotificationSummary(ApiService service, QString userId)
{
    url::Query query;
    query.push_back({QStringLiteral("sync"), QStringLiteral("false")});
    const HttpResponse response = co_await service.authenticatedGetWithFallback(QStringLiteral("notifications/summary"), query);
    Json summary = co_await ApiService::decodeObjectAsync(response);
    SummaryCache& cache = summaryCache();
    cache.summary = summary;
    cache.cachedAt = Clock::monotonicNow();
    cache.userId = userId;
    co_return SharedJson(std::move(summary));
}

ApiService::FailureReporter& failureReporter()
{
    static ApiService::FailureReporter reporter;
    return reporter;
}

} // namespace

ApiService::ApiService() : http(NetworkClientService::client()) {}

void ApiService::setFailureReporter(FailureReporter reporter) { failureReporter() = std::move(reporter); }

// ---- Headers and texts ----------------------------------------------------------------------

QCoro::Task<HttpHeaders> ApiService::authenticatedHeaders()
{
    const std::optional<QString> token = co_await ApiSession::token();
    HttpHeaders headers = co_await publicHeaders(true);
    const QString deviceId = (co_await ApiSession::deviceId()).trimmed();
    if (!deviceId.isEmpty())
        headers.set(QStringLiteral("X-Device-Id"), deviceId);
    if (token && !token->isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return headers;
}

QString ApiService::tr(const QString& key) { return AppLocalizer::serviceText(key); }

std::optional<QString> ApiService::authorizationTokenFromRequest(const HttpRequest& request)
{
    return ApiSession::bearerTokenOf(request.headers.value(QStringLiteral("authorization")));
}

// ---- Decoding -------------------------------------------------------------------------------

namespace {

// From this size on, a body is decoded on a worker: a full history of 20 MB holds the window for
// most of a second.
constexpr qsizetype kWorkerDecodeBytes = 1024 * 1024;

// What the body says before any check: its text, whether it looks like HTML and, where the checks
// before it do not refuse the answer anyway, its JSON. Pure, so it runs on any thread.
struct ReadBody {
    QString text;
    bool html = false;
    std::optional<Json> parsed;
};

// Whether the UTF-8 text opens with "<" after its blanks; none: it opens with a character past
// ASCII, which only the decoded text can tell.
std::optional<bool> utf8LooksLikeHtml(const QByteArray& body)
{
    for (const char c : body) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (!QChar(QLatin1Char(c)).isSpace())
            return c == '<';
    }
    return false;
}

ReadBody readBody(const QString& contentType, const QByteArray& body, int statusCode)
{
    ReadBody read;
    if (isPlainUtf8Text(contentType, body)) {
        if (const std::optional<bool> html = utf8LooksLikeHtml(body)) {
            // The bytes are read as they are; the text is only needed for a failure's report.
            read.html = *html;
            if (statusCode >= 500)
                read.text = QString::fromUtf8(body);
            if (statusCode != 413 && !(!contentType.contains(QLatin1String("application/json")) && read.html))
                read.parsed = json::parse(body);
            return read;
        }
    }
    read.text = decodeResponseText(contentType, body);
    read.html = looksLikeHtml(read.text);
    if (statusCode != 413 && !(!contentType.contains(QLatin1String("application/json")) && read.html))
        read.parsed = json::parse(read.text.toUtf8());
    return read;
}

} // namespace

Json ApiService::decodeObject(const HttpResponse& response)
{
    cacheRefreshedSession(response);
    const QString contentType = response.header(QStringLiteral("content-type"));
    ReadBody read = readBody(contentType, response.body, response.statusCode);
    return checkedObject(response, contentType, read.text, read.html, std::move(read.parsed));
}

QCoro::Task<Json> ApiService::decodeObjectAsync(HttpResponse response)
{
    if (response.body.size() < kWorkerDecodeBytes)
        co_return decodeObject(response);
    cacheRefreshedSession(response);
    const QString contentType = response.header(QStringLiteral("content-type"));
    auto read = [contentType, body = response.body, status = response.statusCode] {
        return readBody(contentType, body, status);
    };
    ReadBody decoded = co_await onWorkerThread(std::move(read));
    co_return checkedObject(response, contentType, decoded.text, decoded.html, std::move(decoded.parsed));
}

Json ApiService::checkedObject(const HttpResponse& response, const QString& contentType, const QString& body, bool html,
                               std::optional<Json> parsed)
{
    const int status = response.statusCode;
    if (status == 413)
        throw ApiException::ofKind(kPayloadTooLargeKey, status);
    if ((!contentType.contains(QLatin1String("application/json")) && html) || !parsed) {
        const ApiException refused = ApiException::ofKind(kInvalidDataKey, status);
        reportApiFailure(response, refused.message(), body);
        throw refused;
    }
    if (!parsed->is_object())
        throw ResponseTypeError(std::string("TypeError: the answer is a JSON ") + parsed->type_name()
                                + ", not an object");
    if (status == 401 || status == 403)
        throw refusalOf(*parsed, status);
    if (status < 400)
        return std::move(*parsed);
    const ApiException refused = refusalOf(*parsed, status);
    reportApiFailure(response, refused.message(), body);
    throw refused;
}

void ApiService::reportApiFailure(const HttpResponse& response, const QString& message, const QString& body)
{
    if (response.statusCode < 500)
        return;
    const QString preview = body.size() > 700 ? body.left(700) + QStringLiteral("...") : body;
    reportDetached(message, QString::fromLatin1(response.request.method), ErrorMessageService::sanitize(preview),
                   response.statusCode, response.request.url);
}

QCoro::Task<void> ApiService::reportDetached(QString message, QString method, QString preview, int status, QUrl url)
{
    const FailureReporter& reporter = failureReporter();
    if (!reporter)
        co_return;
    ++detachedInFlight;
    try {
        co_await reporter(message, method, preview, status, url);
    } catch (...) {
        // Reports are best effort and never change the error the caller sees.
    }
    --detachedInFlight;
}

void ApiService::cacheRefreshedSession(const HttpResponse& response)
{
    const QString rotated = response.header(QStringLiteral("x-auth-token")).trimmed();
    if (rotated.isEmpty())
        return;
    const std::optional<QString> expected = authorizationTokenFromRequest(response.request);
    if (!expected)
        return;
    cacheTokenDetached(rotated, *expected);
}

QCoro::Task<void> ApiService::cacheTokenDetached(QString rotated, QString expected)
{
    ++detachedInFlight;
    try {
        co_await ApiSession::cacheToken(rotated, expected);
    } catch (...) {
    }
    --detachedInFlight;
}

// ---- Plain calls ----------------------------------------------------------------------------

QCoro::Task<Json> ApiService::plainCall(QByteArray method, QString path, url::Query query, std::optional<Json> body)
{
    HttpRequest request;
    request.method = method;
    request.headers = co_await authenticatedHeaders();
    request.url = AppConfig::apiUri(path, query);
    if (body)
        request.body = json::compactBytes(*body);
    const HttpResponse response = co_await http.send(std::move(request));
    co_return co_await decodeObjectAsync(response);
}

QCoro::Task<Json> ApiService::getObject(QString path, url::Query query)
{
    return plainCall("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<Json> ApiService::postObject(QString path, std::optional<Json> body)
{
    return plainCall("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<Json> ApiService::putObject(QString path, Json body)
{
    return plainCall("PUT", std::move(path), {}, std::move(body));
}

QCoro::Task<Json> ApiService::deleteObject(QString path, std::optional<Json> body)
{
    return plainCall("DELETE", std::move(path), {}, std::move(body));
}

QCoro::Task<Json> ApiService::getPublicObject(QString path, url::Query query)
{
    HttpRequest request;
    request.headers = co_await publicHeaders(false);
    request.url = AppConfig::apiUri(path, query);
    const HttpResponse response = co_await http.send(std::move(request));
    co_return co_await decodeObjectAsync(response);
}

// ---- Fallback requests ----------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiService::sendToCandidates(SessionRefreshingHttpClient client, QByteArray method,
                                                       QList<QUrl> candidates, HttpHeaders headers,
                                                       std::optional<QByteArray> body, bool rotateOnArrival)
{
    if (candidates.isEmpty())
        throw ApiException::ofKind(kInvalidDataKey);
    std::exception_ptr lastFailure;
    for (const QUrl& candidate : candidates) {
        HttpRequest request;
        request.method = method;
        request.url = candidate;
        request.headers = headers;
        request.body = body.value_or(QByteArray());
        std::optional<HttpResponse> response;
        try {
            response = co_await withTimeout(sendOnce(client, std::move(request)), TimeLimits::fallbackTry());
        } catch (const TimeoutError&) {
            lastFailure = std::current_exception();
        } catch (const HttpClientException&) {
            lastFailure = std::current_exception();
        }
        if (!response)
            continue;
        if (rotateOnArrival)
            cacheRefreshedSession(*response);
        co_return std::move(*response);
    }
    std::rethrow_exception(lastFailure);
}

QCoro::Task<HttpResponse> ApiService::authenticatedGetWithFallback(QString path, url::Query query)
{
    const HttpHeaders headers = co_await authenticatedHeaders();
    co_return co_await sendToCandidates(http, "GET", AppConfig::apiCandidateUris(path, query), headers, std::nullopt, true);
}

QCoro::Task<HttpResponse> ApiService::authenticatedPostWithFallback(QString path, std::optional<QByteArray> body)
{
    const HttpHeaders headers = co_await authenticatedHeaders();
    co_return co_await sendToCandidates(http, "POST", AppConfig::apiCandidateUris(path), headers, body, true);
}

QCoro::Task<HttpResponse> ApiService::authenticatedDeleteWithFallback(QString path, QByteArray body)
{
    const HttpHeaders headers = co_await authenticatedHeaders();
    co_return co_await sendToCandidates(http, "DELETE", AppConfig::apiCandidateUris(path), headers, body, true);
}

QCoro::Task<HttpResponse> ApiService::supportRequestWithFallback(QString path, QString guestToken,
                                                                 std::optional<QByteArray> body, bool post)
{
    HttpHeaders headers = co_await authenticatedHeaders();
    if (!guestToken.trimmed().isEmpty())
        headers.set(QStringLiteral("X-Support-Ticket-Token"), guestToken.trimmed());
    const QByteArray method = post ? "POST" : "GET";
    const std::optional<QByteArray> sentBody = post ? body : std::optional<QByteArray>();
    co_return co_await sendToCandidates(http, method, AppConfig::apiCandidateUris(path), headers, sentBody, false);
}

QCoro::Task<HttpResponse> ApiService::supportGet(QString path, QString guestToken)
{
    return supportRequestWithFallback(std::move(path), std::move(guestToken), std::nullopt, false);
}

QCoro::Task<HttpResponse> ApiService::supportPost(QString path, QByteArray body, QString guestToken)
{
    return supportRequestWithFallback(std::move(path), std::move(guestToken), std::move(body), true);
}

QCoro::Task<Json> ApiService::supportMultipart(QString path, QByteArray bytes, QString fileName, QString guestToken)
{
    HttpHeaders headers = co_await authenticatedHeaders();
    if (!guestToken.trimmed().isEmpty())
        headers.set(QStringLiteral("X-Support-Ticket-Token"), guestToken.trimmed());
    // Qt sets the multipart type with its boundary.
    headers.remove(QStringLiteral("Content-Type"));
    const QString contentType = contentTypeForFileName(fileName);
    const QList<QUrl> candidates = AppConfig::apiCandidateUris(path);
    if (candidates.isEmpty())
        throw ApiException::ofKind(kInvalidDataKey);
    std::exception_ptr lastFailure;
    for (const QUrl& candidate : candidates) {
        std::optional<HttpResponse> response;
        try {
            response = co_await withTimeout(sendMultipartOnce(candidate, headers, bytes, fileName, contentType),
                                            TimeLimits::fallbackTry());
        } catch (const TimeoutError&) {
            lastFailure = std::current_exception();
        } catch (const HttpClientException&) {
            lastFailure = std::current_exception();
        }
        if (response)
            co_return co_await decodeObjectAsync(*response);
    }
    std::rethrow_exception(lastFailure);
}

// ---- Caches ---------------------------------------------------------------------------------

QCoro::Task<Json> ApiService::getAuthSettings()
{
    AuthSettingsCache& cache = authSettingsCache();
    if (cache.settings && cache.cachedAt && Clock::monotonicNow() - *cache.cachedAt < std::chrono::minutes(5))
        co_return Json(*cache.settings); // a copy: co_return of an lvalue moves from it
    const SharedJson fetched = co_await cache.inFlight.run(&fetchAuthSettings, http);
    co_return fetched.value;
}

void ApiService::replaceCachedAuthSettings(std::optional<Json> auth)
{
    AuthSettingsCache& cache = authSettingsCache();
    if (auth && auth->is_object()) {
        cache.settings = std::move(auth);
        cache.cachedAt = Clock::monotonicNow();
    } else {
        cache.settings.reset();
        cache.cachedAt.reset();
        cache.inFlight.forget();
    }
}

QCoro::Task<Json> ApiService::getNotificationSummary()
{
    const QString userId = userIdOf(co_await ApiSession::currentUser());
    SummaryCache& cache = summaryCache();
    if (cache.summary && cache.cachedAt && cache.userId == userId
        && Clock::monotonicNow() - *cache.cachedAt < std::chrono::seconds(20))
        co_return Json(*cache.summary);
    const SharedJson fetched = co_await cache.inFlight.runFor(userId, &fetchNotificationSummary, *this, userId);
    co_return fetched.value;
}

void ApiService::clearNotificationSummaryCache()
{
    SummaryCache& cache = summaryCache();
    cache.summary.reset();
    cache.cachedAt.reset();
    cache.userId.clear();
    cache.inFlight.forget();
}

// ---- Body fields and answer effects ---------------------------------------------------------

Json ApiService::transactionConfirmationPayload(std::optional<QString> localAuthMethod, std::optional<QString> otpCode,
                                                std::optional<QString> securityPin)
{
    Json payload = Json::object();
    const QString otp = otpCode.value_or(QString()).trimmed();
    const QString pin = securityPin.value_or(QString()).trimmed();
    const QString method = localAuthMethod.value_or(QString()).trimmed();
    if (!otp.isEmpty())
        payload["otpCode"] = otp.toStdString();
    else if (!pin.isEmpty())
        payload["securityPin"] = pin.toStdString();
    else if (!method.isEmpty())
        payload["localAuthMethod"] = method.toStdString();
    return payload;
}

QString ApiService::contentTypeForFileName(const QString& fileName)
{
    const QString name = fileName.toLower().trimmed();
    static const std::pair<const char*, const char*> types[] = {
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},      {".png", "image/png"},
        {".webp", "image/webp"}, {".pdf", "application/pdf"}, {".txt", "text/plain"},
    };
    for (const auto& [ending, type] : types) {
        if (name.endsWith(QLatin1String(ending)))
            return QString::fromLatin1(type);
    }
    return QStringLiteral("application/octet-stream");
}

QCoro::Task<void> ApiService::patchCachedBalanceFromPayload(Json response)
{
    const std::optional<double> balance = numberOf(response, "balance");
    if (!balance)
        co_return;
    const QString userId = userIdOf(co_await ApiSession::currentUser());
    const QString owner = json::qtext(json::find(response, "balanceOwnerId")).value_or(QString());
    // A balance that belongs to another account never lands in the signed-in user's record.
    if (!owner.isEmpty() && owner != userId)
        co_return;
    Json patch = Json::object();
    patch["balance"] = *balance;
    co_await ApiSession::patchCurrentUser(std::move(patch));
}

QCoro::Task<void> ApiService::patchPrintingBalance(Json response)
{
    Json patch = Json::object();
    if (const auto balance = numberOf(response, "balance"))
        patch["balance"] = *balance;
    if (const auto printing = numberOf(response, "availablePrintingBalance"))
        patch["availablePrintingBalance"] = *printing;
    co_await ApiSession::patchCurrentUser(std::move(patch));
}

QCoro::Task<void> ApiService::patchTrialAmounts(Json response)
{
    Json patch = Json::object();
    if (const auto limit = numberOf(response, "trialCardsLimit"))
        patch["trialCardsLimit"] = *limit;
    if (const auto outstanding = numberOf(response, "trialCardsOutstandingAmount"))
        patch["trialCardsOutstandingAmount"] = *outstanding;
    if (const auto remaining = numberOf(response, "trialCardsRemainingAmount"))
        patch["trialCardsAvailableAmount"] = *remaining;
    co_await ApiSession::patchCurrentUser(std::move(patch));
}

QCoro::Task<void> ApiService::mergeUserFromResponse(Json response)
{
    const Json* user = json::find(response, "user");
    if (user && user->is_object())
        co_await ApiSession::patchCurrentUser(*user);
}

QCoro::Task<void> ApiService::replaceUserFromResponse(Json response)
{
    const Json* user = json::find(response, "user");
    if (user && user->is_object())
        co_await ApiSession::cacheCurrentUser(*user);
}

QCoro::Task<void> ApiService::patchVerificationStatus(Json response)
{
    const QString status = json::qtext(json::find(response, "status")).value_or(QString());
    Json patch = Json::object();
    if (!status.isEmpty())
        patch["transferVerificationStatus"] = status.toStdString();
    co_await ApiSession::patchCurrentUser(std::move(patch));
}

// ---- Cards ----------------------------------------------------------------------------------

std::optional<double> ApiService::doubleFromApi(const Json* value)
{
    if (!value)
        return std::nullopt;
    return json::toDouble(*value, json::Commas::Drop);
}

VirtualCard ApiService::cardFromApi(const Json& map)
{
    VirtualCard card = VirtualCard::fromMap(map);
    // The service writes "available" for an unused card.
    const QString status = json::qtext(json::find(map, "status")).value_or(QString());
    card.status = status == QLatin1String("used")       ? CardStatus::used
        : status == QLatin1String("archived") ? CardStatus::archived
                                              : CardStatus::unused;
    if (const std::optional<double> price = doubleFromApi(json::find(map, "value")))
        card.soldPrice = price;
    return card;
}

} // namespace pelvora
