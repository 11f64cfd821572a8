/*
 * Shows administrators the supported locations as a grid of cards and carries out their edits,
 * approvals, rejections and deletions. The first show starts load(), which fills the state fields;
 * rebuild() then turns them into a loading page, a closed page or the list. Card buttons start
 * coroutines with a copy of their record: moderate() for approve, reject and delete,
 * showLocationDialog() and saveLocation() for the form. A successful change replaces the whole
 * list with the one the service answers, and a failed one leaves it as it was. The busy id admits
 * one moderation at a time and marks its card.
 */
#include "app/locations/admin_locations_screen.h"

#include "app/admin/components/admin_card_frame.h"
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/rejection_reason_dialog.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/locations/location_form_dialog.h"
#include "app/locations/location_submission.h"
#include "app/locations/supported_locations.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>

namespace pelvora {

using supported_location::textOf;

namespace {

// Screen and card texts live under different prefixes, so "001" through key() and "001" through
// cardKey() are two different texts.
QString key(const char* name) { return QStringLiteral("screens_admin_locations_screen.") + QLatin1String(name); }
QString cardKey(const char* number) { return QStringLiteral("widgets_admin_admin_location_card.") + QLatin1String(number); }

// Lets plain void callbacks, such as a button click, start a coroutine that nobody awaits;
// ErrorHooks receives the task.
void detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

// A square action of the card in its colour; busy, a spinner in place of the icon and no reaction.
QToolButton* squareButton(const QString& name, const QString& icon, const QColor& color, bool busy,
                          std::function<void()> action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(20, 20));
    button->setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The colour is written as HexArgb because the default name() leaves out the alpha, which
    // would turn the faint tint into the full colour.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                              .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    if (busy) {
        // The margins centre the spinner: 10 + 20 + 10 fills the 40 pixel button. No click is
        // connected in this branch, which is what makes a busy button inert even though it stays
        // enabled.
        auto* holder = new QHBoxLayout(button);
        holder->setContentsMargins(10, 10, 10, 10);
        auto* spinner = new PelveraSpinner(20, 2, button);
        spinner->setColor(color);
        holder->addWidget(spinner);
        button->setProperty("busy", true);
    } else {
        button->setIcon(icons().icon(icon, color));
        // The action must not be empty, since calling an empty std::function throws. The card
        // therefore tests its optional actions before making their buttons.
        QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    }
    return button;
}

} // namespace

// ---- The card -------------------------------------------------------------------------------

