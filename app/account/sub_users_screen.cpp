/*
 * Shows the user's sub-users as cards and lets those with the right to manage them add and edit
 * sub-users and move balance to or from them. The state sits in plain members: the list, the
 * rights, the record being edited, the permission form and the saving flag. Handlers change it and
 * call refresh(), which writes it to the widgets, while rebuildList() remakes the cards. The three
 * requests are coroutines that replace the whole list with the service's answer, once they know
 * the screen still exists. build() has to run first, as refresh() and rebuildList() use the
 * widgets it makes.
 */
#include "app/account/sub_users_screen.h"

#include "app/auth/app_permissions.h"
#include "app/auth/permission_catalog.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/split_row.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pelvora {

namespace {

// Turns a bare number into a text key of this screen: "066" becomes
// "screens_sub_users_screen.066".
QString key(const char* number) { return QStringLiteral("screens_sub_users_screen.") + QLatin1String(number); }

QString chipKey(const QString& permission)
{
    // Has to cover every name in SubUserForm::chipKeys, because a name without an entry gives an
    // empty key. Built once, on the first call. canTransfer borrows the text that the card's menu
    // uses for to_sub.
    static const QHash<QString, QString> keys{
        {QStringLiteral("canTransfer"), QStringLiteral("screens_quick_transfer_screen.036")},
        {QStringLiteral("canWithdraw"), key("066")},
        {QStringLiteral("canScanCards"), key("067")},
        {QStringLiteral("canRedeemCards"), key("068")},
        {QStringLiteral("canOfflineCardScan"), key("069")},
        {QStringLiteral("canRequestCardPrinting"), key("070")},
        {QStringLiteral("canReviewCards"), key("071")},
        {QStringLiteral("canReadOwnPrivateCardsOnly"), key("132")},
    };
    return keys.value(permission);
}

QLabel* chip(const QString& text, const QColor& color, const char* objectName, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    // The background needs the #AARRGGBB form to keep its 12 percent opacity; the plain
    // color.name() leaves alpha out, which suits the solid text.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; padding: 3px 10px; font-weight: 700; }")
                             .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb), color.name()));
    return label;
}

// Anything but the JSON boolean true, such as 1 or "true", counts as false, the same test that
// SubUserForm applies to its switches.
bool exactlyTrue(const Json& record, const char* name)
{
    const Json* value = json::find(record, name);
    return value && value->is_boolean() && value->get<bool>();
}


} // namespace

SubUsersScreen::SubUsersScreen(QWidget* parent) : AccountPage(parent)
{
    setObjectName(QStringLiteral("subUsersScreen"));
    useReadingOrderFocus(this);
    ownTexts = new LanguageTexts(this);
    build();
    // The texts that depend on the state are set with it, and again on a change of language.
    ownTexts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
}

QWidget* SubUsersScreen::create(const QVariantMap&) { return new SubUsersScreen; }

// 0 is the list; 1 is the editor, which is a tab only while allowManage holds.
int SubUsersScreen::currentTab() const { return tabs->currentIndex(); }

// ---- Requests ----

QCoro::Task<void> SubUsersScreen::load()
{
    // Tested after a wait and before members are used again, because the screen may be closed
    // while a request is under way.
    LiveGuard self(this);
    // C++ allows no co_await inside a catch block, so the exception is carried out of it and
    // reported at the end.
    std::exception_ptr failure;
    try {
        const std::optional<Json> user = co_await auth.currentUser();
        if (!self)
            co_return;
        const AppPermissions permissions = AppPermissions::fromUser(user);
        // The rights are settled before the list is requested, so a user without them causes no
        // such request. Records of an earlier load are dropped too.
        if (!permissions.canViewSubUsers()) {
            allowView = allowManage = false;
            list.clear();
            loading = false;
            rebuildList();
            refresh();
            co_return;
        }
        // The local copy keeps the service alive for the whole call, even when the screen and its
        // own pointer are gone.
        const std::shared_ptr<ApiService> client = api;
        QList<Json> answer = co_await client->getSubUsers();
        if (!self)
            co_return;
        allowView = true;
        allowManage = permissions.canManageSubUsers();
        list = std::move(answer);
        loading = false;
        // Cards first, so that refresh() finds the new menu buttons and sets them along with the
        // rest.
        rebuildList();
        refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // A failed load leaves the list and the rights as they were; only the loading flag has changed
    // before the message appears.
    loading = false;
    refresh();
    co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("080")));
}

