/*
 * Runs the shop's management screen: it loads the shop stored on the device, synchronises it and
 * draws one tab at a time. A stored or synchronised snapshot passes through keep, which redacts it
 * for the user's rights, and the tabs read that shared copy. State changes are followed by
 * rebuild, which refreshes the header and notices and then either updates the tab in place or
 * replaces its content. The user must be known before a snapshot is kept, because the redaction
 * depends on it. The screen may be destroyed while a coroutine waits, so its members are touched
 * again only after a LiveGuard check.
 */
#include "app/store/backoffice/store_management_screen.h"

#include "app/auth/app_permissions.h"
#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/shown_catch_up.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/invoice_dialog.h"
#include "app/store/backoffice/invoice_tab.h"
#include "app/store/backoffice/store_accounts.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_privacy.h"
#include "app/store/backoffice/store_record_table.h"
#include "app/store/backoffice/store_reports.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/invoice_entry_picker.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/backoffice/invoice_import.h"
#include "app/store/backoffice/party_import.h"
#include "app/store/backoffice/product_import.h"
#include "app/store/backoffice/store_restore.h"
#include "app/store/backoffice/store_spreadsheet_actions.h"
#include "app/store/backoffice/warehouse_import.h"

#include <QApplication>
#include <QResizeEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace pelvora {

using namespace store_screen;

namespace {

// The public orders of the seller, or `kept` when they cannot be fetched: a failure there is not
// the synchronisation's.
QCoro::Task<Json> ordersOrKept(QCoro::Task<Json> fetch, Json kept)
{
    try {
        co_return co_await std::move(fetch);
    } catch (...) {
        co_return kept;
    }
}

// An empty list as a task of the same type as ordersOrKept, so that sync can await either one in
// the same way.
QCoro::Task<Json> noOrders() { co_return Json::array(); }

QLabel* line(const QString& text, const TextStyle& style, QWidget* parent) { return textLine(text, style, parent); }

// The state of an open transfer form. It is held by shared_ptr because the form's body, its submit
// check, the item picker and the waiting coroutine all use it, and none of them is certain to be
// the last. The quantity stays as typed text until the form is saved.
struct TransferDraft {
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<Json> item;
    QString quantity = QStringLiteral("1");
};

// The transfer's item from the picker; its add button opens the new-item form over the transfer,
// which shows again, its item unchanged, when that form closes.
QCoro::Task<void> pickTransferItem(QPointer<StoreManagementScreen> screen, std::shared_ptr<TransferDraft> draft, Json products,
                                   AppLocalizer texts, std::function<void()> rebuild)
{
    if (!screen)
        co_return;
    // Looks at the screen again when it is pressed, since the picker may still be open after the
    // screen has gone.
    const std::function<void()> add = [screen] {
        if (screen)
            screen->addProduct();
    };
    store_invoice::EntryPickerSetup setup;
    setup.addLabel = texts.text(QStringLiteral("إضافة صنف جديد"), QStringLiteral("Add new item"));
    setup.hint = texts.text(QStringLiteral("ابحث باسم الصنف"), QStringLiteral("Search item"));
    setup.title = texts.text(QStringLiteral("اختيار الصنف"), QStringLiteral("Choose item"));
    setup.entries = std::move(products);
    setup.addAction = add;
    // Waits until the picker is done. Without a choice the draft keeps the item it had, and the
    // form is not redrawn.
    const std::optional<Json> chosen = co_await store_invoice::pickStoreEntry(QPointer<QWidget>(screen.data()), std::move(setup));
    if (chosen) {
        draft->item = *chosen;
        // Redraws the transfer form, whose item button takes its caption from the draft.
        rebuild();
    }
}

} // namespace

// Builds the fixed frame once: the header button, the loading page, the tab row, and the boxes for
// notices, content and the action button. Later drawings replace what is inside this frame and not
// the frame itself. The signals are connected before the first drawing, and loading starts from
// the event loop.
StoreManagementScreen::StoreManagementScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storeManagementScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);

    syncButton = new QToolButton;
    syncButton->setObjectName(QStringLiteral("storeSyncButton"));
    syncButton->setIcon(icons().icon("sync"_icon, AppTheme::ink));
    syncButton->setIconSize(QSize(22, 22));
    syncButton->setAutoRaise(true);
    syncButton->setFixedSize(44, 44);
    syncButton->setCursor(Qt::PointingHandCursor);
    // The spinner lies inside the button. refreshHeader takes the icon away while it shows the
    // spinner, so the two are not drawn over each other.
    auto* ringBox = new QHBoxLayout(syncButton);
    ringBox->setContentsMargins(12, 12, 12, 12);
    syncSpinner = new PelveraSpinner(20, 2, syncButton);
    syncSpinner->hide();
    ringBox->addWidget(syncSpinner);
    connect(syncButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(sync()); });
    page->addPageAction(syncButton);

    // Page 0 is the loading page, and page 1, added further down, is the column with the tabs.
    // rebuild chooses between them by these indices.
    stack = new QStackedWidget;
    stack->addWidget(new PelveraPageLoadingContent);
    auto* main = new QWidget;
    column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tabs wrap onto a second line where the width runs out, each caption whole: a row that
    // scrolled sideways hid the last tabs behind the pane's edge.
    tabRow = new QWidget;
    auto* tabs = new FlowLayout(tabRow, 6, 6);
    tabs->setContentsMargins(0, 0, 0, 8);
    // The buttons are appended in index order, and refreshHeader relies on tabButtons[index] being
    // the button of that tab.
    for (int index = 0; index < TabCount; ++index) {
        auto* button = new QToolButton(tabRow);
        button->setObjectName(QStringLiteral("storeTab%1").arg(index));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        connect(button, &QToolButton::clicked, this, [this, index] { selectTab(index); });
        tabs->addWidget(button);
        tabButtons.append(button);
    }
    column->addWidget(tabRow);
    noticeBox = new QWidget;
    new QVBoxLayout(noticeBox);
    noticeBox->layout()->setContentsMargins(0, 0, 0, 0);
    noticeBox->layout()->setSpacing(6);
    column->addWidget(noticeBox);
    column->addSpacing(8);
    // An empty placeholder that gives the layout a slot. rebuild swaps the first real tab into it.
    content = new QWidget;
    column->addWidget(content, 1);
    actionBox = new QWidget;
    new QHBoxLayout(actionBox);
    actionBox->layout()->setContentsMargins(0, 8, 0, 0);
    column->addWidget(actionBox);
    // Watches the size of the tab column, which eventFilter needs for the dashboard's layout.
    main->installEventFilter(this);
    stack->addWidget(new ResponsiveScaffoldContainer(main, 1200, QMargins(16, 16, 16, 16), false));
    page->setBody(stack);

    // A covered page sends its queue once it is shown again.
    connectivityCatchUp = new ShownCatchUp(this, [this] {
        // The connection and the queue are looked at when the catch-up runs and not when it was
        // asked for: by then the connection may be lost again or the queue already sent.
        if (ConnectivityService::instance().isOnline() && !pending.empty())
            ErrorHooks::detach(sync());
    });
    connect(&ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this,
            &StoreManagementScreen::handleConnectivity);
    bindKeys();
    // Looked at once the change is over: a closing dialog hands the window back in several steps.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Acts in two cases: nothing has the focus, or a widget that contains the screen has it.
        // Focus on a widget inside the screen or beside it is left alone.
        if (isVisible() && (!now || (now != this && now->isAncestorOf(this))))
            QTimer::singleShot(0, this, &StoreManagementScreen::takeKeyboard);
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (isVisible())
            QTimer::singleShot(0, this, &StoreManagementScreen::takeKeyboard);
    });
    redraw = new PageRedraw(this, [this] { rebuild(); });
    redraw->now();
    // Started at once, as the screen comes into being; it shows its result once it is visible.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

