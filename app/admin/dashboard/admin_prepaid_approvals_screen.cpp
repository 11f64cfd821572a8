/*
 * Shows administrators a searchable, filterable list of prepaid cards and runs the decisions taken
 * on them: approve, reject, freeze, activate, adjust the balance, cancel and set alerts. The first
 * show builds a lasting frame and starts a load; later redraws refill the body from the stored
 * user, list, error and filter. A card's button starts a coroutine that locks the card, asks for
 * input where the action needs it, gets a security confirmation, sends the request, reloads, shows
 * the result and unlocks. A single lock serves the whole screen, so one action runs at a time. The
 * screen can be destroyed during any wait, so the coroutines test their guard before touching
 * members again.
 */
#include "app/admin/dashboard/admin_prepaid_approvals_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace pelvora {

namespace {

using admin_page::orDash;
using admin_page::textOf;

const QString kDefaultLabel = QStringLiteral("بطاقة دفع مسبق");

// Takes the name from the card's "label" entry, or the fixed Arabic default when there is no
// usable value, so headings and the review dialog have a name to show.
QString cardLabel(const Json& card)
{
    const Json* label = json::find(card, "label");
    return json::hasValue(label) ? json::qtext(*label) : kDefaultLabel;
}

// Adds a caption and a multi-line field to the dialog and returns the field, which the dialog
// owns; the caller reads its text through the dialog's check.
QPlainTextEdit* noteField(AdminFormDialog* dialog, const QString& label, const QString& hint, int lines, const QString& name)
{
    dialog->content()->addWidget(AppTheme::label(label, {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* field = new QPlainTextEdit(dialog);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    // Without this, Tab would type a tab character into the note and keyboard users could not move
    // on to the dialog's buttons.
    field->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 16, three lines give 3 * 16 + 24 = 72
    // pixels. It is a maximum, so longer notes scroll inside the field.
    field->setMaximumHeight(lines * QFontMetrics(field->font()).lineSpacing() + 24);
    dialog->content()->addWidget(field);
    return field;
}

// One small box with a muted caption above a bold value. The box has no fixed width, so the row
// that buildCard puts it in decides how wide it gets.
QWidget* info(const QString& caption, const QString& value)
{
    QWidget* box = admin_page::roundedBox(QStringLiteral("prepaidInfo"), AppTheme::softFill, 12);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(AppTheme::label(caption, {12, 500, AppTheme::mutedText, 0}, box));
    auto* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 0}, box);
    shown->setObjectName(QStringLiteral("prepaidInfoValue"));
    column->addWidget(shown);
    return box;
}

} // namespace

// The route's arguments are ignored, since the screen loads what it needs itself. The widget is
// returned without a parent, so the caller has to take ownership.
QWidget* AdminPrepaidApprovalsScreen::create(const QVariantMap&) { return new AdminPrepaidApprovalsScreen; }

// ---- Rules ------------------------------------------------------------------------------------

QString AdminPrepaidApprovalsScreen::statusLabel(const QString& status)
{
    // Built once and then shared by later calls. The texts are Arabic whatever the window's
    // language is, as no localizer is involved here.
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("pending_approval"), QStringLiteral("بانتظار الموافقة")},
        {QStringLiteral("active"), QStringLiteral("نشطة")},
        {QStringLiteral("frozen"), QStringLiteral("مجمدة")},
        {QStringLiteral("spent"), QStringLiteral("مستهلكة")},
        {QStringLiteral("cancelled"), QStringLiteral("ملغاة")},
        {QStringLiteral("rejected"), QStringLiteral("مرفوضة")},
        {QStringLiteral("expired"), QStringLiteral("منتهية")},
    };
    for (const auto& [value, label] : labels)
        if (value == status)
            return label;
    // A status without an entry is shown as it came, so a new value from the service stays
    // readable: "on_hold" would appear as "on_hold", and an empty status as "-".
    return status.isEmpty() ? QStringLiteral("-") : status;
}

// Decides which buttons a card gets, in display order. buildCard has a branch for each name except
// "cancel", which falls to its last else; a new name added here needs its own branch there, or it
// would become a second cancel button.
QStringList AdminPrepaidApprovalsScreen::actionsFor(const QString& status)
{
    if (status == QLatin1String("pending_approval"))
        return {"approve", "reject", "adjust", "cancel"};
    if (status == QLatin1String("active"))
        return {"freeze", "adjust", "cancel"};
    if (status == QLatin1String("frozen"))
        return {"activate", "adjust", "cancel"};
    // The remaining statuses, such as spent, cancelled, rejected, expired or an unknown one, leave
    // just the balance change.
    return {"adjust"};
}

