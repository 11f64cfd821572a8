/*
 * Shows one customer's ledger and lets the user add, change and delete its entries, edit or delete
 * the customer, and copy, print or export a statement. ref says which customer to look for;
 * applySnapshot() finds it in a freshly read book and fills current and entryList, and refresh()
 * draws them. A change is written to the local store through service first and then followed by a
 * reload or a synchronisation. current may be emptied by a new book during a wait, so the
 * coroutines that edit the ledger test it, and the LiveGuard, again before using it.
 */
#include "app/debtbook/debt_book_customer_screen.h"

#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/record_list.h"
#include "app/debtbook/debt_book_widgets.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace pelvora {
namespace {

QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }
double amountOf(const Json& map, const char* key) { return json::toDouble(json::find(map, key)).value_or(0.0); }

// The result must remain a QLabel although the return type says QWidget: buildContent() casts it
// back with static_cast to keep it as noEntries.
QWidget* centredText(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, AppTheme::mutedLabel(), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The page starts with just a reference and no customer, so the refresh() at the end hides the
// edit and delete buttons. It runs last because it uses the bar's buttons, which must exist by
// then.
DebtBookCustomerScreen::DebtBookCustomerScreen(QString customerRef, QWidget* parent)
    : QWidget(parent), ref(std::move(customerRef))
{
    setObjectName(QStringLiteral("debtBookCustomerScreen"));
    scaffold = addDebtScaffold(this);

    const AppLocalizer texts = loc(this);
    editButton = debtIconButton("tune"_icon, t("053"), AppTheme::ink, scaffold->appBar());
    editButton->setObjectName(QStringLiteral("editCustomerButton"));
    deleteButton = debtIconButton("delete"_icon, t("054"), AppTheme::danger, scaffold->appBar());
    deleteButton->setObjectName(QStringLiteral("deleteCustomerButton"));
    const DebtBarControls bar = addDebtBar(
        this, scaffold, {editButton, deleteButton}, t("049"), t("050"), [this] { ErrorHooks::detach(load()); },
        [this] { ErrorHooks::detach(syncAndRefresh()); });
    refreshButton = bar.refresh;
    syncAction = bar.sync;
    connect(editButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(showEditCustomerDialog()); });
    connect(deleteButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(deleteCustomer()); });
    refresh();
}

// Finishes when the pushed page is destroyed, not when something is saved. True therefore means
// that a ledger was shown and closed, not that it changed anything; false means there was no
// navigator and no page was made. Callers that show the book should read it again after true.
QCoro::Task<bool> DebtBookCustomerScreen::openAndWait(QString customerRef)
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        co_return false;
    auto* ledger = new DebtBookCustomerScreen(std::move(customerRef));
    navigator->pushPage(ledger);
    co_await waitUntilDestroyed(ledger);
    co_return true;
}

void DebtBookCustomerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

QString DebtBookCustomerScreen::t(const char* number, const TextParams& params) const
{
    return loc(this).tr(QStringLiteral("screens_debt_book_customer_screen.") + QLatin1String(number), params);
}

QString DebtBookCustomerScreen::dateText(const Json* value) const { return debtBookDateText(value, t("001")); }

QString DebtBookCustomerScreen::isolatedDate(const Json* value) const { return isolate(dateText(value)); }

// Takes the book by value because it is pulled apart here. current and entryList are emptied
// first, so if the customer is no longer in the new book the page ends with neither, instead of
// keeping the old ones.
void DebtBookCustomerScreen::applySnapshot(Json snapshot)
{
    current.reset();
    // A long ledger that goes, and what of the book this page does not keep, are freed on a worker:
    // thousands of records take longer to free than the window may wait.
    constexpr std::size_t kFreedApartFrom = 500;
    // std::exchange leaves a new empty array in entryList at once, so the member is ready for use
    // while the worker frees the old records. A ledger of 499 entries is freed here, one of 500 on
    // the worker.
    if (entryList.size() >= kFreedApartFrom)
        destroyOnWorkerThread(std::exchange(entryList, Json::array()));
    else
        entryList = Json::array();
    if (const Json* customers = json::find(snapshot, "customers"); customers && customers->is_array()) {
        for (const Json& candidate : *customers) {
            // The first match ends the search. The record is copied, not pointed to, because the
            // book it lies in is given up at the end of this method.
            if (DebtBookService::matchesRef(candidate, ref)) {
                current = candidate;
                break;
            }
        }
    }
    if (current) {
        // The book is this page's own copy: the customer's entries are moved out of it, not copied.
        Json entries = DebtBookService::takeObjects(snapshot, "entries");
        for (Json& entry : entries)
            if (DebtBookService::entryBelongsToCustomer(entry, *current))
                entryList.push_back(std::move(entry));
        // The entries of other customers go back into the book so that they are released with it
        // below. Left in the local variable, they would be freed at the end of this block, on the
        // thread that draws the window.
        snapshot["entries"] = std::move(entries);
    }
    if (DebtBookService::recordsOf(snapshot) >= kFreedApartFrom)
        destroyOnWorkerThread(std::move(snapshot));
}