AdminLocationCard::AdminLocationCard(const Json& location, bool busy, bool deleteBusy, Actions actions,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminLocationCard"));
    const AppLocalizer texts = loc(parent);
    PelveraCard* card = fillWithCard(this, 10);
    QVBoxLayout* column = card->contentLayout();

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new IconBadge("location"_icon, AppTheme::primaryTeal,
                                     AppTheme::withAlpha(AppTheme::primaryTeal, 0.1), 44, 14, card),
                       0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    const QString title = textOf(location, "title");
    // A location without a title gets the "001" text, so the heading is not left blank.
    auto* name = new ClampedText(title.isEmpty() ? texts.tr(cardKey("001")) : title, {16, 800, AppTheme::ink, 0}, 2, card);
    name->setObjectName(QStringLiteral("locationTitle"));
    names->addWidget(name);
    const QString type = textOf(location, "type");
    const QString address = textOf(location, "address");
    // Type and address may run in another writing direction than the interface. Isolating each
    // keeps it from reordering the bullet and its neighbour; the fallback texts are in the
    // interface language and go in as they are.
    names->addWidget(new ClampedText((type.isEmpty() ? texts.tr(cardKey("003")) : isolate(type)) + QStringLiteral(" • ") +
                                         (address.isEmpty() ? texts.tr(cardKey("002")) : isolate(address)),
                                     {13, 500, AppTheme::mutedText, 0}, 2, card));
    heading->addLayout(names, 1);
    auto* pills = new QVBoxLayout;
    pills->setSpacing(6);
    // A record without a status is an approved one here.
    const QString status = textOf(location, "status");
    // Any status other than empty, "approved" or "rejected" gets the amber pill, not just
    // "pending". The approve and reject buttons are stricter: buildListPage() offers them for
    // exactly "pending".
    QWidget* statusPill = status.isEmpty() || status == u"approved"
        ? admin_page::pill(texts.tr(cardKey("006")), AppTheme::success)
        : status == u"rejected" ? admin_page::pill(texts.tr(cardKey("007")), AppTheme::danger)
                                : admin_page::pill(texts.tr(cardKey("008")), AppTheme::amber);
    statusPill->setObjectName(QStringLiteral("statusPill"));
    pills->addWidget(statusPill, 0, Qt::AlignTrailing);
    const Json* active = json::find(location, "isActive");
    // Only an explicit boolean false makes a location inactive. A missing field, null or the
    // string "false" all show the active pill.
    const bool inactive = active && active->is_boolean() && !active->get<bool>();
    QWidget* activity = inactive ? admin_page::pill(texts.tr(cardKey("005")), AppTheme::mutedText)
                                 : admin_page::pill(texts.tr(cardKey("004")), AppTheme::ink);
    activity->setObjectName(QStringLiteral("activityPill"));
    pills->addWidget(activity, 0, Qt::AlignTrailing);
    pills->addStretch(1);
    heading->addLayout(pills);
    column->addLayout(heading);

    const QString linked = textOf(location, "linkedDisplayName").trimmed();
    const QString creator = textOf(location, "createdByDisplayName").trimmed();
    const TextStyle accountStyle{13, 600, AppTheme::mutedText, 0};
    if (!linked.isEmpty())
        column->addWidget(AppTheme::label(texts.tr(cardKey("009"), {{QStringLiteral("account"), isolate(linked)}}),
                                          accountStyle, card));
    // The creator is named only when it differs from the linked account. Both names are trimmed
    // first, so "Shop " and "Shop" count as the same and give one line.
    if (!creator.isEmpty() && creator != linked)
        column->addWidget(AppTheme::label(texts.tr(cardKey("010"), {{QStringLiteral("account"), isolate(creator)}}),
                                          accountStyle, card));
    // Takes up the spare height, so the buttons sit at the bottom of the card however many account
    // lines it has.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(squareButton(QStringLiteral("editLocationButton"), "edit-note"_icon, AppTheme::primaryTeal, busy,
                                    actions.edit, card));
    buttons->addWidget(squareButton(QStringLiteral("mapLocationButton"), "globe"_icon, AppTheme::primaryTeal, busy,
                                    actions.openMap, card));
    // An action that was not given is an empty std::function, which tests as false, and its button
    // is left out.
    if (actions.approve)
        buttons->addWidget(squareButton(QStringLiteral("approveLocationButton"), "check"_icon, AppTheme::success, busy,
                                        actions.approve, card));
    if (actions.reject)
        buttons->addWidget(squareButton(QStringLiteral("rejectLocationButton"), "close"_icon, AppTheme::danger, busy,
                                        actions.reject, card));
    // Pushes the delete button to the far end, apart from the other actions.
    buttons->addStretch(1);
    buttons->addWidget(squareButton(QStringLiteral("deleteLocationButton"), "delete"_icon, AppTheme::amber, deleteBusy,
                                    actions.remove, card));
    column->addLayout(buttons);
}

// ---- The screen -----------------------------------------------------------------------------

AdminLocationsScreen::AdminLocationsScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminLocationsScreen"));
    // Made before the redraw below, because rebuild() places its page in this stack.
    stack = new QStackedLayout(this);
    admin_page::onRefreshKey(this, [this] { detach(load()); });
    redraw.now();
}

// The route arguments are not used. The screen has no parent, so the caller has to take it over.
QWidget* AdminLocationsScreen::create(const QVariantMap&) { return new AdminLocationsScreen; }

void AdminLocationsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, and only the first one may load. Later
    // loads come from the refresh key or the reload callbacks of the pages.
    if (started)
        return;
    started = true;
    detach(load());
}

// Not a coroutine itself: it returns the task of loadQueue(), which works on the screen's fields
// through the pointers passed in.
QCoro::Task<void> AdminLocationsScreen::load()
{
    const std::function<bool(const AppPermissions&)> allowed = [](const AppPermissions& user) { return user.canManageLocations(); };
    // Captures the service by shared pointer rather than the screen, so the fetch does not depend
    // on the screen being alive.
    const std::function<QCoro::Task<QList<Json>>()> fetch = [client = api] { return client->getAdminSupportedLocations(); };
    return admin_page::loadQueue(this, admin_page::QueueFields{&loading, &permitted, &errorText, &list}, allowed, fetch, &redraw);
}

// The record is taken by value in these three and in moderate(). A redraw replaces the card whose
// callback held it, while the coroutine still needs it.
QCoro::Task<void> AdminLocationsScreen::approveLocation(Json location) { co_await moderate(std::move(location), Moderation::approve); }
QCoro::Task<void> AdminLocationsScreen::rejectLocation(Json location) { co_await moderate(std::move(location), Moderation::reject); }
QCoro::Task<void> AdminLocationsScreen::deleteLocation(Json location) { co_await moderate(std::move(location), Moderation::remove); }

