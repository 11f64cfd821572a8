/*
 * Fetches notifications through ApiService and draws them as cards, or as a spinner, an empty
 * state or an error state. A change of filter or page, a refresh or a realtime event leads to
 * loadNotifications, which fills the state members and has redraw run rebuild. That replaces the
 * page body and also refreshes the tools sheet if it is open. Requests run in coroutines, so after
 * a wait the code checks that the screen still lives, and a load also checks that no newer one has
 * begun. Both sheets are held in QPointers, which become null once a sheet is destroyed, so a set
 * pointer doubles as the mark that a sheet exists.
 */
#include "app/notifications/notifications_screen.h"

#include "app/admin/components/admin_pagination_footer.h"
#include "app/api/api_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/client_error_report_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/notifications/notification_list.h"
#include "app/notifications/notification_widgets.h"
#include "app/services/realtime_notification_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

// Joins the shared prefix and a number to a text key: key("042") gives
// "screens_notifications_screen.042".
QString key(const char* number) { return QStringLiteral("screens_notifications_screen.") + QLatin1String(number); }
QString refreshText(const AppLocalizer& texts) { return texts.tr(QStringLiteral("screens_transactions_screen.011")); }

QString filterLabel(const QString& filter, const AppLocalizer& texts)
{
    if (filter == QLatin1String("unread"))
        return texts.tr(key("027"));
    if (filter == QLatin1String("financial"))
        return texts.tr(key("029"));
    if (filter == QLatin1String("account"))
        return texts.tr(key("047"));
    if (filter == QLatin1String("admin"))
        return texts.tr(key("065"));
    // The filter "all" ends here, as would any value not matched above.
    return texts.tr(QStringLiteral("screens_transactions_screen.016"));
}

QToolButton* appBarTool(const QString& name, const QString& icon, QWidget* parent)
{
    auto* tool = new QToolButton(parent);
    tool->setObjectName(name);
    tool->setAutoRaise(true);
    tool->setFixedSize(44, 44);
    tool->setIconSize(QSize(22, 22));
    tool->setCursor(Qt::PointingHandCursor);
    tool->setIcon(icons().icon(icon, AppTheme::ink));
    return tool;
}

// Shared by the tools sheet, the empty state and the error state; each passes its own object name,
// so the buttons can be told apart.
PelveraButton* refreshButton(const QString& name, const AppLocalizer& texts, std::function<void()> action, QWidget* parent)
{
    auto* button = new PelveraButton(refreshText(texts), parent);
    button->setObjectName(name);
    button->setButtonIcon("refresh"_icon);
    button->setOnPressed(std::move(action));
    return button;
}

} // namespace

