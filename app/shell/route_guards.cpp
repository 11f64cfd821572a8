#include "app/shell/route_guards.h"

#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/signin/device_unlock_screen.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/route_table.h"
#include "app/shell/splash_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace pelvora {

namespace {

AuthService& authService()
{
    static AuthService service;
    return service;
}

// A failed read counts as no user.
QCoro::Task<std::optional<SessionUser>> readUser()
{
    try {
        co_return co_await authService().currentUser();
    } catch (const std::exception& error) {
        qWarning("Route guard: the current user could not be read: %s", error.what());
        co_return std::nullopt;
    }
}

// What the user typed, from a screen to the same screen built anew: each editable line, text box,
// choice and tick by its object name (else by its place among those of its kind without one), and the
// keyboard focus with its cursor.
template <typename Field, typename Copy>
void carryFields(QWidget* from, QWidget* to, QWidget* focused, QWidget*& refocus, Copy copy)
{
    const QList<Field*> olds = from->findChildren<Field*>();
    const QList<Field*> news = to->findChildren<Field*>();
    QList<Field*> unnamedOld;
    QList<Field*> unnamedNew;
    for (Field* field : olds)
        if (field->objectName().isEmpty())
            unnamedOld.append(field);
    for (Field* field : news)
        if (field->objectName().isEmpty())
            unnamedNew.append(field);
    for (Field* old : olds) {
        Field* fresh = nullptr;
        if (!old->objectName().isEmpty()) {
            const QList<Field*> same = to->findChildren<Field*>(old->objectName());
            if (same.size() == 1)
                fresh = same.first();
        } else if (const qsizetype at = unnamedOld.indexOf(old); at < unnamedNew.size()) {
            fresh = unnamedNew.at(at);
        }
        if (!fresh)
            continue;
        copy(old, fresh);
        if (focused && (focused == old || old->isAncestorOf(focused)))
            refocus = fresh;
    }
}

// The widget of `to` that should have the keyboard once shown, or null.
QWidget* carryTypedInput(QWidget* from, QWidget* to)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && !from->isAncestorOf(focused))
        focused = nullptr;
    QWidget* refocus = nullptr;
    carryFields<QLineEdit>(from, to, focused, refocus, [](QLineEdit* old, QLineEdit* fresh) {
        if (old->isReadOnly() || fresh->isReadOnly() || old->text() == fresh->text())
            return;
        fresh->setText(old->text());
        fresh->setCursorPosition(old->cursorPosition());
    });
    carryFields<QPlainTextEdit>(from, to, focused, refocus, [](QPlainTextEdit* old, QPlainTextEdit* fresh) {
        if (!old->isReadOnly() && !fresh->isReadOnly() && old->toPlainText() != fresh->toPlainText())
            fresh->setPlainText(old->toPlainText());
    });
    carryFields<QTextEdit>(from, to, focused, refocus, [](QTextEdit* old, QTextEdit* fresh) {
        if (!old->isReadOnly() && !fresh->isReadOnly() && old->toPlainText() != fresh->toPlainText())
            fresh->setPlainText(old->toPlainText());
    });
    carryFields<QComboBox>(from, to, focused, refocus, [](QComboBox* old, QComboBox* fresh) {
        if (old->count() == fresh->count() && old->currentIndex() != fresh->currentIndex())
            fresh->setCurrentIndex(old->currentIndex());
    });
    carryFields<QAbstractButton>(from, to, focused, refocus, [](QAbstractButton* old, QAbstractButton* fresh) {
        if (old->isCheckable() && fresh->isCheckable() && old->isChecked() != fresh->isChecked())
            fresh->setChecked(old->isChecked());
    });
    return refocus;
}

void replaceStack(const QWidget* from, const QString& route)
{
    if (Navigator* navigator = navigatorOf(from))
        navigator->pushNamedAndRemoveUntil(route);
}

} // namespace

// ---- Frame ----

RouteGuardFrame::RouteGuardFrame(QString routeName, QWidget* parent)
    : QWidget(parent), name(std::move(routeName)), layout(new QStackedLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
}

