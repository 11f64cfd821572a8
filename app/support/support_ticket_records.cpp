/*
 * Reads the loosely typed JSON of support tickets and turns it into what the chat and the file
 * saver need. textOf, textOr and recordsOf do the reading, so absent or wrongly shaped data
 * becomes an empty optional, a fallback or an empty list; ticketOf throws instead. On top of them
 * stand the merged timeline, the sender and delivery checks, the naming of attachments for saving
 * and the matching of realtime notices to a ticket. The functions keep no state between calls and
 * leave their input unchanged.
 */
#include "app/support/support_ticket_records.h"

#include "app/api/api_exception.h"
#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/platform/file_saver.h"

#include <QRegularExpression>

#include <algorithm>

namespace pelvora::support {

std::optional<QString> textOf(const Json& record, std::string_view key)
{
    return json::qtext(json::find(record, key));
}

QString textOr(const Json& record, std::string_view key, const QString& fallback)
{
    return textOf(record, key).value_or(fallback);
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Entries that are not objects are dropped silently, so callers may look up keys in each item
// without checking its type.
JsonRecords recordsOf(const Json& record, std::string_view key)
{
    JsonRecords items;
    const Json* list = json::find(record, key);
    if (!list || !list->is_array())
        return items;
    for (const Json& item : *list)
        if (item.is_object())
            items.append(item);
    return items;
}

// A reply without a "ticket" object throws, so the caller never goes on with null or a list in
// place of a ticket.
Json ticketOf(const Json& reply)
{
    const Json* ticket = json::find(reply, "ticket");
    if (!ticket || !ticket->is_object())
        throw ApiException::ofKind(QStringLiteral("services_api_service.001"));
    return *ticket;
}

// Merges three lists into one, newest first. Each entry is a copy tagged with "_timelineKind",
// which afterwards is the record of the list it came from.
JsonRecords chatTimeline(const Json& ticket)
{
    JsonRecords entries;
    for (const auto& [list, kind] : {std::pair{"messages", "message"}, std::pair{"statusEvents", "status"},
                                     std::pair{"attachments", "attachment"}}) {
        for (Json item : recordsOf(ticket, list)) {
            item["_timelineKind"] = kind;
            entries.append(std::move(item));
        }
    }
    // Times are compared as text, not parsed. The sort is stable, so entries with equal times stay
    // in the order message, status, attachment.
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return textOr(a, "createdAt") > textOr(b, "createdAt");
    });
    return entries;
}

// The furthest stage wins: a message with "readAt" counts as read even when "deliveredAt" is
// missing. Blank times count as absent.
Delivery deliveryOf(const Json& message)
{
    if (!isBlank(textOf(message, "readAt")))
        return Delivery::read;
    if (!isBlank(textOf(message, "deliveredAt")))
        return Delivery::delivered;
    return Delivery::sent;
}

// Case matters here: "Customer" fails this check but passes isCustomerMessageFolded. A missing
// kind is not a customer.
bool isCustomerMessageExact(const Json& message) { return textOf(message, "senderKind") == QLatin1String("customer"); }

bool isCustomerMessageFolded(const Json& message)
{
    return textOr(message, "senderKind").toLower() == QLatin1String("customer");
}

bool isCustomerAttachment(const Json& attachment)
{
    return textOf(attachment, "uploaderKind") == QLatin1String("customer");
}

// ---- Attachments ----

bool isImageAttachment(const Json& attachment)
{
    return textOr(attachment, "mimeType").toLower().startsWith(QLatin1String("image/"));
}

QString formatBytes(const Json& attachment)
{
    const QString text = textOr(attachment, "sizeBytes");
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // The pattern admits only an optional sign and digits. Other text, or a number too large for
    // 64 bits, leaves ok false and shows as "0 B"; "1536" gives "1.5 KB".
    qint64 n = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        n = 0;
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return QString::fromStdString(fixedDecimals(double(n) / 1024.0, 1)) + QStringLiteral(" KB");
    return QString::fromStdString(fixedDecimals(double(n) / 1048576.0, 1)) + QStringLiteral(" MB");
}

