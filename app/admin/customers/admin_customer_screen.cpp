/*
 * Runs the page of a single customer: it loads the data, draws the tabs and carries out the
 * administrator's actions on the account. State lives in members such as customerValue,
 * editorValues, transactionList, loading and busy, and rebuild() makes the whole widget tree anew
 * from them, so a change of state has to be followed by a redraw. An action confirms or asks
 * first, sends its request through runAction, and then reloads or clears busy itself. The methods
 * that wait are coroutines and test a LiveGuard after each wait before they touch the screen
 * again, as it may have been closed meanwhile.
 */
#include "app/admin/customers/admin_customer_screen.h"

#include "app/admin/components/admin_pagination_footer.h"
#include "app/admin/components/admin_section_header.h"
#include "app/admin/customers/balance_adjustment_rules.h"
#include "app/admin/customers/customer_forms.h"
#include "app/admin/customers/customer_list_rules.h"
#include "app/api/api_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/spinner.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

namespace pelvora {

namespace {

using customer_page::isTrue;

// Answers of the three requests that only administrators who manage users send.
struct UserExtras {
    // Empty objects by default, so looking up "devices" or "verificationRequest" simply finds
    // nothing when those requests were not sent.
    Json devices = Json::object();
    Json verification = Json::object();
    QMap<QString, QString> headers;
};

// A missing value, one that is no text for json::qtext, and an empty text all give "-". The text
// is not trimmed.
QString valueOrDash(const Json& map, std::string_view name)
{
    const std::optional<QString> value = json::qtext(json::find(map, name));
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}

} // namespace

// Each tab is wrapped here, and rebuild() counts on it: it finds the scroll position by casting
// the current tab to QScrollArea. A tab added without this wrapper would lose its place on a
// redraw.
QWidget* AdminCustomerScreen::scrolled(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(new ResponsiveScaffoldContainer(content, 1200, QMargins(16, 16, 16, 28)));
    return area;
}

AdminCustomerScreen::AdminCustomerScreen(Json customer, bool canManageUsers, bool canManageMarketingAccounts,
                                         QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>()), manageUsers(canManageUsers),
      manageMarketingAccounts(canManageMarketingAccounts), customerValue(std::move(customer))
{
    useReadingOrderFocus(this);
    setObjectName(QStringLiteral("adminCustomerScreen"));
    root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The management tab reads editorValues while it is drawn, so they are filled before the first
    // redraw.
    syncFields();
    redraw.now();
    // The load starts from the event loop, once the constructor has returned, which gives the
    // creator time to connect to loadFinished.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(loadCustomer(true)); });
}

QString AdminCustomerScreen::key(const char* number) const
{
    return loc(this).tr(QStringLiteral("screens_admin_customer_screen.") + QLatin1String(number));
}

// The dash is used only when there is no username at all; an empty username is passed on as it is.
QString AdminCustomerScreen::customerDisplayName() const
{
    const std::optional<QString> username = json::qtext(json::find(customerValue, "username"));
    return UserDisplayName::fromMap(customerValue, username ? *username : QStringLiteral("-"));
}

// For callers that cannot wait: the load runs detached and announces its end through loadFinished.
void AdminCustomerScreen::reload(bool full) { ErrorHooks::detach(loadCustomer(full)); }

void AdminCustomerScreen::toggleTransactionFilter()
{
    showTransactionFilter = !showTransactionFilter;
    redraw.request();
}

// A light reload sets busy rather than loading, so the page stays in place and the transactions
// tab shows a spinner. The load also goes back to page 1, as the old page number means nothing in
// the newly filtered list.
void AdminCustomerScreen::setLocationFilter(AdminTransactionAuditFilter filter)
{
    locationFilterValue = filter;
    reload(false);
}

// Pages count from 1 and are forced into range: with three pages, 0 becomes 1 and 5 becomes 3.
// std::clamp needs a lower bound that is not above the upper one, so pageCount has to give at
// least 1 for an empty list too.
void AdminCustomerScreen::setTransactionsPage(int page)
{
    transactionsPageValue = std::clamp(page, 1, transaction_audit::pageCount(qsizetype(transactionList.size())));
    redraw.request();
}

// Busy is checked before the list, so the spinner replaces old entries during a light reload and
// during any action started through runAction. The empty notice therefore appears only when
// nothing is running.
QWidget* AdminCustomerScreen::buildTransactionsTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QComboBox* filter = nullptr;
    if (showTransactionFilter) {
        filter = new QComboBox;
        filter->setObjectName(QStringLiteral("locationFilter"));
        const std::pair<AdminTransactionAuditFilter, const char*> choices[] = {
            {AdminTransactionAuditFilter::all, "024"},
            {AdminTransactionAuditFilter::nearBranch, "025"},
            {AdminTransactionAuditFilter::outsideBranches, "026"}};
        // Each entry carries its enum value as item data, which the handler below casts back, so
        // the order of the choices is free to change.
        for (const auto& [value, label] : choices) {
            filter->addItem(key(label), int(value));
            if (value == locationFilterValue)
                filter->setCurrentIndex(filter->count() - 1);
        }
        // activated answers to the user only, so preselecting the current filter does not start a
        // reload.
        connect(filter, &QComboBox::activated, this, [this, filter](int index) {
            setLocationFilter(static_cast<AdminTransactionAuditFilter>(filter->itemData(index).toInt()));
        });
    }
    column->addWidget(new AdminSectionHeader(key("023"), key("076"), "clock"_icon, filter));
    if (busy) {
        auto* spinner = new PelveraSpinner(28, 3);
        spinner->setObjectName(QStringLiteral("transactionsSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (transactionList.empty()) {
        QLabel* empty = AppTheme::label(key("027"), AppTheme::mutedLabel());
        empty->setObjectName(QStringLiteral("noTransactions"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        // Only the cards of the page shown are built.
        const std::size_t first = std::size_t(transactionsPageValue - 1) * transaction_audit::perPage;
        for (std::size_t i = first; i < transactionList.size() && i < first + transaction_audit::perPage; ++i)
            column->addWidget(new AdminTransactionAuditCard(transactionList[i], this));
        column->addWidget(new AdminPaginationFooter(transactionsPageValue,
                                                    transaction_audit::pageCount(qsizetype(transactionList.size())),
                                                    [this](int page) { setTransactionsPage(page); }));
    }
    column->addStretch(1);
    return tab;
}

// Fetches what the tabs show and swaps it in as a whole. The members keep their old values until
// every request has been awaited, and a failure leaves them as they were.
QCoro::Task<void> AdminCustomerScreen::loadCustomer(bool full)
{
    LiveGuard self(this);
    (full ? loading : busy) = true;
    redraw.request();
    const std::optional<QString> idText = json::qtext(json::find(customerValue, "id"));
    const QString id = idText.value_or(QString());
    // The requests may still run after the screen is gone, so the coroutine holds its own share of
    // the service.
    const std::shared_ptr<ApiService> client = api;
    const bool withUserExtras = manageUsers;
    // C++ does not allow co_await inside a catch block. Failures are kept here and reported after
    // all the waits.
    std::exception_ptr failure;
    Json answer;
    UserExtras extras;
    // All requests start before the first is awaited, so they run side by side; every one is
    // awaited even after a failure, and nothing is applied unless all of them succeed.
    QCoro::Task<Json> transactionsCall = client->getAdminCustomerTransactions(id, transaction_audit::filterValue(locationFilterValue));
    // Optional, because these three tasks exist only for administrators who manage users.
    std::optional<QCoro::Task<Json>> devicesCall;
    std::optional<QCoro::Task<Json>> verificationCall;
    std::optional<QCoro::Task<HttpHeaders>> headersCall;
    if (withUserExtras) {
        devicesCall.emplace(client->getAdminUserDevices(id));
        verificationCall.emplace(client->getAdminUserVerification(id));
        headersCall.emplace(client->authenticatedHeaders());
    }
    try {
        answer = co_await std::move(transactionsCall);
    } catch (...) {
        failure = std::current_exception();
    }
    if (withUserExtras) {
        try {
            extras.devices = co_await std::move(*devicesCall);
        } catch (...) {
            // The first failure is the one reported; later ones are dropped so that they do not
            // hide it.
            if (!failure)
                failure = std::current_exception();
        }
        try {
            extras.verification = co_await std::move(*verificationCall);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        try {
            const HttpHeaders sent = co_await std::move(*headersCall);
            for (const HttpHeaders::Entry& entry : sent.entries())
                extras.headers.insert(entry.first, entry.second);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Up to this point the waits have used local variables only, which is why one test of the
    // guard is enough before the members are touched.
    if (!self)
        co_return;
    // The flags are cleared and loadFinished is sent before the alert, so a listener does not have
    // to wait until the message is closed.
    if (failure) {
        loading = busy = false;
        redraw.request();
        emit loadFinished();
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message);
        co_return;
    }
    // An answer without a customer object keeps the customer already shown.
    if (const Json* customer = json::find(answer, "customer"); customer && customer->is_object())
        customerValue = *customer;
    const Json* list = json::find(answer, "transactions");
    // A missing or malformed list becomes an empty array, which the transactions tab shows as its
    // empty notice.
    transactionList = list && list->is_array() ? *list : Json::array();
    const Json* devices = json::find(extras.devices, "devices");
    deviceList = withUserExtras && devices && devices->is_array() ? *devices : Json::array();
    const Json* request = json::find(extras.verification, "verificationRequest");
    // Cleared first, so that a request from an earlier load does not linger when the new answer
    // has none.
    verification.reset();
    if (withUserExtras && request && request->is_object())
        verification = *request;
    headers = withUserExtras ? extras.headers : QMap<QString, QString>();
    transactionsPageValue = 1;
    // Needs the new customerValue, so it comes after the assignment above and before the redraw
    // that reads the editor values.
    syncFields();
    // Both flags are cleared whichever one this load set. Actions rely on that: runAction leaves
    // busy on after a success, and the load that follows ends it.
    loading = busy = false;
    redraw.now(pageWidget);
    emit loadFinished();
}

// Only collects the entries; confirming and sending are left to submitBalanceAdjustment.
QCoro::Task<void> AdminCustomerScreen::showBalanceAdjustmentDialog(bool adding)
{
    if (!manageUsers || busy)
        co_return;
    LiveGuard self(this);
    const QString username = json::qtext(json::find(customerValue, "username")).value_or(QString());
    auto* form = new BalanceFormPage(adding, username, this);
    // Taken before the form opens, as the shared pointer keeps the entries readable after the form
    // has closed.
    const std::shared_ptr<const BalanceFormPage::Values> entries = form->values();
    const bool yes = co_await CustomerFormPage::open(form);
    if (!self || !yes)
        co_return;
    co_await submitBalanceAdjustment(adding, entries->amount, entries->notes);
}

// Amount and notes are by-value parameters, so the coroutine owns them across its waits. The right
// and the busy flag are tested here once more, since other work may have begun while the form was
// open.
QCoro::Task<void> AdminCustomerScreen::submitBalanceAdjustment(bool adding, QString amountText, QString notes)
{
    if (!manageUsers || busy)
        co_return;
    LiveGuard self(this);
    const double amount = balance_adjustment::sentAmount(amountText);
    const QString trimmedNotes = notes.trimmed();
    const std::optional<MoneyRequestConfirmation> confirmed = co_await confirmAction();
    if (!self || !confirmed)
        co_return;
    const MoneyRequestConfirmation confirmation = *confirmed;
    const QString id = customer_page::textOf(customerValue, "id");
    // The flag chooses the service call, while id, amount, notes and confirmation are the same for
    // adding and deducting.
    QCoro::Task<Json> request = adding ? api->addAdminUserBalance(id, amount, trimmedNotes, confirmation)
                                       : api->deductAdminUserBalance(id, amount, trimmedNotes, confirmation);
    const std::optional<Json> reply = co_await runAction(std::move(request), {});
    if (!self || !reply)
        co_return;
    // Brings the new balance and transactions, and clears the busy flag that runAction left on.
    co_await loadCustomer(true);
    if (!self)
        co_return;
    // The service's own message wins; the built-in text is used only when there is none.
    const QString given = customer_page::textOf(*reply, "message");
    const QString text = !given.isEmpty() ? given : balance_adjustment::fallbackSuccessText(adding);
    co_await AppAlertService::showSuccess(this, text);
}

// Gives the confirmation a request has to carry, or nothing when the user does not approve, the
// screen is gone, or another action has become busy while the dialog was open. Callers treat all
// of these alike and send nothing.
QCoro::Task<std::optional<MoneyRequestConfirmation>> AdminCustomerScreen::confirmAction()
{
    LiveGuard self(this);
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    const TransferSecurityResult approval = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !approval.approved || busy)
        co_return std::nullopt;
    co_return MoneyRequestConfirmation{approval.otpCode, approval.pin, approval.method};
}

// For requests that answer with the changed account. It takes that account over and clears busy,
// so the caller needs no reload, only syncFields and a redraw.
QCoro::Task<std::optional<Json>> AdminCustomerScreen::takeAccount(QCoro::Task<Json> request)
{
    LiveGuard self(this);
    ActionFailure failure;
    // With this set, runAction turns an answer without a "user" object into a failure, so the
    // field read below is present.
    failure.needsUser = true;
    std::optional<Json> reply = co_await runAction(std::move(request), failure);
    if (!self || !reply)
        co_return std::nullopt;
    customerValue = (*reply)["user"];
    busy = false;
    co_return reply;
}

// Common path of the actions that change something: marks the page busy, waits, and gives the
// reply or, after showing the error, nothing. On success busy stays on, so the caller must either
// load the customer again or clear it itself.
QCoro::Task<std::optional<Json>> AdminCustomerScreen::runAction(QCoro::Task<Json> request, ActionFailure failure)
{
    LiveGuard self(this);
    busy = true;
    redraw.request();
    std::exception_ptr error;
    Json reply;
    try {
        reply = co_await std::move(request);
        const Json* user = json::find(reply, "user");
        // Thrown inside the try on purpose, so an incomplete answer is reported in the same way as
        // a failed request.
        if (failure.needsUser && (!user || !user->is_object()))
            throw std::runtime_error("the answer carries no account");
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    // Busy is deliberately still true here; it covers the gap until the caller's reload has
    // finished.
    if (!error)
        co_return reply;
    // A failure has nothing to follow it, so the page is released before the alert opens and can
    // be used again behind it.
    busy = false;
    redraw.request();
    if (!failure.quiet) {
        AppAlertService::ErrorOptions options;
        options.title = failure.title;
        const QString message = ErrorMessageService::sanitize(error);
        co_await AppAlertService::showError(this, message, options);
    }
    co_return std::nullopt;
}

// Form, check of the entries, confirmation, request, reload and message follow one another, and
// each step may end the action. The entries are checked before the confirmation, so the user is
// not asked to approve a card that cannot be sent.
QCoro::Task<void> AdminCustomerScreen::createPrepaidCardForUser()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    auto* form = new PrepaidCardFormPage(customerDisplayName(), this);
    const std::shared_ptr<const PrepaidCardFormPage::Values> entries = form->values();
    const bool yes = co_await CustomerFormPage::open(form);
    if (!self || !yes)
        co_return;
    AppLocalizer texts = loc(this);
    // No value means that the entries do not form a valid card; the action then ends with a
    // message and no request.
    const std::optional<customer_page::PrepaidCardEntry> card =
        customer_page::readPrepaidCard(entries->name, entries->amount, entries->pin, entries->validityYears);
    if (!card) {
        AppAlertService::ErrorOptions options;
        options.title = texts.text(QStringLiteral("بيانات غير صالحة"), QStringLiteral("Invalid data"));
        options.reportVisibleError = false;
        const QString message = texts.text(QStringLiteral("أدخل اسم البطاقة والمبلغ ورمزًا مكوّنًا من 3 أرقام."),
                                           QStringLiteral("Enter card name, amount and a 3-digit PIN."));
        co_await AppAlertService::showError(this, message, options);
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmed = co_await confirmAction();
    if (!self || !confirmed)
        co_return;
    const MoneyRequestConfirmation confirmation = *confirmed;
    const QString id = customer_page::textOf(customerValue, "id");
    QCoro::Task<Json> request =
        api->adminCreatePrepaidMultipayCardForUser(id, card->label, card->amount, card->pin, card->validityYears, confirmation);
    ActionFailure failure;
    failure.title = texts.text(QStringLiteral("تعذر إنشاء البطاقة"), QStringLiteral("Card creation failed"));
    const std::optional<Json> reply = co_await runAction(std::move(request), failure);
    if (!self || !reply)
        co_return;
    // As with a balance change, this reload also ends the busy state left by runAction.
    co_await loadCustomer(true);
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    const QString given = customer_page::textOf(*reply, "message");
    const QString text = given.isEmpty() ? texts.text(QStringLiteral("تم إنشاء بطاقة الدفع المسبق للمستخدم بنجاح."),
                                                      QStringLiteral("Prepaid card created for user successfully."))
                                         : given;
    const QString title = texts.text(QStringLiteral("تم إنشاء البطاقة"), QStringLiteral("Card created"));
    co_await AppAlertService::showSuccess(this, text, title);
}

// Needs a yes from the question but not the confirmation used for balances and cards. The text in
// the answer is not used, only whether there is one.
QCoro::Task<void> AdminCustomerScreen::sendOtpToUser()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const QString title = texts.text(QStringLiteral("إرسال OTP"), QStringLiteral("Send OTP"));
    SendQuestion question{title, customer_list::otpQuestionText(), key("002"), key("003")};
    const std::optional<QString> yes = co_await askToSend(this, question);
    // Another action may have started while the question was open, so busy is tested a second
    // time.
    if (!self || !yes || busy)
        co_return;
    QCoro::Task<Json> request = api->sendAdminUserOtp(customer_page::textOf(customerValue, "id"));
    ActionFailure failure;
    failure.title = title;
    const std::optional<Json> reply = co_await runAction(std::move(request), failure);
    if (!self || !reply)
        co_return;
    // No reload follows here, so the flag that runAction left on is cleared by hand.
    busy = false;
    redraw.now(pageWidget);
    const QString given = customer_page::textOf(*reply, "message");
    const QString text = given.isEmpty() ? texts.text(QStringLiteral("تم إرسال رمز التحقق للمستخدم."), QStringLiteral("OTP sent to user.")) : given;
    co_await AppAlertService::showSuccess(this, text, title);
}

QCoro::Task<void> AdminCustomerScreen::resendAccountDetails()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    // Unlike the OTP question, this one returns a text that matters: the channel chosen, which
    // goes into the request.
    SendQuestion question{key("001"), key("066"), key("002"), key("003"), true};
    const std::optional<QString> channel = co_await askToSend(this, question);
    if (!self || !channel || busy)
        co_return;
    QCoro::Task<Json> request = api->resendAdminUserAccountDetails(customer_page::textOf(customerValue, "id"), *channel);
    ActionFailure failure;
    failure.title = key("005");
    const std::optional<Json> reply = co_await runAction(std::move(request), failure);
    if (!self || !reply)
        co_return;
    // Released before the message, so the page is usable while it is open; the reload comes only
    // after it has been closed.
    busy = false;
    redraw.now(pageWidget);
    const QString given = customer_page::textOf(*reply, "message");
    const QString text = given.isEmpty() ? key("067") : given;
    const QString title = key("004");
    co_await AppAlertService::showSuccess(this, text, title);
    if (!self)
        co_return;
    co_await loadCustomer(true);
}

void AdminCustomerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The profile card and the verification values change their arrangement at fixed widths;
    // rebuilt after the resize.
    if (!loading && widthBand() != builtBand)
        QTimer::singleShot(0, this, [this] {
            if (!loading && widthBand() != builtBand)
                redraw.request();
        });
}

int AdminCustomerScreen::widthBand() const
{
    // Each threshold sets its own bit, so any crossing changes the number: a width of 600 gives 2,
    // 700 gives 3 and 1100 gives 7. The 640 here has to stay equal to the one that sets wideHero
    // in rebuild().
    return (width() >= 640 ? 1 : 0) + (width() >= 590 ? 2 : 0) + (width() >= 1070 ? 4 : 0);
}

// Replaces the whole page with one drawn from the current state. What the user would miss, namely
// the tab, its scroll position, the focus and the cursor, is read from the old page first and
// given to the new one at the end.
void AdminCustomerScreen::rebuild()
{
    const int shownTab = tabWidget ? tabWidget->currentIndex() : 0;
    const auto* shownArea = tabWidget ? qobject_cast<QScrollArea*>(tabWidget->currentWidget()) : nullptr;
    const int scrolledTo = shownArea ? shownArea->verticalScrollBar()->value() : 0;
    // The new page takes the keyboard where it was, with its cursor, and the tab's scroll: a change
    // of language draws the page anew under the user's typing.
    QString focusedName;
    int cursorAt = -1;
    // Focus is noted only when it lies inside the old page, so a redraw does not pull the keyboard
    // away from another part of the window.
    if (QWidget* focused = window()->focusWidget(); focused && pageWidget && pageWidget->isAncestorOf(focused)) {
        focusedName = focused->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focused))
            cursorAt = line->cursorPosition();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(focused))
            cursorAt = text->textCursor().position();
    }
    retirePage(pageWidget);
    // Stays null while the loading view is up, so the rebuild after a full load starts on the
    // first tab, unscrolled.
    tabWidget = nullptr;
    wideHero = width() >= 640;
    // Remembered for resizeEvent, which asks for a new page only when the width has left this
    // band.
    builtBand = widthBand();
    if (loading) {
        auto* page = new PelveraPageLoadingScaffold(this);
        pageWidget = page;
        root->addWidget(page);
        return;
    }
    auto* page = new PageScaffold(this);
    page->setObjectName(QStringLiteral("customerPage"));
    page->setTitle(customerDisplayName());
    pageWidget = page;
    auto* filterToggle = new QToolButton;
    filterToggle->setObjectName(QStringLiteral("filterToggle"));
    filterToggle->setIcon(icons().icon(showTransactionFilter ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
    filterToggle->setIconSize(QSize(22, 22));
    filterToggle->setAutoRaise(true);
    filterToggle->setToolTip(key(showTransactionFilter ? "073" : "074"));
    connect(filterToggle, &QToolButton::clicked, this, &AdminCustomerScreen::toggleTransactionFilter);
    page->addPageAction(filterToggle);

    tabWidget = new QTabWidget;
    tabWidget->setObjectName(QStringLiteral("customerTabs"));
    tabWidget->setUsesScrollButtons(true);
    tabWidget->addTab(scrolled(buildOverview()), key("007"));
    tabWidget->addTab(scrolled(buildTransactionsTab()), key("008"));
    if (canManageAccountControls())
        // "&" would mark a shortcut letter in a tab label ("Management & Fees").
        tabWidget->addTab(scrolled(buildManagementTab()), key("009").replace(QLatin1Char('&'), QStringLiteral("&&")));
    if (manageUsers) {
        tabWidget->addTab(scrolled(buildPermissionsTab()), key("010"));
        tabWidget->addTab(scrolled(buildDevicesTab()), key("011"));
        tabWidget->addTab(scrolled(buildVerificationTab()), QStringLiteral("توثيق الحساب"));
    }
    // The number of tabs depends on the rights, so an index that no longer exists is ignored and
    // the first tab is shown.
    if (shownTab < tabWidget->count())
        tabWidget->setCurrentIndex(shownTab);
    page->setBody(tabWidget);
    root->addWidget(page);
    // A new scroll area has no range yet, and setValue would be cut to its maximum of 0. With a
    // position of 400, a first range of 0 is passed over and a later one of 650 lets the bar move.
    if (auto* area = qobject_cast<QScrollArea*>(tabWidget->currentWidget()); area && scrolledTo > 0) {
        // Scrolled back once the new tab has been laid out tall enough, and only then.
        QScrollBar* bar = area->verticalScrollBar();
        // The handler must cut its own connection, whose handle exists only once connect has
        // returned; the shared pointer lets it reach that handle later. Without the cut, each
        // later change of height would pull the user back.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scrolledTo, once](int, int maximum) {
            if (maximum < scrolledTo)
                return;
            QObject::disconnect(*once);
            bar->setValue(scrolledTo);
        });
    }
    if (focusedName.isEmpty())
        return;
    // Once the new page is shown (its widgets are shown from the event loop).
    QMetaObject::invokeMethod(
        page,
        [page, focusedName, cursorAt] {
            // The field is found again by its object name alone, so names have to be the same on
            // each build and unique within the page. A field that is no longer there leaves the
            // focus as it is.
            QWidget* again = page->findChild<QWidget*>(focusedName);
            if (!again)
                return;
            again->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(again); line && cursorAt >= 0)
                line->setCursorPosition(cursorAt);
            else if (auto* text = qobject_cast<QPlainTextEdit*>(again); text && cursorAt >= 0) {
                // textCursor() returns a copy, so the moved cursor has to be set back. The
                // position is limited to the text's length because the new text may be shorter: 40
                // in a text of 25 characters becomes 25.
                QTextCursor cursor = text->textCursor();
                cursor.setPosition(std::min(cursorAt, int(text->toPlainText().size())));
                text->setTextCursor(cursor);
            }
        },
        Qt::QueuedConnection);
}

