/*
 * Runs the staff page for card print requests: a permission-gated, paged and filterable list whose
 * entries can be approved, rejected, completed, exported, printed or given another status, plus a
 * button that creates a request. Handlers change state fields and ask for a redraw, and rebuild()
 * draws the page from those fields. load() fetches the list, and most actions end in it, while a
 * status override patches the list in place. The coroutines hold a LiveGuard and test it before
 * touching the page again, since the page can be destroyed while they wait. The first showEvent()
 * creates the long-lived widgets and starts loading.
 */
#include "app/admin/cards/admin_card_print_requests_screen.h"

#include "app/admin/cards/admin_print_request_dialog.h"
#include "app/admin/cards/card_admin_parts.h"
#include "app/admin/cards/print_request_rules.h"
#include "app/admin/components/admin_pagination_footer.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/base/uuid.h"
#include "app/cards/issue/pdf_service.h"
#include "app/cards/issue/print_request_rules.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/rejection_reason_dialog.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

namespace {

using admin_page::textOf;
namespace rules = print_request_admin;

// A missing or unreadable amount counts as 0, and the cost entries on a card are drawn only above
// 0, so such an amount simply leaves its entry out.
double amountOf(const Json& request, std::string_view key) { return json::toDouble(json::find(request, key)).value_or(0); }

std::int64_t countOf(const Json& request, std::string_view key) { return json::toInt(json::find(request, key)).value_or(0); }

// The current user, refreshed from the service first when that works; a failed refresh counts
// as none.
QCoro::Task<std::optional<Json>> refreshAndReadCurrentUser()
{
    AuthService auth;
    try {
        co_await auth.tryRefreshCurrentUser();
    } catch (...) {
    }
    // Outside the try, so a failure of this read does reach the caller; load() turns it into its
    // error alert.
    co_return co_await auth.currentUser();
}

QWidget* infoItem(const QString& caption, const QString& value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("requestInfo"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names this box, so the fill and the rounded corners do not spread to the labels
    // inside it.
    box->setStyleSheet(QStringLiteral("#requestInfo { background: %1; border-radius: 12px; }").arg(AppTheme::softFill.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(AppTheme::label(caption, {12, 500, AppTheme::mutedText, 0}, box));
    auto* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 0}, box);
    shown->setObjectName(QStringLiteral("requestInfoValue"));
    column->addWidget(shown);
    return box;
}

} // namespace

AdminCardPrintRequestsScreen::AdminCardPrintRequestsScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminCardPrintRequestsScreen"));
    stack = new QStackedLayout(this);
    debounce = new ClockTimer(this);
    debounce->setSingleShot(true);
    debounce->setInterval(std::chrono::milliseconds(searchDelayMs));
    connect(debounce, &ClockTimer::timeout, this, [this] {
        // A page hidden while the delay ran does not search. lastSubmittedSearch is left alone in
        // that case, so the text still counts as new at the next submit.
        if (isVisible())
            submitSearch(false);
    });
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load(false)); });
}

// Child objects are deleted by the base class destructor, after this class's own members are gone,
// so the timer is stopped here while the members its handler uses still exist.
AdminCardPrintRequestsScreen::~AdminCardPrintRequestsScreen() { debounce->stop(); }

QWidget* AdminCardPrintRequestsScreen::create(const QVariantMap&) { return new AdminCardPrintRequestsScreen; }

// Puts this screen's group in front of a short text name: key("001") looks up
// "screens_admin_card_print_requests_screen.001". The lookup is made on each call, so a redraw
// after a language change picks up the new texts.
QString AdminCardPrintRequestsScreen::key(const char* name) const
{
    return loc(this).tr(QStringLiteral("screens_admin_card_print_requests_screen.") + QLatin1String(name));
}

// While checkingAccess is set, hasAccess is not consulted, so the refusal page does not flash up
// before the permissions are known.
AdminCardPrintRequestsScreen::Face AdminCardPrintRequestsScreen::face() const
{
    if (checkingAccess)
        return Face::CheckingAccess;
    return hasAccess ? Face::List : Face::NoAccess;
}

// Qt sends this event each time the page is shown, and `started` lets the setup run once.
// rebuild() does nothing before that flag is set and uses the search field and the create button,
// so both have to exist before the first redraw below.
void AdminCardPrintRequestsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    // The search field lives as long as the screen; the panels that show it come and go.
    search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("printRequestSearch"));
    search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    search->hide();
    // Each edit starts the delay again, so a burst of typing ends in one search once it pauses.
    connect(search, &QLineEdit::textChanged, this, [this] { debounce->start(); });
    connect(search, &QLineEdit::returnPressed, this, [this] {
        // Return searches at once. Without the stop, the pending timeout would still fire after
        // this search.
        debounce->stop();
        pageValue = 1;
        submitSearch(true);
    });
    createButton = new PelveraButton(QString(), this);
    createButton->setObjectName(QStringLiteral("createPrintRequest"));
    createButton->setButtonIcon("printer"_icon);
    createButton->setButtonHeight(52);
    createButton->hide();
    redraw.now();
    ErrorHooks::detach(load(false));
}

