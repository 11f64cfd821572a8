#pragma once

#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/core/widgets/record_list.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "app/external_transfers/external_transfer_rows.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;
class PelveraButton;
class PelveraCard;

// The merchant's ledger of transfers made outside the wallet: lists them with filters and a name
// search, shows delivery statistics, and lets permitted users add, edit, delete, review and re-date
// them; offers a period report and a workbook of the visible rows. New transfers always pass
// through the device queue, which is listed first; when the list cannot be fetched and the service
// is unreachable, the last stored list for the same filters stands in. Polls silently every 15 s.
class ExternalTransferFollowupsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/external-transfers");
    static constexpr std::chrono::milliseconds pollInterval{15000};
    static constexpr std::chrono::milliseconds searchDelay{450};

    explicit ExternalTransferFollowupsScreen(QWidget* parent = nullptr);
    ~ExternalTransferFollowupsScreen() override;

    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows, for tests ----
    bool isLoading() const { return loading; }
    bool isLoadInFlight() const { return loadInFlight; }
    int completedLoads() const { return loadsDone; }
    const QList<Json>& rows() const { return *shownRows; }
    QList<Json> visibleRows() const;
    const QList<Json>& employees() const { return employeeList; }
    bool canCreate() const { return allowCreate; }
    bool canManage() const { return allowManage; }
    bool canReview() const { return allowReview; }
    const external_transfers::Filters& filters() const { return filter; }
    RecordList* transferList() const { return list; }

    // ---- What the user does ----
    QCoro::Task<void> load(bool silent = false);
    void setSearchText(const QString& text);
    void setStatusFilter(const QString& status);
    void setEmployeeFilter(const QString& employee);
    void setDates(std::optional<QDate> from, std::optional<QDate> to);
    QCoro::Task<void> pickDate(bool from);
    QCoro::Task<void> addTransfer();
    QCoro::Task<void> editTransfer(Json row);
    QCoro::Task<void> deleteTransfer(Json row);
    QCoro::Task<void> setReview(Json row, QString status);
    QCoro::Task<void> changeTime(Json row);
    QCoro::Task<void> showReport(QString period);
    QCoro::Task<void> exportWorkbook();
    QCoro::Task<void> showAppNotificationSettings();

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> runLoad(bool silent);
    QCoro::Task<void> importCapturedNotifications(QString accountId, QString workspaceId);
    QCoro::Task<QString> accountIdForAction();
    QCoro::Task<void> showFailure(std::exception_ptr error, QString title);
    QCoro::Task<void> updateAndReload(QString id, Json body, QString failureTitle);
    Json emptyReply() const;
    // What a reply shows, made on a worker: the records (the queued ones first, then the reply's
    // own, moved out of it), the rest of the reply, their rows, the delivery figures counted over
    // them, and whether a status differs from the rows `before`.
    struct MadeList {
        std::shared_ptr<const QList<Json>> records;
        ExternalTransferOfflineService::SplitReply reply;
        QList<ListRow> rows;
        external_transfers::DeliveryStats counted;
        bool statusChanged = false;
    };
    // What was on show when the answer was asked for: a record that comes back as it was keeps
    // its row, made with the same rights.
    struct Shown {
        std::shared_ptr<const QList<Json>> records;
        QList<ListRow> rows;
        external_transfers::Rights rights;
    };
    static MadeList madeList(Json reply, const QList<Json>& queued, Shown before);
    // Shows what was made; the rows shown before, which the list no longer refers to.
    std::shared_ptr<const QList<Json>> apply(MadeList made);
    void reloadAfterFilter();
    void onNameSearchChanged(const QString& text);

    void buildFrame();
    QWidget* buildStats(QWidget* parent);
    void refreshHeader();
    void refreshEmployees();
    void showRows(const external_transfers::DeliveryStats& figures, QList<ListRow> rows);
    void showEmptyState();
    QList<RowAction> actionsOf(const ListRow& row);
    external_transfers::Rights rights() const { return {allowManage, allowReview}; }
    void detach(QCoro::Task<void> task);

    std::shared_ptr<ApiService> api;
    ExternalTransferOfflineService store;
    external_transfers::Filters filter;
    // Never changed once made: the list's rows refer to its records.
    std::shared_ptr<const QList<Json>> shownRows = std::make_shared<const QList<Json>>();
    QList<Json> employeeList;
    bool loading = true;
    bool allowCreate = false;
    bool allowManage = false;
    bool allowReview = false;
    bool subUser = false;
    bool filtersVisible = false;
    bool loadedOnce = false;
    bool loadInFlight = false;
    bool reloadRequested = false;
    bool started = false;
    int loadsDone = 0;
    std::optional<QString> accountId;
    ClockTimer poll;
    ClockTimer searchTimer;

    PageScaffold* page = nullptr;
    QStackedWidget* stack = nullptr;
    QToolButton* filterToggle = nullptr;
    QToolButton* settingsButton = nullptr;
    PelveraButton* addButton = nullptr;
    PelveraButton* exportButton = nullptr;
    QWidget* filterBar = nullptr;
    QLineEdit* searchField = nullptr;
    QPushButton* fromButton = nullptr;
    QPushButton* toButton = nullptr;
    QPushButton* clearDatesButton = nullptr;
    QComboBox* statusBox = nullptr;
    QComboBox* employeeBox = nullptr;
    QList<Json> employeesShown;
    QBoxLayout* statsLayout = nullptr;
    QLabel* arrivedFigure = nullptr;
    QLabel* outstandingFigure = nullptr;
    PelveraCard* emptyCard = nullptr;
    QLabel* emptyText = nullptr;
    RecordList* list = nullptr;
};

} // namespace pelvora
