/*
 * Draws the service-wide settings page and carries its values between the service and the form.
 * load() checks the permission, fills `values` and redraws; the builders then make fields that
 * read their text from `values` and write edits back under the same id, and save() sends what
 * `values` holds. Because the edits live there and not in the widgets, a page or a single tab can
 * be thrown away and built again. rebuild() replaces the whole page and drawTab() one tab; both
 * leave the old widgets to retirePage(). Tab numbers are shared by the bar, the stack and
 * buildTab(), so their orders have to agree. The coroutines can outlive the screen and test a
 * LiveGuard after waiting.
 */
#include "app/admin/settings/admin_system_settings_screen.h"

#include "app/admin/components/admin_section_header.h"
#include "app/admin/settings/settings_tools.h"
#include "app/admin/settings/settings_widgets.h"
#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/app_version_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/tab_rows.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

namespace pelvora {

namespace {

// A failed read becomes nullopt instead of an exception, so a missing version costs load() one
// failed section and not the whole page. An empty version text is still a value and does not count
// as failed.
QCoro::Task<std::optional<QString>> installedVersion()
{
    try {
        const QString version = co_await AppVersionService::currentVersion();
        co_return std::optional<QString>(version.trimmed());
    } catch (...) {
        co_return std::nullopt;
    }
}

// A field's caption above its entry, with an optional fixed text after the entry.
QWidget* captioned(const QString& label, QWidget* entry, const QString& suffix, int width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = AppTheme::label(label, {13, 700, AppTheme::ink, 0}, box);
    caption->setWordWrap(true);
    column->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(entry, 1);
    if (!suffix.isEmpty()) {
        auto* after = AppTheme::label(suffix, {14, 700, AppTheme::mutedText, 0}, box);
        after->setObjectName(QStringLiteral("suffix"));
        row->addWidget(after);
    }
    // The entry comes in without a parent. Joining its row to the column of `box` is what hands it
    // to `box`, and so ties its lifetime to the caption around it.
    column->addLayout(row);
    // Zero or a negative width leaves the box free to take the width its layout gives;
    // multiLineField() and the default of lineField() pass -1 for that.
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

} // namespace

AdminSystemSettingsScreen::AdminSystemSettingsScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminSystemSettingsScreen"));
    useReadingOrderFocus(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The root layout must already be set, because rebuild() adds the page to layout(). `loading`
    // starts as true, so this first drawing is the loading page.
    redraw.now();
    // The load starts from the event loop, after the constructor has returned, which leaves the
    // creator time to connect to loadFinished. With `this` as the timer's context, the call is
    // dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] { detach(load()); });
}

QWidget* AdminSystemSettingsScreen::create(const QVariantMap&) { return new AdminSystemSettingsScreen; }

// `loading` wins over `loaded`, so a reload shows Loading even though an editor was there before.
// A load that throws leaves `loaded` as it was: Locked after a first load, Editor again after a
// reload.
AdminSystemSettingsScreen::Face AdminSystemSettingsScreen::face() const
{
    if (loading)
        return Face::Loading;
    return loaded ? Face::Editor : Face::Locked;
}

// -1 stands for "no tabs", as on the loading and locked pages, where rebuild() has cleared the
// pointer.
int AdminSystemSettingsScreen::currentTab() const { return tabBar ? tabBar->currentIndex() : -1; }

void AdminSystemSettingsScreen::selectTab(int tab)
{
    if (tabBar)
        tabBar->setCurrentIndex(tab);
}

// A press during a running load is ignored. `loading` is cleared before the closing alerts of a
// load are shown, so a new load can begin while such an alert is still open.
void AdminSystemSettingsScreen::reload()
{
    if (!loading)
        detach(load());
}

void AdminSystemSettingsScreen::detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

// The number is the last part of a text key: "016" is looked up as
// "screens_admin_system_settings_screen.016".
QString AdminSystemSettingsScreen::key(const char* number) const
{
    return loc(this).tr(QStringLiteral("screens_admin_system_settings_screen.") + QLatin1String(number));
}

// ---- Load ----

QCoro::Task<void> AdminSystemSettingsScreen::load()
{
    LiveGuard self(this);
    // Each load takes the next number. A load that finds a higher number after reading the
    // sections knows that a newer one has started.
    const int sequence = ++loadSequence;
    loading = true;
    // Asked by the reload button of the page: drawn after its signal.
    redraw.request();
    const QString title = key("016");
    // The installed version is read whatever the permission says; the sections only with it.
    QCoro::Task<std::optional<QString>> version = installedVersion();
    // A catch handler may not contain co_await, so the exception is only stored there, and the
    // alert that has to be awaited is shown after the block.
    std::exception_ptr failure;
    QStringList failedSections;
    try {
        const bool permitted = co_await settings_tools::canManageSystemSettings();
        if (!self)
            co_return;
        if (!permitted) {
            // The version read was started before the permission was known, so it is waited for on
            // this path too and does not run on past the load.
            co_await std::move(version);
            if (!self)
                co_return;
            // A reload can find the permission gone. Clearing `loaded` then turns an editor that
            // was open into the lock card.
            loaded = false;
            loading = false;
            redraw.request();
            emit loadFinished();
            co_return;
        }
        const std::shared_ptr<ApiService> client = api;
        const std::optional<QString> appVersion = co_await std::move(version);
        if (!self)
            co_return;
        // A version that could not be read goes in as an empty text here and is added to the
        // failed sections below, so the administrator is told about it.
        SystemSettingsEditor::Loaded sections = co_await SystemSettingsEditor::readSections(client, appVersion.value_or(QString()));
        // A load overtaken by a newer one stops here, before it touches `values`, the flags or the
        // page, and emits no loadFinished; the newer load does that.
        if (!self || sequence != loadSequence)
            co_return;
        if (!appVersion)
            sections.failed.prepend(QStringLiteral("app_version"));
        // The values go in before the redraw because the builders read texts and flags while they
        // create the fields. The two flags below must be set first as well, since rebuild() picks
        // the page by them.
        values.apply(sections);
        // Copied out because `sections` ends with the try block, while the alert about the failed
        // ones comes after it.
        failedSections = sections.failed;
        loaded = true;
        loading = false;
        redraw.now(page);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self)
            co_return;
        // Only `loading` changes. After a failed reload the editor comes back with the values it
        // had, since apply() was not reached or did not finish.
        loading = false;
        redraw.request();
        // loadFinished follows the alert, so a listener hears of the end only once
        // showErrorTitled() has completed.
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), title);
        if (self)
            emit loadFinished();
        co_return;
    }
    // A partial load still counts as loaded: the editor is already drawn at this point, and the
    // alert only explains that some sections could not be read.
    if (!failedSections.isEmpty()) {
        co_await AppAlertService::showInfo(
            this,
            QStringLiteral("تعذر تحميل بعض أقسام إعدادات النظام مؤقتًا، وتم عرض القيم المتاحة أو الافتراضية لحين إعادة المحاولة."),
            title);
        if (!self)
            co_return;
    }
    emit loadFinished();
    // Started on its own and not awaited, so loadFinished does not wait for the report. The
    // failed, locked and overtaken paths return earlier and never start it.
    detach(loadPrepaidReport());
}

