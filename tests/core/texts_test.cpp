/*
 * Checks the interface texts and the code that looks them up. The first tests rebuild the expected
 * key set from ranges and names, then hold the built-in English and Arabic tables to it, down to
 * the placeholders in the texts. The localizer tests mostly run on small sample tables whose
 * entries stand for different lookup outcomes, such as fallback or repair. The locale service is
 * state shared by the whole process, so tests that reset it first create a guard that restores the
 * Qt defaults afterwards. The last tests pick a display name and its initial from JSON records.
 */
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/foundation_testing.h"
#include "app/core/user_display_name.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

using namespace pelvora;

namespace {

// The key scheme of the tables: families with their numbered keys, the named keys inside them and
// the shared families.
QSet<QString> expectedKeys()
{
    // Both ends belong to the range: {1, 78} with {80, 80} stands for 79 keys, and number 79 must
    // be absent from the tables.
    struct Range {
        int from;
        int to;
    };
    const struct {
        const char* prefix;
        std::initializer_list<Range> numbers;
    } files[] = {
        {"screens_account_settings_screen", {{1, 78}, {80, 80}}},
        {"screens_account_verification_screen", {{1, 34}, {118, 130}}},
        {"screens_admin_card_print_requests_screen", {{1, 57}}},
        {"screens_admin_customer_screen", {{1, 123}}},
        {"screens_admin_customers_screen", {{1, 32}, {38, 57}}},
        {"screens_admin_dashboard_screen", {{1, 94}}},
        {"screens_admin_debt_book_screen", {{1, 44}}},
        {"screens_admin_device_requests_screen", {{1, 3}, {10, 13}}},
        {"screens_admin_locations_screen", {{1, 29}}},
        {"screens_admin_notifications_screen", {{1, 7}, {10, 56}}},
        {"screens_admin_pending_registrations_screen", {{1, 35}}},
        {"screens_admin_permissions_screen", {{1, 60}}},
        {"screens_admin_system_settings_screen", {{1, 81}, {125, 204}}},
        {"screens_admin_verification_requests_screen", {{1, 34}}},
        {"screens_affiliate_center_screen", {{1, 38}}},
        {"screens_balance_screen", {{2, 150}}},
        {"screens_card_print_requests_screen", {{1, 104}}},
        {"screens_contact_us_screen", {{1, 7}}},
        {"screens_create_card_screen", {{1, 129}}},
        {"screens_debt_book_customer_screen", {{1, 68}}},
        {"screens_debt_book_screen", {{1, 58}}},
        {"screens_device_unlock_screen", {{1, 17}}},
        {"screens_forgot_password_screen", {{1, 50}}},
        {"screens_home_screen", {{1, 124}}},
        {"screens_inventory_screen", {{1, 41}}},
        {"screens_login_screen", {{1, 28}}},
        {"screens_notifications_screen", {{27, 92}}},
        {"screens_onboarding_screen", {{1, 9}}},
        {"screens_otp_verification_screen", {{1, 22}}},
        {"screens_prepaid_multipay_cards_screen", {{1, 85}}},
        {"screens_quick_transfer_screen", {{1, 61}}},
        {"screens_register_screen", {{1, 47}}},
        {"screens_scan_card_screen", {{1, 141}, {154, 215}}},
        {"screens_security_settings_screen", {{1, 73}}},
        {"screens_sub_users_screen", {{52, 132}}},
        {"screens_supported_locations_screen", {{1, 62}}},
        {"screens_topup_requests_screen", {{1, 45}}},
        {"screens_transactions_screen", {{1, 115}}},
        {"screens_usage_policy_screen", {{1, 7}}},
        {"screens_withdrawal_requests_screen", {{1, 42}}},
        {"services_api_service", {{1, 2}}},
        {"services_app_alert_service", {{1, 9}}},
        {"services_contact_info_service", {{1, 2}}},
        {"services_error_message_service", {{1, 14}}},
        {"services_local_notification_service", {{1, 4}}},
        {"services_transfer_security_service", {{1, 21}}},
        {"widgets_admin_admin_customer_card", {{1, 11}}},
        {"widgets_admin_admin_device_request_card", {{1, 5}}},
        {"widgets_admin_admin_location_card", {{1, 10}}},
        {"widgets_admin_admin_pagination_footer", {{1, 2}}},
        {"widgets_admin_admin_settings_group", {{1, 1}}},
        {"widgets_admin_summary_widgets", {{1, 5}}},
        {"widgets_admin_transaction_audit_card", {{1, 41}}},
        {"widgets_admin_transaction_filter_tabs", {{1, 3}}},
        {"widgets_admin_withdrawal_request_card", {{1, 5}}},
        {"widgets_app_sidebar", {{1, 53}}},
        {"widgets_app_top_actions", {{1, 5}}},
        {"widgets_barcode_scanner_dialog", {{1, 10}}},
        {"widgets_pelvera_logo", {{1, 1}}},
        {"widgets_support_contact_card", {{1, 5}}},
    };
    QSet<QString> keys;
    // Counted beside the set because a set swallows duplicates: overlapping ranges would still
    // raise this number, while the set would stay smaller.
    int fileKeys = 0;
    for (const auto& file : files) {
        for (const Range& range : file.numbers) {
            // The number is padded with zeros to three digits, so screens_balance_screen with n =
            // 2 gives "screens_balance_screen.002".
            for (int n = range.from; n <= range.to; ++n, ++fileKeys)
                keys.insert(QStringLiteral("%1.%2").arg(QLatin1String(file.prefix)).arg(n, 3, 10, QLatin1Char('0')));
        }
    }
    // These counts guard the list above against an accidental edit. They are EXPECT checks because
    // a failing ASSERT returns without a value, which does not compile in a function that returns
    // a set.
    EXPECT_EQ(std::size(files), 60u);
    EXPECT_EQ(fileKeys, 2816);

    // The prefix carries its own separator, since a family may start in the middle of a name:
    // "services_local_security_service.device_" plus "android" makes one key.
    const struct {
        const char* prefix;
        std::initializer_list<const char*> names;
    } named[] = {
        {"screens_admin_card_print_requests_screen.",
         {"customer_notes", "empty_state", "export_pdf", "export_unavailable_message", "file_unavailable_title",
          "hero_subtitle", "hero_title", "load_error_title", "pdf_failed_title", "pdf_generated_message",
          "pdf_generated_title", "pending_status", "prepare_after_approval_hint", "print_failed_title", "print_now",
          "print_unavailable_message", "quantity_label", "search_label", "section_subtitle", "update_error_title"}},
        {"screens_admin_dashboard_screen.", {"description"}},
        {"screens_admin_device_requests_screen.",
         {"empty_state", "hero_subtitle", "load_error_title", "section_subtitle", "update_error_title"}},
        {"screens_admin_locations_screen.", {"hero_subtitle", "required_fields", "section_subtitle"}},
        {"services_local_security_service.device_", {"android", "fuchsia", "ios", "linux", "macos", "web", "windows"}},
        {"services_offline_card_service.", {"max_amount_reached", "max_count_reached", "pending_lookup"}},
        {"services_store_storage.", {"save_failed"}},
        {"shared.",
         {"back", "balance_card_label", "cancel", "confirm_rejection", "delivery_card_badge",
          "delivery_card_create_note", "delivery_card_label", "delivery_card_payments_note", "delivery_card_print_note",
          "delivery_sms", "delivery_whatsapp", "driver_delivery_proxy_note", "local_data_unavailable",
          "password_delivery_method",
          "rejection_reason_hint", "rejection_reason_label", "rejection_reason_required", "role_admin",
          "role_advanced_member", "role_basic", "role_driver", "role_marketer", "role_restricted", "role_support",
          "role_user", "role_verified_member", "save", "usage_label"}},
        {"account_verification.",
         {"basic_member_note", "delivery_driver_note", "post_verification_role", "rejection_reason_label",
          "requested_role_label", "verified_member_note"}},
        {"permission_catalog.group_",
         {"admin", "card_issuance", "card_reading", "general", "store_marketplace", "wallet"}},
    };
    for (const auto& family : named) {
        for (const char* name : family.names)
            keys.insert(QLatin1String(family.prefix) + QLatin1String(name));
    }
    // Adds main.001 to main.022.
    for (int n = 1; n <= 22; ++n)
        keys.insert(QStringLiteral("main.%1").arg(n, 3, 10, QLatin1Char('0')));

    const char* catalogue[] = {
        "canViewBalance", "canViewTransactions", "canViewInventory", "canViewContact", "canViewLocations",
        "canViewUsagePolicy", "canViewSecuritySettings", "canViewAccountSettings", "canRequestVerification",
        "canViewAffiliateCenter", "canIssueCards", "canIssuePrivateCards", "canIssueSubShekelCards",
        "canIssueHighValueCards", "canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets",
        "canScanCards", "canOfflineCardScan", "canReviewCards", "canRedeemCards", "canViewPrivateCards",
        "canReadOwnPrivateCardsOnly", "canDeleteCards", "canResellCards", "canTransfer", "canWithdraw",
        "canUsePrepaidMultipayCards", "canReloadAnyPrepaidMultipayCard", "canAcceptPrepaidMultipayPayments",
        "canUsePrepaidMultipayNfc", "canRequestCardPrinting", "canManageCardPrintRequests", "canViewCustomers",
        "canLookupMembers", "canManageUsers", "canFinanceTopup", "canReviewTopups", "canReviewWithdrawals",
        "canReviewDevices", "canManageMarketingAccounts", "canViewSubUsers", "canManageSubUsers", "canManageLocations",
        "canManageSystemSettings", "canManageDebtBook", "canExportCustomerTransactions", "canAccessStoreManagement",
        "canManageStoreInventory", "canCreateStoreSales", "canCreateStorePurchases", "canManageStoreDebts",
        "canEditStorePrices", "canViewStoreProfits", "canViewStoreReports", "canViewExternalTransfers",
        "canReviewExternalTransfers", "canViewPublicStores", "canBuyPublicStoreProducts", "canPublishStorefront",
        "canManagePublicStorefront", "canManagePublicMarketplace"};
    // These nine permissions have a label but no description, so the 62 permissions give 62 + 53 =
    // 115 keys. A description added to the tables for one of them fails as unexpected until its
    // name is removed here.
    const QSet<QString> withoutDescription = {
        "canRequestVerification", "canReviewExternalTransfers", "canViewAccountSettings", "canViewAffiliateCenter",
        "canViewContact", "canViewExternalTransfers", "canViewLocations", "canViewSecuritySettings", "canViewUsagePolicy"};
    EXPECT_EQ(std::size(catalogue), 62u);
    for (const char* permission : catalogue) {
        keys.insert(QLatin1String("permission_catalog.label.") + QLatin1String(permission));
        if (!withoutDescription.contains(QLatin1String(permission)))
            keys.insert(QLatin1String("permission_catalog.description.") + QLatin1String(permission));
    }
    return keys;
}

// Puts back the default locale and layout direction that resetting the locale service changes.
struct ApplicationLocaleGuard {
    // A default-constructed QLocale is a copy of the current default locale, so merely declaring
    // the guard records the state. It therefore has to be declared before the locale service is
    // reset.
    QLocale locale;
    Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // Runs on early exits too, so a failed ASSERT does not carry the changed locale into the next
    // test.
    ~ApplicationLocaleGuard()
    {
        QLocale::setDefault(locale);
        QGuiApplication::setLayoutDirection(direction);
    }
};

// Takes the first set by value because subtract() changes it in place; the caller's set stays
// whole for the next comparison.
QSet<QString> minus(QSet<QString> a, const QSet<QString>& b)
{
    a.subtract(b);
    return a;
}

// Reduces a table to its keys, so that two languages can be compared as sets, without regard to
// order or texts.
QSet<QString> keysOf(const TextTable& table)
{
    QSet<QString> keys;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        keys.insert(it.key());
    return keys;
}

} // namespace

