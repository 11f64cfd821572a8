#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class DebouncedSearch;
class PageScaffold;

// What the staff queues of money requests share: pages of requests loaded behind a permission, a
// search with its debounce, a filter panel, the summary, the tiles and the pager, one decision at a
// time. Each queue says how it asks the service, what it filters and how a tile looks.
class ReviewQueueScreen : public QWidget {
    Q_OBJECT

public:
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

    // A filter changed: back to the first page, keeping the rows shown while it loads.
    void refilter();
    void reload(bool preserveContent);
    void rebuild();
    void changeEvent(QEvent* event) override;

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
    QWidget* buildList();

    int loadSequence = 0;
    DebouncedSearch* search = nullptr;
    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    QToolButton* filterButton = nullptr;
};

} // namespace pelvora
