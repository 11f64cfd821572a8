/*
 * Shows a user's prepaid cards as a list or as one card's details, and starts the payment, print,
 * reload and status actions offered on them. State lives in one model object: a user action or a
 * finished load changes the model and then calls changed(), which redraws the top bar, rebuilds
 * the body from scratch and emits stateChanged. The first show builds the frame and starts the
 * load, which prefers the server and falls back to a snapshot stored for the same user. Longer
 * work runs as coroutines on the screen, so code that resumes after a wait tests its guard before
 * it touches members again. Handlers that would delete the widget they were called from are in
 * several places queued to the next event loop turn.
 */
#include "app/prepaid/prepaid_cards_screen.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/auth/phone_number_service.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/prepaid/prepaid_card_face.h"
#include "app/prepaid/prepaid_offline_cache.h"
#include "app/prepaid/prepaid_screen_parts.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/signin/transfer_security_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

using namespace prepaid_cards;
using namespace prepaid_parts;

namespace {

// Accepts real booleans and nothing else: a missing key gives an invalid variant and so false, and
// the string "true" or the number 1 also count as false, although QVariant could convert them.
bool flagOf(const QVariantMap& arguments, const char* key)
{
    const QVariant value = arguments.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

// Turns loosely typed route arguments into the three flags. No parent is passed, so whoever
// receives the widget has to take it over.
QWidget* PrepaidMultipayCardsScreen::create(const QVariantMap& arguments)
{
    return new PrepaidMultipayCardsScreen(
        {flagOf(arguments, "openPaymentsTab"), flagOf(arguments, "autoAcceptNfc"), flagOf(arguments, "offlineOnly")});
}

// Sets up what must exist before the first show: the stack the page goes into, the language hook
// and the refresh key. The frame and the first load wait for showEvent().
PrepaidMultipayCardsScreen::PrepaidMultipayCardsScreen(Flags flags, QWidget* parent) : QWidget(parent), flagValues(flags)
{
    setObjectName(QStringLiteral("prepaidMultipayCardsScreen"));
    stack = new QStackedLayout(this);
    ownTexts = new LanguageTexts(this);
    // After the frame's own texts: the body drawn again in the language shown.
    ownTexts->alsoOnChange([this](const AppLocalizer&) { redrawBodyForLanguage(); });
    // A refresh by key runs the same load() as the first show. Nothing in load() sets
    // model.loading back to true, so the drawn content stays up while the new answer is on its
    // way.
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
}

void PrepaidMultipayCardsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget becomes visible again, so without this flag
    // coming back to the page would build a second frame and load once more.
    if (started)
        return;
    started = true;
    // The frame comes first because a QCoro task starts running at the call: load() may already
    // reach changed() before its first suspension, and that needs a body to draw into.
    buildFrame();
    ErrorHooks::detach(load());
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::load()
{
    // The screen can be destroyed while a coroutine is suspended. The guard lives in the
    // coroutine's own frame, so it can still be asked after the wait, when reading a member could
    // touch freed memory.
    LiveGuard self(this);
    co_await runLoad();
    if (!self)
        co_return;
    // Counted after failed loads too, since runLoad() catches what its requests throw and reports
    // it itself. Listeners get a further stateChanged here, after the ones changed() sent during
    // the load.
    ++finishedLoads;
    emit stateChanged();
}

// Goes through the cases in a fixed order: no user or a pending relock, offline only, no
// permission to open the page, then the online load. Each of the first three ends the load before
// cards are requested from the server.
QCoro::Task<void> PrepaidMultipayCardsScreen::runLoad()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        // The user already in memory is taken if there is one, which avoids a suspension. The
        // slower currentUser() is awaited just when the peek comes back empty.
        std::optional<SessionUser> user = AuthService::peekCurrentUser();
        if (!user) {
            AuthService auth;
            user = co_await auth.currentUser();
            if (!self)
                co_return;
        }
        model.userId = user ? textOf(*user, "id").trimmed() : QString();
        // Without a user the id is empty, so this return also guarantees that user holds a value
        // where it is dereferenced for the permissions below.
        if (model.userId.isEmpty() || LocalSecurityService::relockRequired()) {
            model.authorized = false;
            model.loading = false;
            changed();
            co_return;
        }
        // In this mode the stored snapshot is the sole source of cards. If it gives nothing, the
        // page shows the notice that cards are not enabled instead of trying the server.
        if (flagValues.offlineOnly) {
            const bool shown = co_await loadOfflinePrepaidCards();
            if (!self)
                co_return;
            if (!shown) {
                model.authorized = false;
                model.loading = false;
                changed();
            }
            co_return;
        }
        const AppPermissions permissions = AppPermissions::fromUser(*user);
        PrepaidCardsState::Rights rights;
        rights.canUse = permissions.canUsePrepaidMultipayCards();
        rights.canAccept = permissions.canAcceptPrepaidMultipayPayments();
        rights.canNfc = permissions.canUsePrepaidMultipayNfc();
        rights.manager = permissions.canManageUsers() || permissions.canManageSystemSettings() || permissions.isAdminRole();
        // A user who may not open the page is still shown a stored snapshot if there is one. The
        // rights in the model are cleared just when there is none, because applySnapshot() has
        // otherwise filled the model.
        if (!permissions.canOpenPrepaidMultipayCards()) {
            const bool shown = co_await loadOfflinePrepaidCards();
            if (!self)
                co_return;
            if (!shown) {
                model.authorized = false;
                model.canUseCards = false;
                model.canAcceptPayments = false;
                model.canUseNfc = false;
                model.loading = false;
                changed();
            }
            co_return;
        }
        // The local shared_ptr keeps the service alive for the whole request, even if the screen
        // that holds the member goes away during the wait.
        const std::shared_ptr<ApiService> client = api;
        const Json response = co_await client->getPrepaidMultipayCards();
        if (!self)
            co_return;
        // The list is drawn before the snapshot is written, so the user does not wait for storage.
        // The cards and payments go into the cache call by value, and a later change to the model
        // cannot alter what is being saved.
        model.applyOnline(response, rights);
        changed();
        co_await cachePrepaidCardsForOffline(rights, model.cards, model.nfcEnabled, model.payments);
        if (!self)
            co_return;
        // Reached after a successful online load. If the first load ended with offline cards, the
        // action stays pending and a later refresh that gets through still carries it out.
        applyInitialAction();
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and dealt
        // with below, where the offline load and the error message can be awaited.
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // A connection problem is answered with the stored cards, and if they can be shown there is no
    // error message. Other failures, and a connection problem without a snapshot, go on to the
    // message.
    if (ErrorMessageService::isNetworkIssue(failure)) {
        bool shown = false;
        try {
            shown = co_await loadOfflinePrepaidCards();
        } catch (...) {
            // The load's own failure is the one to report.
        }
        if (!self || shown)
            co_return;
    }
    // Ends the loading view before the message is awaited, so the page behind it is already in its
    // final state. The cards are left alone: after a failed refresh the list from the last good
    // load is drawn again.
    model.loading = false;
    changed();
    co_await showFailure(loc(this).tr(QStringLiteral("screens_prepaid_multipay_cards_screen.001")), failure);
}

QCoro::Task<bool> PrepaidMultipayCardsScreen::loadOfflinePrepaidCards()
{
    // Tested here again although runLoad() did so at its start, because the fallback after a
    // network failure runs after several waits, and a relock may have become due in between.
    if (model.userId.isEmpty() || LocalSecurityService::relockRequired())
        co_return false;
    LiveGuard self(this);
    const std::optional<PrepaidOfflineSnapshot> snapshot = co_await PrepaidMultipayOfflineCacheService::load(model.userId);
    // A snapshot without cards counts as no snapshot. On false the model is untouched, and the
    // caller decides whether to close the page off or to report its error.
    if (!snapshot || snapshot->cards.isEmpty() || !self)
        co_return false;
    model.applySnapshot(*snapshot);
    changed();
    co_return true;
}

QCoro::Task<void> PrepaidMultipayCardsScreen::cachePrepaidCardsForOffline(PrepaidCardsState::Rights rights, QList<Json> cards,
                                                                          bool nfcEnabled, QList<Json> payments)
{
    // With no cards or no right to use them nothing is written, and this method leaves whatever
    // was stored before as it is.
    if (cards.isEmpty() || !rights.canUse)
        co_return;
    co_await PrepaidMultipayOfflineCacheService::save(model.userId, std::move(cards), std::move(payments), nfcEnabled,
                                                      rights.canAccept, rights.canNfc);
}

// Opens the scanner once if the route asked for it.
void PrepaidMultipayCardsScreen::applyInitialAction()
{
    if (model.initialActionApplied)
        return;
    // Set before the flags are looked at, so the question is settled by the first online load and
    // a later refresh cannot push the scanner over the page again.
    model.initialActionApplied = true;
    if (!flagValues.openPaymentsTab && !flagValues.autoAcceptNfc)
        return;
    // After the list has been drawn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The right is read when the queued call runs, not when it was queued, so it reflects
            // the model at that moment. Qt drops the call if the screen is destroyed first.
            if (model.canAcceptPayments)
                openUnifiedScanner(std::nullopt, false);
        },
        Qt::QueuedConnection);
}