// ---- Save ----

QCoro::Task<void> AdminSystemSettingsScreen::save()
{
    // A second press during a save is dropped. `saving` stays set until the closing alert is done,
    // so this covers the time the alert is open too.
    if (saving)
        co_return;
    LiveGuard self(this);
    saving = true;
    // The button is looked up through the member before and after the waits, never kept in a
    // local, because a rebuild in between may have replaced it or left none.
    if (saveButton)
        saveButton->setLoading(true);
    const std::shared_ptr<ApiService> client = api;
    // Failures of the sections come back inside the outcome, as the first error and the list of
    // sections left out, and are turned into one alert below.
    const SystemSettingsEditor::SaveOutcome outcome = co_await SystemSettingsEditor::save(client, values);
    if (!self)
        co_return;
    // Read after the wait, so the alert uses the language shown when the save ends, not the one
    // shown when it began.
    const AppLocalizer texts = loc(this);
    if (outcome.firstError) {
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(outcome.firstError), key("002"));
    } else {
        QString message = key("035");
        // Sections that failed to load are named as unsaved in a second line under the success
        // text; the first line alone means that nothing was left out.
        if (!outcome.leftOut.isEmpty())
            message += u'\n'
                       + texts.text(QStringLiteral("لم تُحفظ الأقسام التي تعذر تحميلها حتى لا تُستبدل قيمها بالقيم الافتراضية. أعد تحميل الإعدادات ثم احفظها."),
                                    QStringLiteral("Sections that could not be loaded were not saved, so their values are not replaced by defaults. Reload the settings, then save them."));
        co_await AppAlertService::showSuccess(this, message, key("001"));
    }
    if (!self)
        co_return;
    saving = false;
    if (saveButton)
        saveButton->setLoading(false);
    emit saveFinished();
}