TEST(TextTables, HoldExactlyTheKeySchemeInBothLanguages)
{
    const QSet<QString> expected = expectedKeys();
    // 2816 numbered, 80 named, 22 main and 115 permission keys make 3033. A smaller set means that
    // two families produced the same key. ASSERT stops here, because comparing the tables with a
    // wrong scheme would only report misleading differences.
    ASSERT_EQ(expected.size(), 3033);
    const TextTables& tables = TextTables::builtIn();
    const QSet<QString> english = keysOf(tables.english);
    const QSet<QString> arabic = keysOf(tables.arabic);
    EXPECT_EQ(english.size(), 3033);
    EXPECT_EQ(arabic.size(), 3033);
    // Differences are taken in both directions because sizes alone hide a rename: it leaves 3033
    // keys but shows up here as one unexpected and one missing key, each by name.
    for (const QString& key : minus(english, expected))
        ADD_FAILURE() << "unexpected English key " << key.toStdString();
    for (const QString& key : minus(expected, english))
        ADD_FAILURE() << "missing English key " << key.toStdString();
    for (const QString& key : minus(arabic, english))
        ADD_FAILURE() << "Arabic key without English " << key.toStdString();
    for (const QString& key : minus(english, arabic))
        ADD_FAILURE() << "English key without Arabic " << key.toStdString();
}

