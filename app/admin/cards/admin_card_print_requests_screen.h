#pragma once

#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace pelvora {

class ApiService;
class ClockTimer;
class PelveraButton;

// The staff's queue of card print requests (route "/admin-card-print-requests"): a page of 8
// requests at a time, filtered by status and by a search that runs 550 ms after the last
// keystroke; approve, reject, complete, set any status; print the request's cards or save them as
// a PDF in the merchant's design; create a request on a user's behalf.
class AdminCardPrintRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-card-print-requests");
    static constexpr int searchDelayMs = 550;

    enum class Face { CheckingAccess, NoAccess, List };

    explicit AdminCardPrintRequestsScreen(QWidget* parent = nullptr);
    ~AdminCardPrintRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    const QList<Json>& requests() const { return list; }
    int page() const { return pageValue; }
    int lastPage() const { return lastPageValue; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool isCreating() const { return creating; }
    std::optional<QString> busyRequestId() const { return busyId; }
    QString statusFilter() const { return filter; }
    QLineEdit* searchField() const { return search; }
    // The key the next identical staff-created request goes out with; none after a success.
    std::optional<QString> idempotencyKey() const { return requestKey; }

    QCoro::Task<void> load(bool preserveContent = false);
    void submitSearch(bool force = false);
    void setStatusFilter(const QString& status);
    void goToPage(int page);
    void toggleFilters();
    QCoro::Task<void> handleAction(Json request, QString action);
    QCoro::Task<void> overrideStatus(Json request);
    QCoro::Task<void> exportRequestPdf(Json request);
    QCoro::Task<void> printRequestCards(Json request);
    QCoro::Task<void> createRequest();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Output { Print, Save };
    QCoro::Task<void> outputCards(Json request, Output output);
    void rebuild();
    void buildFrame();
    void refreshBody();
    void placeCreateButton();
    QWidget* buildFilters();
    QWidget* buildRequestCard(const Json& request);
    QString key(const char* name) const;

    std::shared_ptr<ApiService> api;
    QList<Json> list;
    bool loading = true;
    bool checkingAccess = true;
    bool hasAccess = false;
    bool refreshing = false;
    bool filtersShown = false;
    bool creating = false;
    bool started = false;
    QString filter = QStringLiteral("all");
    int pageValue = 1;
    int lastPageValue = 1;
    int loadGeneration = 0;
    QString lastSubmittedSearch;
    std::optional<QString> busyId;
    std::optional<QString> lastFingerprint;
    std::optional<QString> requestKey;

    ClockTimer* debounce = nullptr;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    std::optional<Face> shownFace;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<QWidget> body;
    QPointer<QLineEdit> search;
    QPointer<QToolButton> filterButton;
    QPointer<PelveraButton> createButton;
};

} // namespace pelvora
