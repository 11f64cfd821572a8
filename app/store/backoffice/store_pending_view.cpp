// The queue of store operations waiting for the service: the notice on the store screen, the page
// that lists them with their last error, and the two ways out of a blocked queue.

#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QHash>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

using namespace store_screen;

namespace {

// The pending-operations page: a view over the store screen's state, drawn again by `render`. It is
// pushed without a route while the screen awaits its closing, so a change of language sets its
// texts again and draws the list again in place of the old one, open or closed and scrolled as it was.
class PendingSyncPage : public QWidget {
public:
    // The page is made without a parent: `openPendingSyncScreen` hands it to the navigator or
    // places it in the screen's window. `context` is passed on for the language and is not kept.
    // The buttons are made here but connected by the opener, which holds the state they act on.
    explicit PendingSyncPage(QWidget* context)
    {
        useOpenerLanguage(this, context);
        setObjectName(QStringLiteral("pendingSyncPage"));
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        scaffold = new PageScaffold(this);
        scaffold->setShellChromeEnabled(false);
        back = new QToolButton;
        back->setObjectName(QStringLiteral("pendingPageBack"));
        back->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink));
        back->setIconSize(QSize(22, 22));
        back->setAutoRaise(true);
        syncAction = new QToolButton;
        syncAction->setObjectName(QStringLiteral("pendingPageSync"));
        syncAction->setIcon(icons().icon("sync"_icon, AppTheme::ink));
        syncAction->setIconSize(QSize(22, 22));
        syncAction->setAutoRaise(true);
        scaffold->addPageAction(syncAction);
        scaffold->addPageAction(back);
        root->addWidget(scaffold);
        redraw = new PageRedraw(this, [this] { retranslate(); });
        redraw->now();
    }
    // Whichever way the page is destroyed, the event fires here, and that is what lets
    // `openPendingSyncScreen` go on past its wait.
    ~PendingSyncPage() override { closed->fire(); }

    // Shared, because the waiting coroutine keeps its own copy and still needs the event after the
    // page that fired it is gone.
    std::shared_ptr<detail::Event> closed = std::make_shared<detail::Event>();
    // Draws the body from the screen's state.
    std::function<void()> render;
    PageScaffold* scaffold = nullptr;
    QToolButton* back = nullptr;
    QToolButton* syncAction = nullptr;

private:
    // Sets the texts, then has the body drawn again. The scroll position must be read before
    // `render` runs, because `render` puts a new body, with a scroll area of its own, in place of
    // the one being read.
    void retranslate()
    {
        const AppLocalizer texts = AppLocalizer::of(this);
        scaffold->setTitle(texts.text(QStringLiteral("مزامنة إدارة المحل"), QStringLiteral("Store sync")));
        back->setToolTip(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")));
        // `render` is still empty while the constructor runs, so a draw at that time can set only
        // the title and tooltip. The opener assigns `render` afterwards and makes the first draw
        // of the body itself.
        if (!render)
            return;
        const QScrollArea* before = scaffold->body() ? scaffold->body()->findChild<QScrollArea*>() : nullptr;
        const int scrolledTo = before ? before->verticalScrollBar()->value() : 0;
        render();
        QScrollArea* after = scaffold->body() ? scaffold->body()->findChild<QScrollArea*>() : nullptr;
        if (!after || scrolledTo <= 0)
            return;
        // The new list has its height once it is laid out: it is scrolled back as soon as it can be.
        QScrollBar* bar = after->verticalScrollBar();
        // The handler has to end its own connection, whose handle exists only once `connect` has
        // returned. Both sides therefore share this holder, which is filled after the lambda has
        // captured it.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scrolledTo, once](int, int maximum) {
            // A scroll bar clamps its value to its range. With 600 to restore, a first range
            // ending at 400 is passed over, since setting the value then would leave the list at
            // 400; a later one ending at 900 lets 600 be set.
            if (maximum < scrolledTo)
                return;
            // Once the position is restored the connection ends, so later changes of range, such
            // as a resized window, do not pull the user back to it.
            bar->setValue(scrolledTo);
            disconnect(*once);
        });
    }

    PageRedraw* redraw = nullptr;
};

} // namespace