// ---- Frame ----

void AdminSystemSettingsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    QLayout* root = layout();
    // These three point into the page about to be retired and are cleared first. The loading and
    // locked pages create none of them, so currentTab(), selectTab(), drawTab() and save() test
    // for null.
    tabBar = nullptr;
    tabViews = nullptr;
    saveButton = nullptr;
    retirePage(page);
    page = nullptr;
    if (loading) {
        page = new PelveraPageLoadingScaffold(this);
    } else {
        page = new PageScaffold(this);
        page->setTitle(texts.text(QStringLiteral("إعدادات النظام"), QStringLiteral("System settings")));
        // The editor is built only after a successful load, so its fields never start from values
        // that were not read or defaulted by one.
        page->setBody(loaded ? buildEditor() : buildLockCard());
    }
    // The same object name is used for the loading, locked and editor pages, so a lookup by name
    // finds whichever is current.
    page->setObjectName(QStringLiteral("settingsPage"));
    root->addWidget(page);
}

QWidget* AdminSystemSettingsScreen::buildLockCard() { return settingsLockCard(key("058")); }

QWidget* AdminSystemSettingsScreen::buildEditor()
{
    const AppLocalizer texts = loc(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* header = new PelveraCard(column);
    header->setObjectName(QStringLiteral("headerCard"));
    QLinearGradient teal(0, 0, 1, 1);
    teal.setColorAt(0, AppTheme::primaryTeal);
    teal.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    header->setGradient(teal);
    auto* headerRow = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(6);
    auto* heading = AppTheme::label(key("017"), {22, 800, Qt::white, 0}, header);
    heading->setWordWrap(true);
    auto* line = AppTheme::label(key("038"), {14, 500, AppTheme::withAlpha(Qt::white, 0.88), 1.4}, header);
    line->setWordWrap(true);
    headings->addWidget(heading);
    headings->addWidget(line);
    headerRow->addLayout(headings, 1);
    // The desktop's form of pulling a tab down to reload every section.
    auto* reloadButton = new PelveraButton(texts.text(QStringLiteral("إعادة التحميل"), QStringLiteral("Reload")), header);
    reloadButton->setObjectName(QStringLiteral("reloadButton"));
    reloadButton->setOutlined(true);
    reloadButton->setColor(Qt::white);
    reloadButton->setButtonHeight(44);
    reloadButton->setButtonIcon("sync"_icon);
    reloadButton->setOnPressed([this] { reload(); });
    headerRow->addWidget(reloadButton, 0, Qt::AlignVCenter);
    header->contentLayout()->addLayout(headerRow);
    layout->addWidget(header);

    auto* barCard = new PelveraCard(column);
    barCard->setPadding(QMargins(10, 6, 10, 6));
    tabBar = new TabRows(barCard);
    tabBar->setObjectName(QStringLiteral("settingsTabs"));
    // The order must follow the Tab enum, because the position in the bar is used directly as the
    // tab number. key("057") stands last, at index 9, which is FeesTab; an entry moved here
    // without the enum would open another tab's form.
    const std::pair<QString, QString> tabs[TabCount] = {
        {key("053"), "support-agent"_icon},
        {key("054"), "sync"_icon},
        {texts.text(QStringLiteral("الرسائل"), QStringLiteral("Messages")), "notifications-active"_icon},
        {key("055"), "add-card"_icon},
        {key("075"), "cloud-off"_icon},
        {QStringLiteral("بطاقات الدفع"), "credit-card"_icon},
        {QStringLiteral("متجر البطاقات"), "storefront"_icon},
        {key("066"), "campaign"_icon},
        {key("056"), "policy"_icon},
        {key("057"), "payments"_icon},
    };
    for (const auto& [text, icon] : tabs)
        tabBar->addTab(icons().icon(icon, AppTheme::primaryTeal), text);
    barCard->contentLayout()->addWidget(tabBar);
    layout->addWidget(barCard);

    tabViews = new QStackedWidget(column);
    tabViews->setObjectName(QStringLiteral("tabViews"));
    // Adding the views in enum order makes the stack index equal to the tab number, which
    // drawTab() relies on when it fetches the old view.
    for (int tab = 0; tab < TabCount; ++tab)
        tabViews->addWidget(buildTab(tab));
    // The link runs one way: the bar moves the stack. When drawTab() disturbs the stack's current
    // index, it has to restore it from the bar itself.
    connect(tabBar, &TabRows::currentChanged, tabViews, &QStackedWidget::setCurrentIndex);
    layout->addWidget(tabViews, 1);

    // The button stands below the stack, outside the tabs, so it saves `values` as a whole
    // whichever tab is open, and redrawing a tab leaves it alone.
    saveButton = new PelveraButton(key("034"), column);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonIcon("download-done"_icon);
    saveButton->setButtonHeight(54);
    saveButton->setButtonWidth(PelveraButton::fullWidth);
    // An editor rebuilt while a save is running gets a button that is busy from the start, in line
    // with the guard in save().
    saveButton->setLoading(saving);
    saveButton->setOnPressed([this] { detach(save()); });
    layout->addWidget(saveButton);

    auto* container = new ResponsiveScaffoldContainer(column, 1200, AppTheme::pagePadding(this, 12), true);
    return container;
}

QWidget* AdminSystemSettingsScreen::buildTab(int tab)
{
    // FeesTab has no case of its own and falls to the default, so a tab added to the enum shows
    // the fees form until it gets a case here.
    switch (tab) {
    case ContactTab: return buildContactTab();
    case AppTab: return buildAppTab();
    case MessagingTab: return buildMessagingTab();
    case TopupTab: return buildTopupTab();
    case OfflineTab: return buildOfflineCardsTab();
    case PrepaidTab: return buildPrepaidMultipayTab();
    case CardStoreTab: return buildExternalCardStoreTab();
    case AffiliateTab: return buildAffiliateTab();
    case PolicyTab: return buildPolicyTab();
    default: return buildFeesTab();
    }
}

void AdminSystemSettingsScreen::rebuildTab(int tab)
{
    // A PageRedraw exists for a tab only after rebuildTabLater() has made one. Before that no
    // delayed drawing can be pending, and the tab is drawn directly.
    if (tabRedraws[tab])
        tabRedraws[tab]->now();
    else
        drawTab(tab);
}

void AdminSystemSettingsScreen::rebuildTabLater(int tab)
{
    // Made on first use and kept for later requests, also across a rebuild of the page. That works
    // because drawTab() looks up `tabViews` when it runs instead of holding on to an old view.
    if (!tabRedraws[tab])
        tabRedraws[tab] = new PageRedraw(this, [this, tab] { drawTab(tab); });
    tabRedraws[tab]->request();
}

void AdminSystemSettingsScreen::drawTab(int tab)
{
    // A delayed drawing can arrive after the page has changed to the loading or locked one, which
    // has no tabs to draw.
    if (!tabViews)
        return;
    QWidget* old = tabViews->widget(tab);
    // A tab redrawn while one of its fields is being typed in gives that field the keyboard back.
    QString focusedName;
    bool focusedIsNamed = false;
    // The walk goes from the focused widget up to, but not including, the old tab and stops at the
    // first name. In a text field the line edit has no name and its captioned box has, so for
    // "offline.maxCachedCards" the box is found and focusedIsNamed stays false. A switch carries
    // its id itself.
    for (QWidget* at = QApplication::focusWidget(); at && at != old && old->isAncestorOf(at); at = at->parentWidget()) {
        if (!at->objectName().isEmpty()) {
            focusedName = at->objectName();
            focusedIsNamed = at == QApplication::focusWidget();
            break;
        }
    }
    QWidget* fresh = buildTab(tab);
    // The new view takes the old one's index before the old one leaves, so the other tabs keep
    // their numbers. If tab 3 is open and redrawn, the new view gets 3 and the old one moves to 4
    // until it is removed.
    tabViews->insertWidget(tab, fresh);
    tabViews->removeWidget(old);
    retirePage(old);
    // Inserting and removing shift the stack's current index, and removing the shown view makes
    // the stack choose another. The bar was not touched and still knows the open tab.
    tabViews->setCurrentIndex(tabBar->currentIndex());
    // This comes last because changing the stack's current page can move the keyboard focus as
    // well.
    if (!focusedName.isEmpty()) {
        QWidget* target = fresh->findChild<QWidget*>(focusedName);
        // Only the named box was found, so the focus goes to the line edit inside it.
        if (target && !focusedIsNamed)
            if (QLineEdit* edit = target->findChild<QLineEdit*>())
                target = edit;
        if (target)
            target->setFocus();
    }
}

// ---- Builders ----

QWidget* AdminSystemSettingsScreen::tabScroll(QWidget* column)
{
    column->layout()->setContentsMargins(4, 4, 4, 16);
    // The cast is used without a test, so `column` must have a box layout, as the tabs built below
    // do. Call this after the last card is added: the stretch takes the spare height and keeps the
    // cards at the top.
    qobject_cast<QBoxLayout*>(column->layout())->addStretch(1);
    return settingsScroll(column);
}

QWidget* AdminSystemSettingsScreen::card(QWidget* parent)
{
    // The callers cast the returned widget back to PelveraCard with static_cast to reach its
    // content layout, so this must go on creating that type.
    auto* surface = new PelveraCard(parent);
    surface->setShadowLevel(PelveraShadowLevel::soft);
    surface->contentLayout()->setSpacing(14);
    return surface;
}

QWidget* AdminSystemSettingsScreen::sectionHeader(const QString& title, const QString& subtitle, const QString& icon,
                                                  QWidget* trailing)
{
    // An empty subtitle is passed on as "no subtitle", not as an empty line of text.
    return new AdminSectionHeader(title, subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle), icon,
                                  trailing);
}

