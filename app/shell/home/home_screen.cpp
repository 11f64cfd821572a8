/*
 * Builds the home page and keeps it in step with the signed-in user and their offline work. A load
 * reads the stored user, refreshes it when there is a token and ends in one of three ways: the
 * snapshot is applied, the recovery page is shown, or the app goes to the login route. Applying a
 * snapshot fills currentUser, status and offlineWorkspace, which the drawing, the tiles and the
 * background sync then read. A sync ends with another load, so the figures on the page come from
 * storage and are not adjusted by hand. The coroutines may outlive the screen, so they test a
 * guard after awaiting before they touch its members.
 */
#include "app/shell/home/home_screen.h"

#include "app/api/currency_formatter.h"
#include "app/api/remote_image.h"
#include "app/auth/app_permissions.h"
#include "app/auth/local_security_service.h"
#include "app/services/offline_session_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/services/realtime_notification_service.h"
#include "app/shell/app_top_actions.h"
#include "app/services/error_hooks.h"
#include "app/shell/home/home_dialogs.h"
#include "app/shell/home/home_notices.h"
#include "app/shell/home/home_sync.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/shell/home/home_widgets.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

namespace pelvora {

namespace {

constexpr int kPagePadding = 20;

// The announcement's picture arrives after the dialog has opened.
QCoro::Task<void> loadAnnouncementImage(QPointer<HomeAnnouncementDialog> dialog, QString address)
{
    const std::optional<QImage> image = co_await RemoteImage::load(address);
    // The dialog may have been closed while the picture was loading; the QPointer is then null and
    // the picture is dropped. A failed load leaves the dialog as it opened.
    if (dialog && image)
        dialog->setImage(*image);
}

// The print logo: the picture, once loaded, replaces the application's logo.
QCoro::Task<void> loadLogoFor(QPointer<HomeScreen> screen, QString address, std::function<void(QImage)> apply)
{
    const std::optional<QImage> image = co_await RemoteImage::load(address);
    // The callback captures the bare screen pointer, so the screen has to be tested here, before
    // the call. Without the test a late picture would write into a destroyed screen.
    if (screen && image)
        apply(*image);
}

// The recovery page is a plain widget without the scaffold's app bar, so this bar takes its place
// at the same toolbar height.
QWidget* recoveryBar(const QString& title, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(PageScaffold::toolbarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    auto* label = AppTheme::label(title, {19, 800, AppTheme::ink, 0}, bar);
    label->setObjectName(QStringLiteral("recoveryPageTitle"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    return bar;
}

} // namespace

// Order matters here: the widgets are built first, then the signals are connected, then the first
// drawing is made, and only then does started let locale changes ask for a redraw. lastOnline
// takes the present state, so the first connectivity signal is compared with what was true at
// construction.
HomeScreen::HomeScreen(bool openSyncStatus, QWidget* parent)
    : QWidget(parent), openSyncStatus(openSyncStatus), lastOnline(ConnectivityService::instance().isOnline())
{
    setObjectName(QStringLiteral("homeScreen"));
    // The stack holds two pages, the normal scaffold and the recovery page, and rebuild() picks
    // the one to show.
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    page->setObjectName(QStringLiteral("homeScaffold"));
    stack->addWidget(page);
    recoveryPage = new QWidget(this);
    recoveryPage->setObjectName(QStringLiteral("homeRecoveryPage"));
    // A plain child widget does not paint its own palette background unless this is set, so
    // without it the colour chosen below would have no effect.
    recoveryPage->setAutoFillBackground(true);
    QPalette background = recoveryPage->palette();
    background.setColor(QPalette::Window, AppTheme::pageBackground);
    recoveryPage->setPalette(background);
    // A layout constructed with a widget installs itself there and belongs to it; rebuild() later
    // reaches it through recoveryPage->layout().
    new QVBoxLayout(recoveryPage);
    recoveryPage->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(recoveryPage);

    // The sync button stands in the top bar before the shell's own actions.
    syncButton = new HomeSyncStatusButton(page->appBar());
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, syncButton);
    connect(syncButton, &QAbstractButton::clicked, this, [this] { ErrorHooks::detach(showSyncStatusSheet()); });

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 reloads only while the keyboard focus is in this screen or one of its children, so other
    // pages keep the key for themselves.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { ErrorHooks::detach(loadUser()); });

    connectivityCatchUp = new ShownCatchUp(this, [this] { catchUpWithConnectivity(); });
    connect(&ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this,
            &HomeScreen::handleConnectivityChanged);
    // Offline mode may be switched from inside a signal of this page.
    connect(&OfflineSessionService::instance(), &OfflineSessionService::offlineModeChanged, this,
            [this](bool) { redraw.request(); });

    // Draws once before anything has been read, so the page has a body while the first load waits
    // for the event loop.
    redraw.now();
    started = true;
    // The first load starts from the event loop, never inside the navigation that builds the
    // screen (its outcome may itself navigate).
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(loadUser()); });
    tick.setInterval(std::chrono::milliseconds(tickMilliseconds));
    // The tick starts no load itself. It looks at the figures of the last load and starts a sync
    // if they call for one.
    tickWhileShown(tick, this, [this] { maybeSyncOfflineWorkspaceInBackground(); });
    tick.start();
    // A balance update triggers a full load; its payload is ignored. The stream is not tied to the
    // life of this widget, hence the QPointer here and the cancel in the destructor.
    balanceSubscription = RealtimeNotificationService::balanceUpdatesStream().listen(
        [self = QPointer<HomeScreen>(this)](const Json&) {
            if (self)
                ErrorHooks::detach(self->loadUser());
        });
    // Also left to the event loop, because the sheet takes its size from the screen, which has no
    // final geometry during construction.
    if (openSyncStatus)
        QTimer::singleShot(0, this, [this] { ErrorHooks::detach(showSyncStatusSheet()); });
}

HomeScreen::~HomeScreen()
{
    // The stream, the timer and the route observer can all call back into this object, so they are
    // let go before its members are destroyed.
    balanceSubscription.cancel();
    tick.stop();
    if (subscribedToRouteObserver)
        AppRouteObserver::instance().unsubscribe(this);
}

QWidget* HomeScreen::create(const QVariantMap&) { return new HomeScreen(false); }

QWidget* HomeScreen::createOfflineSync(const QVariantMap&) { return new HomeScreen(true); }

QList<HomeServiceItem> HomeScreen::serviceItems() const
{
    // The tiles are made from a copy of the present state, so a change of mode, connection or
    // counts reaches them only with the next drawing.
    HomeServiceState state;
    state.offlineMode = OfflineSessionService::isOfflineMode();
    state.online = ConnectivityService::instance().isOnline();
    state.syncing = isSyncing();
    state.expired = status.expired;
    state.offlineWorkspace = offlineWorkspace;
    state.pendingCount = status.pendingCount;
    state.availableCount = status.availableCount;
    return homeServiceItems(AppPermissions::fromUser(currentUser), state, loc(this));
}

HomeSyncStatusPage* HomeScreen::syncStatusPage() const { return statusPage.data(); }

// The qualified name is needed: inside the class the member of the same name hides the free
// function, and an unqualified call would find the member instead.
bool HomeScreen::canSyncWorkspace() const { return pelvora::canSyncWorkspace(AppPermissions::fromUser(currentUser)); }

// Gives an empty string without a navigator or when the screen has no route there, which
// openRoute() then treats as standing on no known route.
QString HomeScreen::currentRouteName() const
{
    if (Navigator* navigator = AppAlertService::navigator())
        return navigator->routeNameOf(this).value_or(QString());
    return QString();
}

// ---- Lifecycle ------------------------------------------------------------------------------------

void HomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Subscribing needs the navigator to know this page, which may not yet be so when the screen
    // is constructed. It is tried at each show until it succeeds, and the flag keeps it to one
    // subscription.
    if (!subscribedToRouteObserver) {
        Navigator* navigator = AppAlertService::navigator();
        if (navigator && navigator->pageOf(this)) {
            AppRouteObserver::instance().subscribe(this, this);
            subscribedToRouteObserver = true;
        }
    }
    // The shell's top-bar actions arrive with the scaffold's first show.
    QTimer::singleShot(0, this, [this] { updateTopBar(); });
}