QCoro::Task<void> SubUsersScreen::save()
{
    // A second press during a request ends here, as does a call without the right to manage.
    if (!allowManage || saving)
        co_return;
    LiveGuard self(this);
    const AppLocalizer words = loc(this);
    const bool adding = !editing;
    const QString checked = username.input->text().trimmed().toLower();
    // For a new sub-user "Ali5" is checked as "ali5" and passes, while "ab" is too short and
    // "ali_5" holds a character outside the set.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{3,64}$"));
    // When adding, an empty username already fails the pattern, so the second message is left for
    // a missing password. When editing, the pattern isn't applied: an empty username is still
    // refused, but the password may stay blank.
    std::optional<QString> refusal;
    if (adding && !pattern.match(checked).hasMatch())
        refusal = words.text(QStringLiteral("اسم المستخدم يجب أن يتكون من 3 إلى 64 حرفًا إنجليزيًا أو رقمًا."),
                             QStringLiteral("Username must be 3 to 64 English letters or numbers."));
    else if (checked.isEmpty() || (adding && password.input->text().trimmed().isEmpty()))
        refusal = words.tr(key("081"));
    if (refusal) {
        co_await account::showFailure(QPointer<QWidget>(this), *refusal, words.tr(QStringLiteral("screens_admin_customers_screen.002")), false);
        co_return;
    }
    // Set before the request starts: refresh() then takes the action off the save button and
    // disables the card menus, so neither can start another change meanwhile.
    saving = true;
    refresh();
    std::exception_ptr failure;
    try {
        QList<Json> answer;
        const std::shared_ptr<ApiService> client = api;
        if (adding)
            answer = co_await client->createSubUser(fullName.input->text(), username.input->text(), password.input->text(),
                                                permissionForm.permissions);
        else
            answer = co_await client->updateSubUser(json::qtext(json::find(*editing, "id")).value_or(QString()),
                                                fullName.input->text(), password.input->text(),
                                                permissionForm.permissions, disabledFlag);
        if (self) {
            list = std::move(answer);
            // Lowered before resetForm(), whose refresh() gives the save button its action back
            // and returns the editor to adding.
            saving = false;
            rebuildList();
            resetForm();
            // Worded now: the language may have changed while the request was under way.
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), loc(this).tr(key("082")),
                                                  loc(this).tr(QStringLiteral("screens_admin_permissions_screen.001")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // The form isn't reset after a failure, so what was typed can be corrected and sent again.
    saving = false;
    refresh();
    co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(QStringLiteral("screens_admin_permissions_screen.002")));
}

// Asks for an amount, then for the security confirmation, and only then sends the transfer and
// takes over the list from the answer. Both arguments are copies, because the card that started
// this can be rebuilt while the coroutine waits. The direction is "to_sub" or "from_sub" and goes
// to the service unchanged.
QCoro::Task<void> SubUsersScreen::transferBalance(Json record, QString direction)
{
    if (!allowManage || saving)
        co_return;
    LiveGuard self(this);
    const AppLocalizer words = loc(this);
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("subUserTransferDialog"),
                                                 words.tr(key(direction == QLatin1String("to_sub") ? "083" : "084")), 440, &column);
    account::Field amount = account::field(words.tr(key("085")), "payments"_icon, "amountField", dialog);
    amount.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    account::Field notes = account::field(words.tr(key("086")), "document"_icon, "notesField", dialog);
    column->addWidget(amount.box);
    column->addWidget(notes.box);
    choice_dialogs::addActions(dialog, column, words.tr(QStringLiteral("screens_security_settings_screen.050")),
                              words.tr(key("087")), false);
    QPointer<QLineEdit> amountInput(amount.input);
    QPointer<QLineEdit> notesInput(notes.input);
    // Filled when the dialog finishes and shared with its handler, so the texts can be read below
    // whether or not the inputs still exist.
    auto typed = std::make_shared<std::pair<QString, QString>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [typed, amountInput, notesInput] {
        if (amountInput && notesInput)
            *typed = {amountInput->text(), notesInput->text()};
    });
    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (answer != QDialog::Accepted || !self)
        co_return;
    const double value = SubUserForm::transferAmount(typed->first);
    // Refuses 0, negative amounts and unreadable text, which transferAmount() turns into 0.
    // Written as a negation, the test also refuses a value that is not a number, for which the
    // comparison is false.
    if (!(value > 0)) {
        co_await account::showFailure(QPointer<QWidget>(this), loc(this).tr(key("089")), loc(this).tr(key("088")), false);
        co_return;
    }
    TransferSecurityOptions security;
    security.allowOtpFallback = true;
    // Comes after the amount check, so a bad amount is turned down without asking for a
    // confirmation. The saving flag isn't raised yet, so backing out leaves nothing to undo.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(QPointer<QWidget>(this), security);
    if (!self || !confirmation.approved)
        co_return;
    saving = true;
    refresh();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        QList<Json> updated = co_await client->transferSubUserBalance(json::qtext(json::find(record, "id")).value_or(QString()),
                                                                  direction, value, typed->second, confirmation.proof());
        if (self) {
            list = std::move(updated);
            saving = false;
            rebuildList();
            // A plain refresh() instead of resetForm(): a transfer leaves whatever is open in the
            // editor as it is.
            refresh();
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), loc(this).tr(key("091")), loc(this).tr(key("090")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    saving = false;
    refresh();
    co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("092")));
}

