/*
 * Decides which tiles the home grid offers, what each looks like and in which order they stand.
 * buildHomeServiceItems picks one of three lists (offline, reviewer or online) from the state and
 * the permissions, and each list appends tiles made by actionTile or routeTile, which take colour
 * and icon from the kindLook table. Some tiles then get a status colour or a badge on top of that
 * look. prioritizeHomeServices sorts the result by the priority in the same table, so the order of
 * the append calls matters only between tiles of one kind. The results depend on the arguments
 * alone, so a changed state needs the list built again.
 */
#include "app/shell/home/home_services.h"

#include <QRegularExpression>

#include <algorithm>

namespace pelvora {

namespace {

// Red marks expired offline access. Amber marks pending work and also serves as the debt book's
// own colour and the offline prepaid badge. Teal doubles as the look of the scan and sync kinds.
const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xB4, 0x53, 0x09);

// Each kind's place in the grid and its tile: the colour (for the kinds whose colour carries no
// status) and the icon. One table, so a new kind is added in one place.
struct KindLook {
    // Lower comes first. The values 0 to 18 are distinct, so two tiles tie only when they share a
    // kind.
    int priority;
    QColor color;
    QString icon;
};

KindLook kindLook(HomeServiceKind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added without a row here.
    switch (kind) {
    case HomeServiceKind::createCard:
        return {0, QColor(0x7C, 0x3A, 0xED), "add-card"_icon};
    case HomeServiceKind::scan:
        return {1, kTeal, "qr-scanner"_icon};
    case HomeServiceKind::balance:
        return {2, QColor(0x25, 0x63, 0xEB), "wallet"_icon};
    case HomeServiceKind::prepaidMultipay:
        return {3, QColor(0x4F, 0x46, 0xE5), "credit-card"_icon};
    case HomeServiceKind::storeManagement:
        return {4, QColor(0x15, 0x80, 0x3D), "storefront"_icon};
    case HomeServiceKind::maintenance:
        return {5, QColor(0xA1, 0x62, 0x07), "home-repair"_icon};
    case HomeServiceKind::subscriptions:
        return {6, QColor(0xBE, 0x18, 0x5D), "repeating-event"_icon};
    case HomeServiceKind::transactions:
        return {7, QColor(0x1D, 0x4E, 0xD8), "receipt"_icon};
    case HomeServiceKind::inventory:
        return {8, QColor(0x02, 0x84, 0xC7), "credit-card"_icon};
    case HomeServiceKind::printRequests:
        return {9, QColor(0x47, 0x55, 0x69), "printer"_icon};
    case HomeServiceKind::quickTransfer:
        return {10, QColor(0xEA, 0x58, 0x0C), "send-to-mobile"_icon};
    case HomeServiceKind::merchantReceive:
        return {11, QColor(0x0D, 0x94, 0x88), "storefront"_icon};
    case HomeServiceKind::temporaryTransfer:
        return {12, QColor(0x93, 0x33, 0xEA), "qr-code"_icon};
    case HomeServiceKind::debtBook:
        return {13, kAmber, "book"_icon};
    case HomeServiceKind::externalCardStore:
        return {14, QColor(0xDB, 0x27, 0x77), "store-directory"_icon};
    case HomeServiceKind::publicStores:
        return {15, QColor(0x08, 0x91, 0xB2), "store-directory"_icon};
    case HomeServiceKind::affiliate:
        return {16, QColor(0xC0, 0x26, 0xD3), "campaign"_icon};
    case HomeServiceKind::sync:
        return {17, kTeal, "cloud-sync"_icon};
    case HomeServiceKind::security:
        return {18, QColor(0x33, 0x41, 0x55), "verified-user"_icon};
    }
    // Reached only by a value without a case; 999 puts such a tile behind the listed kinds, whose
    // highest priority is 18.
    return {999, kTeal, "home"_icon};
}

HomeServiceItem actionTile(HomeServiceKind kind, QString title, HomeTileAction action)
{
    const KindLook look = kindLook(kind);
    HomeServiceItem item;
    item.title = std::move(title);
    item.icon = look.icon;
    item.color = look.color;
    item.kind = kind;
    item.action = action;
    // An action tile has no route of its own to restrict. routeTile starts from this function and
    // overwrites the flag with its own argument, which is false unless the caller asks for offline
    // use.
    item.allowOffline = true;
    return item;
}

HomeServiceItem routeTile(HomeServiceKind kind, QString title, const char* route, bool allowOffline = false,
                          QVariantMap arguments = {})
{
    HomeServiceItem item = actionTile(kind, std::move(title), HomeTileAction::openRoute);
    item.route = QString::fromLatin1(route);
    item.arguments = std::move(arguments);
    item.allowOffline = allowOffline;
    return item;
}

// A running synchronisation has the same title in every list; only the idle title differs, so the
// caller passes its key.
QString syncTitle(const HomeServiceState& state, const AppLocalizer& loc, const char* idleKey)
{
    return loc.tr(state.syncing ? QStringLiteral("screens_home_screen.064") : QString::fromLatin1(idleKey));
}

// The sync tile of the online lists: shown while work is pending or a run is in progress.
void addOnlineSyncTile(QList<HomeServiceItem>& items, const AppPermissions& p, const HomeServiceState& state,
                       const AppLocalizer& loc)
{
    // The count alone is not enough: a run that has brought it down to 0 keeps its tile until
    // syncing turns false. With 0 pending and no run there is no tile, and without a connection
    // there is none even with work pending.
    if (!canSyncWorkspace(p) || !state.online || (state.pendingCount < 1 && !state.syncing))
        return;
    HomeServiceItem tile = actionTile(HomeServiceKind::sync, syncTitle(state, loc, "screens_home_screen.065"),
                                      HomeTileAction::syncNow);
    tile.color = kTeal;
    tile.badgeIcon = state.syncing ? "sync"_icon : state.pendingCount < 1 ? "check"_icon : "warning"_icon;
    // The badge colour follows the count while the icon puts a running sync first, so a run with 3
    // items pending shows the sync icon in amber, and one with 0 pending shows it in green.
    tile.badgeColor = state.pendingCount < 1 ? kGreen : kAmber;
    items.append(tile);
}

// The debt book and the store, which keep their books on the device and so open offline too.
void addLocalBookTiles(QList<HomeServiceItem>& items, const AppPermissions& p, const AppLocalizer& loc)
{
    if (p.canManageDebtBook())
        items.append(routeTile(HomeServiceKind::debtBook, loc.tr(QStringLiteral("screens_home_screen.071")),
                               "/debt-book", true));
    if (p.canAccessStoreManagement())
        items.append(routeTile(HomeServiceKind::storeManagement,
                               loc.text(QStringLiteral("إدارة المحل"), QStringLiteral("Store management")),
                               "/store-management", true));
}

QList<HomeServiceItem> offlineItems(const AppPermissions& p, const HomeServiceState& state, const AppLocalizer& loc)
{
    QList<HomeServiceItem> items;
    // Offline mode and the connection are separate facts, so online can be true here. Expired
    // access shows the tile even without a connection, and the pending count plays no part. The
    // offline scan permission is required, which is narrower than canSyncWorkspace: a user with
    // only the debt book gets no sync tile in this list.
    if (p.canOfflineCardScan() && (state.online || state.expired)) {
        HomeServiceItem tile = actionTile(HomeServiceKind::sync, syncTitle(state, loc, "screens_home_screen.108"),
                                          HomeTileAction::syncNow);
        tile.color = state.expired ? kRed : kTeal;
        tile.badgeColor = state.expired ? kRed : kGreen;
        // A running sync wins over the expired warning in the icon, but the colours stay red until
        // expired is cleared.
        tile.badgeIcon = state.syncing ? "sync"_icon : state.expired ? "warning"_icon : "check"_icon;
        items.append(tile);
    }
    if (p.canOpenCardTools()) {
        // The title ends with the number of available cards, such as "(12)", and a count of 0
        // still shows the tile as "(0)". Expiry does not remove the tile either; it only turns it
        // red. No badge colour is set, so the badge takes the tile's colour.
        HomeServiceItem tile = actionTile(
            HomeServiceKind::scan,
            loc.tr(QStringLiteral("screens_home_screen.015")) + QStringLiteral(" (")
                + QString::number(state.availableCount) + QStringLiteral(")"),
            HomeTileAction::openScan);
        tile.color = state.expired ? kRed : kGreen;
        tile.badgeIcon = state.expired ? "warning"_icon : "check"_icon;
        items.append(tile);
    }
    addLocalBookTiles(items, p, loc);
    // Offline this also needs the offline workspace; the online list asks for the two permissions
    // alone.
    if (p.canViewInventory() && p.canIssueCards() && state.offlineWorkspace)
        items.append(routeTile(HomeServiceKind::inventory, loc.text(QStringLiteral("البطاقات"), QStringLiteral("Cards")),
                               "/inventory", true));
    if (p.canOpenPrepaidMultipayCards()) {
        HomeServiceItem tile = routeTile(HomeServiceKind::prepaidMultipay,
                                         loc.tr(QStringLiteral("screens_home_screen.118")), "/prepaid-multipay-cards",
                                         true);
        tile.badgeIcon = "offline-bolt"_icon;
        tile.badgeColor = kAmber;
        items.append(tile);
    }
    return items;
}

QList<HomeServiceItem> reviewerItems(const AppPermissions& p, const HomeServiceState& state, const AppLocalizer& loc)
{
    QList<HomeServiceItem> items;
    addOnlineSyncTile(items, p, state, loc);
    // Added without asking canOpenCardTools: buildHomeServiceItems comes here only for users who
    // can review cards.
    items.append(actionTile(HomeServiceKind::scan, loc.tr(QStringLiteral("screens_home_screen.015")),
                            HomeTileAction::openScan));
    addLocalBookTiles(items, p, loc);
    return items;
}

QList<HomeServiceItem> onlineItems(const AppPermissions& p, const HomeServiceState& state, const AppLocalizer& loc)
{
    const auto tr = [&loc](const char* key) { return loc.tr(QString::fromLatin1(key)); };
    // The Arabic text arrives as plain char literals, so it has to be decoded as UTF-8; the
    // Latin-1 conversion used for the keys above would garble it.
    const auto pair = [&loc](const char* arabic, const char* english) {
        return loc.text(QString::fromUtf8(arabic), QString::fromUtf8(english));
    };
    QList<HomeServiceItem> items;
    addOnlineSyncTile(items, p, state, loc);
    if (p.canOpenCardTools())
        items.append(actionTile(HomeServiceKind::scan, tr("screens_home_screen.015"), HomeTileAction::openScan));
    if (p.canViewBalance())
        items.append(routeTile(HomeServiceKind::balance, tr("screens_home_screen.017"), "/balance"));
    if (p.canIssueCards())
        items.append(routeTile(HomeServiceKind::createCard, tr("screens_home_screen.019"), "/create-card"));
    if (p.externalCardStoreEnabled() && p.canUseExternalCardStore())
        items.append(routeTile(HomeServiceKind::externalCardStore, pair("متجر الكروت", "Card store"),
                               "/external-card-store"));
    if (p.canViewPublicStores())
        items.append(routeTile(HomeServiceKind::publicStores, pair("المتاجر", "Stores"), "/public-stores"));
    if (p.canOpenPrepaidMultipayCards())
        items.append(routeTile(HomeServiceKind::prepaidMultipay, tr("screens_home_screen.118"),
                               "/prepaid-multipay-cards"));
    // A second tile of the prepaid kind, which can stand beside the one above. Both have priority
    // 3, so being appended later is what keeps it second after the stable sort. It replaces the
    // icon and colour from the table, as the two would otherwise look alike.
    if (p.canAcceptPrepaidMultipayPayments() && p.canUsePrepaidMultipayNfc()) {
        HomeServiceItem tile = routeTile(HomeServiceKind::prepaidMultipay, tr("screens_home_screen.121"),
                                         "/prepaid-multipay-contactless-accept", false,
                                         QVariantMap{{QStringLiteral("autoReadNfc"), true}});
        tile.icon = "contactless"_icon;
        tile.color = QColor(0x05, 0x96, 0x69);
        tile.badgeIcon = "contactless"_icon;
        tile.badgeColor = kGreen;
        items.append(tile);
    }
    if (p.canTransfer()) {
        items.append(routeTile(HomeServiceKind::quickTransfer, tr("screens_home_screen.021"), "/quick-transfer"));
        items.append(routeTile(HomeServiceKind::merchantReceive, pair("استلام التاجر", "Merchant receive"),
                               "/merchant-receive"));
        // The route names only the scan screen, so the request for the transfer creator travels in
        // the arguments.
        items.append(routeTile(HomeServiceKind::temporaryTransfer, tr("screens_home_screen.123"), "/scan-card", false,
                               QVariantMap{{QStringLiteral("openTemporaryTransferCreator"), true}}));
    }
    if (p.canViewInventory() && p.canIssueCards())
        items.append(routeTile(HomeServiceKind::inventory, pair("البطاقات", "Cards"), "/inventory"));
    if (p.canRequestCardPrinting())
        items.append(routeTile(HomeServiceKind::printRequests, tr("screens_home_screen.025"), "/card-print-requests"));
    if (p.canViewTransactions())
        items.append(routeTile(HomeServiceKind::transactions, tr("screens_home_screen.027"), "/transactions"));
    if (p.canViewAffiliateCenter())
        items.append(routeTile(HomeServiceKind::affiliate, tr("screens_home_screen.082"), "/affiliate-center"));
    if (p.canManageDebtBook())
        items.append(routeTile(HomeServiceKind::debtBook, tr("screens_home_screen.071"), "/debt-book"));
    if (p.canAccessStoreManagement()) {
        items.append(routeTile(HomeServiceKind::storeManagement, pair("إدارة المحل", "Store management"),
                               "/store-management"));
        items.append(routeTile(HomeServiceKind::maintenance, pair("إدارة الصيانة", "Maintenance"),
                               "/maintenance-management"));
    }
    if (p.canManageSubscriptions())
        items.append(routeTile(HomeServiceKind::subscriptions, pair("إدارة الاشتراكات", "Subscriptions"),
                               "/subscriptions"));
    if (p.canViewSecuritySettings())
        items.append(routeTile(HomeServiceKind::security, tr("screens_home_screen.029"), "/security-settings"));
    return items;
}

} // namespace

