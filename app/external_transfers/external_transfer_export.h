#pragma once

#include "app/base/json.h"
#include "app/external_transfers/external_transfer_rows.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace pelvora::external_transfers {

// ---- Period report ----
// period ("day", "week", "month"), then from, to and employeeId as the list filters have them.
Json reportQuery(const QString& period, const Filters& filters);
// One line per reply row, in the order sent.
QStringList reportLines(const Json& reply);

// ---- Spreadsheet ----
XlsxSheet exportSheet(const QList<Json>& rows);
// "external_transfers_" and the date, without extension.
QString exportFileName(const QDate& today);

} // namespace pelvora::external_transfers
