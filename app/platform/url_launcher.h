#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

namespace pelvora::platform {

// Opens links (web, sms, tel, map links, the store page) in an external application.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the system opened the link, false when it refused or could not.
    virtual QCoro::Task<bool> openExternal(QUrl url) = 0;
};

} // namespace pelvora::platform
