#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/core/widgets/record_list.h"
#include "app/store/service/store_management_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace pelvora {

class AppLocalizer;
class StoreManagementScreen;

namespace store_invoice {

// ---- The rules of the invoices tab ----
// A purchase seen without the profits right carries no amounts: they show as "—" and the amount
// due counts as unknown.
bool amountsHidden(const Json& invoice, const AppPermissions& rights);
// A tap records a payment with the debts right, while the amount due is unknown or above 0.
bool canRecordPayment(const Json& invoice, const AppPermissions& rights);
// occurredAt in local time as day/month/year; empty when absent or no time.
QString invoiceDateText(const Json& invoice);
// The payment's request: direction by the invoice's type, the account's client reference from the
// snapshot, the method's name ("كاش" without one).
StorePaymentRequest invoicePaymentRequest(const Json& invoice, const Json& snapshot, const Json& method, double amount,
                                          const QString& userId, const QString& actorName);

// The fourth tab of the store screen: the tool row above the list of every invoice of the
// snapshot, a table from the store's table width and cards below it. A tap on a row with
// something due records its payment.
QWidget* invoicesToolRow(StoreManagementScreen* screen, QWidget* parent);
QList<ListColumn> invoiceColumns(const AppLocalizer& texts);
// The rows of the snapshot's invoices; those of invoices that did not change are taken from
// `shown`, the list showing them now.
QList<ListRow> invoiceRows(const std::shared_ptr<const Json>& snapshot, const AppPermissions& rights, const AppLocalizer& texts,
                           const RecordList* shown = nullptr);

// The payment form of one invoice; queues the payment, then shows the local copy and synchronises.
QCoro::Task<void> recordInvoicePayment(QPointer<StoreManagementScreen> screen, Json invoice);

} // namespace store_invoice

} // namespace pelvora
