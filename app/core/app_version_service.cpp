/*
 * Answers who this client is: its installed version and the headers sent with a request. Both
 * currentVersion and publicHeaders await packageInfo, which reads the platform once and keeps the
 * answer in a function-local static, while the language is looked up again each time headers are
 * built.
 */
#include "app/core/app_version_service.h"

#include "app/core/app_config.h"
#include "app/core/app_locale_service.h"
#include "app/core/foundation_testing.h"
#include "app/platform/platform.h"

#include <optional>

namespace pelvora {

namespace {

std::optional<platform::PackageInfo>& cachedPackageInfo()
{
    static std::optional<platform::PackageInfo> info;
    return info;
}

} // namespace

QCoro::Task<platform::PackageInfo> AppVersionService::packageInfo()
{
    // The optional is filled only after info() has returned, so an exception there leaves it empty
    // and the next call asks the platform again.
    if (!cachedPackageInfo())
        cachedPackageInfo() = platform::Platform::packageInformation().info();
    // A copy: this QCoro moves from a non-const lvalue given to co_return.
    const platform::PackageInfo info = *cachedPackageInfo();
    co_return info;
}

QCoro::Task<QString> AppVersionService::currentVersion()
{
    const platform::PackageInfo info = co_await packageInfo();
    co_return info.version.trimmed();
}

QCoro::Task<HeaderList> AppVersionService::publicHeaders(bool includeJsonContentType)
{
    const platform::PackageInfo info = co_await packageInfo();
    // Any code other than exactly "en" is sent as "ar", and the same value goes into
    // Accept-Language and X-App-Locale.
    const QString language = AppLocaleService::instance().languageCode() == QLatin1String("en")
                                 ? QStringLiteral("en")
                                 : QStringLiteral("ar");
    HeaderList headers;
    headers.append({QStringLiteral("Accept"), QStringLiteral("application/json")});
    headers.append({QStringLiteral("Accept-Language"), language});
    if (includeJsonContentType)
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    headers.append({QStringLiteral("X-Requested-With"), clientIdentifier});
    headers.append({QStringLiteral("X-App-Locale"), language});
    headers.append({QStringLiteral("X-App-Version"), info.version.trimmed()});
    headers.append({QStringLiteral("X-App-Build"), info.buildNumber.trimmed()});
    headers.append({QStringLiteral("X-App-Platform"), QStringLiteral("windows")});
    if (AppConfig::hasTrustedClientKey())
        headers.append({QStringLiteral("X-Client-Key"), AppConfig::trustedClientKey()});
    co_return headers;
}

// Makes the next packageInfo call read the platform again; copies handed out earlier keep their
// values.
void testonly::resetAppVersionService()
{
    cachedPackageInfo().reset();
}

} // namespace pelvora
