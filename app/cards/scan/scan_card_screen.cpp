/*
 * Runs the card scan page, online or offline, from its route arguments to the panel showing a
 * looked-up card. The constructor sets the session's mode, builds the widgets once and starts
 * load(), which fetches the user and the offline counts and then clears the loading flag.
 * Afterwards state changes first and refreshView() copies it into the existing widgets; only the
 * result section is thrown away and built again. Overlay pages lie over the main page in a stacked
 * layout, each awaited through a shared event. Coroutines here can outlast the screen, so they
 * test a LiveGuard after waiting, before touching members.
 */
#include "app/cards/scan/scan_card_screen.h"

#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/services/offline_session_service.h"
#include "app/cards/scan/offline_status_views.h"
#include "app/cards/scan/scan_card_presentation.h"
#include "app/cards/scan/scan_card_presentation_policy.h"
#include "app/core/widgets/shown_catch_up.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// Joins the screen's prefix and a short id into a full text key: scanKey("093") gives
// "screens_scan_card_screen.093".
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

// Built during static initialisation, so routeNames() must first be called after that: its list
// copies these values once and keeps them.
const QString kScanRoute = QStringLiteral("/scan-card");
const QString kScanCameraRoute = QStringLiteral("/scan-card-camera");
const QString kOfflineRoute = QStringLiteral("/scan-card-offline");
const QString kOfflineCameraRoute = QStringLiteral("/scan-card-offline-camera");
const QString kContactlessRoute = QStringLiteral("/prepaid-multipay-contactless-accept");

// The page under the offline screen's own top bar: the page background, carrying the shadows of
// the cards on it.
class OfflinePage : public QWidget {
public:
    // The page registers itself as the place where card shadows are drawn, and paintEvent() keeps
    // its side of that by calling paintHostedShadows().
    explicit OfflinePage(QWidget* parent) : QWidget(parent) { ShadowCaster::markExplicitHost(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The background goes first; filled after the shadows it would cover them.
        painter.fillRect(rect(), AppTheme::pageBackground);
        ShadowCaster::paintHostedShadows(this, painter);
    }
};

// Dims the screen behind the drawer; a click closes it.
class DrawerScrim : public QWidget {
public:
    DrawerScrim(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::withAlpha(AppTheme::ink, 0.32));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // An accepted press ends here and is not passed on to the parent widget, which is the main
        // page.
        event->accept();
        onClick();
    }

private:
    std::function<void()> onClick;
};

// The thin bar under the camera button while the screen loads.
class ThinProgressBar : public QWidget {
public:
    explicit ThinProgressBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(3);
        timer.setInterval(16);
        connect(&timer, &QTimer::timeout, this, [this] {
            // The phase counts the milliseconds of a 1400 ms sweep and grows by the timer's own
            // interval, so the two 16s must change together. The remainder starts the next sweep
            // without a jump: 1392 + 16 = 1408 becomes 8.
            phase = (phase + 16) % 1400;
            update();
        });
    }

protected:
    // The timer runs only while the bar is visible, so a loaded screen is not woken every 16 ms.
    // The phase is kept, and the next showing goes on from there.
    void showEvent(QShowEvent*) override { timer.start(); }
    void hideEvent(QHideEvent*) override { timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::withAlpha(AppTheme::primaryTeal, 0.14));
        const qreal span = width() * 0.35;
        // The moving part starts just outside the left edge and ends just outside the right one.
        // In a bar 200 wide the span is 70: phase 0 gives x = -70, phase 700 gives 65, and near
        // 1400 x approaches 200.
        const qreal x = (width() + span) * (phase / 1400.0) - span;
        painter.fillRect(QRectF(x, 0, span, height()), AppTheme::primaryTeal);
    }

private:
    QTimer timer;
    int phase = 0;
};

// The tinted panel of the result section.
class ResultSectionPanel : public QWidget {
public:
    ResultSectionPanel(QColor color, QWidget* parent) : QWidget(parent), color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, AppTheme::withAlpha(color, 0.14));
        gradient.setColorAt(1, AppTheme::withAlpha(color, 0.04));
        // The half-pixel inset puts the centre of the one-pixel outline on pixel centres and keeps
        // all of it inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(AppTheme::withAlpha(color, 0.28), 1));
        // White goes under the tint because the gradient is nearly transparent and would otherwise
        // let the card behind show through. The pen stays set for both passes, so the outline is
        // drawn twice and looks stronger than its single alpha of 0.28.
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 20, 20);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, 20, 20);
    }

private:
    QColor color;
};

