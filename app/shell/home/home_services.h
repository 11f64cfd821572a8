#pragma once

#include "app/auth/app_permissions.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/app_icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace pelvora {

enum class HomeServiceKind {
    createCard,
    scan,
    balance,
    prepaidMultipay,
    storeManagement,
    maintenance,
    subscriptions,
    transactions,
    inventory,
    printRequests,
    quickTransfer,
    merchantReceive,
    temporaryTransfer,
    debtBook,
    externalCardStore,
    publicStores,
    affiliate,
    sync,
    security,
};

// What tapping a tile does.
enum class HomeTileAction {
    openRoute,  // opens `route` with `arguments`
    openScan,   // the camera scan screen of the current mode
    syncNow,    // a manual synchronisation run
};

// One tile of the services grid.
struct HomeServiceItem {
    QString title;
    QString icon;
    QColor color;
    HomeServiceKind kind;
    HomeTileAction action = HomeTileAction::openRoute;
    QString route;
    QVariantMap arguments;
    bool allowOffline = false;
    std::optional<QString> badgeIcon;
    std::optional<QColor> badgeColor; // the tile's colour when absent
};

// What the tile lists depend on besides the permissions.
struct HomeServiceState {
    bool offlineMode = false;
    bool online = true;
    bool syncing = false;
    bool expired = false;
    bool offlineWorkspace = false;
    std::int64_t pendingCount = 0;
    std::int64_t availableCount = 0;
};

// Who may synchronise offline work: offline scanning, the debt book or the store.
bool canSyncWorkspace(const AppPermissions& permissions);

// The tiles for the user and state, in the order they are built (not yet sorted).
QList<HomeServiceItem> buildHomeServiceItems(const AppPermissions& permissions, const HomeServiceState& state,
                                             const AppLocalizer& loc);

// The fixed order of the kinds; a stable sort keeps the build order within one kind.
int homeServicePriority(HomeServiceKind kind);
QList<HomeServiceItem> prioritizeHomeServices(QList<HomeServiceItem> items);

// The tiles as the grid shows them: built, then sorted.
inline QList<HomeServiceItem> homeServiceItems(const AppPermissions& permissions, const HomeServiceState& state,
                                               const AppLocalizer& loc)
{
    return prioritizeHomeServices(buildHomeServiceItems(permissions, state, loc));
}

// A tile title of at most 18 characters or two words stays on one line; a longer one is split
// at the spaces, the first half of the words (rounded up) on the first line.
QString compactServiceTitle(const QString& title);

// The header gradient and the services label of the user's role.
struct RoleExperience {
    QString label;
    QColor gradientStart; // top right
    QColor gradientEnd;   // bottom left
};
RoleExperience roleExperience(const AppPermissions& permissions, const AppLocalizer& loc);

// Columns and tile height of the grid for the width the services section has.
struct ServiceGridLayout {
    int columns;
    int tileHeight;
};
ServiceGridLayout serviceGridLayout(int width);
constexpr int serviceGridSpacing = 10;

// The camera scan route of the mode.
QString scanCameraRoute(bool offlineMode);

} // namespace pelvora