// The connectivity service outlives the screen. QObject would drop the connection by itself, but
// only after this class's members are destroyed, so it is cut here while they still exist.
StoreManagementScreen::~StoreManagementScreen()
{
    disconnect(&ConnectivityService::instance(), nullptr, this, nullptr);
}

QWidget* StoreManagementScreen::create(const QVariantMap&) { return new StoreManagementScreen; }

void StoreManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Makes up for the drawing that rebuild skipped while the invoice dialog covered the screen.
    if (redrawWhenShown)
        rebuild();
    // Takes the focus only if nothing inside the screen has it, so a search field in use is not
    // interrupted.
    if (QWidget* focused = QApplication::focusWidget(); !focused || !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // The navigator focuses the page that holds the screen after showing it; take it back then.
    QTimer::singleShot(0, this, &StoreManagementScreen::takeKeyboard);
}

// Brings the keyboard back to the screen. The shortcuts from bindKeys work only while the focus is
// on the screen or inside it, so without this they would go dead once a dialog closes. It is
// called through a zero timer and therefore looks at the state anew.
void StoreManagementScreen::takeKeyboard()
{
    // While a dialog or a popup is open, or another window is active, the keyboard belongs there.
    if (!isVisible() || !isActiveWindow() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // Focus in the screen, or elsewhere in the window (the sidebar's search, say), stays where it is.
    QWidget* now = QApplication::focusWidget();
    // Past this line either nothing has the focus or a parent of the screen has it.
    if (now && (now == this || isAncestorOf(now) || !now->isAncestorOf(this)))
        return;
    setFocus(Qt::OtherFocusReason);
}

// Only watches: the event goes on to its receiver as usual, because the base class gives the
// return value.
bool StoreManagementScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The tab column's own size: the tab beside it has not been laid out yet when it changes.
    if (column && watched == column->parentWidget() && event->type() == QEvent::Resize) {
        // Taken from the event, which carries the new size. A redraw is requested only when the
        // layout key for this width differs from the one in dashboardLayout, so dragging the
        // window edge does not redraw the dashboard at every step.
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        // The lists choose between their table and their cards themselves.
        if (tab == Dashboard && dashboardLayoutKey(width) != dashboardLayout)
            redraw->request();
    }
    return QWidget::eventFilter(watched, event);
}

// Gives 0 while the column has not been built.
int StoreManagementScreen::tabWidth() const { return column && column->parentWidget() ? column->parentWidget()->width() : 0; }

// ---- Derived values ----

