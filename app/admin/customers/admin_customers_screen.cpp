/*
 * Shows the paged list of customers with search, sorting, an optional financial summary and
 * actions on single customers. User actions change a few members, such as the page, search text or
 * sort mode, and then call loadCustomers, which reads the permissions, fetches one page and stores
 * the answer. The face method turns the loading, error and access members into one of four states,
 * and rebuild replaces the whole page to match. Loads may overlap, so each takes a number and only
 * the newest may store an answer. Widgets are replaced on redraw, so whatever must outlast them,
 * such as the typed search, is kept in the screen.
 */
#include "app/admin/customers/admin_customers_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_pagination_footer.h"
#include "app/admin/customers/admin_customer_card.h"
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/customer_forms.h"
#include "app/admin/customers/customer_list_rules.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

// Makes an icon button of one fixed size that belongs to the given parent; the caller connects it
// and puts it in a layout.
QToolButton* barButton(const QString& icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icons().icon(icon, AppTheme::ink));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Only wraps the content in a named card. The centring comes from the callers, through the label's
// alignment or the stretches around the card.
QWidget* centredCard(QWidget* content, const QString& name)
{
    auto* card = new PelveraCard;
    card->setObjectName(name);
    card->contentLayout()->addWidget(content);
    return card;
}

} // namespace

AdminCustomersScreen::AdminCustomersScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminCustomersScreen"));
    root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, &AdminCustomersScreen::refresh);
    // The customer's page is pushed and not awaited: nothing here reloads when it closes.
    connect(this, &AdminCustomersScreen::customerOpened, this, [](const Json& customer, bool users, bool marketing) {
        // Without a navigator the click does nothing. The page is created inside the test, so none
        // is left without an owner.
        if (Navigator* navigator = AppAlertService::navigator())
            navigator->pushPage(new AdminCustomerScreen(customer, users, marketing));
    });
    redraw.now();
    // The first load waits for the next pass of the event loop, so the code that creates the
    // screen can connect to its signals first. With this as context, the timer does nothing if the
    // screen is gone by then.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(loadCustomers(true)); });
}

// The map of arguments is not used, and the widget is returned without a parent for the caller to
// take over.
QWidget* AdminCustomersScreen::create(const QVariantMap&) { return new AdminCustomersScreen; }

QString AdminCustomersScreen::key(const char* number) const
{
    // The number is the last part of the text's key: "045" asks for
    // "screens_admin_customers_screen.045".
    return loc(this).tr(QStringLiteral("screens_admin_customers_screen.") + QLatin1String(number));
}

// The order of the tests matters. Loading hides everything else, and an error takes over the page
// only while access has not been established. Once it has, the list stays and shows the error as a
// card above its rows.
AdminCustomersScreen::Face AdminCustomersScreen::face() const
{
    if (loading)
        return Face::Loading;
    if (errorText && !hasAccess)
        return Face::LoadError;
    return hasAccess ? Face::List : Face::Locked;
}