QWidget* AdminSystemSettingsScreen::numberField(const QString& label, const QString& id, bool decimal,
                                                const QString& suffix)
{
    auto* edit = new QLineEdit(values.text(id));
    // The hint only selects the keys of an on-screen keyboard and rejects nothing. What is typed
    // reaches `values` as raw text, even if it is not a number.
    edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    // textEdited fires for the user's typing and not for setText(), so only real edits are written
    // back. The id is captured by value because the connection lives longer than this call.
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { values.setText(id, text); });
    QWidget* box = captioned(label, edit, suffix, 220, nullptr);
    // The id names the box and not the line edit, and it stays the same across redraws, which lets
    // drawTab() find the field again.
    box->setObjectName(id);
    return box;
}

QWidget* AdminSystemSettingsScreen::feeField(const QString& label, const QString& id, const QString& suffix)
{
    auto* edit = new QLineEdit(values.text(id));
    // Decimal input is hinted for all fee fields, including the ones that hold counts.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { values.setText(id, text); });
    QWidget* box = captioned(label, edit, suffix, 190, nullptr);
    box->setObjectName(id);
    return box;
}

QWidget* AdminSystemSettingsScreen::textField(const QString& label, const QString& id, const QString& hint,
                                              bool obscure)
{
    auto* edit = new QLineEdit(values.text(id));
    edit->setPlaceholderText(hint);
    // Besides hiding the characters, the hints ask an input method not to store the text or
    // suggest it later.
    if (obscure) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { values.setText(id, text); });
    QWidget* box = captioned(label, edit, {}, 220, nullptr);
    box->setObjectName(id);
    return box;
}

