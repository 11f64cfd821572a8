/*
 * Shows a user's wallet in three tabs (figures, money actions and a paged statement) and runs the
 * transfer, top-up and withdrawal flows. loadBalance() fills the shared state, namely the user,
 * summary, entries and paging, and rebuild() then makes the whole page anew from that state.
 * Reloads come from many sides, such as F5, realtime notices, closed dialogs, a return to this
 * page, and changes of filter or page. They may overlap, so a sequence number lets just the latest
 * one write its answer. The flows are coroutines that can outlast the screen, which is why they
 * check a guard after their waits before touching a member.
 */
#include "app/wallet/balance_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/locations/transaction_location_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/wallet/request_pages.h"
#include "app/wallet/user_amount_page.h"
#include "app/wallet/wallet_widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace pelvora {

namespace {

// Makes the full text key from its number: "020" becomes "screens_balance_screen.020".
QString key(const char* number) { return QStringLiteral("screens_balance_screen.") + QLatin1String(number); }


// One of the three tabs: a tile (icon above a label of two lines, tinted when selected) on narrow
// windows, else a tab of a bar (icon and label, underlined when selected).
class BalanceTabButton : public QAbstractButton {
public:
    // Selection and form are fixed for the button's life. Another tab or another width gets new
    // buttons, because rebuild() makes the page again.
    BalanceTabButton(const QString& icon, const QString& label, bool selected, bool tile, QWidget* parent)
        : QAbstractButton(parent), icon(icon), selected(selected), tile(tile)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(tile ? 84 : 52);
    }
    // The height repeats the fixed height set in the constructor, so the two have to be changed
    // together.
    QSize sizeHint() const override { return {120, tile ? 84 : 52}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = selected ? AppTheme::primaryTeal : AppTheme::mutedText;
        const QFont font = AppTheme::font(13.5, selected ? 800 : 600);
        painter.setFont(font);
        if (tile) {
            // Drawn one pixel inside the edge, so that the border and its smoothing aren't clipped
            // by the widget.
            const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
            painter.setPen(QPen(selected ? AppTheme::primaryTeal : AppTheme::line, 1));
            painter.setBrush(selected ? AppTheme::selectedFill : QColor(Qt::white));
            painter.drawRoundedRect(box, 16, 16);
            icons().paint(painter, QRectF(width() / 2.0 - 11, 10, 22, 22), icon, color);
            painter.setPen(color);
            // The icon ends at 10 + 22 = 32 and the text starts at 36. In a height of 84 that
            // leaves 44 pixels for the wrapped label.
            painter.drawText(QRect(6, 36, width() - 12, height() - 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             text());
            return;
        }
        const QFontMetrics metrics(font);
        // Icon, gap and label are centred as one group: 20 for the icon, 8 for the gap and the
        // width of the text.
        const int total = 20 + 8 + metrics.horizontalAdvance(text());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Not below zero, so a label wider than the tab starts at the edge instead of outside it.
        const int start = qMax(0, (width() - total) / 2);
        // A painter's coordinates aren't mirrored for right-to-left, so both places are worked out
        // by hand. In a tab 200 wide with a text of 92, the group is 120 and starts at 40. Left to
        // right, the icon is at 40 and the text at 68; right to left, the text is at 40 and the
        // icon at 200 - 40 - 20 = 140.
        icons().paint(painter, QRectF(rtl ? width() - start - 20 : start, (height() - 20) / 2.0, 20, 20), icon, color);
        painter.setPen(color);
        painter.drawText(QRect(rtl ? start : start + 28, 0, total - 28, height()), Qt::AlignVCenter, text());
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::primaryTeal);
            painter.drawRoundedRect(QRectF(8, height() - 3, width() - 16, 3), 1.5, 1.5);
        }
    }

private:
    QString icon;
    bool selected;
    bool tile;
};

// One fact of the overview card: its icon on a square tinted with its colour, the label over the value.
QWidget* overviewTile(const QString& icon, const QString& label, const QString& value, const QColor& color, int width,
                      bool onDark, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("overviewTile"));
    tile->setStyleSheet(onDark ? QStringLiteral("#overviewTile { background: rgba(255,255,255,0.12); border-radius: 16px; }")
                               : QStringLiteral("#overviewTile { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 16px; }"));
    // The flow layout around the tiles breaks rows by their width, so the caller decides with it
    // how many stand side by side.
    tile->setFixedWidth(width);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(onDark ? new IconBadge(icon, Qt::white, color, 38, 12, tile) : tintedIcon(icon, color, 38, 0.12, tile));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    QLabel* caption = AppTheme::label(label, {12, 600, onDark ? QColor(0xCB, 0xD5, 0xE1) : AppTheme::mutedText, 0}, tile);
    // The label's own wish for width is ignored, so a long text can't push against the fixed width
    // of the tile.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A caption longer than the tile ("Available printing balance") wraps instead of being cut.
    caption->setWordWrap(true);
    caption->setObjectName(QStringLiteral("tileCaption"));
    QLabel* shown = AppTheme::label(value, {14.5, 800, onDark ? QColor(Qt::white) : color, 0}, tile);
    shown->setObjectName(QStringLiteral("tileValue"));
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(caption);
    lines->addWidget(shown);
    row->addLayout(lines, 1);
    return tile;
}