// Coming back from a page above this one reloads, since that page may have changed the user, the
// balance or the queue.
void HomeScreen::didPopNext() { ErrorHooks::detach(loadUser()); }

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The status page lies over the screen outside any layout, so its size has to be carried along
    // by hand.
    if (statusPage)
        statusPage->setGeometry(rect());
}

void HomeScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts and directions are fixed when the widgets are built, so a change of language needs a
    // rebuild. Before started is set there is nothing finished to rebuild.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) && started)
        redraw.request();
}

void HomeScreen::handleConnectivityChanged(bool online)
{
    // The session leaves offline mode whichever page is shown; the synchronisation and the redraw
    // wait until this page is.
    if (online && !lastOnline && OfflineSessionService::isOfflineMode())
        OfflineSessionService::setOfflineMode(false);
    // lastOnline is deliberately left alone here. catchUpWithConnectivity() compares against it
    // later, and updating it now would hide the change from offline to online and with it the
    // sync.
    connectivityCatchUp->request();
}

void HomeScreen::catchUpWithConnectivity()
{
    const bool online = ConnectivityService::instance().isOnline();
    const bool becameOnline = !lastOnline && online;
    // Updated before the sync and the drawing, so a second catch-up without a new change finds no
    // transition. Example: with lastOnline false and the connection back, the first call syncs and
    // redraws, the next one only redraws.
    lastOnline = online;
    if (becameOnline)
        maybeSyncOfflineWorkspaceInBackground();
    redraw.now();
}

// ---- Loading the user -------------------------------------------------------------------------------

QCoro::Task<void> HomeScreen::loadUser() { return loadInFlight.run(&HomeScreen::loadUserInternal, this); }