QWidget* AdminSystemSettingsScreen::lineField(const QString& label, const QString& id, int width)
{
    auto* edit = new QLineEdit(values.text(id));
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { values.setText(id, text); });
    QWidget* box = captioned(label, edit, {}, width, nullptr);
    box->setObjectName(id);
    return box;
}

QWidget* AdminSystemSettingsScreen::multiLineField(const QString& label, const QString& id, int minLines, int maxLines)
{
    auto* edit = new QPlainTextEdit(values.text(id));
    // The Tab key moves to the next field instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // The heights count text lines plus 20 pixels. With a line spacing of 16, a field of 4 to 6
    // lines may be 84 to 116 pixels high; longer text scrolls inside it.
    edit->setMinimumHeight(minLines * line + 20);
    edit->setMaximumHeight(maxLines * line + 20);
    // QPlainTextEdit has no textEdited, and textChanged also fires for changes made by code. The
    // first text is given to the constructor, before this connection exists, so building the field
    // writes nothing back.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] { values.setText(id, edit->toPlainText()); });
    QWidget* box = captioned(label, edit, {}, -1, nullptr);
    box->setObjectName(id);
    return box;
}

QWidget* AdminSystemSettingsScreen::switchTile(const QString& title, const QString& subtitle, const QString& id)
{
    auto* tile = new QWidget;
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = AppTheme::label(title, {15, 700, AppTheme::ink, 0}, tile);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* line = AppTheme::label(subtitle, {13, 500, AppTheme::mutedText, 1.4}, tile);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    row->addLayout(column, 1);
    auto* toggle = new ToggleSwitch(tile);
    // Here the id names the toggle itself and not the tile around it, unlike the text fields.
    toggle->setObjectName(id);
    toggle->setValue(values.flag(id));
    connect(toggle, &ToggleSwitch::changeRequested, this, [this, id, toggle](bool on) {
        // The handler stores the state and then sets the toggle to it, so the switch shown and
        // `values` agree.
        values.setFlag(id, on);
        toggle->setValue(on);
    });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return tile;
}