// The create button floats above the page outside the layout, so nothing else moves it when the
// size changes.
void AdminCardPrintRequestsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCreateButton();
}

void AdminCardPrintRequestsScreen::placeCreateButton() { card_admin::placeFloatingButton(createButton, this); }

// ---- Loading ----------------------------------------------------------------------------------

QCoro::Task<void> AdminCardPrintRequestsScreen::load(bool preserveContent)
{
    LiveGuard self(this);
    // Numbers the loads so that overlapping ones can be told apart. If load 7 is still waiting
    // when load 8 starts, 7 later finds 7 != 8 and stops before it replaces the list or reports an
    // error.
    const int generation = ++loadGeneration;
    // pageValue can change while the answers are awaited, so the number that was sent is kept for
    // the comparison with the last page further down.
    const int asked = pageValue;
    // There must be something to preserve: with an empty list even load(true) shows the spinner.
    // `refreshing` draws a thin bar above the existing cards, while `loading` puts the spinner in
    // their place.
    if (preserveContent && !list.isEmpty())
        refreshing = true;
    else
        loading = true;
    redraw.request();
    try {
        const std::optional<Json> user = co_await card_admin::peekOrReadCurrentUser();
        if (!self)
            co_return;
        // A first gate, passed before the list is even requested. The same permission is tested
        // again below on the refreshed user.
        if (!AppPermissions::fromUser(user).canManageCardPrintRequests()) {
            hasAccess = false;
            loading = checkingAccess = false;
            redraw.request();
            co_return;
        }
        // Opens the list view already now, with its spinner or its old cards, while the rest is
        // still being fetched.
        hasAccess = true;
        checkingAccess = false;
        redraw.request();
        // The page and the refreshed user, fetched together.
        const std::shared_ptr<ApiService> client = api;
        // settle() is not awaited, so the list request runs while the user is refreshed. It leaves
        // a value or an exception in `listed`, and `wake` tells when that is in; neither is read
        // before then. The shared pointer keeps the result in place for as long as either side
        // needs it.
        auto listed = std::make_shared<detail::Outcome<Json>>();
        // The search text is read from the field at this moment, not from lastSubmittedSearch, so
        // a page change during the typing delay already searches for the new text.
        detail::settle<Json>(listed, client->getCardPrintRequests(filter, asked, search ? search->text().trimmed() : QString()));
        const std::optional<Json> refreshed = co_await refreshAndReadCurrentUser();
        co_await listed->wake.wait();
        if (!self)
            co_return;
        // A failed list request surfaces here, which brings it to the same handler as a failed
        // user read.
        if (listed->error)
            std::rethrow_exception(listed->error);
        // The refreshed user has the last word: if the permission is gone by now, the fetched page
        // is dropped and the refusal is shown instead.
        if (!AppPermissions::fromUser(refreshed).canManageCardPrintRequests()) {
            hasAccess = false;
            loading = checkingAccess = refreshing = false;
            redraw.now(shownPage);
            co_return;
        }
        const Json& answer = *listed->value;
        const Json* pagination = json::find(answer, "pagination");
        const Json pages = pagination && pagination->is_object() ? *pagination : Json::object();
        const int last = static_cast<int>(json::toInt(json::find(pages, "lastPage")).value_or(1));
        // Keeps the page number within the known pages: currentPage 9 with lastPage 3 gives 3, and
        // an answer without pagination gives page 1 of 1. The std::max also keeps the upper bound
        // from falling below 1 when lastPage is 0, since std::clamp requires its bounds in order.
        const int current = static_cast<int>(std::clamp<std::int64_t>(json::toInt(json::find(pages, "currentPage")).value_or(1), 1,
                                                                       std::max(1, last)));
        // Having asked for page 5 with a lastPage of 3, this loads page 3. A lastPage of 0 does
        // not ask again; it is taken as an ordinary answer for page 1. The nested call takes a
        // generation of its own, so this one has nothing more to do after it.
        if (last > 0 && last < asked) {
            // The list shrank under us (a filter changed): ask for its last page instead.
            pageValue = last;
            co_await load(false);
            co_return;
        }
        if (generation != loadGeneration)
            co_return;
        QList<Json> fetched;
        // A missing or non-array "requests" leaves an empty list, and entries that are not objects
        // are dropped, so the card builder can rely on getting objects.
        if (const Json* items = json::find(answer, "requests"); items && items->is_array())
            for (const Json& item : *items)
                if (item.is_object())
                    fetched.append(item);
        list = std::move(fetched);
        pageValue = current;
        // A last page below 1 is shown as a single page.
        lastPageValue = std::max(1, last);
        hasAccess = true;
        loading = checkingAccess = refreshing = false;
        redraw.now(shownPage);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The error of a load that has been overtaken is not shown, and its flags are left to the
        // newer load.
        if (!self || generation != loadGeneration)
            co_return;
        loading = checkingAccess = refreshing = false;
        redraw.request();
        AppAlertService::ErrorOptions options;
        options.title = key("load_error_title");
        // Detached because C++ does not allow co_await inside a handler. The previous list stays
        // as it was.
        ErrorHooks::detach(AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options));
    }
}