QWidget* StoreManagementScreen::pendingSyncNotice(const QString& text, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    QWidget* box = notice(QStringLiteral("pendingSyncNotice"), "cloud-sync"_icon, text, AppTheme::amber, parent);
    auto* open = new PelveraButton(texts.text(QStringLiteral("فتح المزامنة"), QStringLiteral("Open sync")), box);
    open->setObjectName(QStringLiteral("openPendingSyncButton"));
    open->setOutlined(true);
    open->setButtonHeight(36);
    // A press handler cannot await, so the task is detached. It runs for as long as the page is
    // open, and then through the synchronisation that follows its closing.
    open->setOnPressed([this] { ErrorHooks::detach(openPendingSyncScreen()); });
    box->layout()->addWidget(open);
    return box;
}

// Builds the section anew on every draw. What has to outlast a draw is kept on the screen: the
// open or closed state in `pendingPanelExpanded`, and the list widget in `pendingList`. `rerender`
// is handed to the buttons and the rows so that their actions can draw the page holding them
// again.
QWidget* StoreManagementScreen::pendingSyncPanel(std::function<void()> rerender, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    auto* syncNow = new PelveraButton(texts.text(QStringLiteral("مزامنة الآن"), QStringLiteral("Sync now")), body);
    syncNow->setObjectName(QStringLiteral("pendingSyncNow"));
    syncNow->setButtonIcon("sync"_icon);
    auto* clearAll = new PelveraButton(texts.text(QStringLiteral("حذف كل القديم"), QStringLiteral("Delete all old")), body);
    clearAll->setObjectName(QStringLiteral("pendingClearAll"));
    clearAll->setOutlined(true);
    clearAll->setDestructive(true);
    clearAll->setButtonIcon("delete"_icon);
    // While a synchronisation runs, the buttons are left without handlers, so neither a second one
    // nor a deletion can start from here. The draw at the end of the action makes new buttons that
    // have them.
    if (!syncing) {
        // The argument is evaluated first, and a QCoro task starts running when it is called, so
        // `sync()` is already under way when `pendingPageAction` makes its first draw.
        syncNow->setOnPressed([this, rerender] { ErrorHooks::detach(pendingPageAction(sync(), rerender)); });
        clearAll->setOnPressed([this, rerender] { ErrorHooks::detach(pendingPageAction(clearPendingOperations(), rerender)); });
    }
    buttons->addWidget(syncNow);
    buttons->addWidget(clearAll);
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(pendingOperationsList(rerender, body), 1);
    return expandableSection("pendingSyncPanel", "cloud-sync"_icon,
                             QString::number(pending.size()) + QLatin1Char(' ') +
                                 texts.text(QStringLiteral("عمليات محفوظة محليًا بانتظار المزامنة"), QStringLiteral("operations saved locally awaiting sync")),
                             texts.text(QStringLiteral("يمكنك مراجعة كل عملية وحذف القديم أو الخاطئ فقط إذا كان يمنع المزامنة."),
                                        QStringLiteral("You can review each operation and delete old or incorrect ones only if they are blocking sync.")),
                             pendingPanelExpanded, [this](bool open) { pendingPanelExpanded = open; }, body, parent);
}

