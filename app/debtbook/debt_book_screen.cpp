/*
 * Reads one user's debt book and queue of unsent changes from the service, shows them as a
 * customer list and a summary, and writes edits back to the local book. load() or syncAndRefresh()
 * awaits the service, take() stores the result and raises bookGeneration, and refresh() picks the
 * page and redraws what that generation makes out of date. The work runs in coroutines on a widget
 * that may be destroyed while they wait, so members are touched after a co_await only once
 * LiveGuard has confirmed that the screen still exists.
 */
#include "app/debtbook/debt_book_screen.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/base/async.h"
#include "app/base/slices.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_reports.h"
#include "app/platform/preferences.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace pelvora {
namespace {

QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }
// An amount that is absent or cannot be read as a number counts as 0.0, so a metric shows zero
// rather than failing.
double amountOf(const Json& map, const char* key) { return json::toDouble(json::find(map, key)).value_or(0.0); }

// The values are page indexes: refresh() hands one straight to states->setCurrentIndex(), so they
// must follow the order in which the constructor fills `states`.
enum State { Loading = 0, NoAccess = 1, Content = 2, Unavailable = 3 };

// At most three of the customers `shown` keeps that still owe, the largest amounts first and, among
// equal amounts, in the book's order; only those three are copied.
template <typename Shown>
Json topDebtorsOf(const Json& customers, Shown shown)
{
    constexpr std::size_t kMost = 3;
    // Kept in falling order of amount. The pointers lead into `customers`, which must not change
    // until the copies are made below.
    std::vector<std::pair<double, const Json*>> top;
    if (customers.is_array()) {
        for (const Json& customer : customers) {
            const double owed = DebtBookService::remainingAmount(customer);
            // Written as !(owed > 0) so that a NaN is passed over too. `shown` is asked last, only
            // for an amount that would enter the list: with 90, 70 and 50 held, another 50 is
            // dropped here unasked, while 60 goes on to it.
            if (!(owed > 0) || (top.size() == kMost && !(owed > top.back().first)) || !shown(customer))
                continue;
            // After every equal amount: the earlier customer stays first.
            const auto at = std::find_if(top.begin(), top.end(), [owed](const auto& held) { return owed > held.first; });
            // With 90, 70 and 50 held, 60 goes in before 50, and the fourth entry, 50, is then cut
            // off. When no held amount is smaller, `at` is the end and the customer is appended.
            top.insert(at, {owed, &customer});
            if (top.size() > kMost)
                top.pop_back();
        }
    }
    Json chosen = Json::array();
    for (const auto& held : top)
        chosen.push_back(*held.second);
    return chosen;
}

} // namespace

QWidget* DebtBookScreen::create(const QVariantMap&) { return new DebtBookScreen; }