// ---- The editor ----

void SubUsersScreen::resetForm()
{
    // Without a record the editor is in adding mode, which save() and refresh() read off this
    // member. The permissions go back to the defaults, six switches on, not to all off.
    editing.reset();
    fullName.input->clear();
    username.input->clear();
    password.input->clear();
    disabledFlag = false;
    permissionForm.reset();
    refresh();
}

void SubUsersScreen::edit(const Json& record)
{
    // A full copy is kept, since save() takes the id from it and the list may have been replaced
    // by then.
    editing = record;
    fullName.input->setText(json::qtext(json::find(record, "fullName")).value_or(QString()));
    username.input->setText(json::qtext(json::find(record, "username")).value_or(QString()));
    password.input->clear();
    disabledFlag = exactlyTrue(record, "isDisabled");
    const Json* permissions = json::find(record, "permissions");
    // A record without permissions loads as an empty object: every switch off and each limit 0,
    // not the defaults of a new sub-user.
    permissionForm.loadFrom(permissions ? *permissions : Json::object());
    refresh();
}

void SubUsersScreen::applyStoreRole(const QString& role)
{
    permissionForm.applyStoreRole(role);
    refresh();
}

void SubUsersScreen::setPermission(const QString& name, bool on)
{
    permissionForm.setSwitch(name, on);
    // More than the touched switch can change: turning on canRedeemCards also turns on
    // canScanCards, and the count of enabled permissions moves.
    refresh();
}

// ---- Building ----

void SubUsersScreen::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    ownTexts->set(page, &PageScaffold::setTitle, account::words(key("093")));
    root->addWidget(page);
    // The order in which the pages are added is what refresh() counts on: 0 loading, 1 no access,
    // 2 the tabs.
    views = new QStackedWidget;
    views->addWidget(new PelveraPageLoadingContent);
    auto* denied = new QWidget;
    auto* deniedColumn = new QVBoxLayout(denied);
    deniedColumn->addWidget(account::noticeCard(ownTexts, "lock"_icon, account::words(key("094")), "noAccessCard", denied), 0, Qt::AlignCenter);
    views->addWidget(denied);

    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    auto* listColumn = new QWidget;
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    viewOnlyCard = account::noticeCard(ownTexts, "info"_icon, account::words(key("126")), "viewOnlyCard", listColumn);
    listLayout->addWidget(viewOnlyCard);
    listLayout->addWidget(account::heading(ownTexts, account::words(key("096")), listColumn));
    emptyLine = ownTexts->text(AppTheme::label(QString(), AppTheme::body(), listColumn), account::words(key("103")));
    emptyLine->setObjectName(QStringLiteral("emptyLine"));
    listLayout->addWidget(emptyLine);
    // A layout of its own, so that rebuildList() can empty it without touching the heading and the
    // lines above.
    cards = new QVBoxLayout;
    cards->setSpacing(12);
    listLayout->addLayout(cards);
    listLayout->addStretch(1);
    tabs->addTab(centeredScrollPage(listColumn, 1200, nullptr, QMargins(20, 18, 20, 28), true), QString());
    // Built whatever the rights are, because refresh() writes to its widgets in any case; whether
    // it becomes a tab is decided there.
    editorTab = centeredScrollPage(buildEditor(), 1200, nullptr, QMargins(20, 18, 20, 28), true);
    // The editor's tab is there only for those who may manage; the texts follow either way.
    ownTexts->add(tabs, [this](const AppLocalizer& words) {
        tabs->setTabText(0, words.tr(key("096")));
        // indexOf() gives -1 while the editor isn't a tab; refresh() supplies the text itself when
        // it adds the tab.
        if (const int editor = tabs->indexOf(editorTab); editor >= 0)
            tabs->setTabText(editor, words.tr(key("095")));
    });
    views->addWidget(tabs);
    page->setBody(views);
}

