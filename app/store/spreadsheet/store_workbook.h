#pragma once

#include "app/base/json.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace pelvora {

class AppLocalizer;

// The rights that decide which columns and records the store workbook carries.
struct StoreWorkbookRights {
    bool reports = false;
    bool debts = false;
    bool profits = false;
};

namespace store_workbook {

// A workbook cell: numbers numeric, flags "نعم"/"لا", absent empty, anything else its text.
QVariant cell(const Json* value);
// A sheet with the store's header look: bold white on teal, first column 24 wide, others 17.
XlsxSheet styledSheet(const QString& name, const QStringList& titles, double firstWidth = 24, double otherWidth = 17);
// The nine sheets of the whole store, from a (redacted) snapshot.
XlsxWorkbook build(const Json& snapshot, StoreWorkbookRights rights, const AppLocalizer& texts);
// "store_data_" and the local date, without the extension.
QString fileName(const QDate& localDate);

// The items list as one "Inventory" sheet, in the titles the products import reads.
XlsxWorkbook itemsExport(const Json& snapshot, bool canViewProfits);
// "inventory_" and the local date, without the extension.
QString itemsExportFileName(const QDate& localDate);
// An "Import" sheet with the products import's titles and one sample item.
XlsxWorkbook productsTemplate(bool canViewProfits);
inline const QString kProductsTemplateName = QStringLiteral("inventory_import_template");
// An "Accounts" sheet with the accounts import's titles and one sample account.
XlsxWorkbook accountsTemplate();
inline const QString kAccountsTemplateName = QStringLiteral("accounts_import_template");

} // namespace store_workbook

} // namespace pelvora
