#pragma once

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace pelvora {

class StoreManagementScreen;

namespace invoice_import {

// Sale and purchase invoices from a spreadsheet of invoice lines, grouped by type and number and
// matched to the products, accounts and warehouses the shop already has; with a payments table that
// can be restored completely, their payments too. Every outcome is one snack bar. A refusal of a
// payment method by the store service is not caught and ends the run.
QCoro::Task<void> importInvoicesFile(QPointer<StoreManagementScreen> screen, store_import::ImportOptions options = {});

// The empty "Invoices" sheet of the import's titles.
XlsxWorkbook invoiceTemplate();
inline const QString kInvoiceTemplateName = QStringLiteral("invoice_import_template");
QCoro::Task<void> downloadInvoiceTemplate(QPointer<StoreManagementScreen> screen);

} // namespace invoice_import

} // namespace pelvora