QString StoreManagementScreen::syncedAtLabel(const QString& text)
{
    // Text that cannot be read as a time is shown as it is. Otherwise the time is turned into the
    // device's zone: 21:30 UTC reads 00:30 of the next day at UTC+3.
    const std::optional<DateTime> at = parseIso(text);
    if (!at)
        return text;
    return toQDateTime(*at).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Empty until a user is known, and sync returns at once on an empty id.
QString StoreManagementScreen::userId() const { return user ? textOf(*user, "id") : QString(); }

// Derived from the user on each call and not stored, so a new user's rights hold from the next
// drawing on.
AppPermissions StoreManagementScreen::permissions() const { return AppPermissions::fromUser(user); }

QString StoreManagementScreen::title() const
{
    const Json* workspace = json::find(snapshot(), "workspace");
    // The shop's name needs a workspace object with a name in it; otherwise the general title
    // below is used.
    if (workspace && workspace->is_object() && json::hasValue(json::find(*workspace, "name")))
        return textOf(*workspace, "name");
    return AppLocalizer::of(this).text(QStringLiteral("إدارة المخزون"), QStringLiteral("Inventory management"));
}

// Takes over one reading of the stored shop: whether it could be opened, its snapshot and its
// queue. It draws nothing itself, and its callers rebuild afterwards. The snapshot goes through
// keep, so the user must be set before.
void StoreManagementScreen::showLocal(StoreManagementService::LocalView local)
{
    localUnavailable = local.unavailable;
    keep(std::move(local.snapshot));
    pending = std::move(local.queue);
}

void StoreManagementScreen::keep(Json storedSnapshot)
{
    // The shop shown until now is freed on a worker thread (unless an export still reads it):
    // freeing a large shop holds the window longer than reading it.
    destroyOnWorkerThread(std::exchange(
        shownSnapshot, std::make_shared<const Json>(StoreManagementPrivacy::redactSnapshotForStaff(
                           std::move(storedSnapshot), permissions().canViewStoreProfits()))));
    // Raised before the signal, so a receiver of snapshotChanged already finds the new snapshot
    // and the new version.
    ++shownVersion;
    emit snapshotChanged();
}

// ---- Loading and synchronisation ----

std::optional<QString> StoreManagementScreen::errorText() const
{
    // A refusal goes before an error. The error is kept in raw form and is put into words for the
    // user only here.
    if (refused)
        return refusalText;
    return error ? std::optional<QString>(ErrorMessageService::sanitize(*error)) : std::nullopt;
}

// Wraps runLoad so that a failure at any of its steps ends the loading state and shows as an
// error. It is used for the first start and by the retry button.
QCoro::Task<void> StoreManagementScreen::load()
{
    LiveGuard self(this);
    try {
        co_await runLoad();
    } catch (...) {
        const ErrorValue failure(std::current_exception());
        if (!self)
            co_return;
        // Without this the stack would stay on the loading page and the error would not be seen.
        loading = false;
        error = failure;
        rebuild();
    }
}

// Goes in order: the session's user, the right to enter, the stored shop, a first drawing, and
// then the synchronisation. The stored shop is on screen before the network is asked, so a slow
// connection does not hold it back.
QCoro::Task<void> StoreManagementScreen::runLoad()
{
    LiveGuard self(this);
    const std::optional<SessionUser> current = co_await SessionStore::currentUser();
    if (!self)
        co_return;
    // Made from the user just read, because the member is not set yet and permissions() would
    // still answer for the previous one.
    const AppPermissions rights = AppPermissions::fromUser(current);
    // A user without access ends here: no shop is read, and the refusal text is shown instead of
    // an error.
    if (!rights.canAccessStoreManagement()) {
        user = current;
        loading = false;
        refused = true;
        rebuild();
        co_return;
    }
    const QString id = current ? textOf(*current, "id") : QString();
    // A copy in the coroutine's own frame. The read can go on to its end even if the screen, and
    // its member with it, is destroyed during the wait.
    const StoreManagementService service = store;
    StoreManagementService::LocalView local = co_await service.getLocalView(id);
    if (!self)
        co_return;
    // Must come before showLocal, since keep redacts by the rights of this member. In the other
    // order the new snapshot would be redacted for the previous user.
    user = current;
    const bool unavailable = local.unavailable;
    // An empty shop that opened normally leaves the loading page up until sync brings the first
    // data. A shop that could not be opened ends the loading at once, so that its message can be
    // seen. Both values are read before local is moved away.
    loading = local.snapshot.empty() && !unavailable;
    showLocal(std::move(local));
    // Orders shown under an earlier user must not stay for one who may not manage the public
    // storefront.
    if (!rights.canManagePublicStorefront())
        orders = Json::array();
    error.reset();
    refused = false;
    rebuild();
    // Nothing can be synchronised before the stored shop can be opened again.
    if (unavailable)
        co_return;
    co_await sync();
}

QCoro::Task<Json> StoreManagementScreen::fetchPublicOrders()
{
    // A copy, so that the request does not depend on the screen while it waits.
    ApiService client = api;
    const Json reply = co_await client.getSellerPublicStoreOrders();
    Json list = Json::array();
    // A reply without an "orders" list gives an empty list and not a failure.
    const Json* found = json::find(reply, "orders");
    if (found && found->is_array())
        for (const Json& order : *found) {
            // One entry that is not an object fails the whole fetch. sync runs it through
            // ordersOrKept, so the orders shown before stay instead of a partial list.
            if (!order.is_object())
                throw std::runtime_error("public order is not an object");
            list.push_back(order);
        }
    co_return list;
}

// Sends what is queued and shows the result. On success the tab is drawn from the new snapshot; on
// failure the stored shop is read again and drawn together with the error. Either way syncing ends
// as false and syncFinished is emitted, as long as the screen still exists.
QCoro::Task<void> StoreManagementScreen::sync()
{
    const QString id = userId();
    // One run at a time. A call during a run returns at once and emits nothing. No wait lies
    // between this check and setting the flag, so two calls on the same thread cannot both pass.
    if (id.isEmpty() || syncing)
        co_return;
    LiveGuard self(this);
    syncing = true;
    error.reset();
    // The run's start changes only the header's spinner and the notices (the last error goes); the
    // tab is drawn once, with everything the run brings.
    refreshHeader();
    refreshNotices();
    const StoreManagementService service = store;
    std::optional<ErrorValue> failure;
    try {
        Json synced = co_await service.syncPending(api, id);
        if (!self)
            co_return;
        // A run that ended well clears the mark, and the next drawing shows the tabs again in
        // place of the message.
        localUnavailable = false;
        keep(std::move(synced));
        loading = false;
        // Both reads run at once; a failed fetch of the orders keeps the ones shown.
        QCoro::Task<Json> ordersRead =
            permissions().canManagePublicStorefront() ? ordersOrKept(fetchPublicOrders(), orders) : noOrders();
        QCoro::Task<Json> queueRead = service.getPendingOperations(id);
        const Json newOrders = co_await std::move(ordersRead);
        const Json newQueue = co_await std::move(queueRead);
        if (!self)
            co_return;
        // Set only after both reads are done, so that the one drawing below shows the orders and
        // the queue of the same run.
        orders = newOrders;
        pending = newQueue;
        // Must come before rebuild, or the header would be drawn with the spinner still turning.
        syncing = false;
        rebuild();
    } catch (...) {
        // Kept for later, because C++ does not allow co_await inside a catch block and the
        // recovery below has to wait for a read.
        failure = ErrorValue(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // The run may have changed the stored shop or its queue before it failed, so both are read
        // again. If that read fails as well, what is on screen stays.
        try {
            StoreManagementService::LocalView local = co_await service.getLocalView(id);
            if (!self)
                co_return;
            showLocal(std::move(local));
        } catch (...) {
            if (!self)
                co_return;
        }
        // Both flags are reset on this path too. If syncing stayed true, every later call would
        // return at the top.
        loading = false;
        syncing = false;
        // A shop that cannot be opened says so in place of the tabs; the run's error would repeat it.
        if (localUnavailable)
            error.reset();
        else
            error = failure;
        rebuild();
    }
    // Told after success and failure alike; the signal does not say which one it was.
    emit syncFinished();
}

// Shows the stored shop after a local change and then, if asked, synchronises it. The change is
// thus on screen before the network answers. An error from reading the stored shop goes on to the
// caller.
QCoro::Task<void> StoreManagementScreen::showLocalThenSync(bool withSync)
{
    LiveGuard self(this);
    // The id and the service are copied before the first wait, because the last lines need them
    // even when the screen has gone.
    const QString id = userId();
    const StoreManagementService service = store;
    StoreManagementService::LocalView local = co_await service.getLocalView(id);
    if (self) {
        showLocal(std::move(local));
        loading = false;
        rebuild();
    }
    if (!withSync)
        co_return;
    if (self) {
        co_await sync();
        co_return;
    }
    // The screen has gone: the service still synchronises, only the screen's updates are skipped.
    co_await service.syncPending(ApiService(), id);
}

void StoreManagementScreen::handleConnectivity(bool online)
{
    // Asked for through the catch-up and not run directly, so that a covered page waits until it
    // is shown again.
    if (online && !pending.empty())
        connectivityCatchUp->request();
    // Drawn on either change, since the offline notice comes and goes with the connection.
    rebuild();
}

// ---- Keys ----

void StoreManagementScreen::bindKeys()
{
    // The keys work while the focus is on the screen or one of its children, so another page in
    // the same window does not set them off. takeKeyboard keeps the focus where this needs it.
    const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // The conditions are read at the key press, so they follow the selected tab and the rights.
    for (const QKeyCombination keys : storeKeys())
        bind(QKeySequence(keys), [this, keys] {
            // The rules decide from the key, the rights and the tab together, so a key that is not
            // allowed at the moment arrives here as None.
            switch (storeKeyAction(keys, StoreRights::of(permissions()), tab)) {
            case StoreKeyAction::QuickSale:
                createInvoice(true);
                break;
            case StoreKeyAction::NewInvoice:
                createInvoice();
                break;
            case StoreKeyAction::Sync:
                ErrorHooks::detach(sync());
                break;
            case StoreKeyAction::SelectTab:
                // The number keys count from 1 and the tabs from 0: key 3 gives 2, the third tab.
                // selectTab ignores a result outside the range.
                selectTab(keys.key() - Qt::Key_1);
                break;
            case StoreKeyAction::AddProduct:
                addProduct();
                break;
            case StoreKeyAction::AddWarehouse:
                addWarehouse();
                break;
            case StoreKeyAction::AddParty:
                addParty();
                break;
            case StoreKeyAction::FocusSearch:
                focusCurrentSearch();
                break;
            case StoreKeyAction::None:
                break;
            }
        });
}

void StoreManagementScreen::selectTab(int index)
{
    // An index outside the tabs changes nothing. Selecting the tab already shown is allowed and
    // goes through rebuild as well.
    if (index < 0 || index >= TabCount)
        return;
    tab = index;
    rebuild();
}

// Does nothing on tabs other than inventory and accounts, or while the field is not there.
void StoreManagementScreen::focusCurrentSearch()
{
    if (tab == Inventory && inventoryField)
        inventoryField->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    else if (tab == Accounts && accountsField)
        accountsField->lineEdit()->setFocus(Qt::ShortcutFocusReason);
}

void StoreManagementScreen::openStockAlerts(const QString& filter)
{
    // With no alerts left the tab does not change, so the user is not sent to an empty list.
    if (stockAlerts(snapshot()).empty())
        return;
    stockFilter = filter;
    // An old search would hide some of the alerts. fillProducts copies the emptied text into a
    // field that is already there.
    inventorySearch.clear();
    tab = Inventory;
    rebuild();
}

// ---- Placeholders of later work ----

void StoreManagementScreen::createInvoice(bool quickSale, const QString& initialType)
{
    ErrorHooks::detach(store_invoice::createInvoice(this, quickSale, initialType));
}
// These handlers start a coroutine and return at once, since a button or a shortcut cannot wait
// for it. ErrorHooks::detach takes the task over.
void StoreManagementScreen::addProduct() { ErrorHooks::detach(addProductForm()); }
void StoreManagementScreen::addWarehouse() { ErrorHooks::detach(addWarehouseForm()); }
void StoreManagementScreen::addParty() { ErrorHooks::detach(addPartyForm()); }
void StoreManagementScreen::exportWorkspaceExcel() { ErrorHooks::detach(store_spreadsheet::exportWorkspace(this)); }
void StoreManagementScreen::importPartiesFile() { ErrorHooks::detach(store_import::importParties(this, store_import::ImportOptions())); }
void StoreManagementScreen::downloadAccountsTemplate() { ErrorHooks::detach(store_spreadsheet::downloadAccountsTemplate(this)); }
void StoreManagementScreen::importWarehousesFile() { ErrorHooks::detach(store_import::importWarehouses(this, store_import::ImportOptions())); }
void StoreManagementScreen::exportProductsExcel() { ErrorHooks::detach(store_spreadsheet::exportProducts(this)); }
void StoreManagementScreen::importProductsFile() { ErrorHooks::detach(store_import::importProducts(this, store_import::ImportOptions())); }
void StoreManagementScreen::downloadProductsTemplate() { ErrorHooks::detach(store_spreadsheet::downloadProductsTemplate(this)); }
void StoreManagementScreen::importInvoicesFile() { ErrorHooks::detach(invoice_import::importInvoicesFile(this)); }
void StoreManagementScreen::downloadInvoiceTemplate() { ErrorHooks::detach(invoice_import::downloadInvoiceTemplate(this)); }
void StoreManagementScreen::restoreStoreWorkbook() { ErrorHooks::detach(store_restore::restoreStoreWorkbook(this)); }

// ---- Building ----

void StoreManagementScreen::refreshHeader()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const QString shown = title();
    // The key holds everything the header is drawn from: the title, the running state, the tab and
    // the language. A new value shown in the header must be added here, or a change of it alone
    // would not be drawn.
    const QString drawn = QStringList{shown, QString::number(syncing), QString::number(tab), texts.isArabic() ? QStringLiteral("ar") : QStringLiteral("en")}.join(QLatin1Char('\n'));
    if (drawn == headerDrawn) {
        // A click on the selected tab unchecks its button; the tab stays selected.
        for (int index = 0; index < TabCount; ++index)
            tabButtons[index]->setChecked(index == tab);
        return;
    }
    headerDrawn = drawn;
    page->setTitle(shown);
    syncButton->setEnabled(!syncing);
    // The empty icon makes room for the spinner in the middle of the button.
    syncButton->setIcon(syncing ? QIcon() : icons().icon("sync"_icon, AppTheme::ink));
    const QString syncName = texts.text(QStringLiteral("مزامنة المتجر"), QStringLiteral("Sync the store"));
    syncButton->setToolTip(syncName);
    syncButton->setAccessibleName(syncName);
    syncSpinner->setVisible(syncing);
    // The order of this table is the order of the tab indices. A new tab needs its entry at the
    // same place as its index.
    static const struct {
        const char* arabic;
        const char* english;
        const char* icon;
    } titles[TabCount] = {{"الرئيسية", "Dashboard", "dashboard"}, {"المخزون", "Inventory", "inventory"},
                          {"المخازن", "Warehouses", "storefront"}, {"الفواتير", "Invoices", "receipt"},
                          {"الحسابات", "Accounts", "groups"},      {"التقارير", "Reports", "analytics"}};
    for (int index = 0; index < TabCount; ++index) {
        QToolButton* button = tabButtons[index];
        const bool selected = index == tab;
        button->setText(texts.text(QString::fromUtf8(titles[index].arabic), QString::fromUtf8(titles[index].english)));
        button->setIcon(icons().icon(QString::fromLatin1(titles[index].icon), selected ? Qt::white : AppTheme::primaryTeal));
        button->setChecked(selected);
        button->setStyleSheet(selected ? QStringLiteral("QToolButton{background:#0F766E;color:white;border-radius:12px;padding:6px 14px;font-weight:700;}")
                                       : QStringLiteral("QToolButton{background:#F1F5F9;color:#0F172A;border-radius:12px;padding:6px 14px;}"));
    }
}

// Gives the notices to show as pairs of name and text, in the order they are drawn. The names
// serve twice: notices chooses the kind of widget by them, and refreshNotices looks for the labels
// under them.
QList<std::pair<QString, QString>> StoreManagementScreen::noticeTexts() const
{
    const AppLocalizer texts = AppLocalizer::of(this);
    QList<std::pair<QString, QString>> lines;
    if (const std::optional<QString> shown = errorText())
        lines.append({QStringLiteral("storeError"), *shown});
    if (!ConnectivityService::instance().isOnline())
        lines.append({QStringLiteral("offlineCashierNoticeText"),
                      texts.text(QStringLiteral("الكاشير يعمل دون إنترنت. تُحفظ الفواتير على هذا الجهاز وتُزامن تلقائيًا عند عودة الاتصال."),
                                 QStringLiteral("The cashier is working offline. Invoices are saved on this device and sync automatically when the connection returns."))});
    // The waiting queue and the last synchronisation exclude each other. With 3 operations waiting
    // the line reads "3 invoices/operations are not synced", and the time comes back only when the
    // queue is empty and the snapshot has one.
    if (!pending.empty())
        lines.append({QStringLiteral("pendingSyncNoticeText"),
                      QString::number(pending.size()) +
                          texts.text(QStringLiteral(" فواتير/عمليات لم تتم مزامنتها"), QStringLiteral(" invoices/operations are not synced"))});
    else if (const QString syncedAt = textOf(snapshot(), "syncedAt"); !syncedAt.isEmpty())
        lines.append({QStringLiteral("lastSyncChipText"), texts.text(QStringLiteral("آخر مزامنة"), QStringLiteral("Last sync")) +
                                                              QStringLiteral(": ") + isolate(syncedAtLabel(syncedAt))});
    return lines;
}

// Builds a new box for the given lines. Any name it does not know is drawn as the
// last-synchronisation chip, so a new kind of notice needs its own branch here.
QWidget* StoreManagementScreen::notices(const QList<std::pair<QString, QString>>& lines)
{
    auto* box = new QWidget;
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    for (const auto& [name, text] : lines) {
        if (name == QLatin1String("storeError")) {
            QLabel* label = line(text, {14, 600, AppTheme::danger, 0}, box);
            label->setObjectName(name);
            list->addWidget(label);
        } else if (name == QLatin1String("offlineCashierNoticeText")) {
            list->addWidget(notice(QStringLiteral("offlineCashierNotice"), "cloud-off"_icon, text, AppTheme::primaryTeal, box));
        } else if (name == QLatin1String("pendingSyncNoticeText")) {
            list->addWidget(pendingSyncNotice(text, box));
        } else {
            auto* chipRow = new QHBoxLayout;
            chipRow->addWidget(notice(QStringLiteral("lastSyncChip"), "check-circle"_icon, text, AppTheme::success, box));
            chipRow->addStretch(1);
            list->addLayout(chipRow);
        }
    }
    return box;
}

void StoreManagementScreen::refreshNotices()
{
    const QList<std::pair<QString, QString>> lines = noticeTexts();
    // The same notices in the same language: only their texts are written (a count, a time).
    QStringList shape{AppLocalizer::of(this).isArabic() ? QStringLiteral("ar") : QStringLiteral("en")};
    for (const auto& line : lines)
        shape.append(line.first);
    // Made of the language and the names, without the texts. A queue going from 3 to 2 keeps the
    // shape, and only the label is written. Going from 1 to 0 changes the pending notice into the
    // last synchronisation, and the box is built anew.
    const QString drawn = shape.join(QLatin1Char('\n'));
    if (drawn == noticesDrawn) {
        for (const auto& [name, text] : lines)
            if (auto* label = noticeBox->findChild<QLabel*>(name))
                label->setText(text);
        return;
    }
    noticesDrawn = drawn;
    QWidget* oldNotices = noticeBox;
    // The member already points to the new box when the layout is changed, so a later call
    // searches and replaces the right one.
    noticeBox = notices(lines);
    // The layout hands back the old widget's item, which is ours to delete; the widget goes later.
    delete column->replaceWidget(oldNotices, noticeBox);
    oldNotices->deleteLater();
}

// Gives the button for adding something on the current tab. A tab without one, or a user without
// the right, gets an empty action. For invoices the right to sales or to purchases is enough.
StoreManagementScreen::TabAction StoreManagementScreen::tabAction()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const AppPermissions rights = permissions();
    if (tab == Inventory && rights.canManageStoreInventory())
        return {texts.text(QStringLiteral("صنف جديد"), QStringLiteral("New item")), "library-add"_icon, [this] { addProduct(); }};
    if (tab == Warehouses && rights.canManageStoreInventory())
        return {texts.text(QStringLiteral("مخزن جديد"), QStringLiteral("New warehouse")), "storefront"_icon, [this] { addWarehouse(); }};
    if (tab == Invoices && (rights.canCreateStoreSales() || rights.canCreateStorePurchases()))
        return {texts.text(QStringLiteral("فاتورة جديدة"), QStringLiteral("New invoice")), "receipt"_icon, [this] { createInvoice(); }};
    if (tab == Accounts && rights.canManageStoreDebts())
        return {texts.text(QStringLiteral("حساب جديد"), QStringLiteral("New account")), "person"_icon, [this] { addParty(); }};
    return {};
}

