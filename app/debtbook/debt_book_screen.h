#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/debtbook/debt_book_service.h"
#include "app/core/widgets/made_rows.h"
#include "app/debtbook/debt_book_widgets.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;
class PelveraButton;

// The merchant's debt book: the customers with what each still owes, the book's summary, and the
// ways to add, edit, delete and open customers. It works alike online and offline: every change is
// made in the local book and synchronised whenever the device is online.
class DebtBookScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/debt-book");
    static QWidget* create(const QVariantMap& arguments);

    explicit DebtBookScreen(QWidget* parent = nullptr);

    const Json& book() const { return snapshot; }
    // The customers the search and the filter leave, made when asked for.
    const Json& visibleCustomers() const;
    const Json& pendingOperations() const { return pending; }
    bool isLoading() const { return loading; }
    bool isSyncing() const { return syncing; }
    // The local book could not be read now (a keyring that does not answer, a failed read): the
    // screen says so and offers to read it again rather than showing an empty book.
    bool isUnavailable() const { return unavailable; }

    // At most three visible customers still owing, the largest amounts first.
    static Json topDebtors(const Json& visible);

    QCoro::Task<void> load(bool syncIfPossible = true);
    QCoro::Task<void> syncAndRefresh(bool showErrors = true);
    QCoro::Task<void> showCustomerDialog(std::optional<Json> customer = std::nullopt);
    QCoro::Task<void> deleteCustomer(Json customer);
    QCoro::Task<void> openCustomer(Json customer);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString t(const char* number, const TextParams& params = {}) const;
    QString dateText(const Json* value) const;
    bool allowed() const;
    QCoro::Task<std::optional<Json>> keptUser();
    // The book, the queue and whether they could be read, as a read gave them.
    void take(DebtBookService::BookAndQueue stored);
    void recompute();
    void retranslate();
    void drawToggles();
    void refresh();
    void rebuildCustomers();
    QList<RowAction> customerActions(const ListRow& row);
    void rebuildSummary();
    QWidget* statusPills(QWidget* parent);
    void placeAddButton();

    AuthService auth;
    ApiService api;
    DebtBookService service;
    std::optional<Json> user;
    Json snapshot = Json::object();
    // Renewed with every book taken, so that rows are made again only for a book they were not made from.
    quint64 bookGeneration = 0;
    mutable Json visible = Json::array();
    mutable bool visibleStale = true;
    Json pending = Json::array();
    bool loading = true;
    bool syncing = false;
    bool unavailable = false;
    bool searchShown = false;
    bool filtersShown = false;
    bool statusShown = false;
    bool started = false;

    // The screen's own texts, set again in place on a change of language; the cards drawn from the
    // book register theirs as they are drawn.
    LanguageTexts* texts = nullptr;
    PageScaffold* scaffold = nullptr;
    QStackedWidget* states = nullptr;
    QToolButton* backButton = nullptr;
    QToolButton* refreshButton = nullptr;
    DebtSyncAction* syncAction = nullptr;
    PelveraButton* addButton = nullptr;
    QLabel* noAccess = nullptr;
    QWidget* unavailableCard = nullptr;
    QLabel* customersTitle = nullptr;
    DebtTabbedPages* pages = nullptr;
    QToolButton* searchToggle = nullptr;
    QToolButton* filterToggle = nullptr;
    QToolButton* statusToggle = nullptr;
    DebtCustomerFilterPanel* filterPanel = nullptr;
    QWidget* statusBox = nullptr;
    QVBoxLayout* statusLayout = nullptr;
    DebtCustomerList customers;
    MadeRows customerRows;
    // What the rows were made from and worded with: another book, another language or other queued
    // changes make them anew.
    std::optional<quint64> rowsGeneration;
    Json rowsPending;
    QString rowsLanguage;
    QVBoxLayout* summaryLayout = nullptr;
    // What the summary was drawn from.
    std::optional<quint64> summaryGeneration;
    Json summaryPending;
    QString summaryQuery;
    DebtCustomerFilter summaryFilter = DebtCustomerFilter::all;
    bool summaryOnline = false;
};

} // namespace pelvora