// Shows what is stored first and refreshes afterwards, so a slow refresh does not hold up the
// page. The snapshot may therefore be applied twice in one load, and what applyUserSnapshot()
// starts has to bear being started again.
QCoro::Task<void> HomeScreen::loadUserInternal()
{
    LiveGuard self(this);
    // A copy kept in the coroutine's frame, so the calls after an await do not go through a member
    // of a screen that may be gone.
    AuthService service = auth;
    // The loading view appears only when there is no usable user on the page; a reload of a filled
    // page keeps its content until new values arrive.
    if (!AuthService::hasPermissionSnapshot(currentUser)) {
        loading = true;
        sessionRecovery = false;
        // Still inside the press of F5 or of the recovery view's button.
        redraw.request();
    }
    std::optional<SessionUser> user;
    std::optional<QString> token;
    bool failed = false;
    try {
        user = co_await service.currentUser();
        if (!self)
            co_return;
        if (AuthService::hasPermissionSnapshot(user)) {
            co_await applyUserSnapshot(*user);
            if (!self)
                co_return;
        }
        token = co_await service.token();
        if (!self)
            co_return;
        // Without a token there is nothing to refresh with, and the decision below rests on the
        // stored user alone.
        if (token && !token->trimmed().isEmpty()) {
            bool refreshed = false;
            bool refreshFailed = false;
            try {
                refreshed = co_await service.tryRefreshCurrentUser();
            } catch (...) {
                // A failed refresh is not a failed load: the user already read stays valid for the
                // page, for instance while the device is offline.
                refreshFailed = true;
            }
            if (!self)
                co_return;
            // The user is read again after a successful refresh, or when the refresh threw and
            // there was no user before. When it merely reported false, the first reading stands.
            if (refreshed || (refreshFailed && !user)) {
                user = co_await service.currentUser();
                if (!self)
                    co_return;
            }
        }
        if (AuthService::hasPermissionSnapshot(user)) {
            co_await applyUserSnapshot(*user);
            co_return;
        }
        // A token, or a user without a permission snapshot, is a sign that a session may exist.
        // The recovery page then offers another try, and the login route is left for when neither
        // is there.
        if ((token && !token->trimmed().isEmpty()) || user) {
            showSessionRecovery(user);
            co_return;
        }
        redirectToLogin();
        co_return;
    } catch (...) {
        // Only noted here, because a co_await is not allowed inside a catch handler; the fallback
        // runs after it.
        failed = true;
    }
    if (!failed || !self)
        co_return;

    // Something else failed on the way: decide from what can still be read, never signing out
    // while a session may exist.
    if (!user) {
        // This second reading has its own try, so another failure counts as having no user instead
        // of leaving the fallback undecided.
        try {
            user = co_await service.currentUser();
        } catch (...) {
            user.reset();
        }
        if (!self)
            co_return;
    }
    if (AuthService::hasPermissionSnapshot(user)) {
        co_await applyUserSnapshot(*user);
        co_return;
    }
    QString safeToken;
    try {
        safeToken = (co_await service.token()).value_or(QString());
    } catch (...) {
        safeToken.clear();
    }
    if (!self)
        co_return;
    // The same rule as on the normal path: any trace of a session leads to recovery. A token that
    // could not be read counts as empty here, so a known user alone must be enough.
    if (!safeToken.trimmed().isEmpty() || user)
        showSessionRecovery(user);
    else
        redirectToLogin();
}

// The user is taken by value because the caller's copy need not outlive the awaits. Members are
// written only after both reads have ended, in one uninterrupted stretch, so no drawing sees a new
// user with the old counts.
QCoro::Task<void> HomeScreen::applyUserSnapshot(SessionUser user)
{
    LiveGuard self(this);
    // Started together, awaited in order.
    QCoro::Task<bool> workspaceRead = resolveOfflineWorkspace(user);
    QCoro::Task<HomeOfflineStatus> statusRead = resolveOfflineOverview(user);
    const bool visible = resolveBalanceVisibility(user);
    const bool workspace = co_await std::move(workspaceRead);
    HomeOfflineStatus values = co_await std::move(statusRead);
    if (!self)
        co_return;
    // Both reads took their own copies of the user when they were called, so moving it here takes
    // nothing away from them.
    currentUser = std::move(user);
    offlineWorkspace = workspace;
    balanceVisible = visible;
    status = std::move(values);
    loading = false;
    sessionRecovery = false;
    // Goes before the drawing, so a changed address drops the previous user's logo before the page
    // is shown again.
    loadLogo();
    redraw.now();
    // Needs currentUser and status from above. During a sync this returns at once, because syncing
    // is still set while the sync awaits its reload.
    maybeSyncOfflineWorkspaceInBackground();
    ErrorHooks::detach(maybePromptLocalSecuritySetup());
    // Runs from the event loop, so the dialog does not open inside the load that applied this
    // snapshot. The timer is bound to the screen and is dropped with it.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(maybeShowAppAnnouncement()); });
}