TEST(TextTables, TextsAreNonEmptyAndUseOnlyKnownPlaceholders)
{
    // The placeholder names a text may use. A new one has to be added here, so a misspelt name
    // fails even when both languages share the mistake.
    const QSet<QString> names = {
        "accepted", "account", "action", "actor", "amount", "approved", "available", "balance", "barcode", "cached",
        "card", "code", "completed", "count", "countdown", "createdAt", "customer", "date", "debt", "debtLimit",
        "debugCode", "destination", "fee", "id", "in", "label", "limit", "message", "method", "minutes", "name",
        "net", "note", "notes", "number", "out", "owner", "path", "pending", "percent", "phone", "privateLine",
        "quantity", "reason", "rejected", "remaining", "review", "seconds", "shown", "source", "suffix", "time",
        "title", "total", "totalCards", "trace", "type", "user", "username", "value", "visibility", "whatsapp",
        "years"};
    // The group captures the name without its braces, "{amount}" giving "amount". Being static,
    // the pattern can be used in the lambda below without a capture.
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    const auto placeholdersOf = [](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
        // Sorting lets a translation put its placeholders in another order. Duplicates are kept,
        // so a text with {amount} twice needs it twice in the other language as well.
        found.sort();
        return found;
    };
    const TextTables& tables = TextTables::builtIn();
    for (auto it = tables.english.constBegin(); it != tables.english.constEnd(); ++it) {
        const QString& key = it.key();
        const QString arabic = tables.arabic.value(key);
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << "empty English text " << key.toStdString();
        EXPECT_FALSE(arabic.trimmed().isEmpty()) << "empty Arabic text " << key.toStdString();
        const QStringList english = placeholdersOf(it.value());
        // Checking the English names is enough: the equality below requires the Arabic text to use
        // the same ones.
        for (const QString& name : english)
            EXPECT_TRUE(names.contains(name)) << key.toStdString() << " uses {" << name.toStdString() << "}";
        // A translation that drops or renames a placeholder shows the raw {name} or loses the value.
        EXPECT_EQ(english, placeholdersOf(arabic)) << key.toStdString();
    }
}