// Loads one page and redraws. With reset it goes back to page one and drops the old error at once;
// without it, pageValue must already hold the wanted page and an old error stays until the answer
// is in.
QCoro::Task<void> AdminCustomersScreen::loadCustomers(bool reset)
{
    LiveGuard self(this);
    // Marks this load as the newest. If load 4 is waiting when a new sort starts load 5, the
    // answer to 4 finds the numbers unequal and is dropped, and load 5 is left to clear the flags.
    const int sequence = ++loadSequence;
    // The search as the field shows it when the load starts.
    const QString query = searchText.trimmed();
    // With no rows to keep, the loading page takes over. With rows on screen only the thin
    // progress bar appears, so the user can go on reading.
    if (reset) {
        pageValue = 1;
        errorText.reset();
        (customerList.isEmpty() ? loading : refreshing) = true;
    } else {
        refreshing = true;
    }
    // Started from Enter in the search field or a button of the page: drawn after that signal.
    redraw.request();
    std::exception_ptr failure;
    try {
        const std::optional<SessionUser> user = co_await SessionStore::currentUser();
        if (!self)
            co_return;
        const AppPermissions permissions = AppPermissions::fromUser(user);
        // Checked before the request is made, so a user without this permission gets the locked
        // page and no customer data is asked for.
        if (!permissions.canViewCustomers()) {
            hasAccess = false;
            errorText.reset();
            // This path returns before the common end of the method, so it has to clear the flags,
            // redraw and emit loadFinished itself.
            loading = refreshing = false;
            // The user is cached, so this may still be inside the signal that started the load.
            redraw.request();
            emit loadFinished();
            co_return;
        }
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->getAdminCustomers(pageValue, perPage, query, sortMode,
                                                               includeFinancialSummary);
        if (!self)
            co_return;
        customer_list::Page read = customer_list::read(answer);
        // If page 5 was asked for and the answer says the last page is 3, pageValue becomes 3 and
        // a second load fetches it. That load takes its own number, redraws and emits
        // loadFinished, so this one must simply return.
        if (read.lastPage < pageValue) {
            // The list shrank under us: ask again for its last page.
            pageValue = read.lastPage;
            co_await loadCustomers(false);
            co_return;
        }
        if (sequence != loadSequence)
            co_return;
        // The members are replaced together with no await between them, so a redraw cannot see the
        // new rows with the old summary or page numbers.
        hasAccess = true;
        errorText.reset();
        summary = std::move(read.summary);
        customerList = std::move(read.customers);
        pageValue = read.currentPage;
        lastPageValue = read.lastPage;
        manageUsers = permissions.canManageUsers();
        manageMarketingAccounts = permissions.canManageMarketingAccounts();
        loading = refreshing = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested again because a failure skips the check inside the try block. A late error from an
    // older load must not cover the result of a newer one.
    if (!self || sequence != loadSequence)
        co_return;
    if (failure) {
        // Only the error and the flags change here. The rows and the access from the last good
        // load stay, so a failed refresh still shows the list beneath the error card.
        errorText = ErrorValue(failure);
        loading = refreshing = false;
    }
    redraw.now(pageWidget);
    emit loadFinished();
}

void AdminCustomersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The top bar and the grid change their arrangement at fixed widths.
    // Rebuilt after the resize has been handled, never from inside it.
    if (face() == Face::List && ((window()->width() >= 700) != wideBar || (width() >= 760) != twoColumns))
        QTimer::singleShot(0, this, [this] {
            // Several resizes can queue several of these timers. Once a rebuild has stored the new
            // values of both flags, the timers still waiting find no difference and do nothing. A
            // window that grows from 690 to 720, for example, needs one new top bar.
            if (face() == Face::List && ((window()->width() >= 700) != wideBar || (width() >= 760) != twoColumns))
                redraw.request();
        });
}

void AdminCustomersScreen::refresh() { ErrorHooks::detach(loadCustomers(true)); }

// Choosing the mode already in use sends nothing. A new mode starts again from page one, because
// the old page number has no meaning in another order.
void AdminCustomersScreen::changeSortMode(const QString& mode)
{
    if (mode == sortMode)
        return;
    sortMode = mode;
    refresh();
}

void AdminCustomersScreen::submitSearch() { refresh(); }

void AdminCustomersScreen::clearSearch()
{
    // Both copies have to be emptied. The field may not exist, and if it does, rebuild reads its
    // text back into searchText, so an old text left there would return with the next redraw.
    searchText.clear();
    if (searchField)
        searchField->clear();
    refresh();
}

void AdminCustomersScreen::toggleSummary()
{
    // Switching on needs a new request, since the flag is one of its arguments, and the current
    // page is kept. Switching off only hides the card, so a redraw is enough.
    includeFinancialSummary = !includeFinancialSummary;
    if (includeFinancialSummary)
        ErrorHooks::detach(loadCustomers(false));
    else
        redraw.request();
}