QLabel* centredLabel(const QString& text, const TextStyle& style, QWidget* parent, const char* name)
{
    auto* label = AppTheme::label(text, style, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Routes ----

const QStringList& ScanCardScreen::routeNames()
{
    static const QStringList names{kScanRoute, kScanCameraRoute, kOfflineRoute, kOfflineCameraRoute, kContactlessRoute};
    return names;
}

std::optional<ScanCardScreen::Arguments> ScanCardScreen::Arguments::forRoute(const QString& route,
                                                                             const QVariantMap& arguments)
{
    Arguments a;
    const auto fromMap = [&arguments](const char* key) { return route_args::flag(arguments, QLatin1String(key)); };
    // This route names no mode of its own, so it takes the one the session is already in, and it
    // ignores the argument map. It has to be tested before the general path, which would always
    // make it online because its name is not an offline one.
    if (route == kContactlessRoute) {
        a.offline = OfflineSessionService::isOfflineMode();
        a.autoReadNfc = true;
        return a;
    }
    if (!routeNames().contains(route))
        return std::nullopt;
    a.initialBarcode = route_args::text(arguments, QStringLiteral("initialBarcode"));
    a.autoReadNfc = fromMap("autoReadNfc");
    a.offline = route == kOfflineRoute || route == kOfflineCameraRoute;
    // A camera route opens the scanner by its name alone, the other routes only when the flag asks
    // for it. For example, "/scan-card-offline" with autoOpenScanner set gives offline and
    // autoOpenScanner both true.
    a.autoOpenScanner = route == kScanCameraRoute || route == kOfflineCameraRoute || fromMap("autoOpenScanner");
    // Honoured on the plain online route only; on the camera and offline routes the flag is
    // dropped without notice.
    a.openTemporaryTransferCreator = route == kScanRoute && fromMap("openTemporaryTransferCreator");
    return a;
}

// Gives null for a route that forRoute() does not know, so a caller can tell it is not for this
// screen. The new screen has no parent yet, and the caller has to take ownership of it.
QWidget* ScanCardScreen::create(const QString& route, const QVariantMap& arguments)
{
    const std::optional<Arguments> parsed = Arguments::forRoute(route, arguments);
    return parsed ? new ScanCardScreen(*parsed) : nullptr;
}

// ---- Start and end ----

ScanCardScreen::ScanCardScreen(Arguments arguments, QWidget* parent) : QWidget(parent), args(std::move(arguments))
{
    setObjectName(QStringLiteral("scanCardScreen"));
    useReadingOrderFocus(this);
    // The mode belongs to the session service and not to this screen, so opening the screen
    // changes it for whoever asks the service next. On the contactless route this writes back the
    // value that forRoute() read.
    OfflineSessionService::setOfflineMode(args.offline);
    connectivityCatchUp = new ShownCatchUp(this, [this] { catchUpWithConnectivity(); });
    connectivityConnection = connect(&ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this,
                                     &ScanCardScreen::handleConnectivityChanged);
    tickTimer.setInterval(std::chrono::milliseconds(tickIntervalMs));
    tickWhileShown(tickTimer, this, [this] { tick(); });
    tickTimer.start();
    languageTexts = new LanguageTexts(this);
    buildView();
    // Needs the field that buildView() has just made. This only fills in the text; starting a
    // search is left to maybeSearchInitialBarcode() at the end of load().
    if (args.initialBarcode && !args.initialBarcode->isEmpty())
        codeField->setText(*args.initialBarcode);
    // The texts that depend on the state are set with it; a change of language sets them again in
    // place, on the same screen with its card, typed code and work in flight.
    languageTexts->alsoOnChange([this](const AppLocalizer&) {
        refreshLeadingButton();
        refreshView();
    });
    // Comes last because a QCoro task starts running at once, inside this constructor, and load()
    // soon calls refreshView(), which uses the widgets built above without testing most of them.
    ErrorHooks::detach(load());
}

ScanCardScreen::~ScanCardScreen()
{
    // Set before anything else: the events fired below can resume pushOverlay() while this object
    // still exists, and the flag tells it to leave the pages alone. refreshView() also returns
    // early on it.
    ending = true;
    tickTimer.stop();
    // Left to Qt, the connection would end only in the QObject destructor, when the members of
    // this class are already gone. Dropped here, no connectivity signal can reach a half-destroyed
    // screen.
    disconnect(connectivityConnection);
    if (routeSubscribed)
        AppRouteObserver::instance().unsubscribe(this);
    // Pages still open over the screen end their waits now, while the screen is whole.
    const QList<std::shared_ptr<detail::Event>> waits = overlayWaits;
    // The loop walks a copy whose pointers keep the events alive, so code resumed by fire() may
    // change overlayWaits without disturbing it.
    for (const std::shared_ptr<detail::Event>& wait : waits)
        wait->fire();
}

// A screen is built before it has a page in the navigator, so the constructor is too early to
// subscribe to the route or to settle the back arrow. Both are tried on every showing, and
// repeating them does no harm.
void ScanCardScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    subscribeToRoute();
    refreshLeadingButton();
}

// Chooses between going back and opening the menu; without a navigator the answer is false.
// Example: while the screen is being built above one open route it has no page yet, depth() is 1
// and the answer is already true. Once it is pushed, canPop() decides.
bool ScanCardScreen::offlineCanGoBack() const
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        return false;
    // Built before it is pushed: any route below makes one to go back to.
    if (!navigator->pageOf(this))
        return navigator->depth() >= 1;
    return navigator->canPop();
}

void ScanCardScreen::refreshLeadingButton()
{
    // The button is made only with the offline top bar, while showEvent() and a change of language
    // call this in both modes.
    if (!leadingButton)
        return;
    const bool back = offlineCanGoBack();
    const AppLocalizer texts = loc(this);
    leadingButton->setIcon(back ? "arrow-back"_icon : "menu"_icon);
    leadingButton->setToolTip(back ? texts.tr(QStringLiteral("shared.back")) : texts.tr(scanKey("175")));
}

// The flag is set only after a real subscription, so an attempt made before the screen has a page
// is repeated at the next showing. The destructor relies on the same flag to unsubscribe exactly
// when there is something to undo.
void ScanCardScreen::subscribeToRoute()
{
    if (routeSubscribed)
        return;
    Navigator* navigator = AppRouteObserver::instance().navigator();
    if (!navigator || !navigator->pageOf(this))
        return;
    AppRouteObserver::instance().subscribe(this, this);
    routeSubscribed = true;
}

