#pragma once

#include "app/base/json.h"
#include "app/core/widgets/pelvera_card.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QBoxLayout;

namespace pelvora {

class AppLocalizer;

// The branch-proximity filter of a customer's transactions.
enum class AdminTransactionAuditFilter { all, nearBranch, outsideBranches };

namespace transaction_audit {

// "all", "near_branch" or "outside_branches".
QString filterValue(AdminTransactionAuditFilter filter);

// What one audit card shows of a transaction; its own tables, not the wallet's.
struct Presentation {
    QString label;
    QString icon;
    QColor accent;
    bool rejected = false;
    bool nearBranch = false;
    // The lines under the label, in order; the time line always first.
    QStringList lines;
    QString description;
    // Label and value of each detail chip.
    QList<std::pair<QString, QString>> chips;
    QString amount;
};
Presentation present(const Json& transaction, const AppLocalizer& texts);

// The first display key whose trimmed text is not empty; else the first such username, with one
// "@" in front; none without either.
std::optional<QString> personLabel(const Json& metadata, std::initializer_list<std::string_view> displayKeys,
                                   std::initializer_list<std::string_view> usernameKeys);

// The pages of a list of this many transactions, 10 a page: between 1 and 999.
int pageCount(qsizetype transactions);
constexpr int perPage = 10;

} // namespace transaction_audit

// One transaction of a customer's audit: type, lines, chips, the amount and where it happened.
// Reads only the map; no callbacks, no requests.
class AdminTransactionAuditCard : public PelveraCard {
    Q_OBJECT

public:
    explicit AdminTransactionAuditCard(const Json& transaction, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QWidget* iconTile = nullptr;
    QWidget* textColumn = nullptr;
    QWidget* amountColumn = nullptr;
    QBoxLayout* outer = nullptr;
    bool wide = true;
    bool arranged = false;
};

} // namespace pelvora