bool canSyncWorkspace(const AppPermissions& permissions)
{
    return permissions.canOfflineCardScan() || permissions.canManageDebtBook() || permissions.canAccessStoreManagement();
}

QList<HomeServiceItem> buildHomeServiceItems(const AppPermissions& permissions, const HomeServiceState& state,
                                             const AppLocalizer& loc)
{
    // Offline mode is tested first and overrides the role, so a reviewer gets the offline list
    // too. The test is on the mode, not the connection: with offlineMode false and online false
    // the lists below are still used, only without their sync tile.
    if (state.offlineMode)
        return offlineItems(permissions, state, loc);
    // A user who can both review and issue cards gets the full online list; the short one is for
    // reviewers who cannot issue.
    if (permissions.canReviewCards() && !permissions.canIssueCards())
        return reviewerItems(permissions, state, loc);
    return onlineItems(permissions, state, loc);
}

int homeServicePriority(HomeServiceKind kind) { return kindLook(kind).priority; }

QList<HomeServiceItem> prioritizeHomeServices(QList<HomeServiceItem> items)
{
    // Tiles built as sync (17), scan (1), balance (2), create card (0) come out as create card,
    // scan, balance, sync. Stability matters for the two prepaid tiles, which compare equal.
    std::stable_sort(items.begin(), items.end(), [](const HomeServiceItem& a, const HomeServiceItem& b) {
        return homeServicePriority(a.kind) < homeServicePriority(b.kind);
    });
    return items;
}