// Turns typed text into a signed amount, or nothing when it is unreadable or too small. "25" gives
// 25 and "-3.5" gives -3.5, while "abc", "0" and "0.004" give nothing.
std::optional<double> AdminPrepaidApprovalsScreen::adjustmentAmount(const QString& typed)
{
    // The strict reader: a sign is allowed, "inf", "nan" and other text are not amounts.
    const double amount = json::parseDouble(typed).value_or(0);
    // Unreadable text has become 0 by now, so one test covers it together with a typed zero and
    // amounts below one hundredth in either direction.
    if (amount == 0 || std::abs(amount) < 0.01)
        return std::nullopt;
    return amount;
}

// ---- Frame ------------------------------------------------------------------------------------

AdminPrepaidApprovalsScreen::AdminPrepaidApprovalsScreen(QWidget* parent) : QWidget(parent)
{
    // Only the empty stack and the refresh key are set up here; the frame waits for the first
    // show, when the language of its window is known.
    setObjectName(QStringLiteral("adminPrepaidApprovalsScreen"));
    stack = new QStackedLayout(this);
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
}

// Built when first shown, in the language of the window that shows it.
void AdminPrepaidApprovalsScreen::buildFrame()
{
    const AppLocalizer texts = loc(this);
    frame = new PageScaffold;
    addButton = admin_page::addAppBarButton(frame, "add-card"_icon, texts.text(QStringLiteral("إضافة بطاقة"), QStringLiteral("Add card")),
                                            [this] { openAddCard(); });
    addButton->setObjectName(QStringLiteral("addPrepaidCard"));
    // Hidden until updateTopBar finds a loaded user who has the permission, so the button does not
    // flash up for others during the first load.
    addButton->hide();
    filterButton = admin_page::addAppBarButton(frame, "tune"_icon, texts.text(QStringLiteral("الفلاتر"), QStringLiteral("Filters")),
                                               [this] { toggleFilters(); });
    filterButton->setObjectName(QStringLiteral("prepaidFilters"));
    refreshButton = admin_page::addAppBarButton(frame, "sync"_icon, texts.text(QStringLiteral("تحديث"), QStringLiteral("Refresh")),
                                                [this] { ErrorHooks::detach(load()); });
    refreshButton->setObjectName(QStringLiteral("prepaidRefresh"));
    QVBoxLayout* column = nullptr;
    frame->setBody(admin_page::scrollingBody(&column));
    // This is the widget whose layout refreshBody clears and fills. rebuild also takes a null body
    // as the sign that the frame does not exist yet.
    body = column->parentWidget();
    // Created once and kept, so the typed text survives redraws. It starts without a parent;
    // refreshBody gives it one, and buildFilters moves it into the panel when the filters are
    // open.
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("prepaidSearch"));
    search->setPlaceholderText(texts.text(QStringLiteral("بحث"), QStringLiteral("Search")));
    search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    QAction* go = search->addAction(icons().icon("arrow-forward"_icon, AppTheme::primaryTeal, texts.textDirection()),
                                    QLineEdit::TrailingPosition);
    // The arrow and Enter run the search. Typing alone sends no request, as textChanged below just
    // refreshes the top bar.
    connect(go, &QAction::triggered, this, [this] { ErrorHooks::detach(load()); });
    connect(search, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(load()); });
    connect(search, &QLineEdit::textChanged, this, [this] { updateTopBar(); });
    admin_page::replacePage(stack, shownPage, frame);
    redraw.now();
}

// Qt sends a show event every time the page becomes visible again, so the started flag limits the
// building and the first load to one run.
void AdminPrepaidApprovalsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    // The frame has to come before the load, because the load reads the search field and redraws
    // the page that this call creates.
    buildFrame();
    ErrorHooks::detach(load());
}

// An empty status means no restriction and is stored as "all", the value that the drop-down and
// the filter icon's test compare with. The new filter is applied by loading again, along with
// whatever text the search field holds.
void AdminPrepaidApprovalsScreen::setStatusFilter(const QString& status)
{
    statusFilter = status.isEmpty() ? QStringLiteral("all") : status;
    ErrorHooks::detach(load());
}

// Only shows or hides the panel. The chosen status and the search text stay in force while it is
// closed, which is why updateTopBar tints the icon.
void AdminPrepaidApprovalsScreen::toggleFilters()
{
    filtersShown = !filtersShown;
    redraw.request();
}

void AdminPrepaidApprovalsScreen::openAddCard() { admin_page::openRoute(this, addCardRoute); }