void AdminCardPrintRequestsScreen::submitSearch(bool force)
{
    // Trimmed before comparing, so a trailing space is no new search. The delay timer passes
    // `force` as false and loads nothing when the text is back to what was last submitted; Return
    // passes true and reloads even then.
    const QString text = search ? search->text().trimmed() : QString();
    if (!force && text == lastSubmittedSearch)
        return;
    lastSubmittedSearch = text;
    pageValue = 1;
    ErrorHooks::detach(load(true));
}

// Starts at page 1, because the old page number belongs to the result of the old filter. The
// present cards stay visible under the refresh bar until the answer is in.
void AdminCardPrintRequestsScreen::setStatusFilter(const QString& status)
{
    filter = status;
    pageValue = 1;
    ErrorHooks::detach(load(true));
}

// The page number is set first because load() reads from it which page to ask for. The cards give
// way to the spinner meanwhile.
void AdminCardPrintRequestsScreen::goToPage(int page)
{
    pageValue = page;
    ErrorHooks::detach(load(false));
}

// This only shows or hides the panel: the chosen status and the search text stay in force while it
// is hidden.
void AdminCardPrintRequestsScreen::toggleFilters()
{
    filtersShown = !filtersShown;
    redraw.request();
}

// ---- Workflow ---------------------------------------------------------------------------------

QCoro::Task<void> AdminCardPrintRequestsScreen::handleAction(Json request, QString action)
{
    const QString id = textOf(request, "id");
    // One action at a time for the whole screen.
    if (busyId || id.isEmpty())
        co_return;
    LiveGuard self(this);
    busyId = id;
    redraw.request();
    QString reason;
    if (action == QLatin1String("reject")) {
        const AppLocalizer texts = loc(this);
        const QString confirmLabel = texts.tr(QStringLiteral("shared.confirm_rejection"));
        const QString title = texts.tr(QStringLiteral("shared.rejection_reason_label"));
        const std::optional<QString> typed = co_await showRejectionReasonDialog(this, confirmLabel, title, true);
        if (!self)
            co_return;
        // The card is marked busy before the reason is typed, so leaving the dialog without one
        // has to clear the mark; otherwise later actions would all stop at the check above.
        if (!typed) {
            busyId.reset();
            redraw.now(shownPage);
            co_return;
        }
        reason = *typed;
    }
    // Carries the exception out of the handler, where co_await is not allowed, so that the alert
    // can be awaited afterwards.
    std::exception_ptr failure;
    try {
        // A copy of the shared pointer: when the screen is closed during the call its `api` member
        // goes, but the service the call runs on stays.
        const std::shared_ptr<ApiService> client = api;
        // Approve and complete go out without a note.
        const QString noNote;
        if (action == QLatin1String("approve"))
            co_await client->approveCardPrintRequest(id, noNote);
        else if (action == QLatin1String("complete"))
            co_await client->completeCardPrintRequest(id, noNote);
        else
            co_await client->rejectCardPrintRequest(id, reason);
        if (!self)
            co_return;
        // busyId is still set during the reload, so the buttons stay disabled until the new status
        // is in the list. load() reports its own failures, so a failed reload after a successful
        // approval is not shown as a failed update.
        co_await load(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = key("update_error_title");
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message, options);
        if (!self)
            co_return;
    }
    busyId.reset();
    redraw.now(shownPage);
}

