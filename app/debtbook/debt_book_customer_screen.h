#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/core/error_message_service.h"
#include "app/debtbook/debt_book_reports.h"
#include "app/core/widgets/page_redraw.h"
#include "app/debtbook/debt_book_service.h"
#include "app/core/widgets/made_rows.h"
#include "app/debtbook/debt_book_widgets.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QToolButton;

class QLabel;
class QVBoxLayout;

namespace pelvora {

class DebtSyncAction;
class PageScaffold;

// The ledger of one customer of the merchant's book: details, totals and entries with their
// pending marks; entries are added, edited and deleted here, the customer edited or deleted, and
// the statement copied, printed or exported. Every change is made in the local book first and
// synchronised when the device is online. Pushed as a page with the customer's reference (its
// id, else its clientRef, else empty), which finds the customer again after every reload.
class DebtBookCustomerScreen : public QWidget {
    Q_OBJECT

public:
    explicit DebtBookCustomerScreen(QString customerRef, QWidget* parent = nullptr);

    // Pushes the ledger of the customer and completes once it is gone; false when there is no
    // navigator to push it on.
    static QCoro::Task<bool> openAndWait(QString customerRef);

    const QString& customerRef() const { return ref; }
    const std::optional<Json>& customer() const { return current; }
    const Json& entries() const { return entryList; }
    const Json& pendingOperations() const { return pending; }
    bool isLoading() const { return loading; }
    bool isSyncing() const { return syncing; }
    // The local book could not be read now: said, with a retry, rather than "customer not found".
    bool isUnavailable() const { return unavailable; }
    const DebtReportFonts& reportFonts() const { return fonts; }

    QCoro::Task<void> load(bool syncIfPossible = true);
    QCoro::Task<void> syncAndRefresh(bool showErrors = true);
    QCoro::Task<void> showEntryDialog(QString type, std::optional<Json> entry = std::nullopt);
    QCoro::Task<void> deleteEntry(Json entry);
    QCoro::Task<void> showEditCustomerDialog();
    QCoro::Task<void> deleteCustomer();
    QCoro::Task<void> showSummaryDialog();
    QCoro::Task<void> copyReport();
    QCoro::Task<void> printReport();
    QCoro::Task<void> exportReport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString t(const char* number, const TextParams& params = {}) const;
    QString dateText(const Json* value) const;
    // The date inside a sentence, kept in its own reading order.
    QString isolatedDate(const Json* value) const;
    void applySnapshot(Json snapshot);
    QCoro::Task<QString> userId();
    void refresh();
    QWidget* buildContent();
    QWidget* buildHeader();
    // The entries shown again in place: only the rows that differ move.
    void showEntries();
    ListRow entryRow(const Json& entry) const;
    QList<RowAction> entryActions(const ListRow& row);
    void closeScreen();
    DebtReportDrawing statementPdfDrawing();

    QString ref;
    AuthService auth;
    ApiService api;
    DebtBookService service;
    std::optional<Json> user;
    std::optional<Json> current;
    Json entryList = Json::array();
    Json pending = Json::array();
    bool loading = true;
    bool syncing = false;
    // Kept as it came and worded when shown, in the language shown then.
    std::optional<ErrorValue> loadError;
    bool unavailable = false;
    bool started = false;
    DebtReportFonts fonts;

    PageScaffold* scaffold = nullptr;
    // The customer's page while it is shown: its header is drawn again, its entries change in place.
    QPointer<QWidget> contentPage;
    QVBoxLayout* headerSlot = nullptr;
    QLabel* entriesHeading = nullptr;
    QLabel* noEntries = nullptr;
    RecordList* entriesList = nullptr;
    MadeRows entryRows;
    Json rowsPending;
    QString rowsLanguage;
    QToolButton* editButton = nullptr;
    QToolButton* deleteButton = nullptr;
    QToolButton* refreshButton = nullptr;
    DebtSyncAction* syncAction = nullptr;
    // Pushed without a route: its texts follow a change of language by the same refresh.
    PageRedraw redraw{this, [this] { refresh(); }};
};

} // namespace pelvora