struct OptionsAnswer {
    Json answer;
    std::exception_ptr failure;
};

// One options request by a client that lives with the request; its failure is kept, not thrown.
QCoro::Task<OptionsAnswer> optionsCall(QCoro::Task<Json> (ApiService::*request)())
{
    // The client and the outcome live in the coroutine's frame, so the request keeps its client
    // even when the screen that asked is closed.
    OptionsAnswer outcome;
    ApiService client;
    try {
        outcome.answer = co_await (client.*request)();
    } catch (...) {
        // Handed back as a value, so the caller can first check that its screen still exists and
        // then decide how to tell the user. The answer stays empty in this case.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// The dialog that closes a successful transfer.
QCoro::Task<void> showTransferSuccessReport(QPointer<QWidget> context)
{
    const AppLocalizer texts = loc(context.data());
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(QStringLiteral("transferSuccessDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(tintedIcon("check-circle"_icon, AppTheme::success, 56, 0.12, dialog), 0, Qt::AlignHCenter);
    QLabel* title = walletLabel(texts.tr(key("049")), {18, 800, AppTheme::ink, 0}, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    QLabel* text = walletLabel(texts.tr(key("050")), {14, 500, AppTheme::mutedText, 0}, dialog);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(text);
    auto* close = new PelveraButton(texts.tr(key("051")), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setButtonWidth(PelveraButton::fullWidth);
    // The button is a child of the dialog and can't outlive it, so the plain pointer is enough
    // here.
    close->setOnPressed([dialog] { dialog->accept(); });
    column->addWidget(close);
    co_await AlertHost::runDialog(context, dialog, true);
}

} // namespace

// Prepares the frame and its watchers, then draws once before any data has come. The order
// matters: rebuild() uses the stack, the spinner and the filter button, so they are made before
// the first drawing.
BalanceScreen::BalanceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("balanceScreen"));
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    loader = new PelveraPageLoadingScaffold(this);
    stack->addWidget(loader);
    frame = new PageScaffold(this);
    frame->setObjectName(QStringLiteral("balanceScaffold"));
    stack->addWidget(frame);

    spinner = addAppBarSpinner(frame);
    filterToggle = addAppBarTool(frame, QStringLiteral("filterToggle"));
    connect(filterToggle, &QToolButton::clicked, this, [this] { setFiltersVisible(!showFilters); });

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is in this screen or one of its children, so another page in the
    // same window doesn't reload it.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { reloadDetached(); });
    dialogWatch = new DialogCloseWatch(this);
    connect(dialogWatch, &DialogCloseWatch::dialogClosed, this, &BalanceScreen::onDialogClosed);
    // From here on a resize or a change of language may ask for a redraw; until then the event
    // handlers find no redraw object and leave it alone.
    redraw = new PageRedraw(this, [this] { rebuild(); });

    redraw->now(frame->body());
    // The first load starts from the event loop, never inside the navigation that builds the screen.
    QTimer::singleShot(0, this, [this] { reloadDetached(); });
    // The listener holds a guarded pointer and not the bare screen, so a notice delivered while
    // the screen goes away finds null.
    balanceSubscription = RealtimeNotificationService::balanceUpdatesStream().listen(
        [self = QPointer<BalanceScreen>(this)](const Json&) {
            if (self)
                self->reloadDetached();
        });
}

BalanceScreen::~BalanceScreen()
{
    balanceSubscription.cancel();
    // Unsubscribes only when showEvent() got as far as subscribing; a screen that was not shown
    // inside a navigator page has nothing to undo.
    if (subscribedToRouteObserver)
        AppRouteObserver::instance().unsubscribe(this);
}

QWidget* BalanceScreen::create(const QVariantMap&) { return new BalanceScreen; }

// ---- Lifecycle ----------------------------------------------------------------------------------

void BalanceScreen::showEvent(QShowEvent* event)
{
    // The screen joins the route observer here and not in the constructor, because its page is not
    // known to the navigator until the screen has been put into it. As long as no page is found,
    // the next show tries again; the flag prevents a second subscription.
    QWidget::showEvent(event);
    if (!subscribedToRouteObserver) {
        Navigator* navigator = AppAlertService::navigator();
        if (navigator && navigator->pageOf(this)) {
            AppRouteObserver::instance().subscribe(this, this);
            subscribedToRouteObserver = true;
        }
    }
    dialogWatch->watch(window());
}

// The page above has been popped and this one shows again. What was done there may have changed
// the balance, so it is loaded anew.
void BalanceScreen::didPopNext() { reloadDetached(); }

bool BalanceScreen::isOnTop() const
{
    Navigator* navigator = AppAlertService::navigator();
    // The page has to be found first: comparing alone would take a missing page for the top one
    // when the navigator has no current page either.
    return navigator && navigator->pageOf(this) && navigator->pageOf(this) == navigator->currentPage();
}

void BalanceScreen::onDialogClosed()
{
    // A dialog above the screen's own page has closed: money may have moved meanwhile.
    if (isOnTop())
        reloadDetached();
}

// Starts a load without waiting for it, for handlers that can't await. Calling it during another
// load is fine, since the newer load takes over through the sequence number.
void BalanceScreen::reloadDetached() { ErrorHooks::detach(loadBalance()); }

void BalanceScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = contentWidth();
    // Counts how many layout limits the width has reached: 500 gives 0, 600 gives 1, 700 gives 2
    // and 1000 gives 3. The builders switch their layout at these same limits, so a new limit
    // there has to be added here and in rebuild().
    const int band = (width >= 520) + (width >= 640) + (width >= 920);
    if (redraw && band != widthBand && !loading)
        redraw->request();
}

// The builders write translated texts straight into the widgets, so a new language or direction
// needs the page built again.
void BalanceScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also sent while the screen is being made, before it can draw.
    if (redraw && (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange))
        redraw->request();
}

int BalanceScreen::contentWidth() const
{
    // Worked out from the screen's own size and not read from the body, because the builders need
    // the width while the body is still being made. The height is kept at 1 or more for a window
    // lower than the toolbar.
    const QSize available(width(), qMax(1, height() - PageScaffold::toolbarHeight));
    return ResponsiveScaffoldContainer::layoutFor(available, 1200, AppTheme::pagePadding(this, 18)).child.width();
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<void> BalanceScreen::loadBalance()
{
    // Turns false once the screen is gone. It is checked before the sequence number, which is a
    // member and can't be read after that.
    LiveGuard self(this);
    // Each load takes the next number. If load 4 is waiting when load 5 starts, load 4 finds 5 in
    // the member after its wait and returns without writing anything, the refreshing flag
    // included: that now belongs to load 5.
    const int sequence = ++loadSequence;
    AuthService auth;
    std::optional<SessionUser> current = co_await auth.currentUser();
    if (!self || sequence != loadSequence)
        co_return;
    // An account without wallet access makes no balance request. The summary and entries of an
    // earlier load are emptied, so they don't stay in memory behind the notice that rebuild()
    // shows instead.
    if (!AppPermissions::fromUser(current).canAccessRegulatedWalletFeatures()) {
        shownUser = current.value_or(Json::object());
        summary = Json::object();
        entries = Json::array();
        loading = false;
        refreshing = false;
        redraw->now(frame->body());
        co_return;
    }
    shownUser = *current;
    loading = false;
    // The page is drawn from the session's user before the server has answered, with the small
    // spinner in the bar. The loading page is therefore needed just until the session is known.
    refreshing = true;
    redraw->now(frame->body());

    // Kept for this load, because the member may change during the wait; the paging of the answer
    // is judged against the page that was asked for.
    const int requestedPage = currentPage;
    const BalanceFilterRequest request = balanceFilterRequest(auditFilter);
    // Both at once; each client lives with this load, not with the screen.
    ApiService balanceClient;
    ApiService settingsClient;
    // A QCoro task starts running when it is created, so the second request is already on its way
    // when the first is awaited.
    QCoro::Task<BalancePage> balanceCall =
        balanceClient.getMyBalance(request.locationFilter, requestedPage, request.printingDebtOnly);
    QCoro::Task<Json> settingsCall = settingsClient.getTopupRequestSettings();
    std::exception_ptr failure;
    std::optional<BalancePage> answer;
    std::optional<Json> settings;
    // Each request is awaited in its own try, so a failure of the first doesn't skip the wait for
    // the second. Returning earlier would destroy the second client while its request still runs.
    try {
        answer = co_await std::move(balanceCall);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        settings = co_await std::move(settingsCall);
    } catch (...) {
        // When both fail, the failure of the balance request is the one that is told.
        if (!failure)
            failure = std::current_exception();
    }
    // Only the latest load's answer is shown.
    if (!self || sequence != loadSequence)
        co_return;
    if (failure) {
        // Entries, summary and page count stay as the last good load left them, so a failed
        // refresh doesn't empty the statement.
        refreshing = false;
        loading = false;
        loadFailure = ErrorValue(failure);
        ++failedLoadsInRow;
        redraw->now(frame->body());
        // An alert appears just for the first failure in a row; from the second on,
        // buildWorkspace() puts a card in the page. Closing an alert above this page can start a
        // reload through onDialogClosed(), so an alert for each failure would bring up the next
        // one as long as the server can't be reached.
        if (failedLoadsInRow == 1)
            co_await showMessage(ErrorMessageService::sanitize(ErrorValue(failure)), true, QStringLiteral("load_balance"));
        co_return;
    }
    // A success ends the row of failures: the card goes with the next drawing, and a later failure
    // gets an alert again.
    loadFailure.reset();
    failedLoadsInRow = 0;
    const StatementPaging paging = statementPaging(answer->pagination, requestedPage);
    // The paging can name another page to load instead of the one received. This answer is then
    // dropped undrawn, and the nested call takes a new sequence number and reads the corrected
    // page. The spinner stays on until that load ends.
    if (paging.reloadAt) {
        currentPage = *paging.reloadAt;
        co_await loadBalance();
        co_return;
    }
    // A part of another type than expected is replaced by an empty one, so the builders can rely
    // on getting an object or an array.
    shownUser = answer->user.is_object() ? answer->user : Json::object();
    entries = answer->transactions.is_array() ? answer->transactions : Json::array();
    summary = answer->summary.is_object() ? answer->summary : Json::object();
    const Json* enabled = json::find(*settings, "enabled");
    // Off when the key is missing; the action list asks for this flag when it is built.
    topupEnabled = enabled && *enabled == true;
    currentPage = paging.currentPage;
    pageCount = paging.lastPage;
    loading = false;
    refreshing = false;
    redraw->now(frame->body());
}

// Without a title, an error and a success each get their own default. The operation is used for
// errors alone, where it goes along as extra context. Text and title are taken by value, so they
// last as long as the coroutine waits for the alert.
QCoro::Task<void> BalanceScreen::showMessage(QString text, bool isError, std::optional<QString> operation,
                                             std::optional<QString> title)
{
    const AppLocalizer texts = loc(this);
    if (isError) {
        AppAlertService::ErrorOptions options;
        options.title = title.value_or(texts.tr(key("018")));
        if (operation)
            options.extraContext = Json{{"operation", operation->toStdString()}};
        // A failed load is told again in the page from the next failure on.
        options.closesWithEscape = operation == QStringLiteral("load_balance");
        co_await AppAlertService::showError(this, ErrorValue(text), options);
    } else {
        co_await AppAlertService::showSuccess(this, text, title.value_or(texts.tr(key("019"))));
    }
}

// ---- What the user does -------------------------------------------------------------------------

void BalanceScreen::setTab(int value)
{
    // The tabs are drawn from data already loaded, so changing them needs no request.
    currentTab = value;
    redraw->now(frame->body());
}

void BalanceScreen::chooseFilter(BalanceAuditFilter value)
{
    auditFilter = value;
    // The page number belongs to the old filter's list. Staying on page 7 could ask for a page
    // that the new list doesn't have.
    currentPage = 1;
    // Drawn at once so that the chosen chip shows as selected; the entries below it are still
    // those of the old filter until the load answers.
    redraw->now(frame->body());
    reloadDetached();
}

void BalanceScreen::choosePage(int value)
{
    // No drawing here: the old entries stay until the load draws, first with the spinner and then
    // with the new page.
    currentPage = value;
    reloadDetached();
}

void BalanceScreen::setFiltersVisible(bool visible)
{
    showFilters = visible;
    redraw->now(frame->body());
}

// Reads the percentage from the user last loaded, so a dialog opened before a reload has answered
// uses the session's figure.
double BalanceScreen::effectiveFeePercent(std::string_view name) const { return walletNumber(shownUser, name); }

QCoro::Task<void> BalanceScreen::openTransferDialog() { return sendUserAmount(true); }

QCoro::Task<void> BalanceScreen::openTopUpDialog() { return sendUserAmount(false); }

// One flow for both operations: permission, amount page, confirmation, location, request, reload,
// message. Leaving the amount page or not approving ends it silently, before anything has been
// sent.
QCoro::Task<void> BalanceScreen::sendUserAmount(bool transfer)
{
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const AppPermissions permissions = AppPermissions::fromUser(shownUser);
    // The condition reads as transfer ? canTransfer : (canManageUsers or canFinanceTopup), so a
    // top-up needs one of the two rights, while a transfer needs its own.
    const bool allowed = transfer ? permissions.canTransfer() : permissions.canManageUsers() || permissions.canFinanceTopup();
    // Texts chosen by a condition are made before the co_await (g++ 12 mishandles a conditional
    // temporary inside one).
    const QString refusal = texts.tr(key(transfer ? "002" : "010"));
    const QString refusalTag = transfer ? QStringLiteral("open_transfer_dialog") : QStringLiteral("open_topup_dialog");
    const QString failureTag = transfer ? QStringLiteral("wallet_transfer") : QStringLiteral("wallet_topup");
    if (!allowed) {
        co_await showMessage(refusal, true, refusalTag);
        co_return;
    }
    UserAmountOptions options;
    const double feePercent = effectiveFeePercent(transfer ? "effectiveTransferFeePercent" : "effectiveTopupFeePercent");
    // The texts are given as a function, so that the page can ask for them again in another
    // language. It captures its values by copy and doesn't depend on this coroutine still running.
    options.texts = [transfer, feePercent](const AppLocalizer& texts) {
        return UserAmountOptions::Texts{
            feeSummaryText(transfer ? QStringLiteral("التحويل") : QStringLiteral("الشحن"), feePercent, texts),
            texts.tr(key(transfer ? "004" : "012")), texts.tr(key(transfer ? "005" : "013")),
            texts.tr(key(transfer ? "003" : "011"))};
    };
    options.enablePhoneLookup = transfer;
    // Shared with the page, which fills it. It stays empty when the user leaves without choosing,
    // and because it is shared it can be read after the page is gone.
    auto result = std::make_shared<std::optional<UserAmountResult>>();
    co_await WalletSubpage::open(new UserAmountPage(options, this, result));
    if (!self || !*result)
        co_return;
    // Asked for after account and amount are settled and right before the request, which takes the
    // proof from this confirmation.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this);
    if (!self || !confirmation.approved)
        co_return;

    std::exception_ptr failure;
    Json answer;
    try {
        // Inside the try, so an exception while finding the location ends as a failed operation
        // and no money request is sent.
        const std::optional<Json> location = co_await TransactionLocationService::captureCurrentLocation();
        ApiService client;
        // A reference into the shared result, which this coroutine holds, so it stays valid
        // through the wait.
        const UserAmountResult& chosen = **result;
        if (transfer)
            answer = co_await client.transferBalance(Json(chosen.accountId.toStdString()), chosen.amount, chosen.notes,
                                                     location, confirmation.proof());
        else
            answer = co_await client.topUpUser(Json(chosen.accountId.toStdString()), chosen.amount, chosen.notes,
                                               location, confirmation.proof());
    } catch (...) {
        failure = std::current_exception();
    }
    // The request may have been carried out by now; with the screen closed there is nowhere to
    // show its outcome, and the flow ends here.
    if (!self)
        co_return;
    if (failure) {
        // Worded when shown, in the language the screen has when the answer comes.
        const QString failureTitle = loc(this).tr(key(transfer ? "006" : "017"));
        const QString text = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showMessage(text, true, failureTag, failureTitle);
        co_return;
    }
    // Reloaded before the success is told, so the page behind the message has been refreshed. A
    // failure of this reload is told by loadBalance() itself and doesn't hold back the success.
    co_await loadBalance();
    if (!self)
        co_return;
    if (transfer) {
        co_await showTransferSuccessReport(this);
        co_return;
    }
    const Json* notified = json::find(answer, "recipientNotified");
    // The message that the recipient was notified needs an explicit true; a missing key gives the
    // other text.
    const QString done = loc(this).tr(key(notified && *notified == true ? "015" : "016"));
    co_await showMessage(done, false);
}

// Loads the options first and opens the request page when top-up is enabled and has at least one
// method. Each refusal has its own notice, so the user can tell a closed service from one without
// methods.
QCoro::Task<void> BalanceScreen::openTopupRequestDialog()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const OptionsAnswer loaded = co_await optionsCall(&ApiService::getTopupRequestOptions);
    // Checked before the failure is looked at, because telling it needs the screen as the alert's
    // context.
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    const Json& answer = loaded.answer;
    const std::exception_ptr& failure = loaded.failure;
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("072"));
        co_await AppAlertService::showError(this, ErrorValue(ErrorMessageService::sanitize(ErrorValue(failure))), options);
        co_return;
    }
    const TopupRequestOptions options = TopupRequestOptions::read(answer);
    if (!options.enabled) {
        co_await AppAlertService::showInfo(this, texts.tr(key("053")), texts.tr(key("052")));
        co_return;
    }
    if (options.methods.isEmpty()) {
        co_await AppAlertService::showInfo(this, texts.tr(key("055")), texts.tr(key("054")));
        co_return;
    }
    co_await WalletSubpage::open(new TopupRequestPage(options, shownUser, this));
}