void PrepaidMultipayCardsScreen::openPaymentsTab()
{
    if (model.canAcceptPayments)
        openUnifiedScanner(std::nullopt, false);
}

// Chooses one of three routes, and a barcode wins over openCamera. " 123 " is trimmed and opens
// /scan-card with "123"; a barcode of blanks counts as none, so openCamera decides between the
// camera route and /scan-card with autoReadNfc.
void PrepaidMultipayCardsScreen::openUnifiedScanner(std::optional<QString> initialBarcode, bool openCamera)
{
    const QString barcode = initialBarcode.value_or(QString()).trimmed();
    if (!barcode.isEmpty())
        openRoute(QStringLiteral("/scan-card"), {{QStringLiteral("initialBarcode"), barcode}});
    else if (openCamera)
        openRoute(QStringLiteral("/scan-card-camera"));
    else
        openRoute(QStringLiteral("/scan-card"), {{QStringLiteral("autoReadNfc"), true}});
}

// Does nothing when there is no navigator or the route is already the current one, so a double
// press does not stack the same page twice. Just the name is compared: the same route with other
// arguments is skipped as well.
void PrepaidMultipayCardsScreen::openRoute(const QString& name, const QVariantMap& arguments)
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator || navigator->currentRouteName() == name)
        return;
    navigator->push(name, arguments);
}

// ---- Reveal -------------------------------------------------------------------------------------

QCoro::Task<bool> PrepaidMultipayCardsScreen::ensureCardRevealed(Json card)
{
    // Answers true if the card's number may be shown, asking for a confirmation when it has not
    // been revealed yet. The card comes in by value because a reference could dangle across the
    // wait.
    const QString id = idOf(card);
    if (id.isEmpty())
        co_return false;
    // A card that is already revealed needs no second confirmation. The set works by id, so
    // revealing one card leaves the others hidden.
    if (model.revealedCardIds.contains(id))
        co_return true;
    LiveGuard self(this);
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    const TransferSecurityResult result = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !result.approved)
        co_return false;
    // The id goes in after approval; a refused confirmation leaves the model and the drawing as
    // they were.
    model.revealedCardIds.insert(id);
    changed();
    co_return true;
}

