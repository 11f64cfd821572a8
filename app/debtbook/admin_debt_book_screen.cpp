/*
 * Shows the debt book stored on this device as a customer list, a page of totals and an archive
 * report. load() reads the signed-in user and the stored book into snapshot, and syncAndRefresh()
 * may then replace it with what syncPending() returns. Both call recompute() to derive sorted and
 * visible, then refresh() to draw, so state is changed first and shown afterwards. refresh() picks
 * one of the stacked pages from the loading, error and permission state. The screen may be closed
 * while a coroutine waits, so a LiveGuard is tested before members are used again.
 */
#include "app/debtbook/admin_debt_book_screen.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace pelvora {
namespace {

double amountOf(const Json& map, const char* key) { return json::toDouble(json::find(map, key)).value_or(0.0); }
QString countOf(const Json& map, const char* key) { return QString::number(json::toInt(json::find(map, key)).value_or(0)); }

// The values are page indexes for states->setCurrentIndex(), so they must follow the order in
// which the constructor fills the stack: what addDebtListStates() adds, then the error page, then
// the tabbed pages. A page put in between without renumbering would bring up the wrong one.
enum State { Loading = 0, NoAccess = 1, Failed = 2, Content = 3 };

} // namespace

QWidget* AdminDebtBookScreen::create(const QVariantMap&) { return new AdminDebtBookScreen; }

// refresh() comes last because it and retranslate() use the panel, the pages and the bar buttons
// without testing them for null. loading is still true then, so the Loading page shows first;
// reading the book waits for showEvent().
AdminDebtBookScreen::AdminDebtBookScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminDebtBookScreen"));
    scaffold = addDebtScaffold(this);
    scaffold->setTitle(t("022"));

    const AppLocalizer words = loc(this);
    panelToggle = debtIconButton("tune"_icon, words.tr(QStringLiteral("screens_topup_requests_screen.033")), AppTheme::ink,
                                 scaffold->appBar());
    panelToggle->setObjectName(QStringLiteral("searchToggle"));
    // load() runs here with its default argument, so it also synchronises when the device is
    // online. syncAndRefresh() runs with showErrors true, so a failure of a sync the user asked
    // for is reported.
    const DebtBarControls bar = addDebtBar(
        this, scaffold, {panelToggle}, words.tr(QStringLiteral("screens_debt_book_screen.019")),
        words.tr(QStringLiteral("screens_debt_book_screen.020")), [this] { ErrorHooks::detach(load()); },
        [this] { ErrorHooks::detach(syncAndRefresh()); });
    refreshButton = bar.refresh;
    syncAction = bar.sync;
    connect(panelToggle, &QToolButton::clicked, this, [this] {
        panelShown = !panelShown;
        refresh();
    });

    states = new QStackedWidget;
    noAccess = addDebtListStates(states, t("021"));
    auto* errorBox = new QWidget;
    errorLayout = new QVBoxLayout(errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    states->addWidget(debtScrollPage(errorBox, nullptr));

    pages = new DebtTabbedPages([this] { refresh(); });
    QVBoxLayout* customersColumn = pages->customersPage();
    QWidget* customersPage = customersColumn->parentWidget();
    filterPanel = new DebtCustomerFilterPanel(words, QStringLiteral("screens_admin_debt_book_screen.033"),
                                              {QStringLiteral("screens_admin_debt_book_screen.034"),
                                               QStringLiteral("screens_admin_debt_book_screen.035"),
                                               QStringLiteral("screens_admin_debt_book_screen.036")},
                                              true, customersPage);
    // recompute() has to precede refresh(): it rebuilds visible, which the reports use, while the
    // list takes the search and filter straight from the panel.
    connect(filterPanel, &DebtCustomerFilterPanel::changed, this, [this] {
        recompute();
        refresh();
    });
    customersColumn->addWidget(filterPanel);
    customers = addDebtCustomerList(customersColumn, QStringLiteral("noResultsCard"),
                                    [this](const ListRow& row) {
                                        // A row whose record is no longer found opens nothing.
                                        // openCustomer() takes the customer by value, so its
                                        // coroutine keeps a copy even if the book is replaced
                                        // while the ledger is open.
                                        if (const Json* customer = customerRows.recordOf(row.id))
                                            ErrorHooks::detach(openCustomer(*customer));
                                    });
    summaryLayout = pages->summaryPage();

    states->addWidget(debtScrollPage(pages, nullptr));
    scaffold->setBody(states);
    texts = new LanguageTexts(this);
    // A customer list that is hidden now is left alone. rowsLanguage still holds the old language,
    // so the next rebuildCustomers() drops those rows and words them again.
    texts->alsoOnChange([this](const AppLocalizer&) {
        retranslate();
        // The rows are worded when made: made again in the new language, in place.
        if (customers.list->isVisibleTo(this) || customers.empty->isVisibleTo(this))
            rebuildCustomers();
    });
    refresh();
}

void AdminDebtBookScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    // The zero timer lets the show event finish before reading starts. With this as its context,
    // it does not fire if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

QString AdminDebtBookScreen::t(const char* number, const TextParams& params) const
{
    return loc(this).tr(QStringLiteral("screens_admin_debt_book_screen.") + QLatin1String(number), params);
}

QString AdminDebtBookScreen::dateText(const Json* value) const { return isolate(debtBookDateText(value, t("001"))); }

Json AdminDebtBookScreen::sortedCustomers(const Json& customers)
{
    std::vector<Json> copies;
    if (customers.is_array())
        for (const Json& customer : customers)
            if (customer.is_object())
                copies.push_back(customer);
    // Stable, so customers who owe the same keep the book's order: remaining amounts 50, 200, 50
    // become 200, the first 50, the second 50. The comparison must stay strict, since >= would
    // break the ordering that the sort requires.
    std::stable_sort(copies.begin(), copies.end(), [](const Json& a, const Json& b) {
        return DebtBookService::remainingAmount(a) > DebtBookService::remainingAmount(b);
    });
    Json sorted = Json::array();
    for (Json& customer : copies)
        sorted.push_back(std::move(customer));
    return sorted;
}

// Needed after a change of snapshot, search or filter, because refresh() draws from sorted without
// deriving it again. visible is filtered from sorted, so the order of the two lines matters.
void AdminDebtBookScreen::recompute()
{
    sorted = sortedCustomers(snapshot.value("customers", Json::array()));
    visible = visibleDebtCustomers(sorted, filterPanel->search(), filterPanel->filter());
}

