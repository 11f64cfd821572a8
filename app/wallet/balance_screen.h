#pragma once

#include "app/core/error_message_service.h"

#include "app/base/json.h"
#include "app/platform/subscription.h"
#include "app/services/app_route_observer.h"
#include "app/wallet/wallet_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QToolButton;

namespace pelvora {

class PageRedraw;
class PageScaffold;
class PelveraSpinner;
class DialogCloseWatch;

// The wallet's own screen: the balance and the account facts that bear on money, the money actions
// the user may start, and the statement, 8 entries a page, under three tabs. It loads again
// whenever money may have moved: on a realtime balance event, whenever a page or dialog above it
// closes (its own error dialogs included, which is how a failed load is retried), after a transfer,
// staff top-up or withdrawal request, on F5, a filter or a page.
class BalanceScreen : public QWidget, public RouteAware {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/balance");
    enum Tab { summaryTab = 0, actionsTab = 1, statementTab = 2 };

    explicit BalanceScreen(QWidget* parent = nullptr);
    ~BalanceScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows ----
    const Json& user() const { return shownUser; }
    const Json& transactions() const { return entries; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    int page() const { return currentPage; }
    int lastPage() const { return pageCount; }
    BalanceAuditFilter filter() const { return auditFilter; }
    bool topupRequestsEnabled() const { return topupEnabled; }
    bool filtersVisible() const { return showFilters; }
    int tab() const { return currentTab; }
    PageScaffold* scaffold() const { return frame; }
    // Loads that have started, for tests that wait for the next one.
    int loadCount() const { return loadSequence; }

    // ---- What the user can do ----
    void setTab(int tab);
    void chooseFilter(BalanceAuditFilter filter);
    void choosePage(int page);
    void setFiltersVisible(bool visible);

    // Loads the workspace; never throws. An answer that a later load has overtaken is dropped.
    QCoro::Task<void> loadBalance();
    QCoro::Task<void> openTransferDialog();
    QCoro::Task<void> openTopUpDialog();
    QCoro::Task<void> openTopupRequestDialog();
    QCoro::Task<void> openWithdrawalDialog();

    // RouteAware
    void didPopNext() override;

signals:
    // After every redraw.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> showMessage(QString text, bool isError, std::optional<QString> operation = std::nullopt,
                                  std::optional<QString> title = std::nullopt);
    QCoro::Task<void> sendUserAmount(bool transfer);
    double effectiveFeePercent(std::string_view key) const;
    void reloadDetached();
    void onDialogClosed();
    bool isOnTop() const;

    void rebuild();
    QWidget* buildWorkspace();
    QWidget* buildDisabled();
    QWidget* buildTabs(QWidget* parent);
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildActions(QWidget* parent);
    QWidget* buildStatement(QWidget* parent);
    QWidget* buildLoadFailure(QWidget* parent);
    int contentWidth() const;

    Json shownUser = Json::object();
    Json summary = Json::object();
    Json entries = Json::array();
    bool loading = true;
    bool refreshing = false;
    BalanceAuditFilter auditFilter = BalanceAuditFilter::all;
    int currentPage = 1;
    int pageCount = 1;
    bool topupEnabled = true;
    bool showFilters = false;
    int currentTab = actionsTab;
    int loadSequence = 0;
    // The last load's failure while loads fail in a row: the first is told in a dialog, from the
    // second on the page shows it with a retry (closing the dialog reloads, and a dialog after each
    // failed reload would hold the user on the page).
    std::optional<ErrorValue> loadFailure;
    int failedLoadsInRow = 0;
    int widthBand = -1;
    bool subscribedToRouteObserver = false;

    platform::Subscription balanceSubscription;
    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    PageRedraw* redraw = nullptr;
    PelveraSpinner* spinner = nullptr;
    QToolButton* filterToggle = nullptr;
    DialogCloseWatch* dialogWatch = nullptr;
};

} // namespace pelvora