void HomeScreen::showSessionRecovery(std::optional<SessionUser> user)
{
    // The user may be absent, or present without a permission snapshot; it is kept either way, as
    // the drawing and the permissions read it.
    currentUser = std::move(user);
    loading = false;
    sessionRecovery = true;
    redraw.now();
}

void HomeScreen::redirectToLogin()
{
    // Offline mode is ended first, so the login page is not entered with it still on. Callers
    // return straight after this method, as the navigation may remove the screen.
    OfflineSessionService::setOfflineMode(false);
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
}

void HomeScreen::loadLogo()
{
    QString address;
    if (currentUser && currentUser->is_object())
        address = json::qtext(json::find(*currentUser, "printLogoUrl")).value_or(QString()).trimmed();
    // Loads and redraws are frequent, so an unchanged address keeps the picture, or the load
    // already under way.
    if (address == logoAddress)
        return;
    // Remembered before loading starts, because the callback compares its own address with this
    // one to tell whether it is still wanted.
    logoAddress = address;
    logoImage.reset();
    if (address.isEmpty())
        return;
    ErrorHooks::detach(loadLogoFor(this, address, [this, address](QImage image) {
        // An older load may finish after a newer one. If address A is replaced by B while A is
        // loading, A's picture arrives with logoAddress at B and is discarded.
        if (address != logoAddress)
            return;
        logoImage = std::move(image);
        redraw.now();
    }));
}

// ---- Offline work ---------------------------------------------------------------------------------

void HomeScreen::maybeSyncOfflineWorkspaceInBackground()
{
    // While another screen's upload of the queue runs, its end brings the page up to date.
    if (!canSyncWorkspace() || !ConnectivityService::instance().isOnline() || syncing || followingUpload)
        return;
    // An expired sync is reason enough without anything pending. With an interval of 60, a last
    // sync 59 minutes and 59 seconds old counts as 59 and is not expired; at 60 minutes it is, and
    // a run starts even with zero pending. Both figures date from the last load.
    if (status.pendingCount > 0 || status.storePendingCount > 0 || status.expired)
        ErrorHooks::detach(syncOfflineWorkspace(true));
}