// Builds every lasting widget once and leaves reading the book to the first showEvent(). Several
// labels are made empty here and get their words from retranslate(), which the closing refresh()
// runs, so that call must come after all the widgets exist.
DebtBookScreen::DebtBookScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("debtBookScreen"));
    scaffold = addDebtScaffold(this);
    scaffold->setTitle(t("023"));

    backButton = debtIconButton("qr-scanner"_icon, t("058"), AppTheme::ink, scaffold->appBar());
    backButton->setObjectName(QStringLiteral("backToScanButton"));
    const DebtBarControls bar = addDebtBar(
        this, scaffold, {backButton}, t("019"), t("020"), [this] { ErrorHooks::detach(load()); },
        [this] { ErrorHooks::detach(syncAndRefresh()); });
    refreshButton = bar.refresh;
    syncAction = bar.sync;
    // Goes forward to the scan page by pushing it rather than popping this one, and does nothing
    // if that page is already the current route.
    connect(backButton, &QToolButton::clicked, this, [this] {
        Navigator* navigator = AppAlertService::navigator();
        const QString scan = QStringLiteral("/scan-card-offline");
        if (navigator && navigator->currentRouteName() != scan)
            navigator->push(scan);
    });

    states = new QStackedWidget;
    // Adds the loading and no-access pages first, as indexes 0 and 1; the content and unavailable
    // pages added further down become 2 and 3, as State expects.
    noAccess = addDebtListStates(states, t("022"));

    // The content: two tabs over two pages; the search field lives as long as the screen.
    pages = new DebtTabbedPages([this] { refresh(); });
    QVBoxLayout* customersColumn = pages->customersPage();
    QWidget* customersPage = customersColumn->parentWidget();
    auto* header = new QHBoxLayout;
    customersTitle = AppTheme::label(t("047"), AppTheme::sectionTitle(), customersPage);
    header->addWidget(customersTitle, 1);
    searchToggle = debtToggle(QString(), "search"_icon, customersPage);
    searchToggle->setObjectName(QStringLiteral("searchToggle"));
    filterToggle = debtToggle(QString(), "tune"_icon, customersPage);
    filterToggle->setObjectName(QStringLiteral("filterToggle"));
    statusToggle = debtToggle(QString(), "info"_icon, customersPage);
    statusToggle->setObjectName(QStringLiteral("statusToggle"));
    for (QToolButton* toggle : {searchToggle, filterToggle, statusToggle})
        header->addWidget(toggle);
    // The three toggles change only what is visible. The book generation stays the same, so the
    // refresh narrows the rows already made instead of making them again.
    connect(searchToggle, &QToolButton::clicked, this, [this] { searchShown = !searchShown; refresh(); });
    connect(filterToggle, &QToolButton::clicked, this, [this] { filtersShown = !filtersShown; refresh(); });
    connect(statusToggle, &QToolButton::clicked, this, [this] { statusShown = !statusShown; refresh(); });
    customersColumn->addLayout(header);
    filterPanel = new DebtCustomerFilterPanel(loc(this), QStringLiteral("screens_debt_book_screen.036"),
                                              {QStringLiteral("screens_debt_book_screen.037"),
                                               QStringLiteral("screens_debt_book_screen.038"),
                                               QStringLiteral("screens_debt_book_screen.039")},
                                              true, customersPage);
    // recompute() comes first so that visibleCustomers() cannot answer from the previous search.
    // The book itself is unchanged, so refresh() only narrows the list and redraws the summary if
    // the query or filter really differs.
    connect(filterPanel, &DebtCustomerFilterPanel::changed, this, [this] {
        recompute();
        refresh();
    });
    customersColumn->addWidget(filterPanel);
    statusBox = new QWidget(customersPage);
    statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    customersColumn->addWidget(statusBox);
    customers = addDebtCustomerList(customersColumn, QStringLiteral("emptyBookCard"),
                                    [this](const ListRow& row) {
                                        // The row may name a record that is no longer held, hence
                                        // the null check. openCustomer() takes its Json by value,
                                        // so the coroutine keeps its own copy when the rows are
                                        // replaced while it waits.
                                        if (const Json* customer = customerRows.recordOf(row.id))
                                            ErrorHooks::detach(openCustomer(*customer));
                                    });
    customers.list->setRowActions([this](const ListRow& row) { return customerActions(row); });
    summaryLayout = pages->summaryPage();

    states->addWidget(debtScrollPage(pages, nullptr));
    unavailableCard = debtLoadErrorCard(loc(this), QString(), [this] { ErrorHooks::detach(load()); }, nullptr);
    // At the top of the page, as the store says it, clear of the offline banner at the bottom.
    auto* unavailableBox = new QWidget;
    unavailableBox->setObjectName(QStringLiteral("debtLocalUnavailable"));
    auto* unavailableColumn = new QVBoxLayout(unavailableBox);
    unavailableColumn->setContentsMargins(0, 24, 0, 0);
    unavailableColumn->addWidget(unavailableCard);
    unavailableColumn->addStretch(1);
    states->addWidget(debtScrollPage(unavailableBox, nullptr));
    scaffold->setBody(states);

    // A child of the screen itself and in no layout: placeAddButton() sets its position by hand on
    // every resize, on showing and after each change of its label.
    addButton = new PelveraButton(t("021"), this);
    addButton->setObjectName(QStringLiteral("addCustomerButton"));
    addButton->setButtonIcon("library-add"_icon);
    addButton->setButtonHeight(50);
    addButton->setOnPressed([this] { ErrorHooks::detach(showCustomerDialog()); });

    // Must exist before any content is drawn, because statusPills(), rebuildCustomers() and
    // rebuildSummary() register their labels with it.
    texts = new LanguageTexts(this);
    texts->alsoOnChange([this](const AppLocalizer&) {
        retranslate();
        // The rows are worded when made: made again in the new language, in place.
        if (customers.list->isVisibleTo(this) || customers.empty->isVisibleTo(this))
            rebuildCustomers();
    });
    // `loading` starts true, so this first call words the widgets, shows the loading page and
    // returns before making any rows.
    refresh();
}

