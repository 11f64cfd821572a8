#pragma once

#include "app/platform/url_launcher.h"

namespace pelvora::plugins {

// Opens links with the desktop's handler for their scheme (QDesktopServices).
class UrlLauncherService : public platform::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url) override;
};

} // namespace pelvora::plugins