// Same order as sendUserAmount(): input page, confirmation, location, request, reload, message.
// The difference is that the options come from the server first, and a failure there ends the flow
// before a page opens.
QCoro::Task<void> BalanceScreen::openWithdrawalDialog()
{
    LiveGuard self(this);
    OptionsAnswer loaded = co_await optionsCall(&ApiService::getWithdrawalRequestOptions);
    if (!self)
        co_return;
    Json answer = std::move(loaded.answer);
    // Used again for the request below. It is null by then, because a failed options call has
    // returned, so a value found later belongs to the withdrawal.
    std::exception_ptr failure = loaded.failure;
    if (failure) {
        co_await showMessage(ErrorMessageService::sanitize(ErrorValue(failure)), true,
                             QStringLiteral("load_withdrawal_options"), loc(this).tr(key("009")));
        co_return;
    }
    auto result = std::make_shared<std::optional<WithdrawalRequestResult>>();
    co_await WalletSubpage::open(new WithdrawalPage(WithdrawalOptions::read(answer), shownUser, result, this));
    // An empty result means the page was left without a request.
    if (!self || !*result)
        co_return;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this);
    if (!self || !confirmation.approved)
        co_return;
    try {
        const std::optional<Json> location = co_await TransactionLocationService::captureCurrentLocation();
        ApiService client;
        const WithdrawalRequestResult& request = **result;
        // Stored over the options answer, which the page was given already; the message at the end
        // is read from this new answer.
        answer = co_await client.requestWithdrawal(request.amount, request.destinationType, request.destinationAccount,
                                                   request.accountHolderName, request.notes, request.bankName, location,
                                                   confirmation.proof());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Worded when shown, in the language the screen has when the answer comes.
        co_await showMessage(ErrorMessageService::sanitize(ErrorValue(failure)), true, QStringLiteral("wallet_withdrawal"),
                             loc(this).tr(key("009")));
        co_return;
    }
    co_await loadBalance();
    if (!self)
        co_return;
    // The server's own wording comes first, and the screen's text is used when the answer has no
    // message.
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    const QString done = message ? *message : loc(this).tr(key("008"));
    co_await showMessage(done, false);
}

