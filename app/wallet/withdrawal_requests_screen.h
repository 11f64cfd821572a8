#pragma once

#include "app/base/json.h"
#include "app/wallet/review_decision_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;

namespace pelvora {

class PageScaffold;
class PelveraButton;

// The staff queue of withdrawal requests: 8 a page with a status filter and a search; a pending
// request is approved with a proof image or rejected with a reason, each behind the device's
// confirmation, one decision at a time.
class WithdrawalRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/withdrawal-requests");
    enum class StatusFilter { all, pending, approved, rejected };

    explicit WithdrawalRequestsScreen(QWidget* parent = nullptr);
    ~WithdrawalRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    const QList<Json>& requests() const { return rows; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool canReview() const { return reviewer; }
    std::optional<QString> busyRequest() const { return busyId; }
    int page() const { return currentPage; }
    int total() const { return totalCount; }

    QCoro::Task<void> load(bool preserveContent = false);
    void editSearch(const QString& text);
    void submitSearch();
    void chooseFilter(StatusFilter filter);
    void choosePage(int page);
    void setFiltersShown(bool shown);
    QCoro::Task<void> approve(QString id);
    QCoro::Task<void> reject(QString id);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> decide(QString id, bool approving);
    void reload(bool preserveContent);
    void rebuild();
    QWidget* buildList();
    QWidget* buildTile(const Json& request, QWidget* parent);

    QList<Json> rows;
    bool loading = true;
    bool refreshing = false;
    bool reviewer = false;
    bool filtersShown = false;
    std::optional<QString> busyId;
    StatusFilter filter = StatusFilter::all;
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
