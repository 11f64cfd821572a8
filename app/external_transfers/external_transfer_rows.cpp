/*
 * Builds the list query from the filters, reads transfer rows held as JSON and words them for the
 * follow-up list. Stored rows and queue entries end up in one shape: queuedRow rewrites an entry
 * under the keys of a stored row, so the local filter, the search and listLine take both alike,
 * and `offline_pending` tells them apart. listLine draws on the small readers above it, which fold
 * missing or unknown values into defaults. The only state kept between calls is the offset cache
 * of LocalTimes, which the caller owns and passes in.
 */
#include "app/external_transfers/external_transfer_rows.h"

#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/bidi_text.h"

namespace pelvora::external_transfers {

// An invalid date gives an empty text, as QDate::toString does.
QString dateText(const QDate& date) { return date.toString(Qt::ISODate).left(10); }

// "all" and unset dates leave their member out instead of sending it, so a query without filters
// is an empty object.
Json listQuery(const Filters& filters)
{
    Json query = Json::object();
    if (filters.from)
        query["from"] = dateText(*filters.from).toStdString();
    if (filters.to)
        query["to"] = dateText(*filters.to).toStdString();
    if (filters.status != QLatin1String("all"))
        query["status"] = filters.status.toStdString();
    if (filters.employee != QLatin1String("all"))
        query["employeeId"] = filters.employee.toStdString();
    // Trimmed before it is stored, so "ali" and " ali " give the same query and thus the same
    // filterText.
    const QString search = filters.search.trimmed();
    if (!search.isEmpty())
        query["search"] = search.toStdString();
    return query;
}

QString filterText(const Json& query) { return QString::fromStdString(json::compact(query)); }

// Works on its own copy, so the caller's query keeps its search. The query must be a JSON object,
// as listQuery returns it; a missing "search" is no error.
Json withoutSearch(Json query)
{
    query.erase("search");
    return query;
}

// ---- One row ----

QString textOf(const Json& row, std::string_view key) { return json::qtext(json::find(row, key)).value_or(QString()); }

// A missing or unknown code folds into "pending", so isArrived and ListLine::status work with
// three codes only.
QString deliveryStatus(const Json& row)
{
    const QString status = textOf(row, "delivery_status");
    return status == QLatin1String("arrived") || status == QLatin1String("not_arrived") ? status
                                                                                       : QStringLiteral("pending");
}

// Only the JSON value true counts, not a text or a number; queuedRow sets it on the rows it
// builds.
bool isQueued(const Json& row)
{
    const Json* value = json::find(row, "offline_pending");
    return value && value->is_boolean() && value->get<bool>();
}

bool isArrived(const Json& row) { return deliveryStatus(row) == QLatin1String("arrived"); }

bool isNotification(const Json& row) { return textOf(row, "record_type") == QLatin1String("app_notification"); }

QString destinationLabel(const QString& type)
{
    if (type == QLatin1String("bank"))
        return QStringLiteral("بنك");
    if (type == QLatin1String("wallet"))
        return QStringLiteral("محفظة");
    if (type == QLatin1String("jawwal_pay"))
        return QStringLiteral("جوال باي");
    if (type == QLatin1String("palpay"))
        return QStringLiteral("بال باي");
    if (type == QLatin1String("cash"))
        return QStringLiteral("نقدي");
    return QStringLiteral("أخرى");
}

QString statusLabel(const QString& status)
{
    if (status == QLatin1String("arrived"))
        return QStringLiteral("وصلت");
    if (status == QLatin1String("not_arrived"))
        return QStringLiteral("لم تصل");
    return QStringLiteral("معلقة");
}

// The amount stays as the row holds it, without rounding; money is the one that forces two
// decimals.
QString amountText(const Json& row) { return json::qtext(json::find(row, "amount")).value_or(QStringLiteral("0")); }

// Goes through the text form, so a number and a numeric text are read by the same parser. A
// boolean is turned away first, and an unreadable amount becomes 0 so that it adds nothing to a
// sum.
double amountOf(const Json* value)
{
    if (!value || value->is_boolean())
        return 0;
    const std::optional<QString> text = json::qtext(value);
    return text ? json::parseDouble(*text).value_or(0) : 0;
}

namespace {

// Prints the fields of `local` as they stand and converts no zone, so the caller must pass a
// wall-clock reading. That lets it take both a real local time and the UTC-labelled one from
// LocalTimes::wallTime.
QString wallText(const QDateTime& local)
{
    return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd  HH:mm"));
}

} // namespace

QString displayDateTime(const QDateTime& time) { return wallText(time.toLocalTime()); }

QDateTime LocalTimes::wallTime(qint64 msecsSinceEpoch)
{
    constexpr qint64 day = 24 * 60 * 60 * 1000;
    // Floors to the UTC day, because C++ division truncates toward zero and would put the day
    // before 1970 into day 0. For -1 this gives 0 / day - 1 = -1, and for -86400000, the first
    // millisecond of that day, also -1; -86400001 gives -2.
    const qint64 key = msecsSinceEpoch >= 0 ? msecsSinceEpoch / day : (msecsSinceEpoch + 1) / day - 1;
    auto found = offsets.constFind(key);
    // A missing key means the day was not asked yet; a key holding nullopt means it was asked and
    // its ends differ, so it is not probed again.
    if (found == offsets.constEnd()) {
        const auto offsetAt = [](qint64 at) { return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc(); };
        const int first = offsetAt(key * day);
        // Equal offsets at the first and last millisecond of the day are taken as the offset of
        // the whole day.
        found = offsets.insert(key, first == offsetAt(key * day + day - 1) ? std::optional<int>(first) : std::nullopt);
    }
    // The first star reads the hash iterator, the second the optional inside it.
    const int offset = found->has_value() ? **found : QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime).offsetFromUtc();
    // The offset is in seconds, hence the factor 1000. At two hours ahead of UTC, instant 0
    // becomes 7200000 and reads 1970-01-01 02:00. The result is good for display only: it no
    // longer names the real instant and must not be compared with other times.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + qint64(offset) * 1000, Qt::UTC);
}

