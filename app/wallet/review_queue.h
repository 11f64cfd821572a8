#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/wallet/review_decision_page.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class DebouncedSearch;
class PageRedraw;
class PageScaffold;
class PelveraButton;

// What the staff queues of money requests share: pages of requests loaded behind a permission, a
// search with its debounce, a filter panel, the summary, the tiles and the pager, one decision at a
// time. Each queue says how it asks the service, what it filters and how a tile looks.
class ReviewQueueScreen : public QWidget {
    Q_OBJECT

public:
    // The status filter of both queues.
    enum class StatusFilter { all, pending, approved, rejected };

    const QList<Json>& requests() const { return rows; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool canReview() const { return reviewer; }
    std::optional<QString> busyRequest() const { return busyId; }
    int page() const { return currentPage; }
    int total() const { return totalCount; }

    // Overtaken loads are dropped; a page past the last reloads the last.
    QCoro::Task<void> load(bool preserveContent = false);
    void editSearch(const QString& text);
    void submitSearch();
    void choosePage(int page);
    void setFiltersShown(bool shown);
    // A decision on a pending request, one at a time: the request is busy until it is done.
    QCoro::Task<void> approve(QString id);
    QCoro::Task<void> reject(QString id);

protected:
    ReviewQueueScreen(const QString& objectName, QWidget* parent);
    // Ends the derived constructor: draws the page and starts the first load.
    void start();

    // The service's answer for a page and the trimmed search, or none when this user may not
    // review; a failure throws.
    virtual QCoro::Task<std::optional<Json>> fetchPage(int page, QString query) = 0;
    virtual QString title() const = 0;
    virtual QString loadFailureTitle() const = 0;
    // The notice for a user who may not review, and the one for an empty page.
    virtual QString unavailableText() const = 0;
    virtual QWidget* emptyView(QWidget* parent) = 0;
    // The three labels of the summary and the tools in its title row.
    virtual QStringList overviewLabels() const = 0;
    virtual QList<QWidget*> overviewTools(QWidget* parent);
    virtual QString searchHint() const = 0;
    // The filter chips under the search field.
    virtual void addFilters(QVBoxLayout* panel, QWidget* parent) = 0;
    virtual QWidget* buildTile(const Json& request, QWidget* parent) = 0;
    // The decision on the request, already marked busy.
    virtual QCoro::Task<void> decide(QString id, bool approving) = 0;

    // A filter changed: back to the first page, keeping the rows shown while it loads.
    void refilter();
    void reload(bool preserveContent);
    // Draws the page at once: from a load or a deferred handler, never from a signal of a widget of
    // the page (the debug build checks); from such a signal, `requestRebuild()` draws it after.
    void rebuild();
    void requestRebuild();
    void changeEvent(QEvent* event) override;

    // The status the service is asked for; none for all.
    static std::optional<QString> statusQuery(StatusFilter filter);
    // A row of filter chips, `current` the chosen one; a chip chooses its index once its tap has
    // ended, since the choice draws the chips again.
    void addChipRow(QVBoxLayout* panel, const QStringList& labels, int current, std::function<void(int)> choose,
                    QWidget* parent);

    // ---- A decision on the busy request ----
    // The decision page; none when it was left without one, and the request is no longer busy.
    QCoro::Task<std::optional<ReviewDecisionResult>> askDecision(ReviewDecisionLook look);
    // The device's confirmation (a one-time code may stand in); none when refused, and the request is
    // no longer busy.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> confirmDecision();
    // The request is no longer busy and the failure is shown under `title`.
    QCoro::Task<void> failBusyRequest(std::exception_ptr failure, QString title);

    // ---- A request tile ----
    // The colour of the avatar: pending amber, approved green, any other status red.
    static QColor statusColor(const QString& status);
    // The badge of the status (approved, rejected, else pending: `badgeLabels` in that order, green,
    // red, amber) with the date at the other end.
    static QHBoxLayout* statusRow(const QString& status, const QStringList& badgeLabels, const QString& date,
                                  QWidget* parent);
    // Approve and Reject side by side at the end of a pending request's tile; while the request is
    // busy they do nothing.
    struct DecisionButtons {
        PelveraButton* approve;
        PelveraButton* reject;
    };
    static DecisionButtons addDecisionButtons(QVBoxLayout* column, const QString& approveLabel, const QString& rejectLabel,
                                              bool busy, std::function<void()> onApprove, std::function<void()> onReject,
                                              QWidget* parent);

    QList<Json> rows;
    bool loading = true;
    bool refreshing = false;
    bool reviewer = false;
    bool filtersShown = false;
    std::optional<QString> busyId;
    int currentPage = 1;
    int pageCount = 1;
    int totalCount = 0;

private:
    void draw();
    QWidget* buildList();
    QCoro::Task<void> startDecision(QString id, bool approving);

    int loadSequence = 0;
    DebouncedSearch* search = nullptr;
    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    PageRedraw* redraw = nullptr;
    QToolButton* filterButton = nullptr;
};

} // namespace pelvora