// Fetches the user, then checks the offline permission where it applies, then reads the offline
// counts, and only then starts the automatic steps. Errors are logged and not passed on: success,
// refusal and failure all reach the end, where the loading state is cleared and loaded() is
// emitted.
QCoro::Task<void> ScanCardScreen::load()
{
    LiveGuard self(this);
    bool refused = false;
    try {
        AuthService session;
        const std::optional<Json> current = co_await session.currentUser();
        // The screen may have been destroyed during the wait. Each wait in this method is followed
        // by such a test before a member is used.
        if (!self)
            co_return;
        user = current;
        // Goes before the refresh, because the label and icon of the auto-redeem button are read
        // from this state.
        syncAutoRedeemState(user);
        refreshView();
        if (args.offline && !args.autoReadNfc) {
            const bool allowed = co_await ensureOfflinePermissionAllowed();
            if (!self)
                co_return;
            // A refusal skips the counts and the automatic steps, but the code after the try block
            // still runs, so the loading bar does not stay on for good.
            refused = !allowed;
        }
        if (!refused) {
            // Both tasks are started before the first is awaited, so they run side by side and the
            // wait is about as long as the slower one. Awaiting each as it is created would add
            // the two times together.
            QCoro::Task<void> status = refreshOfflineCardStatus();
            QCoro::Task<void> slotCount = loadOfflineTransferSlotCount();
            co_await std::move(status);
            co_await std::move(slotCount);
            if (!self)
                co_return;
            // Cleared already here so that the automatic steps below find a usable screen. The
            // same assignment after the try block serves the refused and failed paths, which never
            // get here.
            loading = false;
            refreshView();
            maybeOpenScannerAutomatically();
            ErrorHooks::detach(prepareBackgroundScanData());
            if (args.openTemporaryTransferCreator && !transferCreatorScheduled) {
                transferCreatorScheduled = true;
                // Runs from the event loop, after this stretch of load() has returned. With the
                // screen as its context the call is dropped if the screen is destroyed first, and
                // the flag set above keeps it to one opening.
                QTimer::singleShot(0, this, [this] { ErrorHooks::detach(showTemporaryTransferCreator()); });
            }
            maybeReadNfcAutomatically();
        }
    } catch (const std::exception& error) {
        qWarning("Scan screen load failed: %s", error.what());
        if (self) {
            // After a failure the counts are shown as none, since values from a half-finished load
            // could promise cards that were never confirmed.
            offlineSnapshot.availableCount = 0;
            offlineTransferSlots = 0;
        }
    }
    if (!self)
        co_return;
    loading = false;
    refreshView();
    maybeSearchInitialBarcode();
    emit loaded();
}

// Does nothing without a connection. The two synchronisations are started and not awaited: neither
// holds up the other, and the next tick comes whether or not they have ended.
void ScanCardScreen::tick()
{
    if (!ConnectivityService::instance().isOnline())
        return;
    ErrorHooks::detach(syncOfflineCardsForCurrentUser());
    ErrorHooks::detach(syncOfflineNfcPayments());
}

QString ScanCardScreen::codeText() const { return codeField->text(); }

void ScanCardScreen::setCodeText(const QString& text) { codeField->setText(text); }

// Drops all that belongs to the last card and keeps the user, the offline counts and the opened
// sections. The remembered redeemed code has to go with the card; if it stayed, a later lookup of
// the same code would be shown as redeemed just now.
void ScanCardScreen::clearTransientScanState()
{
    codeField->clear();
    setCurrentCard(std::nullopt);
    searching = false;
    processing = false;
    autoRedeemedCode.reset();
    refreshView();
}

// Clears first, so the previous card is no longer on the main page when the scanner closes without
// a result.
void ScanCardScreen::scanAnotherCard()
{
    clearTransientScanState();
    ErrorHooks::detach(openScannerDialog());
}

// Only stores the card. The result section follows at the next refreshView(), which the caller has
// to request.
void ScanCardScreen::setCurrentCard(std::optional<VirtualCard> value) { card = std::move(value); }

void ScanCardScreen::replaceRoute(const QString& route)
{
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->pushReplacement(route);
}

// A screen without a navigator, or not placed on one of its pages, counts as being on top, because
// nothing is known to cover it. Otherwise its page has to be the current one. The route observer's
// navigator is asked only when the alert service has none.
bool ScanCardScreen::isTopRoute() const
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        navigator = AppRouteObserver::instance().navigator();
    if (!navigator)
        return true;
    QWidget* page = navigator->pageOf(this);
    return !page || navigator->currentPage() == page;
}

// ---- Overlay pages ----

QCoro::Task<bool> ScanCardScreen::pushOverlay(QWidget* page, std::shared_ptr<detail::Event> closed)
{
    // The page may be deleted by other code while it is open; the guard then turns null and the
    // removal below is skipped.
    const QPointer<QWidget> guard(page);
    // Listed so that the destructor can end this wait. Without the entry, a screen destroyed under
    // an open page would leave the coroutine suspended until someone else fired the event.
    overlayWaits.append(closed);
    pages->addWidget(page);
    pages->setCurrentWidget(page);
    emit stateChanged();
    LiveGuard self(this);
    co_await closed->wait();
    // False tells the caller that the screen is gone or going, and that it must not touch members
    // any more. Both tests are needed: during the destructor the object still exists, and only the
    // flag shows that it is ending.
    if (!self || ending)
        co_return false;
    overlayWaits.removeAll(closed);
    if (guard) {
        pages->removeWidget(guard);
        guard->deleteLater();
    }
    // Closing any overlay leads to the main page, not to the page that was current before it was
    // opened.
    pages->setCurrentWidget(mainPage);
    emit stateChanged();
    co_return true;
}

void ScanCardScreen::openDrawer()
{
    // The drawer is made at the first press and kept. If the shell offers none, or its factory
    // returns null, nothing is stored and the next press tries again.
    if (!drawer) {
        const PageScaffold::ShellChrome& chrome = PageScaffold::shellChrome();
        if (!chrome.drawer)
            return;
        Navigator* navigator = AppAlertService::navigator();
        const std::optional<QString> route = navigator ? navigator->routeNameOf(this) : std::nullopt;
        drawer = chrome.drawer(mainPage, route.value_or(kOfflineRoute));
        if (!drawer)
            return;
        drawer->setParent(mainPage);
    }
    if (!scrim)
        scrim = new DrawerScrim(mainPage, [this] { closeDrawer(); });
    // Sized at every opening, as the window may have changed since the last one. The scrim is
    // raised before the drawer, so the drawer ends on top and still receives its own clicks.
    scrim->setGeometry(mainPage->rect());
    scrim->show();
    scrim->raise();
    // The drawer's preferred width is kept between 260 and 320: a hint of 200 gives 260, 290 stays
    // 290, and 400 gives 320.
    const int width = qMin(320, qMax(260, drawer->sizeHint().width()));
    // The drawer sits on the side where reading starts. On a page 800 wide with a drawer of 300, a
    // right-to-left layout puts it at x = 500.
    const int x = layoutDirection() == Qt::RightToLeft ? mainPage->width() - width : 0;
    drawer->setGeometry(x, 0, width, mainPage->height());
    drawer->show();
    drawer->raise();
}