QWidget* SubUsersScreen::buildEditor()
{
    // Pairs the identity fields with the permissions panel and puts the two buttons under them.
    // Texts that vary with the state, such as the title and the label of the save button, stay
    // empty here until refresh() fills them.
    auto* editorCard = new PelveraCard;
    editorCard->setObjectName(QStringLiteral("editorCard"));
    editorCard->setPadding(QMargins(20, 20, 20, 20));
    QVBoxLayout* column = editorCard->contentLayout();
    column->setSpacing(14);
    editorTitle = account::heading(QString(), editorCard, "editorTitle");
    column->addWidget(editorTitle);
    auto* identity = new QWidget(editorCard);
    auto* identityColumn = new QVBoxLayout(identity);
    identityColumn->setContentsMargins(0, 0, 0, 0);
    identityColumn->setSpacing(12);
    identityColumn->addWidget(account::heading(ownTexts, account::words(key("115")), identity));
    identityColumn->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::body(), identity), account::words(key("116"))));
    fullName = account::field(ownTexts, account::words(QStringLiteral("screens_admin_customers_screen.007")), "person"_icon, "fullNameField", identity);
    username = account::field(ownTexts, account::words(QStringLiteral("screens_admin_customers_screen.006")), "badge"_icon, "usernameField", identity);
    // The same upper bound as the pattern in save().
    username.input->setMaxLength(64);
    // Its label depends on adding or editing: set with the state.
    password = account::field(QString(), "password"_icon, "passwordField", identity, true);
    for (const account::Field& made : {fullName, username, password})
        identityColumn->addWidget(made.box);
    // Shown by refresh() only for an existing sub-user; createSubUser() isn't given the flag.
    disabledRow = new QWidget(identity);
    auto* disabledLayout = new QHBoxLayout(disabledRow);
    disabledLayout->setContentsMargins(0, 0, 0, 0);
    auto* disabledText = new QVBoxLayout;
    disabledText->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), disabledRow), account::words(key("118"))));
    disabledLine = AppTheme::label(QString(), AppTheme::body(), disabledRow);
    disabledLine->setWordWrap(true);
    disabledText->addWidget(disabledLine);
    disabledLayout->addLayout(disabledText, 1);
    disabledSwitch = new ToggleSwitch(disabledRow);
    disabledSwitch->setObjectName(QStringLiteral("disabledSwitch"));
    // The member holds the state and the switch only asks for a change: refresh() sets the switch
    // and the line beside it from disabledFlag.
    connect(disabledSwitch, &ToggleSwitch::changeRequested, this, [this](bool on) {
        disabledFlag = on;
        refresh();
    });
    disabledLayout->addWidget(disabledSwitch);
    identityColumn->addWidget(disabledRow);
    identityColumn->addStretch(1);
    // The card's content is its width less the padding of 20 on each side: beside from 900.
    SplitRow::Options panelSplit;
    panelSplit.minWidthBeside = 900 + 40;
    panelSplit.shares = {5, 6};
    panelSplit.spacing = 16;
    panelSplit.measured = editorCard;
    auto* panels = new SplitRow(identity, buildPermissionsPanel(editorCard), panelSplit, editorCard);
    panels->setObjectName(QStringLiteral("editorPanels"));
    column->addWidget(panels);

    // No action is attached here; refresh() does that, because it depends on whether a request is
    // running.
    saveButton = new PelveraButton(QString(), editorCard);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonHeight(54);
    saveButton->setButtonWidth(PelveraButton::fullWidth);
    cancelEditButton = ownTexts->set(new PelveraButton(QString(), editorCard), &PelveraButton::setLabel, account::words(key("055")));
    cancelEditButton->setObjectName(QStringLiteral("cancelEditButton"));
    cancelEditButton->setOutlined(true);
    cancelEditButton->setButtonIcon("close"_icon);
    cancelEditButton->setButtonHeight(54);
    cancelEditButton->setOnPressed([this] { resetForm(); });
    cancelEditButton->setButtonWidth(PelveraButton::fullWidth);
    SplitRow::Options actionSplit;
    actionSplit.minWidthBeside = 700;
    actionSplit.spacing = 12;
    actionSplit.basis = SplitRow::Basis::Window;
    auto* actions = new SplitRow(saveButton, cancelEditButton, actionSplit, editorCard);
    actions->setObjectName(QStringLiteral("editorActions"));
    column->addWidget(actions);
    return editorCard;
}

