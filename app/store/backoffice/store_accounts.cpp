/*
 * Turns the party records of a store snapshot into the columns, rows and search results of the
 * accounts list, and builds the request that changes an account's credit limit. partyColumns and
 * partyRows are a pair: both test the same rights in the same order, so that each cell lands under
 * its heading. The list's search text and filterParties share one key, partySearchKey. The
 * functions keep no state between calls; what they need comes in as arguments.
 */
#include "app/store/backoffice/store_accounts.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/store/backoffice/store_record_table.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/service/store_local_rules.h"


#include <algorithm>

namespace pelvora::store_screen {

QString partySearchKey(const Json& party, const AppLocalizer& texts)
{
    QStringList parts;
    for (const char* field : {"name", "phone", "type"})
        if (json::hasValue(json::find(party, field)))
            parts.append(textOf(party, field));
    // Both the stored type and its label in the current language go into the key, so either word
    // finds the account.
    parts.append(partyTypeLabel(textOf(party, "type"), texts));
    return normalizeSearch(parts.join(QLatin1Char(' ')));
}

Json filterParties(const Json& parties, const QString& query, const AppLocalizer& texts)
{
    // The query is normalised like the key, or the substring test below could miss equal text. A
    // query that normalises to nothing returns all accounts.
    const QString key = normalizeSearch(query);
    Json matching = Json::array();
    for (const Json& party : StoreLocalRules::list(parties))
        if (key.isEmpty() || partySearchKey(party, texts).contains(key))
            matching.push_back(party);
    return matching;
}

double remainingCredit(const Json& party)
{
    const double limit = numberOf(party, "creditLimit");
    // With a limit of 500, a balance of 200 leaves 300, a balance of 650 gives 0 and not -150, and
    // a balance of -100 gives 500 and not 600. The inner max keeps the upper bound from falling
    // below 0, which std::clamp requires.
    return std::clamp(limit - numberOf(party, "receivableBalance"), 0.0, std::max(limit, 0.0));
}

// Changes only the limit: the account's other values are copied into the request so that it
// carries them unchanged. An account without a type is sent as a customer.
StorePartyRequest creditLimitRequest(const Json& party, double limit)
{
    const auto optionalText = [&](const char* key) -> std::optional<QString> {
        return json::qtext(json::find(party, key));
    };
    StorePartyRequest request;
    request.debtBookCustomerId = optionalText("debtBookCustomerId");
    request.name = textOf(party, "name");
    request.phone = textOf(party, "phone");
    request.partyType = optionalText("type").value_or(QStringLiteral("customer"));
    request.creditLimit = limit;
    const std::optional<QString> id = optionalText("id");
    // An id starting with "local:" is not passed on as a server id; such an account is identified
    // in the request by its clientRef.
    if (id && !id->startsWith(QLatin1String("local:")))
        request.serverId = id;
    request.clientRef = optionalText("clientRef");
    request.notes = textOf(party, "notes");
    return request;
}

// A new or moved column needs the same change to the cells in partyRows. With only the profits
// right, for example, both give five: name, type, phone, payable and sync.
QList<ListColumn> partyColumns(AccountsRights rights, const AppLocalizer& texts)
{
    QList<ListColumn> columns{
        {texts.text(QStringLiteral("الاسم"), QStringLiteral("Name")), CellKind::Name},
        {texts.text(QStringLiteral("النوع"), QStringLiteral("Type")), CellKind::Line},
        {texts.text(QStringLiteral("الهاتف"), QStringLiteral("Phone")), CellKind::Line},
    };
    // The owner's own words: what the account owes is "عليه", what the shop owes it is "له".
    if (rights.manageDebts || rights.viewReports)
        columns.append({texts.text(QStringLiteral("عليه"), QStringLiteral("Receivable")), CellKind::Amount});
    if (rights.viewProfits)
        columns.append({texts.text(QStringLiteral("له"), QStringLiteral("Payable")), CellKind::Amount});
    if (rights.manageDebts)
        columns.append({texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")), CellKind::Action});
    columns.append({texts.text(QStringLiteral("المزامنة"), QStringLiteral("Sync")), CellKind::Name});
    return columns;
}

QList<ListRow> partyRows(const std::shared_ptr<const Json>& snapshot, AccountsRights rights, const AppLocalizer& texts, const RecordList* shown)
{
    const QString owes = texts.text(QStringLiteral("عليه"), QStringLiteral("Owes")) + QStringLiteral(": ");
    const QString limitWord = texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")) + QStringLiteral(": ");
    const QString remaining = texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")) + QStringLiteral(": ");
    const QString owed = texts.text(QStringLiteral("له"), QStringLiteral("Owed to him")) + QStringLiteral(": ");
    QList<ListRow> rows;
    // An account is keyed by its id, or by its clientRef while it has none. The list given here is
    // the same one, in the same order, that the loop below walks.
    KeptRows kept(shown, recordsOf(*snapshot, "parties"),
                  [](const Json& party) { return textOf(party, json::hasValue(json::find(party, "id")) ? "id" : "clientRef"); });
    for (const Json& party : recordsOf(*snapshot, "parties")) {
        rows.append(kept.next(snapshot, party, [&] {
            ListRow row;
            row.cells = {ListCell(textOf(party, "name")), ListCell(partyTypeLabel(textOf(party, "type"), texts)), ListCell(textOf(party, "phone"))};
            if (rights.manageDebts || rights.viewReports)
                row.cells.append(amountCell(json::find(party, "receivableBalance")));
            if (rights.viewProfits)
                row.cells.append(amountCell(json::find(party, "payableBalance")));
            // This cell is present even for a limit of 0, since leaving it out would shift the
            // sync cell under the wrong heading.
            if (rights.manageDebts)
                row.cells.append(ListCell(money(json::find(party, "creditLimit")), numberOf(party, "creditLimit"), AppTheme::primaryTeal, "tune"_icon));
            row.cells.append(ListCell(syncLabel(party)));
            QStringList parts;
            if (!textOf(party, "phone").isEmpty())
                parts.append(textOf(party, "phone"));
            if (rights.manageDebts || rights.viewReports)
                parts.append(owes + money(json::find(party, "receivableBalance")));
            // The card has no columns to keep aligned, so it names the limit and what remains of
            // it only when a limit above 0 is set.
            if (rights.manageDebts && numberOf(party, "creditLimit") > 0)
                parts.append(limitWord + money(json::find(party, "creditLimit")) + QStringLiteral(" • ") + remaining + money(remainingCredit(party)));
            if (rights.viewProfits)
                parts.append(owed + money(json::find(party, "payableBalance")));
            parts.append(syncLabel(party));
            row.card.icon = "person"_icon;
            row.card.title = textOf(party, "name");
            row.card.lines = {parts.join(QStringLiteral(" • "))};
            row.searchText = partySearchKey(party, texts);
            return row;
        }));
    }
    return rows;
}

} // namespace pelvora::store_screen