// A page can be shown many times, but `started` lets only the first showing load the book. The
// zero timer lets the show event finish first, and having `this` as its context drops the call if
// the screen is destroyed before then.
void DebtBookScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeAddButton();
    if (started)
        return;
    started = true;
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

void DebtBookScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

// Puts the button 24 pixels from the bottom and from the trailing edge. In a 400 wide window a 150
// wide button starts at 400 - 150 - 24 = 226, or at 24 when the layout runs right to left. raise()
// keeps it above the page it floats over, and a hint 50 high gives the list 50 + 24 + 12 = 86 of
// end room.
void DebtBookScreen::placeAddButton()
{
    addButton->adjustSize();
    const QSize size = addButton->sizeHint();
    const int x = layoutDirection() == Qt::RightToLeft ? 24 : width() - size.width() - 24;
    addButton->setGeometry(x, height() - size.height() - 24, size.width(), size.height());
    addButton->raise();
    // The customers' list ends clear of the button, so that it never covers the last customer.
    customers.list->setEndRoom(size.height() + 24 + 12);
}

// Takes only the number of a text: "023" is looked up as "screens_debt_book_screen.023".
QString DebtBookScreen::t(const char* number, const TextParams& params) const
{
    return loc(this).tr(QStringLiteral("screens_debt_book_screen.") + QLatin1String(number), params);
}

// isolate() keeps the date's own direction from mixing with that of the sentence it is put into.
QString DebtBookScreen::dateText(const Json* value) const { return isolate(debtBookDateText(value, t("001"))); }

// Judged from the `user` held now, so the answer is meaningful only after load() has read it;
// refresh() tests `loading` first for that reason.
bool DebtBookScreen::allowed() const { return AppPermissions::fromUser(user).canManageDebtBook(); }

// Applies no search or filter of its own: the caller passes a list already narrowed.
// rebuildSummary() uses topDebtorsOf() directly and so avoids building that list.
Json DebtBookScreen::topDebtors(const Json& visible)
{
    return topDebtorsOf(visible, [](const Json&) { return true; });
}

// Reads the signed-in user once and answers from memory afterwards. A read that finds nobody
// leaves `user` empty, so the next call reads again. The result is returned even when the screen
// has gone, and callers therefore test their own guard before using members.
QCoro::Task<std::optional<Json>> DebtBookScreen::keptUser()
{
    // A copy: QCoro moves a plain lvalue out of a co_return, which would empty the kept user.
    if (user)
        co_return std::optional<Json>(user);
    LiveGuard self(this);
    std::optional<Json> read = co_await auth.currentUser();
    if (self)
        user = read;
    co_return read;
}

// The one place where a book read from the service is stored, so that book, queue and
// `unavailable` always come from the same read. It draws nothing: the caller must run refresh()
// afterwards.
void DebtBookScreen::take(DebtBookService::BookAndQueue stored)
{
    // A long book that goes is freed on a worker: its thousands of records take longer to free than
    // the window may wait.
    if (const Json* gone = json::find(snapshot, "customers"); gone && gone->size() > 500)
        destroyOnWorkerThread(std::exchange(snapshot, std::move(stored.book)));
    else
        snapshot = std::move(stored.book);
    pending = std::move(stored.queue);
    unavailable = stored.unavailable;
    // Raised even if the new book equals the old one; rows and summary compare this number rather
    // than whole books.
    ++bookGeneration;
    recompute();
}

// Only marks the filtered list as out of date and empties it. It must run after every change of
// the book, the search or the filter, or visibleCustomers() would return the former selection.
void DebtBookScreen::recompute()
{
    // Made when asked for: the screen itself shows the customers through the list's rows.
    visibleStale = true;
    visible = Json::array();
}

// Filters on the first call after recompute() and answers from the kept array until the next one.
// The returned reference is to that array, so its contents change with the next recompute(). A
// book without "customers" gives an empty array.
const Json& DebtBookScreen::visibleCustomers() const
{
    if (visibleStale) {
        const Json* customers = json::find(snapshot, "customers");
        visible = customers ? visibleDebtCustomers(*customers, filterPanel->search(), filterPanel->filter()) : Json::array();
        visibleStale = false;
    }
    return visible;
}