QWidget* SubUsersScreen::buildPermissionsPanel(QWidget* parent)
{
    // Fills the panel from top to bottom: count and policy, presets, the general switches, then
    // the cashier controls with their limits. Every toggle and limit input is also recorded in
    // switches or limitInputs, which is how refresh() reaches them.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("permissionsPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(account::heading(ownTexts, account::words(key("121")), panel));
    headerText->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::body(), panel), account::words(key("122"))));
    header->addLayout(headerText, 1);
    countPill = chip(QString(), AppTheme::primaryTeal, "enabledCount", panel);
    header->addWidget(countPill, 0, Qt::AlignTop);
    column->addLayout(header);
    QLabel* policy = ownTexts->text(wrappedLabel(QString(), AppTheme::body(), Qt::AlignLeading, panel), account::words(key("124")));
    policy->setObjectName(QStringLiteral("policyBox"));
    column->addWidget(policy);

    column->addWidget(account::heading(ownTexts, account::words(QStringLiteral("قوالب موظفي المحل"), QStringLiteral("Store employee presets")), panel));
    auto* presets = new WrappingButtonRow(Qt::AlignLeading, 8, panel);
    const QList<std::pair<QString, LanguageTexts::Text>> roles{
        {QStringLiteral("cashier"), account::words(QStringLiteral("كاشير - بيع فقط"), QStringLiteral("Cashier - sales only"))},
        {QStringLiteral("technician"), account::words(QStringLiteral("فني صيانة"), QStringLiteral("Maintenance technician"))},
        {QStringLiteral("supervisor"), account::words(QStringLiteral("مشرف مبيعات"), QStringLiteral("Sales supervisor"))},
        {QStringLiteral("manager"), account::words(QStringLiteral("مدير محل"), QStringLiteral("Store manager"))}};
    for (const auto& [role, label] : roles) {
        QPushButton* button = ownTexts->text(textButton(QString(), panel), label);
        button->setObjectName(QStringLiteral("preset:") + role);
        // The handler takes a copy of the role, as the list of roles ends with this method.
        connect(button, &QPushButton::clicked, this, [this, role = role] { applyStoreRole(role); });
        presets->addButton(button);
    }
    column->addWidget(presets);
    column->addWidget(ownTexts->text(wrappedLabel(QString(), AppTheme::caption(), Qt::AlignLeading, panel),
                                     account::words(QStringLiteral("أسعار الشراء والجملة وهوامش الربح متاحة للحساب الرئيسي فقط، ولا تظهر للتابعين أو موظفي الكاشير."),
                                                    QStringLiteral("Purchase and wholesale prices and profit margins are visible only to the primary account, never to sub-users or cashiers."))));

    // Adds one permission row. The name must be a switch key of the permission map: it selects the
    // catalog's description, goes to setPermission() and files the toggle under the key that
    // refresh() passes to isOn().
    const auto addSwitch = [this, panel, column](const QString& name, const LanguageTexts::Text& title) {
        auto* row = new QWidget(panel);
        row->setObjectName(QStringLiteral("permission:") + name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 8, 10, 8);
        auto* textColumn = new QVBoxLayout;
        textColumn->addWidget(ownTexts->text(AppTheme::label(QString(), {14, 700, AppTheme::ink, 1.3}, row), title));
        QLabel* hint = ownTexts->text(AppTheme::label(QString(), AppTheme::caption(), row), [this, name](const AppLocalizer& words) {
            // A permission whose description is blank gets the text of key 063 instead, so the
            // line under the title isn't left empty by the catalog.
            const QString description = PermissionCatalog::description(this, name).trimmed();
            return description.isEmpty() ? words.tr(key("063")) : description;
        });
        hint->setWordWrap(true);
        textColumn->addWidget(hint);
        layout->addLayout(textColumn, 1);
        auto* toggle = new ToggleSwitch(row);
        toggle->setObjectName(QStringLiteral("switch"));
        connect(toggle, &ToggleSwitch::changeRequested, this, [this, name](bool on) { setPermission(name, on); });
        layout->addWidget(toggle);
        switches.insert(name, toggle);
        column->addWidget(row);
    };
    // The order on screen, not that of the map. These 18 switches, the two added further down and
    // the three limits cover all 23 keys; a key left out would still be sent but could not be seen
    // here.
    for (const char* name : {"canTransfer", "canWithdraw", "canScanCards", "canRedeemCards", "canOfflineCardScan",
                             "canRequestCardPrinting", "canReviewCards", "canReadOwnPrivateCardsOnly",
                             "canUseExternalCardStore", "canAccessStoreManagement", "canManageStoreInventory",
                             "canCreateStoreSales", "canCreateStorePurchases", "canManageStoreDebts", "canViewStoreReports",
                             "canManagePublicStorefront", "canViewPublicStores", "canBuyPublicStoreProducts"})
        addSwitch(QLatin1String(name), [this, name](const AppLocalizer&) { return PermissionCatalog::label(this, QLatin1String(name)); });

    column->addWidget(account::heading(ownTexts, account::words(QStringLiteral("ضوابط البيع للكاشير"), QStringLiteral("Cashier sales controls")), panel));
    // The index picks the limit's key and maximum, its slot in limitInputs and its text in the
    // form, so all of them must keep the same order.
    const auto addLimit = [this, panel, column](int index, const LanguageTexts::Text& label) {
        account::Field made = account::field(ownTexts, label, "price-check"_icon, SubUserForm::limits[std::size_t(index)].key, panel);
        made.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        QAction* suffix = made.input->addAction(icons().icon("tune"_icon, AppTheme::mutedText), QLineEdit::TrailingPosition);
        suffix->setText(QStringLiteral("%"));
        suffix->setToolTip(QStringLiteral("%"));
        // textEdited comes only from the user's editing, so neither the setText() in this handler
        // nor the one in refresh() calls it again.
        connect(made.input, &QLineEdit::textEdited, this, [this, index, input = made.input](const QString& text) {
            // An edit that breaks the pattern empties the input.
            const QString kept = SubUserForm::acceptsLimitText(text) ? text : QString();
            if (kept != text)
                input->setText(kept);
            // No refresh() is needed: the input already shows the text, and limits aren't part of
            // the count. An input emptied after "12345" or "3.141" makes the limit 0, and "150"
            // for the discount is stored as 100.0 while the input keeps "150".
            permissionForm.setLimitText(index, kept);
        });
        limitInputs[std::size_t(index)] = made.input;
        column->addWidget(made.box);
    };
    addSwitch(QStringLiteral("canOverrideStoreSalePrice"),
              account::words(QStringLiteral("السماح بتعديل سعر البيع"), QStringLiteral("Allow changing sale prices")));
    addLimit(0, account::words(QStringLiteral("أقل هامش فوق التكلفة (%)"), QStringLiteral("Minimum markup over cost (%)")));
    addSwitch(QStringLiteral("canApplyStoreDiscount"),
              account::words(QStringLiteral("السماح بخصم على الفاتورة"), QStringLiteral("Allow invoice discounts")));
    addLimit(1, account::words(QStringLiteral("أقصى خصم من إجمالي الأصناف (%)"), QStringLiteral("Maximum discount from subtotal (%)")));
    addLimit(2, account::words(QStringLiteral("أقصى خسارة مسموحة من التكلفة (%)"), QStringLiteral("Maximum allowed loss against cost (%)")));
    return panel;
}

