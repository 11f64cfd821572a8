#include "app/shell/desktop_sidebar_shell.h"

#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/signin/otp_verification_screen.h"
#include "app/auth/session_store.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/reading_order_focus.h"
#include "app/services/app_route_observer.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/app_entry_point.h"
#include "app/shell/route_table.h"

#include <QApplication>
#include <QEvent>
#include <QSet>

namespace pelvora {

namespace {

AdaptiveDesktopSidebarShell::PersistentSidebar& persistentSidebar()
{
    static AdaptiveDesktopSidebarShell::PersistentSidebar sidebar;
    return sidebar;
}

// Until the menu itself is part of the application: its surface, so the pages keep their place.
QWidget* plainSidebar()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pinnedSidebarSurface"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

bool signedInFromMemory()
{
    const std::optional<QString> token = SessionStore::cachedToken();
    return (token && !token->isEmpty()) || SessionStore::peekCurrentUser().has_value();
}

} // namespace

void AdaptiveDesktopSidebarShell::setPersistentSidebar(PersistentSidebar sidebar)
{
    persistentSidebar() = std::move(sidebar);
}

bool AdaptiveDesktopSidebarShell::isRouteWithoutSidebar(const std::optional<QString>& route)
{
    static const QSet<QString> names{QStringLiteral("/login"), QStringLiteral("/login-offline"),
                                     QStringLiteral("/register"), QStringLiteral("/forgot-password"),
                                     QStringLiteral("/unlock")};
    return route && names.contains(*route);
}

AdaptiveDesktopSidebarShell::AdaptiveDesktopSidebarShell(QWidget* child, QWidget* parent)
    : QWidget(parent), childWidget(child)
{
    setObjectName(QStringLiteral("adaptiveDesktopSidebarShell"));
    child->setParent(this);
    connect(&AppRouteObserver::instance(), &AppRouteObserver::changed, this, &AdaptiveDesktopSidebarShell::routeChanged);
    connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged, this,
            &AdaptiveDesktopSidebarShell::rebuild);
    rebuild();
}

void AdaptiveDesktopSidebarShell::rebuild()
{
    const int current = ++sequence;
    if (signedInFromMemory()) {
        signedInAnswer = true;
    } else {
        // Not signed in until the store answers otherwise.
        signedInAnswer = false;
        ErrorHooks::detach(askSignedIn(this, current));
    }
    place();
}

void AdaptiveDesktopSidebarShell::routeChanged()
{
    // A menu that existed before this screen was shown: it reads the user again, so rights granted
    // or taken away meanwhile show at once. A menu made just now has read it already.
    QPointer<QWidget> before = sidebarWidget;
    rebuild();
    if (before && before == sidebarWidget && persistentSidebar().refresh)
        persistentSidebar().refresh(before);
}

QCoro::Task<void> AdaptiveDesktopSidebarShell::askSignedIn(QPointer<AdaptiveDesktopSidebarShell> self, int sequence)
{
    bool signedIn = false;
    try {
        signedIn = co_await AuthService().isLoggedIn();
    } catch (...) {
        signedIn = false;
    }
    if (!self || self->sequence != sequence)
        co_return;
    self->signedInAnswer = signedIn;
    self->place();
}

bool AdaptiveDesktopSidebarShell::showsSignInPage() const
{
    // The one-time-code page of the sign-in has no route name, and the entry screen shows the
    // sign-in or unlock screen in place under its own route, yet both belong to the sign-in routes:
    // the session exists while they still ask to protect the device, and a menu there would cut
    // their form.
    const Navigator* navigator = AppRouteObserver::instance().navigator();
    QWidget* page = navigator ? navigator->currentPage() : nullptr;
    if (!page)
        return false;
    if (qobject_cast<const OtpVerificationScreen*>(page))
        return true;
    const auto* entry = qobject_cast<const AppEntryPoint*>(page);
    if (!entry)
        entry = page->findChild<const AppEntryPoint*>();
    const std::optional<LaunchDecision> decision = entry ? entry->decision() : std::nullopt;
    return decision && (decision->state == LaunchState::login || decision->state == LaunchState::unlock);
}

void AdaptiveDesktopSidebarShell::place()
{
    const std::optional<QString> route = AppRouteObserver::instance().currentRouteName();
    const int windowWidth = window() ? window()->width() : width();
    pinned = signedInAnswer && !LocalSecurityService::relockRequired() && !isRouteWithoutSidebar(route) &&
             !showsSignInPage() && AppSidebar::usesPersistentNavigation(windowWidth);

    if (pinned && !sidebarWidget) {
        const PersistentSidebar& factory = persistentSidebar();
        QWidget* made = factory.create ? factory.create() : plainSidebar();
        made->setParent(this);
        sidebarWidget = made;
    }
    if (pinned) {
        // Beside the entry screen the menu marks home: that is what the entry screen shows.
        const QString shown = route.value_or(QString()) == RouteTable::appShellRoute ? RouteTable::homeRoute
                                                                                      : route.value_or(QString());
        if (persistentSidebar().setCurrentRoute)
            persistentSidebar().setCurrentRoute(sidebarWidget, shown);
    }

    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    if (childWidget) {
        if (pinned)
            childWidget->setGeometry(rightToLeft ? QRect(0, 0, width() - pageInset, height())
                                                 : QRect(pageInset, 0, width() - pageInset, height()));
        else
            childWidget->setGeometry(rect());
    }
    if (sidebarWidget) {
        sidebarWidget->setVisible(pinned);
        if (pinned)
            sidebarWidget->setGeometry(rightToLeft ? QRect(width() - sidebarWidth, 0, sidebarWidth, height())
                                                   : QRect(0, 0, sidebarWidth, height()));
    }
}

void AdaptiveDesktopSidebarShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool AdaptiveDesktopSidebarShell::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    const auto inside = [](const QWidget* holder, const QWidget* widget) { return holder && holder->isAncestorOf(widget); };
    // A form keeps Tab inside it (the root walks it in reading order).
    if (!pinned || !focused || !(inside(childWidget, focused) || inside(sidebarWidget, focused))
        || readingOrderFormAround(focused))
        return QWidget::focusNextPrevChild(next);
    // The window's order follows when each widget was made: a page body drawn once its load has
    // come (after the menu was made) would come after the whole menu, and a page's top-bar actions
    // added at its first show after its body. The page's stops in reading order first, then the
    // menu's, then the rest of the window's in the window's order.
    QList<QWidget*> rest;
    QWidget* top = window();
    for (QWidget* at = top->nextInFocusChain(); at && at != top; at = at->nextInFocusChain())
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(top) && at->isEnabled() && !at->focusProxy()
            && !at->isWindow() && !inside(childWidget, at) && !inside(sidebarWidget, at))
            rest.append(at);
    const QList<QWidget*> stops = readingOrderStops(childWidget) + readingOrderStops(sidebarWidget) + rest;
    const qsizetype at = stops.indexOf(focused);
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    stops[(at + (next ? 1 : count - 1)) % count]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool AdaptiveDesktopSidebarShell::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    return QWidget::event(event);
}

} // namespace pelvora