void StoreManagementScreen::refreshActionButton()
{
    TabAction wanted = tabAction();
    // The action of a label and icon is the same on every drawing (it reads the screen when pressed).
    const QString drawn = wanted.label + QLatin1Char('\n') + wanted.icon;
    if (drawn == actionDrawn)
        return;
    actionDrawn = drawn;
    QLayout* actions = actionBox->layout();
    // takeAt hands the item over, so it is deleted here. The widget is deleted later, from the
    // event loop, because this may run while the button's own press is still being handled. The
    // stretch has no widget.
    while (QLayoutItem* item = actions->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The cast holds because the constructor gives actionBox a QHBoxLayout. The stretch goes in
    // first and pushes the button to the end of the row.
    static_cast<QHBoxLayout*>(actions)->addStretch(1);
    if (!wanted.action)
        return;
    auto* button = new PelveraButton(wanted.label);
    button->setObjectName(QStringLiteral("storeActionButton"));
    button->setButtonIcon(wanted.icon);
    button->setOnPressed(std::move(wanted.action));
    actions->addWidget(button);
}

// Draws the screen from its state and may be called after any change. The current tab is first
// offered an update in place, which keeps its widgets. Only if neither way applies is the content
// built anew and swapped in. The action button comes last and is replaced only when its label or
// icon differs.
void StoreManagementScreen::rebuild()
{
    // Under the invoice dialog nobody sees the screen: a change made meanwhile (a synchronisation,
    // an item added from the dialog) is drawn once, when the screen shows again, instead of at every
    // change while the cashier works.
    if (invoiceDialogOpen && !isVisible()) {
        redrawWhenShown = true;
        return;
    }
    redrawWhenShown = false;
    refreshHeader();
    // Page 0 is the loading page and page 1 the tabs, as added in the constructor.
    stack->setCurrentIndex(loading ? 0 : 1);
    refreshNotices();

    if (!refreshDashboardFigures() && !refreshListTab()) {
        // A redraw while the search of this tab has the keyboard (a synchronisation ending as the user
        // types): the new field takes the keyboard and the cursor over.
        const bool searchFocused = (tab == Inventory && inventoryField && inventoryField->lineEdit()->hasFocus()) ||
                                   (tab == Accounts && accountsField && accountsField->lineEdit()->hasFocus());
        // Read before tabContent runs, because building the tab puts a new field in the place of
        // this one.
        const int searchCursor = searchFocused ? (tab == Inventory ? inventoryField : accountsField)->lineEdit()->cursorPosition() : -1;
        QWidget* oldContent = content;
        // The keys stay with the screen when the focused field goes away with its tab.
        const bool focusLeaves = oldContent->isAncestorOf(QApplication::focusWidget());
        // These point into the content about to be deleted. They are cleared first, so a tab
        // without a list leaves them null, and handlers that check them do nothing.
        shownList = nullptr;
        shownEmpty = nullptr;
        stockChips.clear();
        content = tabContent();
        // Remembers for which content and which shape the list was built, so that refreshListTab
        // can tell whether it may be refilled. A tab without a list stores null and is never
        // refilled that way.
        listDrawn = {shownList ? content : nullptr, shownList ? listShape() : QString()};
        delete column->replaceWidget(oldContent, content);
        // Hidden at once, because deleteLater waits for the event loop and the old tab would
        // otherwise stay visible until then.
        oldContent->hide();
        oldContent->deleteLater();
        if (searchFocused) {
            QLineEdit* edit = tab == Inventory ? inventoryField->lineEdit() : accountsField->lineEdit();
            edit->setFocus();
            // The new text may be shorter than the old one: a cursor at 8 in a text of 5
            // characters goes to 5.
            edit->setCursorPosition(std::min(searchCursor, int(edit->text().size())));
        } else if (focusLeaves) {
            setFocus(Qt::OtherFocusReason);
        }
    }

    refreshActionButton();
}

// Returns a new widget without a parent, which rebuild puts into the layout. The unavailable
// message goes before the choice of tab, and the default case is the reports.
QWidget* StoreManagementScreen::tabContent()
{
    if (localUnavailable)
        return unavailableView();
    switch (tab) {
    case Dashboard:
        return dashboardView();
    case Inventory:
        return productsView();
    case Warehouses:
        return warehousesView();
    case Invoices:
        return invoicesView();
    case Accounts:
        return partiesView();
    default:
        return reportsView();
    }
}

// In place of every tab while the stored shop cannot be opened: an empty list would say that the
// shop has no items or accounts.
QWidget* StoreManagementScreen::unavailableView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeLocalUnavailable"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 24, 0, 0);
    list->setSpacing(12);
    QLabel* message = emptyState(texts.tr(QStringLiteral("shared.local_data_unavailable")), box);
    message->setObjectName(QStringLiteral("storeLocalUnavailableText"));
    message->setWordWrap(true);
    list->addWidget(message);
    auto* retry = new PelveraButton(texts.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")), box);
    retry->setObjectName(QStringLiteral("storeLocalRetry"));
    retry->setOutlined(true);
    retry->setButtonIcon("sync"_icon);
    // Runs load and not sync, because the stored shop has to be opened again first. If that fails
    // once more, runLoad stops before synchronising and the message stays.
    retry->setOnPressed([this] { ErrorHooks::detach(load()); });
    list->addWidget(retry, 0, Qt::AlignHCenter);
    list->addStretch(1);
    return box;
}

StoreSearchField* StoreManagementScreen::searchField(const QString& name, const QString& label, const QString& hint,
                                                     QString* query, void (StoreManagementScreen::*refill)(), QWidget* parent)
{
    // Both handlers write through `query`, so it must outlive the field; the callers pass members
    // of the screen. Typed text goes from the field to `query` and on to `refill`, and a field
    // built later is filled from `query` again.
    auto* field = new StoreSearchField(name, label, hint, parent);
    field->setText(*query);
    // Both come from the field's own signals. Only the results are drawn again, at once: the field is
    // not among them, so its focus, cursor, selection and input method stay as the user left them.
    field->changed = [this, query, refill](const QString& text) {
        *query = text;
        (this->*refill)();
    };
    // The query is emptied before the refill, which reads it to run the search.
    field->cleared = [this, query, refill, field] {
        query->clear();
        field->setText(QString());
        (this->*refill)();
    };
    return field;
}

void StoreManagementScreen::showListOrEmpty(const QString& none, const QString& noMatch)
{
    if (!shownList || !shownEmpty)
        return;
    // Two different counts: the rows in the model, and those left after search and filter. With 40
    // items and a search that finds none, the text is `noMatch`; with no items at all it is
    // `none`.
    const bool nothing = shownList->model()->rowCount() == 0;
    const bool empty = nothing || shownList->shownCount() == 0;
    shownEmpty->setText(nothing ? none : noMatch);
    // Exactly one of the two is visible, so the label takes the list's place.
    shownEmpty->setVisible(empty);
    shownList->setVisible(!empty);
}

// Writes down what decides how a list tab is built apart from its rows: the tab, the language and
// the rights. While this text stays the same, the rows can be exchanged in place. A new right that
// adds a column or a button must join it, or the tab keeps its old form when the right changes.
QString StoreManagementScreen::listShape() const
{
    const AppPermissions rights = permissions();
    QStringList shape{QString::number(tab), AppLocalizer::of(this).isArabic() ? QStringLiteral("ar") : QStringLiteral("en")};
    for (const bool right : {rights.canManageStoreInventory(), rights.canViewStoreProfits(), rights.canManageStoreDebts(),
                             rights.canViewStoreReports(), rights.canCreateStoreSales(), rights.canCreateStorePurchases()})
        shape.append(right ? QStringLiteral("1") : QStringLiteral("0"));
    // The transfer button is offered from two warehouses on.
    if (tab == Warehouses)
        shape.append(QString::number(warehouseCount() >= 2));
    // On the warehouses tab, going from one warehouse to two changes the shape, and so the tab is
    // rebuilt with a working transfer button. A third warehouse leaves it as it is.
    return shape.join(QLatin1Char(' '));
}

bool StoreManagementScreen::refreshListTab()
{
    // Returning false makes rebuild create the tab anew. That happens when there is no list, when
    // the content is not the one the list was built in, or when the shape has changed.
    if (localUnavailable || !shownList || !content || listDrawn.content != content || listDrawn.shape != listShape())
        return false;
    // Only the rows change here. The widgets stay, so the search field keeps its text, focus and
    // cursor.
    fillList();
    return true;
}

// Fills the rows of the current tab's list, both when its view is first built and on later
// refreshes. shownList must already belong to this tab. The dashboard and the reports have no list
// and fall to the default.
void StoreManagementScreen::fillList()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    switch (tab) {
    case Inventory:
        // The inventory has more to refresh than its rows: the chips carry counts, and the filter
        // must be applied again.
        fillProducts();
        break;
    case Accounts: {
        const AppPermissions rights = permissions();
        shownList->setRows(partyRows(sharedSnapshot(), {rights.canManageStoreDebts(), rights.canViewStoreReports(), rights.canViewStoreProfits()},
                                     texts, shownList));
        // Runs the current search over the new rows and then chooses between the list and the
        // empty text.
        fillAccountsResults();
        break;
    }
    case Invoices:
        shownList->setRows(store_invoice::invoiceRows(sharedSnapshot(), permissions(), texts, shownList));
        showListOrEmpty(texts.text(QStringLiteral("لا توجد فواتير بعد"), QStringLiteral("No invoices yet")), QString());
        break;
    case Warehouses:
        shownList->setRows(warehouseRows());
        break;
    default:
        break;
    }
}

