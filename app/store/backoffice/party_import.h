#pragma once

#include "app/store/backoffice/store_import_flow.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace pelvora {

class StoreManagementScreen;

namespace store_import {

// The accounts (customers and suppliers) of a spreadsheet: one account upsert per valid row,
// matched to the store's accounts by name. Balances and transactions are never imported.
const SynonymTable& partySynonyms();
QString canonicalPartyHeader(const QString& title);
// "supplier", "both" or "customer" for a type cell; none for any other word (blank included).
std::optional<QString> partyTypeWord(const QString& cell);

// Needs the store-debts right; without it nothing happens.
QCoro::Task<void> importParties(QPointer<StoreManagementScreen> screen, ImportOptions options);

} // namespace store_import

} // namespace pelvora