// One run at a time, guarded by syncing. A run started by the user reports its outcome in a snack,
// an automatic one stays silent, and both reload the page whether they succeed or fail.
QCoro::Task<void> HomeScreen::syncOfflineWorkspace(bool triggeredAutomatically)
{
    if (syncing || !ConnectivityService::instance().isOnline())
        co_return;
    LiveGuard self(this);
    // A copy, because a load that ends during the run may replace currentUser.
    std::optional<SessionUser> user = currentUser;
    if (!user) {
        AuthService service = auth;
        user = co_await service.currentUser();
        if (!self)
            co_return;
    }
    // syncing is tested again because another run may have begun while the stored user was
    // awaited. From here to the line that sets it there is no await, so two runs cannot both pass.
    if (!user || !homeUserId(user) || !pelvora::canSyncWorkspace(AppPermissions::fromUser(user)) || syncing)
        co_return;

    syncing = true;
    // Still inside the press of the sync tile when the user was known.
    redraw.request();
    // Holds the exception beyond the handler, where a co_await is not allowed, so that the reload
    // and the message can follow.
    std::exception_ptr failure;
    try {
        const HomeSyncRun run = co_await runHomeSync(api, *user);
        if (!self)
            co_return;
        // The queue is already being uploaded elsewhere, so its end is followed separately instead
        // of keeping this run open.
        if (run.redeemUploadRunning)
            ErrorHooks::detach(followRedeemUpload(run.userId));
        // Awaited before the message, so the page already shows the new counts when the snack
        // appears. syncing stays set meanwhile, which keeps the applied snapshot from starting a
        // second run.
        co_await loadUser();
        if (!self)
            co_return;
        if (!triggeredAutomatically) {
            const AppLocalizer l = loc(this);
            QString message = l.tr(QString::fromLatin1("screens_home_screen.053"));
            // With 5 sent and 2 rejected the message says 3 accepted and 2 rejected. With nothing
            // sent the plain message stays, so no row of zeros is shown.
            if (run.sentCount > 0) {
                TextParams counts;
                counts.append({QString::fromLatin1("accepted"), QString::number(run.sentCount - run.rejectedCount)});
                counts.append({QString::fromLatin1("rejected"), QString::number(run.rejectedCount)});
                message = l.tr(QString::fromLatin1("screens_home_screen.052"), counts);
            }
            AlertHost::showSnack(this, message, std::chrono::seconds(3), AppAlertType::success);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // What the failed run could not read (the keyring away, the preferences failing) shows as such,
    // never as the counts read before.
    if (failure) {
        co_await loadUser();
        if (!self)
            co_return;
    }
    if (failure && !triggeredAutomatically)
        AlertHost::showSnack(this,
                                   loc(this).tr(QStringLiteral("screens_home_screen.054")) + QStringLiteral(": ")
                                       + ErrorMessageService::sanitize(ErrorValue(failure)),
                                   std::chrono::seconds(4), AppAlertType::error);
    // Cleared last. After a failure the queue is usually still pending, and the reload above would
    // start the next run at once if syncing were already false; as it is, a later tick or load
    // tries again.
    syncing = false;
    redraw.now();
}

QCoro::Task<void> HomeScreen::followRedeemUpload(QString userId)
{
    if (followingUpload)
        co_return;
    LiveGuard self(this);
    // While this is set, the background sync holds back, so it does not compete with the upload
    // that is already running.
    followingUpload = true;
    redraw.request();
    co_await offlineRedeemUploadEnded(userId);
    if (!self)
        co_return;
    // Cleared before the reload, so that the fresh snapshot can start a background sync for
    // whatever the upload left pending.
    followingUpload = false;
    // Shows the upload's outcome.
    co_await loadUser();
    if (self)
        redraw.now();
}

// ---- Navigation -----------------------------------------------------------------------------------

void HomeScreen::openRoute(const QString& route, bool allowOffline, const QVariantMap& arguments)
{
    // In offline mode a route that is not marked for it is never pushed; the user gets an
    // explanation instead.
    if (OfflineSessionService::isOfflineMode() && !allowOffline) {
        ErrorHooks::detach(showOfflineBlockedMessage());
        return;
    }
    // A tile for the page already on show must not stack a second copy of it.
    const QString current = currentRouteName();
    if (current == route)
        return;
    // The screen may also stand on the "/app-shell" route. A request for routeName then means the
    // page already shown, though the two names differ.
    if (current == QLatin1String("/app-shell") && route == routeName)
        return;
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->push(route, arguments);
}

void HomeScreen::openOnlineOnlyRoute(const QString& route, const QVariantMap& arguments)
{
    openRoute(route, false, arguments);
}

void HomeScreen::openScanScreen()
{
    const bool offline = OfflineSessionService::isOfflineMode();
    // An expired sync stops scanning only in offline mode, where the cached data would be relied
    // on. Online the camera opens whatever the age of the last sync.
    if (offline && status.expired) {
        ErrorHooks::detach(showExpiredOfflineSyncRequired());
        return;
    }
    // Passed as allowed offline, since the route itself was chosen for the present mode and
    // openRoute() would otherwise block it.
    openRoute(scanCameraRoute(offline), true);
}

void HomeScreen::runTile(const HomeServiceItem& item)
{
    switch (item.action) {
    case HomeTileAction::openRoute:
        openRoute(item.route, item.allowOffline, item.arguments);
        break;
    case HomeTileAction::openScan:
        // Goes through openScanScreen() instead of the item's own route, so the tile obeys the
        // same expiry rule as the quick scan card.
        openScanScreen();
        break;
    case HomeTileAction::syncNow:
        ErrorHooks::detach(syncOfflineWorkspace(false));
        break;
    }
}

// ---- Notices --------------------------------------------------------------------------------------

void HomeScreen::setBalanceVisibility(bool visible)
{
    storeBalanceVisibility(currentUser, visible);
    balanceVisible = visible;
    // Requested and not done at once, because the call comes from a button inside the welcome
    // card, which the redraw replaces.
    redraw.request();
}

QCoro::Task<void> HomeScreen::maybeShowAppAnnouncement()
{
    const std::optional<AppAnnouncement> announcement = announcementToShow(currentUser, lastAnnouncementShown);
    if (!announcement)
        co_return;
    LiveGuard self(this);
    // Set before the dialog opens. Each applied snapshot schedules this method again, and a load
    // that ends while the dialog is up would otherwise open the same version twice.
    lastAnnouncementShown = announcement->version;
    auto* dialog = new HomeAnnouncementDialog(*announcement, loc(this));
    if (!announcement->imageUrl.isEmpty())
        ErrorHooks::detach(loadAnnouncementImage(dialog, announcement->imageUrl));
    const int answer = co_await AlertHost::runDialog(this, dialog, true);
    // The choice is the user's whatever happened to the screen meanwhile; the way on is the screen's.
    if (answer == HomeAnnouncementDialog::DontShowAgain)
        dismissAnnouncementForGood(announcement->version);
    if (!self)
        co_return;
    if (answer == HomeAnnouncementDialog::OpenRoute)
        if (Navigator* navigator = AppAlertService::navigator())
            navigator->push(announcement->route);
}

QCoro::Task<void> HomeScreen::maybePromptLocalSecuritySetup()
{
    // Two flags for two spans: securityPromptChecking covers the awaits of the check,
    // securityPromptShown the rest of the screen's life. One load may apply two snapshots and so
    // call this twice in quick succession.
    if (securityPromptShown || securityPromptChecking)
        co_return;
    LiveGuard self(this);
    securityPromptChecking = true;
    bool due = false;
    try {
        const bool configured = co_await LocalSecurityService::hasConfiguredLocalSecurity();
        if (!configured)
            due = co_await LocalSecurityService::shouldPromptLocalSecuritySetupReminder();
    } catch (const std::exception& error) {
        // due stays false, so no dialog appears, and as securityPromptShown is not set either, a
        // later load asks again.
        qWarning("Local security suggestion skipped: %s", error.what());
    }
    if (!self)
        co_return;
    securityPromptChecking = false;
    if (!due)
        co_return;
    securityPromptShown = true;
    const int answer = co_await AlertHost::runDialog(this, new HomeSecuritySetupDialog(loc(this)), true);
    try {
        // Stored once the dialog has closed, whatever the answer, and before the screen is tested,
        // because the reminder was shown even if the screen has gone since.
        co_await LocalSecurityService::markLocalSecuritySetupReminderShown();
    } catch (const std::exception& error) {
        qWarning("Local security reminder not stored: %s", error.what());
    }
    if (!self || answer != QDialog::Accepted)
        co_return;
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        co_return;
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("showSetupHint"), true);
    navigator->push(QString::fromLatin1("/security-settings"), arguments);
}

// Builds the rows anew for each drawing. Two are always taken from statusFixed, the rest from the
// current status. A row whose third value is true carries text saying that its data could not be
// read.
QList<HomeSyncStatusRow> HomeScreen::syncStatusRows() const
{
    const AppLocalizer l = loc(this);
    const QString unavailable = l.tr(QStringLiteral("shared.local_data_unavailable"));
    QList<HomeSyncStatusRow> rows;
    rows.append({l.tr(QStringLiteral("screens_home_screen.090")),
                 syncStatusText(statusFixed.syncing, statusFixed.pendingCount, l, statusFixed.queueUnknown)});
    rows.append({l.tr(QStringLiteral("screens_home_screen.091")), formatSyncTimestamp(statusFixed.lastSyncAt, l)});
    // When the cards cannot be read, both counts are still at their default of zero, and printing
    // them would claim an empty store.
    if (status.cardsUnavailable)
        rows.append({l.tr(QStringLiteral("screens_home_screen.100")), unavailable, true});
    else
        rows.append({l.tr(QStringLiteral("screens_home_screen.100")),
                     l.tr(QStringLiteral("screens_home_screen.101"),
                          {{QStringLiteral("available"), QString::number(status.availableCount)},
                           {QStringLiteral("cached"), QString::number(status.cachedCount)}})});
    // With the cards unreadable, pendingCount holds the store's operations alone. If 3 of those
    // wait, this row gives the unreadable text instead of a 3 that looks like the total, and the
    // store row below shows the 3.
    if (status.cardsUnavailable)
        rows.append({l.tr(QStringLiteral("screens_home_screen.102")), unreadableCountText(l), true});
    else
        rows.append({l.tr(QStringLiteral("screens_home_screen.102")), QString::number(status.pendingCount)});
    const QString storeLabel = l.text(QStringLiteral("عمليات إدارة المخزون المعلقة"), QStringLiteral("Pending store operations"));
    // An unreadable store queue gets a row that says so, a count above zero gets its number, and a
    // count of zero gets no row.
    if (status.storeUnavailable)
        rows.append({storeLabel, unavailable, true});
    else if (status.storePendingCount > 0)
        rows.append({storeLabel, QString::number(status.storePendingCount)});
    if (status.rejectedCount > 0)
        rows.append({l.tr(QStringLiteral("screens_home_screen.103")), QString::number(status.rejectedCount)});
    rows.append({l.tr(QStringLiteral("screens_home_screen.104")),
                 l.tr(QStringLiteral("screens_home_screen.105"),
                      {{QStringLiteral("minutes"), QString::number(status.syncIntervalMinutes)}})});
    // Added as a further row under the same label as the first one, so the expiry stands beside
    // the sync state instead of replacing it.
    if (status.expired)
        rows.append({l.tr(QStringLiteral("screens_home_screen.090")), l.tr(QStringLiteral("screens_home_screen.106"))});
    return rows;
}

QCoro::Task<void> HomeScreen::showSyncStatusSheet()
{
    // One status page at a time; pressing the button while it is open changes nothing.
    if (statusPage)
        co_return;
    // The first two rows stay as they were when the page opened.
    statusFixed = {isSyncing(), status.pendingCount, status.lastSyncAt, status.cardsUnavailable};
    // The second argument tells whether a sync can be started now, and rebuild() passes it again
    // with each drawing. The page is a child of the screen and goes with it at the latest.
    auto* sheet = new HomeSyncStatusPage(syncStatusRows(),
                                         !isSyncing() && ConnectivityService::instance().isOnline(),
                                         [this] { ErrorHooks::detach(syncOfflineWorkspace(false)); },
                                         [this] { ErrorHooks::detach(loadUser()); }, this);
    statusPage = sheet;
    // Laid over the whole screen by hand; resizeEvent() keeps it that size. Raising it puts it
    // above the stack, and the focus makes the keyboard act on it.
    sheet->setGeometry(rect());
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    connect(sheet, &HomeSyncStatusPage::closed, this, &HomeScreen::closeSyncStatusSheet);
    // Completes when the page is gone, closed or with the screen. Not by awaiting the page's own
    // signal: a queued delivery to an object that has gone never arrives. Later, so that nobody
    // resumes inside the page's destruction.
    const auto gone = std::make_shared<detail::Event>();
    // The connection has no receiver object and the lambda shares ownership of the event, so the
    // signal is still handled when the screen itself is what goes away.
    connect(sheet, &QObject::destroyed, [gone] { QTimer::singleShot(0, [gone] { gone->fire(); }); });
    co_await gone->wait();
}

void HomeScreen::closeSyncStatusSheet()
{
    if (statusPage) {
        statusPage->hide();
        // Deleted later because this runs in answer to the page's own signal; deleting it here
        // would destroy an object that is still emitting.
        statusPage->deleteLater();
    }
    // On its own route the status page is the page: closing it goes back, never to a home screen
    // left under that route's name.
    Navigator* navigator = AppAlertService::navigator();
    // Navigation goes on only for a screen opened on the status route, and only while it is the
    // current page; otherwise the pop would remove some other page.
    if (!openSyncStatus || !navigator || navigator->pageOf(this) != navigator->currentPage())
        return;
    // With nothing below to return to, for instance when the status route was the first one, the
    // home route takes its place.
    if (navigator->canPop())
        navigator->pop();
    else
        navigator->pushNamedAndRemoveUntil(routeName);
}

QCoro::Task<void> HomeScreen::showOfflineBlockedMessage()
{
    const AppLocalizer l = loc(this);
    co_await AppAlertService::showInfo(this, l.tr(QStringLiteral("screens_home_screen.062")),
                                       l.tr(QStringLiteral("screens_home_screen.061")));
}

QCoro::Task<void> HomeScreen::showExpiredOfflineSyncRequired()
{
    const AppLocalizer l = loc(this);
    AppAlertService::ErrorOptions options;
    options.title = l.tr(QStringLiteral("screens_scan_card_screen.118"));
    // An expected state of the offline work, not a failure worth a report.
    options.reportVisibleError = false;
    TextParams minutes;
    // The interval is the one after clamping, the same that decided the expiry: a setting of 2
    // minutes is shown as 5, a missing one as 60.
    minutes.append({QString::fromLatin1("minutes"), QString::number(status.syncIntervalMinutes)});
    const QString message = l.tr(QString::fromLatin1("screens_scan_card_screen.119"), minutes);
    co_await AppAlertService::showError(this, ErrorValue(message), options);
}

// ---- Drawing --------------------------------------------------------------------------------------

void HomeScreen::updateTopBar()
{
    // Runs with every drawing and once after each show, because the shell's actions reach the bar
    // only after the first drawing.
    syncButton->setVisible(!sessionRecovery && canSyncWorkspace());
    const AppPermissions permissions = AppPermissions::fromUser(currentUser);
    // A user who may sync but has neither offline data on this device nor the card tools sees the
    // button disabled.
    syncButton->setEnabled(offlineWorkspace || permissions.canOpenCardTools());
    QString tooltip = syncStatusText(isSyncing(), status.pendingCount, loc(this), status.cardsUnavailable);
    // The count leaves out what cannot be read now: said, never shown as nothing pending.
    if (status.partUnavailable() && !isSyncing())
        tooltip += QLatin1Char('\n') + loc(this).tr(QStringLiteral("shared.local_data_unavailable"));
    syncButton->setState(isSyncing(), status.pendingCount, status.partUnavailable(), tooltip);
    const bool offline = OfflineSessionService::isOfflineMode();
    // The actions are looked up afresh because the shell adds them itself and this class keeps no
    // pointer to them.
    for (AppNotificationAction* bell : page->appBar()->findChildren<AppNotificationAction*>())
        bell->setVisible(!offline);
    // The frame sizes the box of the shell's actions before they are shown and so gives it no
    // room; give it the room its actions need.
    if (QuickLogoutAction* logout = page->appBar()->findChild<QuickLogoutAction*>())
        if (QWidget* box = logout->parentWidget(); box && box != page->appBar() && box->layout()) {
            // The box is only ever widened, so a box that is already wide enough keeps its width.
            const int needed = box->layout()->sizeHint().width();
            if (box->width() < needed)
                box->setFixedWidth(needed);
        }
}

// Chooses between the recovery page, the loading view and the content, and builds the chosen one
// from scratch. Widgets from an earlier drawing must therefore not be held on to, except through
// members that are renewed here.
void HomeScreen::rebuild()
{
    const AppLocalizer l = loc(this);
    if (sessionRecovery) {
        QLayout* column = recoveryPage->layout();
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, so the two are released separately.
        while (QLayoutItem* item = column->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        column->addWidget(recoveryBar(l.text(QStringLiteral("استعادة الجلسة"), QStringLiteral("Restore session")),
                                      recoveryPage));
        auto* recoveryScroll = new QScrollArea(recoveryPage);
        recoveryScroll->setFrameShape(QFrame::NoFrame);
        recoveryScroll->setWidgetResizable(true);
        recoveryScroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport,"
                                                     " QWidget#sessionRecovery { background: #F8FAFC; }"));
        recoveryScroll->setWidget(buildSessionRecoveryView([this] { ErrorHooks::detach(loadUser()); }, this));
        column->addWidget(recoveryScroll);
        stack->setCurrentWidget(recoveryPage);
        // Cleared with scroll, so the next drawing of the content does not read the position of an
        // old area and starts at the top.
        contentWidget = nullptr;
        scroll = nullptr;
    } else {
        stack->setCurrentWidget(page);
        if (loading) {
            scroll = nullptr;
            contentWidget = nullptr;
            page->setBody(new PelveraPageLoadingContent);
        } else {
            // Read before setBody() replaces the old area and put back afterwards, so a redraw
            // from a tick, a load or a logo does not throw the user back to the top.
            int scrollValue = 0;
            if (scroll)
                scrollValue = scroll->verticalScrollBar()->value();
            auto* area = new QScrollArea;
            area->setObjectName(QStringLiteral("homeScroll"));
            area->setFrameShape(QFrame::NoFrame);
            area->setWidgetResizable(true);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#homeContentHolder"
                                               " { background: #F8FAFC; }"));
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("homeContentHolder"));
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(kPagePadding, 4, kPagePadding, 28);
            QWidget* content = buildContent();
            // Aligned to the top, so content shorter than the window is not stretched or moved to
            // the middle.
            row->addWidget(content, 1, Qt::AlignTop);
            area->setWidget(holder);
            page->setBody(area);
            area->verticalScrollBar()->setValue(scrollValue);
            scroll = area;
            contentWidget = content;
        }
    }
    updateTopBar();
    // An open status page is refreshed from the same status as the content behind it, so its
    // counts and its sync button follow a run as it starts and ends.
    if (statusPage)
        statusPage->setContent(syncStatusRows(),
                               !isSyncing() && ConnectivityService::instance().isOnline());
    emit rebuilt();
}

