#include "app/base/json.h"
#include "app/notifications/notification_list.h"
#include "fuzz_support.h"

#include <stdexcept>

using namespace pelvora;

// A page of notifications as the service answers it, read the way the notification centre reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Json> answer = json::parse(fuzzText(data, size));
    if (!answer)
        return 0;
    try {
        NotificationList::readPage(*answer);
    } catch (const std::runtime_error&) {
        // a section of the wrong type: the load error the centre shows
    }
    for (const Json& item : NotificationList::normalizeNotifications(&*answer)) {
        NotificationList::isRead(item);
        NotificationList::cleanNotificationText(json::find(item, "body"));
        NotificationList::hideStackTraceFromNotificationBody(json::find(item, "body"));
    }
    return 0;
}