// Reads the user afresh, then the stored book, and shows that before any synchronisation, so the
// page never waits for the network to show local data.
QCoro::Task<void> DebtBookScreen::load(bool syncIfPossible)
{
    LiveGuard self(this);
    std::optional<Json> read = co_await auth.currentUser();
    if (!self)
        co_return;
    user = std::move(read);
    // The loading page is shown only when there are no customers to keep on screen; a reload of a
    // filled book leaves its rows standing until the new ones are ready.
    const Json* customers = json::find(snapshot, "customers");
    if (!customers || customers->empty())
        loading = true;
    refresh();
    const QString uid = debtBookUserId(user);
    // Without a user id there is no book to read. The held one is emptied and the generation
    // raised, so that the former user's rows are not taken for current ones.
    if (uid.isEmpty()) {
        snapshot = Json::object();
        ++bookGeneration;
        recompute();
        unavailable = false;
        loading = false;
        refresh();
        co_return;
    }
    DebtBookService::BookAndQueue stored = co_await service.getSnapshotAndQueue(uid);
    if (!self)
        co_return;
    // Stored before `loading` is cleared, so the refresh that reveals the content already draws
    // the new book.
    take(std::move(stored));
    loading = false;
    refresh();
    // A synchronisation would refuse before sending anything while the book cannot be read.
    if (syncIfPossible && !unavailable && ConnectivityService::instance().isOnline())
        co_await syncAndRefresh(false);
}

namespace {

// The storage that failed, where the device's own storage did; empty for any other failure.
QString storageFailureTitle(const std::exception_ptr& failure, const AppLocalizer& texts)
{
    // Rethrowing is how the type held in an exception_ptr is found. The pointer must not be null;
    // syncAndRefresh() tests it before calling. Any other type ends in the last handler and gives
    // the empty title.
    try {
        std::rethrow_exception(failure);
    } catch (const StoredValueUnavailable&) {
        return texts.text(QStringLiteral("التخزين الآمن على الجهاز لا يستجيب"),
                          QStringLiteral("The device's secure storage is not answering"));
    } catch (const platform::PreferencesError&) {
        return texts.text(QStringLiteral("ملف البيانات على الجهاز لا يُقرأ الآن"),
                          QStringLiteral("The device's data file cannot be read now"));
    } catch (...) {
    }
    return QString();
}

} // namespace

// Sends the queued changes and takes the book that comes back. It ends quietly without a user id
// or the permission, and says that the device is offline only if showErrors is true.
QCoro::Task<void> DebtBookScreen::syncAndRefresh(bool showErrors)
{
    LiveGuard self(this);
    const std::optional<Json> current = co_await keptUser();
    const QString uid = debtBookUserId(current);
    if (!self || uid.isEmpty() || !AppPermissions::fromUser(current).canManageDebtBook())
        co_return;
    if (!ConnectivityService::instance().isOnline()) {
        if (showErrors)
            co_await AppAlertService::showInfo(this, t("003"), t("002"));
        co_return;
    }
    // Drawn before the await, so that the refresh button is disabled and the sync control shows
    // its busy state while the service works.
    syncing = true;
    refresh();
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block. It also lets success and failure share the clearing of `syncing` below.
    std::exception_ptr failure;
    try {
        DebtBookService::BookAndQueue stored = co_await service.syncPending(api, uid);
        if (!self)
            co_return;
        take(std::move(stored));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the error dialog is awaited, so the controls work again while the message is
    // still open. After a failure the book, the queue and the generation are as they were, so the
    // rows are kept.
    syncing = false;
    refresh();
    // The service's failures are shown without a title; one of the device's storage names it.
    if (failure && showErrors)
        co_await showDebtError(this, ErrorValue(failure), storageFailureTitle(failure, AppLocalizer::of(this)));
}

// Adds a customer when called without one and edits the given one otherwise. The change goes into
// the local book only; reloadAfterLocalChange() follows once it is stored.
QCoro::Task<void> DebtBookScreen::showCustomerDialog(std::optional<Json> customer)
{
    LiveGuard self(this);
    DebtFormTexts texts{t(customer ? "005" : "004"), t("006"), t("007"), t("008"), t("009"), t("010")};
    DebtCustomerForm initial;
    if (customer)
        initial = {textOf(*customer, "fullName"), textOf(*customer, "phone"), textOf(*customer, "notes")};
    // No value means the dialog was dismissed, which ends the edit without a message; a form whose
    // name is blank is a different case and gets an error.
    const std::optional<DebtCustomerForm> form = co_await askDebtCustomer(this, texts, initial);
    if (!self || !form)
        co_return;
    if (form->fullName.trimmed().isEmpty()) {
        co_await AppAlertService::showError(this, t("011"));
        co_return;
    }
    const std::optional<Json> current = co_await keptUser();
    const QString uid = debtBookUserId(current);
    if (!self || uid.isEmpty())
        co_return;
    // Stays empty for a new customer, and also for an edited one whose reference is blank, so the
    // service is never given an empty string as a reference.
    std::optional<QString> ref;
    if (customer) {
        const QString reference = DebtBookService::referenceOf(*customer);
        if (!reference.isEmpty())
            ref = reference;
    }
    // Held outside the try because the error dialog has to be awaited, which a catch block cannot
    // do.
    std::exception_ptr refused;
    try {
        co_await service.upsertCustomerLocally(uid, ref, form->fullName, form->phone, form->notes);
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), QString());
        co_return;
    }
    const QString title = t("012");
    const QString message = t("013");
    co_await reloadAfterLocalChange<DebtBookScreen>(this, title, message);
}