// The quick actions and the balance card are there only for those who manage users; the profile,
// metrics and contact parts are shown to everyone who opens the page.
QWidget* AdminCustomerScreen::buildOverview()
{
    auto* overview = new QWidget;
    auto* column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildProfileHero());
    if (manageUsers) {
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("quickActions"));
        card->setShadowLevel(PelveraShadowLevel::soft);
        card->contentLayout()->setSpacing(10);
        card->contentLayout()->addWidget(AppTheme::label(key("012"), AppTheme::sectionTitle()));
        QLabel* note = AppTheme::label(key("068"), AppTheme::mutedLabel());
        note->setWordWrap(true);
        card->contentLayout()->addWidget(note);
        // In lines that wrap, each button as wide as its caption: side by side they would squeeze
        // one another over the caption at a narrow pane.
        auto* rowBox = new QWidget;
        rowBox->setObjectName(QStringLiteral("quickActionButtons"));
        auto* row = new FlowLayout(rowBox, 10, 10);
        row->setContentsMargins(0, 0, 0, 0);
        const QStringList labels{loc(this).text(QStringLiteral("إنشاء بطاقة دفع مسبق"), QStringLiteral("Create prepaid card")),
                                 key("075"), loc(this).text(QStringLiteral("إرسال OTP"), QStringLiteral("Send OTP"))};
        // Labels, actions and names are read with the same index, so the three lists must keep the
        // same order. Index 1, the account details, is also named by number below for its loading
        // state.
        const std::function<void()> actions[] = {
            [this] { ErrorHooks::detach(createPrepaidCardForUser()); },
            [this] { ErrorHooks::detach(resendAccountDetails()); },
            [this] { ErrorHooks::detach(sendOtpToUser()); },
        };
        const char* names[] = {"createPrepaidCard", "resendDetails", "sendOtp"};
        for (int i = 0; i < labels.size(); ++i) {
            auto* button = new PelveraButton(labels[i]);
            button->setObjectName(QLatin1String(names[i]));
            // Disabled while anything of the page runs; the details button shows it.
            if (!busy)
                button->setOnPressed(actions[i]);
            if (i == 1)
                button->setLoading(busy);
            row->addWidget(button);
        }
        card->contentLayout()->addWidget(rowBox);
        column->addWidget(card);
    }
    column->addWidget(buildMetrics());
    column->addWidget(buildContact());
    if (manageUsers)
        column->addWidget(buildBalanceCard());
    column->addStretch(1);
    return overview;
}