void ScanCardScreen::closeDrawer()
{
    // Both are hidden and not deleted, so the next opening reuses them. Either can still be null
    // if the drawer was never opened.
    if (scrim)
        scrim->hide();
    if (drawer)
        drawer->hide();
}

// ---- View ----

void ScanCardScreen::buildView()
{
    // The lock view and the normal view are both built here, whatever the user may do, because the
    // user is not known yet. refreshView() later shows exactly one of them.
    pages = new QStackedLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    // No access: a centred card with a lock.
    noAccessView = new QWidget(body);
    noAccessView->setObjectName(QStringLiteral("scanNoAccess"));
    auto* lockColumn = new QVBoxLayout(noAccessView);
    lockColumn->addStretch(1);
    auto* lockCard = new PelveraCard(noAccessView);
    lockCard->setCardWidth(420);
    lockCard->contentLayout()->setSpacing(14);
    lockCard->contentLayout()->addWidget(new ScanIconBadge("lock"_icon, AppTheme::danger, 64, true, lockCard), 0,
                                         Qt::AlignHCenter);
    lockCard->contentLayout()->addWidget(languageTexts->text(
        centredLabel(QString(), {17, 800, AppTheme::ink, 1.4}, lockCard, "noAccessText"),
        [](const AppLocalizer& t) { return t.tr(scanKey("093")); }));
    lockColumn->addWidget(lockCard, 0, Qt::AlignHCenter);
    lockColumn->addStretch(1);
    bodyColumn->addWidget(noAccessView);

    // Normal: the scanner panel in a scrolling page at most 1200 wide.
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(buildScannerPanel(content));
    // Takes up the spare height, so a short panel stays at the top of the page and is not
    // stretched.
    contentColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(this, 18), true);
    container->setPaddingInsideScrollArea(true);
    normalView = container;
    normalView->setParent(body);
    bodyColumn->addWidget(normalView, 1);

    if (!args.offline) {
        scaffold = new PageScaffold(this);
        scaffold->setObjectName(QStringLiteral("scanScaffold"));
        languageTexts->set(scaffold, &PageScaffold::setTitle, [](const AppLocalizer& t) {
            return t.text(QStringLiteral("فحص البطاقات"), QStringLiteral("Card scan"));
        });
        scaffold->setBody(body);
        mainPage = scaffold;
    } else {
        auto* page = new OfflinePage(this);
        page->setObjectName(QStringLiteral("scanOfflinePage"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Assigned before the top bar is built, because buildOfflineAppBar() uses mainPage as the
        // parent of the bar.
        mainPage = page;
        column->addWidget(buildOfflineAppBar());
        column->addWidget(body, 1);
    }
    pages->addWidget(mainPage);
}

QWidget* ScanCardScreen::buildOfflineAppBar()
{
    auto* bar = new QWidget(mainPage);
    bar->setObjectName(QStringLiteral("offlineAppBar"));
    bar->setFixedHeight(PageScaffold::toolbarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);

    auto* leading = new QWidget(bar);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    auto* lead = new ScanButton(QString(), "menu"_icon, leading);
    lead->setObjectName(QStringLiteral("offlineLeadingButton"));
    lead->setStyle(ScanButton::Style::Text);
    lead->setAccent(AppTheme::ink);
    lead->setButtonHeight(44);
    lead->setFixedWidth(44);
    lead->setOnPressed([this] {
        // Asked again at the moment of the press, because routes may have come or gone since the
        // icon was last set.
        if (offlineCanGoBack()) {
            if (Navigator* current = AppAlertService::navigator())
                current->pop();
        } else {
            openDrawer();
        }
    });
    leadingButton = lead;
    // Works only after leadingButton has been assigned, since the method returns at once while it
    // is null.
    refreshLeadingButton();
    leadingRow->addWidget(lead);
    leadingRow->addStretch(1);

    auto* title = languageTexts->text(AppTheme::label(QString(), {19, 800, AppTheme::ink, 0}, bar), [](const AppLocalizer& t) {
        return t.text(QStringLiteral("فحص البطاقات"), QStringLiteral("Card scan"));
    });
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setAlignment(Qt::AlignCenter);
    // With its width hint ignored, a long title cannot widen the bar; it gets what the two sides
    // leave over.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* actions = new QWidget(bar);
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(6);
    countButton = new ScanButton(QStringLiteral("0"), "inventory"_icon, actions);
    countButton->setObjectName(QStringLiteral("offlineCountButton"));
    countButton->setStyle(ScanButton::Style::Tonal);
    countButton->setButtonHeight(42);
    countButton->setOnPressed([this] { ErrorHooks::detach(showOfflineStatusSheet()); });
    auto* book = new ScanButton(QString(), "book"_icon, actions);
    book->setObjectName(QStringLiteral("offlineDebtBookButton"));
    languageTexts->set(book, &QWidget::setToolTip, [](const AppLocalizer& t) { return t.tr(scanKey("117")); });
    book->setStyle(ScanButton::Style::Text);
    book->setAccent(AppTheme::ink);
    book->setButtonHeight(44);
    book->setFixedWidth(44);
    book->setOnPressed([] {
        Navigator* current = AppAlertService::navigator();
        // Pressing again while the debt book is already the current route does not put a second
        // one on top.
        if (current && current->currentRouteName() != QLatin1String("/debt-book"))
            current->push(QStringLiteral("/debt-book"));
    });
    actionsRow->addWidget(countButton);
    actionsRow->addWidget(book);

    row->addWidget(leading);
    row->addWidget(title, 1);
    row->addWidget(actions);
    // The title stays centred: both sides take the same room.
    const int side = qMax(actions->sizeHint().width() + 24, 120);
    leading->setFixedWidth(side);
    actions->setFixedWidth(side);
    return bar;
}

QWidget* ScanCardScreen::buildScannerPanel(QWidget* parent)
{
    auto* panel = new PelveraCard(parent);
    panel->setObjectName(QStringLiteral("scannerPanel"));
    panel->setPadding(QMargins(22, 22, 22, 22));
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(14);
    heading->addWidget(new ScanIconBadge("scanner"_icon, AppTheme::primaryTeal, 52, false, panel), 0, Qt::AlignVCenter);
    auto* headingText = new QVBoxLayout;
    headingText->setSpacing(3);
    panelTitle = AppTheme::label(QString(), {20, 800, AppTheme::ink, 0}, panel);
    panelTitle->setObjectName(QStringLiteral("scanPanelTitle"));
    headingText->addWidget(panelTitle);
    auto* subtitle = languageTexts->text(AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 0}, panel), [](const AppLocalizer& t) {
        return t.text(QStringLiteral("وجّه الكاميرا نحو رمز البطاقة"), QStringLiteral("Point the camera at the card code"));
    });
    subtitle->setObjectName(QStringLiteral("scanPanelSubtitle"));
    subtitle->setWordWrap(true);
    headingText->addWidget(subtitle);
    heading->addLayout(headingText, 1);
    column->addLayout(heading);
    column->addSpacing(4);

    if (args.offline) {
        offlineBanner = new OfflineModeBanner(panel);
        column->addWidget(offlineBanner);
    }

    cameraButton = new ScanButton(QString(), "camera"_icon, panel);
    const char* cameraKey = args.offline ? "077" : "005";
    // The lambda keeps the bare pointer and runs again at every change of language. That is sound
    // because the pointer refers to a string literal, which lives as long as the program.
    languageTexts->set(cameraButton, &ScanButton::setLabel, [cameraKey](const AppLocalizer& t) { return t.tr(scanKey(cameraKey)); });
    cameraButton->setObjectName(QStringLiteral("scan-open-camera"));
    cameraButton->setFullWidth(true);
    cameraButton->setButtonHeight(54);
    cameraButton->setOnPressed([this] { ErrorHooks::detach(openScannerDialog()); });
    column->addWidget(cameraButton);

    progressBar = new ThinProgressBar(panel);
    progressBar->setObjectName(QStringLiteral("scanLoadingBar"));
    column->addWidget(progressBar);

    manualToggle = new ScanButton(QString(), "keyboard"_icon, panel);
    manualToggle->setObjectName(QStringLiteral("scan-toggle-manual-entry"));
    manualToggle->setStyle(ScanButton::Style::Outlined);
    manualToggle->setFullWidth(true);
    // The order matters. The flag is flipped first because the end of a running animation reads
    // it, and the focus is set last because animateSection() has by then made the field visible.
    manualToggle->setOnPressed([this] {
        manualEntryShown = !manualEntryShown;
        animateSection(manualSection, manualEntryShown);
        refreshView();
        if (manualEntryShown)
            codeField->setFocus();
    });
    column->addWidget(manualToggle);

    manualSection = new QWidget(panel);
    manualSection->setObjectName(QStringLiteral("scan-manual-entry"));
    auto* manualColumn = new QVBoxLayout(manualSection);
    manualColumn->setContentsMargins(0, 4, 0, 4);
    manualColumn->setSpacing(6);
    const auto cardNumber = [](const AppLocalizer& t) { return t.text(QStringLiteral("رقم البطاقة"), QStringLiteral("Card number")); };
    auto* fieldLabel = languageTexts->text(AppTheme::label(QString(), {13, 700, AppTheme::primaryTeal, 0}, manualSection), cardNumber);
    manualColumn->addWidget(fieldLabel);
    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(10);
    codeField = new QLineEdit(manualSection);
    codeField->setObjectName(QStringLiteral("scanCodeField"));
    // Card numbers and codes read left to right in both languages.
    codeField->setLayoutDirection(Qt::LeftToRight);
    codeField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    languageTexts->set(codeField, &QLineEdit::setPlaceholderText, cardNumber);
    codeField->addAction(icons().icon("qr-code"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    codeField->setMinimumHeight(48);
    connect(codeField, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(search()); });
    auto* spinner = new PelveraSpinner(18, 2.2, codeField);
    spinner->setObjectName(QStringLiteral("scanSearchSpinner"));
    spinner->hide();
    // Stored before the event filter is installed on the field, because eventFilter() uses the
    // spinner without testing it. The spinner belongs to no layout, so that filter alone places
    // it.
    searchSpinner = spinner;
    codeField->installEventFilter(this);
    entryRow->addWidget(codeField, 1);
    searchButton = new ScanButton(QString(), "search"_icon, manualSection);
    const char* searchKey = args.offline ? "076" : "006";
    languageTexts->set(searchButton, &ScanButton::setLabel, [searchKey](const AppLocalizer& t) { return t.tr(scanKey(searchKey)); });
    searchButton->setObjectName(QStringLiteral("scanSearchButton"));
    searchButton->setButtonHeight(48);
    searchButton->setOnPressed([this] { ErrorHooks::detach(search()); });
    entryRow->addWidget(searchButton);
    manualColumn->addLayout(entryRow);
    manualSection->setVisible(false);
    column->addWidget(manualSection);

    otherToggle = new ScanButton(QString(), "tune"_icon, panel);
    otherToggle->setObjectName(QStringLiteral("scan-toggle-additional-options"));
    otherToggle->setStyle(ScanButton::Style::Outlined);
    otherToggle->setFullWidth(true);
    otherToggle->setOnPressed([this] {
        otherOptionsShown = !otherOptionsShown;
        animateSection(otherSection, otherOptionsShown);
        refreshView();
    });
    column->addWidget(otherToggle);

    otherSection = new QWidget(panel);
    otherSection->setObjectName(QStringLiteral("scan-additional-options"));
    otherColumn = new QVBoxLayout(otherSection);
    otherColumn->setContentsMargins(0, 4, 0, 4);
    otherColumn->setSpacing(12);
    otherButtons = new QWidget(otherSection);
    otherButtons->setObjectName(QStringLiteral("scanOtherButtons"));
    auto* flow = new FlowLayout(otherButtons, 10, 10);
    // Makes one tonal button without a label; refreshView() gives it its text, visibility and busy
    // state. It finds the buttons by these object names and uses the result without a test, so a
    // name changed here has to be changed there as well.
    const auto option = [&](const char* name, std::optional<QString> icon, std::function<void()> action) {
        auto* button = new ScanButton(QString(), icon, otherButtons);
        button->setObjectName(QLatin1String(name));
        button->setStyle(ScanButton::Style::Tonal);
        button->setButtonHeight(44);
        button->setOnPressed(std::move(action));
        flow->addWidget(button);
        return button;
    };
    option("scan-read-message", "paste"_icon, [this] { ErrorHooks::detach(readCardNumberFromClipboard()); });
    option("scan-read-written-number", "document-scanner"_icon, [this] { ErrorHooks::detach(readWrittenCardNumber()); });
    option("scan-nfc-option", "contactless"_icon, [this] { ErrorHooks::detach(readNfcFromUnifiedScanner()); });
    option("scan-offline-option", "cloud-off"_icon, [this] { ErrorHooks::detach(switchScanMode()); });
    option("scan-temporary-transfer", "qr-code"_icon, [this] { ErrorHooks::detach(showTemporaryTransferCreator()); });
    option("scan-auto-redeem", "touch-app"_icon, [this] { ErrorHooks::detach(toggleAutoRedeemOnScan()); });
    otherColumn->addWidget(otherButtons);
    // The status card exists only on an offline screen, and refreshView() tests the pointer before
    // using it.
    if (args.offline) {
        auto* status = new OfflineStatusCard(otherSection);
        otherColumn->addWidget(status);
        offlineStatusCard = status;
    }
    otherSection->setVisible(false);
    column->addWidget(otherSection);

    // This host stays for the life of the panel, while rebuildResultSection() replaces the single
    // section inside it.
    resultHost = new QWidget(panel);
    resultHost->setObjectName(QStringLiteral("scanResultHost"));
    resultLayout = new QVBoxLayout(resultHost);
    resultLayout->setContentsMargins(0, 6, 0, 0);
    column->addWidget(resultHost);
    return panel;
}