void RouteGuardFrame::showContent(QWidget* widget)
{
    if (shown == widget)
        return;
    if (QWidget* old = shown.data()) {
        layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    shown = widget;
    if (widget) {
        layout->addWidget(widget);
        layout->setCurrentWidget(widget);
    }
}

int renewScreensForLanguage(Navigator* navigator)
{
    if (!navigator)
        return 0;
    int renewed = 0;
    for (QWidget* page : navigator->pages()) {
        if (!page)
            continue;
        // The innermost guard shows the screen; the outer ones show the next guard.
        for (RouteGuardFrame* frame : page->findChildren<RouteGuardFrame*>()) {
            QWidget* screen = frame->content();
            if (!screen || qobject_cast<RouteGuardFrame*>(screen) || screen->findChild<PageRedraw*>())
                continue;
            if (frame->renewContent())
                ++renewed;
        }
    }
    return renewed;
}

// ---- Offline guard ----

OfflineRouteGuard::OfflineRouteGuard(QString routeName, GuardedChild child, QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), child(std::move(child))
{
    if (!RouteTable::isOfflinePermittedRoute(name)) {
        showContent(this->child());
        return;
    }
    showContent(new SplashScreen);
    ErrorHooks::detach(check(this, name));
}

QCoro::Task<void> OfflineRouteGuard::check(QPointer<OfflineRouteGuard> self, QString routeName)
{
    bool allowed = false;
    try {
        if (RouteTable::isOfflineOnlyRoute(routeName))
            allowed = co_await canOpenOfflineOnlyRoute(routeName);
        else
            allowed = co_await canStayInOfflineMode();
    } catch (const std::exception& error) {
        // A check that cannot answer refuses, as a "no" does.
        qWarning("Offline route guard: the check failed: %s", error.what());
        allowed = false;
    }
    if (!self)
        co_return;
    if (allowed) {
        self->showContent(self->child());
        co_return;
    }
    OfflineSessionService::setOfflineMode(false);
    self->showContent(new OfflineAccessFallback);
}

QCoro::Task<bool> OfflineRouteGuard::canOpenOfflineOnlyRoute(QString routeName)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (routeName == QLatin1String("/scan-card-offline") || routeName == QLatin1String("/scan-card-offline-camera"))
        co_return co_await RouteTable::canUseOfflineCardScanForUser(user);
    if (routeName == QLatin1String("/offline-sync")) {
        // The sync page needs the permission only, not a stored workspace.
        co_return user && user->is_object() && json::hasValue(json::find(*user, "id")) &&
            AppPermissions::fromUser(user).canOfflineCardScan();
    }
    co_return co_await RouteTable::canUseOfflineWorkspaceForUser(user);
}

QCoro::Task<bool> OfflineRouteGuard::canStayInOfflineMode()
{
    const std::optional<SessionUser> user = co_await readUser();
    co_return co_await RouteTable::canUseOfflineWorkspaceForUser(user);
}

// ---- Local-security guard ----

LocalSecurityRouteGuard::LocalSecurityRouteGuard(QString routeName, QVariantMap arguments, GuardedChild child,
                                                 QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), arguments(std::move(arguments)), child(std::move(child))
{
    if (RouteTable::isLocalSecurityExemptRoute(name)) {
        showContent(this->child());
        return;
    }
    connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged, this,
            &LocalSecurityRouteGuard::rebuild);
    rebuild();
}

bool LocalSecurityRouteGuard::renewContent()
{
    // Only the unlock screen is this guard's own; what it lets through is the next guard.
    if (!unlockShown || !content())
        return false;
    QWidget* fresh = buildUnlockScreen();
    QPointer<QWidget> refocus = carryTypedInput(content(), fresh);
    showContent(fresh);
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget* LocalSecurityRouteGuard::buildUnlockScreen() const
{
    return DeviceUnlockScreen::createForGuard(name, arguments);
}

void LocalSecurityRouteGuard::rebuild()
{
    const bool locked = LocalSecurityService::relockRequired();
    if (decided && locked == unlockShown)
        return;
    decided = true;
    unlockShown = locked;
    QWidget* next = locked ? buildUnlockScreen() : child();
    if (unlockShown != locked) {
        // Building it changed the state again and a nested rebuild already shows the newer one.
        next->deleteLater();
        return;
    }
    showContent(next);
}

// ---- Permission guard ----

PermissionRouteGuard::PermissionRouteGuard(QString routeName, GuardedChild screen, QWidget* parent)
    : RouteGuardFrame(std::move(routeName), parent), screen(std::move(screen))
{
    if (RouteTable::isPublicRoute(name)) {
        // Public routes need no user: no splash while the read runs.
        showContent(this->screen());
        screenShown = true;
        return;
    }
    showContent(new SplashScreen);
    ErrorHooks::detach(check(this, name));
}

QCoro::Task<void> PermissionRouteGuard::check(QPointer<PermissionRouteGuard> self, QString routeName)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (!self)
        co_return;
    self->decide(RouteTable::routeAllowedForUser(routeName, user), user.has_value());
}

void PermissionRouteGuard::decide(bool allowed, bool userKnown)
{
    showContent(allowed ? screen() : new PermissionDeniedFallback(userKnown));
    screenShown = allowed;
}

bool PermissionRouteGuard::renewContent()
{
    if (!screenShown || !content())
        return false;
    QWidget* fresh = screen();
    if (!fresh)
        return false;
    QPointer<QWidget> refocus = carryTypedInput(content(), fresh);
    showContent(fresh);
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- Fallbacks ----

namespace {

QWidget* splashInside(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splash = new SplashScreen(parent);
    layout->addWidget(splash);
    return splash;
}

} // namespace

PermissionDeniedFallback::PermissionDeniedFallback(bool userKnown, QWidget* parent) : QWidget(parent), known(userKnown)
{
    setObjectName(QStringLiteral("permissionDeniedFallback"));
    splashInside(this);
    QTimer::singleShot(0, this, [this] { replaceStack(this, known ? RouteTable::homeRoute : RouteTable::loginRoute); });
}

OfflineAccessFallback::OfflineAccessFallback(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineAccessFallback"));
    splashInside(this);
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(redirect(this)); });
}

QCoro::Task<void> OfflineAccessFallback::redirect(QPointer<OfflineAccessFallback> self)
{
    const std::optional<SessionUser> user = co_await readUser();
    if (!self)
        co_return;
    replaceStack(self, user ? RouteTable::homeRoute : RouteTable::loginRoute);
}

} // namespace pelvora