// One list widget serves successive draws: it is moved into each new body, and `pendingRowsMade`
// lets rows of unchanged operations be used again. The callbacks are set on every call because
// they carry the current `rerender` and the texts of the current language.
RecordList* StoreManagementScreen::pendingOperationsList(std::function<void()> rerender, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    if (!pendingList) {
        pendingList = new RecordList(QStringLiteral("pendingOperationList"), parent);
        // Cards at every width, as the queue has always been shown.
        pendingList->setCardsBelow(QWIDGETSIZE_MAX);
        pendingList->setColumns({{texts.text(QStringLiteral("العملية"), QStringLiteral("Operation")), CellKind::Name},
                                 {QString(), CellKind::Line},
                                 {QString(), CellKind::Name},
                                 {QString(), CellKind::Name},
                                 {QString(), CellKind::Action}});
        // The new list's model has no rows yet, so what was remembered for an earlier list must
        // not be taken as shown in this one.
        pendingRowsMade.forget();
    } else if (QWidget* before = pendingList->parentWidget(); before && before->layout()) {
        // Out of the page being drawn again, into the new one.
        before->layout()->removeWidget(pendingList);
    }
    pendingList->setListName(texts.text(QStringLiteral("عمليات محفوظة محليًا بانتظار المزامنة"), QStringLiteral("operations saved locally awaiting sync")));
    const QPointer<StoreManagementScreen> self(this);
    const auto remove = [self, rerender](const QString& id) {
        // The operation is looked up by its row's id at the moment of the press; a row no longer
        // known does nothing. It is then copied into the timer's lambda, because the queue may be
        // replaced before the timer fires.
        const Json* operation = self ? self->pendingRowsMade.recordOf(id) : nullptr;
        if (!operation || self->syncing)
            return;
        // After the menu or key has returned: the action draws the page again around the list.
        QTimer::singleShot(0, self.data(), [self, rerender, operation = *operation] {
            // Checked again, since the screen may have gone between the press and this turn of the
            // event loop.
            if (self)
                ErrorHooks::detach(self->pendingPageAction(self->deletePendingOperation(operation), rerender));
        });
    };
    const QString deleteText = texts.text(QStringLiteral("حذف هذه العملية"), QStringLiteral("Delete this operation"));
    pendingList->setRowActions([self, remove, deleteText](const ListRow& row) -> QList<RowAction> {
        // The rows offer no action during a synchronisation. `remove` makes the same check because
        // activating a row reaches it without passing through here.
        if (!self || self->syncing)
            return {};
        return {{QStringLiteral("pendingOperationDelete"), deleteText, [remove, id = row.id] { remove(id); }}};
    });
    // Activating a row starts its deletion directly; the question asked in
    // `deletePendingOperation` stands between a stray press and the loss of the operation.
    pendingList->setActivation([remove](const ListRow& row) { remove(row.id); });

    const QString language = texts.isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    // Made rows hold texts already worded in one language. An unchanged operation would keep its
    // old wording after a change of language if they were not forgotten.
    if (pendingRowsLanguage != language)
        pendingRowsMade.forget();
    pendingRowsLanguage = language;
    // Read in place (the rows skip what is not an operation): a copy of a long queue costs more
    // than the rest of a refresh that changes nothing.
    static const Json none = Json::array();
    const Json& operations = pending.is_array() ? pending : none;
    int position = 0;
    // An operation without an `opId` is named by its place, counted from 1 over all the
    // operations: if the third one lacks an id, its row is "#3", even when the first two have
    // theirs.
    const auto idOf = [&position](const Json& operation) {
        const QString id = textOf(operation, "opId");
        ++position;
        return id.isEmpty() ? QStringLiteral("#%1").arg(position) : id;
    };
    // A queue that cannot be sent holds the same error many times over: each is worded once (in
    // each slice the rows are made in).
    pendingList->setRows(pendingRowsMade.rowsOfInSlices(operations, idOf, [&texts, &position, errors = QHash<QString, QString>()](const Json& operation) mutable {
        ListRow row;
        row.id = textOf(operation, "opId");
        if (row.id.isEmpty())
            row.id = QStringLiteral("#%1").arg(position);
        const QString title = operationTitle(operation, texts);
        const QString meta = isolateLeftToRight(operationMetaLine(operation));
        const QString description = operationDescription(operation, texts);
        const QString raw = textOf(operation, "lastSyncError");
        auto worded = errors.find(raw);
        if (worded == errors.end())
            worded = errors.insert(raw, syncErrorMessage(operation));
        const QString error = *worded;
        // The cells follow the order of the columns set above: operation, meta line, description,
        // error, and an empty one for the action. The card repeats the same texts, leaving out the
        // empty lines.
        row.cells = {ListCell(title), ListCell(meta), ListCell(description), ListCell(error), ListCell()};
        row.card.icon = operationIcon(textOf(operation, "entity"));
        row.card.title = title;
        for (const QString& line : {meta, description, error})
            if (!line.isEmpty())
                row.card.lines.append(line);
        if (!error.isEmpty())
            row.card.border = AppTheme::withAlpha(AppTheme::danger, 0.35);
        row.searchText = title.toLower();
        return row;
    }, *pendingList->model()));
    return pendingList;
}

