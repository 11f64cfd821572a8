#pragma once

#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pelvora {

class AppLocalizer;
class StoreManagementScreen;

// The store screen's spreadsheet exports and templates. Each reads what it needs from the screen
// before its first wait and checks the screen again after every wait.
namespace store_spreadsheet {

inline const QString kLocalExportNotice = QStringLiteral("تم تصدير البيانات المحفوظة على هذا الجهاز فقط؛ اتصل بالإنترنت لتصدير سجل الفواتير والدفعات الكامل.");
inline const QString kLocalExportNoticeEnglish = QStringLiteral("Exported data cached on this device only. Connect to the internet to export the complete invoice and payment history.");

// The whole store: the service's full history when the user's rights allow and it answers, else
// the screen's local copy and a notice saying so.
QCoro::Task<void> exportWorkspace(QPointer<StoreManagementScreen> screen);
QCoro::Task<void> exportProducts(QPointer<StoreManagementScreen> screen);
QCoro::Task<void> downloadProductsTemplate(QPointer<StoreManagementScreen> screen);
QCoro::Task<void> downloadAccountsTemplate(QPointer<StoreManagementScreen> screen);

// Lets the user pick one CSV or XLSX file and reads it by the caller's header score. None when the
// user cancels or the screen is gone (silently), or when reading fails (after a message).
QCoro::Task<std::optional<PickedSpreadsheet>> pickSpreadsheetRows(QPointer<QWidget> screen, HeaderScore headerScore);

// The mapping form: the user picks the file's column of each required key. The new key of every
// column, or none when the user leaves the form or the screen is gone. Its texts (the labels among
// them) are made in the page's language, again after a change of language.
QCoro::Task<std::optional<QStringList>> mapImportHeaders(QPointer<QWidget> screen, QStringList keys,
                                                         std::function<QString(const QString&)> keyOf,
                                                         std::function<QString(const QString&, const AppLocalizer&)> label,
                                                         QStringList headers, QStringList requiredKeys,
                                                         QList<QStringList> rows, store_screen::FormText title);
// One drop-down entry: "3. Phone — 0599…", the sample only when its cell is non-blank.
QString columnChoiceText(qsizetype column, const QString& title, const QString& sample, const AppLocalizer& texts);

// Hands the workbook to the file saver; a failed save is shown over `screen` with the saver's text.
// True when the file was written, false when the user cancelled or the save failed.
QCoro::Task<bool> saveWorkbook(QPointer<QWidget> screen, XlsxWorkbook book, QString name);

} // namespace store_spreadsheet

} // namespace pelvora
