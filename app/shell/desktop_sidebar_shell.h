#pragma once

#include "app/shell/sidebar/app_sidebar.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pelvora {

// Around the navigator: on a window at least 1100 wide it pins the navigation menu, 340 wide and
// full height, on the start side of the reading direction, with every page inset by 341 on that
// side. Only for a signed-in user, while the device is not locked and outside the sign-in routes.
// It decides again on every change of the route on top, of the security state and of the width.
class AdaptiveDesktopSidebarShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int persistentMinWindowWidth = AppSidebar::persistentMinWindowWidth;
    static constexpr int sidebarWidth = AppSidebar::persistentWidth;
    // One more than the menu's width.
    static constexpr int pageInset = sidebarWidth + 1;

    // The pinned menu: made once when first needed, then told the route it stands beside and, on
    // every change of the shown screen, asked to refresh what it shows of the user, as a menu made
    // with that screen would.
    struct PersistentSidebar {
        std::function<QWidget*()> create;
        std::function<void(QWidget* sidebar, const QString& currentRoute)> setCurrentRoute;
        std::function<void(QWidget* sidebar)> refresh;
    };
    static void setPersistentSidebar(PersistentSidebar sidebar);

    explicit AdaptiveDesktopSidebarShell(QWidget* child, QWidget* parent = nullptr);

    bool isPinned() const { return pinned; }
    QWidget* sidebar() const { return sidebarWidget.data(); }
    QWidget* child() const { return childWidget.data(); }
    // The routes shown without the pinned menu.
    static bool isRouteWithoutSidebar(const std::optional<QString>& route);

    // Decides again now.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // With the menu pinned, Tab walks the page's controls before the menu's, whenever either was made.
    bool focusNextPrevChild(bool next) override;

private:
    static QCoro::Task<void> askSignedIn(QPointer<AdaptiveDesktopSidebarShell> self, int sequence);
    void routeChanged();
    bool showsSignInPage() const;
    void place();

    QPointer<QWidget> childWidget;
    QPointer<QWidget> sidebarWidget;
    bool pinned = false;
    bool signedInAnswer = false;
    int sequence = 0;
};

} // namespace pelvora