std::optional<QDateTime> createdAt(const Json& row)
{
    const std::optional<DateTime> parsed = parseIso(textOf(row, "created_at"));
    if (!parsed)
        return std::nullopt;
    return toQDateTime(*parsed);
}

// The quick way floors to milliseconds instead of truncating: half a millisecond before 1970 must
// stay in 23:59 of the day before, not move up to 00:00.
QString displayCreatedAt(const Json& row, LocalTimes* times)
{
    const std::optional<DateTime> parsed = parseIso(textOf(row, "created_at"));
    if (!parsed)
        return QStringLiteral("—");
    // A local text is read back as it is written only through the C library (a reading in an hour
    // the clocks skipped moves): such texts take the long way.
    if (times && parsed->utc)
        return wallText(times->wallTime(std::chrono::floor<std::chrono::milliseconds>(parsed->time).time_since_epoch().count()));
    return displayDateTime(toQDateTime(*parsed));
}

// One character that is neither a blank nor a separator is enough to keep the whole trimmed text,
// so "- call back" stays as written while "-- ." gives an empty text.
QString shownNotes(const Json& row)
{
    const QString notes = textOf(row, "notes").trimmed();
    static const QString separators = QStringLiteral("•·-.,:،؛");
    for (const QChar c : notes)
        if (!c.isSpace() && !separators.contains(c))
            return notes;
    return QString();
}

// ---- The list ----

bool isSubUser(const Json& user)
{
    const Json* flagValue = json::find(user, "is_sub_user");
    if (flagValue && flagValue->is_boolean() && flagValue->get<bool>())
        return true;
    // Reached also when the flag is false or not a boolean, so a parent id alone makes a sub-user.
    const std::optional<QString> parent = json::qtext(json::find(user, "parent_user_id"));
    return parent && !parent->isEmpty();
}