// Reads the account once and then answers from user, which load() replaces on each run. The result
// is empty both when there is no user id and when the page was closed during the wait, so callers
// test their own guard before they touch a member.
QCoro::Task<QString> DebtBookCustomerScreen::userId()
{
    if (user)
        co_return debtBookUserId(user);
    LiveGuard self(this);
    std::optional<Json> read = co_await auth.currentUser();
    if (!self)
        co_return QString();
    user = std::move(read);
    co_return debtBookUserId(user);
}

QCoro::Task<void> DebtBookCustomerScreen::load(bool syncIfPossible)
{
    LiveGuard self(this);
    try {
        std::optional<Json> read = co_await auth.currentUser();
        if (!self)
            co_return;
        user = std::move(read);
        // With a customer already on screen loading stays as it is, so a reload keeps the ledger
        // visible instead of swapping it for the loading page.
        if (!current)
            loading = true;
        loadError.reset();
        refresh();
        const QString uid = debtBookUserId(user);
        if (uid.isEmpty()) {
            unavailable = false;
            loading = false;
            refresh();
            co_return;
        }
        DebtBookService::BookAndQueue stored = co_await service.getSnapshotAndQueue(uid);
        if (!self)
            co_return;
        applySnapshot(std::move(stored.book));
        // The queue belongs to the same read as the book and is replaced with it; an older queue
        // would put the pending marks on the wrong entries.
        pending = std::move(stored.queue);
        unavailable = stored.unavailable;
        loading = false;
        refresh();
        // A synchronisation would refuse before sending anything while the book cannot be read.
        if (unavailable)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        // The local book could not be read: say so and offer to read it again.
        loadError = ErrorValue(std::current_exception());
        loading = false;
        refresh();
        co_return;
    }
    if (syncIfPossible && ConnectivityService::instance().isOnline())
        co_await syncAndRefresh(false);
}

QCoro::Task<void> DebtBookCustomerScreen::syncAndRefresh(bool showErrors)
{
    LiveGuard self(this);
    const QString uid = co_await userId();
    // The guard is tested first, because after a closed page even reading members is wrong.
    // Offline or without a user id nothing is sent and no message appears, whatever showErrors
    // says.
    if (!self || uid.isEmpty() || !ConnectivityService::instance().isOnline())
        co_return;
    syncing = true;
    refresh();
    // Kept for after the block, since co_await is not allowed in a catch handler. By the time the
    // message opens, syncing is false and the page has been drawn again.
    std::exception_ptr failure;
    try {
        DebtBookService::BookAndQueue stored = co_await service.syncPending(api, uid);
        if (!self)
            co_return;
        applySnapshot(std::move(stored.book));
        pending = std::move(stored.queue);
        unavailable = stored.unavailable;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    syncing = false;
    refresh();
    if (failure && showErrors)
        co_await showDebtError(this, ErrorValue(failure), std::nullopt);
}

// Adds an entry when entry is empty and changes the given one otherwise. Together with type this
// picks the title: a new debt takes 027, a new payment 028, an existing debt 029 and an existing
// payment 030. The form starts blank for a new entry.
QCoro::Task<void> DebtBookCustomerScreen::showEntryDialog(QString type, std::optional<Json> entry)
{
    LiveGuard self(this);
    const bool debt = type == u"debt";
    const char* titleKey = entry ? (debt ? "029" : "030") : (debt ? "027" : "028");
    DebtEntryForm initial;
    if (entry) {
        initial.amount = debtAmountFieldText(amountOf(*entry, "amount"));
        initial.note = textOf(*entry, "note");
    }
    const std::optional<DebtEntryForm> form =
        co_await askDebtEntry(this, t(titleKey), t("031"), t("032"), t("033"), t("034"), initial);
    if (!self || !form)
        co_return;
    const double amount = typedDebtAmount(form->amount);
    // isfinite() turns away NaN and infinity. The second test turns away zero and negative
    // amounts, so 0 and -5 are refused while 0.5 passes. Nothing has been written at this point.
    if (!std::isfinite(amount) || !(amount > 0)) {
        co_await AppAlertService::showError(this, t("035"));
        co_return;
    }
    const QString uid = co_await userId();
    // The dialog may have been open for a long time, and a synchronisation can replace the book
    // meanwhile. If the customer is gone from it, current is empty and must not be dereferenced
    // below.
    if (!self || uid.isEmpty() || !current)
        co_return;
    std::exception_ptr refused;
    try {
        if (entry) {
            co_await service.updateEntryLocally(uid, DebtBookService::referenceOf(*entry), type, form->note, amount);
        } else {
            // The record's own reference is preferred, since it comes from the latest book; the
            // one the page was opened with serves when the record gives none.
            QString customerRef = DebtBookService::referenceOf(*current);
            if (customerRef.isEmpty())
                customerRef = ref;
            co_await service.addEntryLocally(uid, customerRef, type, form->note, amount);
        }
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), std::nullopt);
        co_return;
    }
    const QString title = t("036");
    const QString message = t("037");
    co_await reloadAfterLocalChange<DebtBookCustomerScreen>(this, title, message);
}