// The tools sheet: the five filters, a refresh and "mark all read". Drawn again whenever the
// screen changes while it is open.
class NotificationToolsSheet : public NotificationSheet {
public:
    // The drag handle sits outside content, so refresh can replace everything in content without
    // touching the handle. content must exist before refresh is called at the end.
    explicit NotificationToolsSheet(NotificationsScreen* screen) : NotificationSheet(0.42, 0.72, 0.92), screen(screen)
    {
        setObjectName(QStringLiteral("notificationToolsSheet"));
        setMaximumDialogWidth(900);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 16);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        content = new QWidget(this);
        column->addWidget(content, 1);
        refresh();
    }

    // Builds the whole of content anew from the screen's current filter and unread count. It runs
    // once from the constructor and then from NotificationsScreen::rebuild for as long as the
    // sheet exists.
    void refresh()
    {
        if (!screen)
            return;
        // A widget can hold only one layout, so the old one has to go before the new QVBoxLayout
        // is made. Deleting a layout leaves its widgets in place, which is why the children are
        // removed separately. On the first call there is no layout, and deleting null does
        // nothing.
        delete content->layout();
        for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->deleteLater();
        // The texts follow the screen's language, not one remembered by the sheet, so a language
        // change shows at the next refresh.
        const AppLocalizer texts = loc(screen);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* card = new PelveraCard(content);
        auto* body = new QWidget(card);
        auto* inside = new QVBoxLayout(body);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(12);
        auto* chips = new QWidget(body);
        auto* flow = new FlowLayout(chips, 8, 8);
        for (const QString& value : NotificationsScreen::filters) {
            const bool selected = value == screen->filterValue;
            auto* chip = new QToolButton(chips);
            chip->setObjectName(QStringLiteral("filterChip:") + value);
            chip->setText(filterLabel(value, texts));
            chip->setCheckable(true);
            chip->setChecked(selected);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFont(AppTheme::font(13.5, selected ? 800 : 600));
            chip->setStyleSheet(QStringLiteral("QToolButton { padding: 8px 14px; border-radius: 16px; border: 1px solid %1;"
                                               " background: %2; color: %3; }")
                                    .arg(selected ? AppTheme::primaryTeal.name() : AppTheme::line.name(),
                                         selected ? AppTheme::selectedFill.name() : QStringLiteral("white"),
                                         selected ? AppTheme::primaryTeal.name() : AppTheme::ink.name()));
            // chooseFilter closes this sheet, so it waits for the next turn of the event loop,
            // when the chip's click handling has finished. With the sheet as the timer's context,
            // the call is dropped if the sheet is destroyed first.
            connect(chip, &QToolButton::clicked, this, [this, value] {
                QTimer::singleShot(0, this, [this, value] {
                    if (screen)
                        screen->chooseFilter(value);
                });
            });
            flow->addWidget(chip);
        }
        inside->addWidget(chips);
        // The lambda takes its own copy of the QPointer, so it can tell when the screen has gone
        // without reaching through the sheet.
        PelveraButton* again = refreshButton(QStringLiteral("sheetRefresh"), texts, [screen = screen] {
            if (screen)
                screen->reload(false);
        }, body);
        again->setOutlined(true);
        again->setButtonWidth(PelveraButton::fullWidth);
        inside->addWidget(again);
        auto* markAll = new PelveraButton(texts.tr(key("042")), body);
        markAll->setObjectName(QStringLiteral("sheetMarkAllRead"));
        markAll->setButtonIcon("done-all"_icon);
        markAll->setButtonWidth(PelveraButton::fullWidth);
        // A button without an action is disabled.
        if (screen->unread >= 1)
            markAll->setOnPressed([screen = screen] {
                if (screen)
                    ErrorHooks::detach(screen->markAllAsRead());
            });
        inside->addWidget(markAll);
        card->setChild(body);
        column->addWidget(card);
        column->addStretch(1);
    }

private:
    // Becomes null when the screen is destroyed; refresh and the button actions test it before
    // use.
    QPointer<NotificationsScreen> screen;
    QWidget* content = nullptr;
};

// The static lives inside the function and is made on first use, so an action can be installed
// before any screen exists, whatever the order in which other statics are set up.
NotificationsScreen::LogoutActionFactory& NotificationsScreen::logoutActionSlot()
{
    static LogoutActionFactory make;
    return make;
}

// Screens read the slot while they are constructed, so a new action shows only on screens made
// afterwards.
void NotificationsScreen::setLogoutAction(LogoutActionFactory make) { logoutActionSlot() = std::move(make); }

// The frame, spinner and tool buttons are made before the first redraw because rebuild uses them
// all without a null check.
NotificationsScreen::NotificationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new PageScaffold(this);
    frame->setObjectName(QStringLiteral("notificationsScaffold"));
    layout->addWidget(frame);
    // The bell would lead here: the top bar carries only the page's tools and the sign-out.
    frame->setShellActionsEnabled(false);
    spinner = new PelveraSpinner(20, 2.5);
    spinner->setObjectName(QStringLiteral("refreshSpinner"));
    // The app bar sizes its actions once: the spinner keeps its place while it is hidden.
    QSizePolicy keepPlace = spinner->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    spinner->setSizePolicy(keepPlace);
    frame->addPageAction(spinner);
    toolsButton = appBarTool(QStringLiteral("toolsButton"), "tune"_icon, this);
    connect(toolsButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(openNotificationTools()); });
    frame->addPageAction(toolsButton);
    markAllButton = appBarTool(QStringLiteral("markAllReadButton"), "done-all"_icon, this);
    connect(markAllButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(markAllAsRead()); });
    frame->addPageAction(markAllButton);
    // An empty std::function counts as false here; calling it would throw std::bad_function_call.
    if (const LogoutActionFactory& makeLogout = logoutActionSlot())
        frame->addPageAction(makeLogout());

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works only while the focus is on this screen or a widget inside it, so other pages are
    // free to use the same key.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { reload(false); });

    // Every event, whatever it carries, refreshes the page quietly.
    subscription = RealtimeNotificationService::notificationsStream().listen(
        [self = QPointer<NotificationsScreen>(this)](const Json&) {
            if (self)
                self->reload(true);
        });
    // loading starts out true, so the first drawing shows the spinner rather than the empty state.
    redraw.now();
    // The first load starts from the event loop, after the constructor has returned.
    QTimer::singleShot(0, this, [this] { reload(false); });
}

