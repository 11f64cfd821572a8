#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QStackedLayout;
class QToolButton;

namespace pelvora {

class PageRedraw;
class PageScaffold;
class PelveraSpinner;
class DebouncedSearch;
class TransactionToolsSheet;

// The signed-in user's own ledger: every movement of the wallet, page by page (10 a page) in the
// service's order. The summary figures, the search, the period and type filters, a refresh and the
// CSV export of the loaded page live in a tools sheet opened from the top bar.
class TransactionsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/transactions");
    enum class AuditFilter { all, nearBranch, outsideBranches, printingDebt };
    enum class DateFilter { all, today, last7Days, thisMonth };

    explicit TransactionsScreen(QWidget* parent = nullptr);
    ~TransactionsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows ----
    const Json& transactions() const { return entries; }
    double currentBalance() const { return balance; }
    double totalCredits() const { return credits; }
    double totalDebits() const { return debits; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool mayView() const { return permitted; }
    int page() const { return currentPage; }
    int lastPage() const { return pageCount; }
    AuditFilter auditFilter() const { return audit; }
    DateFilter dateFilter() const { return period; }
    QString searchText() const;
    PageScaffold* scaffold() const { return frame; }
    TransactionToolsSheet* toolsSheet() const;

    // ---- What the user does ----
    QCoro::Task<void> loadTransactions(bool preserveContent = false);
    // An edit of the search field: the search is submitted 550 ms after the last one.
    void editSearch(const QString& text);
    void submitSearch();
    void chooseAuditFilter(AuditFilter filter);
    void chooseDateFilter(DateFilter filter);
    void choosePage(int page);
    QCoro::Task<void> openTransactionTools();
    QCoro::Task<void> exportTransactions();

signals:
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> showMessage(QString message, bool isError, std::optional<QString> title = std::nullopt);
    void reload(bool preserveContent);
    void rebuild();
    QWidget* buildList();
    QWidget* buildDisabled();

    Json entries = Json::array();
    double balance = 0;
    double credits = 0;
    double debits = 0;
    bool loading = true;
    bool refreshing = false;
    AuditFilter audit = AuditFilter::all;
    DateFilter period = DateFilter::all;
    int currentPage = 1;
    int pageCount = 1;
    int loadSequence = 0;
    bool permitted = true;
    DebouncedSearch* search = nullptr;

    QStackedLayout* stack = nullptr;
    PageScaffold* frame = nullptr;
    PageRedraw* redraw = nullptr;
    PelveraSpinner* spinner = nullptr;
    QToolButton* toolsButton = nullptr;
    QPointer<TransactionToolsSheet> sheet;

    friend class TransactionToolsSheet;
};

} // namespace pelvora
