#pragma once

#include "app/base/json.h"
#include "app/core/widgets/record_list.h"
#include "app/store/service/store_management_service.h"

#include <QString>

#include <memory>


namespace pelvora {

class AppLocalizer;

namespace store_screen {

// The accounts whose name, phone, type or type label contain the query, normalised.
Json filterParties(const Json& parties, const QString& query, const AppLocalizer& texts);
// The credit left: the limit minus what the account owes, held between 0 and the limit.
double remainingCredit(const Json& party);
// The account rewritten with its own values and a new credit limit.
StorePartyRequest creditLimitRequest(const Json& party, double limit);

// Which balances and actions the accounts tab offers.
struct AccountsRights {
    bool manageDebts = false;
    bool viewReports = false;
    bool viewProfits = false;
};

// What the accounts search looks in for an account, normalised as the query is.
QString partySearchKey(const Json& party, const AppLocalizer& texts);

// The accounts list: its columns and its rows (in the table and as cards).
QList<ListColumn> partyColumns(AccountsRights rights, const AppLocalizer& texts);
// The rows of the snapshot's accounts, holding their records in it; those of accounts that did not
// change are taken from `shown`, the list showing them now.
QList<ListRow> partyRows(const std::shared_ptr<const Json>& snapshot, AccountsRights rights, const AppLocalizer& texts,
                         const RecordList* shown = nullptr);

} // namespace store_screen

} // namespace pelvora