// Asks first, then removes the customer from the local book. The record is taken by value because
// the list may replace its rows while the question is open.
QCoro::Task<void> DebtBookScreen::deleteCustomer(Json customer)
{
    LiveGuard self(this);
    const QString name = isolate(UserDisplayName::fromMap(customer, QStringLiteral("-")));
    // Made apart: g++ 12 cannot keep an initializer list inside an awaited expression.
    const QString question = t("015", {{QStringLiteral("name"), name}});
    const bool confirmed =
        co_await askDebtQuestion(this, t("014"), question, t("009"), t("016"));
    if (!self || !confirmed)
        co_return;
    const std::optional<Json> current = co_await keptUser();
    const QString uid = debtBookUserId(current);
    if (!self || uid.isEmpty())
        co_return;
    std::exception_ptr refused;
    try {
        co_await service.deleteCustomerLocally(uid, DebtBookService::referenceOf(customer));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return;
    if (refused) {
        // Nothing was stored (a keyring that does not answer, a full disk): said, never shown as saved.
        co_await showDebtError(this, ErrorValue(refused), QString());
        co_return;
    }
    const QString title = t("017");
    const QString message = t("018");
    co_await reloadAfterLocalChange<DebtBookScreen>(this, title, message);
}

// Waits until the customer's page closes, then rereads the local book without synchronising. If
// the page was not opened, nothing can have changed and nothing is read.
QCoro::Task<void> DebtBookScreen::openCustomer(Json customer)
{
    LiveGuard self(this);
    const bool opened = co_await DebtBookCustomerScreen::openAndWait(DebtBookService::referenceOf(customer));
    // Back from the ledger: its changes show in this book.
    if (self && opened)
        co_await load(false);
}

// ---- drawing ------------------------------------------------------------------------------------

QWidget* DebtBookScreen::statusPills(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Read once per drawing and captured by the label below: a change of language rewords the pill
    // but keeps its connection state until the pills are drawn again.
    const bool online = ConnectivityService::instance().isOnline();
    QWidget* connection = debtPill(QString(), online ? kDebtCalm : kDebtWarning, online ? "wifi"_icon : "wifi-off"_icon, row);
    texts->add(connection, [this, connection, online](const AppLocalizer&) { setDebtPillText(connection, t(online ? "031" : "032")); });
    layout->addWidget(connection);
    QWidget* lastSync = debtPill(QString(), kDebtCalm, "clock"_icon, row);
    lastSync->setObjectName(QStringLiteral("lastSyncPill"));
    // A copy, because the pill's callback may run after `snapshot` has been replaced. A book
    // without this field gives a null value, which dateText() words as the text for no date.
    const Json syncedAt = snapshot.value("syncedAt", Json());
    texts->add(lastSync, [this, lastSync, syncedAt](const AppLocalizer&) {
        setDebtPillText(lastSync, t("033", {{QStringLiteral("date"), dateText(&syncedAt)}}));
    });
    layout->addWidget(lastSync);
    layout->addStretch(1);
    return row;
}

// Words every widget that outlives a redraw. It runs on a language change and at the start of each
// refresh(), so it must work in every state, before a book is loaded too. The button is placed
// again last because its new label may have another width.
void DebtBookScreen::retranslate()
{
    scaffold->setTitle(t("023"));
    setDebtToolTip(backButton, t("058"));
    setDebtToolTip(refreshButton, t("019"));
    syncAction->setToolTipText(t("020"));
    noAccess->setText(t("022"));
    setDebtLoadErrorTexts(unavailableCard, loc(this), loc(this).tr(QStringLiteral("shared.local_data_unavailable")));
    pages->update(t("047"), t("048"));
    customersTitle->setText(t("047"));
    filterPanel->retranslate(loc(this));
    addButton->setLabel(t("021"));
    drawToggles();
    placeAddButton();
}

// The second flag tells that something is in force behind a closed panel. With the search "ali"
// typed and its panel hidden, searchShown is false while that flag is true. For the status toggle
// it means queued changes or no connection.
void DebtBookScreen::drawToggles()
{
    const bool online = ConnectivityService::instance().isOnline();
    setDebtToggleState(searchToggle, searchShown, !filterPanel->search().isEmpty(), t(searchShown ? "051" : "052"));
    setDebtToggleState(filterToggle, filtersShown, filterPanel->filter() != DebtCustomerFilter::all,
                       t(filtersShown ? "053" : "054"));
    setDebtToggleState(statusToggle, statusShown, !pending.empty() || !online, t(statusShown ? "055" : "056"));
}

// Brings the whole screen in line with its members and may be called at any time. Code that
// changes `loading`, `syncing`, the book or a toggle ends by calling it.
void DebtBookScreen::refresh()
{
    retranslate();
    const bool online = ConnectivityService::instance().isOnline();
    backButton->setVisible(OfflineSessionService::isOfflineMode());
    refreshButton->setEnabled(!loading && !syncing);
    syncAction->setState(syncing, online);
    // The order decides: loading hides everything else, a missing permission outranks an
    // unreadable book, and the content shows only when none of the three applies.
    const State state = loading ? Loading : (!allowed() ? NoAccess : (unavailable ? Unavailable : Content));
    states->setCurrentIndex(state);
    addButton->setVisible(state == Content);
    // The other pages leave rows and summary untouched. Both remember the generation they were
    // drawn from, so a book taken meanwhile is noticed at the next showing of the content.
    if (state != Content)
        return;
    filterPanel->setVisible(searchShown || filtersShown);
    filterPanel->setParts(searchShown, filtersShown);
    rebuildCustomers();
    // Drawn again only when what it shows may differ (its texts follow a language change in place).
    const QString query = filterPanel->search().trimmed().toLower();
    if (summaryGeneration == bookGeneration && summaryPending == pending && summaryQuery == query
        && summaryFilter == filterPanel->filter() && summaryOnline == online)
        return;
    // Recorded before drawing so that the next refresh can compare. The query is stored trimmed
    // and in lower case, so going from "ali" to "Ali " draws nothing again.
    summaryGeneration = bookGeneration;
    summaryPending = pending;
    summaryQuery = query;
    summaryFilter = filterPanel->filter();
    summaryOnline = online;
    rebuildSummary();
}

// Draws the status panel anew on each call, then takes the cheapest way to right rows: narrowing
// those in the list, making them through customerRows, or, for a long book whose rows must all be
// made, preparing them in slices beforehand.
void DebtBookScreen::rebuildCustomers()
{
    clearDebtLayout(statusLayout);
    statusBox->setVisible(statusShown);
    if (statusShown) {
        const bool online = ConnectivityService::instance().isOnline();
        auto* card = new PelveraCard(statusBox);
        card->setObjectName(QStringLiteral("statusPanel"));
        card->setPadding(QMargins(16, 14, 16, 14));
        QLabel* message = texts->text(AppTheme::label(QString(), AppTheme::body(), card),
                                      [this, online](const AppLocalizer&) { return t(online ? "024" : "025"); });
        message->setObjectName(QStringLiteral("statusMessage"));
        message->setWordWrap(true);
        card->contentLayout()->addWidget(message);
        card->contentLayout()->addWidget(statusPills(card));
        if (!pending.empty()) {
            QWidget* waiting = debtPill(QString(), kDebtWarning, "sync"_icon, card);
            const QString count = QString::number(pending.size());
            texts->add(waiting, [this, waiting, count](const AppLocalizer&) {
                setDebtPillText(waiting, t("057", {{QStringLiteral("count"), count}}));
            });
            card->contentLayout()->addWidget(waiting, 0, Qt::AlignLeading);
        }
        statusLayout->addWidget(card);
    }

    const QString language = loc(this).isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    // The rows of this very book, queue and language are the list's already: only the search and
    // the filter are applied again (a toggle, a keystroke, the start of a synchronisation).
    if (rowsGeneration == bookGeneration && rowsPending == pending && rowsLanguage == language) {
        // rowsGeneration starts without a value and then equals no generation, so the first call
        // never ends here.
        customers.narrow(filterPanel->search(), filterPanel->filter(), t("040"));
        return;
    }
    // Must be worked out before the three members below are overwritten, since it compares with
    // what the present rows were made from.
    const bool allNew = rowsPending != pending || rowsLanguage != language || customers.list->model()->rowCount() == 0;
    // Queue and language shape a row's badge and wording without any change in the customer's
    // record, so the rows held must be forgotten. A new book alone does not need this.
    if (rowsPending != pending || rowsLanguage != language)
        customerRows.forget();
    rowsGeneration = bookGeneration;
    rowsPending = pending;
    rowsLanguage = language;
    const Json* all = json::find(snapshot, "customers");
    static const Json none = Json::array();
    // Refers to the book's own array without copying it; the place calculation further down relies
    // on that. The static empty array gives the reference something lasting when there are no
    // customers.
    const Json& records = all && all->is_array() ? *all : none;
    // Worded once for all the rows; a date's line once for each date the book holds.
    const QString avatar = t("041");
    const QString noPhone = t("035");
    const QString remaining = t("044");
    const QString changedBadge = t("046");
    // Keyed by the stored date text. A thousand customers sharing 40 dates cost 40 wordings; those
    // without a date share the empty key.
    QHash<QString, QString> lastEntryLines;
    const auto lastEntryLine = [&](const Json& customer) {
        const Json* value = json::find(customer, "lastEntryAt");
        const QString raw = json::qtext(value).value_or(QString());
        auto found = lastEntryLines.constFind(raw);
        if (found == lastEntryLines.constEnd())
            found = lastEntryLines.insert(raw, t("045", {{QStringLiteral("date"), dateText(value)}}));
        return *found;
    };
    const auto rowOf = [&](const Json& customer, const QString& lastEntry) {
        const bool changed = debtCustomerHasPendingChanges(customer, pending);
        return DebtCustomerList::row(customer, DebtCustomerCardTexts{avatar, noPhone, remaining, lastEntry,
                                                                     changed ? changedBadge : QString()});
    };
    // Every row to be made (the first showing, another language or queue) of a long book: made in
    // slices at once, from texts worded here beforehand (the wording reads the screen's language).
    constexpr std::size_t kSlice = 256;
    std::vector<ListRow> made;
    // A book of 256 records is made row by row below, one of 257 in slices. All date lines are
    // worded first, so the slices only read `lines` and never insert into the hash.
    if (allNew && records.size() > kSlice) {
        for (const Json& customer : records)
            if (customer.is_object())
                lastEntryLine(customer);
        // Sized in advance so that each slice writes to its own positions and the vector never
        // moves under another. A record that is not an object leaves a default row in its place.
        made.resize(records.size());
        const QHash<QString, QString>& lines = lastEntryLines;
        runInSlices(records.size(), kSlice, [&](std::size_t from, std::size_t to) {
            for (std::size_t at = from; at < to; ++at) {
                const Json& customer = records[at];
                if (customer.is_object())
                    made[at] = rowOf(customer, lines.value(json::qtext(json::find(customer, "lastEntryAt")).value_or(QString())));
            }
        });
    }
    const Json* first = records.empty() ? nullptr : &records[0];
    QList<ListRow> rows = customerRows.rowsOf(records, DebtBookService::referenceOf, [&](const Json& customer) {
        // `made` is empty unless the rows were prepared above. The subtraction is valid only while
        // the callback receives references to the elements of `records` themselves, not copies.
        // The row is moved out, so each prepared one can be given away once.
        if (!made.empty()) {
            // The records lie one after another in their list: the place of one is its distance from the first.
            const std::size_t at = std::size_t(&customer - first);
            if (at < made.size())
                return std::move(made[at]);
        }
        // The usual way for a short book or a few changed customers: the row is made here, wording
        // its date line if this date has not been met yet.
        return rowOf(customer, lastEntryLine(customer));
    }, *customers.list->model());
    customers.show(std::move(rows), filterPanel->search(), filterPanel->filter(), t("040"));
}

// Looks the record up when the actions are asked for and copies it into both callbacks, which may
// run after the rows have been replaced. A row without a record gets no actions.
QList<RowAction> DebtBookScreen::customerActions(const ListRow& row)
{
    const Json* record = customerRows.recordOf(row.id);
    if (!record)
        return {};
    const Json customer = *record;
    return {{QStringLiteral("editCustomerButton"), t("042"), [this, customer] { ErrorHooks::detach(showCustomerDialog(customer)); }},
            {QStringLiteral("deleteCustomerButton"), t("014"), [this, customer] { ErrorHooks::detach(deleteCustomer(customer)); }}};
}

// Draws the summary page from nothing. The figures describe the whole book as its "summary" states
// them, while the top debtors follow the current search and filter.
void DebtBookScreen::rebuildSummary()
{
    clearDebtLayout(summaryLayout);
    QWidget* page = summaryLayout->parentWidget();
    summaryLayout->addWidget(statusPills(page));
    const Json summary = snapshot.value("summary", Json::object());
    auto* metrics = new DebtWrapRow(220, page);
    // `key` is captured as a bare pointer and read again on each language change, so it must be a
    // string literal. The value is fixed at drawing; only the label is reworded.
    const auto metric = [&](const char* key, const QString& value, const QColor& color, const QString& icon) {
        QWidget* card = debtMetricCard(t(key), value, color, icon, metrics);
        texts->add(card, [this, card, key](const AppLocalizer&) { setDebtMetricLabel(card, t(key)); });
        metrics->add(card);
    };
    metric("026", QString::number(json::toInt(json::find(summary, "customersCount")).value_or(0)), AppTheme::primaryTeal,
           "groups"_icon);
    metric("027", QString::number(json::toInt(json::find(summary, "openCustomersCount")).value_or(0)), kDebtWarning,
           "warning"_icon);
    metric("028", CurrencyFormatter::ils(amountOf(summary, "totalDebt")), AppTheme::danger, "chevron-up"_icon);
    metric("029", CurrencyFormatter::ils(amountOf(summary, "totalPaid")), AppTheme::success, "download-done"_icon);
    metric("030", QString::number(pending.size()), pending.empty() ? kDebtCalm : kDebtWarning, "sync"_icon);
    summaryLayout->addWidget(metrics);

    const QString query = filterPanel->search().trimmed().toLower();
    const DebtCustomerFilter filter = filterPanel->filter();
    const Json* all = json::find(snapshot, "customers");
    // Tests customers one by one against the query and filter, so at most three records are copied
    // and the full filtered list is not built.
    const Json top = all ? topDebtorsOf(*all, [&](const Json& customer) { return debtCustomerShown(customer, query, filter); })
                         : Json::array();
    if (!top.empty()) {
        QLabel* heading = texts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), page),
                                      [this](const AppLocalizer&) { return t("034"); });
        heading->setObjectName(QStringLiteral("topDebtorsTitle"));
        summaryLayout->addWidget(heading);
        auto* row = new DebtWrapRow(260, page);
        for (const Json& customer : top) {
            // Kept as a function so that the card can be worded again in another language. It
            // captures only the screen and can be copied into the callback; the two empty texts
            // leave out the last entry's line and the badge.
            const auto cardTexts = [this] { return DebtCustomerCardTexts{t("041"), t("035"), t("044"), QString(), QString()}; };
            QWidget* card = debtCustomerCard(customer, cardTexts(), nullptr,
                                             [this, customer] { ErrorHooks::detach(openCustomer(customer)); }, row);
            texts->add(card, [card, customer, cardTexts](const AppLocalizer&) { setDebtCustomerCardTexts(card, customer, cardTexts()); });
            card->setObjectName(QStringLiteral("topDebtorCard"));
            row->add(card);
        }
        summaryLayout->addWidget(row);
    }
    summaryLayout->addStretch(1);
}

} // namespace pelvora
