#pragma once

#include "app/base/json.h"
#include "app/wallet/review_decision_page.h"
#include "app/wallet/review_queue.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>


namespace pelvora {


// The staff queue of withdrawal requests: 8 a page with a status filter and a search; a pending
// request is approved with a proof image or rejected with a reason, each behind the device's
// confirmation, one decision at a time.
class WithdrawalRequestsScreen : public ReviewQueueScreen {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/withdrawal-requests");

    explicit WithdrawalRequestsScreen(QWidget* parent = nullptr);
    ~WithdrawalRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    void chooseFilter(StatusFilter filter);

protected:
    QCoro::Task<std::optional<Json>> fetchPage(int page, QString query) override;
    QString title() const override;
    QString loadFailureTitle() const override;
    QString unavailableText() const override;
    QWidget* emptyView(QWidget* parent) override;
    QStringList overviewLabels() const override;
    QString searchHint() const override;
    void addFilters(QVBoxLayout* panel, QWidget* parent) override;
    QWidget* buildTile(const Json& request, QWidget* parent) override;
    QCoro::Task<void> decide(QString id, bool approving) override;

private:

    StatusFilter filter = StatusFilter::all;
};

} // namespace pelvora
