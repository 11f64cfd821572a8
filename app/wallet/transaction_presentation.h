#pragma once

#include "app/base/json.h"

#include <QColor>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace pelvora {

class AppLocalizer;

// How one wallet movement is told to the user: the row of a list and its details page. The ledger
// and the balance statement tell it the same way, except where the statement's own rules differ
// (its related party depends on the type, its source reads other keys, it has no performed-by line
// and a rejected withdrawal has an icon of its own).
enum class TransactionListing { ledger, statement };

// One entry as the service sent it, read with the presentation's rules: numbers as reals (absent
// is 0), the type exactly as sent, the time as sent or "-".
struct LedgerTransaction {
    QString type;
    double balanceDelta = 0;
    double amount = 0;
    double fee = 0;
    double previousBalance = 0;
    double balanceAfter = 0;
    QString createdAt;
    QString description;
    QString id;
    Json metadata = Json::object();

    static LedgerTransaction read(const Json& entry);
};

struct TransactionDetailRow {
    QString label;
    QString value;
    std::optional<QColor> color; // none: the ordinary text colour
};

// Everything the row and the details page show for one entry.
struct TransactionPresentation {
    QString label;
    QString icon;
    QColor accent;
    QString signedAmount;
    QString createdAt;
    // The ledger row's third line; the statement row has none.
    std::optional<QString> trailLine;
    std::optional<QString> performedBy;
    std::optional<QString> source;
    std::optional<QString> relatedParty;
    std::optional<QString> card;
    std::optional<QString> description;
    QString confirmation;
    // The four figures of the statement row: previous balance, amount, fee, current balance.
    QList<TransactionDetailRow> figures;
    // The details page's rows, in their order.
    QList<TransactionDetailRow> detailRows;
};

namespace transaction_text {

// The party label: the first non-blank display name as it is, else the first non-blank user name
// with one "@" in front; none when all are blank.
std::optional<QString> partyLabel(const Json& metadata, std::initializer_list<std::string_view> displayNameKeys,
                                  std::initializer_list<std::string_view> usernameKeys);

QString typeLabel(const QString& type, const Json& metadata, const AppLocalizer& texts);
QString sourceTypeLabel(const QString& sourceType, TransactionListing listing, const AppLocalizer& texts);
QString icon(const QString& type, double balanceDelta, TransactionListing listing);
QColor accentColor(const QString& type, double balanceDelta);
QString signedAmount(double balanceDelta);

} // namespace transaction_text

TransactionPresentation presentTransaction(const Json& entry, TransactionListing listing, const AppLocalizer& texts);

} // namespace pelvora