// Puts the column together from the current members and reads nothing from storage, so it can be
// called for any change of state. The verification reminder and the quick scan card appear only
// for the users they concern.
QWidget* HomeScreen::buildContent()
{
    const AppLocalizer l = loc(this);
    const AppPermissions permissions = AppPermissions::fromUser(currentUser);
    const RoleExperience role = roleExperience(permissions, l);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    content->setMaximumWidth(contentMaxWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    HomeWelcomeData welcome;
    welcome.greeting = l.tr(QStringLiteral("screens_home_screen.084"));
    QString username;
    if (currentUser && currentUser->is_object())
        username = json::qtext(json::find(*currentUser, "username")).value_or(QString()).trimmed();
    welcome.name = UserDisplayName::fromMap(currentUser ? &*currentUser : nullptr, username);
    welcome.logo = logoImage;
    welcome.gradientStart = role.gradientStart;
    welcome.gradientEnd = role.gradientEnd;
    welcome.balanceLabel = l.tr(QStringLiteral("screens_home_screen.093"));
    // A missing user or an unreadable balance is shown as 0, which also counts as not negative.
    double balance = 0;
    if (currentUser && currentUser->is_object())
        balance = json::toDouble(json::find(*currentUser, "balance")).value_or(0);
    welcome.amount = balanceVisible ? CurrencyFormatter::ils(balance) : QStringLiteral("******");
    welcome.negative = balance < 0;
    welcome.balanceVisible = balanceVisible;
    welcome.eyeTooltip = l.tr(QString::fromLatin1(balanceVisible ? "screens_home_screen.096" : "screens_home_screen.099"));
    // The last sync is read only for users who may scan offline. For others lastSyncAt stays
    // empty, and the line would say that no sync has taken place.
    if (permissions.canOfflineCardScan()) {
        QString suffix;
        if (OfflineSessionService::isOfflineMode())
            suffix = l.tr(QStringLiteral("screens_home_screen.117"));
        welcome.syncLine = l.tr(QStringLiteral("screens_home_screen.116"),
                                {{QStringLiteral("time"), formatSyncTimestamp(status.lastSyncAt, l)},
                                 {QStringLiteral("suffix"), suffix}});
    }
    welcome.onToggleBalance = [this] { setBalanceVisibility(!balanceVisible); };
    column->addWidget(new HomeWelcomeCard(std::move(welcome), content));

    const VerificationState verification = verificationState(currentUser);
    // Every state but verified gets the reminder; the flag selects the wording for an application
    // that is already under review.
    if (verification != VerificationState::verified)
        column->addWidget(buildVerificationReminder(
            verification == VerificationState::underReview,
            [this] { openOnlineOnlyRoute(QStringLiteral("/account-verification")); }, this));

    if (permissions.canOpenCardTools())
        column->addWidget(new HomeQuickScanCard(
            permissions.canIssueCards(), [this] { openScanScreen(); },
            [this] { openOnlineOnlyRoute(QStringLiteral("/create-card-quick")); }, this, content));

    column->addWidget(buildHomeServicesSection(role.label, serviceItems(),
                                               [this](const HomeServiceItem& item) { runTile(item); }, this));
    // Takes up the spare height, so the sections keep their own size and stay together at the top.
    column->addStretch(1);
    return content;
}

} // namespace pelvora