QWidget* StoreManagementScreen::warehousesView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeWarehouses"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(line(texts.text(QStringLiteral("المخازن والأرصدة"), QStringLiteral("Warehouses and balances")),
                         AppTheme::sectionTitle(), box));
    list->addWidget(line(texts.text(QStringLiteral("كل شراء أو بيع مرتبط بمخزن، والتحويل يحفظ أثرًا تدقيقيًا دون تغيير إجمالي المخزون."),
                                    QStringLiteral("Every purchase and sale is assigned to a warehouse; transfers are fully auditable.")),
                         AppTheme::caption(), box));
    shownList = storeList(QStringLiteral("warehousesList"), texts.text(QStringLiteral("المخازن"), QStringLiteral("Warehouses")), box);
    // The warehouses read as cards at every width, as they always have.
    shownList->setCardsBelow(QWIDGETSIZE_MAX);
    shownList->setColumns({{texts.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")), CellKind::Name}});
    // The list must be stored in shownList before this call, which fills whatever list that member
    // points to.
    fillList();
    list->addWidget(shownList, 1);
    if (permissions().canManageStoreInventory()) {
        auto* buttons = new QHBoxLayout;
        auto* add = new PelveraButton(texts.text(QStringLiteral("إضافة مخزن"), QStringLiteral("Add warehouse")), box);
        add->setObjectName(QStringLiteral("addWarehouseButton"));
        add->setOutlined(true);
        add->setOnPressed([this] { addWarehouse(); });
        auto* import = new PelveraButton(texts.text(QStringLiteral("استيراد المخازن"), QStringLiteral("Import warehouses")), box);
        import->setObjectName(QStringLiteral("importWarehousesButton"));
        import->setOutlined(true);
        import->setOnPressed([this] { importWarehousesFile(); });
        auto* transfer = new PelveraButton(texts.text(QStringLiteral("تحويل بضاعة بين المخازن"), QStringLiteral("Transfer stock")), box);
        transfer->setObjectName(QStringLiteral("transferStockButton"));
        transfer->setButtonIcon("sync"_icon);
        // With fewer than two warehouses the button gets no press handler, as a transfer needs one
        // to take from and one to give to. The shape from listShape changes at the second
        // warehouse, and the rebuilt tab sets the handler.
        if (warehouseCount() >= 2)
            transfer->setOnPressed([this] { ErrorHooks::detach(transferStock()); });
        buttons->addWidget(add);
        buttons->addWidget(import);
        buttons->addWidget(transfer);
        buttons->addStretch(1);
        list->addLayout(buttons);
    }
    list->addStretch(0);
    return scrolling(box, nullptr);
}

// Counted through recordsOf, as warehouseRows does, so that the count agrees with the rows shown.
int StoreManagementScreen::warehouseCount() const
{
    const Records warehouses = recordsOf(snapshot(), "warehouses");
    return int(std::distance(warehouses.begin(), warehouses.end()));
}

QList<ListRow> StoreManagementScreen::warehouseRows() const
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const QString defaultWord = QStringLiteral(" • ") + texts.text(QStringLiteral("افتراضي"), QStringLiteral("Default"));
    const QString stocked = texts.text(QStringLiteral("أصناف برصيد"), QStringLiteral("Stocked items")) + QStringLiteral(": ");
    const QString value = texts.text(QStringLiteral("القيمة"), QStringLiteral("Value")) + QStringLiteral(": ");
    QList<ListRow> rows;
    const std::shared_ptr<const Json> shop = sharedSnapshot();
    // Worked out once for all warehouses before the loop, which then only looks each one up by its
    // id.
    const QHash<QString, WarehouseFigures> everyFigure = warehouseFigures(*shop);
    for (const Json& warehouse : recordsOf(*shop, "warehouses")) {
        // The two flags have opposite defaults: without a readable value a warehouse is not the
        // default one, but it is active and gets no pause mark.
        const bool isDefault = json::toBool(json::find(warehouse, "isDefault")).value_or(false);
        const bool active = json::toBool(json::find(warehouse, "isActive")).value_or(true);
        // A warehouse without an entry gets default-made figures, so it still has its row.
        const WarehouseFigures figures = everyFigure.value(textOf(warehouse, "id"));
        ListRow row;
        row.id = textOf(warehouse, "id");
        row.card.icon = isDefault ? "storefront"_icon : "inventory"_icon;
        row.card.title = textOf(warehouse, "name") + (isDefault ? defaultWord : QString());
        row.card.lines = {stocked + QString::number(figures.stockedItems) + QStringLiteral(" • ") + value + money(figures.stockValue)};
        if (!active)
            row.card.mark = "pause"_icon;
        // One cell for the one column that warehousesView sets. The search text is made from the
        // same title, including the word for the default warehouse.
        row.cells = {ListCell(row.card.title)};
        row.searchText = normalizeSearch(row.card.title);
        row.shared = heldIn(shop, warehouse);
        rows.append(std::move(row));
    }
    return rows;
}

QWidget* StoreManagementScreen::invoicesView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const AppPermissions rights = permissions();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeInvoices"));
    // This local layout hides the member of the same name: the widgets below go into the tab and
    // not into the screen's own column.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(store_invoice::invoicesToolRow(this, box));
    shownList = storeList(QStringLiteral("invoicesTable"), texts.text(QStringLiteral("الفواتير"), QStringLiteral("Invoices")), box);
    shownList->setColumns(store_invoice::invoiceColumns(texts));
    QPointer<StoreManagementScreen> self(this);
    // A row with something due records its payment.
    shownList->setActivation([self](const ListRow& row) {
        // The right and the amount due are checked when the row is activated, so a change of user
        // or of the invoice since the tab was built counts.
        if (self && store_invoice::canRecordPayment(row.data(), self->permissions()))
            ErrorHooks::detach(store_invoice::recordInvoicePayment(self, row.data()));
    });
    shownList->setRowActions([self, texts](const ListRow& row) {
        QList<RowAction> actions;
        // A row whose payment cannot be recorded gets an empty list of actions.
        if (self && store_invoice::canRecordPayment(row.data(), self->permissions()))
            actions.append({QStringLiteral("recordPaymentAction"), texts.text(QStringLiteral("تسجيل دفعة"), QStringLiteral("Record payment")),
                            [self, invoice = row.data()] {
                                if (self)
                                    ErrorHooks::detach(store_invoice::recordInvoicePayment(self, invoice));
                            }});
        return actions;
    });
    column->addWidget(shownList, 1);
    shownEmpty = emptyState(QString(), box);
    column->addWidget(shownEmpty, 1);
    column->addStretch(0);
    // The list and the empty label must both exist by now, since filling ends in the choice
    // between them.
    fillList();
    return scrolling(box, nullptr);
}