QWidget* AdminCustomerScreen::buildProfileHero()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("profileHero"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, AppTheme::primaryTeal);
    gradient.setColorAt(1, AppTheme::linkTeal);
    card->setGradient(gradient);
    auto* holder = new QWidget;
    // The two layouts have different types, and the conditional needs the cast to arrive at their
    // common base. The stretch given to the texts below works in both directions.
    QBoxLayout* line = wideHero ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : new QVBoxLayout(holder);
    line->setObjectName(QStringLiteral("profileLine"));
    line->setContentsMargins(0, 0, 0, 0);
    auto* avatar = new QLabel(UserDisplayName::initialFromMap(customerValue, QStringLiteral("U")));
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(56, 56);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 28 is half of the fixed size of 56, which makes the square label a circle.
    // Changing one calls for changing the other.
    avatar->setStyleSheet(QStringLiteral("background: white; color: #0F766E; border-radius: 28px; font-weight: 700; font-size: 22px;"));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    TextStyle white = AppTheme::sectionTitle();
    white.color = Qt::white;
    QLabel* name = AppTheme::label(customerDisplayName(), white);
    name->setObjectName(QStringLiteral("profileName"));
    texts->addWidget(name);
    const std::optional<QString> role = json::qtext(json::find(customerValue, "roleLabel"));
    TextStyle soft = AppTheme::body();
    soft.color = Qt::white;
    // A missing or empty role label is replaced by the general text of key "022".
    QLabel* roleLabel = AppTheme::label(role && !role->isEmpty() ? *role : key("022"), soft);
    roleLabel->setObjectName(QStringLiteral("profileRole"));
    texts->addWidget(roleLabel);
    line->addLayout(texts, 1);
    if (isTrue(customerValue, "isVerified")) {
        auto* badge = new QLabel(QStringLiteral("✔"));
        badge->setObjectName(QStringLiteral("verifiedBadge"));
        badge->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
        line->addWidget(badge);
    }
    card->contentLayout()->addWidget(holder);
    return card;
}