// Opens or closes a section by animating its maximum height, which lets the surrounding column
// move along smoothly. The caller has to flip the section's own flag beforehand, because the end
// of a closing animation reads it.
void ScanCardScreen::animateSection(QWidget* section, bool show)
{
    auto* animation = new QPropertyAnimation(section, "maximumHeight", section);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    const int full = section->sizeHint().height();
    if (show) {
        // Capped at zero before it is shown, so the section does not flash at full height ahead of
        // the first animation step.
        section->setMaximumHeight(0);
        section->setVisible(true);
        animation->setStartValue(0);
        animation->setEndValue(full);
        // Lifts the limit once the section is open. Left at the animated height, it would cut off
        // buttons that wrap onto a further row or labels that grow with another language.
        connect(animation, &QPropertyAnimation::finished, section, [section] { section->setMaximumHeight(QWIDGETSIZE_MAX); });
    } else {
        // Starts from the height on screen and not from the full one, so a section closed while it
        // is still opening shrinks from where it is.
        animation->setStartValue(section->height());
        animation->setEndValue(0);
        connect(animation, &QPropertyAnimation::finished, section, [this, section] {
            // Toggled again meanwhile: leave it shown.
            const bool wanted = section == manualSection ? manualEntryShown : otherOptionsShown;
            if (!wanted)
                section->setVisible(false);
            section->setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    // Each call makes a new animation, which deletes itself when it stops; the section as parent
    // frees it if the panel goes away first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Copies the whole state into the widgets, so any code that changes a member calls this afterwards
// and need not know which widgets depend on it. It may run any number of times. It ends by
// emitting stateChanged(), so a directly connected handler must not call it back without a
// condition.
void ScanCardScreen::refreshView()
{
    if (ending)
        return;
    const AppLocalizer texts = loc(this);
    const AppPermissions permissions = AppPermissions::fromUser(user);
    const bool blocked = isOfflineUseBlocked();

    // A missing user is not treated as a refusal: until load() has stored one, the normal view
    // stays and the lock does not appear.
    const bool noAccess = user && !ScanCardPresentation::canAccessScanScreen(user) && !args.autoReadNfc;
    noAccessView->setVisible(noAccess);
    normalView->setVisible(!noAccess);

    // Offline is tested first and wins over the role. A user who can issue cards but is no driver
    // sees "Driver Workspace" on an offline screen and "Accept Card" on an online one.
    if (permissions.isDriverRole() || args.offline)
        panelTitle->setText(texts.text(QStringLiteral("مساحة السائق"), QStringLiteral("Driver Workspace")));
    else if (permissions.canIssueCards() || permissions.canAcceptPrepaidMultipayPayments())
        panelTitle->setText(texts.text(QStringLiteral("قبول بطاقة"), QStringLiteral("Accept Card")));
    else
        panelTitle->setText(texts.text(QStringLiteral("تحقق من البطاقة"), QStringLiteral("Check Card")));
    // The cast is valid because buildScannerPanel() stores nothing but an OfflineModeBanner in
    // this member, and only on an offline screen.
    if (auto* banner = static_cast<OfflineModeBanner*>(offlineBanner))
        banner->setSyncRequired(offlineSnapshot.syncRequired);

    cameraButton->setEnabled(!loading && !blocked);
    progressBar->setVisible(loading);
    manualToggle->setLabel(manualEntryShown ? texts.text(QStringLiteral("إخفاء الإدخال اليدوي"), QStringLiteral("Hide manual entry"))
                                            : texts.text(QStringLiteral("إدخال الرقم يدويًا"), QStringLiteral("Enter number manually")));
    manualToggle->setIcon(manualEntryShown ? "chevron-up"_icon : "keyboard"_icon);
    manualToggle->setEnabled(!loading);
    codeField->setEnabled(!loading);
    const bool paying = isPrepaidPaymentInFlight();
    // A lookup turns the spinner inside the field, a payment makes the search button itself busy.
    // Either one disables the button, so a second search cannot be started from it meanwhile.
    searchSpinner->setVisible(searching);
    searchButton->setBusy(paying);
    searchButton->setEnabled(!searching && !paying && !blocked);
    otherToggle->setLabel(otherOptionsShown ? texts.text(QStringLiteral("إخفاء الخيارات الأخرى"), QStringLiteral("Hide other options"))
                                            : texts.text(QStringLiteral("خيارات أخرى"), QStringLiteral("Other options")));
    otherToggle->setIcon(otherOptionsShown ? "chevron-up"_icon : "tune"_icon);
    otherToggle->setEnabled(!loading);

    // Other options.
    auto* readMessage = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-read-message"));
    readMessage->setLabel(texts.text(QStringLiteral("قراءة من رسالة"), QStringLiteral("Read from message")));
    auto* written = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-read-written-number"));
    written->setLabel(texts.text(QStringLiteral("قراءة رقم مكتوب"), QStringLiteral("Read a written number")));
    written->setBusy(readingWrittenNumber);
    written->setEnabled(!readingWrittenNumber);
    auto* nfcOption = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-nfc-option"));
    nfcOption->setVisible(canUseNfcScanner());
    nfcOption->setLabel(nfcReading ? texts.text(QStringLiteral("جارٍ القراءة"), QStringLiteral("Reading"))
                                   : texts.text(QStringLiteral("الدفع بدون تلامس"), QStringLiteral("Contactless payment")));
    nfcOption->setBusy(nfcReading);
    nfcOption->setEnabled(!nfcReading);
    auto* transferOption = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-temporary-transfer"));
    transferOption->setVisible(!args.offline && permissions.canTransfer());
    transferOption->setLabel(texts.tr(scanKey("174")));
    auto* offlineOption = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-offline-option"));
    offlineOption->setVisible(args.offline || ScanCardPresentationPolicy::canShowOfflineMode(user));
    offlineOption->setLabel(args.offline ? texts.text(QStringLiteral("العودة للأونلاين"), QStringLiteral("Return online"))
                                         : texts.text(QStringLiteral("وضع الأوفلاين"), QStringLiteral("Offline mode")));
    offlineOption->setIcon(args.offline ? "cloud-done"_icon : "cloud-off"_icon);
    auto* autoButton = otherButtons->findChild<ScanButton*>(QStringLiteral("scan-auto-redeem"));
    autoButton->setVisible(!args.offline && permissions.canRedeemCards());
    // A forced setting counts as on even when the user's own switch is off: enabled false with
    // forced true still reads "Auto redeem enabled".
    const bool autoOn = autoRedeem.enabled || autoRedeem.forced;
    autoButton->setLabel(autoOn ? texts.text(QStringLiteral("السحب التلقائي مفعّل"), QStringLiteral("Auto redeem enabled"))
                                : texts.text(QStringLiteral("السحب اليدوي"), QStringLiteral("Manual redeem")));
    autoButton->setIcon(autoOn ? "flash-on"_icon : "touch-app"_icon);
    autoButton->setBusy(autoRedeemToggling);
    autoButton->setEnabled(!autoRedeemToggling);
    // Options were hidden, shown and relabelled above, so the sizes the layout may have remembered
    // no longer hold.
    otherButtons->layout()->invalidate();
    if (auto* status = static_cast<OfflineStatusCard*>(offlineStatusCard))
        status->setStatus(offlineSnapshot, isOfflineSyncRunning());

    // Only the offline top bar has this button. Its number is the count of available cards, and it
    // turns red when a synchronisation is required.
    if (countButton) {
        countButton->setLabel(QString::number(offlineSnapshot.availableCount));
        countButton->setAccent(offlineSnapshot.syncRequired ? ScanCardPresentation::red : ScanCardPresentation::green);
    }

    rebuildResultSection();
    emit stateChanged();
}

// Draws the result from scratch at every refresh, which keeps it correct for any change of card,
// user, language or running work. What must survive the rebuild, the keyboard focus and the
// knowledge of what was shown before, is saved first.
void ScanCardScreen::rebuildResultSection()
{
    // True only when the remembered code is that of the card on screen. With "A1" remembered, card
    // "A1" counts as redeemed just now and a card "B2" looked up next does not.
    const bool redeemedNow = card && autoRedeemedCode && *autoRedeemedCode == card->barcode;
    // Decides only about the fade at the end; the section is rebuilt in any case. A new card
    // counts as a change, and so does the same card passing into or out of the redeemed-now state.
    const bool changed = card != shownCard || (card && redeemedNow != (shownRedeemedCode == card->barcode));
    // The keyboard stays on the same button of the section drawn again (a change of language).
    QWidget* focused = QApplication::focusWidget();
    // Read while the old section is still in place, because hiding it and taking it out of the
    // tree loses the focus.
    const QString focusedName = resultSection && focused && resultSection->isAncestorOf(focused) ? focused->objectName() : QString();
    if (resultSection) {
        // Out of the tree at once (its button may be the one being pressed); deleted later.
        resultLayout->removeWidget(resultSection);
        resultSection->hide();
        resultSection->setParent(nullptr);
        resultSection->deleteLater();
        resultSection = nullptr;
    }
    // Recorded before the early return for no card. A cleared result is thus remembered as empty,
    // and the same card looked up again fades in as a new one.
    shownCard = card;
    shownRedeemedCode = redeemedNow ? autoRedeemedCode : std::nullopt;
    if (!card)
        return;

    const AppLocalizer texts = loc(this);
    const VirtualCard& shown = *card;
    // Taken once, so that colour, headline and window are judged at the same moment. Separate
    // readings could disagree when a window opens or ends between them.
    const TimePoint now = Clock::now();
    const bool used = shown.status == CardStatus::used;
    // A card redeemed a moment ago already has the status used, yet it is shown as a success: it
    // gets the verified badge and no usage lines, no note and no resell button. The same card
    // looked up later, without the remembered code, is shown as used.
    const bool shownAsUsed = used && !redeemedNow;
    const QColor accent = ScanCardPresentation::cardAccent(shown, redeemedNow, now);
    const AppPermissions permissions = AppPermissions::fromUser(user);

    auto* section = new ResultSectionPanel(accent, resultHost);
    section->setObjectName(QStringLiteral("scanResultSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(22, 24, 22, 22);
    column->setSpacing(10);
    auto* badge = new ScanIconBadge(shownAsUsed ? "close"_icon : "verified"_icon, accent, 72, true, section);
    badge->setObjectName(QStringLiteral("resultBadge"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(centredLabel(ScanCardPresentation::headline(shown, redeemedNow, texts, now), {20, 800, accent, 0},
                                   section, "resultHeadline"));
    column->addWidget(centredLabel(ScanCardPresentation::cardAmountLabel(shown, texts), {34, 900, accent, 0}, section,
                                   "resultAmount"));
    column->addWidget(centredLabel(ScanCardPresentation::cardTypeLabel(shown, texts), {14, 600, AppTheme::mutedText, 0},
                                   section, "resultType"));
    const auto window = ScanCardPresentation::cardTemporalStatus(shown, now);
    if (shownAsUsed) {
        column->addWidget(centredLabel(ScanCardPresentation::usedCardDetails(
                                           shown, ScanCardPresentation::canRevealCardUsageIdentity(user, args.offline), texts),
                                       {14, 500, AppTheme::ink, 1.5}, section, "resultUsage"));
    } else if (window) {
        column->addWidget(centredLabel(window->detail, {14, 600, window->color, 0}, section, "resultWindow"));
    }
    column->addSpacing(6);

    auto* actions = new QWidget(section);
    actions->setObjectName(QStringLiteral("resultActions"));
    auto* actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(0, 0, 0, 0);
    actionsColumn->setSpacing(10);
    // Three outcomes are possible: the redeem button, a note saying why there is none, or nothing
    // at all for a card redeemed just now.
    if (!used && ScanCardPresentation::canOfferRedeem(shown, user)) {
        auto* redeemButton = new ScanButton(texts.tr(scanKey("087")), "check"_icon, actions);
        redeemButton->setObjectName(QStringLiteral("scan-redeem-button"));
        redeemButton->setAccent(ScanCardPresentation::green);
        redeemButton->setFullWidth(true);
        redeemButton->setButtonHeight(52);
        redeemButton->setBusy(processing);
        // Held back while a lookup runs, because its answer may replace the card this button
        // stands for.
        redeemButton->setEnabled(!isOfflineUseBlocked() && !isLookupInFlight());
        redeemButton->setOnPressed([this] { ErrorHooks::detach(redeem()); });
        actionsColumn->addWidget(redeemButton);
    } else if (!redeemedNow) {
        // The first key is for a card already used, the second for an unused one that this user
        // cannot redeem here.
        actionsColumn->addWidget(centredLabel(texts.tr(scanKey(used ? "110" : "111")), {14, 600, AppTheme::mutedText, 0},
                                              actions, "resultNote"));
    }
    auto* row = new QWidget(actions);
    auto* flow = new FlowLayout(row, 10, 10);
    auto* another = new ScanButton(texts.text(QStringLiteral("فحص بطاقة أخرى"), QStringLiteral("Scan another card")),
                                   "scanner"_icon, row);
    another->setObjectName(QStringLiteral("scan-another-card"));
    another->setStyle(ScanButton::Style::Outlined);
    another->setEnabled(!processing);
    another->setOnPressed([this] { scanAnotherCard(); });
    flow->addWidget(another);
    // Resale needs a connection, a card used before this scan, the permission, and a scope other
    // than "restricted". The scope is compared exactly, including case.
    const bool resellShown = !args.offline && used && !redeemedNow && permissions.canResellCards()
        && shown.visibilityScope != QLatin1String("restricted");
    if (resellShown) {
        auto* resellButton = new ScanButton(texts.tr(scanKey("011")), "sync"_icon, row);
        resellButton->setObjectName(QStringLiteral("scan-resell-button"));
        resellButton->setStyle(ScanButton::Style::Outlined);
        resellButton->setEnabled(!processing && !isLookupInFlight());
        resellButton->setOnPressed([this] { ErrorHooks::detach(resell()); });
        flow->addWidget(resellButton);
    }
    if (ScanCardPresentation::canRevealSensitiveCardData(user, args.offline)) {
        auto* details = new ScanButton(texts.text(QStringLiteral("عرض التفاصيل"), QStringLiteral("Show details")),
                                       "info"_icon, row);
        details->setObjectName(QStringLiteral("scan-show-details"));
        details->setStyle(ScanButton::Style::Tonal);
        details->setOnPressed([this] { ErrorHooks::detach(showCardDetails()); });
        flow->addWidget(details);
    }
    actionsColumn->addWidget(row);
    column->addWidget(actions);
    resultLayout->addWidget(section);
    resultSection = section;
    // The old button is gone, so its successor is found by the same object name. If the new
    // section has no such button, for instance after a redemption, the focus is left alone.
    if (!focusedName.isEmpty())
        if (auto* again = section->findChild<QWidget*>(focusedName))
            again->setFocus();

    // Fades in only a result that differs from the last one. Refreshes that merely change a busy
    // state or the language redraw the section at full opacity and do not flicker.
    if (changed) {
        auto* effect = new QGraphicsOpacityEffect(section);
        effect->setOpacity(0);
        section->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", section);
        fade->setDuration(220);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Removing the effect also deletes it, and the section then paints directly again. If the
        // section is replaced in the middle of the fade, effect and animation are deleted with it
        // as its children.
        connect(fade, &QPropertyAnimation::finished, section, [section] { section->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool ScanCardScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Puts the spinner 14 pixels from the right edge and centres it vertically, again at each
    // resize. For a field of 300 by 48 and a spinner 18 wide this gives x = 268 and y = 15.
    if (watched == codeField && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const int side = searchSpinner->width();
        searchSpinner->move(codeField->width() - side - 14, (codeField->height() - side) / 2);
    }
    // The event is only observed: the base class does not consume it, so the field still handles
    // its own resize and show.
    return QWidget::eventFilter(watched, event);
}

} // namespace pelvora
