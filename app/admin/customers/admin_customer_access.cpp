// The permissions and devices tabs of a customer's page: permission overrides saved on every
// flip, the restore of the account type's defaults, the device policy and the linked devices.
#include "app/admin/customers/admin_customer_screen.h"

#include "app/admin/components/admin_section_header.h"
#include "app/api/api_service.h"
#include "app/auth/permission_catalog.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

namespace pelvora {

namespace {

// No parent is set here; the card gets its owner when the caller adds it to the layout of a
// widget.
PelveraCard* card(const QString& name)
{
    auto* box = new PelveraCard;
    box->setObjectName(name);
    box->setShadowLevel(PelveraShadowLevel::soft);
    box->contentLayout()->setSpacing(12);
    return box;
}

// One linked device: its name, its id and the release button, in one row from 560 wide, else
// the button under the texts at the left edge.
class DeviceTile : public PelveraCard {
public:
    DeviceTile(const Json& device, const AppLocalizer& texts, std::function<void()> onRelease)
    {
        setObjectName(QStringLiteral("deviceTile"));
        setShadowLevel(PelveraShadowLevel::soft);
        const bool active = customer_page::isTrue(device, "isActiveDevice");
        auto* symbol = new IconBadge("phone"_icon, active ? AppTheme::success : AppTheme::mutedText,
                                     AppTheme::withAlpha(active ? AppTheme::success : AppTheme::mutedText, 0.12), 42, 12, this);
        symbol->setObjectName(QStringLiteral("deviceSymbol"));
        // The state is also stored as a property, so it can be read from the widget and not just
        // seen in its colour.
        symbol->setProperty("active", active);
        // Name and id may each be absent. The tile is built all the same, with a general text for
        // the name and a dash for the id, so such a device still has its release button.
        const std::optional<QString> name = json::qtext(json::find(device, "deviceName"));
        const std::optional<QString> id = json::qtext(json::find(device, "deviceId"));
        auto* column = new QVBoxLayout;
        QLabel* title = AppTheme::label(name ? *name : texts.tr(QStringLiteral("screens_admin_customer_screen.064")),
                                        {15, 800, AppTheme::ink, 0}, this);
        title->setObjectName(QStringLiteral("deviceName"));
        column->addWidget(title);
        QLabel* second = AppTheme::label(texts.tr(QStringLiteral("screens_admin_customer_screen.071"),
                                                  {{QStringLiteral("id"), id ? *id : QStringLiteral("-")}}),
                                         {13, 500, AppTheme::mutedText, 0}, this);
        second->setObjectName(QStringLiteral("deviceId"));
        column->addWidget(second);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addLayout(column, 1);
        release = new QToolButton(this);
        release->setObjectName(QStringLiteral("releaseDevice"));
        release->setIcon(icons().icon("delete"_icon, AppTheme::danger));
        release->setIconSize(QSize(22, 22));
        release->setAutoRaise(true);
        // With the tile as context object, the connection and the callback it holds go away when
        // the tile is deleted.
        QObject::connect(release, &QToolButton::clicked, this, std::move(onRelease));
        outer = new QBoxLayout(QBoxLayout::LeftToRight);
        outer->addLayout(row, 1);
        outer->addWidget(release, 0, Qt::AlignVCenter);
        contentLayout()->addLayout(outer);
        // Has to come last, as arrange() uses both `outer` and `release`. The width is not final
        // yet, and resizeEvent() repeats the choice once the tile is laid out.
        arrange();
    }
    bool isStacked() const { return outer->direction() == QBoxLayout::TopToBottom; }
    QToolButton* releaseButton() const { return release; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        PelveraCard::resizeEvent(event);
        arrange();
    }

private:
    void arrange()
    {
        // A width of 559 stacks and 560 gives one row. Only the direction and one alignment of the
        // existing layout change, so nothing is rebuilt and repeated calls with the same width
        // have no further effect.
        const bool wide = width() >= 560;
        outer->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Under the texts it keeps to the left edge in either language.
        outer->setAlignment(release, wide ? Qt::AlignVCenter : Qt::Alignment(Qt::AlignLeft | Qt::AlignAbsolute));
    }