void AdminCustomersScreen::goToPage(int page)
{
    // Set before the load because the request sends pageValue. The load must not be a reset, which
    // would put it back to one.
    pageValue = page;
    ErrorHooks::detach(loadCustomers(false));
}

QCoro::Task<void> AdminCustomersScreen::showHelp()
{
    const QString text = key("045");
    const QString title = key("044");
    co_await AppAlertService::showInfo(this, text, title);
}

QCoro::Task<void> AdminCustomersScreen::sendCustomerOtp(Json customer) { return sendCredentials(std::move(customer), false); }

// Shared by both kinds of message: details picks the account details, otherwise a one-time code is
// sent. The customer is taken by value, because the list it came from can be replaced while the
// question is open.
QCoro::Task<void> AdminCustomersScreen::sendCredentials(Json customer, bool details)
{
    LiveGuard self(this);
    const QString id = json::qtext(json::find(customer, "id")).value_or(QString());
    if (id.isEmpty()) {
        const QString message = key("027");
        co_await AppAlertService::showError(this, message);
        co_return;
    }
    // Stops a second question for a customer whose request is already running. The two kinds are
    // looked up separately, so one does not block the other.
    if (running(details).contains(id))
        co_return;
    SendQuestion question{key("013"), key("028"), key("014"), key("015"), true, true};
    if (!details)
        question = {loc(this).text(QStringLiteral("إرسال OTP"), QStringLiteral("Send OTP")), customer_list::otpQuestionText(),
                    key("014"), key("015")};
    const std::optional<QString> channel = co_await askToSend(this, question);
    // No channel means the question was not answered, and nothing is sent. The marker is set only
    // now, after the answer; if two questions for the same customer were open, begin refuses the
    // second.
    if (!self || !channel || !running(details).begin(id))
        co_return;
    const std::shared_ptr<ApiService> client = api;
    // Only the account details go out by the chosen channel. The code request takes none, so there
    // the answer serves as a plain confirmation.
    QCoro::Task<Json> request = details ? client->resendAdminUserAccountDetails(id, *channel) : client->sendAdminUserOtp(id);
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only this customer's marker goes: another request for someone else may still run.
    running(details).end(id);
    if (failure) {
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message);
        co_return;
    }
    const QString given = json::qtext(json::find(reply, "message")).value_or(QString());
    const QString fallback = details ? key("016") : QStringLiteral("تم إرسال رمز التحقق للمستخدم.");
    const QString text = given.isEmpty() ? fallback : given;
    co_await AppAlertService::showSuccess(this, text);
}

QCoro::Task<void> AdminCustomersScreen::resendCustomerCredentials(Json customer)
{
    return sendCredentials(std::move(customer), true);
}

void AdminCustomersScreen::showCreateCustomerDialog()
{
    // Checked here as well as where the button is built, so a call by any other way opens no form
    // without the permission.
    if (!manageUsers)
        return;
    // The form can outlive the list, so its callback holds a guarded pointer and does nothing once
    // the list is gone.
    QPointer<AdminCustomersScreen> list(this);
    auto* page = new CreateCustomerPage(this, [list](QString message) {
        if (list)
            ErrorHooks::detach(list->customerCreated(std::move(message)));
    });
    // The form's result is dropped on purpose, because a created customer is reported through the
    // callback above.
    ErrorHooks::detach(CustomerFormPage::open(page).then([](bool) {}));
}

// Confirms first and reloads afterwards, from page one with the current search and sort. An empty
// message is replaced by the standard text.
QCoro::Task<void> AdminCustomersScreen::customerCreated(QString message)
{
    LiveGuard self(this);
    const QString text = message.isEmpty() ? key("025") : message;
    const QString title = key("003");
    co_await AppAlertService::showSuccess(this, text, title);
    if (!self)
        co_return;
    co_await loadCustomers(true);
}