QWidget* AdminCustomerScreen::buildMetrics()
{
    auto* holder = new QWidget;
    QBoxLayout* flow = AppTheme::isPhone(this) ? static_cast<QBoxLayout*>(new QVBoxLayout(holder)) : new QHBoxLayout(holder);
    flow->setContentsMargins(0, 0, 0, 0);
    // Adds one card per call to the layout made above, a column on phones and a row elsewhere. The
    // border and the value share the colour, and the value label is named after the card, as in
    // "balanceMetricValue".
    const auto metric = [flow](const QString& name, const QString& label, const QString& value, const QColor& colour) {
        auto* card = new PelveraCard;
        card->setObjectName(name);
        card->setShadowLevel(PelveraShadowLevel::soft);
        card->setBorderColor(colour);
        card->contentLayout()->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
        TextStyle big = AppTheme::pageTitle();
        big.color = colour;
        QLabel* shown = AppTheme::label(value, big);
        shown->setObjectName(name + QStringLiteral("Value"));
        card->contentLayout()->addWidget(shown);
        flow->addWidget(card);
    };
    const double balance = json::toDouble(json::find(customerValue, "balance")).value_or(0);
    metric(QStringLiteral("balanceMetric"), key("013"), CurrencyFormatter::ils(balance), AppTheme::primaryTeal);
    const bool disabled = isTrue(customerValue, "isDisabled");
    metric(QStringLiteral("statusMetric"), key("014"), disabled ? key("015") : key("016"),
           disabled ? AppTheme::danger : AppTheme::success);
    const std::int64_t checks = json::toInt(json::find(customerValue, "cardScanChecksWithoutRedeem")).value_or(0);
    const std::int64_t limit = json::toInt(json::find(customerValue, "effectiveCardScanLimit")).value_or(0);
    // Red follows from the stored block mark and not from comparing the two numbers, so 5 / 5
    // without the mark is still amber.
    const bool blocked = json::hasValue(json::find(customerValue, "cardScanLimitBlockedAt"));
    // A limit of 0, which a missing one also becomes, is written as endless: 3 checks read "3 /
    // ∞", or "3 / 50" with a limit of 50.
    metric(QStringLiteral("scanMetric"), QStringLiteral("فحوصات بدون سحب"),
           QString::number(checks) + QStringLiteral(" / ") + (limit == 0 ? QStringLiteral("∞") : QString::number(limit)),
           blocked ? AppTheme::danger : AppTheme::amber);
    return holder;
}

