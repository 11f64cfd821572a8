#pragma once

#include "app/api/api_service.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/made_rows.h"
#include "app/core/widgets/record_list.h"
#include "app/store/service/store_management_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class AppPermissions;
class PageRedraw;
class PageScaffold;
class ShownCatchUp;
class PelveraButton;
class PelveraSpinner;

namespace store_screen {
class StoreSearchField;
}

// The one screen through which a shop works on its store: six tabs over the signed-in user's
// snapshot, which it shows from the device first and then synchronises. It changes the store only
// through StoreManagementService, and keeps every snapshot redacted for the user's profits right.
class StoreManagementScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/store-management");
    static inline const QString refusalText = QStringLiteral("لا تملك صلاحية الدخول إلى إدارة المحل.");
    enum Tab { Dashboard, Inventory, Warehouses, Invoices, Accounts, Reports, TabCount };

    explicit StoreManagementScreen(QWidget* parent = nullptr);
    ~StoreManagementScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- State, for the tabs, the dialogs of later work and tests ----
    bool isLoading() const { return loading; }
    bool isSyncing() const { return syncing; }
    const Json& snapshot() const { return *shownSnapshot; }
    // The shown snapshot itself, for work that reads it after a wait or on a worker thread: it is
    // never changed, only replaced by the next one, so holding it copies nothing.
    std::shared_ptr<const Json> sharedSnapshot() const { return shownSnapshot; }
    const Json& pendingOperations() const { return pending; }
    const Json& publicOrders() const { return orders; }
    // The load's or the synchronisation's error, worded in the language shown.
    std::optional<QString> errorText() const;
    // The stored shop could not be opened (its key cannot be had now): the tabs say so, with a retry.
    bool isLocalDataUnavailable() const { return localUnavailable; }
    std::optional<QString> inventoryStockFilter() const { return stockFilter; }
    QString inventoryQuery() const { return inventorySearch; }
    int currentTab() const { return tab; }
    QString title() const;
    QString userId() const;
    AppPermissions permissions() const;
    PageScaffold* scaffold() const { return page; }
    bool isInvoiceDialogOpen() const { return invoiceDialogOpen; }
    void setInvoiceDialogOpen(bool open) { invoiceDialogOpen = open; }

    // ---- What the screen does ----
    QCoro::Task<void> load();
    // Dropped while a run of this screen is in progress.
    QCoro::Task<void> sync();
    // After a local change: shows the stored copy, then synchronises unless the caller does.
    QCoro::Task<void> showLocalThenSync(bool withSync = true);
    void selectTab(int index);
    // Shows the out-of-stock and low items on the inventory tab; nothing without alerts.
    void openStockAlerts(const QString& filter = QStringLiteral("all"));
    QCoro::Task<void> editPartyCreditLimit(Json party);
    QCoro::Task<void> transferStock();
    void focusCurrentSearch();
    // The last synchronisation as day/month/year hour:minute in local time; the stored text when
    // it is no time.
    static QString syncedAtLabel(const QString& syncedAt);

    // ---- Forms: each completes when its form has closed and, after a save, the reload has run ----
    QCoro::Task<void> addProductForm();
    QCoro::Task<void> editProduct(Json product);
    QCoro::Task<void> adjustProductStock(Json product);
    QCoro::Task<void> addWarehouseForm();
    QCoro::Task<void> addPartyForm();
    QCoro::Task<void> editStorefront();
    QCoro::Task<void> managePaymentMethods();
    QCoro::Task<void> updatePublicOrder(QString orderId, QString action);

    // ---- Pending operations ----
    // Completes when the page has closed and the synchronisation after it has finished.
    QCoro::Task<void> openPendingSyncScreen();
    QCoro::Task<void> deletePendingOperation(Json operation);
    QCoro::Task<void> clearPendingOperations();
    QCoro::Task<void> reloadLocalPending();
    // The scanned code, trimmed; none when nothing was read.
    QCoro::Task<std::optional<QString>> scanBarcode(QString hint, QString title);

    // ---- The entries of buttons and keys: each starts its form and returns at once ----
    void createInvoice(bool quickSale = false, const QString& initialType = QString());
    void addProduct();
    void addWarehouse();
    void addParty();
    // The spreadsheet entries: each starts its export, template or import and returns at once.
    void exportWorkspaceExcel();
    void importPartiesFile();
    void downloadAccountsTemplate();
    void importWarehousesFile();
    void exportProductsExcel();
    void importProductsFile();
    void downloadProductsTemplate();
    void importInvoicesFile();
    void downloadInvoiceTemplate();
    void restoreStoreWorkbook();

