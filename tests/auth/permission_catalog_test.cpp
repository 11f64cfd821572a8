/*
 * Checks the permission catalog in two passes: first its fixed shape (groups, their order, their
 * keys), then the texts of each key in English and Arabic. Texts are looked up through a widget
 * whose locale picks the language, so the second test builds one bare widget per language. Both
 * tests read the same list from groups(), so a key added there without texts fails the second test
 * as well as the counts in the first.
 */
#include "app/auth/permission_catalog.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>
#include <QWidget>

using namespace pelvora;

namespace {

// The widget has no parent, so the caller owns it and has to delete it; the text test does so with
// a unique_ptr.
QWidget* screenIn(QLocale::Language language)
{
    auto* widget = new QWidget;
    widget->setLocale(QLocale(language));
    return widget;
}

} // namespace

TEST(PermissionCatalog, SixGroupsOfSixtyTwoDistinctKeys)
{
    const auto& groups = PermissionCatalog::groups();
    // Stops the test on a mismatch, because the loop below indexes titles and sizes, which have
    // six entries each.
    ASSERT_EQ(groups.size(), 6u);
    const QStringList titles{"permission_catalog.group_general",  "permission_catalog.group_card_issuance",
                             "permission_catalog.group_card_reading", "permission_catalog.group_wallet",
                             "permission_catalog.group_admin",    "permission_catalog.group_store_marketplace"};
    const int sizes[] = {10, 7, 8, 8, 14, 15};
    QSet<QString> keys;
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].titleKey, titles[int(i)]);
        EXPECT_EQ(groups[i].keys.size(), sizes[i]) << titles[int(i)].toStdString();
        EXPECT_FALSE(groups[i].icon.isEmpty());
        for (const auto& key : groups[i].keys)
            keys.insert(key);
    }
    // The sizes above add up to 10 + 7 + 8 + 8 + 14 + 15 = 62, so 62 distinct keys also means that
    // no key sits in two groups.
    EXPECT_EQ(keys.size(), 62);
    for (const char* absent : {"canViewQuickTransfer", "canPrintCards", "canMonitorOfflineCards",
                               "canUseExternalCardStore", "canReviewCardPrintRequests", "canPrepareCardPrintRequests",
                               "canFinalizeCardPrintRequests", "canOpenQuickTransfer", "canOpenCardTools",
                               "externalCardStoreEnabled", "isAdmin", "isSupport", "isFinance"})
        EXPECT_FALSE(keys.contains(absent)) << absent;
    EXPECT_EQ(groups[1].keys.front(), "canIssueCards");
    EXPECT_EQ(groups[5].keys.back(), "canManagePublicMarketplace");
}

TEST(PermissionCatalog, TextsComeFromTheTablesInTheScreensLanguage)
{
    std::unique_ptr<QWidget> english(screenIn(QLocale::English));
    std::unique_ptr<QWidget> arabic(screenIn(QLocale::Arabic));
    const auto& groups = PermissionCatalog::groups();

    EXPECT_EQ(PermissionCatalog::groupTitle(english.get(), groups[0]), "General and Account");
    EXPECT_EQ(PermissionCatalog::groupTitle(english.get(), groups[3]), "Wallet, Payments, and Printing");
    EXPECT_EQ(PermissionCatalog::label(english.get(), "canIssueSubShekelCards"), "Issue low-value cards");
    EXPECT_EQ(PermissionCatalog::label(english.get(), "canViewCustomers"), "View users");
    EXPECT_EQ(PermissionCatalog::label(english.get(), "canManagePublicStorefront"), "Manage own public storefront");

    // These nine keys have a label but no description. The loop compares in both directions: a
    // description added to one of them fails just like one missing elsewhere.
    const QSet<QString> withoutDescription{
        "canRequestVerification", "canReviewExternalTransfers", "canViewAccountSettings", "canViewAffiliateCenter",
        "canViewContact", "canViewExternalTransfers", "canViewLocations", "canViewSecuritySettings",
        "canViewUsagePolicy"};
    int descriptions = 0;
    for (const auto& group : groups) {
        EXPECT_NE(PermissionCatalog::groupTitle(arabic.get(), group), group.titleKey);
        for (const auto& key : group.keys) {
            for (QWidget* screen : {english.get(), arabic.get()}) {
                EXPECT_NE(PermissionCatalog::label(screen, key), key) << key.toStdString();
                EXPECT_EQ(PermissionCatalog::description(screen, key).isEmpty(), withoutDescription.contains(key))
                    << key.toStdString();
            }
            // Catches an Arabic label that merely repeats the English one, which the comparison
            // with the key cannot see.
            EXPECT_NE(PermissionCatalog::label(english.get(), key), PermissionCatalog::label(arabic.get(), key));
            descriptions += PermissionCatalog::description(english.get(), key).isEmpty() ? 0 : 1;
        }
    }
    // 62 keys less the 9 without a description; only English texts are counted, so a key adds at
    // most one.
    EXPECT_EQ(descriptions, 53);

    // A key without texts: the key itself as label, no description.
    EXPECT_EQ(PermissionCatalog::label(english.get(), "canFly"), "canFly");
    EXPECT_EQ(PermissionCatalog::description(arabic.get(), "canFly"), "");
}