TEST(TextTables, ProductNameIsTheApplicationTitle)
{
    EXPECT_EQ(AppLocalizer(QLocale(QLocale::English)).tr("main.001"), "pelvora");
    EXPECT_EQ(AppLocalizer(QLocale(QLocale::Arabic)).tr("main.001"), "بيلفورا");
}

namespace {

// UTF-8 bytes shown one byte per character, as a Latin-1 reader shows them.
QString asLatin1Mojibake(const QString& text)
{
    // fromLatin1 turns each byte into the character of the same value, so no information is lost
    // and the text can be recovered. The letter "ب" (bytes D8 A8) becomes the two characters "Ø¨".
    return QString::fromLatin1(text.toUtf8());
}

// Builds tables in which a key's name tells the case it stands for. Where a key is in both
// languages the texts differ, so the result shows which table answered. A key held by one language
// alone tests the way out of the other.
TextTables sampleTables()
{
    TextTables tables;
    tables.english = {
        {"both", "Hello"},
        {"englishOnly", "Only in English"},
        {"mojibake", "Welcome"},
        {"brokenMojibake", "Broken"},
        {"blank", "Blank fallback"},
        {"questions", "Question fallback"},
        {"amount", "Pay {amount} now, {amount} total, {name}"},
        {"chain", "{first} and {second}"},
    };
    tables.arabic = {
        {"both", "مرحبا"},
        {"arabicOnly", "فقط بالعربية"},
        {"mojibake", asLatin1Mojibake("أهلا وسهلا")},
        // Mojibake with one letter the Latin-1 step cannot hold: the repair fails.
        {"brokenMojibake", asLatin1Mojibake("مرحبا") + QStringLiteral("ب")},
        {"blank", "   "},
        {"questions", "نص ?? مكسور"},
        {"amount", "ادفع {amount} الآن، {amount} المجموع، {name}"},
        {"chain", "{first} و {second}"},
    };
    return tables;
}

} // namespace

