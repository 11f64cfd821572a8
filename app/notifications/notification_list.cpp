#include "app/notifications/notification_list.h"

#include "app/core/error_message_service.h"
#include "app/services/error_hooks.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <cmath>
#include <stdexcept>

namespace pelvora {

namespace {

const Json& objectOrEmpty(const Json& answer, std::string_view key)
{
    static const Json empty = Json::object();
    const Json* value = json::find(answer, key);
    if (!json::hasValue(value))
        return empty;
    if (!value->is_object())
        throw std::runtime_error("notifications: \"" + std::string(key) + "\" is not an object");
    return *value;
}

int wholeNumber(const Json& map, std::string_view key, int fallback)
{
    const Json* value = json::find(map, key);
    if (!json::hasValue(value))
        return fallback;
    if (!value->is_number())
        throw std::runtime_error("notifications: \"" + std::string(key) + "\" is not a number");
    // A number beyond int (1e300 reads as a number too) stays at int's ends instead of overflowing.
    const double whole = std::trunc(value->get<double>());
    return int(std::clamp(whole, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

NotificationPage NotificationList::readPage(const Json& answer)
{
    const Json& summary = objectOrEmpty(answer, "summary");
    const Json& pagination = objectOrEmpty(answer, "pagination");
    NotificationPage page;
    page.unreadCount = wholeNumber(summary, "unreadCount", 0);
    page.lastPage = wholeNumber(pagination, "lastPage", 1);
    const int current = wholeNumber(pagination, "currentPage", 1);
    page.currentPage = page.lastPage < 1 ? 1 : std::clamp(current, 1, page.lastPage);
    page.items = normalizeNotifications(json::find(answer, "notifications"));
    return page;
}

QList<Json> NotificationList::normalizeNotifications(const Json* value)
{
    QList<Json> items;
    if (!value || !value->is_array())
        return items;
    for (const Json& element : *value)
        if (element.is_object())
            items.append(normalizeNotificationItem(element));
    return items;
}

Json NotificationList::normalizeNotificationItem(const Json& element)
{
    const auto text = [&](std::string_view key, const char* fallback) {
        return json::qtext(json::find(element, key)).value_or(QString::fromLatin1(fallback)).toStdString();
    };
    Json item = Json::object();
    item["id"] = text("id", "");
    item["type"] = text("type", "general");
    item["category"] = text("category", "general");
    item["title"] = cleanNotificationText(json::find(element, "title")).toStdString();
    item["body"] = hideStackTraceFromNotificationBody(json::find(element, "body")).toStdString();
    const Json* data = json::find(element, "data");
    item["data"] = data && data->is_object() ? *data : Json::object();
    for (const char* key : {"sourceType", "sourceId", "traceId"})
        if (std::optional<QString> value = json::qtext(json::find(element, key)))
            item[key] = value->toStdString();
    item["isRead"] = isRead(element);
    if (std::optional<QString> readAt = json::qtext(json::find(element, "readAt")))
        item["readAt"] = readAt->toStdString();
    item["createdAt"] = text("createdAt", "");
    return item;
}

bool NotificationList::isRead(const Json& item)
{
    const Json* read = json::find(item, "isRead");
    return read && read->is_boolean() && read->get<bool>();
}

QString NotificationList::cleanNotificationText(const Json* value)
{
    const QString text = json::qtext(value).value_or(QString());
    QStringList kept;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        // The service prefixes some texts with the application's name; the screen shows it already.
        if (lower.startsWith(QStringLiteral("التطبيق:")) || lower.startsWith(QLatin1String("app:"))
            || lower.startsWith(QLatin1String("app name:")))
            continue;
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString NotificationList::hideStackTraceFromNotificationBody(const Json* value)
{
    const QString cleaned = cleanNotificationText(value);
    const qsizetype at = cleaned.indexOf(stackTraceLabel);
    if (at < 0)
        return cleaned;
    // A stack trace stays in the server's logs, not on the user's screen.
    const QString pointer = stackTraceLabel + QStringLiteral(" متوفر في سجلات الخادم");
    QString before = cleaned.left(at);
    while (!before.isEmpty() && before.back().isSpace())
        before.chop(1);
    return before.isEmpty() ? pointer : before + QLatin1Char('\n') + pointer;
}

QString NotificationList::loadFailureDetails(std::exception_ptr error, const QString& filter, int page,
                                             const QString& stackTrace)
{
    return QStringList{QStringLiteral("screen: NotificationsScreen"),
                       QStringLiteral("action: load_notifications"),
                       QStringLiteral("filter: ") + filter,
                       QStringLiteral("page: ") + QString::number(page),
                       QStringLiteral("perPage: ") + QString::number(perPage),
                       QStringLiteral("errorType: ") + ErrorHooks::exceptionClass(error),
                       QStringLiteral("error: ") + ErrorValue(error).text(),
                       QString(),
                       QStringLiteral("stackTrace:"),
                       stackTrace}
        .join(QLatin1Char('\n'));
}

} // namespace pelvora
