#pragma once

#include "app/auth/session_store.h"
#include "app/base/json.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora::external_transfers {

// The list filters of the follow-up screen.
struct Filters {
    QString status = QStringLiteral("all");
    QString employee = QStringLiteral("all");
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString search;
};

// YYYY-MM-DD.
QString dateText(const QDate& date);
// Query members, each only when set, in the order from, to, status, employeeId, search.
Json listQuery(const Filters& filters);
// The filter text a snapshot is stored under: the query's compact JSON text.
QString filterText(const Json& query);
Json withoutSearch(Json query);

// ---- One row ----
QString textOf(const Json& row, std::string_view key);
// "pending" for anything but "arrived" and "not_arrived".
QString deliveryStatus(const Json& row);
bool isQueued(const Json& row);
bool isArrived(const Json& row);
bool isNotification(const Json& row);
// The destination label of the lists and the export ("أخرى" for anything unknown).
QString destinationLabel(const QString& type);
// The status badge's text ("معلقة", "وصلت", "لم تصل").
QString statusLabel(const QString& status);
// The amount's text form, "0" when missing.
QString amountText(const Json& row);
// A number from its text form; 0 when it does not read as one.
double amountOf(const Json* value);
// "2026-01-02  03:04" in local time.
QString displayDateTime(const QDateTime& time);
std::optional<QDateTime> createdAt(const Json& row);
// The local wall-clock readings of many instants, for rows worded by the thousand. A conversion
// through the C library takes its one lock and looks at the zone's file each time, so rows worded
// side by side would wait on each other: here the offset from UTC is asked once per UTC day, and
// on a day whose start and end differ (the clocks changed) each instant is asked alone. One per
// thread.
class LocalTimes {
public:
    // The local reading, as a UTC date and time that read as the local ones.
    QDateTime wallTime(qint64 msecsSinceEpoch);

private:
    QHash<qint64, std::optional<int>> offsets;
};
// `created_at` in the display form, "—" when it does not parse; `times` reads it faster, alike.
QString displayCreatedAt(const Json& row, LocalTimes* times = nullptr);
// Notes worth showing: none when only blanks and separators are left.
QString shownNotes(const Json& row);

// ---- The list ----
// The sub-user rule of the follow-up screen: `is_sub_user` true, or a non-empty `parent_user_id`.
bool isSubUser(const Json& user);
// What a queued transfer shows as, built from its queue entry.
Json queuedRow(const Json& entry, const QString& accountId, const Json& user);
// The search over beneficiary name, mobile and source app, any case; an empty search passes all.
bool matchesSearch(const Json& row, const QString& search);
// Whether a queued row passes the filters the service applies to its own rows.
bool passesLocalFilter(const Json& row, const Filters& filters, const QString& accountId);
QList<Json> visibleRows(const QList<Json>& rows, const QString& search);
// Row id to delivery status, for telling when a silent reload changed a shown row.
QHash<QString, QString> statusById(const QList<Json>& rows);
bool anyStatusChanged(const QHash<QString, QString>& before, const QList<Json>& rows);

struct DeliveryStats {
    qint64 arrivedCount = 0;
    double arrivedAmount = 0;
    qint64 outstandingCount = 0;
    double outstandingAmount = 0;
};
// The service's figures where they read as numbers, else counted over the shown transfers.
DeliveryStats deliveryStats(const QList<Json>& rows, const Json& stats);
// What one row adds to the figures: notifications nothing.
struct Delivered {
    bool counted = false;
    bool arrived = false;
    double amount = 0;
};
Delivered deliveredOf(const Json& row);
// The same over what each row adds, read beforehand (rows read side by side), summed in order.
DeliveryStats deliveryStats(const QList<Delivered>& rows, const Json& stats);
// Exactly two decimals, an exact tie away from zero.
QString twoDecimals(double amount);
// Two decimals and " ₪".
QString money(double amount);

// ---- A row of the follow-up list, worded ----
// What the user may do with the rows, from the list's reply.
struct Rights {
    bool manage = false;
    bool review = false;
    friend bool operator==(const Rights&, const Rights&) = default;
};
// The row's key in the list: a queued transfer by its client reference (it has no service id yet),
// a stored one by its id.
QString rowKey(const Json& row);
// Whether the delivery status of the row may still be set by a reviewer.
bool reviewable(const Json& row, const Rights& rights);
// What one transfer shows and offers. Two rows that read alike are shown alike, so a refresh that
// brings the same transfers changes nothing.
struct ListLine {
    QString key;
    QString title;  // the beneficiary, or the notifying app
    QString under;  // the mobile, or the notification's heading or message
    QString amount; // "120.5 ₪", "—" for a notification
    QString where;  // destination, its name and account ("إشعار: app" for a notification)
    QString status; // "pending", "arrived", "not_arrived"
    QString people; // for whom and who added it, one per line
    QString date;
    QString notes;
    bool queued = false;
    bool notification = false;
    // In menu order: "edit", "delete", "changeTime", then "status:<code>" for each status a
    // reviewer may set.
    QStringList actions;
    friend bool operator==(const ListLine&, const ListLine&) = default;
};
ListLine listLine(const Json& row, const Rights& rights, LocalTimes* times = nullptr);
// The statuses a reviewer chooses from, in the order offered.
const QStringList& reviewStatuses();
// The review choice's own text ("قيد المتابعة", "وصلت", "لم تصل").
QString reviewChoiceLabel(const QString& status);

// The objects of a list member, each copied; anything else reads as empty.
QList<Json> objectList(const Json& reply, std::string_view key);
// Only the JSON value true counts.
bool flag(const Json& reply, std::string_view key);

} // namespace pelvora::external_transfers
