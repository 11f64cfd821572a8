/*
 * Shows the device access requests that wait for a decision and lets a permitted user approve or
 * reject them one at a time. The first show starts load(), which hands the screen's state fields
 * to a shared queue loader; rebuild() then chooses between the loading page, the closed page and
 * the list. A card knows nothing of the service: its buttons call back into decide(), which asks
 * for a reason on rejection, sends the decision and reloads the list. The id in busy is the lock
 * between these steps, and decide() releases it when it finishes on a living screen.
 */
#include "app/admin/dashboard/admin_device_requests_screen.h"

#include "app/admin/components/admin_card_frame.h"
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/auth/app_permissions.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/rejection_reason_dialog.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// The screen and its card take their texts from two separate sections, so the same number means
// different texts in deviceKey() and cardKey().
QString deviceKey(const char* name) { return QStringLiteral("screens_admin_device_requests_screen.") + QLatin1String(name); }
QString cardKey(const char* number) { return QStringLiteral("widgets_admin_admin_device_request_card.") + QLatin1String(number); }

// An empty result marks a request without a usable id, which decide() turns away.
QString idOf(const Json& record)
{
    const Json* id = json::find(record, "id");
    return json::hasValue(id) ? json::qtext(*id) : QString();
}

QString textOr(const Json& record, std::string_view key, const QString& fallback)
{
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : fallback;
}

} // namespace

// ---- The card -----------------------------------------------------------------------------------

AdminDeviceRequestCard::AdminDeviceRequestCard(Json request, bool isBusy, std::function<void(bool)> onDecision,
                                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminDeviceRequestCard"));
    const AppLocalizer texts = loc(parent);
    PelveraCard* card = fillWithCard(this, 10);
    QVBoxLayout* column = card->contentLayout();

    const Json* user = json::find(request, "user");
    // A missing or malformed user becomes an empty object, so the name lookups below need no
    // checks of their own.
    const Json userMap = user && user->is_object() ? *user : Json::object();
    const QString username = textOr(userMap, "username", QString()).trimmed();
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new IconBadge("devices"_icon, AppTheme::primaryTeal, AppTheme::withAlpha(AppTheme::primaryTeal, 0.1), 44, 14, card),
                       0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    auto* title = new ClampedText(UserDisplayName::fromMap(userMap, username), {16, 800, AppTheme::ink, 0}, 1, card);
    title->setObjectName(QStringLiteral("deviceRequestName"));
    names->addWidget(title);
    auto* device = new ClampedText(textOr(request, "deviceName", texts.tr(cardKey("001"))) + QStringLiteral(" • ") +
                                       textOr(request, "deviceId", texts.tr(cardKey("002"))),
                                   {13, 500, AppTheme::mutedText, 0}, 2, card);
    device->setObjectName(QStringLiteral("deviceRequestDevice"));
    names->addWidget(device);
    heading->addLayout(names, 1);
    column->addLayout(heading);
    // The time is isolated so that its digits do not get reordered by the direction of the
    // sentence around it.
    auto* when = AppTheme::label(texts.tr(cardKey("003"), {{QStringLiteral("createdAt"), isolate(textOr(request, "createdAt", QString()))}}),
                                 {13, 500, AppTheme::mutedText, 0}, card);
    column->addWidget(when);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    approve = new PelveraButton(texts.tr(cardKey("004")), card);
    approve->setObjectName(QStringLiteral("approveDeviceButton"));
    approve->setButtonIcon("check"_icon);
    approve->setColor(AppTheme::ink);
    reject = new PelveraButton(texts.tr(cardKey("005")), card);
    reject->setObjectName(QStringLiteral("rejectDeviceButton"));
    reject->setButtonIcon("cancel-circle"_icon);
    reject->setColor(AppTheme::amber);
    for (PelveraButton* button : {approve, reject}) {
        button->setButtonWidth(PelveraButton::fullWidth);
        // Ignoring the label's own width, together with the equal stretch below, gives both
        // buttons half of the row however long their texts are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setLoading(isBusy);
        buttons->addWidget(button, 1);
    }
    // A busy card gets no handlers at all. The buttons of the other cards stay connected, and
    // decide() refuses their presses while a decision is running.
    if (!isBusy) {
        approve->setOnPressed([onDecision] { onDecision(true); });
        reject->setOnPressed([onDecision] { onDecision(false); });
    }
    column->addLayout(buttons);
}

// ---- The screen ---------------------------------------------------------------------------------

QWidget* AdminDeviceRequestsScreen::create(const QVariantMap&) { return new AdminDeviceRequestsScreen; }