QCoro::Task<void> PrepaidMultipayCardsScreen::toggleCardNumber(Json card)
{
    const QString id = idOf(card);
    if (id.isEmpty())
        co_return;
    // remove() tells whether the id was in the set, so one call both tests for a revealed card and
    // hides it. Hiding needs no confirmation, while the way to revealing goes through
    // ensureCardRevealed().
    if (model.revealedCardIds.remove(id)) {
        changed();
        co_return;
    }
    co_await ensureCardRevealed(std::move(card));
}

// ---- Selection ----------------------------------------------------------------------------------

void PrepaidMultipayCardsScreen::selectCard(const Json& card)
{
    model.openDetails(card);
    changed();
}

void PrepaidMultipayCardsScreen::backToList()
{
    model.backToList();
    changed();
}

// Redraws the whole body, the tick box included, because the button that clears the selection and
// the count in the top bar depend on the set. A tick box must therefore not call this from within
// its own signal.
void PrepaidMultipayCardsScreen::setPrintTicked(const QString& id, bool ticked)
{
    if (ticked)
        model.selectedForPrint.insert(id);
    else
        model.selectedForPrint.remove(id);
    changed();
}

void PrepaidMultipayCardsScreen::selectPrintable()
{
    model.selectPrintable();
    changed();
}

void PrepaidMultipayCardsScreen::clearPrintSelection()
{
    model.selectedForPrint.clear();
    changed();
}

void PrepaidMultipayCardsScreen::setActivityFilter(const QString& key)
{
    // Choosing the filter already in use would rebuild the body for no visible change.
    if (model.activityFilter == key)
        return;
    model.activityFilter = key;
    changed();
}

void PrepaidMultipayCardsScreen::toggleAdvancedActions()
{
    model.showAdvancedActions = !model.showAdvancedActions;
    changed();
}

void PrepaidMultipayCardsScreen::toggleCardDetails()
{
    model.showCardDetails = !model.showCardDetails;
    changed();
}

// ---- Shared steps of the actions ----------------------------------------------------------------

QCoro::Task<std::optional<MoneyRequestConfirmation>> PrepaidMultipayCardsScreen::confirmed(bool allowOtpFallback)
{
    // Not a coroutine itself: it passes on the service's task, and the caller awaits that.
    TransferSecurityOptions options;
    options.allowOtpFallback = allowOtpFallback;
    return TransferSecurityService::approvedProof(this, options);
}

QCoro::Task<bool> PrepaidMultipayCardsScreen::ask(QString title, QString text, QString noLabel, QString yesLabel)
{
    auto* dialog = new AdminFormDialog(title, text, noLabel, yesLabel, this);
    dialog->setObjectName(QStringLiteral("prepaidQuestion"));
    // Nothing of the screen is used after this wait, so no guard is kept here. Callers that go on
    // with the screen have to keep their own, as askAndConfirm() does.
    const bool yes = co_await runAdminFormDialog(this, dialog);
    co_return yes;
}

QCoro::Task<void> PrepaidMultipayCardsScreen::showError(QString title, ErrorValue error)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    co_await AppAlertService::showError(this, std::move(error), options);
}

QCoro::Task<void> PrepaidMultipayCardsScreen::showFailure(QString title, std::exception_ptr failure)
{
    // The failures caught in runLoad(), sendRequest() and finishContactlessFlow() all come through
    // here, so exceptions are turned into showable text by sanitize() in one place.
    co_await showError(std::move(title), ErrorValue(ErrorMessageService::sanitize(failure)));
}

QCoro::Task<void> PrepaidMultipayCardsScreen::showSuccess(QString title, QString message)
{
    // The service takes the message before the title, the reverse of this method's own order. If
    // both are strings, the compiler would not notice a swap.
    co_await AppAlertService::showSuccess(this, std::move(message), std::move(title));
}

// Awaits a request and shows its failure. An empty result means that the error has already been
// reported or that the screen is gone, so a caller just stops. The client is not used in the body:
// holding it as a parameter keeps the service alive until the request has ended.
QCoro::Task<std::optional<Json>> PrepaidMultipayCardsScreen::sendRequest(std::shared_ptr<ApiService> client,
                                                                          QCoro::Task<Json> request, LanguageTexts::Text failureTitle)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    std::optional<Json> answer;
    try {
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // The title is passed as a function and resolved now, so it appears in the language shown
        // at the time of the failure rather than the one from when the request was sent.
        co_await showFailure(failureTitle(loc(this)), failure);
        co_return std::nullopt;
    }
    co_return answer;
}

// Asks the question first and the security confirmation second, so someone who answers no is never
// asked to prove who they are. No, a missing proof and a closed screen all give an empty result.
QCoro::Task<std::optional<MoneyRequestConfirmation>> PrepaidMultipayCardsScreen::askAndConfirm(QString title, QString text,
                                                                                                 QString noLabel, QString yesLabel)
{
    LiveGuard self(this);
    const bool yes = co_await ask(std::move(title), std::move(text), std::move(noLabel), std::move(yesLabel));
    if (!self || !yes)
        co_return std::nullopt;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self)
        co_return std::nullopt;
    co_return confirmation;
}

// Awaits the work and hands its outcome to finishContactlessFlow(). busy is a pointer to one of
// the model's bool members; it is cleared at the end but not set here, so the caller has to set it
// beforehand.
QCoro::Task<void> PrepaidMultipayCardsScreen::runContactlessFlow(bool PrepaidCardsState::*busy, QCoro::Task<void> work,
                                                                 LanguageTexts::Text errorTitle, LanguageTexts::Text successTitle, LanguageTexts::Text successMessage)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        co_await finishContactlessFlow(busy, failure, std::move(errorTitle), std::move(successTitle), std::move(successMessage));
}