QCoro::Task<void> AdminDebtBookScreen::load(bool syncIfPossible)
{
    LiveGuard self(this);
    try {
        std::optional<Json> read = co_await auth.currentUser();
        if (!self)
            co_return;
        user = std::move(read);
        loading = true;
        loadError.reset();
        refresh();
        const QString uid = debtBookUserId(user);
        // Without a user id there is no book to ask for. unavailable is cleared too, so an earlier
        // failed read does not decide the page and refresh() goes by the user's permission.
        if (uid.isEmpty()) {
            unavailable = false;
            loading = false;
            refresh();
            co_return;
        }
        DebtBookService::BookAndQueue stored = co_await service.getSnapshotAndQueue(uid);
        if (!self)
            co_return;
        snapshot = std::move(stored.book);
        unavailable = stored.unavailable;
        recompute();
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
    // Outside the try block, so trouble while synchronising cannot set loadError and hide a book
    // that is already on screen. Passing false keeps a failed background sync silent.
    if (syncIfPossible && ConnectivityService::instance().isOnline())
        co_await syncAndRefresh(false);
}

QCoro::Task<void> AdminDebtBookScreen::syncAndRefresh(bool showErrors)
{
    LiveGuard self(this);
    std::optional<Json> current = user;
    if (!current) {
        current = co_await auth.currentUser();
        if (!self)
            co_return;
    }
    const QString uid = debtBookUserId(current);
    if (uid.isEmpty() || !ConnectivityService::instance().isOnline())
        co_return;
    syncing = true;
    refresh();
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and shown
    // after the block, once syncing is false again.
    std::exception_ptr failure;
    try {
        DebtBookService::BookAndQueue stored = co_await service.syncPending(api, uid);
        if (!self)
            co_return;
        snapshot = std::move(stored.book);
        unavailable = stored.unavailable;
        recompute();
    } catch (...) {
        failure = std::current_exception();
    }
    // The catch path arrives here without a test of the guard. If syncPending() throws after the
    // screen has closed, writing syncing would touch a destroyed object.
    if (!self)
        co_return;
    syncing = false;
    refresh();
    if (failure && showErrors)
        co_await showDebtError(this, ErrorValue(failure), std::nullopt);
}

QCoro::Task<void> AdminDebtBookScreen::openCustomer(Json customer)
{
    LiveGuard self(this);
    // The ledger gets a reference, not this record, and reads the book for itself. opened is false
    // when there was no navigator to show it, and then no reload is needed.
    const bool opened = co_await DebtBookCustomerScreen::openAndWait(DebtBookService::referenceOf(customer));
    // Back from the ledger: its changes show in this book.
    if (self && opened)
        co_await load(false);
}

QCoro::Task<void> AdminDebtBookScreen::copyReport()
{
    // Totals come from the book's own summary and customers from visible, so a search or filter
    // narrows the customers passed to the report but not its totals.
    const Json summary = snapshot.value("summary", Json::object());
    platform::Platform::clipboard().setText(archiveReportText(summary, json::find(snapshot, "syncedAt"), visible, loc(this)));
    co_await AppAlertService::showSuccess(this, t("018"), t("017"));
}

DebtReportDrawing AdminDebtBookScreen::reportPdfDrawing()
{
    fonts.ensureLoaded();
    const Json* syncedAt = json::find(snapshot, "syncedAt");
    // The drawing holds copies and no pointer to the screen, so a reload may replace snapshot
    // before it runs. syncedAt points into snapshot, hence the copy in an optional; a missing
    // value stays empty and is passed on as nullptr.
    return [summary = snapshot.value("summary", Json::object()), syncedAt = syncedAt ? std::optional<Json>(*syncedAt) : std::nullopt,
            customers = visible, texts = loc(this), fonts = fonts] {
        return archiveReportPdf(summary, syncedAt ? &*syncedAt : nullptr, customers, texts, fonts);
    };
}

QCoro::Task<void> AdminDebtBookScreen::printReport()
{
    std::function<DebtReportDrawing()> prepare = [this] { return reportPdfDrawing(); };
    co_await printDebtReport(this, std::move(prepare), t("019"));
}

QCoro::Task<void> AdminDebtBookScreen::exportReport()
{
    std::function<DebtReportDrawing()> prepare = [this] { return reportPdfDrawing(); };
    co_await exportDebtReport(this, std::move(prepare), QStringLiteral("admin_debt_book_archive"), t("020"));
}

// ---- drawing ------------------------------------------------------------------------------------

void AdminDebtBookScreen::retranslate()
{
    const AppLocalizer words = loc(this);
    scaffold->setTitle(t("022"));
    // The last digit completes the key: it ends in 032 while the panel is shown and in 033 while
    // it is hidden, the text the constructor starts with.
    setDebtToolTip(panelToggle, words.tr(QStringLiteral("screens_topup_requests_screen.03") + QLatin1String(panelShown ? "2" : "3")));
    setDebtToolTip(refreshButton, words.tr(QStringLiteral("screens_debt_book_screen.019")));
    syncAction->setToolTipText(words.tr(QStringLiteral("screens_debt_book_screen.020")));
    noAccess->setText(t("021"));
    pages->update(t("042"), t("043"));
    filterPanel->retranslate(words);
    // errorCard becomes null once its widget is deleted. The flags are tested as well, because a
    // card from an earlier failure can remain on its hidden page after a good load.
    if (errorCard && (loadError || unavailable))
        setDebtLoadErrorTexts(errorCard, words, failureText());
}

QString AdminDebtBookScreen::failureText() const
{
    if (loadError)
        return ErrorMessageService::sanitize(*loadError);
    return loc(this).tr(QStringLiteral("shared.local_data_unavailable"));
}

void AdminDebtBookScreen::refresh()
{
    retranslate();
    refreshButton->setEnabled(!loading && !syncing);
    syncAction->setState(syncing, ConnectivityService::instance().isOnline());
    // The order of the tests decides. A failed read comes before the permission test, because the
    // user may not have been read when it failed. A user without permission gets NoAccess even if
    // the book is also unavailable.
    State state = Content;
    if (loading)
        state = Loading;
    else if (loadError)
        state = Failed;
    else if (!AppPermissions::fromUser(user).canManageDebtBook())
        state = NoAccess;
    else if (unavailable)
        state = Failed;
    states->setCurrentIndex(state);
    if (state == Failed) {
        clearDebtLayout(errorLayout);
        errorCard = debtLoadErrorCard(loc(this), failureText(), [this] { ErrorHooks::detach(load()); }, nullptr);
        errorLayout->addWidget(errorCard);
        errorLayout->addStretch(1);
    }
    if (state != Content)
        return;
    filterPanel->setVisible(panelShown);
    rebuildCustomers();
    rebuildSummary();
}

void AdminDebtBookScreen::rebuildCustomers()
{
    // Made rows contain translated words, so a change of language makes the remembered ones stale
    // even though the records themselves are unchanged.
    const QString language = loc(this).isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    if (rowsLanguage != language)
        customerRows.forget();
    rowsLanguage = language;
    QList<ListRow> rows = customerRows.rowsOf(sorted, DebtBookService::referenceOf, [this](const Json& customer) {
        const DebtCustomerCardTexts cardTexts{t("038"), t("039"), QString(),
                                              loc(this).tr(QStringLiteral("screens_debt_book_screen.045"),
                                                           {{QStringLiteral("date"), dateText(json::find(customer, "lastEntryAt"))}}),
                                              QString()};
        return DebtCustomerList::row(customer, cardTexts,
                                     {t("040") + QStringLiteral(": ") + CurrencyFormatter::ils(amountOf(customer, "totalDebt")),
                                      t("041") + QStringLiteral(": ") + CurrencyFormatter::ils(amountOf(customer, "totalPaid"))});
    }, *customers.list->model());
    customers.show(std::move(rows), filterPanel->search(), filterPanel->filter(), t("037"));
}

void AdminDebtBookScreen::rebuildSummary()
{
    clearDebtLayout(summaryLayout);
    QWidget* page = summaryLayout->parentWidget();
    const Json summary = snapshot.value("summary", Json::object());
    auto* metrics = new DebtWrapRow(220, page);
    // The outer lambda may capture by reference because it is called within this method. The one
    // given to texts outlives the call and so holds copies; key can stay a bare pointer because
    // string literals are passed.
    const auto metric = [&](const char* key, const QString& value, const QColor& color, const QString& icon) {
        QWidget* card = debtMetricCard(t(key), value, color, icon, metrics);
        texts->add(card, [this, card, key](const AppLocalizer&) { setDebtMetricLabel(card, t(key)); });
        metrics->add(card);
    };
    metric("024", countOf(summary, "customersCount"), AppTheme::primaryTeal, "groups"_icon);
    metric("025", countOf(summary, "openCustomersCount"), kDebtWarning, "warning"_icon);
    metric("026", CurrencyFormatter::ils(amountOf(summary, "totalDebt")), AppTheme::danger, "chevron-up"_icon);
    metric("027", CurrencyFormatter::ils(amountOf(summary, "totalPaid")), AppTheme::success, "download-done"_icon);
    summaryLayout->addWidget(metrics);

    auto* panel = new PelveraCard(page);
    panel->setPadding(QMargins(16, 16, 16, 16));
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    const bool online = ConnectivityService::instance().isOnline();
    QWidget* connection = debtPill(QString(), online ? AppTheme::success : kDebtWarning, online ? "wifi"_icon : "wifi-off"_icon, panel);
    texts->add(connection, [this, connection, online](const AppLocalizer&) { setDebtPillText(connection, t(online ? "028" : "029")); });
    pills->addWidget(connection);
    QWidget* lastSync = debtPill(QString(), AppTheme::primaryTeal, "clock"_icon, panel);
    lastSync->setObjectName(QStringLiteral("lastSyncPill"));
    // Copied because the text function outlives this call and a reload may replace snapshot. If
    // the key is missing this is a JSON null, so dateText() still receives a valid pointer.
    const Json syncedAt = snapshot.value("syncedAt", Json());
    texts->add(lastSync, [this, lastSync, syncedAt](const AppLocalizer&) {
        setDebtPillText(lastSync, t("007", {{QStringLiteral("date"), dateText(&syncedAt)}}));
    });
    pills->addWidget(lastSync);
    pills->addStretch(1);
    panel->contentLayout()->addLayout(pills);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    struct Chip {
        const char* key;
        const char* name;
        QString icon;
        std::function<QCoro::Task<void>()> run;
    };
    const QList<Chip> actions{
        {"030", "copyReportButton", "copy"_icon, [this] { return copyReport(); }},
        {"031", "printButton", "printer"_icon, [this] { return printReport(); }},
        {"032", "exportButton", "document"_icon, [this] { return exportReport(); }},
    };
    for (const Chip& action : actions) {
        QToolButton* chip = debtToggle(t(action.key), action.icon, panel);
        chip->setObjectName(QLatin1String(action.name));
        // actions is destroyed when this method returns, so key and run are copied out of it
        // instead of being reached through the reference later.
        const char* key = action.key;
        texts->set(chip, &QToolButton::setText, [this, key](const AppLocalizer&) { return t(key); });
        setDebtToggleState(chip, false, false, QString());
        std::function<QCoro::Task<void>()> run = action.run;
        connect(chip, &QToolButton::clicked, this, [run] { ErrorHooks::detach(run()); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    panel->contentLayout()->addLayout(chips);
    summaryLayout->addWidget(panel);
    summaryLayout->addStretch(1);
}

} // namespace pelvora
