#pragma once

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/made_rows.h"
#include "app/core/widgets/shown_catch_up.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class PageScaffold;
class RecordList;
struct TextStyle;

// The repair shop's orders: a dashboard of the latest orders, the full (filtered) list and the
// reports, fed by the service and by the local store when the service cannot be reached. Every
// change is a store operation, applied locally at once and synchronised with the store's queue;
// while maintenance work waits and the device is online, a load runs 20 s after the previous one.
class MaintenanceManagementScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/maintenance-management");
    static constexpr std::chrono::milliseconds syncRetryDelay{20000};

    explicit MaintenanceManagementScreen(QWidget* parent = nullptr);
    ~MaintenanceManagementScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- state, for tests ----
    const Json& snapshot() const { return shown; }
    bool isLoading() const { return loading; }
    bool isOffline() const { return offline; }
    int pendingCount() const { return pending; }
    std::optional<QString> errorText() const;
    // Offline, the shop stored on this device could not be opened (its key cannot be had now):
    // the error view says so, with a retry, rather than showing no orders.
    bool isLocalDataUnavailable() const { return localUnavailable; }
    // Online, the section fetched is on show but its local copy could not be stored (a full disk):
    // said above the tabs, since offline the device would still have the older copy.
    bool isLocalCopyUnsaved() const { return localCopyUnsaved; }
    std::optional<QString> syncErrorText() const { return words(syncError); }
    bool isSyncRetryArmed() const { return syncRetry.isActive(); }
    int completedLoads() const { return loadsDone; }
    // Every order of the section, a row each.
    RecordList* orderList() const { return orders; }

    // ---- what the user does ----
    QCoro::Task<void> start();
    QCoro::Task<void> load();
    void setStatusFilter(const QString& status);
    // Queues one action on the order (and part) and returns the message to show.
    QCoro::Task<QString> queueMaintenance(QString action, Json data, Json order, Json part);
    QCoro::Task<void> exportCsv();
    // The order's details as they were when it was chosen; completes when the sheet closes.
    QCoro::Task<void> details(Json order);
    // Queues the action, tells the outcome in a snack bar and reloads; never fails.
    QCoro::Task<void> act(QString action, Json data, Json order, Json part);
    QCoro::Task<void> removePart(Json order, Json part);
    // The intake dialog: receives a device into a new order; queues a create.
    QCoro::Task<void> newOrder();
    // The follow-up dialog: status, technician, diagnosis, notes and money; queues an update.
    QCoro::Task<void> editOrder(Json order);
    // The statuses the follow-up dialog offers, the current one first. Without any transitions
    // every status may follow; a map that lists nothing for the current status offers only it.
    static QStringList allowedNextStatuses(const Json& order, const Json& section);
    // The update the follow-up dialog sends; the money keys only where the section grants them.
    struct EditForm {
        QString status;
        std::optional<QString> technician;
        QString diagnosis, workNotes, location, laborPrice, otherCost, discount, paidAmount, note;
    };
    static Json updateData(const EditForm& form, const Json& section);
    // Takes a part out of a warehouse's stock into the order; queues add_part.
    QCoro::Task<void> addPart(Json order);
    // Makes the order's invoice: paid in full, in part or not at all, and by which method.
    QCoro::Task<void> finalize(Json order);
    // The finalize data for an invoice status ("paid", "partial", "unpaid"); the method counts only
    // when something is paid.
    static Json finalizeData(const QString& invoiceStatus, double total, const QString& amountText, const Json& method);
    // Records a call attempt on the order, then dials.
    QCoro::Task<void> call(QString phone, QString orderId);
    // The dialler link: "+" and the digits of the phone, never its raw text.
    static QString telLink(const QString& phone);

    // The pieces the order views share.
    static QString money(const Json* value, bool arabic);

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> runLoad();
    void scheduleSyncRetry();
    void handleConnectivity(bool online);
    bool canViewReports() const;
    bool canViewProfits() const;
    QString tr2(const char* arabic, const char* english) const;
    // A failure in the words of the language of the moment.
    static std::optional<QString> words(const std::optional<ErrorValue>& failure);
    // A label of the screen's own words, set again on a change of language.
    QLabel* ownLabel(LanguageTexts::Text text, const TextStyle& style, QWidget* parent);

    void buildFrame();
    void render();
    // The dashboard and the reports, drawn again where what they show changed.
    void drawTabPages();
    void retranslate();
    void renderHeader();
    QWidget* orderCard(const Json& order, QWidget* parent);
    // What the dashboard and the reports are drawn from, to tell when they must be drawn again.
    Json latestOrders() const;
    Json reportsInput() const;
    QWidget* dashboardView();
    QWidget* ordersView();
    void showOrders();
    // The words an order's row uses, put in the language of the moment on the main thread, so that
    // the rows themselves can be made on any thread.
    struct RowWords {
        QString language;
        bool arabic = true;
        QString location, technician;
    };
    static RowWords rowWords(const AppLocalizer& words);
    static ListRow orderRow(const Json& order, const RowWords& words);
    // Rows made beforehand, with the language they were made in.
    struct PreparedRows {
        QHash<QString, std::pair<const Json*, ListRow>> rows;
        QString language;
    };
    // The rows of every order of `section`, made on a worker when the list shows none yet (the
    // screen's first rows, thousands at once). Handed to `preparedRows` just before `section` is
    // moved, not copied, into what is shown: the next drawing takes those of the very records
    // they were made from.
    QCoro::Task<PreparedRows> prepareRows(const Json& section);
    QWidget* reportsView();
    QWidget* periodCard(LanguageTexts::Text title, const Json& period, QWidget* parent);
    QWidget* detailsContent(const Json& order, QDialog* sheet);
    void fillTechnicians(QComboBox* picker) const;
    QCoro::Task<void> openEmployees(QPointer<QComboBox> picker);

    std::shared_ptr<ApiService> api;
    Json shown = Json::object();
    bool loading = true;
    // Kept as they came and put into words when shown.
    std::optional<ErrorValue> error;
    std::optional<ErrorValue> syncError;
    QString statusFilter;
    std::optional<QString> userId;
    QString actorName;
    int pending = 0;
    bool offline = false;
    bool localUnavailable = false;
    bool localCopyUnsaved = false;
    bool showFilters = false;
    bool loadInFlight = false;
    bool started = false;
    int loadsDone = 0;
    // Set once a load has chosen what is shown: the device's saved copy, read meanwhile, is then
    // not drawn over it.
    bool loadShown = false;
    ClockTimer syncRetry;
    ShownCatchUp* connectivityCatchUp = nullptr;
    AppPermissions appPermissions;

    // The screen's own texts, set again in place on a change of language; the views drawn from the
    // section register theirs as they are drawn.
    LanguageTexts* texts = nullptr;
    PageScaffold* page = nullptr;
    QToolButton* filterToggle = nullptr;
    QToolButton* pendingChip = nullptr;
    QToolButton* exportButton = nullptr;
    QToolButton* refreshButton = nullptr;
    QWidget* header = nullptr;
    QVBoxLayout* chipsRow = nullptr;
    QLineEdit* search = nullptr;
    QStackedWidget* stack = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* errorLabel = nullptr;
    QLabel* copyNotice = nullptr;
    // The tabs' pages: the dashboard and the reports are drawn again with the section, the orders
    // are rows of one list whose changes move only the rows that differ.
    QWidget* dashboardPage = nullptr;
    QWidget* reportsPage = nullptr;
    std::optional<Json> dashboardDrawn;
    std::optional<Json> reportsDrawn;
    // A drawing of the pages out of view waits for the next turn; the turn that draws them.
    bool deferredDraw = false;
    bool drawingDeferred = false;
    RecordList* orders = nullptr;
    QLabel* noOrders = nullptr;
    MadeRows orderRows;
    QString rowsLanguage;
    PreparedRows preparedRows;
};

} // namespace pelvora
