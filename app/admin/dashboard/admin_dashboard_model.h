#pragma once

#include "app/base/json.h"

#include <QColor>
#include <QList>
#include <QString>

namespace pelvora {

class AppLocalizer;
class AppPermissions;

// One tile of the admin modules tab. The badge is a fixed word per tile, never a count.
struct AdminEntry {
    QString title;
    QString subtitle;
    QString icon;
    QColor color;
    QString route;
    QString badge;
};

// The fixed order of the tiles: smaller first; a route not listed comes last (999).
int adminRoutePriority(const QString& route);

// The tiles the permissions allow, in their priority order (equal priorities keep the build order).
QList<AdminEntry> adminEntriesFor(const AppPermissions& permissions, const AppLocalizer& texts);

// How the period report reads and writes the service's values.
namespace admin_report {

// A number as a real; anything else 0.
double number(const Json* value);
// The integer part of a number, or a text holding a whole number; anything else "0".
QString integerText(const Json* value);
// A money value between left-to-right isolates.
QString money(const Json* value);
// "yyyy-MM-dd HH:mm" in local time when the text form reads as an ISO date-time, else the text form.
QString dateTime(const Json* value);
// The text form of a value; empty when absent or null.
QString text(const Json* value);

// Colour and icon of an operation or breakdown type: the first rule whose word the type contains.
QColor operationColor(const QString& type);
QString operationIcon(const QString& type);

inline const QColor teal = QColor(0x0F, 0x76, 0x6E);
inline const QColor slate = QColor(0x0F, 0x17, 0x2A);
inline const QColor green = QColor(0x16, 0xA3, 0x4A);
inline const QColor red = QColor(0xDC, 0x26, 0x26);
inline const QColor amber = QColor(0xB4, 0x53, 0x09);

} // namespace admin_report

} // namespace pelvora