// The account is settled before the question, so a user without an id is not asked to confirm
// something that cannot be done. entry is a copy owned by the coroutine and stays valid if
// entryList is replaced while the question is open.
QCoro::Task<void> DebtBookCustomerScreen::deleteEntry(Json entry)
{
    LiveGuard self(this);
    const QString uid = co_await userId();
    if (!self || uid.isEmpty())
        co_return;
    const bool confirmed = co_await askDebtQuestion(this, t("045"), t("046"), t("033"), t("044"));
    if (!self || !confirmed)
        co_return;
    std::exception_ptr refused;
    try {
        co_await service.deleteEntryLocally(uid, DebtBookService::referenceOf(entry));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), std::nullopt);
        co_return;
    }
    const QString title = t("047");
    const QString message = t("048");
    co_await reloadAfterLocalChange<DebtBookCustomerScreen>(this, title, message);
}

QCoro::Task<void> DebtBookCustomerScreen::showEditCustomerDialog()
{
    if (!current)
        co_return;
    LiveGuard self(this);
    DebtFormTexts texts{t("038"), t("039"), t("040"), t("041"), t("033"), t("034")};
    const DebtCustomerForm initial{textOf(*current, "fullName"), textOf(*current, "phone"), textOf(*current, "notes")};
    const std::optional<DebtCustomerForm> form = co_await askDebtCustomer(this, texts, initial);
    // current is tested again after each wait, because applySnapshot() can empty it while the
    // dialog is open or the account is being read, and the call below dereferences it.
    if (!self || !form || !current)
        co_return;
    const QString uid = co_await userId();
    if (!self || uid.isEmpty() || !current)
        co_return;
    std::exception_ptr refused;
    try {
        co_await service.upsertCustomerLocally(uid, DebtBookService::referenceOf(*current), form->fullName, form->phone,
                                               form->notes);
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), std::nullopt);
        co_return;
    }
    // Offline a customer edit says nothing.
    co_await reloadAfterLocalChange<DebtBookCustomerScreen>(this, QString(), QString());
}

QCoro::Task<void> DebtBookCustomerScreen::deleteCustomer()
{
    LiveGuard self(this);
    const QString uid = co_await userId();
    if (!self || uid.isEmpty() || !current)
        co_return;
    const QString name = isolate(UserDisplayName::fromMap(*current, QStringLiteral("-")));
    // Made apart: g++ 12 cannot keep an initializer list inside an awaited expression.
    const QString question = t("043", {{QStringLiteral("name"), name}});
    const bool confirmed =
        co_await askDebtQuestion(this, t("042"), question, t("033"), t("044"));
    if (!self || !confirmed || !current)
        co_return;
    std::exception_ptr refused;
    try {
        co_await service.deleteCustomerLocally(uid, DebtBookService::referenceOf(*current));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), std::nullopt);
        co_return;
    }
    // Online, the deletion is synchronised before the page closes, with errors shown. A failed
    // sync does not keep the page open, as syncAndRefresh() catches and reports it; the deletion
    // has already been made locally. Offline the page closes straight away.
    if (ConnectivityService::instance().isOnline())
        co_await syncAndRefresh(true);
    if (!self)
        co_return;
    closeScreen();
}