signals:
    void actionRequested(const QString& action);
    void syncFinished();
    // The shown snapshot was replaced (snapshotVersion() is renewed).
    void snapshotChanged();

protected:
    void showEvent(QShowEvent* event) override;
    // A tab whose layout follows its width is drawn again when the width crosses a step.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> runLoad();
    // The signed-in user's name as invoices and adjustments record it.
    QString actorName() const;
    QCoro::Task<Json> fetchPublicOrders();
    // Waits for a queued change; shows a refusal, else shows the stored copy and synchronises.
    QCoro::Task<void> queueThenSync(QCoro::Task<void> change);
    void handleConnectivity(bool online);
    void keep(Json storedSnapshot);
    void bindKeys();
    // Gives the screen the keyboard back when it went to no widget or to a page holding the
    // screen (a form, dialog or sheet of its own closed, the navigator showed the page), so
    // the shortcuts work without a click.
    void takeKeyboard();
    // Draws the tab at once (loads, deferred handlers); from a signal of a widget of the tab,
    // `redraw->request()` draws it after the signal.
    void rebuild();
    void refreshHeader();
    QWidget* tabContent();
    QWidget* unavailableView();
    // Shows what the store read: its snapshot and queue, or that they cannot be opened now.
    void showLocal(StoreManagementService::LocalView local);
    // The width the tabs are drawn in.
    int tabWidth() const;
    QWidget* dashboardView();
    QWidget* productsView();
    QList<ListColumn> productColumns() const;
    // The products' rows, with the counts of the out-of-stock and low ones.
    QList<ListRow> productRows(int* outCount, int* lowCount) const;
    QList<RowAction> productActions(const Json& product);
    // The products' rows from the shown snapshot, and the stock chips' counts.
    void fillProducts();
    // The chosen stock chip: its rule over the rows.
    void applyStockFilter();
    QWidget* stockAlertsPanel(const Json& alerts, QWidget* parent);
    // What the dashboard shows apart from its figures: the language, the rights, the layout, the
    // stock alerts, the storefront and the public orders.
    QString dashboardShape(const Json& alerts) const;
    // A change that leaves the dashboard's shape alone (a stock count, a sale) writes the new
    // figures into the tiles drawn, instead of drawing the whole tab again. False when the tab must
    // be drawn.
    bool refreshDashboardFigures();
    QWidget* storefrontCard(QWidget* parent);
    QWidget* publicOrdersPanel(QWidget* parent);
    QWidget* pendingSyncNotice(const QString& text, QWidget* parent);
    // The list of the pending page; `rerender` redraws the page after each of its actions.
    QWidget* pendingSyncPanel(std::function<void()> rerender, QWidget* parent);
    // The queue's operations as rows; a row's action deletes its operation.
    RecordList* pendingOperationsList(std::function<void()> rerender, QWidget* parent);
    // Runs one action of the pending page, then redraws it.
    QCoro::Task<void> pendingPageAction(QCoro::Task<void> action, std::function<void()> rerender);
    // A tab's search field over one of the screen's queries; every edit and the clear button call
    // `refill`, which draws only what follows the query, so the field stays the same widget.
    store_screen::StoreSearchField* searchField(const QString& name, const QString& label, const QString& hint,
                                                QString* query, void (StoreManagementScreen::*refill)(), QWidget* parent);
    // What the inventory and accounts tabs show for their search and filter: the list, or its
    // empty state. The list's rows stay; only its search changes.
    void fillInventoryResults();
    void fillAccountsResults();
    // The tab's list, or its empty state with `none` (no rows at all) or `noMatch` (none found).
    void showListOrEmpty(const QString& none, const QString& noMatch);
    // What a list tab's drawing follows apart from its rows: the tab, the language, the rights.
    QString listShape() const;
    // A change that leaves a list tab's shape alone gives the list its new rows (only those that
    // differ move) instead of drawing the tab again. False when the tab must be drawn.
    bool refreshListTab();
    // The shown list's rows from the shown snapshot.
    void fillList();
    QWidget* warehousesView();
    QList<ListRow> warehouseRows() const;
    int warehouseCount() const;
    QWidget* invoicesView();
    QWidget* partiesView();
    QWidget* reportsView();
    // The notices above the tab in the order shown: the object name of each one's text, and the text.
    QList<std::pair<QString, QString>> noticeTexts() const;
    QWidget* notices(const QList<std::pair<QString, QString>>& lines);
    // The header, the notices and the tab's action button are set again only where they differ
    // from what is drawn: a widget replaced or restyled lays out and repaints the whole screen.
    void refreshNotices();
    void refreshActionButton();
    struct TabAction {
        QString label;
        QString icon;
        std::function<void()> action;
    };
    TabAction tabAction();

    ApiService api;
    StoreManagementService store;
    std::optional<Json> user;
    std::shared_ptr<const Json> shownSnapshot = std::make_shared<const Json>(Json::object());
    Json orders = Json::array();
    Json pending = Json::array();
    bool loading = true;
    bool syncing = false;
    bool localUnavailable = false;
    bool invoiceDialogOpen = false;
    // A redraw asked for while the screen was hidden under the invoice dialog, made when it shows.
    bool redrawWhenShown = false;
    int dashboardLayout = 0; // what of the dashboard's layout its last drawing followed
    std::optional<QString> stockFilter;
    // Kept as it came and worded when shown; the refusal is the screen's own fixed text.
    std::optional<ErrorValue> error;
    bool refused = false;
    QString inventorySearch;
    QString accountsSearch;
    int tab = Dashboard;
    std::optional<bool> publicOrdersExpanded; // none: open while an order awaits confirmation
    bool pendingPanelExpanded = true;
    // The pending page's list, kept while the page is open and drawn again around it.
    QPointer<RecordList> pendingList;
    MadeRows pendingRowsMade;
    QString pendingRowsLanguage;

    PageScaffold* page = nullptr;
    PageRedraw* redraw = nullptr;
    ShownCatchUp* connectivityCatchUp = nullptr;
    QStackedWidget* stack = nullptr;
    QToolButton* syncButton = nullptr;
    PelveraSpinner* syncSpinner = nullptr;
    QWidget* tabRow = nullptr;
    QList<QToolButton*> tabButtons;
    QVBoxLayout* column = nullptr;
    QWidget* noticeBox = nullptr;
    QWidget* content = nullptr;
    QWidget* actionBox = nullptr;
    QPointer<store_screen::StoreSearchField> inventoryField;
    QPointer<store_screen::StoreSearchField> accountsField;
    // The list of the tab drawn, its empty state, and what its drawing followed.
    QPointer<RecordList> shownList;
    QPointer<QLabel> shownEmpty;
    QList<QPointer<QToolButton>> stockChips;
    // The stock filter the shown list's rule follows (none: no rule set yet).
    std::optional<std::optional<QString>> ruleApplied;
    struct ListDrawn {
        QPointer<QWidget> content;
        QString shape;
    };
    ListDrawn listDrawn;
    struct DashboardDrawn {
        QPointer<QWidget> content;
        QString shape;
        QList<std::pair<const char*, QPointer<QLabel>>> amounts; // the summary key of each tile's figure
    };
    DashboardDrawn dashboardDrawn;
    // What the header, the notices and the action button were last drawn from.
    QString headerDrawn;
    QString noticesDrawn;
    std::optional<QString> actionDrawn;

public:
    // ---- For the invoice dialog and the invoices tab ----
    const std::optional<Json>& signedInUser() const { return user; }
    // Renewed by every change of the shown snapshot, so that what is worked out from it can be kept
    // exactly as long as it holds.
    std::uint64_t snapshotVersion() const { return shownVersion; }
    ApiService apiClient() const { return api; }
    // A staff sale the service confirmed: its snapshot (kept redacted) and queue in one redraw.
    void showSynchronised(Json storedSnapshot, const Json& queue)
    {
        keep(std::move(storedSnapshot));
        pending = queue;
        rebuild();
    }

private:
    std::uint64_t shownVersion = 0;
};

} // namespace pelvora