// Fills two placeholders in the translated text. With 20 rows loaded and a count of 134, {shown}
// becomes 20 and {total} becomes 134.
QString AdminCustomersScreen::countersText() const
{
    return key("043")
        .replace(QStringLiteral("{shown}"), QString::number(customerList.size()))
        .replace(QStringLiteral("{total}"), QString::number(customer_list::customerCount(summary, customerList.size())));
}

void AdminCustomersScreen::rebuild()
{
    // Keep what is typed in the search field across redraws, and the keyboard in it.
    if (searchField) {
        searchText = searchField->text();
        focusSearch = focusSearch || searchField->hasFocus();
    }
    // The old field goes with the page retired next, so the pointer must not be kept. It stays
    // null unless buildSearchPanel makes a new field.
    searchField = nullptr;
    retirePage(pageWidget);
    if (face() == Face::Loading) {
        pageWidget = new PelveraPageLoadingScaffold(this);
        root->addWidget(pageWidget);
        // Returns with focusSearch still set, so a field that had the keyboard before the loading
        // page gets it back when the list is next built.
        return;
    }
    auto* scaffold = new PageScaffold(this);
    scaffold->setTitle(key("017"));
    pageWidget = scaffold;
    switch (face()) {
    case Face::Loading:
        break;
    case Face::LoadError: {
        scaffold->setShellActionsEnabled(false);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        // The error can be read without a test, because this face is chosen only when errorText is
        // set.
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { refresh(); }, holder));
        column->addStretch(1);
        scaffold->setBody(new ResponsiveScaffoldContainer(holder, 620, AppTheme::pagePadding(this, 24), true));
        break;
    }
    case Face::Locked: {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->addStretch(1);
        auto* content = new QWidget;
        auto* inside = new QVBoxLayout(content);
        inside->addWidget(new IconBadge("lock"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 54, 18, content), 0,
                          Qt::AlignHCenter);
        auto* text = AppTheme::label(key("038"), AppTheme::sectionTitle(), content);
        text->setObjectName(QStringLiteral("lockText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        inside->addWidget(text);
        column->addWidget(centredCard(content, QStringLiteral("lockCard")));
        column->addStretch(1);
        scaffold->setBody(new ResponsiveScaffoldContainer(holder, 620, AppTheme::pagePadding(this, 24), true));
        break;
    }
    case Face::List: {
        QWidget* bar = scaffold->appBar();
        // The bar needs a box layout, since the buttons are inserted into it by position.
        auto* barRow = qobject_cast<QBoxLayout*>(bar->layout());
        // Remembered for resizeEvent, which compares them with the current widths to tell whether
        // this arrangement still fits.
        wideBar = window()->width() >= 700;
        twoColumns = width() >= 760;
        // Opening the panel also asks for the keyboard. The redraw is requested rather than done
        // at once, because the button being clicked belongs to the page that is to be replaced.
        const auto toggleSearch = [this] {
            showSearch = !showSearch;
            focusSearch = showSearch;
            redraw.request();
        };
        const auto help = [this] { ErrorHooks::detach(showHelp()); };
        QList<QToolButton*> actions;
        if (wideBar) {
            actions.append(barButton("query-stats"_icon, key("049"), QStringLiteral("summaryToggle"), bar));
            connect(actions.last(), &QToolButton::clicked, this, &AdminCustomersScreen::toggleSummary);
            actions.append(barButton("search"_icon,
                                     showSearch ? loc(this).text(QStringLiteral("إخفاء البحث"), QStringLiteral("Hide search")) : key("040"),
                                     QStringLiteral("searchToggle"), bar));
            connect(actions.last(), &QToolButton::clicked, this, toggleSearch);
            if (manageUsers) {
                actions.append(barButton("person-add"_icon, key("022"), QStringLiteral("addUser"), bar));
                connect(actions.last(), &QToolButton::clicked, this, &AdminCustomersScreen::showCreateCustomerDialog);
            }
            actions.append(barButton("info"_icon, key("041"), QStringLiteral("help"), bar));
            connect(actions.last(), &QToolButton::clicked, this, help);
        } else {
            auto* more = barButton("more-vert"_icon, loc(this).text(QStringLiteral("إجراءات العملاء"), QStringLiteral("Customer actions")),
                                   QStringLiteral("actionsMenu"), bar);
            more->setPopupMode(QToolButton::InstantPopup);
            more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            // Belongs to the button and goes with it; setMenu alone would not take ownership.
            auto* menu = new QMenu(more);
            menu->addAction(icons().icon("search"_icon, AppTheme::ink), key("040"), this, toggleSearch);
            menu->addAction(icons().icon("query-stats"_icon, AppTheme::ink), key("049"), this, &AdminCustomersScreen::toggleSummary);
            if (manageUsers)
                menu->addAction(icons().icon("person-add"_icon, AppTheme::ink), key("022"), this,
                                &AdminCustomersScreen::showCreateCustomerDialog)
                    ->setObjectName(QStringLiteral("create"));
            menu->addAction(icons().icon("info"_icon, AppTheme::ink), key("041"), this, help);
            more->setMenu(menu);
            actions.append(more);
        }
        // Each button goes in just before the bar's last item, which stays last. With three items
        // the first lands at index 2, and as the count has then grown to four, the next lands at
        // 3, so the order is kept.
        for (QToolButton* action : actions)
            barRow->insertWidget(barRow->count() - 1, action);
        scaffold->setBody(buildList());
        break;
    }
    }
    root->addWidget(scaffold);
    if (focusSearch && searchField) {
        // Shown now rather than when the layout gets to it, so the new field can take the keyboard.
        focusSearch = false;
        scaffold->show();
        searchField->setFocus();
    }
}