QString compactServiceTitle(const QString& title)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of blanks, line breaks included, shrink to one space before the length is measured, so
    // stray spacing cannot push a short title over the limit.
    const QString normalized = title.trimmed().replace(blanks, QStringLiteral(" "));
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Either condition is enough, so two words stay together however long they are. An empty title
    // also returns here, with no words.
    if (normalized.size() <= 18 || words.size() <= 2)
        return normalized;
    // At least three words remain at this point, so the second line is never empty. "Offline card
    // scan and sync" has 5 words, (5 + 1) / 2 = 3, and becomes "Offline card scan" over "and
    // sync".
    const qsizetype firstLine = (words.size() + 1) / 2;
    return words.mid(0, firstLine).join(QLatin1Char(' ')) + QLatin1Char('\n')
        + words.mid(firstLine).join(QLatin1Char(' '));
}

RoleExperience roleExperience(const AppPermissions& p, const AppLocalizer& loc)
{
    const QString role = p.role();
    // The first match wins, and the permission counts as much as the role name: a merchant who may
    // scan offline gets the driver label, not the merchant one.
    if (role == QLatin1String("driver") || p.canOfflineCardScan())
        return {loc.text(QStringLiteral("مهام السائق"), QStringLiteral("Driver Tasks")), QColor(0x0F, 0x17, 0x2A),
                QColor(0x0F, 0x76, 0x6E)};
    if (p.canIssueCards() || p.canRequestCardPrinting() || p.canAcceptPrepaidMultipayPayments()
        || role == QLatin1String("merchant"))
        return {loc.text(QStringLiteral("أدوات التاجر"), QStringLiteral("Merchant Tools")), QColor(0x0F, 0x76, 0x6E),
                QColor(0x14, 0xB8, 0xA6)};
    // The fallback for everyone else has the same gradient as the driver's; only the label
    // differs.
    return {loc.text(QStringLiteral("الخدمات"), QStringLiteral("Services")), QColor(0x0F, 0x17, 0x2A),
            QColor(0x0F, 0x76, 0x6E)};
}

ServiceGridLayout serviceGridLayout(int width)
{
    // Each limit belongs to the wider band: 519 gives 3 columns, 520 gives 2, 820 gives 3 again
    // and 1180 gives 4. The column count therefore does not simply grow with the width; the
    // narrowest band fits three by using tiles 104 high instead of 142.
    if (width < 520)
        return {3, 104};
    if (width < 820)
        return {2, 142};
    if (width < 1180)
        return {3, 142};
    return {4, 142};
}

QString scanCameraRoute(bool offlineMode)
{
    return offlineMode ? QStringLiteral("/scan-card-offline-camera") : QStringLiteral("/scan-card-camera");
}

} // namespace pelvora