QCoro::Task<void> AdminLocationsScreen::moderate(Json location, Moderation action)
{
    // A second action on any location is dropped silently while one is under way, including while
    // the rejection dialog is open.
    if (busy)
        co_return;
    const QString id = textOf(location, "id");
    // Without an id there is nothing to send. This also keeps busy from ever holding an empty id,
    // which would mark every record lacking one.
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    // Set before the first wait, so no other action can slip in between the check above and the
    // request.
    busy = id;
    redraw.request();
    AppLocalizer texts = loc(this);
    QString reason;
    if (action == Moderation::reject) {
        const std::optional<QString> given = co_await showRejectionReasonDialog(
            this, texts.tr(QStringLiteral("shared.confirm_rejection")), texts.tr(QStringLiteral("shared.rejection_reason_label")));
        if (!self)
            co_return;
        // No value means that the dialog was left without a reason. The busy id has to be released
        // here too, or every later moderation would be refused.
        if (!given) {
            busy.reset();
            redraw.now(shownPage);
            co_return;
        }
        reason = *given;
    }
    // A local share keeps the service alive for the request even if the screen is destroyed
    // meanwhile.
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    JsonRecords changed;
    try {
        // A deletion is sent at once: the Part of the grid asks no confirmation.
        if (action == Moderation::approve)
            changed = co_await client->approveAdminSupportedLocation(id);
        else if (action == Moderation::reject)
            changed = co_await client->rejectAdminSupportedLocation(id, reason);
        else
            changed = co_await client->deleteAdminSupportedLocation(id);
    } catch (...) {
        // Only stored here, because C++ does not allow co_await inside a catch block; the message
        // is shown after it.
        failure = std::current_exception();
    }
    // Checked after each wait, before any member is touched again.
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        // The error title follows the action: "028" for approve, "029" for reject and "017" for
        // delete.
        const char* title = action == Moderation::approve ? "028" : action == Moderation::reject ? "029" : "017";
        co_await showLocationError(this, failure, texts.tr(key(title)));
        if (!self)
            co_return;
    } else {
        // The answer is taken as the complete new list, not as the changed records alone.
        list = std::move(changed);
    }
    // Cleared before the redraw, since buildListPage() reads it to decide which card spins. The
    // failure path comes through here as well.
    busy.reset();
    redraw.now(shownPage);
}

QCoro::Task<void> AdminLocationsScreen::showLocationDialog(std::optional<Json> location)
{
    // Without permission the call does nothing, so no form opens from a page that is still loading
    // or closed.
    if (!permitted)
        co_return;
    const AppLocalizer texts = loc(this);
    const location_submission::AdminForm form = location_submission::AdminForm::fromRecord(location);
    // The record decides the heading: "005" when one is edited, "004" for a new location.
    auto* dialog = new LocationFormDialog(texts.tr(key(location ? "005" : "004")), 520, texts.tr(key("014")),
                                          texts.tr(key("016")), texts.tr(key("015")), this);
    dialog->setObjectName(QStringLiteral("adminLocationDialog"));
    // The field names are the link to saveLocation(), which reads the values back by them.
    // Renaming one means changing it in both places.
    dialog->addField(QStringLiteral("title"), texts.tr(key("006")), form.title);
    dialog->addField(QStringLiteral("address"), texts.tr(key("007")), form.address);
    dialog->addField(QStringLiteral("phone"), texts.tr(key("008")), form.phone, Qt::ImhDialableCharactersOnly);
    dialog->addField(QStringLiteral("type"), texts.tr(key("009")), form.type);
    dialog->addFieldPair(QStringLiteral("latitude"), texts.tr(key("010")), form.latitude, QStringLiteral("longitude"),
                         texts.tr(key("011")), form.longitude);
    // The input hints only steer on-screen keyboards; a hardware keyboard can still enter other
    // characters.
    dialog->addField(QStringLiteral("sortOrder"), texts.tr(key("012")), form.sortOrder, Qt::ImhDigitsOnly);
    dialog->addSwitch(texts.tr(key("013")), QString(), form.active);
    // The submit callback holds guarded pointers, which turn null once their widget is gone. Only
    // the id is kept from the form, as the other values are read from the dialog at each submit.
    QPointer<LocationFormDialog> guarded(dialog);
    QPointer<AdminLocationsScreen> screen(this);
    const std::optional<QString> id = form.id;
    dialog->setSubmit([guarded, screen, id] { detach(saveLocation(guarded, screen, id)); });
    co_await AlertHost::runDialog(this, dialog, false);
}

