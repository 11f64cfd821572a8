/*
 * Holds the fixed, ordered catalogue of permission groups and turns group and permission keys into
 * translated text. The groups carry plain keys; label and description build a translation key from
 * them and look it up in the localizer belonging to the given widget. The catalogue itself stores
 * no translated text, so it need not be rebuilt when the language changes.
 */
#include "app/auth/permission_catalog.h"

#include "app/core/app_localizer.h"

namespace pelvora {

// Built on the first call and shared from then on, so the reference stays valid and callers must
// not expect a copy of their own.
const std::vector<PermissionGroup>& PermissionCatalog::groups()
{
    // A permission key added here also needs its label and description entries in the
    // translations.
    static const std::vector<PermissionGroup> catalog{
        {QStringLiteral("permission_catalog.group_general"), QStringLiteral("person"),
         {"canViewBalance", "canViewTransactions", "canViewInventory", "canViewContact", "canViewLocations",
          "canViewUsagePolicy", "canViewSecuritySettings", "canViewAccountSettings", "canRequestVerification",
          "canViewAffiliateCenter"}},
        {QStringLiteral("permission_catalog.group_card_issuance"), QStringLiteral("credit-card"),
         {"canIssueCards", "canIssuePrivateCards", "canIssueSubShekelCards", "canIssueHighValueCards",
          "canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets"}},
        {QStringLiteral("permission_catalog.group_card_reading"), QStringLiteral("qr-scanner"),
         {"canScanCards", "canOfflineCardScan", "canReviewCards", "canRedeemCards", "canViewPrivateCards",
          "canReadOwnPrivateCardsOnly", "canDeleteCards", "canResellCards"}},
        {QStringLiteral("permission_catalog.group_wallet"), QStringLiteral("wallet"),
         {"canTransfer", "canWithdraw", "canUsePrepaidMultipayCards", "canReloadAnyPrepaidMultipayCard",
          "canAcceptPrepaidMultipayPayments", "canUsePrepaidMultipayNfc", "canRequestCardPrinting",
          "canManageCardPrintRequests"}},
        {QStringLiteral("permission_catalog.group_admin"), QStringLiteral("admin-panel-settings"),
         {"canViewCustomers", "canLookupMembers", "canManageUsers", "canFinanceTopup", "canReviewTopups",
          "canReviewWithdrawals", "canReviewDevices", "canManageMarketingAccounts", "canViewSubUsers",
          "canManageSubUsers", "canManageLocations", "canManageSystemSettings", "canManageDebtBook",
          "canExportCustomerTransactions"}},
        {QStringLiteral("permission_catalog.group_store_marketplace"), QStringLiteral("storefront"),
         {"canAccessStoreManagement", "canManageStoreInventory", "canCreateStoreSales", "canCreateStorePurchases",
          "canManageStoreDebts", "canEditStorePrices", "canViewStoreProfits", "canViewStoreReports",
          "canViewExternalTransfers", "canReviewExternalTransfers", "canViewPublicStores",
          "canBuyPublicStoreProducts", "canPublishStorefront", "canManagePublicStorefront",
          "canManagePublicMarketplace"}},
    };
    return catalog;
}

// Keys are appended unchanged: "canTransfer" gives "permission_catalog.label.canTransfer", so
// spelling and case must match the translations.
QString PermissionCatalog::labelKey(const QString& key) { return QStringLiteral("permission_catalog.label.") + key; }

QString PermissionCatalog::descriptionKey(const QString& key)
{
    return QStringLiteral("permission_catalog.description.") + key;
}

QString PermissionCatalog::groupTitle(const QWidget* context, const PermissionGroup& group)
{
    // The title key is already complete, so no prefix is added.
    return loc(context).tr(group.titleKey, group.titleKey);
}

QString PermissionCatalog::label(const QWidget* context, const QString& key)
{
    // Passes the bare permission key as the second text, not the prefixed translation key.
    return loc(context).tr(labelKey(key), key);
}

QString PermissionCatalog::description(const QWidget* context, const QString& key)
{
    // Passes an empty second text, where label passes the key.
    return loc(context).tr(descriptionKey(key), QString());
}

} // namespace pelvora