// The subscription ends first, so that no event starts a load during teardown. The sheets are then
// closed while the screen's members still exist; a sheet that is already gone has left a null
// pointer.
NotificationsScreen::~NotificationsScreen()
{
    subscription.cancel();
    if (sheet)
        sheet->reject();
    if (details)
        details->reject();
}

// The arguments are not used. The screen is returned without a parent, so the caller has to give
// it one or delete it.
QWidget* NotificationsScreen::create(const QVariantMap&) { return new NotificationsScreen; }

NotificationToolsSheet* NotificationsScreen::toolsSheet() const { return sheet.data(); }

NotificationDetailsSheet* NotificationsScreen::detailsSheet() const { return details.data(); }

// Texts are translated while the page is built, so a new language or direction needs a full
// rebuild.
void NotificationsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        redraw.request();
}

// Starts a load without waiting for it, for callers that are not coroutines.
void NotificationsScreen::reload(bool silent) { ErrorHooks::detach(loadNotifications(silent)); }

// Each load takes the next generation number, and only the holder of the newest may change the
// screen. If load 1 is still waiting when a new filter starts load 2, the answer to load 1 finds 1
// != 2 and is dropped, even if it arrives last.
QCoro::Task<void> NotificationsScreen::loadNotifications(bool silent)
{
    const int generation = ++loadGeneration;
    // The screen may be destroyed during the request. The guard is therefore tested before
    // loadGeneration, which is itself a member of the screen.
    LiveGuard self(this);
    // A silent load leaves the rows in view and shows only the small spinner in the app bar; any
    // other load replaces the list with a spinner. The load that finishes as the newest clears
    // both flags, including one set by a load it overtook.
    if (silent)
        refreshing = true;
    else
        loading = true;
    redraw.request();

    // Copied before the wait, so that a failure report names the filter and page that were asked
    // for, whatever the members hold by then.
    const int requestedPage = currentPage;
    const QString requestedFilter = filterValue;
    NotificationPage answer;
    std::exception_ptr failure;
    try {
        ApiService api;
        const Json reply = co_await api.getAppNotifications(requestedFilter, requestedPage);
        answer = NotificationList::readPage(reply);
    } catch (...) {
        // The error is only stored here, so the check for a lost screen or a newer load below
        // covers success and failure alike.
        failure = std::current_exception();
    }
    // A superseded load, or a screen that is gone, changes and reports nothing.
    if (!self || generation != loadGeneration)
        co_return;
    if (failure) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        const QString stackTrace; // C++ errors carry none
        const QString detailsText = NotificationList::loadFailureDetails(failure, requestedFilter, requestedPage, stackTrace);
        Json context = Json::object();
        context["errorKind"] = "notifications_load_failed";
        context["filter"] = requestedFilter.toStdString();
        context["page"] = requestedPage;
        context["perPage"] = NotificationList::perPage;
        // Sent without waiting, so a slow report does not hold up the error display.
        ErrorHooks::detach(ClientErrorReportService::reportUnhandledCrash(context, message, routeName, stackTrace,
                                                                         QStringLiteral("Notifications load failed"), detailsText));
        loading = false;
        refreshing = false;
        // itemList and unread keep what the last successful load gave them, so earlier rows stay
        // visible after a failed refresh. currentPage is not put back either, so the next refresh
        // asks for the same page again.
        errorMessage = ErrorValue(failure);
        failureDetails = detailsText;
        redraw.request();
        co_return;
    }
    // If page 3 was asked for and the answer says the last is 2, then 2 >= 1 and 2 < 3, so page 2
    // is loaded. Every repeat asks for a smaller page, so the recursion ends. A lastPage of 0
    // fails the first test and the answer is taken as it is.
    if (answer.lastPage >= 1 && answer.lastPage < requestedPage) {
        // The page asked for no longer exists: the last one is loaded instead.
        currentPage = answer.lastPage;
        refreshing = false;
        co_await loadNotifications(silent);
        co_return;
    }
    itemList = std::move(answer.items);
    errorMessage.reset();
    failureDetails.reset();
    unread = answer.unreadCount;
    // The page number in the answer replaces the requested one, so the footer shows the page that
    // the rows belong to.
    currentPage = answer.currentPage;
    pageCount = answer.lastPage;
    loading = false;
    refreshing = false;
    redraw.now();
}

