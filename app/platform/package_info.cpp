/*
 * Splits a version text at its plus signs; a missing second piece becomes an empty string.
 */
#include "app/platform/package_info.h"

#include <QStringList>

namespace pelvora::platform {

VersionParts splitProductVersion(const QString& productVersion)
{
    const QStringList pieces = productVersion.split(QLatin1Char('+'));
    return {pieces.value(0), pieces.value(1)};
}

} // namespace pelvora::platform