QWidget* AdminCustomersScreen::buildList()
{
    // Parented at once so that the cards built into it find the window's language.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (errorText)
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { refresh(); }, content));
    if (refreshing) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("refreshBar"));
        // A range from 0 to 0 makes Qt show a moving bar without a percentage, as the length of
        // the load is unknown.
        progress->setRange(0, 0);
        progress->setFixedHeight(3);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    auto* header = new QHBoxLayout;
    header->addWidget(new IconBadge("groups"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 44, 14, content));
    header->addWidget(AppTheme::label(key("017"), {24, 800, AppTheme::ink, 0}, content));
    auto* count = AppTheme::label(QString::number(customer_list::customerCount(summary, customerList.size())),
                                  {14, 800, AppTheme::primaryTeal, 0}, content);
    count->setObjectName(QStringLiteral("countPill"));
    header->addWidget(count);
    header->addStretch(1);
    column->addLayout(header);
    // The panel stays open while there is search text, even after the toggle has hidden it, so a
    // filtered list always shows what filters it.
    if (showSearch || !searchText.trimmed().isEmpty())
        column->addWidget(buildSearchPanel(content));
    if (includeFinancialSummary)
        column->addWidget(buildSummary(content));
    if (customerList.isEmpty()) {
        auto* empty = AppTheme::label(key(searchText.trimmed().isEmpty() ? "038" : "001"), AppTheme::sectionTitle(), content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        column->addWidget(centredCard(empty, QStringLiteral("emptyCard")));
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(12);
        const int columns = twoColumns ? 2 : 1;
        // Two columns share the width equally, whatever their cards would like.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < customerList.size(); ++i) {
            // The handlers below keep this copy, so a card still acts on its own customer if the
            // list is replaced before they run.
            const Json customer = customerList[i];
            std::function<void()> resend;
            std::function<void()> sendOtp;
            // Without the right to manage users both functions stay empty, and the card is given
            // no action to call.
            if (manageUsers) {
                resend = [this, customer] { ErrorHooks::detach(resendCustomerCredentials(customer)); };
                sendOtp = [this, customer] { ErrorHooks::detach(sendCustomerOtp(customer)); };
            }
            // Cards run across and then down: with two columns, index 3 falls in row 1, column 1.
            grid->addWidget(new AdminCustomerCard(
                                customer, [this, customer] { emit customerOpened(customer, manageUsers, manageMarketingAccounts); },
                                resend, sendOtp, content),
                            i / columns, i % columns);
        }
        column->addLayout(grid);
        column->addWidget(new AdminPaginationFooter(pageValue, lastPageValue, [this](int page) { goToPage(page); }, content));
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new ResponsiveScaffoldContainer(content, 1200, AppTheme::pagePadding(this, 24), true);
    // Wrapped names and chips need the height they take at the pane's width: the scroll area asks for
    // it only of a body that says its height depends on its width.
    QSizePolicy policy = body->sizePolicy();
    policy.setHeightForWidth(true);
    body->setSizePolicy(policy);
    scroll->setWidget(body);
    return scroll;
}