QWidget* AdminSystemSettingsScreen::roleLimitFields(const char* section, const std::array<const char*, 9>& labels,
                                                    QWidget* parent)
{
    // Runs parallel to `labels`: the caption at a position belongs to the role at the same
    // position. In the call from the fees tab "177" stands third and so captions basicLimit.
    // Reordering one list alone would put numbers under the wrong role.
    static const char* const roles[] = {"defaultLimit", "restrictedLimit", "basicLimit", "verifiedLimit", "driverLimit",
                                        "marketerLimit", "supportLimit", "financeLimit", "adminLimit"};
    QList<QWidget*> fields;
    for (std::size_t i = 0; i < labels.size(); ++i)
        fields.append(numberField(key(labels[i]), SystemSettingsEditor::fieldId(section, roles[i])));
    return wrapRow(fields, parent);
}

QWidget* AdminSystemSettingsScreen::wrapRow(const QList<QWidget*>& items, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* flow = new FlowLayout(holder, 16, 16);
    for (QWidget* item : items)
        flow->addWidget(item);
    return holder;
}

// ---- Form tabs ----

QWidget* AdminSystemSettingsScreen::buildContactTab()
{
    const AppLocalizer texts = loc(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("018"), key("061"), "support-agent"_icon));
    QWidget* surface = card(column);
    auto* content = static_cast<PelveraCard*>(surface)->contentLayout();
    content->addWidget(lineField(key("019"), QStringLiteral("contact.title")));
    // The caption asks for an SMS number although the id says supportWhatsapp; the text is kept
    // under that id, so look for it by the id and not by the caption.
    content->addWidget(lineField(texts.text(QStringLiteral("رقم SMS للدعم"), QStringLiteral("Support SMS number")),
                                 QStringLiteral("contact.supportWhatsapp")));
    content->addWidget(lineField(key("021"), QStringLiteral("contact.supportEmail")));
    content->addWidget(lineField(key("022"), QStringLiteral("contact.address")));
    layout->addWidget(surface);
    return tabScroll(column);
}