QWidget* StoreManagementScreen::partiesView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const AppPermissions rights = permissions();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeAccounts"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // Export, import and the template are offered only with the right to manage debts; the search
    // and the list below are there without it.
    if (rights.canManageStoreDebts()) {
        auto* buttons = new QHBoxLayout;
        auto* exportButton = new PelveraButton(texts.text(QStringLiteral("تصدير البيانات"), QStringLiteral("Export data")), box);
        exportButton->setObjectName(QStringLiteral("exportDataButton"));
        exportButton->setOutlined(true);
        exportButton->setButtonIcon("download-done"_icon);
        exportButton->setOnPressed([this] { exportWorkspaceExcel(); });
        auto* importButton = new PelveraButton(texts.text(QStringLiteral("استيراد حسابات"), QStringLiteral("Import accounts")), box);
        importButton->setObjectName(QStringLiteral("importAccountsButton"));
        importButton->setOutlined(true);
        importButton->setButtonIcon("cloud-sync"_icon);
        importButton->setOnPressed([this] { importPartiesFile(); });
        auto* templateButton = new QToolButton(box);
        templateButton->setObjectName(QStringLiteral("accountsTemplateButton"));
        templateButton->setText(texts.text(QStringLiteral("نموذج الحسابات"), QStringLiteral("Accounts template")));
        templateButton->setAutoRaise(true);
        connect(templateButton, &QToolButton::clicked, this, [this] { downloadAccountsTemplate(); });
        buttons->addWidget(exportButton);
        buttons->addWidget(importButton);
        buttons->addWidget(templateButton);
        buttons->addStretch(1);
        list->addLayout(buttons);
    }
    accountsField = searchField(
        QStringLiteral("storeAccountsSearch"),
        texts.text(QStringLiteral("بحث في الزبائن والتجار"), QStringLiteral("Search customers and suppliers")),
        texts.text(QStringLiteral("الاسم أو الهاتف أو نوع الحساب"), QStringLiteral("Name, phone, or account type")),
        &accountsSearch, &StoreManagementScreen::fillAccountsResults, box);
    list->addWidget(accountsField);
    // The columns are built from these three rights, and fillList passes the same three in the
    // same order to make the rows. Change both together, or cells and headings no longer match.
    const AccountsRights shown{rights.canManageStoreDebts(), rights.canViewStoreReports(), rights.canViewStoreProfits()};
    shownList = storeList(QStringLiteral("partiesTable"), texts.text(QStringLiteral("الحسابات"), QStringLiteral("Accounts")), box);
    shownList->setColumns(partyColumns(shown, texts));
    if (shown.manageDebts) {
        QPointer<StoreManagementScreen> self(this);
        // The handler outlives this method, so it holds a QPointer to the screen and its own copy
        // of the texts. The action copies the party, because the row may be replaced before it is
        // pressed.
        shownList->setRowActions([self, texts](const ListRow& row) {
            return QList<RowAction>{{QStringLiteral("creditLimitAction"), texts.text(QStringLiteral("تعديل حد الدين"), QStringLiteral("Edit credit limit")),
                                     [self, party = row.data()] {
                                         if (self)
                                             ErrorHooks::detach(self->editPartyCreditLimit(party));
                                     }}};
        });
    }
    list->addWidget(shownList, 1);
    shownEmpty = emptyState(QString(), box);
    list->addWidget(shownEmpty);
    list->addStretch(0);
    fillList();
    return scrolling(box, nullptr);
}

