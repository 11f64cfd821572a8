#include "plugins/url_launcher/url_launcher_service.h"

#include <QDesktopServices>

namespace pelvora::plugins {

QCoro::Task<bool> UrlLauncherService::openExternal(QUrl url)
{
    // A link without a scheme would be taken as a local file; nothing here opens local files.
    if (!url.isValid() || url.scheme().isEmpty() || url.isLocalFile())
        co_return false;
    co_return QDesktopServices::openUrl(url);
}

} // namespace pelvora::plugins