    QBoxLayout* outer = nullptr;
    QToolButton* release = nullptr;
};

} // namespace

// ---- Permissions --------------------------------------------------------------------------------

QWidget* AdminCustomerScreen::buildPermissionsTab()
{
    // The widgets show `customerValue` and `busy` as they are during this call. savePermissions()
    // and restoreDefaultPermissions() do not touch them afterwards; they ask for a redraw instead.
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    PelveraCard* box = card(QStringLiteral("permissionsCard"));
    QVBoxLayout* content = box->contentLayout();
    content->addWidget(AppTheme::label(key("050"), AppTheme::sectionTitle()));
    QLabel* note = AppTheme::label(QStringLiteral("يمكن تعديل صلاحيات هذا المستخدم بشكل فردي، أو استعادة صلاحياته الافتراضية حسب نوع الحساب الحالي."),
                                   {13, 500, AppTheme::mutedText, 1.4});
    note->setWordWrap(true);
    content->addWidget(note);
    auto* hints = new QFrame;
    hints->setObjectName(QStringLiteral("permissionHints"));
    hints->setStyleSheet(QStringLiteral("#permissionHints { background: #E6FFFB; border-radius: 14px; }"));
    auto* hintRow = new QHBoxLayout(hints);
    const std::pair<const char*, QString> chips[] = {
        {"person", QStringLiteral("تعديل فردي مباشر")},
        {"sync", QStringLiteral("استعادة سريعة حسب نوع الحساب")},
        {"dashboard", QStringLiteral("إظهار العناصر حسب مستوى الصلاحية")}};
    for (const auto& [icon, text] : chips) {
        auto* chip = new QWidget;
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(8, 4, 8, 4);
        auto* symbol = new QLabel;
        // The icon names in the array are plain character data, so they are converted here,
        // whereas the other icons use the `_icon` literal.
        symbol->setPixmap(icons().icon(QString::fromLatin1(icon), AppTheme::primaryTeal).pixmap(16, 16));
        line->addWidget(symbol);
        line->addWidget(AppTheme::label(text, {12, 700, AppTheme::primaryTeal, 0}));
        hintRow->addWidget(chip);
    }
    hintRow->addStretch(1);
    content->addWidget(hints);
    const AppLocalizer texts = loc(this);
    auto* restore = new PelveraButton(texts.text(QStringLiteral("استعادة صلاحيات نوع الحساب"), QStringLiteral("Restore account type permissions")));
    restore->setObjectName(QStringLiteral("restorePermissions"));
    restore->setButtonIcon("sync"_icon);
    restore->setOutlined(true);
    restore->setLoading(busy);
    // While an action runs the button gets no press handler. restoreDefaultPermissions() tests
    // `busy` once more, which covers a button built before the flag was set.
    if (!busy)
        restore->setOnPressed([this] { ErrorHooks::detach(restoreDefaultPermissions()); });
    content->addWidget(restore, 0, Qt::AlignLeading);

    const Json* stored = json::find(customerValue, "permissions");
    // A missing entry, or one that is not an object, becomes an empty object, so the lookups and
    // the handlers below can rely on the type.
    const Json permissions = stored && stored->is_object() ? *stored : Json::object();
    // The catalogue decides which rows appear, not the stored object. A stored key that it does
    // not list gets no switch, but it stays in the copy handed to savePermissions().
    for (const PermissionGroup& group : PermissionCatalog::groups()) {
        PelveraCard* section = card(QStringLiteral("permissionGroup"));
        auto* heading = new QHBoxLayout;
        heading->addWidget(new IconBadge(group.icon, AppTheme::primaryTeal, AppTheme::selectedFill, 34, 10));
        heading->addWidget(AppTheme::label(PermissionCatalog::groupTitle(this, group), {15, 800, AppTheme::ink, 0}), 1);
        section->contentLayout()->addLayout(heading);
        for (const QString& permission : group.keys) {
            auto* row = new QHBoxLayout;
            auto* textsColumn = new QVBoxLayout;
            QLabel* title = AppTheme::label(PermissionCatalog::label(this, permission), {14, 700, AppTheme::ink, 0});
            title->setWordWrap(true);
            // Room for two lines and 4 pixels more: a line spacing of 18 gives 40. A longer title
            // wraps on but is cut off at that height.
            title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
            textsColumn->addWidget(title);
            const QString description = PermissionCatalog::description(this, permission).trimmed();
            if (!description.isEmpty()) {
                QLabel* sub = AppTheme::label(description, {12, 500, AppTheme::mutedText, 1.3});
                sub->setObjectName(QStringLiteral("permDescription:") + permission);
                sub->setWordWrap(true);
                sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 4);
                textsColumn->addWidget(sub);
            }
            row->addLayout(textsColumn, 1);
            auto* toggle = new ToggleSwitch;
            // The key is part of the object name, so the switch of one permission can be found
            // among them all.
            toggle->setObjectName(QStringLiteral("perm:") + permission);
            toggle->setValue(customer_page::isTrue(permissions, permission.toStdString()));
            // Each handler owns a copy of the whole permission set, taken when the tab was built.
            // With {a: true, b: false} stored, flipping b passes on {a: true, b: true}. The copy
            // is as old as its switch, so after a save the switches must be rebuilt before another
            // flip can start from the new values.
            connect(toggle, &ToggleSwitch::changeRequested, this, [this, permissions, permission](bool value) {
                // The switches always show the stored values; a flip only asks for the change.
                Json working = permissions;
                working[permission.toStdString()] = value;
                ErrorHooks::detach(savePermissions(std::move(working)));
            });
            row->addWidget(toggle);
            section->contentLayout()->addLayout(row);
        }
        content->addWidget(section);
    }
    column->addWidget(box);
    column->addStretch(1);
    return tab;
}

