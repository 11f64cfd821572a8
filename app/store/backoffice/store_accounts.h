#pragma once

#include "app/base/json.h"
#include "app/store/service/store_management_service.h"

#include <QString>

#include <functional>

class QWidget;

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

// The wide layout (a table with a tinted heading row) and the narrow one (cards).
static constexpr int kAccountsTableWidth = 850;
QWidget* partiesTable(const Json& parties, AccountsRights rights, const AppLocalizer& texts,
                      std::function<void(Json)> editLimit, QWidget* parent);
QWidget* partyCards(const Json& parties, AccountsRights rights, const AppLocalizer& texts,
                    std::function<void(Json)> editLimit, QWidget* parent);

} // namespace store_screen

} // namespace pelvora