QCoro::Task<void> DebtBookCustomerScreen::showSummaryDialog()
{
    if (!current)
        co_return;
    const double remaining = DebtBookService::remainingAmount(*current);
    // The lines are complete before the dialog opens, so a book replaced while it is showing does
    // not alter them. A remaining amount above 0 gets the warning colour, 0 or less the calm one.
    QList<DebtSummaryLine> lines{
        {t("056"), CurrencyFormatter::ils(amountOf(*current, "totalDebt")), AppTheme::danger},
        {t("057"), CurrencyFormatter::ils(amountOf(*current, "totalPaid")), AppTheme::success},
        {t("058"), CurrencyFormatter::ils(remaining), remaining > 0 ? kDebtWarning : kDebtCalm},
    };
    co_await showDebtSummary(this, t("067"), std::move(lines), t("068"));
}

QCoro::Task<void> DebtBookCustomerScreen::copyReport()
{
    LiveGuard self(this);
    platform::Platform::clipboard().setText(customerStatementText(current.value_or(Json()), entryList, loc(this)));
    co_await AppAlertService::showSuccess(this, t("024"), t("023"));
}

DebtReportDrawing DebtBookCustomerScreen::statementPdfDrawing()
{
    fonts.ensureLoaded();
    // Customer, entries, localizer and fonts are copied into the drawing, so it does not depend on
    // a ledger that a reload may replace. The fonts are loaded first because the capture takes
    // them as they are at that moment.
    return [customer = current.value_or(Json::object()), entries = entryList, texts = loc(this), fonts = fonts] {
        return customerStatementPdf(customer, entries, texts, fonts);
    };
}

QCoro::Task<void> DebtBookCustomerScreen::printReport()
{
    if (!current)
        co_return;
    std::function<DebtReportDrawing()> prepare = [this] { return statementPdfDrawing(); };
    co_await printDebtReport(this, std::move(prepare), t("025"));
}

QCoro::Task<void> DebtBookCustomerScreen::exportReport()
{
    if (!current)
        co_return;
    std::function<DebtReportDrawing()> prepare = [this] { return statementPdfDrawing(); };
    co_await exportDebtReport(this, std::move(prepare), customerStatementName(*current), t("026"));
}

