#pragma once

#include "app/core/app_localizer.h"
#include "app/base/json.h"
#include "app/core/widgets/app_icons.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

// One entry of the navigation menu: a named route.
struct SidebarItem {
    QString route;
    QString label;
    QString icon;
};

struct SidebarSection {
    QString title;
    QList<SidebarItem> items;
};

// The route sections of the menu for a user record (none reads as the empty record), in their
// order, each keeping only the entries the user's permissions allow; empty sections are left out.
// Offline only the first section remains, holding only Home. The language section that closes the
// menu is not a route section and is not part of this list.
QList<SidebarSection> sidebarSections(const std::optional<Json>& user, bool offlineMode, const AppLocalizer& loc);

// The pill under the menu's header, by the account's verification status.
struct SidebarVerificationBadge {
    QString text;
    QColor tint; // with its opacity
};
SidebarVerificationBadge sidebarVerificationBadge(const std::optional<Json>& user, const AppLocalizer& loc);

// The header's second line: "@" and the username, or the product name when there is none.
QString sidebarHandle(const std::optional<Json>& user, const AppLocalizer& loc);

// The route an entry stands for in the current mode: offline, the online scan screen is the
// offline one.
QString sidebarEffectiveRoute(const QString& route, bool offlineMode);

// Whether a fresh copy of the user changes what the menu shows: id, role, isSubUser,
// parentUserId, balance and transferVerificationStatus compared as text (absent equals absent),
// and the permissions compared as their JSON text.
bool sidebarUserChanged(const std::optional<Json>& shown, const std::optional<Json>& fresh);

} // namespace pelvora