QCoro::Task<void> AdminCustomerScreen::savePermissions(Json working)
{
    // The switches stay connected while an action runs, unlike the restore button, so this test is
    // what turns a flip away. The flip is dropped, not queued.
    if (busy)
        co_return;
    // Taken before the first suspension, because the screen may be deleted while the request is
    // under way.
    LiveGuard self(this);
    // The flags and the overrides are both derived from `working`, so the two parts of the request
    // describe the same set.
    const CardPermissionFlags flags = customer_page::cardFlags(working);
    QCoro::Task<Json> request = api->updateAdminUserCardPermissions(customer_page::textOf(customerValue, "id"), flags,
                                                                    customer_page::permissionOverrides(working));
    const std::optional<Json> reply = co_await takeAccount(std::move(request));
    // `self` has to be tested before any member is used after the wait. Without a reply the
    // coroutine ends here and no redraw is asked for.
    if (!self || !reply)
        co_return;
    redraw.now(pageWidget);
}

QCoro::Task<void> AdminCustomerScreen::restoreDefaultPermissions()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    const Json* stored = json::find(customerValue, "permissions");
    // The card flags are sent as currently stored. What sets this request apart from
    // savePermissions() is the empty override object and the final `true`.
    const CardPermissionFlags flags = customer_page::cardFlags(stored && stored->is_object() ? *stored : Json::object());
    QCoro::Task<Json> request =
        api->updateAdminUserCardPermissions(customer_page::textOf(customerValue, "id"), flags, Json::object(), true);
    const std::optional<Json> reply = co_await takeAccount(std::move(request));
    if (!self || !reply)
        co_return;
    // Redrawn before the message, since showSuccess() is awaited and the page would otherwise keep
    // the old switches until it finished.
    redraw.now(pageWidget);
    const QString given = customer_page::textOf(*reply, "message");
    // A message in the reply takes precedence; the fixed sentence is used only when that text is
    // empty.
    const QString text = given.isEmpty() ? QStringLiteral("تمت استعادة صلاحيات المستخدم حسب نوع الحساب.") : given;
    // No member is used after this second suspension, so `self` needs no further test. Code added
    // below it would need one.
    co_await AppAlertService::showSuccess(this, text);
}

// ---- Devices ------------------------------------------------------------------------------------

