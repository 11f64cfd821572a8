#pragma once

#include "app/base/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace pelvora {

// What the signed-in account may do and what kind of account it is, read from one user record.
// The service decides the grants; this only reads them. Built fresh from the record at hand
// every time: no cache, no listener, never changed after it is built.
class AppPermissions {
public:
    // The record is a text-keyed map; none (or anything that is not a map) gives the empty map.
    static AppPermissions fromUser(const Json& user);
    static AppPermissions fromUser(const std::optional<Json>& user);

    // The folded map: "permissions" first, then the known top-level keys it does not mention,
    // then the role fields.
    const Json& permissions() const { return merged; }

    QString role() const;
    bool isAdminRole() const;
    bool isSupportRole() const;
    bool isDriverRole() const;
    bool isSubUser() const;
    bool isPrimaryTrader() const;

    bool canAcceptPrepaidMultipayContactless() const;
    bool canAcceptPrepaidMultipayPayments() const;
    bool canAccessRegulatedWalletFeatures() const;
    bool canAccessStoreManagement() const;
    bool canBuyPublicStoreProducts() const;
    bool canCreateStorePurchases() const;
    bool canCreateStoreSales() const;
    bool canDeleteCards() const;
    bool canEditStorePrices() const;
    bool canExportCustomerTransactions() const;
    bool canFinanceTopup() const;
    bool canIssueAppointmentTickets() const;
    bool canIssueCards() const;
    bool canIssuePrivateCards() const;
    bool canIssueQueueTickets() const;
    bool canIssueSingleUseTickets() const;
    bool canLookupMembers() const;
    bool canManageCardPrintRequests() const;
    bool canManageDebtBook() const;
    bool canManageLocations() const;
    bool canManageMarketingAccounts() const;
    bool canManagePublicStorefront() const;
    bool canManageStoreDebts() const;
    bool canManageStoreInventory() const;
    bool canManageSubscriptions() const;
    bool canManageSubUsers() const;
    bool canManageSystemSettings() const;
    bool canManageUsers() const;
    bool canMonitorOfflineCards() const;
    bool canOfflineCardScan() const;
    bool canOpenCardTools() const;
    bool canOpenExternalCardStore() const;
    bool canOpenPrepaidMultipayCards() const;
    bool canPrintCards() const;
    bool canReadOwnPrivateCardsOnly() const;
    bool canRedeemCards() const;
    bool canRequestCardPrinting() const;
    bool canRequestVerification() const;
    bool canResellCards() const;
    bool canReviewCards() const;
    bool canReviewDevices() const;
    bool canReviewTopups() const;
    bool canReviewWithdrawals() const;
    bool canScanCards() const;
    bool canTransfer() const;
    bool canUseExternalCardStore() const;
    bool canUsePrepaidMultipayCards() const;
    bool canUsePrepaidMultipayNfc() const;
    bool canViewAccountSettings() const;
    bool canViewAffiliateCenter() const;
    bool canViewBalance() const;
    bool canViewContact() const;
    bool canViewCustomers() const;
    bool canViewExternalTransfers() const;
    bool canViewInventory() const;
    bool canViewLocations() const;
    bool canViewPublicStores() const;
    bool canViewSecuritySettings() const;
    bool canViewStoreProfits() const;
    bool canViewStoreReports() const;
    bool canViewSubUsers() const;
    bool canViewTransactions() const;
    bool canViewUsagePolicy() const;
    bool canWithdraw() const;
    bool externalCardStoreEnabled() const;
    bool hasAdminWorkspaceAccess() const;

private:
    explicit AppPermissions(Json merged);

    // Booleans as they are, numbers unless zero, texts "true"/"1" and "false"/"0"/"";
    // absent, null and any other value give the default.
    bool isEnabled(std::string_view key, bool defaultValue = false) const;
    static Json coerceMap(const Json* value);
    // Every administrator and every account that is not a sub-user has the store rights.
    bool hasStoreOwnerFallback() const;

    Json merged;
};

} // namespace pelvora
