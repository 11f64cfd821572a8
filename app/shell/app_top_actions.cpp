/*
 * Provides two top-bar buttons, one with the unread count and one for logging out, drawn on the
 * same tile. The bell loads its count on first show and after each stream event, and again after a
 * visit to the notifications screen. Its coroutines are static and hold the button through a
 * QPointer, because the button can be destroyed while they are suspended. Results reach the screen
 * through setUnread, which refreshes tooltip and badge together.
 */
#include "app/shell/app_top_actions.h"

#include "app/api/api_service.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/services/quick_logout.h"
#include "app/core/widgets/app_icons.h"
#include "app/notifications/notifications_screen.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace pelvora {

namespace {

// The side of the visible tile in pixels. The widgets are 50 by 48, which leaves 4 px at the sides
// and 3 px above and below the tile; the badge uses part of that border.
constexpr int buttonSize = 42;

// The notifications screen has no bell (it would lead to itself) but keeps the quick logout among
// its tools. Installed when the code is loaded, so the program and every test have it.
[[maybe_unused]] const bool notificationsLogoutInstalled = [] {
    NotificationsScreen::setLogoutAction([]() -> QWidget* { return new QuickLogoutAction; });
    return true;
}();

// The half-pixel inset keeps the 1 px outline inside the rectangle: on a 42 px tile its centre
// runs from 0.5 to 41.5, so nothing is cut off or blurred.
void paintTile(QPainter& painter, const QRectF& rect, bool enabled)
{
    painter.setPen(QPen(AppTheme::line, 1));
    painter.setBrush(enabled ? QColor(Qt::white) : AppTheme::softFill);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace

// ---- The bell ----

AppNotificationAction::AppNotificationAction(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("appNotificationAction"));
    setFixedSize(buttonSize + 8, buttonSize + 6);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { ErrorHooks::detach(open(this)); });
    retranslate();
}

AppNotificationAction::~AppNotificationAction() = default;

QString AppNotificationAction::badgeText(int count)
{
    if (count < 1)
        return QString();
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void AppNotificationAction::showEvent(QShowEvent* event)
{
    QToolButton::showEvent(event);
    // Hiding and showing the button again neither reloads the count nor subscribes a second time.
    if (started)
        return;
    started = true;
    ErrorHooks::detach(load(this));
    subscription = RealtimeNotificationService::notificationsStream().listen(
        [self = QPointer<AppNotificationAction>(this)](const Json&) {
            if (self)
                self->refreshAfterEvent();
        });
}

void AppNotificationAction::refreshAfterEvent()
{
    // The cached summary predates the event, so it is dropped before the count is loaded again.
    ApiService::clearNotificationSummaryCache();
    ErrorHooks::detach(load(this));
}

QCoro::Task<void> AppNotificationAction::loadNotificationSummary() { return load(this); }

// After a co_await, self has to be tested again before it is used.
QCoro::Task<void> AppNotificationAction::load(QPointer<AppNotificationAction> self)
{
    // Offline the count becomes 0 without a request being made.
    if (OfflineSessionService::isOfflineMode()) {
        if (self)
            self->setUnread(0);
        co_return;
    }
    try {
        ApiService api;
        const Json answer = co_await api.getNotificationSummary();
        if (!self)
            co_return;
        const Json* summary = json::find(answer, "summary");
        // A summary of the wrong type leaves the old count standing, as does a count that is not a
        // number. A count without a value means nothing is unread and sets 0.
        if (json::hasValue(summary) && !summary->is_object())
            co_return;
        const Json* count = summary && summary->is_object() ? json::find(*summary, "unreadCount") : nullptr;
        if (!json::hasValue(count)) {
            self->setUnread(0);
            co_return;
        }
        if (!count->is_number())
            co_return;
        // A number taken as a whole number, its fraction dropped.
        self->setUnread(int(std::trunc(count->get<double>())));
    } catch (...) {
        // A count that cannot be loaded stays as it was.
    }
}

QCoro::Task<void> AppNotificationAction::openNotifications() { return open(this); }

QCoro::Task<void> AppNotificationAction::open(QPointer<AppNotificationAction> self)
{
    if (OfflineSessionService::isOfflineMode()) {
        // Named first: g++ 12 mishandles temporaries inside a co_await expression.
        const AppLocalizer texts = loc(self.data());
        QString message = texts.tr(QStringLiteral("widgets_app_top_actions.002"));
        QString title = texts.tr(QStringLiteral("widgets_app_top_actions.001"));
        QPointer<QWidget> context(self.data());
        co_await AppAlertService::showInfo(context, std::move(message), std::move(title));
        co_return;
    }
    // The disabled button already stops clicks, but openNotifications can also be called from
    // code, so the flag is tested as well.
    if (!self || self->busy)
        co_return;
    // On the notifications screen itself the button does nothing, so that screen is not stacked on
    // top of itself.
    Navigator* own = navigatorOf(self);
    if (own && own->routeNameOf(self) == notificationsRoute)
        co_return;

    // Set before the first suspension and cleared at the very end, so the button stays disabled
    // through the visit, the reload and a possible error message.
    self->setBusy(true);
    std::exception_ptr failure;
    try {
        Navigator* navigator = AppAlertService::navigator();
        // Thrown inside the try so that a missing navigator is shown to the user in the same way
        // as a failed push.
        if (!navigator)
            throw std::runtime_error("Root navigator is not ready.");
        co_await navigator->pushAndWait(notificationsRoute);
        if (self) {
            // The visit may have changed what is unread, so the count is fetched anew. load
            // swallows its own errors, so a failed reload is not reported as a failure to open the
            // screen.
            ApiService::clearNotificationSummaryCache();
            co_await load(self);
        }
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the exception is kept and the alert is
        // shown after the block.
        failure = std::current_exception();
    }
    if (failure && self) {
        ErrorValue shown(ErrorMessageService::sanitize(ErrorValue(failure)));
        AppAlertService::ErrorOptions options;
        options.title = loc(self.data()).tr(QStringLiteral("screens_login_screen.002"));
        QPointer<QWidget> context(self.data());
        co_await AppAlertService::showError(context, std::move(shown), std::move(options));
    }
    // Tested again because the button may have been destroyed while the alert was open.
    if (self)
        self->setBusy(false);
}

void AppNotificationAction::setUnread(int count)
{
    unread = count;
    retranslate();
    update();
}

void AppNotificationAction::setBusy(bool value)
{
    // The enabled state also drives the painting, so a busy bell gets the soft fill and the paler
    // icon.
    busy = value;
    setEnabled(!value);
}

void AppNotificationAction::retranslate()
{
    const AppLocalizer texts = loc(this);
    // The tooltip gives the exact number: at 150 unread the badge reads "99+" and the tooltip 150.
    setToolTip(unread < 1 ? texts.tr(QStringLiteral("widgets_app_top_actions.004"))
                          : texts.tr(QStringLiteral("widgets_app_top_actions.003"),
                                     {{QStringLiteral("count"), QString::number(unread)}}));
}

void AppNotificationAction::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        retranslate();
    QToolButton::changeEvent(event);
}