QWidget* AdminCustomerScreen::buildDevicesTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    PelveraCard* policy = card(QStringLiteral("devicePolicyCard"));
    policy->contentLayout()->addWidget(AppTheme::label(key("060"), AppTheme::sectionTitle()));
    policy->contentLayout()->addWidget(AppTheme::label(key("061"), {13, 700, AppTheme::mutedText, 0}));
    // Filled from `editorValues`, not from the customer data, so a number typed but not yet saved
    // survives a rebuild of the tab.
    auto* maxDevices = new QLineEdit(editorValues.maxDevices);
    maxDevices->setObjectName(QStringLiteral("maxDevicesField"));
    maxDevices->setMinimumHeight(42);
    // This only advises on-screen keyboards. Other characters can still be typed or pasted, and
    // saveDevicePolicy() passes the text on to devicePolicy() as it stands.
    maxDevices->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited is emitted for the user's edits and not for setText(), so only typed changes are
    // written back.
    connect(maxDevices, &QLineEdit::textEdited, this, [this](const QString& text) { editorValues.maxDevices = text; });
    policy->contentLayout()->addWidget(maxDevices);
    auto* save = new PelveraButton(key("062"));
    save->setObjectName(QStringLiteral("saveDevicePolicy"));
    save->setButtonIcon("lock-clock"_icon);
    save->setOutlined(true);
    save->setLoading(busy);
    // The same arrangement as the restore button: no handler while busy, and a second test inside
    // saveDevicePolicy().
    if (!busy)
        save->setOnPressed([this] { ErrorHooks::detach(saveDevicePolicy()); });
    policy->contentLayout()->addWidget(save, 0, Qt::AlignLeading);
    column->addWidget(policy);

    // Without a trailing widget this header keeps its stacked form at any width.
    column->addWidget(new AdminSectionHeader(key("063"), std::nullopt, "devices"_icon));
    if (deviceList.empty()) {
        QLabel* empty = AppTheme::label(key("070"), AppTheme::mutedLabel());
        empty->setObjectName(QStringLiteral("noDevices"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    const AppLocalizer texts = loc(this);
    // Each handler holds its own copy of the device, so it does not depend on `deviceList` staying
    // unchanged while the tile is on screen.
    for (const Json& device : deviceList)
        column->addWidget(new DeviceTile(device, texts, [this, device] { ErrorHooks::detach(releaseDevice(device)); }));
    column->addStretch(1);
    return tab;
}

QCoro::Task<void> AdminCustomerScreen::saveDevicePolicy()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    // Read at the moment of the press. Both values of the request come from this one text, so they
    // cannot stem from different edits.
    const customer_page::DevicePolicy policy = customer_page::devicePolicy(editorValues.maxDevices);
    QCoro::Task<Json> request = api->updateAdminUserDevicePolicy(customer_page::textOf(customerValue, "id"),
                                                                 policy.allowMultiDevice, policy.maxDevices);
    // A failure is said out loud: the field still shows the typed number, so a silent failure
    // would read as saved. The editor keeps what was typed; the next load refills it.
    const std::optional<Json> reply = co_await takeAccount(std::move(request));
    if (!self || !reply)
        co_return;
    redraw.now(pageWidget);
}

// `device` is taken by value so that the coroutine frame owns it. The handler that started the
// call belongs to a tile, which may be gone before the request ends.
QCoro::Task<void> AdminCustomerScreen::releaseDevice(Json device)
{
    if (busy)
        co_return;
    LiveGuard self(this);
    QCoro::Task<Json> request =
        api->releaseAdminUserDevice(customer_page::textOf(customerValue, "id"), customer_page::textOf(device, "id"));
    ActionFailure failure;
    // The other three actions go through takeAccount(); this one uses runAction() directly, with
    // its own failure settings.
    failure.quiet = true;
    const std::optional<Json> reply = co_await runAction(std::move(request), failure);
    if (!self || !reply)
        co_return;
    // The reply is only tested for presence and its content is not read. The page is brought up to
    // date by loading the customer again, where the other actions call redraw.now().
    co_await loadCustomer(false);
}

} // namespace pelvora