// Draws the page on both sides of an action: at once, to show it as running, and again when it has
// ended, to show the queue it left. The guard is needed because the screen may be destroyed during
// the wait.
QCoro::Task<void> StoreManagementScreen::pendingPageAction(QCoro::Task<void> action, std::function<void()> rerender)
{
    LiveGuard self(this);
    // The action has started: a synchronisation already shows as running.
    rerender();
    co_await std::move(action);
    if (self)
        rerender();
}

// Opens the page, stays suspended until it is destroyed, and then synchronises. The coroutine's
// frame owns the drawing function, so the weak copies handed to the page and its actions work for
// as long as this coroutine runs.
QCoro::Task<void> StoreManagementScreen::openPendingSyncScreen()
{
    LiveGuard self(this);
    auto* page = new PendingSyncPage(this);
    const std::shared_ptr<detail::Event> closed = page->closed;
    QPointer<PendingSyncPage> view(page);
    QPointer<StoreManagementScreen> screen(this);
    pendingPanelExpanded = true;
    // The page draws itself again from the screen's state after each of its actions; the actions
    // hold it weakly, so that one finishing after the page has gone draws nothing.
    auto render = std::make_shared<std::function<void()>>();
    // The drawing function itself captures `again`. A strong pointer there would make the function
    // own itself, and it would never be freed.
    const std::weak_ptr<std::function<void()>> weak = render;
    const std::function<void()> again = [weak] {
        if (const auto draw = weak.lock())
            (*draw)();
    };
    *render = [this, view, screen, again] {
        // Drawing needs the page to draw on and the screen to read from, and either may go first.
        if (!view || !screen)
            return;
        const AppLocalizer words = AppLocalizer::of(this);
        QWidget* inner = nullptr;
        // Deleting the last operation ends here on the next draw, so the panel gives way to the
        // empty notice without the page being closed.
        if (pending.empty()) {
            inner = emptyState(words.text(QStringLiteral("لا توجد عمليات معلقة الآن."), QStringLiteral("No pending operations now.")), nullptr);
            inner->setObjectName(QStringLiteral("pendingEmpty"));
        } else {
            inner = new QWidget;
            auto* column = new QVBoxLayout(inner);
            column->setContentsMargins(0, 0, 0, 0);
            // The panel takes `pendingList` out of the old body while the new one is being built.
            // This has to happen before `setBody` below, as the list would otherwise still be a
            // child of the body being replaced.
            column->addWidget(pendingSyncPanel(again, inner));
            column->addStretch(1);
        }
        view->syncAction->setEnabled(!syncing);
        view->scaffold->setBody(new ResponsiveScaffoldContainer(scrolling(inner, nullptr), 1200, QMargins(16, 16, 16, 16), false));
    };
    page->render = again;
    // With the page as context, the connection ends with the page, though the handler acts on the
    // screen.
    connect(page->syncAction, &QToolButton::clicked, page, [screen, again] {
        if (screen)
            ErrorHooks::detach(screen->pendingPageAction(screen->sync(), again));
    });
    connect(page->back, &QToolButton::clicked, page, [view] {
        if (!view)
            return;
        Navigator* navigator = AppAlertService::navigator();
        // `pop` takes away whichever page is on top, so it is used only when that is this page.
        // Otherwise, or without a navigator, the page is deleted directly, and its destructor ends
        // the wait.
        if (navigator && navigator->currentPage() == view)
            navigator->pop();
        else
            view->deleteLater();
    });
    (*render)();
    if (Navigator* navigator = AppAlertService::navigator()) {
        navigator->pushPage(page);
    } else {
        // Without a navigator (a screen shown on its own), the page covers the screen's window.
        QWidget* host = window();
        page->setParent(host);
        page->setGeometry(host->rect());
        // Qt leaves a child added to a window already on view hidden until it is shown, and
        // `raise` puts it above its siblings.
        page->show();
        page->raise();
    }
    co_await closed->wait();
    // The screen may have been destroyed together with the page, for instance when their common
    // window goes.
    if (!self)
        co_return;
    co_await sync();
}