QWidget* SubUsersScreen::card(const Json& record, QWidget* parent)
{
    // Makes one card from a record. The translated texts follow a change of language, but the
    // name, chips and status are fixed when the card is made, so a changed record needs a new
    // card.
    const bool disabled = exactlyTrue(record, "isDisabled");
    auto* box = new PelveraCard(parent);
    box->setObjectName(QStringLiteral("subUserCard"));
    box->setPadding(QMargins(16, 16, 16, 16));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconTile("person"_icon, 46, disabled ? AppTheme::amber : AppTheme::primaryTeal, box), 0, Qt::AlignTop);
    auto* textColumn = new QVBoxLayout;
    const QString handle = json::qtext(json::find(record, "username")).value_or(QString());
    QLabel* title = AppTheme::label(UserDisplayName::fromMap(record, handle), AppTheme::sectionTitle(), box);
    title->setObjectName(QStringLiteral("cardTitle"));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title, 1);
    textColumn->addLayout(titleRow);
    textColumn->addWidget(AppTheme::label(QStringLiteral("@") + handle, AppTheme::caption(), box));
    auto* chips = new WrappingButtonRow(Qt::AlignLeading, 6, box);
    const Json* permissions = json::find(record, "permissions");
    // A record without permissions counts as one that grants nothing and gets the single muted
    // chip below.
    const QStringList granted = SubUserForm::chipsFor(permissions ? *permissions : Json::object());
    for (const QString& name : granted)
        chips->addButton(ownTexts->text(chip(QString(), AppTheme::primaryTeal, "permissionChip", box), account::words(chipKey(name))));
    if (granted.isEmpty())
        chips->addButton(ownTexts->text(chip(QString(), AppTheme::mutedText, "permissionChip", box), account::words(key("072"))));
    textColumn->addWidget(chips);
    row->addLayout(textColumn, 1);
    auto* side = new QVBoxLayout;
    QWidget* statusChip = ownTexts->text(chip(QString(), disabled ? AppTheme::amber : AppTheme::success, "statusChip", box),
                                         account::words(key(disabled ? "127" : "128")));
    auto* menuButton = new QToolButton(box);
    menuButton->setObjectName(QStringLiteral("actionsButton"));
    ownTexts->set(menuButton, &QToolButton::setToolTip, account::words(key("125")));
    menuButton->setIcon(icons().icon("tune"_icon, AppTheme::primaryTeal));
    menuButton->setEnabled(allowManage && !saving);
    auto* menu = new QMenu(menuButton);
    const QList<std::pair<QString, QString>> items{{QStringLiteral("edit"), key("125")},
                                                   {QStringLiteral("to_sub"), QStringLiteral("screens_quick_transfer_screen.036")},
                                                   {QStringLiteral("from_sub"), key("066")}};
    for (const auto& [value, label] : items) {
        QAction* action = ownTexts->set(menu->addAction(QString()), &QAction::setText, account::words(label));
        action->setObjectName(value);
        // Each action holds its own copy of the record, since the list is replaced after a
        // successful save or transfer.
        connect(action, &QAction::triggered, this, [this, record, value = value] {
            if (value == QLatin1String("edit")) {
                edit(record);
                // edit() only fills the form; the switch of tab happens here. Index 1 is the
                // editor, present because the menu button is enabled only while allowManage holds.
                tabs->setCurrentIndex(1);
            } else {
                detach(transferBalance(record, value));
            }
        });
    }
    connect(menuButton, &QToolButton::clicked, menuButton, [menuButton, menu] {
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    row->addLayout(side);
    box->contentLayout()->addLayout(row);
    auto* bottomRow = new QHBoxLayout;
    box->contentLayout()->addLayout(bottomRow);
    // From 720 wide the chip and the menu stand one above the other at the trailing edge; narrower,
    // the chip closes the title row and the menu moves under the card's texts, at the start.
    new WidthSwitch(box, 720, [=](bool wide) {
        // Taken out of all three layouts first, so that neither widget sits in two; removing one
        // from a layout it isn't in does nothing. On a card 800 wide both then go to side; at 600
        // the chip goes to titleRow and the button to bottomRow.
        for (QBoxLayout* from : std::initializer_list<QBoxLayout*>{side, titleRow, bottomRow}) {
            from->removeWidget(statusChip);
            from->removeWidget(menuButton);
        }
        if (wide) {
            side->addWidget(statusChip, 0, Qt::AlignTrailing | Qt::AlignTop);
            side->addWidget(menuButton, 0, Qt::AlignTrailing);
        } else {
            titleRow->addWidget(statusChip, 0, Qt::AlignTrailing | Qt::AlignTop);
            bottomRow->addWidget(menuButton, 0, Qt::AlignLeading);
        }
    });
    return box;
}

void SubUsersScreen::rebuildList()
{
    // takeAt() hands over the item but doesn't delete its widget, so both are deleted here. The
    // cards are gone at once, so a card's own signal handler must not call this directly: editing
    // only refreshes, and transferBalance() gets here after its waits.
    while (QLayoutItem* item = cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (list.isEmpty()) {
        cards->addWidget(account::noticeCard(ownTexts, "groups"_icon, account::words(key("064")), "emptyCard", nullptr,
                                             account::words(key("065"))));
        return;
    }
    // Made without a parent; the layout gives each card one when it is added.
    for (const Json& record : list)
        cards->addWidget(card(record, nullptr));
}

void SubUsersScreen::refresh()
{
    // Writes the state to the widgets and may be called any number of times. It leaves the
    // contents of the name, username and password inputs alone, so a preset or a change of
    // language loses nothing typed there.
    const AppLocalizer words = loc(this);
    views->setCurrentIndex(loading ? 0 : allowView ? 2 : 1);
    const bool editorShown = tabs->count() > 1;
    if (allowManage && !editorShown)
        tabs->addTab(editorTab, words.tr(key("095")));
    else if (!allowManage && editorShown)
        tabs->removeTab(1);
    viewOnlyCard->setVisible(!allowManage);
    emptyLine->setVisible(list.isEmpty());
    // Found by object name, since cards are remade with each new list and no member keeps their
    // buttons.
    for (QToolButton* button : findChildren<QToolButton*>(QStringLiteral("actionsButton")))
        button->setEnabled(allowManage && !saving);

    const bool adding = !editing;
    editorTitle->setText(adding ? words.text(QStringLiteral("إضافة تابع جديد"), QStringLiteral("Add sub-user"))
                                : words.text(QStringLiteral("تعديل بيانات التابع"), QStringLiteral("Edit sub-user")));
    // The username can be set only while adding; updateSubUser() isn't given one.
    username.input->setEnabled(adding);
    // Looks the label up by name, so it depends on account::field() calling it fieldLabel.
    password.box->findChild<QLabel*>(QStringLiteral("fieldLabel"))
        ->setText(adding ? words.tr(QStringLiteral("screens_login_screen.006")) : words.tr(key("117")));
    disabledRow->setVisible(!adding);
    disabledSwitch->setValue(disabledFlag);
    disabledLine->setText(words.tr(key(disabledFlag ? "119" : "120")));
    countPill->setText(words.tr(key("123"), TextParams{{QStringLiteral("count"), QString::number(permissionForm.enabledCount())}}));
    for (auto it = switches.cbegin(); it != switches.cend(); ++it)
        it.value()->setValue(permissionForm.isOn(it.key()));
    for (std::size_t i = 0; i < limitInputs.size(); ++i)
        if (limitInputs[i]->text() != permissionForm.limitTexts[i])
            limitInputs[i]->setText(permissionForm.limitTexts[i]);
    saveButton->setLabel(words.tr(key(saving ? "053" : "054")));
    saveButton->setLoading(saving);
    // Besides the guard in save(), the button itself has no action while a request runs; the
    // refresh() after the request gives it back.
    if (saving)
        saveButton->setOnPressed({});
    else
        saveButton->setOnPressed([this] { detach(save()); });
    cancelEditButton->setVisible(!adding);
}

} // namespace pelvora