void DebtBookCustomerScreen::closeScreen()
{
    // The caller may have waited for a synchronisation, and another page can be on top by now.
    // Popping without this comparison would close that page instead.
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

// ---- drawing ------------------------------------------------------------------------------------

void DebtBookCustomerScreen::refresh()
{
    setDebtToolTip(editButton, t("053"));
    setDebtToolTip(deleteButton, t("054"));
    setDebtToolTip(refreshButton, t("049"));
    syncAction->setToolTipText(t("050"));
    // Without a customer, or with one whose name is empty, the bar shows the same text as the
    // heading over the entries, so the title is not blank.
    const QString name = current ? UserDisplayName::fromMap(*current) : QString();
    scaffold->setTitle(name.isEmpty() ? t("062") : name);
    editButton->setVisible(current.has_value());
    deleteButton->setVisible(current.has_value());
    refreshButton->setEnabled(!loading);
    syncAction->setState(syncing, ConnectivityService::instance().isOnline());
    // The order of the tests matters: the failure cases come before the missing customer, so a
    // book that could not be read is not reported as a customer that was not found. From the
    // branches below that on, current is set, which buildHeader() relies on.
    if (loading)
        scaffold->setBody(new PelveraPageLoadingContent);
    else if (loadError || unavailable)
        scaffold->setBody(debtScrollPage(
            debtLoadErrorCard(loc(this),
                              loadError ? ErrorMessageService::sanitize(*loadError)
                                        : loc(this).tr(QStringLiteral("shared.local_data_unavailable")),
                              [this] { ErrorHooks::detach(load()); }, nullptr),
            nullptr));
    else if (!current)
        scaffold->setBody(centredText(t("051"), "notFoundText", nullptr));
    else if (contentPage && scaffold->body() == contentPage) {
        // The page already shown: its header drawn again, its entries in place.
        while (QLayoutItem* item = headerSlot->takeAt(0)) {
            // deleteLater() keeps the old header alive until control is back in the event loop, so
            // a button in it whose press is still being handled is not destroyed under its own
            // call. takeAt() hands over the layout item, which does not own the widget, so the two
            // are disposed of separately.
            if (QWidget* old = item->widget())
                old->deleteLater();
            delete item;
        }
        headerSlot->addWidget(buildHeader());
        entriesHeading->setText(t("062"));
        noEntries->setText(t("018"));
        showEntries();
    } else {
        contentPage = debtScrollPage(buildContent(), nullptr);
        scaffold->setBody(contentPage);
    }
}

QWidget* DebtBookCustomerScreen::buildContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    headerSlot = new QVBoxLayout;
    headerSlot->setContentsMargins(0, 0, 0, 0);
    headerSlot->addWidget(buildHeader());
    column->addLayout(headerSlot);
    entriesHeading = AppTheme::label(t("062"), AppTheme::sectionTitle(), content);
    column->addWidget(entriesHeading);
    noEntries = static_cast<QLabel*>(centredText(t("018"), "noEntriesText", content));
    column->addWidget(noEntries);
    entriesList = new RecordList(QStringLiteral("entryList"), content);
    // Cards at every width, as the ledger has always shown its entries.
    entriesList->setCardsBelow(QWIDGETSIZE_MAX);
    // The columns pair with the cells that entryRow() fills, in the same order: title, amount,
    // date. Changing one means changing the other.
    entriesList->setColumns({{QString(), CellKind::Name}, {QString(), CellKind::Amount}, {QString(), CellKind::Line}});
    entriesList->setRowActions([this](const ListRow& row) { return entryActions(row); });
    // This list is newly made and its model is still empty, so rows remembered for an earlier list
    // are dropped before showEntries() fills it.
    entryRows.forget();
    // The list takes the page's height and scrolls its own rows; with few it ends at its last one.
    column->addWidget(entriesList, 1);
    column->addStretch(0);
    showEntries();
    return content;
}

ListRow DebtBookCustomerScreen::entryRow(const Json& entry) const
{
    const bool debt = textOf(entry, "type") == u"debt";
    const QString amount = CurrencyFormatter::ils(amountOf(entry, "amount"));
    const QString note = textOf(entry, "note");
    const QString title = t(debt ? "063" : "064");
    ListRow row;
    row.id = DebtBookService::referenceOf(entry);
    // The amount cell carries the number beside its formatted text. The card repeats the title,
    // amount and date and adds the note, with a substitute text when the note is blank, and a
    // pending mark that is an empty string when nothing is waiting.
    row.cells = {{title, {}, {}, {}}, {amount, amountOf(entry, "amount"), {}, {}}, {dateText(json::find(entry, "occurredAt")), {}, {}, {}}};
    row.card = ListCard{debt ? "chevron-up"_icon : "download-done"_icon,
                        title,
                        {note.trimmed().isEmpty() ? t("015") : note, dateText(json::find(entry, "occurredAt"))},
                        debtEntryHasPendingChanges(entry, pending) ? t("066") : QString(),
                        kDebtWarning,
                        amount,
                        {},
                        {},
                        debt ? AppTheme::danger : AppTheme::success};
    return row;
}

void DebtBookCustomerScreen::showEntries()
{
    const QString language = loc(this).isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    // The pending mark and the translated words are written into a row when it is made. A changed
    // queue or language therefore calls for new rows even where the entries themselves are the
    // same.
    if (rowsPending != pending || rowsLanguage != language)
        entryRows.forget();
    rowsPending = pending;
    rowsLanguage = language;
    entriesList->setRows(entryRows.rowsOf(entryList, DebtBookService::referenceOf,
                                          [this](const Json& entry) { return entryRow(entry); }, *entriesList->model()));
    // Read after setRows(), so that the count belongs to the new rows. Either the list or the text
    // for an empty ledger is visible, not both.
    noEntries->setVisible(entriesList->shownCount() == 0);
    entriesList->setVisible(entriesList->shownCount() > 0);
}