// Fetches the signed-in user and then the cards for the current filter and search. A failure is
// caught and kept in errorText instead of being thrown, so callers that await this need no
// handling for it.
QCoro::Task<void> AdminPrepaidApprovalsScreen::load()
{
    // The screen may be destroyed while a request is pending. The guard is tested after each wait,
    // and members are left alone once it is false.
    LiveGuard self(this);
    errorText.reset();
    // The spinner replaces the page only until a load has succeeded. From then on user has a
    // value, so a reload keeps the old cards visible until the new ones arrive.
    loading = !user.has_value();
    // Enter in the search field and the refresh button start a load: drawn after their signal.
    redraw.request();
    try {
        std::optional<Json> current = co_await auth.currentUser();
        if (!self)
            co_return;
        // Read after the first wait, so text typed while the user was being fetched is still
        // included in the query.
        const QString query = search ? search->text() : QString();
        // The local copy keeps the service alive until the request ends, even when the screen and
        // its own pointer are gone by then.
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->getAdminPendingPrepaidMultipayApprovals(statusFilter, query);
        if (!self)
            co_return;
        // Stored only after both requests have succeeded, so a first load that fails halfway still
        // counts as having no user and shows the error page. An absent user becomes an empty
        // object: loading counts as finished, and the permission check then decides what is shown.
        user = current ? std::move(current) : Json(Json::object());
        // Collected apart and swapped in whole, so the shown list stays untouched until the answer
        // has been read. Entries that are not objects are dropped, and an answer without a "cards"
        // array gives an empty list.
        QList<Json> fetched;
        if (const Json* items = json::find(answer, "cards"); items && items->is_array())
            for (const Json& item : *items)
                if (item.is_object())
                    fetched.append(item);
        list = std::move(fetched);
    } catch (...) {
        if (!self)
            co_return;
        errorText = ErrorValue(std::current_exception());
    }
    loading = false;
    redraw.now(shownPage);
}

// ---- The card lock and the confirmation -------------------------------------------------------

bool AdminPrepaidApprovalsScreen::lockCard(const Json& card)
{
    // Refused when the card has no id, since no request could name it, or when any card is already
    // locked. Buttons of the other cards stay active during an action, so this test is what keeps
    // a second one from starting.
    const QString id = textOf(card, "id");
    if (locked || id.isEmpty())
        return false;
    locked = id;
    // The call comes from a button inside a card, and redrawing replaces the cards. A requested
    // redraw runs after the button's signal, so the button is not deleted while still handling its
    // press.
    redraw.request();
    return true;
}

// Frees whichever card is locked, without checking which. It must therefore be called only by the
// action holding the lock, and once, or it could release a lock that a later action has taken.
void AdminPrepaidApprovalsScreen::unlock()
{
    locked.reset();
    redraw.request();
}

QCoro::Task<std::optional<MoneyRequestConfirmation>> AdminPrepaidApprovalsScreen::confirmed()
{
    // The last step before a money request is sent. Call it with the card locked: a refusal
    // unlocks here, so on an empty result the caller just returns and must not unlock again.
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    LiveGuard self(this);
    const TransferSecurityResult result = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!result.approved) {
        // Not approved: the action is abandoned and the card freed.
        if (self)
            unlock();
        co_return std::nullopt;
    }
    co_return MoneyRequestConfirmation{result.otpCode, result.pin, result.method};
}

// The shared ending of the five actions: wait for the request, reload on success, report the
// outcome, then unlock. The texts are taken by value because they must survive the waits.
QCoro::Task<void> AdminPrepaidApprovalsScreen::finishAction(QCoro::Task<Json> request, QString successTitle,
                                                            QString successText, QString errorTitle)
{
    // The lock is still held here and stays held until the result dialog has been closed, so no
    // other action can start between the request and its report.
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(request);
        if (!self)
            co_return;
        // load keeps its own errors, so a failed reload shows up as an error card on the page and
        // does not turn a request that succeeded into a reported failure.
        co_await load();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is carried out and
        // shown below. It stays null after a success, which is how showResult tells the two cases
        // apart.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await admin_page::showResult(this, failure, successTitle, successText, errorTitle);
    if (self)
        unlock();
}

// finishAction with the common "Done" and "Operation failed" titles; the caller supplies only the
// text that says what was done.
QCoro::Task<void> AdminPrepaidApprovalsScreen::runAdminAction(QCoro::Task<Json> request, QString successText)
{
    const AppLocalizer texts = loc(this);
    co_await finishAction(std::move(request), texts.text(QStringLiteral("تم التنفيذ"), QStringLiteral("Done")), successText,
                          texts.text(QStringLiteral("تعذر التنفيذ"), QStringLiteral("Operation failed")));
}

// ---- Actions ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AdminPrepaidApprovalsScreen::askNote(QString title, QString text, QString cancelLabel,
                                                                          QString confirmLabel, QString fieldLabel, QString hint,
                                                                          QString fieldName)
{
    // Returns the typed note, or nothing when the dialog was dismissed. An empty string is a real
    // answer, meaning confirmed without a note, so callers test the optional and not the text.
    LiveGuard self(this);
    auto* dialog = new AdminFormDialog(title, text, cancelLabel, confirmLabel, this);
    QPlainTextEdit* field = noteField(dialog, fieldLabel, hint, 3, fieldName);
    // Shared between this coroutine and the dialog's check, which copies the text while the field
    // still exists. Nothing needs to read the field after the dialog has ended.
    auto note = std::make_shared<QString>();
    dialog->setCheck([field, note] {
        *note = field->toPlainText();
        // Any text passes, an empty one included, since the note is not required here.
        return true;
    });
    const bool yes = co_await runCardDialog(dialog);
    if (!self || !yes)
        co_return std::nullopt;
    co_return QString(*note);
}