void StoreManagementScreen::fillAccountsResults()
{
    // The list pointer changes hands with the tabs, so the tab is checked before the account
    // search is run on it.
    if (!shownList || tab != Accounts)
        return;
    const AppLocalizer texts = AppLocalizer::of(this);
    searchList(shownList, accountsSearch);
    showListOrEmpty(texts.text(QStringLiteral("لا توجد حسابات زبائن أو تجار"), QStringLiteral("No customer or supplier accounts")),
                    texts.text(QStringLiteral("لا توجد حسابات مطابقة للبحث"), QStringLiteral("No matching accounts")));
}

// Built from the redacted snapshot and the time of drawing. It sets no shownList, so
// refreshListTab cannot refill it.
QWidget* StoreManagementScreen::reportsView()
{
    const AppPermissions rights = permissions();
    const StoreReport report =
        StoreReport::build(snapshot(), Clock::now(), rights.canViewStoreReports(), rights.canViewStoreProfits());
    return store_screen::reportsView(report, AppLocalizer::of(this), nullptr);
}

// ---- Forms ----

QCoro::Task<void> StoreManagementScreen::queueThenSync(QCoro::Task<void> change)
{
    LiveGuard self(this);
    try {
        co_await std::move(change);
    } catch (...) {
        // A refused change is shown, not swallowed.
        const QString message = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
        if (self)
            showMessage(this, message);
        co_return;
    }
    // showLocalThenSync reads members at its start, so it must not be called on a destroyed
    // screen. The change itself has been made by then.
    if (!self)
        co_return;
    co_await showLocalThenSync(true);
}

