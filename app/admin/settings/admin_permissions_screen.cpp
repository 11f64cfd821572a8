/*
 * Lets a permitted administrator switch permissions on or off per role and send them back as one
 * JSON object. The screen starts in a loading state, then load() checks the permission, fetches
 * the templates and leaves flags from which face() picks the page that rebuild() builds. Toggles
 * write straight into templateValues, the shared working copy, and nothing reaches the server
 * until save() sends it. The static PermissionTemplates functions parse, read and copy that JSON
 * without touching any widget.
 */
#include "app/admin/settings/admin_permissions_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_section_header.h"
#include "app/admin/settings/settings_tools.h"
#include "app/admin/settings/settings_widgets.h"
#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/permission_catalog.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/tab_rows.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <stdexcept>

namespace pelvora {

// ---- Rules ----

std::pair<QList<PermissionTemplates::Role>, Json> PermissionTemplates::read(const Json& reply)
{
    // Roles without a value give an empty list, which load() accepts as success. A value of the
    // wrong type throws instead, and load() turns that into its error.
    QList<Role> roles;
    const Json* list = json::find(reply, "roles");
    if (json::hasValue(list)) {
        if (!list->is_array())
            throw std::runtime_error("type error: roles is not a list");
        for (const Json& entry : *list) {
            if (!entry.is_object())
                throw std::runtime_error("type error: a role is not an object");
            // An entry with no usable text still gets a tab: {"value":"editor"} becomes role
            // "editor" labelled "-". Entries without a value all become "basic" and so share one
            // template.
            roles.append({json::qtext(json::find(entry, "value")).value_or(QStringLiteral("basic")),
                          json::qtext(json::find(entry, "label")).value_or(QStringLiteral("-"))});
        }
    }
    Json templates = Json::object();
    const Json* given = json::find(reply, "templates");
    if (json::hasValue(given)) {
        if (!given->is_object())
            throw std::runtime_error("type error: templates is not an object");
        templates = *given;
    }
    return {roles, templates};
}

// Off is the answer for an unknown role, an unknown key or a value that isn't a boolean. With
// {"basic":{"a":true,"b":1}}, "a" is on while "b" is off, because 1 is not accepted as true.
bool PermissionTemplates::isOn(const Json& templates, const QString& role, const QString& key)
{
    const Json* entry = json::find(templates, role.toStdString());
    const Json* value = entry ? json::find(*entry, key.toStdString()) : nullptr;
    return value && value->is_boolean() && value->get<bool>();
}

// Works on a copy, so the caller's object changes only when it assigns the result. Other roles and
// keys are carried over, and switching off stores false rather than removing the key:
// {"basic":{"a":true}} with "b" set to false gives {"basic":{"a":true,"b":false}}.
Json PermissionTemplates::with(const Json& templates, const QString& role, const QString& key, bool value)
{
    Json result = templates.is_object() ? templates : Json::object();
    const std::string roleKey = role.toStdString();
    const Json* current = json::find(result, roleKey);
    // A role that is missing or holds something other than an object starts from an empty one. The
    // entry is copied out because current points into result, which is written to below.
    Json entry = current && current->is_object() ? *current : Json::object();
    entry[key.toStdString()] = value;
    result[roleKey] = std::move(entry);
    return result;
}

// ---- Screen ----

AdminPermissionsScreen::AdminPermissionsScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminPermissionsScreen"));
    useReadingOrderFocus(this);
    // rebuild() adds its pages to layout(), so this layout has to be installed before anything is
    // drawn.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    redraw.now();
    // Starts loading once control is back in the event loop, so a caller can connect to
    // loadFinished() first. With this as the context, the call is dropped if the screen is
    // destroyed before then.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

QWidget* AdminPermissionsScreen::create(const QVariantMap&) { return new AdminPermissionsScreen; }

// The order decides. Loading wins over everything, and an error gets its own page only while
// allowed is false. A failed reload after an earlier success therefore stays on the editor with
// the values already held.
AdminPermissionsScreen::Face AdminPermissionsScreen::face() const
{
    if (loading)
        return Face::Loading;
    if (error && !allowed)
        return Face::LoadError;
    return allowed ? Face::Editor : Face::Locked;
}

QString AdminPermissionsScreen::key(const char* number) const
{
    return loc(this).tr(QStringLiteral("screens_admin_permissions_screen.") + QLatin1String(number));
}

// Each way out with the screen still alive emits loadFinished(), whether the result is an editor,
// a lock or an error. If the screen is destroyed during a wait, the coroutine ends without
// touching members or emitting.
QCoro::Task<void> AdminPermissionsScreen::load()
{
    LiveGuard self(this);
    error.reset();
    // The loading page appears only while there are no roles to show; otherwise the editor stays
    // in place during a reload.
    if (roleList.isEmpty()) {
        loading = true;
        // A retry from the error card's button: drawn after its signal.
        redraw.request();
    }
    std::exception_ptr failure;
    try {
        const bool permitted = co_await settings_tools::canManageSystemSettings();
        if (!self)
            co_return;
        if (!permitted) {
            allowed = false;
            error.reset();
            loading = false;
            // The permission comes from the cached user, maybe still inside the retry's signal.
            redraw.request();
            emit loadFinished();
            co_return;
        }
        // The local copy keeps the service alive while the request is suspended, even if the
        // screen and its api member are destroyed.
        const std::shared_ptr<ApiService> client = api;
        const Json reply = co_await client->getPermissionTemplates();
        if (!self)
            co_return;
        // Parsing comes before any member is assigned, so a malformed reply throws with the
        // previous roles, templates and allowed flag intact.
        auto [roles, templates] = PermissionTemplates::read(reply);
        allowed = true;
        error.reset();
        roleList = std::move(roles);
        templateValues = std::move(templates);
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception can also arrive after the screen is gone, and it skips the checks inside the
    // try block, so the guard is tested again here.
    if (!self)
        co_return;
    if (failure)
        error = ErrorValue(failure);
    loading = false;
    redraw.now(page);
    emit loadFinished();
}

QCoro::Task<void> AdminPermissionsScreen::save()
{
    // A second call during a save returns at once and emits no saveFinished(). The flag is set
    // before the first wait, and buildEditor() reads it too, so a button rebuilt meanwhile also
    // starts disabled.
    if (saving)
        co_return;
    LiveGuard self(this);
    saving = true;
    saveButton->setLabel(key("004"));
    saveButton->setEnabled(false);
    const std::shared_ptr<ApiService> client = api;
    // The templates as they are now; changes made while this save runs wait for the next one.
    const Json sent = templateValues;
    std::exception_ptr failure;
    try {
        co_await client->updatePermissionTemplates(sent);
    } catch (...) {
        // The exception is only stored here because C++ does not allow co_await inside a catch
        // block, and the error alert has to be awaited.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), key("002"));
    else
        co_await AppAlertService::showSuccess(this, key("045"), key("001"));
    if (!self)
        co_return;
    saving = false;
    // The page may have been rebuilt during the waits, so this is either the current button or
    // null when the present page has none.
    if (saveButton) {
        saveButton->setLabel(key("005"));
        saveButton->setEnabled(true);
    }
    emit saveFinished();
}

void AdminPermissionsScreen::rebuild()
{
    QLayout* root = layout();
    // The button belongs to the page about to be retired, so the pointer is cleared first. Only
    // buildEditor() sets it again, and only when there are roles.
    saveButton = nullptr;
    retirePage(page);
    page = nullptr;
    switch (face()) {
    case Face::Loading:
        page = new PelveraPageLoadingScaffold(this);
        break;
    case Face::LoadError: {
        page = new PageScaffold(this);
        page->setTitle(key("003"));
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        // Dereferencing error relies on face(), which returns LoadError only when an error is set.
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*error), [this] { ErrorHooks::detach(load()); }, holder));
        column->addStretch(1);
        page->setBody(new ResponsiveScaffoldContainer(holder, 620, AppTheme::pagePadding(this, 24), true));
        break;
    }
    case Face::Editor:
        page = new PageScaffold(this);
        page->setTitle(key("003"));
        page->setBody(buildEditor());
        break;
    case Face::Locked:
        page = new PageScaffold(this);
        page->setTitle(key("003"));
        page->setBody(settingsLockCard(key("046")));
        break;
    }
    page->setObjectName(QStringLiteral("permissionsPage"));
    root->addWidget(page);
}