QCoro::Task<void> PrepaidMultipayCardsScreen::finishContactlessFlow(bool PrepaidCardsState::*busy, std::exception_ptr failure,
                                                                    LanguageTexts::Text errorTitle, LanguageTexts::Text successTitle, LanguageTexts::Text successMessage)
{
    LiveGuard self(this);
    // One localizer serves both the title and the message, so a single alert cannot mix two
    // languages.
    const AppLocalizer shown = loc(this);
    if (failure)
        co_await showFailure(errorTitle(shown), failure);
    else
        co_await showSuccess(successTitle(shown), successMessage(shown));
    if (!self)
        co_return;
    // Cleared after the message has been awaited, on success and failure alike. Until then a
    // button tied to this flag stays disabled, and the redraw that follows makes it usable again.
    model.*busy = false;
    changed();
}

// ---- Frame --------------------------------------------------------------------------------------

void PrepaidMultipayCardsScreen::changed()
{
    // The common last step after a change to the model. The body is thrown away and rebuilt, so a
    // pointer to a widget inside it must not be used after this call; the top bar buttons survive.
    updateTopBar();
    refreshBody();
    emit stateChanged();
}

// Called once, from showEvent(). It makes the parts that outlive redraws: title, bar buttons,
// scroll area and its handlers. Their texts are registered with ownTexts, while the body's texts
// change through a redraw.
void PrepaidMultipayCardsScreen::buildFrame()
{
    const AppLocalizer shown = loc(this);
    frame = new PageScaffold;
    ownTexts->set(frame.data(), &PageScaffold::setTitle, [](const AppLocalizer& t) { return t.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.050")); });
    // A bar button says what it does in its tooltip and accessible name.
    const auto barButton = [this, &shown](const QString& icon, LanguageTexts::Text says, std::function<void()> action) {
        QToolButton* button = admin_page::addAppBarButton(frame, icon, says(shown), std::move(action));
        ownTexts->add(button, [button, says = std::move(says)](const AppLocalizer& t) {
            button->setToolTip(says(t));
            button->setAccessibleName(says(t));
        });
        return button;
    };
    printButton = barButton("printer"_icon,
                            [](const AppLocalizer& t) { return t.text(QStringLiteral("طباعة 35 بطاقة لكل A4"), QStringLiteral("Print 35 cards per A4")); },
                            [this] { ErrorHooks::detach(printSelectedPrepaidCards()); });
    printButton->setObjectName(QStringLiteral("printSelected"));
    printButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // It shows the count of chosen cards beside its icon: as wide as that needs, at least square.
    printButton->setMinimumWidth(44);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit. Together with the Minimum policy the
    // button can grow with its text, where a fixed width would cut off a count such as 120.
    printButton->setMaximumWidth(QWIDGETSIZE_MAX);
    printButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    addButton = barButton("add-card"_icon, [](const AppLocalizer& t) { return t.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.017")); },
                          [this] { ErrorHooks::detach(showCreateCardDialog()); });
    addButton->setObjectName(QStringLiteral("topAddCard"));
    reloadByBarcodeButton = barButton(
        "qr-scanner"_icon, [](const AppLocalizer& t) { return t.text(QStringLiteral("شحن بطاقة بالباركود"), QStringLiteral("Reload by barcode")); },
        [this] { ErrorHooks::detach(scanAndReloadPrepaidCard()); });
    reloadByBarcodeButton->setObjectName(QStringLiteral("topReloadByBarcode"));
    QVBoxLayout* column = nullptr;
    QScrollArea* scrollArea = nullptr;
    frame->setBody(admin_page::scrollingBody(&column, &scrollArea));
    scroll = scrollArea;
    // The widget inside the scroll area whose layout refreshBody() empties and fills again. Once
    // it is set, changed() and a language switch have something to draw into.
    body = column->parentWidget();
    QScrollBar* bar = scroll->verticalScrollBar();
    // After a redraw the page grows in steps while it is laid out. With a target of 600 and a
    // maximum going from 0 to 400 to 900, the first two are passed over and the bar moves to 600
    // at 900; moving earlier would clamp it to 400.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (scrollTarget >= 0 && maximum >= scrollTarget)
            bar->setValue(scrollTarget);
    });
    // Qt also changes the value itself when the page shrinks, but then the maximum is below the
    // target and the target is kept. With target 600 and maximum 900, a value of 650 is the user's
    // and clears it, while the 600 set by the handler above equals it and does not.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Moved while the page was tall enough: by the user, the place is theirs now.
        if (scrollTarget >= 0 && bar->maximum() >= scrollTarget && value != scrollTarget)
            scrollTarget = -1;
    });
    admin_page::replacePage(stack, shownPage, frame);
    // Draws the model as it stands now. changed() is not used, so this first drawing emits no
    // stateChanged.
    updateTopBar();
    refreshBody();
}

