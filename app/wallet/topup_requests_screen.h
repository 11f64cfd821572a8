#pragma once

#include "app/base/json.h"
#include "app/wallet/review_queue.h"
#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>


namespace pelvora {

// The day's transfer report per employee as CSV: every data cell quoted, as received.
QByteArray topupReportCsv(const Json& report);
// "pelvera_transfer_report_" and today's local date.
QString topupReportFileName();

// The staff queue of top-up requests: 8 a page with status and accounting filters and a search.
// A reviewer approves a pending request with a proof image (behind the device's confirmation) or
// rejects it with a reason, and records whether the money arrived; an administrator also settles
// the employee's profit and deletes records that were not approved. One action at a time.
class TopupRequestsScreen : public ReviewQueueScreen {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/topup-requests");
    enum class AccountingFilter { all, unreviewed, settled };

    explicit TopupRequestsScreen(QWidget* parent = nullptr);
    ~TopupRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    bool isAdministrator() const { return administrator; }

    void chooseStatus(StatusFilter filter);
    void chooseAccounting(AccountingFilter filter);

    QCoro::Task<void> updateFollowUp(QString id, bool checked, QString deliveryStatus);
    QCoro::Task<void> settleAccounting(QString id);
    QCoro::Task<void> deleteRequest(QString id);
    QCoro::Task<void> showTransferReport();
    QCoro::Task<void> exportTransferReport();

protected:
    QCoro::Task<std::optional<Json>> fetchPage(int page, QString query) override;
    QString title() const override;
    QString loadFailureTitle() const override;
    QString unavailableText() const override;
    QWidget* emptyView(QWidget* parent) override;
    QStringList overviewLabels() const override;
    QList<QWidget*> overviewTools(QWidget* parent) override;
    QString searchHint() const override;
    void addFilters(QVBoxLayout* panel, QWidget* parent) override;
    QWidget* buildTile(const Json& request, QWidget* parent) override;
    QCoro::Task<void> decide(QString id, bool approving) override;

private:
    Json* requestById(const QString& id);

    bool administrator = false;
    StatusFilter status = StatusFilter::all;
    AccountingFilter accounting = AccountingFilter::all;
};

} // namespace pelvora