QList<RowAction> DebtBookCustomerScreen::entryActions(const ListRow& row)
{
    const Json* found = entryRows.recordOf(row.id);
    if (!found)
        return {};
    // The actions run later, perhaps after a reload has replaced entryList, so they hold this copy
    // and not the pointer from recordOf().
    const Json entry = *found;
    const QString type = json::hasValue(json::find(entry, "type")) ? textOf(entry, "type") : QStringLiteral("debt");
    return {{QStringLiteral("editEntryButton"), t("065"), [this, type, entry] { ErrorHooks::detach(showEntryDialog(type, entry)); }},
            {QStringLiteral("deleteEntryButton"), t("045"), [this, entry] { ErrorHooks::detach(deleteEntry(entry)); }}};
}

// Needs a customer, since it dereferences current without a test; refresh() gets here after ruling
// out an empty one. The texts are set once, and a change shows because refresh() builds a new
// header.
QWidget* DebtBookCustomerScreen::buildHeader()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("customerHeader"));
    card->setPadding(QMargins(20, 20, 20, 20));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    QLabel* name = AppTheme::label(UserDisplayName::fromMap(*current, QStringLiteral("-")), {22, 800, AppTheme::ink, 0}, card);
    name->setObjectName(QStringLiteral("customerName"));
    column->addWidget(name);
    const QString phone = textOf(*current, "phone");
    column->addWidget(debtPill(phone.trimmed().isEmpty() ? t("052") : phone, AppTheme::primaryTeal, "phone"_icon, card),
                      0, Qt::AlignLeading);
    const QString notes = textOf(*current, "notes");
    if (!notes.trimmed().isEmpty()) {
        QLabel* notesBox = AppTheme::label(notes, AppTheme::body(), card);
        notesBox->setObjectName(QStringLiteral("customerNotes"));
        notesBox->setWordWrap(true);
        notesBox->setContentsMargins(12, 10, 12, 10);
        notesBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(AppTheme::softFill.name()));
        column->addWidget(notesBox);
    }
    // Asks about the customer's own record; waiting changes to single entries are marked on their
    // rows by entryRow().
    if (debtCustomerHasPendingChanges(*current, pending)) {
        QWidget* badge = debtPill(t("066"), kDebtWarning, "sync"_icon, card);
        badge->setObjectName(QStringLiteral("customerPending"));
        column->addWidget(badge, 0, Qt::AlignLeading);
    }
    QLabel* last = AppTheme::label(t("055", {{QStringLiteral("date"), isolatedDate(json::find(*current, "lastEntryAt"))}}),
                                   AppTheme::caption(), card);
    last->setObjectName(QStringLiteral("customerLastActivity"));
    column->addWidget(last);

    auto* buttons = new DebtWrapRow(170, card);
    struct Action {
        const char* key;
        const char* name;
        QString icon;
        // Empty leaves the button in its default colour; a set value marks the debt and payment
        // buttons in the same colours their entries have in the list.
        std::optional<QColor> color;
        std::function<QCoro::Task<void>()> run;
    };
    // The two entry buttons call showEntryDialog() without an entry, which makes it add one. The
    // list's own actions pass the entry and so edit it.
    const QList<Action> actions{
        {"067", "summaryButton", "analytics"_icon, std::nullopt, [this] { return showSummaryDialog(); }},
        {"027", "addDebtButton", "library-add"_icon, AppTheme::danger, [this] { return showEntryDialog(QStringLiteral("debt")); }},
        {"028", "addPaymentButton", "payments"_icon, AppTheme::success, [this] { return showEntryDialog(QStringLiteral("payment")); }},
        {"059", "copyStatementButton", "copy"_icon, std::nullopt, [this] { return copyReport(); }},
        {"060", "printButton", "printer"_icon, std::nullopt, [this] { return printReport(); }},
        {"061", "exportButton", "document"_icon, std::nullopt, [this] { return exportReport(); }},
    };
    for (const Action& action : actions) {
        auto* button = new PelveraButton(t(action.key), buttons);
        button->setObjectName(QLatin1String(action.name));
        button->setButtonIcon(action.icon);
        button->setButtonHeight(44);
        button->setButtonWidth(PelveraButton::fullWidth);
        if (action.color)
            button->setColor(*action.color);
        // Copied because actions ends with this method while the button keeps its handler.
        std::function<QCoro::Task<void>()> run = action.run;
        button->setOnPressed([run] { ErrorHooks::detach(run()); });
        buttons->add(button);
    }
    column->addWidget(buttons);
    return card;
}

} // namespace pelvora