// Body texts are fixed when the widgets are made, so a new language means building them again.
// That destroys the focused widget, and keyboard users would lose their place unless the focus is
// carried over. Before the first show there is no body and nothing to do.
void PrepaidMultipayCardsScreen::redrawBodyForLanguage()
{
    if (!body)
        return;
    // The focused widget of the body, found again in the new drawing by its name, the card it is
    // for and its place among its namesakes.
    QPointer<QWidget> focused = QApplication::focusWidget();
    QString focusName;
    QVariant focusCard;
    qsizetype focusIndex = -1;
    // A widget without an object name cannot be looked up afterwards, so its focus is not
    // restored: focusIndex stays -1 and the method ends after the redraw.
    if (focused && body->isAncestorOf(focused) && !focused->objectName().isEmpty()) {
        focusName = focused->objectName();
        // Set on card rows and on the details pane. For other widgets, such as a tick box, the
        // property is invalid and the index decides: the third printTick has index 2 and is found
        // again as the third.
        focusCard = focused->property("cardId");
        focusIndex = body->findChildren<QWidget*>(focusName).indexOf(focused.data());
    }
    refreshBody();
    if (focusIndex < 0)
        return;
    // Once the new widgets are on show.
    QMetaObject::invokeMethod(
        this,
        [this, focusName, focusCard, focusIndex] {
            if (!body)
                return;
            const QList<QWidget*> namesakes = body->findChildren<QWidget*>(focusName);
            QWidget* again = nullptr;
            for (QWidget* candidate : namesakes)
                if (focusCard.isValid() && candidate->property("cardId") == focusCard)
                    again = candidate;
            // The card match goes first, as it still holds if the order has changed. The index is
            // the fallback and is checked against the new list, which can be shorter.
            if (!again && focusIndex < namesakes.size())
                again = namesakes.at(focusIndex);
            if (again)
                again->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void PrepaidMultipayCardsScreen::updateTopBar()
{
    // Empty until buildFrame() has run. The three buttons are made there together, so testing one
    // of them covers all.
    if (!printButton)
        return;
    // Printing, adding and reloading are hidden offline. The print button also goes away with an
    // empty selection, so its count is at least 1 whenever it can be seen.
    printButton->setVisible(!model.selectedForPrint.isEmpty() && !model.offlineMode);
    printButton->setText(QString::number(model.selectedForPrint.size()));
    addButton->setVisible(model.canUseCards && model.canCreate && !model.loading && !model.offlineMode);
    reloadByBarcodeButton->setVisible(model.canUseCards && !model.loading && !model.offlineMode);
}

void PrepaidMultipayCardsScreen::refreshBody()
{
    if (!body)
        return;
    const AppLocalizer texts = loc(this);
    // A redraw keeps the reading place; moving between the list and a card starts at the top.
    const QString shownView = model.viewMode + model.selectedCardId.value_or(QString());
    // Read before the layout is cleared, because an emptied page shrinks and takes the bar's value
    // down with it.
    const int scrolled = scroll && shownView == lastShownView ? scroll->verticalScrollBar()->value() : 0;
    lastShownView = shownView;
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    admin_page::clearLayout(column);
    // Loading is tested first, so the notice about missing rights does not flash up before they
    // are known. A user who can accept payments but not use cards still gets past the second
    // branch and sees the list.
    if (model.loading) {
        column->addWidget(new PelveraPageLoadingContent);
    } else if (!model.authorized || (!model.canUseCards && !model.canAcceptPayments)) {
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("prepaidNotEnabled"));
        QLabel* text = AppTheme::label(texts.text(QStringLiteral("بطاقات الدفع المسبق غير مفعلة لحسابك."),
                                                  QStringLiteral("Prepaid cards are not enabled for your account.")),
                                       AppTheme::body(), card);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        card->contentLayout()->addWidget(text);
        column->addWidget(card);
    } else {
        if (model.offlineMode) {
            column->addWidget(offlineBanner(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.057"))));
            column->addSpacing(4);
        }
        // Looked up anew with each drawing. If there is no selected card, the list is shown even
        // though viewMode still says details.
        const std::optional<Json> selected = model.selectedCard();
        if (model.viewMode == QLatin1String("details") && selected)
            column->addWidget(buildCardDetailsPane(*selected));
        else
            column->addWidget(buildList());
    }
    // Takes up the spare height, so a short page sits at the top instead of spreading its parts
    // over the window.
    column->addStretch(1);
    if (!scroll)
        return;
    // The new widgets are laid out over the next turns: the place is taken again once the page is
    // tall enough for it, unless the user has moved meanwhile.
    scrollTarget = scrolled > 0 ? scrolled : -1;
    QScrollBar* bar = scroll->verticalScrollBar();
    if (scrolled == 0 || bar->maximum() >= scrolled)
        bar->setValue(scrolled);
}

// ---- List ---------------------------------------------------------------------------------------

QWidget* PrepaidMultipayCardsScreen::buildList()
{
    const AppLocalizer texts = loc(this);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("prepaidCardList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildListHeader());
    // The empty notice does not end the list: payments can still follow it, for example for a user
    // who accepts payments without having cards.
    if (model.cards.isEmpty()) {
        auto* empty = new PelveraCard;
        empty->setObjectName(QStringLiteral("prepaidEmpty"));
        QLabel* text = AppTheme::label(texts.text(QStringLiteral("لا توجد بطاقات مسبقة حتى الآن."), QStringLiteral("No prepaid cards yet.")),
                                       AppTheme::body(), empty);
        text->setAlignment(Qt::AlignCenter);
        empty->contentLayout()->addWidget(text);
        column->addWidget(empty);
    }
    for (const Json& card : model.cards)
        column->addWidget(buildCardListItem(card));
    // No limit means that all payments are listed, under the general title.
    if (!model.payments.isEmpty())
        column->addWidget(buildRecentPayments(model.payments, std::nullopt));
    return list;
}

QWidget* PrepaidMultipayCardsScreen::buildListHeader()
{
    const AppLocalizer texts = loc(this);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("prepaidListHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.051")), AppTheme::pageTitle(), header), 1);
    // The same conditions as the add button in the top bar, except for loading, which needs no
    // test here: refreshBody() builds the list just when loading is over.
    if (model.canUseCards && model.canCreate && !model.offlineMode) {
        auto* add = new PelveraButton(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.017")), header);
        add->setObjectName(QStringLiteral("listAddCard"));
        add->setButtonIcon("credit-card"_icon);
        add->setButtonHeight(42);
        add->setOnPressed([this] { ErrorHooks::detach(showCreateCardDialog()); });
        row->addWidget(add);
    }
    // Depends on the right to accept payments alone, so unlike the add button it is also offered
    // when the page shows offline cards.
    if (model.canAcceptPayments) {
        auto* accept = new QToolButton(header);
        accept->setObjectName(QStringLiteral("listAcceptPayment"));
        accept->setIcon(icons().icon("storefront"_icon, AppTheme::primaryTeal));
        accept->setIconSize(QSize(22, 22));
        accept->setToolTip(texts.text(QStringLiteral("قبول دفع"), QStringLiteral("Accept Payment")));
        accept->setStyleSheet(QStringLiteral("QToolButton { background: #CCFBF1; border-radius: 12px; padding: 8px; }"));
        connect(accept, &QToolButton::clicked, this, [this] { openUnifiedScanner(); });
        row->addWidget(accept);
    }
    column->addLayout(row);
    // Choosing cards makes sense just where they can be printed, so this row goes away offline, as
    // the print button does. The clear button joins it once something is ticked.
    if (!model.cards.isEmpty() && model.canUseCards && !model.offlineMode) {
        column->addSpacing(10);
        auto* choices = new admin_page::FlowRow(8, header);
        auto* selectAll = new PelveraButton(texts.text(QStringLiteral("تحديد القابل للطباعة"), QStringLiteral("Select printable")));
        selectAll->setObjectName(QStringLiteral("selectPrintable"));
        selectAll->setOutlined(true);
        selectAll->setButtonIcon("done-all"_icon);
        selectAll->setButtonHeight(38);
        selectAll->setOnPressed([this] { selectPrintable(); });
        choices->add(selectAll);
        if (!model.selectedForPrint.isEmpty()) {
            auto* clear = new PelveraButton(texts.text(QStringLiteral("إلغاء التحديد"), QStringLiteral("Clear")));
            clear->setObjectName(QStringLiteral("clearPrintSelection"));
            clear->setOutlined(true);
            clear->setButtonIcon("close"_icon);
            clear->setButtonHeight(38);
            clear->setOnPressed([this] { clearPrintSelection(); });
            choices->add(clear);
        }
        column->addWidget(choices);
    }
    column->addSpacing(8);
    // Users who can manage cards do not see the notice. The sentence is put together from two
    // texts: a limit of 1 uses 054 and a limit of 3 uses 055, and the result fills the {limit}
    // place in 053.
    if (!model.canManage && model.limitReached) {
        const QString limit = texts.tr(model.maxActiveCards == 1 ? QStringLiteral("screens_prepaid_multipay_cards_screen.054")
                                                                 : QStringLiteral("screens_prepaid_multipay_cards_screen.055"));
        QLabel* notice = AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.053"), {{QStringLiteral("limit"), limit}}),
                                         {13, 500, AppTheme::mutedText, 1.5}, header);
        notice->setObjectName(QStringLiteral("limitNotice"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }
    column->addSpacing(16);
    return header;
}

QWidget* PrepaidMultipayCardsScreen::buildCardListItem(const Json& card)
{
    const AppLocalizer texts = loc(this);
    const QString status = statusOf(card);
    const QString id = idOf(card);
    const QColor color = statusColor(status);
    auto* row = new PelveraCard;
    row->setObjectName(QStringLiteral("prepaidCardRow"));
    // Lets redrawBodyForLanguage() find the row of the same card again after a redraw.
    row->setProperty("cardId", id);
    const bool selected = model.selectedCardId && *model.selectedCardId == id;
    row->setColor(selected ? QColor(0xEC, 0xFD, 0xF5) : QColor(Qt::white));
    row->setBorderColor(selected ? AppTheme::primaryTeal : AppTheme::line);
    row->setBorderWidth(selected ? 1.4 : 0.8);
    row->setProperty("highlighted", selected);
    // The lambda holds its own copy of the card, since a load may replace model.cards while this
    // row is still on show.
    row->setOnTap([this, card] { selectCard(card); });
    auto* content = new QWidget(row);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new IconBadge("credit-card"_icon, color, AppTheme::withAlpha(color, 0.10), 52, 14, content), 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(AppTheme::label(isolate(textOf(card, "label")), {16, 800, AppTheme::ink, 0}, content));
    const QString number = textOf(card, "cardNumber");
    const QString expiry = textOf(card, "expiryLabel");
    // A missing value becomes a dash, so the line keeps its shape: no number and an expiry of
    // "12/27" gives "-  |  12/27".
    QLabel* numbers = AppTheme::label((number.isEmpty() ? QStringLiteral("-") : isolate(number)) + QStringLiteral("  |  ")
                                          + (expiry.isEmpty() ? QStringLiteral("-") : isolate(expiry)),
                                      {12, 500, AppTheme::mutedText, 0}, content);
    numbers->setObjectName(QStringLiteral("cardRowNumbers"));
    middle->addWidget(numbers);
    middle->addWidget(cardChip("info"_icon, statusLabel(status, texts), color), 0, Qt::AlignLeading);
    line->addLayout(middle, 1);
    // Printable cards get a tick box and the others an arrow in the same place. Tapping the row
    // opens the details in both cases.
    if (model.isPrintable(card)) {
        auto* tick = new QCheckBox(content);
        tick->setObjectName(QStringLiteral("printTick"));
        // Set before the signal is connected. The other way round, drawing a ticked row would emit
        // toggled, which redraws the body, which draws the ticked row again, without end.
        tick->setChecked(model.selectedForPrint.contains(id));
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) {
            // Deferred: the rebuild deletes this box.
            QMetaObject::invokeMethod(this, [this, id, on] { setPrintTicked(id, on); }, Qt::QueuedConnection);
        });
        line->addWidget(tick, 0, Qt::AlignVCenter);
    } else {
        auto* chevron = new QLabel(content);
        chevron->setObjectName(QStringLiteral("rowChevron"));
        chevron->setPixmap(icons().pixmap("chevron-left"_icon, QSize(22, 22), AppTheme::hint));
        line->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    row->setChild(content);
    return row;
}

// The limit does two jobs: it caps the number of rows and selects the title, for one card when
// given and for all cards when not.
QWidget* PrepaidMultipayCardsScreen::buildRecentPayments(const QList<Json>& payments, std::optional<int> limit)
{
    const AppLocalizer texts = loc(this);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // With a limit of 5, 12 payments give 5 rows and 3 payments give 3, so the index below stays
    // within the list.
    const int count = limit ? std::min<int>(*limit, int(payments.size())) : int(payments.size());
    for (int i = 0; i < count; ++i)
        column->addWidget(paymentRow(payments[i], texts));
    const QString title = limit ? texts.text(QStringLiteral("آخر مدفوعات البطاقة"), QStringLiteral("Latest Card Payments"))
                                : texts.text(QStringLiteral("آخر عمليات الدفع"), QStringLiteral("Latest Payments"));
    QWidget* section = detailsSection(rows, "receipt"_icon, title);
    section->setObjectName(QStringLiteral("recentPayments"));
    return section;
}

// ---- Details ------------------------------------------------------------------------------------

QWidget* PrepaidMultipayCardsScreen::buildCardDetailsPane(const Json& card)
{
    // Builds the pane from top to bottom for one card. The model decides which sections and
    // actions appear, and the pane is made anew after each change, so the open or closed state of
    // its sections has to live in the model.
    const AppLocalizer texts = loc(this);
    const QString status = statusOf(card);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("prepaidDetailsPane"));
    pane->setProperty("cardId", idOf(card));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    auto* back = new QToolButton(pane);
    back->setObjectName(QStringLiteral("detailsBack"));
    back->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink, texts.textDirection()));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(texts.tr(QStringLiteral("shared.back")));
    back->setAutoRaise(true);
    // backToList() redraws the body and with it deletes this button. Queued, it runs after the
    // clicked signal has returned, not while the button is still in use.
    connect(back, &QToolButton::clicked, this, [this] { QMetaObject::invokeMethod(this, [this] { backToList(); }, Qt::QueuedConnection); });
    head->addWidget(back);
    const QString label = textOf(card, "label");
    head->addWidget(AppTheme::label(label.isEmpty() ? texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.056")) : label,
                                    AppTheme::pageTitle(), pane),
                    1);
    column->addLayout(head);
    column->addSpacing(12);

    auto gap = [column](int pixels) { column->addSpacing(pixels); };
    if (model.showsVisualCard(card)) {
        PrepaidCardFace::Content face{card, model.revealedCardIds.contains(idOf(card)), false, {}, {}};
        // The name and phone on the card's face come from the signed-in user, not from the card.
        // Without a user in memory both stay empty and the face is drawn all the same.
        const std::optional<SessionUser> user = AuthService::peekCurrentUser();
        face.ownerName = user ? UserDisplayName::fromMap(*user, QString()) : QString();
        face.issuerPhone = user ? PhoneNumberService::localDisplay(json::qtext(json::find(*user, "whatsapp"))) : QString();
        column->addWidget(new PrepaidCardFace(face, texts, [this, card] { ErrorHooks::detach(toggleCardNumber(card)); }, pane));
        gap(16);
    }
    column->addWidget(financialOverview(card, texts));
    // Used twice: the section below shows at most 5 of these, while the details block further down
    // receives the whole list.
    const QList<Json> cardPayments = model.paymentsForCard(card);
    if (!cardPayments.isEmpty()) {
        gap(16);
        column->addWidget(buildRecentPayments(cardPayments, 5));
    }
    // Activation is offered for an active card when the model reports contactless as ready. The
    // box is told whether an activation is already running.
    if (status == QLatin1String("active") && model.contactlessReady()) {
        gap(16);
        column->addWidget(activationBox(texts, model.nfcActivating, [this, card] { ErrorHooks::detach(activateNfcPayment(card)); }));
    }
    gap(16);
    // The model supplies the action names and their order, and buildActionButton() turns each name
    // into a button.
    QList<QWidget*> buttons;
    for (const QString& action : model.cardActions(card))
        buttons.append(buildActionButton(action, card));
    QWidget* actions = detailsSection(new ActionGrid(buttons), "tune"_icon, texts.text(QStringLiteral("إجراءات البطاقة"), QStringLiteral("Card Actions")));
    actions->setObjectName(QStringLiteral("cardActionsSection"));
    column->addWidget(actions);
    gap(8);
    auto* advanced = new PelveraButton(model.showAdvancedActions
                                           ? texts.text(QStringLiteral("إخفاء الإجراءات المتقدمة"), QStringLiteral("Hide advanced actions"))
                                           : texts.text(QStringLiteral("المزيد من الإجراءات"), QStringLiteral("More actions")));
    advanced->setObjectName(QStringLiteral("advancedToggle"));
    advanced->setOutlined(true);
    advanced->setButtonIcon(model.showAdvancedActions ? "chevron-up"_icon : "more-vert"_icon);
    advanced->setButtonHeight(38);
    // Queued for the same reason as the back button: the redraw replaces the button that was
    // pressed.
    advanced->setOnPressed([this] { QMetaObject::invokeMethod(this, [this] { toggleAdvancedActions(); }, Qt::QueuedConnection); });
    column->addWidget(advanced, 0, Qt::AlignLeading);
    if (model.statusSectionShown(card)) {
        gap(14);
        QList<QWidget*> statusButtons;
        for (const QString& action : model.statusActions(card))
            statusButtons.append(buildActionButton(action, card));
        QWidget* section = detailsSection(new ActionGrid(statusButtons), "policy"_icon,
                                          texts.text(QStringLiteral("إدارة الحالة والأمان"), QStringLiteral("Status & Security Management")));
        section->setObjectName(QStringLiteral("statusSection"));
        column->addWidget(section);
    }
    gap(18);
    auto* details = new PelveraButton(model.showCardDetails ? texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.079"))
                                                            : texts.text(QStringLiteral("عرض تفاصيل البطاقة والاستخدام"),
                                                                         QStringLiteral("Show Card Details & Usage")));
    details->setObjectName(QStringLiteral("detailsToggle"));
    details->setOutlined(true);
    details->setButtonIcon(model.showCardDetails ? "chevron-up"_icon : "info"_icon);
    details->setButtonHeight(42);
    details->setOnPressed([this] { QMetaObject::invokeMethod(this, [this] { toggleCardDetails(); }, Qt::QueuedConnection); });
    column->addWidget(details);
    // Built just while it is open. Opening it keeps the reading place, because the view mode and
    // the card stay the same for refreshBody().
    if (model.showCardDetails) {
        gap(12);
        column->addWidget(detailsBlock(card, model, cardPayments, texts,
                                       [this](const QString& key) {
                                           QMetaObject::invokeMethod(this, [this, key] { setActivityFilter(key); }, Qt::QueuedConnection);
                                       }));
    }
    gap(18);
    return pane;
}