QWidget* AdminSystemSettingsScreen::buildAppTab()
{
    const AppLocalizer texts = loc(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("040"), key("062"), "tune"_icon));
    QWidget* surface = card(column);
    auto* content = static_cast<PelveraCard*>(surface)->contentLayout();
    content->addWidget(switchTile(key("042"), {}, QStringLiteral("auth.registrationEnabled")));
    content->addWidget(switchTile(key("146"), key("147"), QStringLiteral("auth.loginOtpRequired")));
    content->addWidget(switchTile(texts.text(QStringLiteral("تنبيهات الإدارة عبر SMS"), QStringLiteral("Admin alerts via SMS")),
                                  QStringLiteral("عند إيقافه لن يستخدم SMS لتنبيهات الإدارة الخارجية."),
                                  QStringLiteral("auth.adminAlertsSmsEnabled")));
    // The one field of this tab whose id starts with "transfer"; the others here belong to "auth".
    content->addWidget(lineField(key("043"), QStringLiteral("transfer.unverifiedTransferLimit")));
    content->addWidget(lineField(key("044"), QStringLiteral("auth.minSupportedVersion")));
    content->addWidget(lineField(key("045"), QStringLiteral("auth.latestVersion")));
    for (const auto& [number, id] : {std::pair{"051", "auth.androidStoreUrl"}, std::pair{"052", "auth.iosStoreUrl"},
                                     std::pair{"059", "auth.webStoreUrl"}}) {
        QWidget* field = lineField(key(number), QLatin1String(id));
        // Relies on lineField() placing a QLineEdit inside the box it returns, since the result of
        // the search is used untested.
        field->findChild<QLineEdit*>()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        content->addWidget(field);
    }
    auto* note = AppTheme::label(key("060"), {12, 500, AppTheme::mutedText, 0}, surface);
    AppTheme::keepToStart(note);
    content->addWidget(note);
    layout->addWidget(surface);
    return tabScroll(column);
}

QWidget* AdminSystemSettingsScreen::buildOfflineCardsTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("075"), key("076"), "cloud-off"_icon));
    QWidget* surface = card(column);
    // The first three are whole numbers and get the digits hint; only the pending amount asks for
    // decimal input.
    static_cast<PelveraCard*>(surface)->contentLayout()->addWidget(wrapRow(
        {numberField(key("077"), QStringLiteral("offline.syncIntervalMinutes"), false, key("081")),
         numberField(key("078"), QStringLiteral("offline.maxCachedCards")),
         numberField(key("079"), QStringLiteral("offline.maxPendingCount")),
         numberField(key("080"), QStringLiteral("offline.maxPendingAmount"), true)},
        surface));
    layout->addWidget(surface);
    return tabScroll(column);
}

QWidget* AdminSystemSettingsScreen::buildAffiliateTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("067"), key("068"), "campaign"_icon));
    QWidget* surface = card(column);
    auto* content = static_cast<PelveraCard*>(surface)->contentLayout();
    content->addWidget(switchTile(key("069"), key("070"), QStringLiteral("affiliate.enabled")));
    // The amounts of this tab are plain line fields: they take the full width and, unlike
    // numberField(), carry no numeric input hint.
    content->addWidget(lineField(key("071"), QStringLiteral("affiliate.rewardAmount")));
    content->addWidget(lineField(key("072"), QStringLiteral("affiliate.firstTopupMinAmount")));
    content->addWidget(lineField(key("073"), QStringLiteral("affiliate.marketerDebtLimit")));
    auto* note = AppTheme::label(key("074"), {12, 500, AppTheme::mutedText, 1.4}, surface);
    note->setWordWrap(true);
    AppTheme::keepToStart(note);
    content->addWidget(note);
    layout->addWidget(surface);
    return tabScroll(column);
}

QWidget* AdminSystemSettingsScreen::buildPolicyTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("026"), key("064"), "policy"_icon));
    QWidget* surface = card(column);
    auto* content = static_cast<PelveraCard*>(surface)->contentLayout();
    content->addWidget(lineField(key("027"), QStringLiteral("usage_policy.title")));
    content->addWidget(multiLineField(key("028"), QStringLiteral("usage_policy.content"), 4, 6));
    layout->addWidget(surface);
    return tabScroll(column);
}