AdminDeviceRequestsScreen::AdminDeviceRequestsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminDeviceRequestsScreen"));
    stack = new QStackedLayout(this);
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
    redraw.now();
}

// Show events come again whenever the screen returns to view; the flag limits the automatic load
// to the first one.
void AdminDeviceRequestsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    ErrorHooks::detach(load());
}

// Not a coroutine itself: it passes on the loader's task, which decide() awaits and the other
// callers detach. The loader gets pointers to the screen's fields, and redraw to show their
// changes.
QCoro::Task<void> AdminDeviceRequestsScreen::load()
{
    const std::function<bool(const AppPermissions&)> allowed = [](const AppPermissions& user) { return user.canReviewDevices(); };
    // The request holds its own share of the service, so closing the screen meanwhile does not
    // destroy it.
    const std::function<QCoro::Task<QList<Json>>()> fetch = [client = api] { return client->getPendingDeviceAccessRequests(); };
    return admin_page::loadQueue(this, admin_page::QueueFields{&loading, &canReview, &errorText, &list}, allowed, fetch, &redraw);
}

// Takes the request by value because the card it came from may be replaced during the waits. One
// decision runs at a time for the whole screen, not for each card.
QCoro::Task<void> AdminDeviceRequestsScreen::decide(Json request, bool approve)
{
    if (busy)
        co_return;
    const QString id = idOf(request);
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    // Set before the first wait, so a second press is already refused while the reason dialog is
    // open.
    busy = id;
    // Asked from the card's own button.
    redraw.request();
    AppLocalizer texts = loc(this);
    QString note;
    if (!approve) {
        const std::optional<QString> reason = co_await showRejectionReasonDialog(
            this, texts.tr(QStringLiteral("shared.confirm_rejection")), texts.tr(QStringLiteral("shared.rejection_reason_label")));
        if (!self)
            co_return;
        // No value ends the decision before anything is sent, and the lock is released here. An
        // empty text, by contrast, counts as a reason and goes on.
        if (!reason) {
            busy.reset();
            redraw.now(shownPage);
            co_return;
        }
        note = *reason;
    }
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        co_await client->reviewDeviceAccessRequest(id, approve, note);
        if (!self)
            co_return;
        // The reload runs while busy is still set, so the request just decided cannot be sent
        // again from the old list. An error it throws gets the same message as a failed decision.
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    // Shown here because a coroutine cannot wait inside the catch block above.
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(deviceKey("update_error_title"));
        co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
        if (!self)
            co_return;
    }
    // Released last, after the reload and any error message.
    busy.reset();
    redraw.now(shownPage);
}

// Loading is tested first because the right to review is settled only by the load. Without that
// right the error text, if there is one, goes to the closed page with a way to load again.
void AdminDeviceRequestsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    QWidget* page = nullptr;
    if (loading) {
        page = new PelveraPageLoadingScaffold;
    } else if (!canReview) {
        page = admin_page::closedPage(texts.tr(deviceKey("001")), errorText, [this] { ErrorHooks::detach(load()); },
                                      texts.tr(deviceKey("010")));
    } else {
        page = buildQueuePage();
    }
    admin_page::replacePage(stack, shownPage, page);
}

QWidget* AdminDeviceRequestsScreen::buildQueuePage()
{
    const AppLocalizer texts = loc(this);
    QVBoxLayout* column = nullptr;
    // The helper returns the frame and fills in column, the layout that takes the cards below.
    PageScaffold* frame = admin_page::queuePage(QStringLiteral("adminDeviceQueue"), texts.tr(deviceKey("001")), errorText,
                                                [this] { ErrorHooks::detach(load()); }, &column);
    admin_page::addHelpButton(frame, this, texts.tr(deviceKey("011")), deviceKey("012"), deviceKey("013"));
    if (list.isEmpty())
        column->addWidget(admin_page::noticeCard(texts.tr(deviceKey("empty_state"))));
    for (const Json& request : list) {
        // A request without an id matches the empty mark and can never be decided.
        const bool isBusy = busy.value_or(QString()) == idOf(request);
        // The handler keeps a copy of the request, so it does not depend on the list, which a
        // reload replaces.
        column->addWidget(new AdminDeviceRequestCard(
            request, isBusy, [this, request](bool approve) { ErrorHooks::detach(decide(request, approve)); }, frame));
    }
    // Takes up the remaining height, so a short list stays at the top.
    column->addStretch(1);
    return frame;
}

} // namespace pelvora