// Maps an action name from the model to label, icon and handler. A name without a branch of its
// own ends in the last else and becomes the security code button, so a new action in the model
// needs its branch here first.
QWidget* PrepaidMultipayCardsScreen::buildActionButton(const QString& action, const Json& card)
{
    const AppLocalizer texts = loc(this);
    // Completes the shared prefix of the text keys: "066" becomes
    // "screens_prepaid_multipay_cards_screen.066".
    const auto key = [&texts](const char* number) {
        return texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number));
    };
    auto* button = new PelveraButton;
    button->setObjectName(QStringLiteral("prepaidAction:") + action);
    button->setButtonHeight(44);
    button->setOutlined(true);
    std::function<void()> run;
    // Set by the contactless payment, tag, unlink and reload branches from their flags in the
    // model. The other actions keep false and stay enabled.
    bool busy = false;
    if (action == QLatin1String("toggleNumber")) {
        const bool revealed = model.revealedCardIds.contains(idOf(card));
        button->setLabel(revealed ? key("066") : key("067"));
        button->setButtonIcon(revealed ? "eye-off"_icon : "eye"_icon);
        run = [this, card] { ErrorHooks::detach(toggleCardNumber(card)); };
    } else if (action == QLatin1String("viewForPayment")) {
        button->setLabel(key("068"));
        button->setButtonIcon("phone"_icon);
        run = [this, card] { ErrorHooks::detach(showCardForDirectPayment(card)); };
    } else if (action == QLatin1String("print")) {
        button->setLabel(key("069"));
        button->setButtonIcon("printer"_icon);
        run = [this, card] { ErrorHooks::detach(printPrepaidCard(card)); };
    } else if (action == QLatin1String("contactlessPayment")) {
        busy = model.nfcPublishing;
        button->setOutlined(false);
        button->setLabel(busy ? key("070") : key("071"));
        button->setButtonIcon("contactless"_icon);
        run = [this, card] { ErrorHooks::detach(publishHcePaymentAuthorization(card)); };
    } else if (action == QLatin1String("saveToTag")) {
        busy = model.nfcWriting;
        button->setLabel(busy ? key("072") : key("073"));
        button->setButtonIcon("contactless"_icon);
        run = [this, card] { ErrorHooks::detach(writeCardToNfc(card)); };
    } else if (action == QLatin1String("unlinkDevice")) {
        busy = model.nfcActivating;
        // Shares its flag with the activation box, so unlinking is blocked while an activation is
        // running. The label stays the same in both states.
        button->setLabel(key("074"));
        button->setButtonIcon("block"_icon);
        run = [this, card] { ErrorHooks::detach(revokeThisNfcDevice(card)); };
    } else if (action == QLatin1String("acceptContactless")) {
        button->setOutlined(false);
        button->setLabel(key("075"));
        button->setButtonIcon("contactless"_icon);
        // No barcode and no camera, so the scanner opens on the route that starts with contactless
        // reading.
        run = [this] { openUnifiedScanner(std::nullopt, false); };
    } else if (action == QLatin1String("acceptBarcode")) {
        button->setLabel(key("076"));
        button->setButtonIcon("storefront"_icon);
        run = [this] { openUnifiedScanner(); };
    } else if (action == QLatin1String("reload")) {
        busy = model.reloading;
        button->setLabel(busy ? key("077") : key("002"));
        button->setButtonIcon("add-card"_icon);
        run = [this, card] { ErrorHooks::detach(showReloadCardDialog(card)); };
    } else if (action == QLatin1String("renew")) {
        button->setOutlined(false);
        button->setLabel(key("027"));
        button->setButtonIcon("repeating-event"_icon);
        run = [this, card] { ErrorHooks::detach(renewCard(card)); };
    } else if (action == QLatin1String("edit")) {
        button->setLabel(key("039"));
        button->setButtonIcon("edit-note"_icon);
        run = [this, card] { ErrorHooks::detach(editCardDetails(card)); };
    } else if (action == QLatin1String("freeze")) {
        button->setLabel(key("031"));
        button->setButtonIcon("pause"_icon);
        // The word passed on tells updateStatus() which change is wanted; freezing and activating
        // share that one method.
        run = [this, card] { ErrorHooks::detach(updateStatus(card, QStringLiteral("freeze"))); };
    } else if (action == QLatin1String("activate")) {
        button->setLabel(key("032"));
        button->setButtonIcon("lock-open"_icon);
        run = [this, card] { ErrorHooks::detach(updateStatus(card, QStringLiteral("activate"))); };
    } else {
        button->setLabel(key("078"));
        button->setButtonIcon("password"_icon);
        run = [this, card] { ErrorHooks::detach(changeSecurityCode(card)); };
    }
    // A busy button is disabled and gets no handler at all. It becomes usable with the redraw that
    // follows the clearing of the flag, since that makes a new button.
    button->setEnabled(!busy);
    if (!busy)
        button->setOnPressed(std::move(run));
    return button;
}

} // namespace pelvora