QCoro::Task<void> StoreManagementScreen::editPartyCreditLimit(Json party)
{
    // The right is checked again here and not only where the action is offered, because rows made
    // earlier may still carry it after the rights have changed.
    if (!permissions().canManageStoreDebts())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    // Shared between the form's body, its submit check and this coroutine, which reads it after
    // the form has closed. The stored limit starts with two decimals: 250 becomes "250.00".
    auto limitText = std::make_shared<QString>(QString::fromStdString(fixedDecimals(numberOf(party, "creditLimit"), 2)));
    StoreFormSetup setup;
    setup.title = [name = textOf(party, "name")](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")) + QStringLiteral(" • ") + name;
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الحد"), QStringLiteral("Save limit")); };
    setup.body = [limitText](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        list->addWidget(AppTheme::label(texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")), AppTheme::mutedLabel(), body));
        auto* field = new QLineEdit(*limitText, body);
        field->setObjectName(QStringLiteral("creditLimitField"));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Numbers are typed from left to right in the Arabic layout too.
        field->setLayoutDirection(Qt::LeftToRight);
        // textEdited reports only the user's typing; text set by the program does not come back
        // through here.
        QObject::connect(field, &QLineEdit::textEdited, body, [limitText, rebuildPage](const QString& text) {
            *limitText = text;
            rebuildPage();
        });
        list->addWidget(field);
        QLabel* help = AppTheme::label(texts.text(QStringLiteral("عند 0 لا يوجد حد. عند بلوغ الحد يُمنع تسجيل دين إضافي."),
                                                  QStringLiteral("0 means unlimited. New debt is blocked once the limit is reached.")),
                                       AppTheme::caption(), body);
        help->setWordWrap(true);
        list->addWidget(help);
        return body;
    };
    // Empty, unreadable or negative text cannot be saved. 0 can, and stands for no limit, as the
    // help line says.
    setup.canSubmit = [limitText] {
        const std::optional<double> value = json::parseDouble(*limitText);
        return value && *value >= 0;
    };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    // Saving gives true. A form closed without an answer gives no value, and that ends here just
    // as false does.
    if (!self || saved != true)
        co_return;
    const StoreManagementService service = store;
    co_await queueThenSync(service.queueParty(userId(), creditLimitRequest(party, json::parseDouble(*limitText).value_or(0))));
}

// Opens the transfer form and queues one transfer of one item. The form works on copies of the
// warehouses and products taken now, so a synchronisation that ends meanwhile does not change the
// choices under the user's hands.
QCoro::Task<void> StoreManagementScreen::transferStock()
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const Json warehouses = listOf(snapshot(), "warehouses");
    const Json products = listOf(snapshot(), "products");
    auto draft = std::make_shared<TransferDraft>();
    // Starts from the first warehouse to the second, if they exist, so that the usual form opens
    // with two different ones.
    if (!warehouses.empty())
        draft->from = textOf(warehouses[0], "id");
    if (warehouses.size() >= 2)
        draft->to = textOf(warehouses[1], "id");
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("تحويل بين المخازن"), QStringLiteral("Warehouse transfer")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("تأكيد التحويل"), QStringLiteral("Confirm transfer")); };
    QPointer<StoreManagementScreen> screen(this);
    setup.body = [draft, warehouses, products, screen](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        // The first choice has an empty name and an empty id. Choosing it clears the value again.
        QList<QPair<QString, QString>> choices{{QString(), QString()}};
        for (const Json& warehouse : warehouses)
            choices.append({textOf(warehouse, "name"), textOf(warehouse, "id")});
        // The helper itself is used only inside this call, but the handler it hands to formChoice
        // keeps `value`. That pointer leads into the draft, which the body's own capture keeps
        // alive as long as the form can call it.
        const auto chooser = [&](const char* name, const QString& label, std::optional<QString>* value) {
            formChoice(list, name, label, choices, value->value_or(QString()), [value, rebuildPage](const QString& id) {
                *value = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                rebuildPage();
            });
        };
        chooser("transferFrom", texts.text(QStringLiteral("من مخزن"), QStringLiteral("From warehouse")), &draft->from);
        chooser("transferTo", texts.text(QStringLiteral("إلى مخزن"), QStringLiteral("To warehouse")), &draft->to);
        auto* item = new PelveraButton(draft->item ? textOf(*draft->item, "name")
                                                   : texts.text(QStringLiteral("اختيار الصنف"), QStringLiteral("Choose item")),
                                       body);
        item->setObjectName(QStringLiteral("transferItem"));
        item->setOutlined(true);
        item->setButtonIcon("inventory"_icon);
        // The picker works beside the open form. Its result comes back through the shared draft
        // and rebuildPage, not through a return value.
        item->setOnPressed([screen, draft, products, texts, rebuildPage] {
            ErrorHooks::detach(pickTransferItem(screen, draft, products, texts, rebuildPage));
        });
        list->addWidget(item);
        // The typed text goes straight into the draft, and submitRefresher is passed along with it
        // in place of rebuildPage, which the other fields use.
        formField(list, "transferQuantity", texts.text(QStringLiteral("الكمية بالوحدة الأساسية"), QStringLiteral("Quantity in base unit")),
                  draft->quantity, storeText(&draft->quantity, submitRefresher(page)), {}, true);
        return body;
    };
    // The item, both warehouses and the quantity are judged together from the draft, so the check
    // sees the latest state of each field.
    setup.canSubmit = [draft] { return transferSubmittable(draft->item.has_value(), draft->from, draft->to, draft->quantity); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    // The item is checked once more because the lines below dereference it.
    if (!self || saved != true || !draft->item)
        co_return;
    const std::optional<Json> unit = baseUnitOf(*draft->item);
    StoreTransferRequest request;
    request.fromWarehouseId = draft->from.value_or(QString());
    request.toWarehouseId = draft->to.value_or(QString());
    // One line with the item and its base unit, which is the unit the quantity was asked in. An id
    // that is not found is sent as null and not left out.
    request.items = Json::array({Json{{"productId", json::find(*draft->item, "id") ? *json::find(*draft->item, "id") : Json()},
                                      {"productUnitId", unit && json::find(*unit, "id") ? *json::find(*unit, "id") : Json()},
                                      {"quantity", json::parseDouble(draft->quantity).value_or(0)}}});
    const StoreManagementService service = store;
    // Goes the same way as the credit limit: a refused transfer is shown as a message, an accepted
    // one is drawn and then synchronised.
    co_await queueThenSync(service.queueStockTransfer(userId(), std::move(request)));
}

} // namespace pelvora