// The order is not symmetric. An Arabic lookup prefers the English text to the caller's fallback,
// so "englishOnly" ignores "unused". An English lookup does not borrow Arabic: "arabicOnly" gives
// "Fallback" although an Arabic text exists.
TEST(AppLocalizer, LookupFallsBackToEnglishThenFallbackThenKey)
{
    const TextTables tables = sampleTables();
    const AppLocalizer arabic(QLocale(QLocale::Arabic), tables);
    const AppLocalizer english(QLocale(QLocale::English), tables);
    const AppLocalizer french(QLocale(QLocale::French), tables);
    const struct {
        // A reference, so the localizers declared above have to outlive this table.
        const AppLocalizer& localizer;
        const char* key;
        // Without a fallback the key itself is the last resort: "missing" gives "Fallback" in one
        // Arabic row and "missing" in the next.
        std::optional<QString> fallback;
        QString expected;
    } cases[] = {
        {arabic, "both", std::nullopt, "مرحبا"},
        {arabic, "englishOnly", "unused", "Only in English"},
        {arabic, "missing", "Fallback", "Fallback"},
        {arabic, "missing", std::nullopt, "missing"},
        {english, "both", "unused", "Hello"},
        {english, "arabicOnly", "Fallback", "Fallback"},
        {english, "missing", std::nullopt, "missing"},
        // Repaired: UTF-8 read as Latin-1 reads back as the Arabic text.
        {arabic, "mojibake", std::nullopt, "أهلا وسهلا"},
        // The repair fails and the text still looks broken: the English text.
        {arabic, "brokenMojibake", std::nullopt, "Broken"},
        {arabic, "blank", std::nullopt, "Blank fallback"},
        {arabic, "questions", std::nullopt, "Question fallback"},
        // Any language but English is Arabic.
        {french, "both", std::nullopt, "مرحبا"},
        // English texts are never repaired or replaced.
        {english, "mojibake", std::nullopt, "Welcome"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.localizer.tr(c.key, c.fallback), c.expected) << c.key;
}

// French stands for a language that has no table: it gets Arabic texts and right-to-left layout.
// The British locale shows that the territory does not matter, only the language. The inline pair
// takes the Arabic text first.
TEST(AppLocalizer, DirectionAndInlinePairsFollowTheLanguage)
{
    const AppLocalizer french(QLocale(QLocale::French));
    EXPECT_TRUE(french.isArabic());
    EXPECT_EQ(french.textDirection(), Qt::RightToLeft);
    EXPECT_EQ(french.text("نعم", "Yes"), "نعم");
    const AppLocalizer english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_FALSE(english.isArabic());
    EXPECT_EQ(english.textDirection(), Qt::LeftToRight);
    EXPECT_EQ(english.text("نعم", "Yes"), "Yes");
    // Deprecated language subtags are read in their current form, never as English.
    EXPECT_TRUE(AppLocalizer(QLocale("iw")).isArabic());
}

TEST(AppLocalizer, ParametersReplaceEveryOccurrenceInOrder)
{
    const TextTables tables = sampleTables();
    const AppLocalizer english(QLocale(QLocale::English), tables);
    // {name} has no entry in the parameters and stays in the text as written.
    EXPECT_EQ(english.tr("amount", {{"amount", "5"}}), "Pay 5 now, 5 total, {name}");
    EXPECT_EQ(AppLocalizer(QLocale(QLocale::Arabic), tables).tr("amount", {{"amount", "5"}, {"name", "سامي"}}),
              "ادفع 5 الآن، 5 المجموع، سامي");
    // A replacement holding a later placeholder is replaced by the later entry too.
    EXPECT_EQ(english.tr("chain", {{"first", "{second}"}, {"second", "B"}}), "B and B");
    // The same rule in the other order: "{first} and {second}" becomes "{first} and {first}", then
    // "A and A". The order of the entries thus decides the result.
    EXPECT_EQ(english.tr("chain", {{"second", "{first}"}, {"first", "A"}}), "A and A");
    // The fallback takes parameters as well.
    EXPECT_EQ(english.tr("missing", QStringLiteral("{count} left"), {{"count", "3"}}), "3 left");
}

TEST(AppLocalizer, ScreensWithoutALocaleOfTheirOwnFollowTheApplication)
{
    const ApplicationLocaleGuard guard;
    testonly::resetAppLocaleService();
    QWidget root;
    // Declared after its parent and so destroyed before it; the child removes itself from the
    // parent, which then does not try to delete an object on the stack.
    QWidget child(&root);
    EXPECT_TRUE(loc(&child).isArabic());
    // Qt passes a widget's locale on to children that have none of their own, so setting the root
    // is enough to switch the child.
    root.setLocale(QLocale(QLocale::English));
    EXPECT_FALSE(loc(&child).isArabic());
    // With no widget to ask, the application's language decides; the root just switched to English
    // has no influence.
    EXPECT_TRUE(loc(nullptr).isArabic());
}

TEST(AppLocalizer, ServiceLookupUsesTheApplicationLanguageWithoutRepair)
{
    const TextTables tables = sampleTables();
    const ApplicationLocaleGuard guard;
    testonly::resetAppLocaleService();
    // No locale yet reads as Arabic.
    EXPECT_EQ(AppLocalizer::serviceText("both", tables), "مرحبا");
    EXPECT_EQ(AppLocalizer::serviceText("englishOnly", tables), "Only in English");
    // The blank text comes back as its three spaces, where the localizer's own lookup gives "Blank
    // fallback" for the same key. A service text is replaced when its key is absent, not when it
    // looks broken.
    EXPECT_EQ(AppLocalizer::serviceText("blank", tables), "   ");
    EXPECT_EQ(AppLocalizer::serviceText("missing", tables), "missing");
    EXPECT_EQ(AppLocalizer::serviceText("amount", tables), "ادفع {amount} الآن، {amount} المجموع، {name}");
}

// A name that is absent, null or blank is passed over, and the chosen one is trimmed. In the first
// record the blank displayName gives way to businessName, which beats fullName. Numbers are
// written out as text, and a record that is not an object, such as null or an array, gives the
// fallback.
TEST(UserDisplayName, FirstNonBlankNameInOrder)
{
    const struct {
        Json record;
        QString expected;
    } cases[] = {
        {Json{{"displayName", "  "}, {"businessName", "Al-Quds Store"}, {"fullName", "Sami"}}, "Al-Quds Store"},
        {Json{{"username", " sami99 "}}, "sami99"},
        {Json{{"displayName", nullptr}, {"fullName", "سامي"}}, "سامي"},
        {Json{{"fullName", 1234}}, "1234"},
        {Json{{"fullName", 12.5}}, "12.5"},
        {Json{{"other", "x"}}, "fallback"},
        {Json(nullptr), "fallback"},
        {Json::array({"displayName"}), "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserDisplayName::fromMap(c.record, "fallback"), c.expected) << c.record.dump();
    // The default fallback is empty. QString treats a null and an empty string as equal, so these
    // checks accept either.
    EXPECT_EQ(UserDisplayName::fromMap(nullptr), QString());
    EXPECT_EQ(UserDisplayName::fromMap(Json::object()), QString());
}

TEST(UserDisplayName, InitialIsOneWholeUpperCaseCodePoint)
{
    EXPECT_EQ(UserDisplayName::initialFromMap(Json{{"username", "sami"}}, "?"), "S");
    EXPECT_EQ(UserDisplayName::initialFromMap(Json{{"fullName", "سامي"}}, "?"), "س");
    // U+1D4D0 (mathematical bold script A) takes two UTF-16 units.
    const QString outsideBmp = QString::fromUcs4(U"\U0001D4D0bc");
    // The character is stored as the pair D835 DCD0. Taking just the first unit would leave half a
    // pair, which is not a valid character, so the initial has to be cut by code point.
    EXPECT_EQ(UserDisplayName::initialFromMap(Json{{"fullName", outsideBmp.toStdString()}}, "?"),
              QString::fromUcs4(U"\U0001D4D0"));
    // A blank name counts as no name, so the caller's fallback is returned instead of a space.
    EXPECT_EQ(UserDisplayName::initialFromMap(Json{{"fullName", "  "}}, "ع"), "ع");
    EXPECT_EQ(UserDisplayName::initialFromMap(nullptr, "ع"), "ع");
}