QString safeFileName(const QString& name)
{
    static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\x7f]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming comes first, so blanks at the ends do not turn into underscores and a blank name
    // reaches the fallback below as empty.
    QString result = name.trimmed();
    // A whole run becomes one underscore: "a:?b" gives "a_b".
    result.replace(reserved, QStringLiteral("_"));
    result.replace(blanks, QStringLiteral("_"));
    static const QRegularExpression dotsOnly(QStringLiteral("^\\.+$"));
    if (result.isEmpty() || dotsOnly.match(result).hasMatch())
        return QStringLiteral("support-file");
    // Names Windows keeps for devices, with or without an extension.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Tested on the cleaned name, so "con.txt" becomes "_con.txt".
    if (device.match(result).hasMatch())
        result.prepend(QLatin1Char('_'));
    return result;
}

// The name decides before the MIME type: "Report.PDF" gives "pdf". A name with no dot, or with its
// last dot at the end, falls through to the MIME type.
QString extensionFor(const Json& attachment)
{
    const QString name = textOr(attachment, "name").toLower();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < name.size() - 1) {
        QString extension;
        for (const QChar c : name.mid(dot + 1))
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                extension.append(c);
        return extension;
    }
    const QString mime = textOr(attachment, "mimeType").toLower();
    if (mime.contains(QLatin1String("pdf")))
        return QStringLiteral("pdf");
    if (mime.contains(QLatin1String("png")))
        return QStringLiteral("png");
    if (mime.contains(QLatin1String("webp")))
        return QStringLiteral("webp");
    if (mime.contains(QLatin1String("jpeg")))
        return QStringLiteral("jpg");
    return QStringLiteral("txt");
}

QString fileSaverMime(const Json& attachment)
{
    const QString mime = textOr(attachment, "mimeType").toLower();
    if (mime.contains(QLatin1String("pdf")))
        return platform::MimeType::pdf;
    if (mime.contains(QLatin1String("png")))
        return platform::MimeType::png;
    if (mime.contains(QLatin1String("jpeg")))
        return platform::MimeType::jpeg;
    return platform::MimeType::other;
}

SavedName savedNameFor(const Json& attachment)
{
    SavedName saved;
    saved.baseName = safeFileName(textOf(attachment, "name").value_or(QStringLiteral("support-file")));
    saved.extension = extensionFor(attachment);
    const QString ending = QLatin1Char('.') + saved.extension;
    // "report.pdf" is split into "report" and "pdf". The size check keeps a name such as ".pdf"
    // whole, since cutting it would leave an empty base name.
    if (saved.baseName.endsWith(ending, Qt::CaseSensitive) && saved.baseName.size() > ending.size())
        saved.baseName.chop(ending.size());
    saved.mimeType = fileSaverMime(attachment);
    return saved;
}

// ---- Realtime notices ----

QString noticeTicketId(const Json& notice)
{
    // A "ticketId" that is present wins even when blank. Otherwise the part of "sourceId" before
    // the first colon is used: "42:7" gives "42".
    if (const std::optional<QString> id = textOf(notice, "ticketId"))
        return id->trimmed();
    if (const std::optional<QString> source = textOf(notice, "sourceId"))
        return source->section(QLatin1Char(':'), 0, 0).trimmed();
    return {};
}

// One match is enough: the type's prefix, the exact source type or a ticket id that is not empty.
bool concernsSupportTickets(const Json& notice)
{
    const QString type = textOr(notice, "type").trimmed().toLower();
    const QString sourceType = textOr(notice, "sourceType").trimmed().toLower();
    return type.startsWith(QLatin1String("support_ticket")) || sourceType == QLatin1String("support_ticket") ||
           !noticeTicketId(notice).isEmpty();
}

} // namespace pelvora::support
