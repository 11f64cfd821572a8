#pragma once

#include "app/base/json.h"
#include "app/base/url.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace pelvora {

// The configuration compiled into the application: where the service's API lives, how a request
// URI is made from an API path, the public links the application hands out and the optional
// trusted client key.
class AppConfig {
public:
    // The API root (a build setting, "https://<host>/api" by default) as text and parsed.
    static QString baseUrl();
    static QUrl baseUri();
    // The API base URLs to try, in order; there is one.
    static QStringList apiBaseUrls();

    // The API path (encoded: a literal or url::path() of its segments; one leading "/" is
    // ignored) under the first base URL. A query is written as a form query in the given order,
    // each value in its text form; without one the URI has no query.
    static QUrl apiUri(QStringView path);
    static QUrl apiUri(QStringView path, const Json& query);
    static QUrl apiUri(QStringView path, const url::Query& query);
    // The same URI under every base URL, in order.
    static QList<QUrl> apiCandidateUris(QStringView path);
    static QList<QUrl> apiCandidateUris(QStringView path, const Json& query);
    static QList<QUrl> apiCandidateUris(QStringView path, const url::Query& query);

    // The service's web origin, "/invite/" and the trimmed code as one segment.
    static QUrl inviteUri(const QString& code);
    // The service's web origin, "/prepaid-card/check/" and the card number's digits alone.
    static QUrl prepaidMultipayCheckUri(const QString& cardNumber);

    // The client key the build carries, trimmed; empty in the shipped build.
    static QString trustedClientKey();
    static bool hasTrustedClientKey() { return !trustedClientKey().isEmpty(); }
};

} // namespace pelvora
