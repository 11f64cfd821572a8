#pragma once

#include "app/base/json.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/store_import_rules.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelvora::payment_import {

// The payments and payment-methods tables an invoice import reads beside its invoice table. Either
// may be missing; the invoice table itself can be chosen (a CSV file has only that one).
struct PaymentTables {
    std::optional<SpreadsheetTable> payments;
    QStringList paymentKeys;
    std::optional<SpreadsheetTable> methods;
    QStringList methodKeys;

    // The payment rows with at least one non-blank cell.
    qsizetype paymentRowCount() const;
};
PaymentTables chooseTables(const PickedSpreadsheet& file);

// What a payment row may name: invoice numbers, accounts and methods, all search-normalised.
struct KnownNames {
    QSet<QString> invoiceNumbers;
    QSet<QString> parties;
    QSet<QString> methods;
};
// `runInvoiceNumbers`: the numbers of the invoices grouped from the file (before validation).
KnownNames knownNames(const Json& snapshot, const QStringList& runInvoiceNumbers, const PaymentTables& tables,
                      bool canManageInventory);
// Every payment row has a positive amount, a direction, a known invoice or account and a known
// (or a default) method; false without payment rows or an amount column.
bool paymentRowsAreRestorable(const PaymentTables& tables, const KnownNames& known);

// The snapshot's payment methods not switched off, in order.
Json activeMethods(const Json& snapshot);

// Normalised method name to its method ("id", "clientRef", "name", "isActive").
using MethodTable = QHash<QString, Json>;
// The active methods of the snapshot, a later one with the same name replacing an earlier one.
MethodTable methodTable(const Json& snapshot);

// Invoice "type:number" (number normalised) to its "id", "clientRef" and "type", in insertion order.
using InvoiceRefTable = QList<std::pair<QString, Json>>;
QString invoiceRefKey(const QString& type, const QString& invoiceNumber);
// The snapshot's numbered invoices, in snapshot order.
InvoiceRefTable invoiceRefTable(const Json& snapshot);
void putInvoiceRef(InvoiceRefTable& table, const QString& key, Json entry);

// Creates or updates the methods of the methods table before any invoice is queued, and gives the
// method table with them. A refusal of the store service is not caught: it ends the import.
QCoro::Task<MethodTable> importPaymentMethods(StoreManagementService service, store_import::ImportContext context,
                                              PaymentTables tables, MethodTable table);

struct PaymentCounts {
    int imported = 0;
    int failed = 0;
};
// Queues the payment rows after the invoices; rows that cannot be tied to an invoice or account, or
// that the store service refuses, are counted as failed and the run goes on.
QCoro::Task<PaymentCounts> importPayments(StoreManagementService service, store_import::ImportContext context,
                                          PaymentTables tables, InvoiceRefTable invoices, MethodTable methods);

} // namespace pelvora::payment_import