// Builds the field, the sort chips and the counts, and sets searchField, which rebuild and
// clearSearch rely on. The typed text comes from searchText, so it survives the change of widgets.
QWidget* AdminCustomersScreen::buildSearchPanel(QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("searchPanel"));
    // The card's column sets no gap of its own: the sort chips would sit on the field's border.
    card->contentLayout()->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    searchField = new QLineEdit(card);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setPlaceholderText(key("023"));
    // Filled before textChanged is connected, so restoring the text does not run the handler
    // below.
    searchField->setText(searchText);
    connect(searchField, &QLineEdit::returnPressed, this, &AdminCustomersScreen::submitSearch);
    row->addWidget(searchField, 1);
    // Made before the textChanged connection because it is that connection's context: the handler
    // uses this button and ends with it.
    auto* clear = barButton("close"_icon, key("039"), QStringLiteral("clearSearch"), card);
    clear->setVisible(!searchText.trimmed().isEmpty());
    connect(clear, &QToolButton::clicked, this, &AdminCustomersScreen::clearSearch);
    row->addWidget(clear);
    // Every request sends what the field shows, so the text is taken as it is typed; typing itself
    // sends nothing and only shows or hides the clear button.
    connect(searchField, &QLineEdit::textChanged, clear, [this, clear](const QString& text) {
        searchText = text;
        clear->setVisible(!text.trimmed().isEmpty());
    });
    auto* run = barButton("search"_icon, key("057"), QStringLiteral("runSearch"), card);
    // Disabled only while a refresh runs. Enter in the field still starts a load then, and the
    // load number decides which answer counts.
    run->setEnabled(!refreshing);
    connect(run, &QToolButton::clicked, this, &AdminCustomersScreen::submitSearch);
    row->addWidget(run);
    card->contentLayout()->addLayout(row);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const AppLocalizer texts = loc(this);
    const std::pair<QString, QString> sorts[] = {
        {QStringLiteral("newest"), texts.text(QStringLiteral("الأحدث"), QStringLiteral("Newest"))},
        {QStringLiteral("profit_desc"), texts.text(QStringLiteral("الأكثر ربحًا"), QStringLiteral("Most profitable"))}};
    for (const auto& [mode, label] : sorts) {
        auto* chip = new PelveraButton(label, card);
        chip->setObjectName(QStringLiteral("sort.") + mode);
        chip->setCheckable(true);
        // The look follows sortMode when the chip is built, so it changes with the redraw that the
        // new load requests.
        chip->setChecked(mode == sortMode);
        chip->setOutlined(mode != sortMode);
        // Copies the mode into the handler, because the loop's name refers to an array that is
        // gone when the method returns.
        chip->setOnPressed([this, mode = mode] { changeSortMode(mode); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    card->contentLayout()->addLayout(chips);
    auto* line = new QHBoxLayout;
    auto* counters = AppTheme::label(countersText(), {13, 500, AppTheme::mutedText, 0}, card);
    counters->setObjectName(QStringLiteral("counters"));
    counters->setWordWrap(true);
    line->addWidget(counters, 1);
    // The same switch as the top bar's summary button, at hand beside the counts it details.
    auto* quickSummary = new QToolButton(card);
    quickSummary->setObjectName(QStringLiteral("quickSummary"));
    quickSummary->setText(key("049"));
    quickSummary->setIcon(icons().icon(includeFinancialSummary ? "chevron-up"_icon : "query-stats"_icon, AppTheme::primaryTeal));
    quickSummary->setIconSize(QSize(18, 18));
    quickSummary->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    quickSummary->setAutoRaise(true);
    quickSummary->setCursor(Qt::PointingHandCursor);
    quickSummary->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 700; }").arg(AppTheme::primaryTeal.name()));
    connect(quickSummary, &QToolButton::clicked, this, &AdminCustomersScreen::toggleSummary);
    line->addWidget(quickSummary);
    card->contentLayout()->addLayout(line);
    return card;
}

// Draws from the summary held at the moment. Right after switching on, that is the one from the
// last load, until the new answer brings the requested figures.
QWidget* AdminCustomersScreen::buildSummary(QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("summaryCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    column->addWidget(AppTheme::label(key("021"), AppTheme::sectionTitle(), card));
    auto* note = AppTheme::label(key("050"), {13, 500, AppTheme::mutedText, 1.4}, card);
    note->setWordWrap(true);
    column->addWidget(note);
    const qint64 total = customer_list::customerCount(summary, customerList.size());
    // A missing or unreadable number is kept apart as an empty optional here and shown as 0 in its
    // tile.
    const std::optional<double> debtors = json::toDouble(json::find(summary, "printingDebtUsersCount"));
    // One row for each tile keeps its label, value, colour and object name together, so a new
    // figure needs only a new row.
    const struct {
        QString label;
        QString value;
        QColor color;
        const char* name;
    } tiles[] = {
        {key("051"), QString::number(total), AppTheme::primaryTeal, "totalCustomers"},
        {key("052"), CurrencyFormatter::formatAmount(customer_list::summaryAmount(summary, "totalBalances")), AppTheme::success,
         "totalBalances"},
        {key("053"), CurrencyFormatter::formatAmount(customer_list::summaryAmount(summary, "totalPrintingDebt")), AppTheme::amber,
         "totalPrintingDebt"},
        {QStringLiteral("أرباح التطبيق"), CurrencyFormatter::formatAmount(customer_list::summaryAmount(summary, "totalAdminProfits")),
         AppTheme::primaryTeal, "totalAdminProfits"},
        {key("054"), QString::number(static_cast<qint64>(debtors.value_or(0))), AppTheme::danger, "printingDebtUsers"},
    };
    // The tiles go on to another line when the pane is too narrow for all five.
    auto* tilesBox = new QWidget(card);
    tilesBox->setObjectName(QStringLiteral("summaryTiles"));
    auto* row = new FlowLayout(tilesBox, 6, 6);
    for (const auto& tile : tiles) {
        auto* box = new QWidget(tilesBox);
        // A common width lines the tiles up when they wrap. Five of them need 850 before any gaps,
        // so a narrower card breaks them into rows.
        box->setFixedWidth(170);
        auto* inside = new QVBoxLayout(box);
        inside->addWidget(AppTheme::label(tile.label, {12, 600, AppTheme::mutedText, 0}, box));
        auto* value = AppTheme::label(tile.value, {18, 800, tile.color, 0}, box);
        value->setObjectName(QLatin1String(tile.name));
        inside->addWidget(value);
        row->addWidget(box);
    }
    column->addWidget(tilesBox);
    column->addWidget(AppTheme::label(countersText(), {13, 500, AppTheme::mutedText, 0}, card));
    return card;
}

} // namespace pelvora