// ---- Actions ----

QCoro::Task<void> StoreManagementScreen::deletePendingOperation(Json operation)
{
    const QString opId = textOf(operation, "opId");
    // Rows listed under a place such as "#3" end here, before any question: the queue removes by
    // `opId`, and they have none.
    if (opId.isEmpty())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const std::optional<bool> answer = co_await confirm(
        QPointer<QWidget>(this), texts.text(QStringLiteral("حذف العملية"), QStringLiteral("Delete operation")),
        texts.text(QStringLiteral("سيتم حذف هذه العملية من قائمة المزامنة المحلية. استخدمها فقط للعمليات القديمة أو الخاطئة التي تمنع المزامنة."),
                   QStringLiteral("This operation will be removed from the local sync queue. Use only for old or incorrect operations blocking sync.")),
        texts.text(QStringLiteral("حذف عملية معلقة"), QStringLiteral("Delete pending operation")));
    // The answer is optional: a missing one counts as a refusal, just as "no" does.
    if (!self || answer != true)
        co_return;
    // A copy held in the coroutine's frame, so the call does not rely on the screen's member if
    // the screen goes during the wait.
    const StoreManagementService service = store;
    co_await service.removePendingOperation(userId(), opId);
    if (!self)
        co_return;
    // The screen's state is read again before the message, so the operation is already gone from
    // it when the user is told.
    co_await reloadLocalPending();
    if (self)
        showMessage(this, texts.text(QStringLiteral("تم حذف العملية المعلقة."), QStringLiteral("Pending operation deleted.")));
}

// Follows the same steps as deleting one operation, but ends with a synchronisation: the local
// changes are dropped, so the data has to be brought back from the server.
QCoro::Task<void> StoreManagementScreen::clearPendingOperations()
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const std::optional<bool> answer = co_await confirm(
        QPointer<QWidget>(this), texts.text(QStringLiteral("حذف الكل"), QStringLiteral("Delete all")),
        texts.text(QStringLiteral("سيتم حذف كل العمليات المحلية بانتظار المزامنة. بعد ذلك سنحاول تحديث البيانات من السيرفر حتى تعود الشاشة لآخر بيانات مؤكدة."),
                   QStringLiteral("All local operations awaiting sync will be deleted. Afterwards we will try to refresh data from the server.")),
        texts.text(QStringLiteral("حذف كل المزامنات المعلقة"), QStringLiteral("Delete all pending syncs")));
    if (!self || answer != true)
        co_return;
    const StoreManagementService service = store;
    co_await service.clearPendingOperations(userId());
    if (!self)
        co_return;
    // The emptied queue is read back first, so the screen no longer holds the dropped operations
    // when `sync` starts, even if the service then cannot be reached.
    co_await reloadLocalPending();
    if (self)
        co_await sync();
}

QCoro::Task<void> StoreManagementScreen::reloadLocalPending()
{
    // The device's queue and copy only: nothing is fetched from the service.
    if (userId().isEmpty())
        co_return;
    co_await showLocalThenSync(false);
}

} // namespace pelvora
