#pragma once

#include "app/base/json.h"

#include <QList>
#include <QString>

#include <exception>

namespace pelvora {

// One page of the notification centre as the service's answer gives it.
struct NotificationPage {
    QList<Json> items; // NotificationListItem maps
    int unreadCount = 0;
    int currentPage = 1; // held within 1 and the last page
    int lastPage = 1;
};

// The rules of reading the notification list: the items (NotificationListItem, the camelCase keys
// only), the cleaned texts and the details of a failed load.
class NotificationList {
public:
    static constexpr int perPage = 20;

    // Throws when "summary" or "pagination", or one of the three numbers, has the wrong type.
    static NotificationPage readPage(const Json& answer);
    static QList<Json> normalizeNotifications(const Json* value);
    static Json normalizeNotificationItem(const Json& element);
    // Read only when "isRead" is the JSON value true.
    static bool isRead(const Json& item);

    // Lines trimmed, blank lines and app-name lines dropped.
    static QString cleanNotificationText(const Json* value);
    // Cleaned, and the stack trace behind its label replaced by a pointer to the server logs.
    static QString hideStackTraceFromNotificationBody(const Json* value);

    // The ten lines a user copies from the load-error card.
    static QString loadFailureDetails(std::exception_ptr error, const QString& filter, int page, const QString& stackTrace);

    static inline const QString stackTraceLabel = QStringLiteral("الأثر البرمجي:");
};

} // namespace pelvora