// Runs a dialog for the locked card and frees the card when it is dismissed, so askNote and the
// actions simply return on false. False also comes back when the screen is gone, with nothing left
// to unlock.
QCoro::Task<bool> AdminPrepaidApprovalsScreen::runCardDialog(AdminFormDialog* dialog)
{
    LiveGuard self(this);
    const bool yes = co_await runAdminFormDialog(this, dialog);
    if (!self)
        co_return false;
    // Closed or answered with its back button: the card is free again.
    if (!yes)
        unlock();
    co_return yes;
}

// Handles both decisions on a pending card. The card is taken by value, because a reload may
// replace the list it came from while a dialog is open.
QCoro::Task<void> AdminPrepaidApprovalsScreen::review(Json card, QString action)
{
    if (!lockCard(card))
        co_return;
    LiveGuard self(this);
    const QString id = textOf(card, "id");
    const AppLocalizer texts = loc(this);
    // Selects the wording only: anything other than "approve" reads as a rejection, while the
    // action itself goes to the service unchanged.
    const bool approving = action == QLatin1String("approve");
    const std::optional<QString> note = co_await askNote(
        approving ? QStringLiteral("اعتماد البطاقة") : QStringLiteral("رفض البطاقة"), cardLabel(card),
        texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
        approving ? texts.text(QStringLiteral("اعتماد"), QStringLiteral("Approve")) : texts.text(QStringLiteral("رفض"), QStringLiteral("Reject")),
        texts.text(QStringLiteral("ملاحظة للإدارة أو المستخدم"), QStringLiteral("Note for admin or user")),
        texts.text(QStringLiteral("اختيارية"), QStringLiteral("Optional")), QStringLiteral("noteField"));
    // A dismissed dialog has already unlocked the card in runCardDialog, and a refused
    // confirmation does so in confirmed, so both early returns leave no lock behind.
    if (!self || !note)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    const QString title = approving ? QStringLiteral("تم اعتماد البطاقة") : QStringLiteral("تم رفض البطاقة");
    const QString message = approving ? QStringLiteral("أصبحت البطاقة جاهزة للاستخدام.")
                                      : QStringLiteral("تم رفض البطاقة وإرجاع الرصيد إلى صاحبها.");
    const QString errorTitle = texts.text(QStringLiteral("تعذر تنفيذ المراجعة"), QStringLiteral("Review failed"));
    // Held by this coroutine until finishAction returns, so the service outlives the request even
    // if the screen closes meanwhile.
    const std::shared_ptr<ApiService> client = api;
    co_await finishAction(client->reviewAdminPrepaidMultipayApproval(id, action, *note, *confirmation), title, message, errorTitle);
}

// Freezes or activates a card. There is no note to ask for, so the security confirmation follows
// the lock directly and is the only chance to back out.
QCoro::Task<void> AdminPrepaidApprovalsScreen::setStatus(Json card, QString action)
{
    if (!lockCard(card))
        co_return;
    LiveGuard self(this);
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    const QString success = action == QLatin1String("freeze") ? QStringLiteral("تجميد البطاقة") : QStringLiteral("تفعيل البطاقة");
    const std::shared_ptr<ApiService> client = api;
    co_await runAdminAction(client->updateAdminPrepaidMultipayCardStatus(textOf(card, "id"), action, *confirmation), success);
}

QCoro::Task<void> AdminPrepaidApprovalsScreen::cancel(Json card)
{
    if (!lockCard(card))
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    // Serves twice: as the dialog's title and, after a success, as the text under "Done".
    const QString title = texts.text(QStringLiteral("إلغاء البطاقة"), QStringLiteral("Cancel card"));
    const std::optional<QString> reason = co_await askNote(
        title, {}, texts.text(QStringLiteral("رجوع"), QStringLiteral("Back")),
        texts.text(QStringLiteral("تأكيد الإلغاء"), QStringLiteral("Confirm cancellation")),
        texts.text(QStringLiteral("سبب الإلغاء"), QStringLiteral("Cancellation reason")), {}, QStringLiteral("reasonField"));
    // Only a dismissed dialog stops here; an empty reason is sent on as it is.
    if (!self || !reason)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    const std::shared_ptr<ApiService> client = api;
    co_await runAdminAction(client->cancelAdminPrepaidMultipayCard(textOf(card, "id"), *reason, *confirmation), title);
}

