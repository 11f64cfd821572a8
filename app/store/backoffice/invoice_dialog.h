#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace pelvora {

class StoreManagementScreen;

namespace store_invoice {

// The keyboard-driven sale, quick sale and purchase dialog of the store screen, and the saving of
// what the cashier entered. Never fails towards its caller: a refusal or failure is shown on the
// screen. Does nothing while another invoice dialog of the screen is being handled.
QCoro::Task<void> createInvoice(QPointer<StoreManagementScreen> screen, bool quickSale, QString initialType);

} // namespace store_invoice

} // namespace pelvora