// Page numbers belong to one filter: page 5 of "all" may not exist under "unread", so a new filter
// starts again at page 1. Both members must be set before reload, which reads them as it starts.
void NotificationsScreen::chooseFilter(const QString& value)
{
    filterValue = value;
    currentPage = 1;
    if (sheet)
        sheet->accept();
    reload(false);
}

// A page beyond the end is put right by loadNotifications once the answer names a smaller last
// page.
void NotificationsScreen::choosePage(int value)
{
    currentPage = value;
    reload(false);
}

// The item is taken by value because the coroutine goes on after the click that started it, and
// the reload inside may replace the list it came from.
QCoro::Task<void> NotificationsScreen::openNotification(Json item)
{
    LiveGuard self(this);
    // A missing or blank id becomes an empty string; the request is then skipped and the sheet
    // simply opens.
    const QString id = json::qtext(json::find(item, "id")).value_or(QString()).trimmed();
    if (!NotificationList::isRead(item) && !id.isEmpty()) {
        try {
            ApiService api;
            co_await api.markNotificationAsRead(id);
            // Reached only when the server has accepted the change, since a failed request throws
            // past it. It comes before the check on the screen, so the news goes out even if the
            // page was closed meanwhile.
            RealtimeNotificationService::notifyNotificationsUpdated();
            if (self)
                co_await loadNotifications(true);
        } catch (...) {
            // The sheet opens all the same; the row stays unread until a later load.
        }
    }
    // Two quick clicks can both be waiting for the server. The first to get here sets details, and
    // the second finds it set and stops, so two sheets do not open on top of each other.
    if (!self || details)
        co_return;
    auto* sheetWidget = new NotificationDetailsSheet(item, this);
    details = sheetWidget;
    co_await AlertHost::runDialog(this, sheetWidget, true);
}

// Marks everything read on the server, then loads again, so the rows and the unread count come
// from the server and are not patched here.
QCoro::Task<void> NotificationsScreen::markAllAsRead()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        ApiService api;
        co_await api.markAllNotificationsAsRead();
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is kept and the alert is
        // shown further down.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = loc(this).tr(QStringLiteral("screens_login_screen.002"));
        const ErrorValue shown(ErrorMessageService::sanitize(ErrorValue(failure)));
        co_await AppAlertService::showError(this, shown, options);
        co_return;
    }
    RealtimeNotificationService::notifyNotificationsUpdated();
    co_await loadNotifications(false);
}

// A second click while the sheet exists does nothing. sheet is set before the dialog runs, so that
// rebuild can refresh it and chooseFilter can close it.
QCoro::Task<void> NotificationsScreen::openNotificationTools()
{
    if (sheet)
        co_return;
    auto* tools = new NotificationToolsSheet(this);
    sheet = tools;
    co_await AlertHost::runDialog(this, tools, true);
}

void NotificationsScreen::copyLoadFailureDetails()
{
    platform::Platform::clipboard().setText(failureDetails.value_or(QString()));
    AlertHost::showSnack(this, loc(this).tr(key("092")), std::chrono::seconds(3), AppAlertType::success);
}

