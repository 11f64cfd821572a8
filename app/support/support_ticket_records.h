#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace pelvora::support {

// Tickets, messages, attachments and status events stay the service's JSON objects; these are the
// readers both support screens share, so the customer screen and the staff desk read them alike.

// The text form of a member; absent or null gives none (an id may come as a number).
std::optional<QString> textOf(const Json& record, std::string_view key);
// The same with the empty text for none.
QString textOr(const Json& record, std::string_view key, const QString& fallback = {});
bool isBlank(const std::optional<QString>& text);
// The objects of a list member, in order; an absent member is an empty list.
JsonRecords recordsOf(const Json& record, std::string_view key);
// A reply's "ticket", which must be an object; anything else fails like a refused request.
Json ticketOf(const Json& reply);

// Messages, then status events, then ticket attachments, each tagged in "_timelineKind", sorted
// newest first by the "createdAt" text (plain text order; an entry without one is the oldest).
JsonRecords chatTimeline(const Json& ticket);

enum class Delivery { sent, delivered, read };
Delivery deliveryOf(const Json& message);

// Which side wrote a message: the customer screen compares "senderKind" exactly, the staff desk
// after lower-casing it. Absent counts as staff on both.
bool isCustomerMessageExact(const Json& message);
bool isCustomerMessageFolded(const Json& message);
// A ticket attachment is the customer's when "uploaderKind" is exactly "customer".
bool isCustomerAttachment(const Json& attachment);

// ---- Attachments ----
bool isImageAttachment(const Json& attachment);
// "0 B", "1.5 KB", "1.0 MB": from "sizeBytes" read as a whole decimal number, else 0.
QString formatBytes(const Json& attachment);
// One clean file-name component: reserved characters and control characters become "_" per
// run, white space "_" per run; empty, dot-only or device names fall back or are prefixed.
QString safeFileName(const QString& name);
QString extensionFor(const Json& attachment);
QString fileSaverMime(const Json& attachment);
// The base name and extension a saved attachment is offered under.
struct SavedName {
    QString baseName;
    QString extension;
    QString mimeType;
};
SavedName savedNameFor(const Json& attachment);

// ---- Realtime notices ----
// "ticketId", or when that is absent the part of "sourceId" before its first ":", trimmed.
QString noticeTicketId(const Json& notice);
// A notice about support tickets: its type begins with "support_ticket", its source type is
// "support_ticket", or it names a ticket.
bool concernsSupportTickets(const Json& notice);

} // namespace pelvora::support
