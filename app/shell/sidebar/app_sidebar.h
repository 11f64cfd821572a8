#pragma once

#include "app/auth/auth_service.h"
#include "app/base/clock.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pelvora {

struct SidebarItem;

// The application's navigation menu: the signed-in user with the account's verification state,
// the sections of named routes the user's permissions allow, and the language switch with the
// secure logout. Pinned beside every page on windows at least 1100 wide (persistent), else the
// drawer of each page's scaffold. It knows offline mode: offline only the scan workspace and the
// language section remain, and a route that needs the service explains why instead of opening.
class AppSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int persistentMinWindowWidth = 1100;
    static constexpr int persistentWidth = 340;
    static constexpr int drawerWidth = 360;           // from a window 480 wide
    static constexpr int narrowDrawerWidth = 304;     // the standard drawer width below that
    static constexpr int itemMinHeight = 50;
    static constexpr int userRefreshSeconds = 60;
    static inline const QString scrollStorageKey = QStringLiteral("app-sidebar-menu");

    explicit AppSidebar(bool persistent, std::optional<QString> currentRouteName = std::nullopt,
                        QWidget* parent = nullptr);
    ~AppSidebar() override;

    // True when the window of `context` is at least 1100 logical pixels wide.
    static bool usesPersistentNavigation(const QWidget* context);
    static bool usesPersistentNavigation(int windowWidth) { return windowWidth >= persistentMinWindowWidth; }
    // The drawer for a page's scaffold: none while the pinned sidebar shows, else a new drawer
    // sidebar marking `currentRouteName` (the page's own route when none is given). The caller
    // takes ownership.
    static AppSidebar* drawerFor(QWidget* context, std::optional<QString> currentRouteName = std::nullopt);
    // The drawer's width for a window width.
    static int drawerWidthFor(int windowWidth) { return windowWidth >= 480 ? drawerWidth : narrowDrawerWidth; }

    // The secure logout item's action (the shell's quick logout), given the sidebar as context.
    using LogoutAction = std::function<QCoro::Task<void>(QPointer<QWidget> context)>;
    static void setLogoutAction(LogoutAction action);

    bool isPersistent() const { return persistent; }
    std::optional<QString> currentRouteNameOverride() const { return routeOverride; }
    // The pinned sidebar follows the shell's current route.
    void setCurrentRouteName(std::optional<QString> name);
    // The route marked as current: the given name, else the route that holds the sidebar.
    QString currentRouteName() const;
    const std::optional<Json>& shownUser() const { return user; }
    // The refresh of the user that the sidebar runs once it is made has ended.
    bool hasLoadedUser() const { return userLoaded; }
    // The same refresh again, for the pinned menu that outlives the screen it was made with (at
    // most one request to the service a minute, as for a new menu); the scroll position stays.
    void refreshUser();

    // What the menu shows now, for tests: route entries top to bottom.
    struct ShownItem {
        QString route;
        QString label;
        bool current = false;
        bool unavailable = false;
        QWidget* widget = nullptr;
        bool textCut = false; // the label does not fit its row as drawn

    };
    QList<ShownItem> shownItems() const;
    QStringList shownSectionTitles() const;
    QString shownHeaderName() const { return headerTexts.name; }
    QString shownHandle() const { return headerTexts.handle; }
    QString shownBadge() const { return headerTexts.badge; }
    QWidget* languageItem() const { return languageWidget; }
    QWidget* logoutItem() const { return logoutWidget; }

    QSize sizeHint() const override;

    // Tests: forget the process-wide time of the last user refresh.
    static void resetRefreshClockForTesting();

signals:
    // After every redraw of the menu.
    void menuRebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildMenu();
    void onItemTapped(const QString& route);
    void closeDrawer();
    QCoro::Task<void> loadUser();
    QCoro::Task<void> openRoute(QString route);
    QCoro::Task<void> toggleLanguage();
    QCoro::Task<void> logout();

    bool persistent;
    std::optional<QString> routeOverride;
    AuthService auth;
    std::optional<Json> user;
    QVBoxLayout* rootLayout = nullptr;
    QWidget* header = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* languageWidget = nullptr;
    QWidget* logoutWidget = nullptr;
    QList<ShownItem> items;
    QStringList sectionTitles;
    struct HeaderTexts {
        QString name;
        QString handle;
        QString badge;
    } headerTexts;
    bool userLoaded = false;
    bool rebuilding = false;
    bool rebuildPending = false;

    static inline std::optional<MonotonicTime> lastUserRefresh;
};

} // namespace pelvora
