#pragma once

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/spreadsheet/party_import_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace pelvora {

class StoreManagementScreen;

namespace store_import {

// The accounts (customers and suppliers) of a spreadsheet: one account upsert per valid row,
// matched to the store's accounts by name. Balances and transactions are never imported. Needs
// the store-debts right; without it nothing happens.
QCoro::Task<void> importParties(QPointer<StoreManagementScreen> screen, ImportOptions options);

} // namespace store_import

} // namespace pelvora