// Static, so that it cannot touch the screen except through the guarded pointer; the request may
// outlast the screen.
QCoro::Task<void> AdminLocationsScreen::saveLocation(QPointer<LocationFormDialog> dialog,
                                                     QPointer<AdminLocationsScreen> screen, std::optional<QString> id)
{
    // A second submit while the first is still being sent is ignored.
    if (!dialog || dialog->isBusy() || !screen)
        co_return;
    const AppLocalizer texts = loc(dialog);
    location_submission::AdminForm form;
    form.id = id;
    // Pairs each form field with the name it was added under, so the order here does not matter.
    // The first entry spells out std::pair because the type of the others is deduced from it.
    for (auto [field, name] : {std::pair{&form.title, "title"}, {&form.address, "address"}, {&form.phone, "phone"},
                               {&form.type, "type"}, {&form.latitude, "latitude"}, {&form.longitude, "longitude"},
                               {&form.sortOrder, "sortOrder"}})
        *field = dialog->value(QLatin1String(name));
    form.active = dialog->switchValue();
    // An incomplete form is reported and nothing is sent; the dialog is not closed here, so the
    // entries can be completed.
    if (!form.isComplete()) {
        co_await showLocationError(dialog.data(), texts.tr(key("required_fields")), texts.tr(key("002")), false);
        co_return;
    }
    const std::shared_ptr<ApiService> client = screen->api;
    // The id tells the service what to save: the edited record's id, or none for a new location.
    auto request = client->saveAdminSupportedLocation(form.id, form.body());
    const std::optional<JsonRecords> changed = co_await sendLocationForm(dialog, std::move(request), texts.tr(key("003")));
    // No value means that there is no new list to show, so the present one stays.
    if (!changed)
        co_return;
    // The screen may have gone while the form was being sent. The answer is then dropped, as there
    // is no list left to update.
    if (!screen)
        co_return;
    screen->list = std::move(*changed);
    screen->redraw.now(screen->shownPage);
}

// The order of the cases matters: permitted is false until a load has settled it, so testing it
// before loading would show the closed page during the first load.
void AdminLocationsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    QWidget* page = nullptr;
    if (loading) {
        page = new PelveraPageLoadingScaffold;
    } else if (!permitted) {
        // An error here is the first load's: it keeps the list's title and no shell actions.
        PageScaffold* frame = admin_page::closedPage(texts.tr(key(errorText ? "018" : "003")), errorText,
                                                     [this] { detach(load()); }, texts.tr(key("022")));
        frame->setObjectName(QStringLiteral("adminLocationsClosed"));
        if (errorText)
            frame->setShellActionsEnabled(false);
        page = frame;
    } else {
        page = buildListPage();
    }
    admin_page::replacePage(stack, shownPage, page);
}

QWidget* AdminLocationsScreen::buildListPage()
{
    const AppLocalizer texts = loc(this);
    QVBoxLayout* column = nullptr;
    // queuePage() hands back through the last argument the column that the count and the grid are
    // added to.
    PageScaffold* frame = admin_page::queuePage(QStringLiteral("adminLocationsList"), texts.tr(key("018")), errorText,
                                                [this] { detach(load()); }, &column);
    QToolButton* add = admin_page::addAppBarButton(frame, "add-circle"_icon, texts.tr(key("023")),
                                                   [this] { detach(showLocationDialog(std::nullopt)); });
    add->setObjectName(QStringLiteral("addLocationButton"));
    QToolButton* help = admin_page::addHelpButton(frame, this, texts.tr(key("024")), key("026"), key("027"));
    help->setObjectName(QStringLiteral("helpButton"));
    QLabel* count = AppTheme::label(texts.tr(key("025"), {{QStringLiteral("count"), QString::number(list.size())}}),
                                    {15, 700, AppTheme::ink, 0}, frame);
    count->setObjectName(QStringLiteral("locationsCount"));
    column->addWidget(count);
    // The width decides the number of columns, and the limits themselves belong to the smaller
    // number: 1101 gives three, 1100 and 721 give two, 720 gives one.
    auto* grid = new admin_page::TileGrid(
        [](int width) { return std::pair{width > 1100 ? 3 : width > 720 ? 2 : 1, 252}; }, 16);
    grid->setObjectName(QStringLiteral("locationsGrid"));
    for (const Json& location : list) {
        // Compares ids rather than positions, so the right card spins even after the list has been
        // replaced.
        const bool isBusy = busy && *busy == textOf(location, "id");
        AdminLocationCard::Actions actions;
        // The callbacks copy the record, because the loop variable refers into the list, which a
        // load or a finished action replaces.
        actions.edit = [this, location] { detach(showLocationDialog(location)); };
        actions.remove = [this, location] { detach(deleteLocation(location)); };
        actions.openMap = [location] { detach(supported_location::openMapSearch(location)); };
        // Only a pending submission can be approved or rejected. For others both actions stay
        // empty, and the card shows no buttons for them.
        if (textOf(location, "status") == u"pending") {
            actions.approve = [this, location] { detach(approveLocation(location)); };
            actions.reject = [this, location] { detach(rejectLocation(location)); };
        }
        // Made under the screen, whose language it reads; the grid takes it over.
        grid->addTile(new AdminLocationCard(location, isBusy, isBusy, std::move(actions), this));
    }
    column->addWidget(grid);
    // Keeps the count and the grid at the top when they do not fill the page.
    column->addStretch(1);
    return frame;
}

} // namespace pelvora