QWidget* AdminCustomerScreen::buildBalanceCard()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setShadowLevel(PelveraShadowLevel::soft);
    card->contentLayout()->addWidget(AppTheme::label(key("092"), AppTheme::sectionTitle()));
    const double balance = json::toDouble(json::find(customerValue, "balance")).value_or(0);
    QLabel* current = AppTheme::label(
        loc(this).tr(QStringLiteral("screens_admin_customer_screen.093"), {{QStringLiteral("amount"), CurrencyFormatter::ils(balance)}}),
        AppTheme::mutedLabel());
    current->setObjectName(QStringLiteral("balanceLine"));
    card->contentLayout()->addWidget(current);
    auto* row = new QHBoxLayout;
    const std::pair<QString, QString> buttons[] = {
        {QStringLiteral("addBalance"), loc(this).text(QStringLiteral("إضافة رصيد"), QStringLiteral("Add balance"))},
        {QStringLiteral("deductBalance"), loc(this).text(QStringLiteral("سحب رصيد"), QStringLiteral("Deduct balance"))}};
    for (const auto& [name, label] : buttons) {
        auto* button = new PelveraButton(label);
        button->setObjectName(name);
        button->setFixedSize(180, 48);
        // Worked out once from the name, it decides the icon, the look and the direction passed to
        // the dialog. The handler captures this copy, since the array of names ends with the
        // method.
        const bool adding = name == QLatin1String("addBalance");
        button->setButtonIcon(adding ? "add-card"_icon : "remove-circle"_icon);
        button->setDestructive(!adding);
        // While the page is busy the buttons get no handler at all; the redraw after the work
        // builds them with one.
        if (!busy)
            button->setOnPressed([this, adding] { ErrorHooks::detach(showBalanceAdjustmentDialog(adding)); });
        row->addWidget(button);
    }
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    return card;
}

QWidget* AdminCustomerScreen::buildContact()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("contactCard"));
    card->setShadowLevel(PelveraShadowLevel::soft);
    card->contentLayout()->addWidget(AppTheme::label(key("017"), AppTheme::sectionTitle()));
    const bool sideBySide = width() >= 560;
    const std::pair<const char*, std::string_view> rows[] = {
        {"018", "username"}, {"019", "fullName"}, {"020", "whatsapp"}, {"021", "createdAt"}};
    for (const auto& [label, name] : rows) {
        auto* line = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
        line->addWidget(AppTheme::label(key(label), AppTheme::mutedLabel()));
        if (sideBySide)
            line->addStretch(1);
        QLabel* value = AppTheme::label(valueOrDash(customerValue, name), AppTheme::body());
        // A string_view need not end in a zero byte, so its length is passed along. The rows are
        // named after their fields, for example "contact_username".
        value->setObjectName(QStringLiteral("contact_") + QString::fromUtf8(name.data(), qsizetype(name.size())));
        line->addWidget(value);
        card->contentLayout()->addLayout(line);
    }
    return card;
}

} // namespace pelvora
