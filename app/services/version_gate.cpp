/*
 * Asks the service which versions it still accepts and turns the answer into an update
 * requirement, or into none. The request carries the public headers and a time limit; the two
 * version texts found under "auth" are then compared with the installed version, number by number.
 * Being below the minimum makes the update required, while being below the latest alone makes it a
 * recommendation. Nothing is cached here, so each call asks again.
 */
#include "app/services/version_gate.h"

#include "app/api/http_client.h"
#include "app/api/response_text.h"
#include "app/api/api_exception.h"
#include "app/api/time_limits.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/base/async.h"

#include <QRegularExpression>

#include <limits>

namespace pelvora {

QList<std::int64_t> VersionGate::normalizeVersion(const QString& text)
{
    const QString core = text.section(QLatin1Char('+'), 0, 0);
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    QList<std::int64_t> numbers;
    for (const QString& piece : core.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok);
        // A piece consists of digits alone, so the conversion fails just when the number does not
        // fit 64 bits; it then counts as 0 and still holds its position.
        numbers.append(ok ? value : 0);
    }
    return numbers;
}

int VersionGate::compareVersions(const QString& a, const QString& b)
{
    const QList<std::int64_t> left = normalizeVersion(a);
    const QList<std::int64_t> right = normalizeVersion(b);
    // Comparing numbers instead of text puts "1.10" after "1.9": at index 1, 10 against 9 gives 1.
    // The shorter list is read as if padded with zeros, and two texts without digits compare
    // equal.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t x = left.value(i, 0);
        const std::int64_t y = right.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString VersionGate::storeUrlForPlatform(const Json& auth)
{
    return json::qtext(json::find(auth, "webStoreUrl")).value_or(QString()).trimmed();
}

QCoro::Task<std::optional<AppUpdateRequirement>> VersionGate::fetchRequiredUpdate()
{
    // A failure to read the package information fails the call.
    const QString current = (co_await AppVersionService::currentVersion()).trimmed();
    const auto publicHeaders = co_await AppVersionService::publicHeaders(false);
    HttpHeaders headers;
    for (const auto& [name, value] : publicHeaders)
        headers.set(name, value);

    std::optional<HttpResponse> response;
    try {
        response = co_await withTimeout(
            NetworkClientService::client().get(AppConfig::apiUri(QStringLiteral("app/auth-settings")), headers),
            TimeLimits::versionGate());
    } catch (...) {
        // No answer: go on as if no update were due.
    }
    if (!response || response->statusCode >= 400)
        co_return std::nullopt;

    const QString text = decodeResponseText(response->header(QStringLiteral("content-type")), response->body);
    const std::optional<Json> body = json::parse(text.toUtf8());
    if (!body)
        throw ResponseDecodingError("FormatException: the sign-in settings are not JSON");
    if (!body->is_object())
        throw ResponseTypeError("TypeError: the sign-in settings are not an object");
    const Json* authMember = json::find(*body, "auth");
    if (json::hasValue(authMember) && !authMember->is_object())
        throw ResponseTypeError("TypeError: \"auth\" of the sign-in settings is not an object");
    // Without a value for "auth" an empty object stands in, so both versions come out empty and no
    // update is reported.
    const Json auth = json::hasValue(authMember) ? *authMember : Json::object();

    const QString minimum = json::qtext(json::find(auth, "minSupportedVersion")).value_or(QString()).trimmed();
    QString latest = json::qtext(json::find(auth, "latestVersion")).value_or(QString()).trimmed();
    // With a minimum of "2.0" and no latest, latest becomes "2.0" too, so a returned requirement
    // has a non-empty latestVersion.
    if (latest.isEmpty())
        latest = minimum;
    if (minimum.isEmpty() && latest.isEmpty())
        co_return std::nullopt;
    // With 1.2 installed, a minimum of 1.0 and a latest of 1.3, required is false and newer is
    // true, which yields a recommendation.
    const bool required = !minimum.isEmpty() && compareVersions(current, minimum) < 0;
    const bool newer = !latest.isEmpty() && compareVersions(current, latest) < 0;
    if (!required && !newer)
        co_return std::nullopt;
    co_return AppUpdateRequirement{current, minimum, latest, storeUrlForPlatform(auth), required};
}

} // namespace pelvora