// Credits or debits a card by a signed amount: "50" asks for 50 more and "-20" for 20 less.
QCoro::Task<void> AdminPrepaidApprovalsScreen::adjustBalance(Json card)
{
    if (!lockCard(card))
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const QString title = texts.text(QStringLiteral("تعديل رصيد البطاقة"), QStringLiteral("Edit card balance"));
    auto* dialog = new AdminFormDialog(title, {}, texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                       texts.text(QStringLiteral("حفظ"), QStringLiteral("Save")), this);
    dialog->content()->addWidget(AppTheme::label(texts.text(QStringLiteral("المبلغ"), QStringLiteral("Amount")),
                                                 {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* amountField = new QLineEdit(dialog);
    amountField->setObjectName(QStringLiteral("amountField"));
    amountField->setPlaceholderText(
        texts.text(QStringLiteral("اكتب موجبًا للشحن أو سالبًا للخصم"), QStringLiteral("Positive to add, negative to deduct")));
    amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    dialog->content()->addWidget(amountField);
    dialog->setInitialFocus(amountField);
    QPlainTextEdit* noteEdit = noteField(dialog, texts.text(QStringLiteral("ملاحظة"), QStringLiteral("Note")), {}, 2,
                                         QStringLiteral("noteField"));
    // Filled by the check while the fields exist and read after the dialog has ended. The amount
    // is trimmed for parsing; the note keeps its spaces and line breaks.
    auto typed = std::make_shared<QString>();
    auto note = std::make_shared<QString>();
    dialog->setCheck([amountField, noteEdit, typed, note] {
        *typed = amountField->text().trimmed();
        *note = noteEdit->toPlainText();
        // The check accepts any input, so an unusable amount is dealt with only after the dialog
        // has closed.
        return true;
    });
    const bool saved = co_await runCardDialog(dialog);
    if (!self || !saved)
        co_return;
    // Tested before the security confirmation, so nobody is asked to confirm an amount that cannot
    // be sent.
    const std::optional<double> amount = adjustmentAmount(*typed);
    if (!amount) {
        AppAlertService::ErrorOptions options;
        options.title = texts.text(QStringLiteral("قيمة غير صالحة"), QStringLiteral("Invalid amount"));
        const QString message = texts.text(QStringLiteral("أدخل قيمة موجبة للإضافة أو سالبة للخصم."),
                                           QStringLiteral("Enter a positive value to credit or a negative value to debit."));
        co_await AppAlertService::showError(this, message, options);
        // The dialog was accepted, so runCardDialog left the lock in place; this path ends the
        // action itself and has to release it. The user then starts again from the card's button.
        if (self)
            unlock();
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    const std::shared_ptr<ApiService> client = api;
    co_await runAdminAction(client->adjustAdminPrepaidMultipayCardBalance(textOf(card, "id"), *amount, *note, *confirmation), title);
}

// Edits a card's transaction alerts, starting from the settings that came with the card in the
// last load. It goes through the same lock and confirmation as the balance actions.
QCoro::Task<void> AdminPrepaidApprovalsScreen::configureNotifications(Json card)
{
    if (!lockCard(card))
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const Json* settings = json::find(card, "notifications");
    // Missing settings, or settings that are not an object, become an empty object, so the lookups
    // below need no special case: the switch starts off.
    const Json alerts = settings && settings->is_object() ? *settings : Json::object();
    const Json* enabledValue = json::find(alerts, "enabled");
    auto* dialog = new AdminFormDialog(texts.text(QStringLiteral("إشعارات حركات البطاقة"), QStringLiteral("Card transaction alerts")), {},
                                       texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                       texts.text(QStringLiteral("حفظ"), QStringLiteral("Save")), this);
    auto* toggle = new QCheckBox(texts.text(QStringLiteral("تفعيل الإشعارات"), QStringLiteral("Enable alerts")), dialog);
    toggle->setObjectName(QStringLiteral("alertsSwitch"));
    // Only a JSON true switches it on. The type is tested first because get<bool> throws on
    // another type, so a 1 or the text "true" leaves the switch off.
    toggle->setChecked(enabledValue && enabledValue->is_boolean() && enabledValue->get<bool>());
    dialog->content()->addWidget(toggle);
    auto* price = AppTheme::label(texts.text(QStringLiteral("أول 10 إشعارات شهريًا مجانية، ثم 0.20 شيكل للإشعار."),
                                             QStringLiteral("First 10 alerts each month are free, then 0.20 ILS per alert.")),
                                  {13, 500, AppTheme::mutedText, 1.5}, dialog);
    price->setWordWrap(true);
    dialog->content()->addWidget(price);
    dialog->content()->addWidget(AppTheme::label(texts.text(QStringLiteral("رقم الهاتف المرتبط"), QStringLiteral("Linked phone number")),
                                                 {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* phoneField = new QLineEdit(textOf(alerts, "phone"), dialog);
    phoneField->setObjectName(QStringLiteral("phoneField"));
    phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    dialog->content()->addWidget(phoneField);
    auto* grouping = AppTheme::label(texts.text(QStringLiteral("الحركات الأقل من 5 شيكل تُجمع حتى يتجاوز مجموعها 5 شيكل."),
                                                QStringLiteral("Transactions below 5 ILS are grouped until their total exceeds 5 ILS.")),
                                     {13, 500, AppTheme::mutedText, 1.5}, dialog);
    grouping->setWordWrap(true);
    dialog->content()->addWidget(grouping);
    // Copies of both inputs, taken by the check below so that they remain available during the
    // confirmation, after the dialog has ended.
    auto enabled = std::make_shared<bool>(false);
    auto phone = std::make_shared<QString>();
    dialog->setCheck([toggle, phoneField, enabled, phone] {
        *enabled = toggle->isChecked();
        *phone = phoneField->text();
        return true;
    });
    const bool saved = co_await runCardDialog(dialog);
    if (!self || !saved)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    const std::shared_ptr<ApiService> client = api;
    // Calls finishAction directly instead of runAdminAction because saving settings has its own
    // titles for success and failure.
    co_await finishAction(client->updateAdminPrepaidCardNotifications(textOf(card, "id"), *enabled, *phone, *confirmation),
                          texts.text(QStringLiteral("تم الحفظ"), QStringLiteral("Saved")),
                          texts.text(QStringLiteral("تم تحديث إعدادات إشعارات البطاقة."), QStringLiteral("Card alert settings updated.")),
                          texts.text(QStringLiteral("تعذر الحفظ"), QStringLiteral("Save failed")));
}

// ---- The page ---------------------------------------------------------------------------------

void AdminPrepaidApprovalsScreen::rebuild()
{
    // A redraw may be asked for before the first show, when there is no frame to fill yet.
    if (!body)
        return;
    // The frame stays across redraws; its title follows the language.
    frame->setTitle(loc(this).text(QStringLiteral("بطاقات مسبقة"), QStringLiteral("Prepaid cards")));
    updateTopBar();
    refreshBody();
}

void AdminPrepaidApprovalsScreen::updateTopBar()
{
    // The buttons are created together in buildFrame, so testing the first one covers all three.
    if (!addButton)
        return;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    // Adding a card depends on a different permission from the list itself, which refreshBody ties
    // to managing system settings. Someone may therefore see one without the other.
    addButton->setVisible(user && permissions.canUsePrepaidMultipayCards());
    // Tints the icon whenever a status or search text is set, also with the panel closed, so a
    // shortened list is not mistaken for the full one. The text counts as soon as it is typed,
    // before a search has run.
    const bool filtering = statusFilter != QLatin1String("all") || (search && !search->text().isEmpty());
    filterButton->setIcon(icons().icon(filtersShown ? "close"_icon : "tune"_icon, filtering ? AppTheme::primaryTeal : AppTheme::ink));
    // The bar is built once: its tooltips follow the language here (a change of it redraws).
    const AppLocalizer texts = loc(this);
    const auto tip = [&](QToolButton* button, const char* arabic, const char* english) {
        button->setToolTip(texts.text(QString::fromUtf8(arabic), QString::fromUtf8(english)));
        // The bar buttons are created from icons, so the tooltip text is also what a screen reader
        // announces.
        button->setAccessibleName(button->toolTip());
    };
    tip(addButton, "إضافة بطاقة", "Add card");
    tip(filterButton, "الفلاتر", "Filters");
    tip(refreshButton, "تحديث", "Refresh");
    refreshButton->setEnabled(!loading);
}

void AdminPrepaidApprovalsScreen::refreshBody()
{
    // The cast relies on buildFrame having taken body from the column that scrollingBody filled
    // in; another kind of layout on body would make it invalid.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // The search field outlives the panels that show it, and keeps the keyboard while it is used.
    restoreSearchFocus = search->hasFocus();
    // The field has to leave the panel before the layout is cleared, or it would be deleted with
    // it. Its focus is noted first, since moving and hiding a widget takes the focus away.
    search->setParent(this);
    search->hide();
    admin_page::clearLayout(column);
    const AppLocalizer texts = loc(this);
    if (loading) {
        column->addWidget(new PelveraSpinner(32, 3), 0, Qt::AlignHCenter);
    } else if (errorText && !user) {
        // Nothing has loaded yet, so the error and its retry take the whole page. Once a user is
        // known, a failed reload puts the same card above the old list instead.
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load()); }));
    } else if (AppPermissions::fromUser(user).canManageSystemSettings()) {
        if (errorText)
            column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load()); }));
        if (filtersShown)
            column->addWidget(buildFilters());
        if (list.isEmpty())
            column->addWidget(admin_page::noticeCard(QStringLiteral("لا توجد بطاقات ضمن هذا الفلتر.")));
        for (const Json& card : list)
            column->addWidget(buildCard(card));
    } else {
        // Also reached when the service returned no user, because load stores an empty object in
        // that case.
        column->addWidget(admin_page::noticeCard(QStringLiteral("لا تملك صلاحية مراجعة بطاقات الدفع المسبق.")));
    }
    column->addStretch(1);
    // The parent differs from the screen only if buildFilters has just taken the field in. With
    // the panel closed it stays hidden on the screen and gets no focus.
    if (restoreSearchFocus && search->parentWidget() != this) {
        // Shown now rather than when the layout gets to it, so the field can take the keyboard back.
        search->parentWidget()->show();
        search->setFocus();
    }
    restoreSearchFocus = false;
}

