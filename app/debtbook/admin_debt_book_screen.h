#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/core/widgets/made_rows.h"
#include "app/debtbook/debt_book_reports.h"
#include "app/debtbook/debt_book_service.h"
#include "app/debtbook/debt_book_widgets.h"

#include <QCoro/QCoroTask>
#include <QPointer>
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

// The administrators' archive view of the debt book this device keeps for the signed-in account:
// the customers by remaining amount with search and a three-way filter, the book's totals, and the
// archive report (copied, printed or exported). It edits nothing; a customer opens in the ledger.
class AdminDebtBookScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-debt-book");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminDebtBookScreen(QWidget* parent = nullptr);

    const Json& book() const { return snapshot; }
    const Json& visibleCustomers() const { return visible; }
    bool isLoading() const { return loading; }
    bool isSyncing() const { return syncing; }
    // The local book could not be read now: said, with a retry, rather than an empty archive.
    bool isUnavailable() const { return unavailable; }
    const DebtReportFonts& reportFonts() const { return fonts; }

    // The book's customers, largest remaining amount first.
    static Json sortedCustomers(const Json& customers);

    QCoro::Task<void> load(bool syncIfPossible = true);
    QCoro::Task<void> syncAndRefresh(bool showErrors = true);
    QCoro::Task<void> openCustomer(Json customer);
    QCoro::Task<void> copyReport();
    QCoro::Task<void> printReport();
    QCoro::Task<void> exportReport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString t(const char* number, const TextParams& params = {}) const;
    QString dateText(const Json* value) const;
    void recompute();
    void retranslate();
    // Why the book is not shown, in the language of the moment.
    QString failureText() const;
    void refresh();
    void rebuildCustomers();
    void rebuildSummary();
    DebtReportDrawing reportPdfDrawing();

    AuthService auth;
    ApiService api;
    DebtBookService service;
    std::optional<Json> user;
    Json snapshot = Json::object();
    Json visible = Json::array();
    bool loading = true;
    bool syncing = false;
    bool panelShown = false;
    bool started = false;
    // Put into words when shown, so that a known failure reads in the language of the moment.
    std::optional<ErrorValue> loadError;
    bool unavailable = false;
    DebtReportFonts fonts;

    // The screen's own texts, set again in place on a change of language; the cards drawn from the
    // book register theirs as they are drawn.
    LanguageTexts* texts = nullptr;
    PageScaffold* scaffold = nullptr;
    QStackedWidget* states = nullptr;
    QToolButton* panelToggle = nullptr;
    QLabel* noAccess = nullptr;
    QToolButton* refreshButton = nullptr;
    DebtSyncAction* syncAction = nullptr;
    DebtTabbedPages* pages = nullptr;
    DebtCustomerFilterPanel* filterPanel = nullptr;
    DebtCustomerList customers;
    // The book's customers, most owing first, as the list shows them.
    Json sorted = Json::array();
    MadeRows customerRows;
    QString rowsLanguage;
    QVBoxLayout* summaryLayout = nullptr;
    QVBoxLayout* errorLayout = nullptr;
    QPointer<QWidget> errorCard;
};

} // namespace pelvora
