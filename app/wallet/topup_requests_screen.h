#pragma once

#include "app/base/json.h"
#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QToolButton;

namespace pelvora {

class PageScaffold;

// The day's transfer report per employee as CSV: every data cell quoted, as received.
QByteArray topupReportCsv(const Json& report);
// "pelvera_transfer_report_" and today's local date.
QString topupReportFileName();

// The staff queue of top-up requests: 8 a page with status and accounting filters and a search.
// A reviewer approves a pending request with a proof image (behind the device's confirmation) or
// rejects it with a reason, and records whether the money arrived; an administrator also settles
// the employee's profit and deletes records that were not approved. One action at a time.
class TopupRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/topup-requests");
    enum class StatusFilter { all, pending, approved, rejected };
    enum class AccountingFilter { all, unreviewed, settled };

    explicit TopupRequestsScreen(QWidget* parent = nullptr);
    ~TopupRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    const QList<Json>& requests() const { return rows; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool canReview() const { return reviewer; }
    bool isAdministrator() const { return administrator; }
    std::optional<QString> busyRequest() const { return busyId; }
    int page() const { return currentPage; }
    int total() const { return totalCount; }

    QCoro::Task<void> load(bool preserveContent = false);
    void editSearch(const QString& text);
    void submitSearch();
    void chooseStatus(StatusFilter filter);
    void chooseAccounting(AccountingFilter filter);
    void choosePage(int page);
    void setFiltersShown(bool shown);

    QCoro::Task<void> approve(QString id);
    QCoro::Task<void> reject(QString id);
    QCoro::Task<void> updateFollowUp(QString id, bool checked, QString deliveryStatus);
    QCoro::Task<void> settleAccounting(QString id);
    QCoro::Task<void> deleteRequest(QString id);
    QCoro::Task<void> showTransferReport();
    QCoro::Task<void> exportTransferReport();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> decide(QString id, bool approving);
    Json* requestById(const QString& id);
    void reload(bool preserveContent);
    void rebuild();
    QWidget* buildList();
    QWidget* buildTile(const Json& request, QWidget* parent);

    QList<Json> rows;
    bool loading = true;
    bool refreshing = false;
    bool reviewer = false;
    bool administrator = false;
    bool filtersShown = false;
    std::optional<QString> busyId;
    StatusFilter status = StatusFilter::all;
    AccountingFilter accounting = AccountingFilter::all;
    int currentPage = 1;
    int pageCount = 1;
    int totalCount = 0;
    int loadSequence = 0;
    DebouncedSearch* search = nullptr;

    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    QToolButton* filterButton = nullptr;
};

} // namespace pelvora