// Builds the panel afresh for each redraw, but borrows the one lasting search field. The caller
// adds the returned card to its layout, which then owns it.
QWidget* AdminPrepaidApprovalsScreen::buildFilters()
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("prepaidFilterPanel"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), {13, 700, AppTheme::primaryTeal, 0}));
    auto* status = new QComboBox(card);
    status->setObjectName(QStringLiteral("prepaidStatusFilter"));
    // The visible text follows the language, while the stored value is what goes to the service,
    // so the two can change independently.
    for (const auto& [arabic, english, value] :
         {std::tuple{"كل البطاقات", "All cards", "all"}, std::tuple{"معلقة", "Pending", "pending_approval"},
          std::tuple{"نشطة", "Active", "active"}, std::tuple{"مجمدة", "Frozen", "frozen"}, std::tuple{"مستهلكة", "Spent", "spent"},
          std::tuple{"ملغاة", "Cancelled", "cancelled"}, std::tuple{"مرفوضة", "Rejected", "rejected"}})
        status->addItem(texts.text(QString::fromUtf8(arabic), QString::fromLatin1(english)), QString::fromLatin1(value));
    // findData gives -1 for a filter that is not on the list; qMax turns that into 0, the "all"
    // entry, so the box is not left blank.
    status->setCurrentIndex(qMax(0, status->findData(statusFilter)));
    // activated fires only when the user picks an entry. Selecting the index in code, as above,
    // does not trigger it, so building the panel cannot start another load.
    connect(status, &QComboBox::activated, this, [this, status](int index) {
        const QString chosen = status->itemData(index).toString();
        // Deferred: the load rebuilds the panel that holds this drop-down.
        QMetaObject::invokeMethod(this, [this, chosen] { setStatusFilter(chosen); }, Qt::QueuedConnection);
    });
    column->addWidget(status);
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("بحث"), QStringLiteral("Search")), {13, 700, AppTheme::primaryTeal, 0}));
    search->setParent(card);
    column->addWidget(search);
    // refreshBody hid the field, and setParent hides a widget as well, so it has to be shown
    // explicitly in its new place.
    search->show();
    return card;
}