void AppNotificationAction::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(4, 3, buttonSize, buttonSize);
    paintTile(painter, tile, isEnabled());
    icons().paint(painter, tile.adjusted(10, 10, -10, -10), "notifications-active"_icon,
                   isEnabled() ? AppTheme::ink : AppTheme::hint, layoutDirection());
    const QString badge = badgeText(unread);
    if (badge.isEmpty())
        return;
    QFont font = AppTheme::font(10, 800);
    painter.setFont(font);
    // At least as wide as the pill is high, so a single digit sits in a circle. Text 8 px wide
    // gives 18, text 20 px wide gives 30.
    const qreal badgeWidth = std::max<qreal>(18, QFontMetricsF(font).horizontalAdvance(badge) + 10);
    // The top corner on the end side of the reading direction.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QRectF pill(rightToLeft ? 0 : width() - badgeWidth, 0, badgeWidth, 18);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(AppTheme::danger);
    painter.drawRoundedRect(pill, 9, 9);
    painter.setPen(Qt::white);
    // "99+" reads left to right in both languages.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

// ---- Quick logout ----

QuickLogoutAction::QuickLogoutAction(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("quickLogoutAction"));
    setFixedSize(buttonSize + 8, buttonSize + 6);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setToolTip(loc(this).tr(QStringLiteral("widgets_app_top_actions.005")));
    connect(this, &QToolButton::clicked, this, [this] { ErrorHooks::detach(quickLogout(this)); });
}

void QuickLogoutAction::changeEvent(QEvent* event)
{
    // The tooltip is stored as finished text, so it has to be set again when the language changes.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        setToolTip(loc(this).tr(QStringLiteral("widgets_app_top_actions.005")));
    QToolButton::changeEvent(event);
}

void QuickLogoutAction::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same offsets as the bell's tile, so the two buttons line up side by side.
    const QRectF tile(4, 3, buttonSize, buttonSize);
    paintTile(painter, tile, isEnabled());
    icons().paint(painter, tile.adjusted(10, 10, -10, -10), "logout"_icon, AppTheme::danger, layoutDirection());
}

} // namespace pelvora