QCoro::Task<void> AdminCardPrintRequestsScreen::overrideStatus(Json request)
{
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    auto* dialog = new AdminFormDialog(key("053"), {}, texts.tr(QStringLiteral("screens_card_print_requests_screen.015")), key("056"), this);
    dialog->setObjectName(QStringLiteral("overrideStatusDialog"));
    dialog->setMaximumDialogWidth(520);
    dialog->content()->addWidget(AppTheme::label(key("054"), {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* statuses = new QComboBox(dialog);
    statuses->setObjectName(QStringLiteral("overrideStatusField"));
    // The translated name is what the user sees; the raw status travels as item data and is what
    // gets sent.
    for (const QString& status : rules::workflowStatuses())
        statuses->addItem(texts.tr(rules::statusTextKey(status)), status);
    // findData() returns -1 for a status that is not in the list, and the first entry is selected
    // then.
    statuses->setCurrentIndex(std::max(0, statuses->findData(rules::statusOf(request))));
    dialog->content()->addWidget(statuses);
    dialog->content()->addWidget(AppTheme::label(key("055"), {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* notesField = new QPlainTextEdit(dialog);
    notesField->setObjectName(QStringLiteral("overrideNotesField"));
    notesField->setTabChangesFocus(true);
    // Room for two to five lines of text: with a line spacing of 17 the height runs from 58 to 109
    // pixels.
    notesField->setMinimumHeight(2 * QFontMetrics(notesField->font()).lineSpacing() + 24);
    notesField->setMaximumHeight(5 * QFontMetrics(notesField->font()).lineSpacing() + 24);
    dialog->content()->addWidget(notesField);
    // The check copies the input here while the dialog's fields still exist. After the dialog has
    // run, only this copy is read, so nothing depends on how long the widgets live.
    auto chosen = std::make_shared<std::pair<QString, QString>>();
    dialog->setCheck([statuses, notesField, chosen] {
        *chosen = {statuses->currentData().toString(), notesField->toPlainText()};
        return true;
    });
    const bool saved = co_await runAdminFormDialog(this, dialog);
    if (!self || !saved)
        co_return;
    const QString id = textOf(request, "id");
    // Marked busy only now, so a cancelled dialog has no mark to clear.
    busyId = id;
    redraw.request();
    try {
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->overrideCardPrintRequestStatus(id, chosen->first, chosen->second);
        if (!self)
            co_return;
        // The answered record replaces its copy in the list without a reload, so the page and the
        // order stay the same. An answer without a "request" object leaves the card as it was
        // until the next load.
        if (const Json* updated = json::find(answer, "request"); updated && updated->is_object()) {
            const QString updatedId = textOf(*updated, "id");
            for (Json& item : list)
                if (textOf(item, "id") == updatedId)
                    item = *updated;
        }
        // Cleared before the message is awaited, so the card can be used again while the message
        // is open.
        busyId.reset();
        redraw.now(shownPage);
        const std::optional<QString> message = json::qtext(json::find(answer, "message"));
        const QString shown = message ? *message : key("057");
        co_await AppAlertService::showSuccess(this, shown);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        busyId.reset();
        redraw.request();
        ErrorHooks::detach(AppAlertService::showError(this, ErrorMessageService::sanitize(failure)));
    }
}

// ---- Card output ------------------------------------------------------------------------------

QCoro::Task<void> AdminCardPrintRequestsScreen::exportRequestPdf(Json request) { co_await outputCards(std::move(request), Output::Save); }

QCoro::Task<void> AdminCardPrintRequestsScreen::printRequestCards(Json request) { co_await outputCards(std::move(request), Output::Print); }

// Shared by export and print. The order matters: cards present, transfer confirmed, output made,
// request marked as printed. A step that fails or is cancelled ends the run before the mark is
// sent.
QCoro::Task<void> AdminCardPrintRequestsScreen::outputCards(Json request, Output output)
{
    LiveGuard self(this);
    // Taken now: the request is marked printed even when the screen is gone by then.
    const std::shared_ptr<ApiService> client = api;
    const bool printing = output == Output::Print;
    const QList<VirtualCard> cards = rules::printableCards(request);
    if (cards.isEmpty()) {
        const QString message = key(printing ? "print_unavailable_message" : "export_unavailable_message");
        const QString title = key("file_unavailable_title");
        co_await AppAlertService::showInfo(this, message, title);
        co_return;
    }
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this);
    if (!self || !confirmation.approved)
        co_return;
    const QString id = textOf(request, "id");
    const QString productName = loc(this).tr(QStringLiteral("main.001"));
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        AuthService auth;
        const std::optional<Json> user = co_await auth.currentUser();
        const QString issuer = user ? UserDisplayName::fromMap(*user) : QString();
        PDFService& pdf = PDFService::instance();
        // The PDF service is a shared instance, so this request's design is set just before its
        // output; otherwise the cards would come out in whatever design was set last.
        pdf.setDesignSettings(rules::designFromRequest(request, productName));
        if (printing) {
            // Returns when the print dialog closes; a cancelled dialog printed nothing, so the
            // request is not marked.
            const bool printed = co_await pdf.printCards(cards, issuer, this);
            if (!printed)
                co_return;
        } else {
            const QByteArray document = co_await pdf.createMultiCardPDF(cards, issuer, this);
            // Closed meanwhile: no save dialog over another page.
            if (!self)
                co_return;
            // Request 42 gives "card_print_request_42"; without an id, the current time in
            // milliseconds takes its place and keeps the names apart.
            const QString name = QStringLiteral("card_print_request_") +
                                 (id.isEmpty() ? QString::number(toQDateTime(Clock::nowUtc()).toMSecsSinceEpoch()) : id);
            const PdfSaveResult saved = co_await pdf.savePDF(document, name);
            if (!self)
                co_return;
            // isolate() keeps the direction of the path apart from the sentence around it, which
            // may run right to left.
            const QString message = key("pdf_generated_message").replace(QStringLiteral("{path}"), isolate(saved.path));
            const QString title = key("pdf_generated_title");
            co_await AppAlertService::showSuccess(this, message, title);
        }
    } catch (const PdfSaveCancelled&) {
        // This handler has to stand ahead of the general one, which would otherwise take the
        // cancel too. It differs only in noting that the user cancelled.
        failure = std::current_exception();
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            AppAlertService::ErrorOptions options;
            options.title = key(printing ? "print_failed_title" : "pdf_failed_title");
            // The user's own cancel is told, never reported as a fault.
            options.reportVisibleError = !cancelled;
            const QString message = ErrorMessageService::sanitize(failure);
            co_await AppAlertService::showError(this, message, options);
        }
        co_return;
    }
    // Without an id there is no request to mark, though the file or the print is already done.
    if (id.isEmpty())
        co_return;
    // The service is told even when the screen was closed while the print dialog was open; only
    // the reload needs the screen.
    try {
        co_await client->markCardPrintRequestPrinted(id);
        if (!self)
            co_return;
        co_await load(false);
    } catch (...) {
    }
}

// ---- Staff-created requests -------------------------------------------------------------------

QCoro::Task<void> AdminCardPrintRequestsScreen::createRequest()
{
    if (creating)
        co_return;
    LiveGuard self(this);
    auto* dialog = new AdminPrintRequestDialog(this);
    // Held through a shared pointer, so the entered values can still be read after the dialog has
    // closed.
    const std::shared_ptr<AdminPrintRequestDialog::Values> values = dialog->values();
    const bool confirmed = co_await runAdminFormDialog(this, dialog);
    if (!self || !confirmed || !values->owner)
        co_return;
    const Json owner = *values->owner;
    // When no other payer was chosen, the owner of the cards pays the fee.
    const Json payer = values->feePayer ? *values->feePayer : owner;
    const double value = AdminPrintRequestDialog::valueFrom(values->valueText);
    const int quantity = AdminPrintRequestDialog::countFrom(values->countText);
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !confirmation.approved)
        co_return;
    const QString ownerId = textOf(owner, "id");
    const QString payerId = textOf(payer, "id");
    const QString fingerprint = rules::requestFingerprint(ownerId, payerId, value, quantity, values->cardType, values->notes);
    // For example, 50 cards that failed and are submitted again unchanged go out under the same
    // key, while changing the quantity to 60 changes the fingerprint and draws a new key.
    if (!lastFingerprint || *lastFingerprint != fingerprint || !requestKey) {
        // A changed request is a new request; an unchanged one after a failure keeps its key.
        lastFingerprint = fingerprint;
        requestKey = uuid::v4();
    }
    // `creating` takes the handler off the create button at the next redraw, and `refreshing`
    // shows the bar above the list while the request is on its way.
    creating = refreshing = true;
    redraw.request();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        const MoneyRequestConfirmation proof = confirmation.proof();
        const QString chargeUserId = payerId.trimmed();
        // This name hides the member function key() until the end of the block, so a text lookup
        // through it would not compile here.
        const QString key = *requestKey;
        co_await client->createAdminCardPrintRequest(ownerId, value, quantity, values->cardType, chargeUserId, values->notes, key, proof);
        if (!self)
            co_return;
        // Forgotten once the request has gone through, so that a second, identical request made on
        // purpose gets a key of its own. This comes before the reload, whose outcome has no
        // bearing on it.
        lastFingerprint.reset();
        requestKey.reset();
        co_await load(true);
        if (!self)
            co_return;
        const QString message = loc(this).text(QStringLiteral("تم إنشاء طلب الطباعة."), QStringLiteral("Print request created."));
        co_await AppAlertService::showSuccess(this, message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // load() normally clears this flag, but a request that fails never gets that far, and the
        // bar would stay. The fingerprint and the key are kept for the next attempt.
        refreshing = false;
        creating = false;
        redraw.request();
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message);
        co_return;
    }
    creating = false;
    redraw.now(shownPage);
}

// ---- The page ---------------------------------------------------------------------------------

void AdminCardPrintRequestsScreen::rebuild()
{
    if (!started)
        return;
    // The search reloads as it is typed in: it keeps the keyboard across the redraw.
    const bool typing = search && search->hasFocus();
    // This has to come before refreshBody(): clearing the column removes the filter panel, and the
    // search field would go with it if it were still the panel's child. The focus is read earlier
    // because moving and hiding the field loses it.
    if (search) {
        // Kept across redraws; the filter panel takes it back when it shows.
        search->setParent(this);
        search->hide();
    }
    // The frame is replaced only when the page changes between checking, refusal and list.
    // Otherwise just the body is filled again, and the scaffold with its scroll area stays.
    const Face now = face();
    if (shownFace != now) {
        shownFace = now;
        buildFrame();
    }
    refreshBody();
    // What lives longer than one drawing follows the language here (a change of it redraws).
    if (auto* frame = qobject_cast<PageScaffold*>(shownPage.data()))
        frame->setTitle(key("001"));
    search->setPlaceholderText(key("search_label"));
    createButton->setLabel(loc(this).text(QStringLiteral("طلب طباعة"), QStringLiteral("Print request")));
    // Placed in the filter panel again (shown with it once the layout runs).
    if (typing && search->parentWidget() != this) {
        // The field has another parent than the screen only if buildFilters() took it during this
        // redraw. With the panel closed it stays hidden and gets no focus.
        search->parentWidget()->show();
        search->setFocus();
    }
    if (createButton) {
        createButton->setVisible(now == Face::List);
        // With an empty handler a press does nothing, so no second request can be started from
        // here while one is being created or the list is loading.
        if (loading || creating)
            createButton->setOnPressed({});
        else
            createButton->setOnPressed([this] { ErrorHooks::detach(createRequest()); });
        placeCreateButton();
    }
}

void AdminCardPrintRequestsScreen::buildFrame()
{
    // Both pointers refer into the page about to be replaced. On the checking page they stay null,
    // and refreshBody() takes a null body as having nothing to fill.
    body = nullptr;
    filterButton = nullptr;
    if (*shownFace == Face::CheckingAccess) {
        admin_page::replacePage(stack, shownPage, new PelveraPageLoadingScaffold);
        return;
    }
    auto* frame = new PageScaffold;
    if (*shownFace == Face::List) {
        filterButton = admin_page::addAppBarButton(frame, "filter"_icon, {}, [this] { toggleFilters(); });
        filterButton->setObjectName(QStringLiteral("printRequestFilters"));
    }
    QVBoxLayout* column = nullptr;
    frame->setBody(admin_page::scrollingBody(&column));
    body = column->parentWidget();
    admin_page::replacePage(stack, shownPage, frame);
}

void AdminCardPrintRequestsScreen::refreshBody()
{
    if (!body)
        return;
    const AppLocalizer texts = loc(this);
    // The cast relies on buildFrame(), which takes `body` as the parent of the QVBoxLayout that
    // scrollingBody() handed back. Another kind of layout there would need a change here.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    admin_page::clearLayout(column);
    if (*shownFace == Face::NoAccess) {
        auto* card = admin_page::messageCard("lock"_icon, key("037"), AppTheme::primaryTeal);
        card->setObjectName(QStringLiteral("noAccessCard"));
        column->addWidget(card);
        column->addStretch(1);
        return;
    }
    if (filterButton) {
        filterButton->setIcon(icons().icon(filtersShown ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
        filterButton->setToolTip(filtersShown ? texts.text(QStringLiteral("إخفاء الفلاتر"), QStringLiteral("Hide filters"))
                                              : texts.text(QStringLiteral("الفلاتر"), QStringLiteral("Filters")));
    }
    if (filtersShown)
        column->addWidget(buildFilters());
    if (refreshing) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("refreshBar"));
        // Equal bounds of 0 put the bar in Qt's busy mode, which moves without showing a
        // percentage.
        progress->setRange(0, 0);
        progress->setFixedHeight(3);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    // Tested before the empty list, so the notice that there are no requests does not appear while
    // the answer is still on its way.
    if (loading) {
        auto* spinner = new PelveraSpinner(32, 3);
        spinner->setObjectName(QStringLiteral("listSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (list.isEmpty()) {
        auto* empty = admin_page::noticeCard(key("empty_state"));
        empty->setObjectName(QStringLiteral("emptyRequests"));
        column->addWidget(empty);
    } else {
        for (const Json& request : list)
            column->addWidget(buildRequestCard(request));
        column->addWidget(new AdminPaginationFooter(pageValue, lastPageValue, [this](int page) { goToPage(page); }, this));
    }
    // Room under the last card for the floating button.
    column->addSpacing(88);
    column->addStretch(1);
}

QWidget* AdminCardPrintRequestsScreen::buildFilters()
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("printRequestFilterPanel"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    // The panel only borrows the field: rebuild() takes it back before the panel is removed.
    search->setParent(card);
    column->addWidget(search);
    // Needed because rebuild() hid the field explicitly, and Qt does not show such a widget again
    // along with its parent.
    search->show();
    column->addWidget(AppTheme::label(key("003"), {13, 700, AppTheme::primaryTeal, 0}, card));
    auto* status = new QComboBox(card);
    status->setObjectName(QStringLiteral("printRequestStatusFilter"));
    for (const QString& value : rules::filterValues())
        status->addItem(texts.tr(rules::statusTextKey(value)), value);
    // A filter that is not among the values falls back to the first entry, as findData() returns
    // -1 for it.
    status->setCurrentIndex(std::max(0, status->findData(filter)));
    // activated() is sent for a choice by the user and not for setCurrentIndex(), so building the
    // panel does not start a load. The chosen value is copied out at once because the drop-down
    // may be gone when the deferred call runs.
    connect(status, &QComboBox::activated, this, [this, status](int index) {
        const QString chosen = status->itemData(index).toString();
        // Deferred: the load redraws the panel that holds this drop-down.
        QMetaObject::invokeMethod(this, [this, chosen] { setStatusFilter(chosen); }, Qt::QueuedConnection);
    });
    column->addWidget(status);
    return card;
}

QWidget* AdminCardPrintRequestsScreen::buildRequestCard(const Json& request)
{
    const AppLocalizer texts = loc(this);
    const QString id = textOf(request, "id");
    const bool busy = busyId && *busyId == id;
    const QString cardType = json::qtext(json::find(request, "cardType")).value_or(QStringLiteral("standard"));
    const QString typeLabel = rules::cardTypeLabel(cardType, texts);
    const std::int64_t quantity = countOf(request, "quantity");
    const QString quantityText = key("quantity_label").replace(QStringLiteral("{count}"), QString::number(quantity));
    const double charged = amountOf(request, "chargedIssueCostAmount");
    const double deferred = amountOf(request, "deferredIssueCostAmount");
    const double fee = amountOf(request, "feeAmount");
    const double total = amountOf(request, "totalAmount");
    const std::int64_t printCount = countOf(request, "printCount");

    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("requestCard"));
    card->setProperty("requestId", id);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    auto* name = AppTheme::label(UserDisplayName::fromMap(request, key("015")), {16, 800, AppTheme::ink, 0}, card);
    name->setObjectName(QStringLiteral("requesterName"));
    names->addWidget(name);
    if (const QString phone = textOf(request, "whatsapp"); !phone.isEmpty())
        names->addWidget(AppTheme::label(phone, {13, 500, AppTheme::mutedText, 0}, card));
    heading->addLayout(names, 1);
    auto* chip = admin_page::pill(rules::chipText(request, texts), rules::chipColor(request));
    chip->setObjectName(QStringLiteral("statusChip"));
    heading->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(heading);

    auto* chips = new admin_page::FlowRow(8);
    chips->setObjectName(QStringLiteral("requestChips"));
    chips->add(admin_page::pill(typeLabel, AppTheme::primaryTeal));
    chips->add(admin_page::pill(quantityText, AppTheme::primaryTeal));
    chips->add(admin_page::pill(CurrencyFormatter::ils(total), AppTheme::primaryTeal));
    // One chip stands for both kinds of cost; the details below list each with its own amount.
    if (charged > 0 || deferred > 0)
        chips->add(admin_page::pill(key("046"), AppTheme::amber));
    chips->add(admin_page::pill(printCount >= 1 ? key("047").replace(QStringLiteral("{count}"), QString::number(printCount)) : key("048"),
                                AppTheme::mutedText));
    column->addWidget(chips);

    auto* details = new admin_page::FlowRow(8);
    details->setObjectName(QStringLiteral("requestDetails"));
    details->add(infoItem(key("016"), id.isEmpty() ? QStringLiteral("-") : id, card));
    details->add(infoItem(key("017"), typeLabel, card));
    if (cardType == QLatin1String("delivery"))
        details->add(infoItem(texts.tr(QStringLiteral("shared.usage_label")), texts.tr(QStringLiteral("shared.delivery_card_payments_note")), card));
    details->add(infoItem(key("020"), quantityText, card));
    details->add(infoItem(key("021"), CurrencyFormatter::ils(amountOf(request, "cardValue")), card));
    if (charged > 0)
        details->add(infoItem(key("049"), CurrencyFormatter::ils(charged), card));
    if (deferred > 0)
        details->add(infoItem(key("050"), CurrencyFormatter::ils(deferred), card));
    if (fee > 0)
        details->add(infoItem(key("051"), CurrencyFormatter::ils(fee), card));
    details->add(infoItem(key("022"), CurrencyFormatter::ils(total), card));
    // A missing source counts as "app", and whatever is not "local" gets the text "035".
    const QString source = json::qtext(json::find(request, "sourceType")).value_or(QStringLiteral("app"));
    details->add(infoItem(key("031"), key(source == QLatin1String("local") ? "034" : "035"), card));
    details->add(infoItem(key("032"), QString::number(printCount), card));
    details->add(infoItem(key("033"), PrintRequestRules::dateTimeText(textOf(request, "lastPrintedAt"), key("036")), card));
    column->addWidget(details);

    // Notes made up only of blanks are treated as no notes, so no empty line is added to the card.
    if (const QString notes = textOf(request, "customerNotes"); !notes.trimmed().isEmpty()) {
        auto* line = AppTheme::label(key("customer_notes").replace(QStringLiteral("{notes}"), isolate(notes)), {13, 500, AppTheme::mutedText, 1.5}, card);
        line->setObjectName(QStringLiteral("customerNotes"));
        line->setWordWrap(true);
        column->addWidget(line);
    }

    // The same test that outputCards() makes before it starts, used here to disable print and
    // export in advance.
    const bool hasCards = !rules::printableCards(request).isEmpty();
    const rules::CardActions actions = rules::actionsFor(request);
    auto* buttons = new admin_page::FlowRow(8);
    // actionsFor() decides which buttons appear and in which order; the loop only gives each name
    // its look and its handler.
    for (const QString& action : actions.buttons) {
        auto* button = new PelveraButton;
        button->setObjectName(QStringLiteral("request:") + action);
        button->setButtonHeight(44);
        std::function<void()> run;
        bool enabled = !busy;
        if (action == QLatin1String("print")) {
            button->setLabel(key("print_now"));
            button->setButtonIcon("printer"_icon);
            enabled = enabled && hasCards;
            // The request is captured by value, because `request` refers to an entry of the list,
            // which a reload or an override can replace while this button still exists.
            run = [this, request] { ErrorHooks::detach(printRequestCards(request)); };
        } else if (action == QLatin1String("export")) {
            button->setLabel(key("export_pdf"));
            button->setButtonIcon("download"_icon);
            button->setOutlined(true);
            enabled = enabled && hasCards;
            run = [this, request] { ErrorHooks::detach(exportRequestPdf(request)); };
        } else if (action == QLatin1String("override")) {
            button->setLabel(key("052"));
            button->setButtonIcon("edit-note"_icon);
            button->setOutlined(true);
            run = [this, request] { ErrorHooks::detach(overrideStatus(request)); };
        } else {
            // The names are matched again in handleAction(), where anything but approve and
            // complete goes out as a rejection, so a new action needs a branch in both places.
            const char* label = action == QLatin1String("approve") ? "023" : action == QLatin1String("reject") ? "024" : "027";
            button->setLabel(busy ? key("028") : key(label));
            button->setOutlined(action == QLatin1String("reject"));
            button->setDestructive(action == QLatin1String("reject"));
            run = [this, request, action] { ErrorHooks::detach(handleAction(request, action)); };
        }
        // A button gets its handler only when it may be used: its card is not busy and, for print
        // and export, there are cards to put out.
        if (enabled)
            button->setOnPressed(std::move(run));
        buttons->add(button);
    }
    column->addWidget(buttons);
    if (actions.approvalHint) {
        auto* hint = AppTheme::label(key("prepare_after_approval_hint"), {13, 500, AppTheme::mutedText, 1.5}, card);
        hint->setObjectName(QStringLiteral("approvalHint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    return card;
}

} // namespace pelvora