// Builds one card's view from its JSON and the current lock. It is not updated in place: a change
// of lock or data appears when a redraw builds it again.
QWidget* AdminPrepaidApprovalsScreen::buildCard(const Json& card)
{
    const AppLocalizer texts = loc(this);
    const QString id = textOf(card, "id");
    // True only for the card whose action is running. The other cards look unchanged, and lockCard
    // turns their presses away.
    const bool isLocked = locked && *locked == id;
    auto* box = new PelveraCard;
    box->setObjectName(QStringLiteral("prepaidCard"));
    box->setProperty("cardId", id);
    QVBoxLayout* column = box->contentLayout();
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(AppTheme::label(cardLabel(card), {16, 800, AppTheme::ink, 0}));
    names->addWidget(AppTheme::label(textOf(card, "cardNumber"), {13, 500, AppTheme::mutedText, 0}));
    heading->addLayout(names, 1);
    auto* status = admin_page::pill(statusLabel(textOf(card, "status")), AppTheme::primaryTeal);
    status->setObjectName(QStringLiteral("prepaidStatus"));
    heading->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(heading);

    const QString ownerFullName = textOf(card, "ownerFullName").trimmed();
    const QString ownerUsername = textOf(card, "ownerUsername").trimmed();
    // Five boxes on one row: they share the card's width.
    auto* details = new QHBoxLayout;
    details->setSpacing(10);
    // The full name is preferred, with the username standing in when the name is empty or only
    // spaces: a blank name with username "sami" shows "sami" as the owner.
    details->addWidget(info(QStringLiteral("المالك"), ownerFullName.isEmpty() ? ownerUsername : ownerFullName));
    details->addWidget(info(QStringLiteral("المستخدم"), ownerUsername.isEmpty() ? QStringLiteral("-") : ownerUsername));
    const Json* balance = json::find(card, "balance");
    // The type is tested before get<double>, which would throw on text; a missing or non-numeric
    // balance is shown as 0.
    details->addWidget(info(QStringLiteral("الرصيد"), CurrencyFormatter::ils(balance && balance->is_number() ? balance->get<double>() : 0)));
    details->addWidget(info(QStringLiteral("الانتهاء"), orDash(card, "expiryLabel")));
    details->addWidget(info(QStringLiteral("أنشئت"), orDash(card, "createdAt")));
    column->addLayout(details);
    if (const QString note = textOf(card, "approvalNote"); !note.trimmed().isEmpty())
        column->addWidget(AppTheme::label(note, {13, 500, AppTheme::mutedText, 1.5}));

    const Json* settings = json::find(card, "notifications");
    const Json alerts = settings && settings->is_object() ? *settings : Json::object();
    const Json* enabled = json::find(alerts, "enabled");
    const bool alertsOn = enabled && enabled->is_boolean() && enabled->get<bool>();
    auto* alertsRow = new QHBoxLayout;
    alertsRow->addWidget(new IconBadge(alertsOn ? "notifications-active"_icon : "notifications-active"_icon,
                                       alertsOn ? AppTheme::success : AppTheme::hint, Qt::transparent, 22, 0));
    const Json* free = json::find(alerts, "freeRemainingThisMonth");
    // With alerts on, the text ends with the free alerts left this month, or 0 when the service
    // sent no count. With alerts off, only the notice that they are stopped is shown.
    auto* alertsText = AppTheme::label(alertsOn ? QStringLiteral("إشعارات مفعلة · مجاني متبقٍ: ") +
                                                      (json::hasValue(free) ? json::qtext(*free) : QStringLiteral("0"))
                                                : QStringLiteral("إشعارات الحركات متوقفة"),
                                       {13, 600, alertsOn ? AppTheme::success : AppTheme::mutedText, 0});
    alertsText->setObjectName(QStringLiteral("prepaidAlerts"));
    alertsRow->addWidget(alertsText, 1);
    auto* alertsButton = new PelveraButton(QStringLiteral("الإشعارات"));
    alertsButton->setObjectName(QStringLiteral("prepaidAlertsButton"));
    alertsButton->setOutlined(true);
    alertsButton->setButtonHeight(36);
    // While its own action runs, the card's buttons get no handler, so a press does nothing. The
    // redraw after unlock builds them with handlers again.
    if (!isLocked)
        alertsButton->setOnPressed([this, card] { ErrorHooks::detach(configureNotifications(card)); });
    alertsRow->addWidget(alertsButton);
    column->addLayout(alertsRow);

    auto* actions = new admin_page::FlowRow(8);
    // A card with no known status still gets a button here, because actionsFor falls back to the
    // balance change.
    for (const QString& action : actionsFor(textOf(card, "status"))) {
        auto* button = new PelveraButton;
        button->setObjectName(QStringLiteral("prepaid:") + action);
        button->setButtonHeight(44);
        std::function<void()> run;
        if (action == QLatin1String("approve")) {
            button->setLabel(texts.text(QStringLiteral("اعتماد"), QStringLiteral("Approve")));
            button->setButtonIcon("check"_icon);
            // Approve is the one button that shows progress, and it does so for whichever action
            // holds the card, such as a rejection or a change of alerts.
            button->setLoading(isLocked);
            // The handler holds its own copy of the card, since the reference passed to buildCard
            // points into a list that the next load replaces.
            run = [this, card] { ErrorHooks::detach(review(card, QStringLiteral("approve"))); };
        } else if (action == QLatin1String("reject")) {
            button->setLabel(texts.text(QStringLiteral("رفض"), QStringLiteral("Reject")));
            button->setOutlined(true);
            run = [this, card] { ErrorHooks::detach(review(card, QStringLiteral("reject"))); };
        } else if (action == QLatin1String("freeze")) {
            button->setLabel(texts.text(QStringLiteral("تجميد"), QStringLiteral("Freeze")));
            button->setOutlined(true);
            run = [this, card] { ErrorHooks::detach(setStatus(card, QStringLiteral("freeze"))); };
        } else if (action == QLatin1String("activate")) {
            button->setLabel(texts.text(QStringLiteral("تفعيل"), QStringLiteral("Activate")));
            run = [this, card] { ErrorHooks::detach(setStatus(card, QStringLiteral("activate"))); };
        } else if (action == QLatin1String("adjust")) {
            button->setLabel(texts.text(QStringLiteral("شحن/خصم"), QStringLiteral("Credit/Debit")));
            button->setButtonIcon("wallet"_icon);
            button->setOutlined(true);
            run = [this, card] { ErrorHooks::detach(adjustBalance(card)); };
        } else {
            // The last else stands for "cancel", the one name from actionsFor that is not tested
            // above.
            button->setLabel(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")));
            button->setButtonIcon("cancel-circle"_icon);
            button->setOutlined(true);
            run = [this, card] { ErrorHooks::detach(cancel(card)); };
        }
        if (!isLocked)
            button->setOnPressed(std::move(run));
        actions->add(button);
    }
    column->addWidget(actions);
    return box;
}

} // namespace pelvora