QWidget* AdminSystemSettingsScreen::buildFeesTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("057"), key("065"), "payments"_icon));

    // The first part is the field's name within the "fees" section and the second its caption. The
    // fields appear in the order of this list, so a new fee needs just one more row here.
    const std::pair<const char*, QString> feeLabels[] = {
        {"walletTopupPercent", key("029")},
        {"walletTransferPercent", key("030")},
        {"cardRedeemPercent", key("031")},
        {"cardResellPercent", key("032")},
        {"cardPrintRequestPercent", key("033")},
        {"cardPrintCardsPerA4Page", QStringLiteral("عدد البطاقات في صفحة A4")},
        {"cardPrintPageGroupSize", QStringLiteral("عدد صفحات A4 لكل رسم")},
        {"cardPrintPageGroupFee", QStringLiteral("رسم كل مجموعة صفحات")},
        {"withdrawPercent", QStringLiteral("رسوم السحب")},
        {"standardCardIssueCost", QStringLiteral("رسوم بطاقة رصيد عند الاستخدام")},
        {"deliveryCardIssueCost", QStringLiteral("رسوم بطاقة توصيل عند الاستخدام")},
        {"privateCardIssueCost", QStringLiteral("رسوم البطاقة الخاصة عند الإنشاء")},
        {"singleUseTicketIssueCost", QStringLiteral("رسوم إصدار بطاقة خاصة")},
        {"appointmentTicketIssueCost", QStringLiteral("رسوم إصدار تذكرة موعد")},
        {"queueTicketIssueCost", QStringLiteral("رسوم إصدار تذكرة طابور")},
        {"subscriptionCardIssueCost", QStringLiteral("رسوم إصدار بطاقة اشتراك")},
        {"attendanceCardIssueCost", QStringLiteral("رسوم إصدار بطاقة حضور وانصراف")},
    };
    QWidget* feeCard = card(column);
    QList<QWidget*> feeFields;
    for (const auto& [name, label] : feeLabels) {
        // The two counts are whole numbers, not percentages.
        const bool count = qstrcmp(name, "cardPrintCardsPerA4Page") == 0 || qstrcmp(name, "cardPrintPageGroupSize") == 0;
        // The empty suffix must be passed explicitly, because feeField() uses "%" when the
        // argument is left out. captioned() then adds no text after the entry.
        feeFields.append(feeField(label, SystemSettingsEditor::fieldId("fees", name), count ? QString() : QStringLiteral("%")));
    }
    static_cast<PelveraCard*>(feeCard)->contentLayout()->addWidget(wrapRow(feeFields, feeCard));
    layout->addWidget(feeCard);

    QWidget* scanCard = card(column);
    auto* content = static_cast<PelveraCard*>(scanCard)->contentLayout();
    content->addWidget(AppTheme::label(key("169"), AppTheme::sectionTitle(), scanCard));
    auto* explain = AppTheme::label(key("170"), {13, 500, AppTheme::mutedText, 1.4}, scanCard);
    explain->setWordWrap(true);
    content->addWidget(explain);
    // The nine keys must stand in the order of the roles in roleLimitFields(), which pairs them by
    // position.
    content->addWidget(
        roleLimitFields("card_scan_limits", {"201", "202", "177", "203", "179", "180", "204", "182", "183"}, scanCard));
    content->addWidget(switchTile(key("171"), key("172"), QStringLiteral("card_scan_limits.autoRedeemGlobalForced")));
    content->addWidget(AppTheme::label(QStringLiteral("خصم قراءات بدون استخدام"), AppTheme::sectionTitle(), scanCard));
    auto* chargeNote = AppTheme::label(
        QStringLiteral("حدد كل كم قراءة بدون استرداد يتم الخصم، وقيمة الخصم. اترك العدد أو القيمة 0 لتعطيل الخصم."),
        {13, 500, AppTheme::mutedText, 1.4}, scanCard);
    chargeNote->setWordWrap(true);
    content->addWidget(chargeNote);
    // The two fields work as a pair, as the note above them tells the administrator: 10 and 0.5
    // mean a charge of 0.5 for every 10 reads without redemption, and 0 in either one turns the
    // charge off. The amount replaces the default "%" with a currency sign.
    content->addWidget(wrapRow({numberField(QStringLiteral("عدد القراءات قبل الخصم"),
                                            QStringLiteral("card_scan_limits.withoutRedeemChargeEvery")),
                                feeField(QStringLiteral("قيمة الخصم"), QStringLiteral("card_scan_limits.withoutRedeemChargeAmount"),
                                         QStringLiteral("₪"))},
                               scanCard));
    layout->addWidget(scanCard);
    return tabScroll(column);
}

} // namespace pelvora