// ---- Drawing ------------------------------------------------------------------------------------

void BalanceScreen::rebuild()
{
    // Makes the body anew from the current state instead of changing its widgets, so a builder
    // needs no code for updating. The price is that pointers to widgets inside the body don't
    // outlast a drawing; what must last, like the tab or the filter, is a member.
    const int width = contentWidth();
    // Remembered as the band this drawing was made for; resizeEvent() asks for another one when
    // the width reaches a different band.
    widthBand = (width >= 520) + (width >= 640) + (width >= 920);
    const AppLocalizer texts = loc(this);
    stack->setCurrentWidget(loading ? loader : frame);
    const bool permitted = AppPermissions::fromUser(shownUser).canAccessRegulatedWalletFeatures();
    // While the loading page shows, the title and body of the frame are left as they are, since
    // the user behind them isn't known yet.
    if (!loading) {
        frame->setTitle(permitted ? texts.tr(key("020"))
                                 : texts.text(QStringLiteral("الرصيد والحركات"), QStringLiteral("Balance & transactions")));
        frame->setBody(permitted ? buildWorkspace() : buildDisabled());
    }
    spinner->setVisible(permitted && refreshing);
    // The filter button belongs to the statement, so it is hidden on the other tabs; whether the
    // filters are open is kept for the return to it.
    filterToggle->setVisible(permitted && currentTab == statementTab);
    filterToggle->setIcon(icons().icon(showFilters ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
    filterToggle->setToolTip(showFilters ? texts.text(QStringLiteral("إخفاء الفلاتر"), QStringLiteral("Hide filters"))
                                         : texts.text(QStringLiteral("إظهار الفلاتر"), QStringLiteral("Show filters")));
    // Sent last, when the body and the bar agree with the state.
    emit rebuilt();
}

QWidget* BalanceScreen::buildDisabled()
{
    return disabledNotice(QStringLiteral("walletDisabledCard"), QStringLiteral("الميزات المالية غير مفعلة لهذا الحساب حالياً."));
}

// The content is made without a parent and handed to walletPageBody() at the end. Just the chosen
// tab is built.
QWidget* BalanceScreen::buildWorkspace()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("balanceWorkspace"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    // The first failure has been told by an alert, so the card waits for the second in a row.
    if (loadFailure && failedLoadsInRow > 1)
        column->addWidget(buildLoadFailure(content));
    column->addWidget(buildTabs(content));
    if (currentTab == summaryTab)
        column->addWidget(buildSummary(content));
    else if (currentTab == actionsTab)
        column->addWidget(buildActions(content));
    else
        column->addWidget(buildStatement(content));
    // Takes the height left over, so that short tabs stay at the top instead of being spread out.
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
}

// Needs a stored failure, which buildWorkspace() checks before calling. The old figures remain
// visible under the card.
QWidget* BalanceScreen::buildLoadFailure(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("balanceLoadFailure"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel* title = walletLabel(texts.tr(key("018")), {16, 800, AppTheme::danger, 0}, body);
    column->addWidget(title);
    // Worded as it is drawn, so a change of language words it anew.
    QLabel* message = walletLabel(ErrorMessageService::forUser(*loadFailure), AppTheme::body(), body);
    message->setObjectName(QStringLiteral("balanceLoadFailureMessage"));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* retry = new PelveraButton(texts.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Try again")), body);
    retry->setObjectName(QStringLiteral("balanceRetry"));
    retry->setButtonIcon("refresh"_icon);
    // The reload redraws this card's page: it starts once the press has returned.
    retry->setOnPressed([this] { QTimer::singleShot(0, this, [this] { reloadDetached(); }); });
    column->addWidget(retry, 0, Qt::AlignLeading);
    card->setChild(body);
    return card;
}

QWidget* BalanceScreen::buildTabs(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    // The same limit of 640 is counted in the width band, so crossing it redraws the tabs in their
    // other form.
    const bool tiles = contentWidth() < 640;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("balanceTabs"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tiles ? 10 : 0);
    const QList<std::pair<QString, const char*>> tabs{{"wallet"_icon, "150"}, {"bolt"_icon, "111"}, {"receipt"_icon, "112"}};
    // The position in the list is the tab's number, for the selection as well as for setTab(), so
    // the order has to match the tab constants.
    for (int i = 0; i < tabs.size(); ++i) {
        auto* button = new BalanceTabButton(tabs[i].first, texts.tr(key(tabs[i].second)), i == currentTab, tiles, row);
        button->setObjectName(QStringLiteral("balanceTab%1").arg(i));
        // setTab() draws the page anew and this button goes with the old one. The timer lets the
        // click finish first.
        connect(button, &QAbstractButton::clicked, this, [this, i] { QTimer::singleShot(0, this, [this, i] { setTab(i); }); });
        layout->addWidget(button, 1);
    }
    return row;
}

QWidget* BalanceScreen::buildSummary(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const int width = contentWidth();
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* overview = new PelveraCard(holder);
    overview->setObjectName(QStringLiteral("balanceOverview"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, QColor(0x0F, 0x17, 0x2A));
    gradient.setColorAt(1, AppTheme::primaryTeal);
    overview->setGradient(gradient);
    auto* body = new QWidget(overview);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(tintedIcon("wallet"_icon, Qt::white, 48, 0.16, body));
    auto* titles = new QVBoxLayout;
    titles->addWidget(AppTheme::label(texts.tr(key("116")), {13.5, 600, QColor(0xCB, 0xD5, 0xE1), 0}, body));
    QLabel* balance = AppTheme::label(CurrencyFormatter::ils(walletNumber(shownUser, "balance")), {30, 900, Qt::white, 0}, body);
    balance->setObjectName(QStringLiteral("mainBalance"));
    titles->addWidget(balance);
    header->addLayout(titles, 1);
    inner->addLayout(header);
    // At a content width of 400 a tile is 400 - 48 = 352 wide and fills a row alone; from 640 on
    // tiles are 220 wide and several share a row.
    const int tileWidth = width < 640 ? width - 48 : 220;
    auto* tilesBox = new QWidget(body);
    auto* flow = new FlowLayout(tilesBox, 10, 10);
    for (const BalanceTile& tile : balanceOverviewTiles(shownUser, texts)) {
        QWidget* shown = overviewTile(tile.icon, tile.label, tile.value, tile.color, tileWidth, true, tilesBox);
        shown->setProperty("tileKey", tile.key);
        shown->setProperty("tileColor", tile.color);
        flow->addWidget(shown);
    }
    inner->addWidget(tilesBox);
    overview->setChild(body);
    column->addWidget(overview);

    // Without a value there is no card at all, rather than an empty one.
    if (const std::optional<QList<ProfitTile>> profits = adminProfitSummary(shownUser, summary, texts)) {
        auto* card = new PelveraCard(holder);
        card->setObjectName(QStringLiteral("adminProfitSummary"));
        auto* cardBody = new QWidget(card);
        auto* cardColumn = new QVBoxLayout(cardBody);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(10);
        cardColumn->addWidget(walletHeading(texts.text(QStringLiteral("ملخص أرباح الإدارة"), QStringLiteral("Admin profit summary")), cardBody));
        cardColumn->addWidget(walletLabel(texts.text(QStringLiteral("تظهر كإجماليات فقط ولا تتكرر داخل كشف الحركات."),
                                                     QStringLiteral("Shown as totals only and not repeated in the transaction statement.")),
                                          {13, 500, AppTheme::mutedText, 0}, cardBody));
        auto* profitBox = new QWidget(cardBody);
        auto* profitFlow = new FlowLayout(profitBox, 10, 10);
        for (const ProfitTile& tile : *profits)
            profitFlow->addWidget(overviewTile("analytics"_icon, tile.label, CurrencyFormatter::ils(tile.amount),
                                               AppTheme::primaryTeal, width < 640 ? width - 48 : 210, false, profitBox));
        cardColumn->addWidget(profitBox);
        card->setChild(cardBody);
        column->addWidget(card);
    }
    return holder;
}

QWidget* BalanceScreen::buildActions(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("quickActions"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    column->addWidget(walletHeading(texts.tr(key("026")), body));
    auto* buttons = new QWidget(body);
    // A column 300 wide, or the whole width where there is less.
    buttons->setFixedWidth(qMin(300, contentWidth() - 48));
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(11);
    struct ActionLook {
        BalanceAction action;
        const char* label;
        QString icon;
        const char* name;
        QCoro::Task<void> (BalanceScreen::*run)();
    };
    // Ties an action to its text, icon, object name and the flow it starts. The order here has no
    // effect; which buttons appear, and in what order, comes from balanceActions().
    const ActionLook looks[] = {
        {BalanceAction::staffTopup, "011", "add-card"_icon, "staffTopupAction", &BalanceScreen::openTopUpDialog},
        {BalanceAction::transfer, "003", "send"_icon, "transferAction", &BalanceScreen::openTransferDialog},
        {BalanceAction::topupRequest, "029", "receipt"_icon, "topupRequestAction", &BalanceScreen::openTopupRequestDialog},
        {BalanceAction::withdrawalRequest, "030", "outbox"_icon, "withdrawalAction", &BalanceScreen::openWithdrawalDialog},
    };
    for (const BalanceActionButton& action : balanceActions(shownUser, topupEnabled)) {
        // The match is used without a check for the end of the table, so an action that
        // balanceActions() can return must have a row above.
        const ActionLook& look = *std::find_if(std::begin(looks), std::end(looks),
                                               [&action](const ActionLook& l) { return l.action == action.action; });
        const QString label = texts.tr(key(look.label));
        const QString icon = look.icon;
        const QString name = QLatin1String(look.name);
        // Copies the member pointer out of the table, because the table is local and gone by the
        // time the button is pressed.
        const auto run = [this, member = look.run] { ErrorHooks::detach((this->*member)()); };
        auto* button = new PelveraButton(label, buttons);
        button->setObjectName(name);
        button->setButtonIcon(icon);
        // The filled flag picks the stronger look; the others get an outline.
        button->setOutlined(!action.filled);
        button->setButtonWidth(PelveraButton::fullWidth);
        button->setOnPressed(run);
        buttonColumn->addWidget(button);
    }
    column->addWidget(buttons, 0, Qt::AlignLeading);
    card->setChild(body);
    return card;
}

QWidget* BalanceScreen::buildStatement(QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const int width = contentWidth();
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (showFilters) {
        auto* panel = new PelveraCard(holder);
        panel->setObjectName(QStringLiteral("auditFilters"));
        auto* chips = new QWidget(panel);
        auto* flow = new FlowLayout(chips, 8, 8);
        for (BalanceAuditFilter filter : balanceAuditChips(shownUser)) {
            // A filter that isn't named in the first three cases gets the last text, so a new one
            // needs its own case here.
            const char* which = filter == BalanceAuditFilter::all          ? "044"
                                : filter == BalanceAuditFilter::nearBranch ? "045"
                                : filter == BalanceAuditFilter::outsideBranches ? "046"
                                                                                : "047";
            auto* chip = new WalletChoiceChip(texts.tr(key(which)), filter == auditFilter, chips);
            chip->setObjectName(QStringLiteral("auditChip") + QLatin1String(which));
            chip->setCompact(width < 920);
            // Deferred like the tabs, because choosing a filter redraws the page with this chip in
            // it.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, filter] { QTimer::singleShot(0, this, [this, filter] { chooseFilter(filter); }); });
            flow->addWidget(chip);
        }
        panel->setChild(chips);
        column->addWidget(panel);
    }
    // Returns early, so an empty statement has neither heading nor pager. The filter panel is
    // added above this, and so a filter without matches can still be changed.
    if (entries.empty()) {
        auto* empty = new PelveraCard(holder);
        empty->setObjectName(QStringLiteral("emptyStatement"));
        auto* emptyBody = new QWidget(empty);
        auto* emptyColumn = new QVBoxLayout(emptyBody);
        emptyColumn->addWidget(tintedIcon("receipt"_icon, AppTheme::primaryTeal, 52, 0.12, emptyBody), 0, Qt::AlignHCenter);
        QLabel* text = AppTheme::label(texts.tr(key("048")), {16, 800, AppTheme::ink, 0}, emptyBody);
        text->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(text);
        empty->setChild(emptyBody);
        column->addWidget(empty);
        return holder;
    }
    // Below 520 the button to hide the filters goes under the titles instead of beside them.
    auto* header = new QBoxLayout(width < 520 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    auto* titles = new QVBoxLayout;
    titles->addWidget(walletHeading(texts.tr(key("113")), holder));
    titles->addWidget(walletLabel(texts.tr(key("114")), {13, 500, AppTheme::mutedText, 0}, holder));
    header->addLayout(titles, 1);
    if (showFilters) {
        auto* hide = new QPushButton(texts.tr(key("115")), holder);
        hide->setObjectName(QStringLiteral("hideFiltersButton"));
        hide->setFlat(true);
        hide->setCursor(Qt::PointingHandCursor);
        hide->setStyleSheet(QStringLiteral("color: #0D635C; font-weight: 700; border: none;"));
        connect(hide, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { setFiltersVisible(false); }); });
        header->addWidget(hide, 0, width < 520 ? Qt::AlignLeading : Qt::AlignVCenter);
    }
    column->addLayout(header);
    for (const Json& entry : entries) {
        // loadBalance() checks that the entries are an array but not what is in it, so an element
        // of another type is passed over here.
        if (!entry.is_object())
            continue;
        column->addWidget(new TransactionRow(
            entry, TransactionListing::statement, texts,
            [this, entry] { ErrorHooks::detach(showTransactionDetails(entry, TransactionListing::statement, this)); },
            holder));
    }
    // No pager is added when the function returns null. Otherwise a chosen page goes to
    // choosePage(), which loads it.
    if (QWidget* pager = walletPager(currentPage, pageCount, [this](int chosen) { choosePage(chosen); }, holder))
        column->addWidget(pager);
    return holder;
}

} // namespace pelvora