QWidget* AdminPermissionsScreen::buildEditor()
{
    // Without a role there is nothing to switch on or off, nor to save.
    if (roleList.isEmpty())
        return settingsNoticeCard("admin-panel-settings"_icon,
                                  loc(this).text(QStringLiteral("لا توجد أدوار لضبط صلاحياتها بعد"),
                                                 QStringLiteral("There are no roles to set permissions for yet")),
                                  QStringLiteral("noRolesCard"), QStringLiteral("noRolesText"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* bar = new PelveraCard(body);
    bar->setPadding(QMargins(10, 6, 10, 6));
    auto* tabs = new TabRows(bar);
    tabs->setObjectName(QStringLiteral("roleTabs"));
    auto* views = new QStackedWidget(body);
    // Tab and view are added in the same pass, so their indexes match: the third role has index 2
    // in both. The connection below depends on this.
    for (const PermissionTemplates::Role& role : roleList) {
        tabs->addTab(role.label);
        views->addWidget(buildRoleView(role.value));
    }
    connect(tabs, &TabRows::currentChanged, views, &QStackedWidget::setCurrentIndex);
    bar->contentLayout()->addWidget(tabs);
    column->addWidget(bar);
    column->addWidget(views, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    saveButton = new PelveraButton(saving ? key("004") : key("005"), body);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonIcon("download-done"_icon);
    saveButton->setEnabled(!saving);
    saveButton->setOnPressed([this] { ErrorHooks::detach(save()); });
    actions->addWidget(saveButton);
    column->addLayout(actions);
    return new ResponsiveScaffoldContainer(body, 1200, AppTheme::pagePadding(this, 12), true);
}

// Rows come from the permission catalog, not from the reply. A key the server sent that the
// catalog lacks gets no switch, but it stays in templateValues and is sent back on save.
QWidget* AdminPermissionsScreen::buildRoleView(const QString& role)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("role.") + role);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 16);
    column->setSpacing(14);
    auto* intro = new PelveraCard(content);
    auto* explain = AppTheme::label(key("041"), {14, 500, AppTheme::mutedText, 1.5}, intro);
    explain->setWordWrap(true);
    intro->contentLayout()->addWidget(explain);
    column->addWidget(intro);
    for (const PermissionGroup& group : PermissionCatalog::groups()) {
        auto* section = new PelveraCard(content);
        section->contentLayout()->setSpacing(8);
        section->contentLayout()->addWidget(
            new AdminSectionHeader(PermissionCatalog::groupTitle(this, group), std::nullopt, group.icon, nullptr, section));
        for (const QString& permission : group.keys)
            section->contentLayout()->addWidget(buildPermissionToggle(permission, role, section));
        column->addWidget(section);
    }
    column->addStretch(1);
    return settingsScroll(content);
}

QWidget* AdminPermissionsScreen::buildPermissionToggle(const QString& permission, const QString& role, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = AppTheme::label(PermissionCatalog::label(this, permission), {15, 700, AppTheme::ink, 0}, tile);
    title->setWordWrap(true);
    texts->addWidget(title);
    const QString description = PermissionCatalog::description(this, permission);
    if (!description.isEmpty()) {
        auto* line = AppTheme::label(description, {13, 500, AppTheme::mutedText, 1.4}, tile);
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(tile);
    toggle->setObjectName(role + u'.' + permission);
    toggle->setValue(PermissionTemplates::isOn(templateValues, role, permission));
    // Stores the change first, then moves the switch to match. Role and permission are captured as
    // copies because the references end with this method, while the toggle pointer holds since the
    // connection goes away with its sender. Switches of all roles update the same templateValues,
    // so one save covers every tab.
    connect(toggle, &ToggleSwitch::changeRequested, this, [this, toggle, role, permission](bool on) {
        templateValues = PermissionTemplates::with(templateValues, role, permission, on);
        toggle->setValue(on);
    });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return tile;
}

} // namespace pelvora