// Reads the camelCase names of the queue entry and writes the snake_case ones the other functions
// look up. A key renamed on one side only would silently read as missing.
Json queuedRow(const Json& entry, const QString& accountId, const Json& user)
{
    // Static, because `payload` is a reference and must refer to something that outlives the
    // expression. With no payload object, each lookup below misses and takes its fallback.
    static const Json emptyPayload = Json::object();
    const Json* found = json::find(entry, "payload");
    const Json& payload = found && found->is_object() ? *found : emptyPayload;
    // Keeps the JSON type of the value and gives null when it is missing, whereas textOr below
    // turns the value into text with a fallback.
    const auto member = [&](std::string_view key) -> Json {
        const Json* value = json::find(payload, key);
        return value ? *value : Json(nullptr);
    };
    const auto textOr = [&](std::string_view key, const QString& fallback) {
        return json::qtext(json::find(payload, key)).value_or(fallback).toStdString();
    };
    QString createdBy = textOf(user, "name");
    if (createdBy.isEmpty())
        createdBy = textOf(user, "username");
    if (createdBy.isEmpty())
        createdBy = QStringLiteral("أنا");
    const QString queuedAt = textOf(entry, "queuedAt");
    // Without an assignee the transfer belongs to the account itself, the same default
    // passesLocalFilter applies.
    const Json* assigned = json::find(payload, "assignedUserId");
    const QString status = textOf(entry, "syncStatus");
    // The list becomes a JSON object only because each element is a pair that starts with a
    // string; another kind of element would make it an array. The delivery status is fixed at
    // "pending", while the progress of the upload goes separately into `sync_status`.
    return Json{
        {"id", textOf(entry, "localId").toStdString()},
        {"client_ref", textOf(entry, "clientRef").toStdString()},
        {"record_type", textOr("recordType", QStringLiteral("transfer"))},
        {"source_app_name", member("sourceAppName")},
        {"source_notification_title", member("sourceNotificationTitle")},
        {"source_notification_message", member("sourceNotificationMessage")},
        {"source_notification_at", member("sourceNotificationAt")},
        {"beneficiary_name", member("beneficiaryName")},
        {"beneficiary_mobile", member("beneficiaryMobile")},
        {"amount", member("amount")},
        {"destination_type", member("destinationType")},
        {"destination_name", textOr("destinationName", QString())},
        {"destination_account", textOr("destinationAccount", QString())},
        {"notes", textOr("notes", QString())},
        {"delivery_status", "pending"},
        {"reviewed", false},
        {"created_by_user_id", accountId.toStdString()},
        {"assigned_user_id", json::hasValue(assigned) ? *assigned : Json(accountId.toStdString())},
        {"assigned_to_name", textOr("assignedToName", QString())},
        {"created_by_name", createdBy.toStdString()},
        {"created_at", (queuedAt.isEmpty() ? QString::fromStdString(isoLocal(Clock::now())) : queuedAt).toStdString()},
        {"offline_pending", true},
        {"sync_status", (status.isEmpty() ? QStringLiteral("pending") : status).toStdString()},
    };
}

bool matchesSearch(const Json& row, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // The fields are joined by a blank before searching, so "ali 059" finds beneficiary "Ali" with
    // mobile "0599", while "ali059" does not. Missing fields are skipped.
    QStringList parts;
    for (std::string_view key : {"beneficiary_name", "beneficiary_mobile", "source_app_name"})
        if (const std::optional<QString> value = json::qtext(json::find(row, key)))
            parts.append(*value);
    return parts.join(QLatin1Char(' ')).toLower().contains(needle);
}

bool passesLocalFilter(const Json& row, const Filters& filters, const QString& accountId)
{
    // A row without a readable time fails only when a date bound is set. Both bounds are local
    // days: from 00:00:00 of the first through 23:59:59 of the last.
    if (filters.from || filters.to) {
        const std::optional<QDateTime> time = createdAt(row);
        if (!time)
            return false;
        if (filters.from && *time < QDateTime(*filters.from, QTime(0, 0)))
            return false;
        if (filters.to && *time > QDateTime(*filters.to, QTime(23, 59, 59)))
            return false;
    }
    // A queued row is pending by definition, so a filter on any other status leaves it out.
    if (filters.status != QLatin1String("all") && filters.status != QLatin1String("pending"))
        return false;
    if (filters.employee != QLatin1String("all")) {
        const std::optional<QString> assigned = json::qtext(json::find(row, "assigned_user_id"));
        if (filters.employee != assigned.value_or(accountId))
            return false;
    }
    return matchesSearch(row, filters.search);
}