// Run by redraw, this makes a new body each time instead of updating the old one, so state and
// language changes take the same path. The signal comes last, when the page and the open sheet
// already show the new state.
void NotificationsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    frame->setTitle(texts.tr(QStringLiteral("widgets_app_top_actions.004")));
    frame->setBody(buildList());
    // Only silent loads show this spinner; a loud one has a larger spinner in the body.
    spinner->setVisible(refreshing);
    toolsButton->setToolTip(texts.tr(key("036")));
    markAllButton->setToolTip(texts.tr(key("042")));
    // The same rule as for the button in the tools sheet: with an unread count of 0 there is
    // nothing to mark.
    markAllButton->setEnabled(unread >= 1);
    if (sheet)
        sheet->refresh();
    emit rebuilt();
}

QWidget* NotificationsScreen::buildEmptyState(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("emptyNotifications"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    column->addWidget(new IconBadge("notifications-off"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 56, 18, body), 0,
                      Qt::AlignHCenter);
    QLabel* text = AppTheme::label(texts.tr(key("043")), {16, 800, AppTheme::ink, 0}, body);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addWidget(refreshButton(QStringLiteral("emptyRefresh"), texts, [this] { reload(false); }, body), 0, Qt::AlignHCenter);
    card->setChild(body);
    return card;
}

QWidget* NotificationsScreen::buildLoadErrorState(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const QColor amber(0xB4, 0x53, 0x09);
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("notificationsLoadError"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    column->addWidget(new IconBadge("wifi-off"_icon, amber, QColor(0xFE, 0xF3, 0xC7), 56, 18, body), 0, Qt::AlignHCenter);
    QLabel* title = AppTheme::label(texts.tr(key("066")), {16, 800, AppTheme::ink, 0}, body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // loadError words the stored error at this moment, so a rebuild after a language change can
    // word it anew.
    QLabel* message = AppTheme::label(loadError().value_or(QString()), {14, 500, AppTheme::mutedText, 0}, body);
    message->setObjectName(QStringLiteral("loadErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(refreshButton(QStringLiteral("errorRefresh"), texts, [this] { reload(false); }, body));
    // The copy button appears only if there is something other than white space to copy.
    if (!failureDetails.value_or(QString()).trimmed().isEmpty()) {
        auto* copy = new PelveraButton(texts.tr(key("091")), body);
        copy->setObjectName(QStringLiteral("copyLoadFailure"));
        copy->setButtonIcon("copy"_icon);
        copy->setOutlined(true);
        copy->setOnPressed([this] { copyLoadFailureDetails(); });
        buttons->addWidget(copy);
    }
    buttons->addStretch(1);
    // The row of buttons was made without a parent; adding it here gives it to column. The stretch
    // at each end keeps the buttons centred.
    column->addLayout(buttons);
    card->setChild(body);
    return card;
}

// The order of the tests decides what is seen. Loading comes before everything else, and an error
// takes over the page only when there are no rows: if a refresh fails with 20 rows loaded, those
// 20 stay.
QWidget* NotificationsScreen::buildList()
{
    // Made inside the screen, so that the rows take its language and direction as they are built.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("notificationsList"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (loading) {
        column->addWidget(new PelveraSpinner(32, 3, content), 0, Qt::AlignHCenter);
    } else if (errorMessage && itemList.isEmpty()) {
        column->addWidget(buildLoadErrorState(content));
    } else if (itemList.isEmpty()) {
        column->addWidget(buildEmptyState(content));
    } else {
        // Each card's action holds its own copy of the item, because the next load replaces
        // itemList.
        for (const Json& item : itemList)
            column->addWidget(new NotificationCard(item, [this, item] { ErrorHooks::detach(openNotification(item)); }, content));
        column->addWidget(new AdminPaginationFooter(currentPage, pageCount, [this](int chosen) { choosePage(chosen); }, content));
    }
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of content, which until now belonged to the screen, so the
    // rows are deleted together with the scroll area.
    scroll->setWidget(content);
    auto* body = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(24, 24, 24, 24), false);
    body->setPaddingInsideScrollArea(true);
    return body;
}

} // namespace pelvora
