/*
 * Folds one user record into a single JSON map and answers permission questions from that map.
 * fromUser gives the nested "permissions" object precedence over the top-level keys, and isEnabled
 * turns a stored value into yes or no. Role tests combine flags with the role text; broader rights
 * are then built from those role tests plus individual grants. Changing a role test therefore
 * shifts many rights at once, above all the store rights that go through hasStoreOwnerFallback.
 */
#include "app/auth/app_permissions.h"

#include <array>

namespace pelvora {

namespace {

// The keys older records carry at their top level, in the order they are folded in.
constexpr std::array<std::string_view, 75> knownKeys{
    "canViewBalance", "canViewTransactions", "canViewInventory", "canViewQuickTransfer", "canViewContact",
    "canViewLocations", "canViewUsagePolicy", "canViewSecuritySettings", "canViewAccountSettings",
    "canRequestVerification", "canIssueCards", "canIssueSubShekelCards", "canIssueHighValueCards",
    "canIssuePrivateCards", "canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets",
    "canViewPrivateCards", "canReadOwnPrivateCardsOnly", "canPrintCards", "canDeleteCards",
    "canRequestCardPrinting", "canScanCards", "canOfflineCardScan", "canMonitorOfflineCards", "canTransfer",
    "canWithdraw", "canReviewCards", "canResellCards", "canUsePrepaidMultipayCards",
    "canReloadAnyPrepaidMultipayCard", "canAcceptPrepaidMultipayPayments", "canUsePrepaidMultipayNfc",
    "canUseExternalCardStore", "canRedeemCards", "canViewCustomers", "canLookupMembers", "canManageUsers",
    "canFinanceTopup", "canManageMarketingAccounts", "canManageDebtBook", "canAccessStoreManagement",
    "canManageStoreInventory", "canCreateStoreSales", "canCreateStorePurchases", "canManageStoreDebts",
    "canEditStorePrices", "canViewStoreProfits", "canViewStoreReports", "canViewExternalTransfers",
    "canReviewExternalTransfers", "canViewPublicStores", "canBuyPublicStoreProducts", "canPublishStorefront",
    "canManagePublicStorefront", "canManagePublicMarketplace", "canManageLocations", "canManageSystemSettings",
    "canManageSubUsers", "canViewSubUsers", "canReviewWithdrawals", "canReviewTopups", "canReviewDevices",
    "canViewAffiliateCenter", "canManageCardPrintRequests", "canReviewCardPrintRequests",
    "canPrepareCardPrintRequests", "canFinalizeCardPrintRequests", "canExportCustomerTransactions",
    "canOpenQuickTransfer", "canOpenCardTools", "externalCardStoreEnabled", "isAdmin", "isSupport", "isFinance",
};

// These say what kind of account it is rather than grant a right. They are folded by a stricter
// rule than knownKeys: a null at the top level is not copied.
constexpr std::array<std::string_view, 4> roleFields{"isSubUser", "parentUserId", "role", "roleLabel"};

// Tests for presence, not for a usable value. A key stored with null counts as present, and that
// is what lets a null inside "permissions" keep the top-level value out.
bool contains(const Json& map, std::string_view key) { return json::find(map, key) != nullptr; }

} // namespace

// Expects the map already folded. The parameter hides the member of the same name, so the move in
// the initialiser takes from the parameter.
AppPermissions::AppPermissions(Json merged)
    : merged(std::move(merged))
{
}

// No record reads as an empty map, not as an error. Rights that pass a true default to isEnabled
// still answer true for it.
AppPermissions AppPermissions::fromUser(const std::optional<Json>& user)
{
    return user ? fromUser(*user) : AppPermissions(Json::object());
}

AppPermissions AppPermissions::fromUser(const Json& user)
{
    // A record that is an array, a text or null is handled like a missing one, so the lookups
    // below can rely on having an object.
    if (!user.is_object())
        return AppPermissions(Json::object());

    // A grant inside "permissions" always wins, null included; the top level only fills gaps.
    Json merged = coerceMap(json::find(user, "permissions"));
    // With "permissions" holding canTransfer false and the top level holding canTransfer true, the
    // result is false. If "permissions" lacks the key, the top-level true is taken. A right that
    // is missing from knownKeys is not picked up from the top level at all.
    for (const auto key : knownKeys) {
        if (contains(merged, key))
            continue;
        // A top-level null is copied as null here. That changes no answer, because isEnabled gives
        // the default for null just as for an absent key.
        if (const Json* value = json::find(user, key))
            merged[std::string(key)] = *value;
    }
    for (const auto key : roleFields) {
        if (contains(merged, key))
            continue;
        const Json* value = json::find(user, key);
        if (json::hasValue(value))
            merged[std::string(key)] = *value;
    }
    return AppPermissions(std::move(merged));
}

// Returns a copy, so folding more keys into the result leaves the caller's user record untouched.
// A "permissions" member of the wrong type counts as an empty map, and the top-level keys then
// fill everything.
Json AppPermissions::coerceMap(const Json* value)
{
    return value && value->is_object() ? *value : Json::object();
}

// The type tests come before the text test, and the two differ: the number 2 is on, while the text
// "2" matches no known word and gives the default. Text is trimmed and lower-cased first, so "
// TRUE " is on. "yes" gives true or false depending on defaultValue.
bool AppPermissions::isEnabled(std::string_view key, bool defaultValue) const
{
    const Json* value = json::find(merged, key);
    if (!json::hasValue(value))
        return defaultValue;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    const QString text = json::qtext(*value).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    // A blank text is a definite no, even where defaultValue is true. Null differs: it has already
    // returned the default above.
    if (text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return defaultValue;
}

// Normalised so the comparisons with lower-case literals work: " Admin " becomes "admin". A
// missing role gives an empty text, which equals none of the names compared.
QString AppPermissions::role() const
{
    return json::qtext(json::find(merged, "role")).value_or(QString()).trimmed().toLower();
}

// The flag can only add: isAdmin false together with the role "admin" still makes an
// administrator. Each right that falls back on this test widens when a role name is added here.
bool AppPermissions::isAdminRole() const
{
    if (isEnabled("isAdmin"))
        return true;
    const QString r = role();
    return r == QLatin1String("admin") || r == QLatin1String("super_admin") || r == QLatin1String("technical_admin");
}

bool AppPermissions::isSupportRole() const
{
    // Only the boolean counts here: a text or number "isSupport" makes no support account.
    const Json* value = json::find(merged, "isSupport");
    if (value && value->is_boolean() && value->get<bool>())
        return true;
    // The role text decides whenever the flag is absent, false or not a boolean.
    return role() == QLatin1String("support");
}

bool AppPermissions::isDriverRole() const { return role() == QLatin1String("driver"); }

// Either sign is enough. A non-blank parentUserId makes a sub-user even when isSubUser is stored
// as false.
bool AppPermissions::isSubUser() const
{
    if (isEnabled("isSubUser"))
        return true;
    const auto parent = json::qtext(json::find(merged, "parentUserId"));
    return parent && !parent->trimmed().isEmpty();
}

// An administrator is not a primary trader even without a parent account, so rules that should
// include administrators have to name them separately.
bool AppPermissions::isPrimaryTrader() const { return !isSubUser() && !isAdminRole(); }

// The only account refused here is a sub-user without an administrator role. For that account the
// individual store grants decide.
bool AppPermissions::hasStoreOwnerFallback() const { return isAdminRole() || !isSubUser(); }

// Both rights are needed: accepting the payments, and using NFC for them.
bool AppPermissions::canAcceptPrepaidMultipayContactless() const
{
    return canAcceptPrepaidMultipayPayments() && canUsePrepaidMultipayNfc();
}

bool AppPermissions::canAcceptPrepaidMultipayPayments() const { return isEnabled("canAcceptPrepaidMultipayPayments"); }

// One wallet right is enough. Through canOpenPrepaidMultipayCards, either using or accepting
// prepaid multipay cards also counts.
bool AppPermissions::canAccessRegulatedWalletFeatures() const
{
    return isEnabled("canViewBalance") || isEnabled("canViewTransactions") || isEnabled("canTransfer")
        || isEnabled("canWithdraw") || isEnabled("canFinanceTopup") || canOpenPrepaidMultipayCards();
}

// The individual grants matter for a sub-user who is not an administrator: a single one, such as
// canCreateStoreSales, opens the store area. Editing prices and viewing profits are not among the
// rights that open it.
bool AppPermissions::canAccessStoreManagement() const
{
    return isEnabled("canAccessStoreManagement") || isPrimaryTrader() || hasStoreOwnerFallback()
        || canManageStoreInventory() || canCreateStoreSales() || canCreateStorePurchases() || canManageStoreDebts()
        || canViewStoreReports();
}

bool AppPermissions::canBuyPublicStoreProducts() const { return isEnabled("canBuyPublicStoreProducts"); }

// The grant can only add. A stored false does not take the right away from an administrator or
// from an account that is not a sub-user; sales, debts, inventory and reports follow the same
// rule.
bool AppPermissions::canCreateStorePurchases() const
{
    return isEnabled("canCreateStorePurchases") || hasStoreOwnerFallback();
}

bool AppPermissions::canCreateStoreSales() const { return isEnabled("canCreateStoreSales") || hasStoreOwnerFallback(); }

// Like the other readers that return one key without a second argument, this looks at its own
// grant alone. An administrator role does not switch it on; the key must be in the record.
bool AppPermissions::canDeleteCards() const { return isEnabled("canDeleteCards"); }

bool AppPermissions::canEditStorePrices() const
{
    // Never for a sub-user, not even an administrator one.
    if (isSubUser())
        return false;
    return isEnabled("canEditStorePrices") || hasStoreOwnerFallback();
}

bool AppPermissions::canExportCustomerTransactions() const { return isEnabled("canExportCustomerTransactions"); }
bool AppPermissions::canFinanceTopup() const { return isEnabled("canFinanceTopup"); }
bool AppPermissions::canIssueAppointmentTickets() const { return isEnabled("canIssueAppointmentTickets"); }
bool AppPermissions::canIssueCards() const { return isEnabled("canIssueCards"); }
bool AppPermissions::canIssuePrivateCards() const { return isEnabled("canIssuePrivateCards"); }
bool AppPermissions::canIssueQueueTickets() const { return isEnabled("canIssueQueueTickets"); }
bool AppPermissions::canIssueSingleUseTickets() const { return isEnabled("canIssueSingleUseTickets"); }
bool AppPermissions::canLookupMembers() const { return isEnabled("canLookupMembers"); }

bool AppPermissions::canManageCardPrintRequests() const
{
    return isEnabled("canManageCardPrintRequests") || isEnabled("canReviewCardPrintRequests")
        || isEnabled("canPrepareCardPrintRequests") || isEnabled("canFinalizeCardPrintRequests");
}

// Unlike the store rights, the administrator role gives nothing here: an administrator needs the
// grant itself, while a primary trader has the right without it.
bool AppPermissions::canManageDebtBook() const
{
    return isEnabled("canManageDebtBook") || (!isSubUser() && !isAdminRole());
}

bool AppPermissions::canManageLocations() const { return isEnabled("canManageLocations"); }
bool AppPermissions::canManageMarketingAccounts() const { return isEnabled("canManageMarketingAccounts"); }

// Follows the inventory right, so an account that passes hasStoreOwnerFallback gets the storefront
// without a grant of its own.
bool AppPermissions::canManagePublicStorefront() const
{
    return isEnabled("canManagePublicStorefront") || canManageStoreInventory();
}

bool AppPermissions::canManageStoreDebts() const { return isEnabled("canManageStoreDebts") || hasStoreOwnerFallback(); }

bool AppPermissions::canManageStoreInventory() const
{
    return isEnabled("canManageStoreInventory") || hasStoreOwnerFallback();
}

// Reads no subscription key: the right to issue cards stands in for it, and administrators have it
// by role.
bool AppPermissions::canManageSubscriptions() const { return isEnabled("canIssueCards") || isAdminRole(); }
bool AppPermissions::canManageSubUsers() const { return isEnabled("canManageSubUsers"); }
bool AppPermissions::canManageSystemSettings() const { return isEnabled("canManageSystemSettings"); }
bool AppPermissions::canManageUsers() const { return isEnabled("canManageUsers"); }

// Monitoring comes along with managing users, reviewing devices or handling print requests, so
// withdrawing canMonitorOfflineCards alone may not remove it.
bool AppPermissions::canMonitorOfflineCards() const
{
    return isEnabled("canMonitorOfflineCards") || isEnabled("canManageUsers") || canManageCardPrintRequests()
        || isEnabled("canReviewDevices");
}

bool AppPermissions::canOfflineCardScan() const { return isEnabled("canOfflineCardScan"); }

bool AppPermissions::canOpenCardTools() const
{
    // Computed from the card rights; a "canOpenCardTools" grant itself is not read.
    return canScanCards() || isEnabled("canOfflineCardScan") || isEnabled("canReviewCards") || canResellCards()
        || canRedeemCards();
}

// Two separate switches must both be on: the store being enabled, and the right to use it.
bool AppPermissions::canOpenExternalCardStore() const
{
    return externalCardStoreEnabled() && canUseExternalCardStore();
}

bool AppPermissions::canOpenPrepaidMultipayCards() const
{
    return canUsePrepaidMultipayCards() || isEnabled("canAcceptPrepaidMultipayPayments");
}

// A grant to request printing also counts as a grant to print; canRequestCardPrinting does not
// work the other way round.
bool AppPermissions::canPrintCards() const { return isEnabled("canPrintCards") || isEnabled("canRequestCardPrinting"); }
bool AppPermissions::canReadOwnPrivateCardsOnly() const { return isEnabled("canReadOwnPrivateCardsOnly"); }
bool AppPermissions::canRedeemCards() const { return isEnabled("canRedeemCards"); }
bool AppPermissions::canRequestCardPrinting() const { return isEnabled("canRequestCardPrinting"); }
bool AppPermissions::canRequestVerification() const { return isEnabled("canRequestVerification"); }
bool AppPermissions::canResellCards() const { return isEnabled("canResellCards"); }
bool AppPermissions::canReviewCards() const { return isEnabled("canReviewCards"); }
bool AppPermissions::canReviewDevices() const { return isEnabled("canReviewDevices"); }
bool AppPermissions::canReviewTopups() const { return isEnabled("canReviewTopups"); }
bool AppPermissions::canReviewWithdrawals() const { return isEnabled("canReviewWithdrawals"); }
bool AppPermissions::canScanCards() const { return isEnabled("canScanCards"); }
bool AppPermissions::canTransfer() const { return isEnabled("canTransfer"); }
bool AppPermissions::canUseExternalCardStore() const { return isEnabled("canUseExternalCardStore"); }
bool AppPermissions::canUsePrepaidMultipayCards() const { return isEnabled("canUsePrepaidMultipayCards"); }
bool AppPermissions::canUsePrepaidMultipayNfc() const { return isEnabled("canUsePrepaidMultipayNfc"); }
// The true default makes this right opt-out: an absent or null key leaves it on, and it takes a
// false, a zero or a blank text to turn it off. Contact, locations, public stores, security
// settings and usage policy work the same way.
bool AppPermissions::canViewAccountSettings() const { return isEnabled("canViewAccountSettings", true); }
bool AppPermissions::canViewAffiliateCenter() const { return isEnabled("canViewAffiliateCenter"); }
bool AppPermissions::canViewBalance() const { return isEnabled("canViewBalance"); }
bool AppPermissions::canViewContact() const { return isEnabled("canViewContact", true); }
bool AppPermissions::canViewCustomers() const { return isEnabled("canViewCustomers"); }

bool AppPermissions::canViewExternalTransfers() const
{
    return isEnabled("canViewExternalTransfers") || isAdminRole() || isPrimaryTrader();
}

bool AppPermissions::canViewInventory() const { return isEnabled("canViewInventory"); }
bool AppPermissions::canViewLocations() const { return isEnabled("canViewLocations", true); }
bool AppPermissions::canViewPublicStores() const { return isEnabled("canViewPublicStores", true); }
bool AppPermissions::canViewSecuritySettings() const { return isEnabled("canViewSecuritySettings", true); }

bool AppPermissions::canViewStoreProfits() const
{
    // Tested before the grant, so neither canViewStoreProfits nor an administrator role opens
    // profits to a sub-user.
    if (isSubUser())
        return false;
    return isEnabled("canViewStoreProfits") || hasStoreOwnerFallback();
}

bool AppPermissions::canViewStoreReports() const { return isEnabled("canViewStoreReports") || hasStoreOwnerFallback(); }
// Managing sub-users implies seeing them, so a record with just the manage grant works.
bool AppPermissions::canViewSubUsers() const { return isEnabled("canViewSubUsers") || canManageSubUsers(); }
bool AppPermissions::canViewTransactions() const { return isEnabled("canViewTransactions"); }
bool AppPermissions::canViewUsagePolicy() const { return isEnabled("canViewUsagePolicy", true); }
bool AppPermissions::canWithdraw() const { return isEnabled("canWithdraw"); }
bool AppPermissions::externalCardStoreEnabled() const { return isEnabled("externalCardStoreEnabled"); }

// One duty is enough, without an administrator role. The terms that call a method bring in its
// wider rule: any one of the four print-request grants, for instance, passes through
// canManageCardPrintRequests.
bool AppPermissions::hasAdminWorkspaceAccess() const
{
    return isAdminRole() || isSupportRole() || isEnabled("canViewCustomers") || canLookupMembers()
        || isEnabled("canManageUsers") || isEnabled("canFinanceTopup") || isEnabled("canManageMarketingAccounts")
        || canManageDebtBook() || isEnabled("canReviewWithdrawals") || isEnabled("canReviewTopups")
        || canManageCardPrintRequests() || isEnabled("canReviewDevices") || canExportCustomerTransactions()
        || isEnabled("canManageLocations") || isEnabled("canManageSystemSettings");
}

} // namespace pelvora