// An empty search hands back the list itself, which Qt shares without copying the rows; otherwise
// the matches keep their order.
QList<Json> visibleRows(const QList<Json>& rows, const QString& search)
{
    if (search.trimmed().isEmpty())
        return rows;
    QList<Json> shown;
    for (const Json& row : rows)
        if (matchesSearch(row, search))
            shown.append(row);
    return shown;
}

// Holds the codes as the rows carry them, not folded by deliveryStatus. When an id occurs twice,
// the later row wins.
QHash<QString, QString> statusById(const QList<Json>& rows)
{
    QHash<QString, QString> statuses;
    for (const Json& row : rows)
        statuses.insert(textOf(row, "id"), textOf(row, "delivery_status"));
    return statuses;
}

// Only rows known before are compared: an added or removed row is no change here.
bool anyStatusChanged(const QHash<QString, QString>& before, const QList<Json>& rows)
{
    for (const Json& row : rows) {
        const auto it = before.constFind(textOf(row, "id"));
        if (it != before.constEnd() && *it != textOf(row, "delivery_status"))
            return true;
    }
    return false;
}

// The empty result has `counted` false. A queued transfer does count, as outstanding, since its
// status is pending.
Delivered deliveredOf(const Json& row)
{
    if (isNotification(row))
        return {};
    return {true, isArrived(row), amountOf(json::find(row, "amount"))};
}

DeliveryStats deliveryStats(const QList<Json>& rows, const Json& stats)
{
    QList<Delivered> delivered;
    delivered.reserve(rows.size());
    for (const Json& row : rows)
        delivered.append(deliveredOf(row));
    return deliveryStats(delivered, stats);
}

// Each figure falls back on its own. With an arrived row of 100, a pending one of 50 and stats
// holding only arrivedCount 7, the result is 7, 100, 1 and 50.
DeliveryStats deliveryStats(const QList<Delivered>& rows, const Json& stats)
{
    DeliveryStats counted;
    for (const Delivered& row : rows) {
        if (!row.counted)
            continue;
        if (row.arrived) {
            ++counted.arrivedCount;
            counted.arrivedAmount += row.amount;
        } else {
            ++counted.outstandingCount;
            counted.outstandingAmount += row.amount;
        }
    }
    const auto count = [&](std::string_view key, qint64 fallback) {
        const std::optional<QString> text = json::qtext(json::find(stats, key));
        const std::optional<std::int64_t> value = text ? json::parseInt(text->trimmed().toStdString()) : std::nullopt;
        return value ? static_cast<qint64>(*value) : fallback;
    };
    const auto amount = [&](std::string_view key, double fallback) {
        const std::optional<QString> text = json::qtext(json::find(stats, key));
        return (text ? json::parseDouble(*text) : std::nullopt).value_or(fallback);
    };
    // Filled by position, so the order must follow the members of DeliveryStats.
    return {count("arrivedCount", counted.arrivedCount), amount("arrivedAmount", counted.arrivedAmount),
            count("outstandingCount", counted.outstandingCount),
            amount("outstandingAmount", counted.outstandingAmount)};
}

QString twoDecimals(double amount) { return QString::fromStdString(fixedDecimals(amount, 2)); }

QString money(double amount) { return twoDecimals(amount) + QStringLiteral(" ₪"); }

// ---- A row of the follow-up list ----

