/*
 * Builds request URIs and public links from one base URL. API paths are joined to each base URL in
 * candidates(), and apiUri takes the first result; public links keep the base URL's scheme, host
 * and port but not its path. The base URL and client key are build settings unless a test has
 * overridden them, and they are read anew on each call, so an override applies at once.
 */
#include "app/core/app_config.h"

#include "app/core/foundation_testing.h"

#include <optional>

namespace pelvora {

namespace {

// Set only by tests that talk to a local fake service.
std::optional<QString>& baseUrlOverride()
{
    static std::optional<QString> url;
    return url;
}

std::optional<QString>& clientKeyOverride()
{
    static std::optional<QString> key;
    return key;
}

// Scheme and host, with the port only when the base URL names one.
QUrl webOrigin()
{
    const QUrl base = AppConfig::baseUri();
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    return origin;
}

// The path must already be percent-encoded; tolerant mode keeps valid escapes, so an encoded slash
// inside a segment stays part of it.
QUrl underOrigin(const QString& encodedPath)
{
    QUrl url = webOrigin();
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url;
}

// A null `query` leaves the URI without a query.
template <typename Query>
QList<QUrl> candidates(QStringView path, const Query* query)
{
    QList<QUrl> uris;
    for (const QString& base : AppConfig::apiBaseUrls()) {
        QUrl uri = url::join(QUrl(base), path);
        if (query)
            uri = url::withQuery(uri, *query);
        uris.append(uri);
    }
    return uris;
}

} // namespace

QString AppConfig::baseUrl()
{
    return baseUrlOverride().value_or(QStringLiteral(PELVORA_API_BASE_URL));
}

QUrl AppConfig::baseUri()
{
    return QUrl(baseUrl());
}

QStringList AppConfig::apiBaseUrls()
{
    return {baseUrl()};
}

QUrl AppConfig::apiUri(QStringView path)
{
    // Needs a non-empty list, so apiBaseUrls must return at least one entry.
    return apiCandidateUris(path).constFirst();
}

QUrl AppConfig::apiUri(QStringView path, const Json& query)
{
    return apiCandidateUris(path, query).constFirst();
}

QUrl AppConfig::apiUri(QStringView path, const url::Query& query)
{
    return apiCandidateUris(path, query).constFirst();
}

QList<QUrl> AppConfig::apiCandidateUris(QStringView path)
{
    // A bare null pointer gives nothing to deduce the template type from, so it is named.
    return candidates<url::Query>(path, nullptr);
}

QList<QUrl> AppConfig::apiCandidateUris(QStringView path, const Json& query)
{
    return candidates(path, &query);
}

QList<QUrl> AppConfig::apiCandidateUris(QStringView path, const url::Query& query)
{
    return candidates(path, &query);
}

QUrl AppConfig::inviteUri(const QString& code)
{
    return underOrigin(QStringLiteral("/invite/") + url::segment(code.trimmed()));
}

QUrl AppConfig::prepaidMultipayCheckUri(const QString& cardNumber)
{
    QString digits;
    for (QChar c : cardNumber) {
        // Compared with ASCII digits because QChar::isDigit would also accept Arabic-Indic ones:
        // "1234 56-78" becomes "12345678".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return underOrigin(QStringLiteral("/prepaid-card/check/") + digits);
}

QString AppConfig::trustedClientKey()
{
    return clientKeyOverride().value_or(QStringLiteral(PELVORA_CLIENT_KEY)).trimmed();
}

void testonly::setTrustedClientKey(const std::optional<QString>& key)
{
    clientKeyOverride() = key;
}

void testonly::setApiBaseUrl(const QString& url)
{
    // An empty text restores the build's URL. For the client key above, an empty text is itself an
    // override and only an absent one restores the build's key.
    if (url.isEmpty())
        baseUrlOverride().reset();
    else
        baseUrlOverride() = url;
}

} // namespace pelvora