namespace {

// Empty parts are dropped before joining, so no separator is left dangling: "a", "" and "b" give
// "a • b".
QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

// The prefix appears only with a name. Only the name is isolated, so that a Latin one does not
// disturb the order of the Arabic around it.
QString named(const Json& row, std::string_view key, const QString& prefix)
{
    const QString name = textOf(row, key).trimmed();
    return name.isEmpty() ? QString() : prefix + isolate(name);
}

} // namespace

// The "queued:" prefix keeps the two kinds of key apart even if a client reference equals a stored
// id.
QString rowKey(const Json& row)
{
    return isQueued(row) ? QStringLiteral("queued:") + textOf(row, "client_ref") : textOf(row, "id");
}

// "arrived" closes the review, while "not_arrived" can still be changed.
bool reviewable(const Json& row, const Rights& rights) { return rights.review && !isQueued(row) && !isArrived(row); }

const QStringList& reviewStatuses()
{
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("arrived"), QStringLiteral("not_arrived")};
    return statuses;
}

// Differs from statusLabel only in the wording for pending.
QString reviewChoiceLabel(const QString& status)
{
    if (status == QLatin1String("arrived"))
        return QStringLiteral("وصلت");
    if (status == QLatin1String("not_arrived"))
        return QStringLiteral("لم تصل");
    return QStringLiteral("قيد المتابعة");
}

// Fills the parts common to all rows, then words notifications and transfers separately. ListLine
// compares by value, so whatever is shown must be put into the line for a change to be noticed.
ListLine listLine(const Json& row, const Rights& rights, LocalTimes* times)
{
    ListLine line;
    line.key = rowKey(row);
    line.notification = isNotification(row);
    line.queued = isQueued(row);
    line.status = deliveryStatus(row);
    if (line.notification) {
        line.title = textOf(row, "source_app_name");
        if (line.title.isEmpty())
            line.title = textOf(row, "beneficiary_name");
        if (line.title.isEmpty())
            line.title = QStringLiteral("إشعار تطبيق");
        // The first text that is not empty wins: heading, then message, then notes.
        for (std::string_view key : {"source_notification_title", "source_notification_message", "notes"})
            if (line.under.isEmpty())
                line.under = textOf(row, key);
        line.amount = QStringLiteral("—");
        line.where = QStringLiteral("إشعار: ") + isolate(textOf(row, "source_app_name"));
    } else {
        line.title = textOf(row, "beneficiary_name");
        line.under = textOf(row, "beneficiary_mobile");
        line.amount = amountText(row) + QStringLiteral(" ₪");
        line.where = joined({destinationLabel(textOf(row, "destination_type")), textOf(row, "destination_name").trimmed(),
                             textOf(row, "destination_account").trimmed()},
                            QStringLiteral(" • "));
        line.notes = shownNotes(row);
    }
    line.people = joined({named(row, "assigned_to_name", QStringLiteral("لـ: ")),
                          named(row, "created_by_name", QStringLiteral("أضافها: "))},
                         QStringLiteral("\n"));
    if (line.people.isEmpty())
        line.people = QStringLiteral("—");
    line.date = isolate(displayCreatedAt(row, times));
    // A notification can be deleted but not edited.
    if (rights.manage && !line.notification)
        line.actions.append(QStringLiteral("edit"));
    if (rights.manage)
        line.actions.append(QStringLiteral("delete"));
    // With both rights, a pending stored transfer offers edit, delete, changeTime, status:pending,
    // status:arrived and status:not_arrived; its current status is among the choices.
    if (reviewable(row, rights)) {
        line.actions.append(QStringLiteral("changeTime"));
        for (const QString& status : reviewStatuses())
            line.actions.append(QStringLiteral("status:") + status);
    }
    return line;
}

// Elements that are not objects are dropped, so callers can look up members in each row without
// checking its type.
QList<Json> objectList(const Json& reply, std::string_view key)
{
    QList<Json> list;
    const Json* value = json::find(reply, key);
    if (value && value->is_array())
        for (const Json& element : *value)
            if (element.is_object())
                list.append(element);
    return list;
}

bool flag(const Json& reply, std::string_view key)
{
    const Json* value = json::find(reply, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace pelvora::external_transfers
