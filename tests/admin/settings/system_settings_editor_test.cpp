// The settings editor's rules without widgets: what a load shows, how typed numbers are read, the
// normalised sign-in texts, the role profit percents, the tools' texts.
#include "app/admin/settings/settings_tools.h"
#include "app/admin/settings/system_settings_editor.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using Editor = SystemSettingsEditor;

// Builds the result of a load by hand. A section that is not listed is missing altogether, and the
// fixed app version is what the version defaults are checked against.
Editor::Loaded loadedWith(std::initializer_list<std::pair<const char*, Json>> sections, QStringList failed = {})
{
    Editor::Loaded loaded;
    loaded.appVersion = QStringLiteral("1.0.24");
    for (const auto& [name, value] : sections)
        loaded.sections.insert(QLatin1String(name), value);
    loaded.failed = failed;
    return loaded;
}

TEST(SystemSettingsEditorTest, TypedNumbersAreReadByTheirKindAndBlankOrUnreadableGiveTheDefault)
{
    struct Case {
        const char* typed;
        int integer;     // read as a whole number, default 35
        double decimal;  // read as a decimal, default 1
    };
    // "35.5" gives 35 because it is refused as a whole number and the default is 35, not because
    // it is cut; " 2.5 " gives 35 as well. 99999999999 does not fit an int, so only the decimal
    // reading keeps it. "Infinity" is refused by both.
    const Case cases[] = {
        {"40", 40, 40},       {" 40 ", 40, 40},  {"35.5", 35, 35.5}, {"letters", 35, 1},
        {"", 35, 1},          {"-5", -5, -5},    {"+7", 7, 7},       {" 2.5 ", 35, 2.5},
        {"Infinity", 35, 1},  {"99999999999", 35, 99999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Editor::integerOr(QString::fromUtf8(c.typed), 35), c.integer);
        EXPECT_EQ(Editor::decimalOr(QString::fromUtf8(c.typed), 1), c.decimal);
    }
}

TEST(SystemSettingsEditorTest, SignInTextsAreNormalised)
{
    // Each value goes through both normalisers, so a valid word of one is an unknown word for the
    // other: " SMS" is a delivery priority but gives the default usage mode. Blanks and capitals
    // do not matter.
    const std::tuple<Json, QString, QString> cases[] = {
        {Json(" Financial "), QStringLiteral("financial"), QStringLiteral("whatsapp")},
        {Json("registration"), QStringLiteral("registration"), QStringLiteral("whatsapp")},
        {Json("weekly"), QStringLiteral("all"), QStringLiteral("whatsapp")},
        {Json(" SMS"), QStringLiteral("all"), QStringLiteral("sms")},
        {Json(nullptr), QStringLiteral("all"), QStringLiteral("whatsapp")},
    };
    for (const auto& [value, mode, priority] : cases) {
        SCOPED_TRACE(json::text(value));
        EXPECT_EQ(Editor::normalizeWhatsappUsageMode(&value), mode);
        EXPECT_EQ(Editor::normalizeMessageDeliveryPriority(&value), priority);
    }
    // A null pointer stands for a key that is absent, unlike the JSON null above. Both give the
    // default.
    EXPECT_EQ(Editor::normalizeWhatsappUsageMode(nullptr), QStringLiteral("all"));
}

TEST(SystemSettingsEditorTest, LoadShowsNumbersInTheirOwnFormAndDefaultsForMissingKeys)
{
    Editor editor;
    editor.apply(loadedWith({
        {"auth", Json{{"registrationEnabled", "yes"}, {"loginOtpRequired", nullptr}, {"latestVersion", " 2.0 "}}},
        {"transfer", Json{{"unverifiedTransferLimit", 150}}},
        {"fees", Json{{"walletTopupPercent", 5.0}, {"privateCardIssueCost", 0.01}, {"cardPrintCardsPerA4Page", 30}}},
        {"affiliate", Json{{"rewardAmount", 7}}},
    }));
    // A number keeps the form it came in: 5.0 stays "5.0" and the whole 30 has no decimals.
    EXPECT_EQ(editor.text("fees.walletTopupPercent"), "5.0");
    EXPECT_EQ(editor.text("fees.privateCardIssueCost"), "0.01");
    EXPECT_EQ(editor.text("fees.cardPrintCardsPerA4Page"), "30");
    // The reply has no such key, so this is the default text.
    EXPECT_EQ(editor.text("fees.queueTicketIssueCost"), "0.10");
    // This limit does not keep its own form: the whole number 150 is shown with two decimals.
    EXPECT_EQ(editor.text("transfer.unverifiedTransferLimit"), "150.00");
    EXPECT_EQ(editor.text("card_scan_limits.driverLimit"), "200");
    // Switches: only true is on for some keys, anything but false for others.
    EXPECT_FALSE(editor.flag("auth.registrationEnabled"));
    // Null is not false, so this switch stays on, while "yes" is not true, so the one above is
    // off. Swapping the two tests would turn sign-in rules on or off for odd replies.
    EXPECT_TRUE(editor.flag("auth.loginOtpRequired"));
    // A reply without `enabled` shows the programme off.
    EXPECT_FALSE(editor.flag("affiliate.enabled"));
    EXPECT_EQ(editor.text("affiliate.rewardAmount"), "7");
    // Versions the service lacks are the installed one.
    EXPECT_EQ(editor.text("auth.minSupportedVersion"), "1.0.24");
    EXPECT_EQ(editor.text("auth.latestVersion"), "2.0");
    // The load has no external_card_store section at all, and its fields still get their defaults.
    EXPECT_EQ(editor.text("external_card_store.baseUrl"), Editor::defaultExternalCardStoreBaseUrl());
}

TEST(SystemSettingsEditorTest, AValueOfTheWrongTypeStopsTheLoadAfterWhatCameBefore)
{
    // The wrong value sits at a different depth in each row: a number sent as text, a text sent as
    // a number, a card that is no object, and a role entry that is no object.
    const std::pair<const char*, Json> wrong[] = {
        {"fees", Json{{"walletTopupPercent", "2"}}},
        {"contact", Json{{"title", 5}}},
        {"external_card_store", Json{{"catalogControls", {{"cards", Json::array({1})}}}}},
        {"external_card_store", Json{{"externalCardStore", {{"profitPercentsByRole", {{"basic", 3}}}}}}},
    };
    for (const auto& [name, value] : wrong) {
        SCOPED_TRACE(name);
        // A new editor for each row, so nothing applied by one row is there for the next.
        Editor editor;
        EXPECT_THROW(editor.apply(loadedWith({{"contact", Json{{"address", "Gaza"}}}, {name, value}})), std::exception);
    }
    // Kept after the throw to look inside. apply() does not roll back, so a caller that catches
    // the error holds the sections that came before the bad one.
    Editor editor;
    EXPECT_THROW(editor.apply(loadedWith({{"contact", Json{{"address", "Gaza"}}}, {"fees", Json{{"withdrawPercent", "1"}}}})),
                 std::exception);
    // The contact section comes before the fees.
    EXPECT_EQ(editor.text("contact.address"), "Gaza");
}

TEST(SystemSettingsEditorTest, RoleProfitsFallBackToTheStoreWidePercent)
{
    Editor editor;
    editor.apply(loadedWith({{"external_card_store",
                              Json{{"externalCardStore",
                                    {{"profitPercent", 4.5},
                                     {"profitPercentsByRole",
                                      {{"a", {{"role", "driver"}, {"label", "Driver"}, {"profitPercent", 2}}},
                                       {"b", {{"role", "basic"}}},
                                       {"c", {{"role", ""}, {"profitPercent", 9}}}}}}}}}}));
    // The entry with a blank role counts as an item here, but it is absent from the body below,
    // which holds driver and basic only.
    EXPECT_EQ(editor.roleProfitItems().size(), 3);
    EXPECT_EQ(editor.roleProfitText("driver"), "2");
    // The basic entry has no percent of its own and shows the store-wide 4.5.
    EXPECT_EQ(editor.roleProfitText("basic"), "4.5");

    // A cleared field falls back the same way when the body is built: basic is sent as 4.5, while
    // driver keeps its 2.
    editor.setRoleProfitText("basic", "");
    Json body = editor.externalCardStoreBody();
    EXPECT_EQ(body["profitPercentsByRole"], (Json{{"driver", 2.0}, {"basic", 4.5}}));
    // "x" is unreadable, so the store-wide percent becomes its default of 3.0, and the still blank
    // basic role follows it. The driver's own 2.0 is untouched.
    editor.setText("external_card_store.profitPercent", "x");
    body = editor.externalCardStoreBody();
    // Compared as text because equality by value would not tell 3 from 3.0; the percents must go
    // out as decimals.
    EXPECT_EQ(json::compact(body["profitPercentsByRole"]), R"({"driver":2.0,"basic":3.0})");
    EXPECT_EQ(json::compact(body["profitPercent"]), "3.0");
}

TEST(SettingsToolsTest, ChannelStatusLabelsAndColours)
{
    const QColor teal(0x0F, 0x76, 0x6E), amber(0xB4, 0x53, 0x09), red(0xDC, 0x26, 0x26);
    // The rows follow the order of the decision. Not enabled wins over healthy, then blocked, then
    // the trimmed health word. No word or "unknown" means unchecked, and a word with no label,
    // such as "throttled", is shown as it came, in red. The text "true" does not count as enabled.
    const std::tuple<Json, QString, QColor> cases[] = {
        {Json{{"isEnabled", false}, {"lastHealthStatus", "healthy"}}, QStringLiteral("موقوف يدويًا"), red},
        {Json{{"isEnabled", true}, {"isBlocked", true}}, QStringLiteral("متوقف ويحتاج تفعيل"), red},
        {Json{{"isEnabled", true}, {"lastHealthStatus", " healthy "}}, QStringLiteral("سليم"), teal},
        {Json{{"isEnabled", true}, {"lastHealthStatus", "manual_enabled"}}, QStringLiteral("تم تفعيله"), teal},
        {Json{{"isEnabled", true}, {"lastHealthStatus", "failed"}}, QStringLiteral("فشل"), red},
        {Json{{"isEnabled", true}, {"lastHealthStatus", "unknown"}}, QStringLiteral("غير مفحوص"), amber},
        {Json{{"isEnabled", true}}, QStringLiteral("غير مفحوص"), amber},
        {Json{{"isEnabled", true}, {"lastHealthStatus", "throttled"}}, QStringLiteral("throttled"), red},
        {Json{{"isEnabled", "true"}}, QStringLiteral("موقوف يدويًا"), red},
    };
    for (const auto& [channel, label, color] : cases) {
        SCOPED_TRACE(json::compact(channel));
        EXPECT_EQ(settings_tools::channelStatusLabel(channel), label);
        // The colour is chosen from the label and not from the channel, so a label's wording and
        // the colour rule must change together.
        EXPECT_EQ(settings_tools::channelStatusColor(label), color);
    }
}

TEST(SettingsToolsTest, ShortTimesPaymentLinesAndCatalogueTexts)
{
    const Json missing;
    // The pointer is null for an absent key and points to a JSON null for an empty one; both are
    // shown as a dash.
    EXPECT_EQ(settings_tools::shortDateTime(nullptr), QStringLiteral("—"));
    EXPECT_EQ(settings_tools::shortDateTime(&missing), QStringLiteral("—"));
    const Json notATime("yesterday");
    EXPECT_EQ(settings_tools::shortDateTime(&notATime), "yesterday");
    const Json utc("2026-04-26T21:30:00Z");
    // The expected time is converted with the zone of the machine that runs the test, so the check
    // does not depend on that zone.
    const QDateTime local = QDateTime(QDate(2026, 4, 26), QTime(21, 30), Qt::UTC).toLocalTime();
    EXPECT_EQ(settings_tools::shortDateTime(&utc), local.toString("MM/dd HH:mm"));

    EXPECT_EQ(settings_tools::paymentParties(Json{{"merchantUsername", "shop"}}), QStringLiteral("- ← shop"));
    // With no note there is no separator either, and the time is shown as sent, not reformatted.
    EXPECT_EQ(settings_tools::paymentDetails(Json{{"createdAt", "2026-04-26 10:00"}}), "2026-04-26 10:00");
    EXPECT_EQ(settings_tools::paymentDetails(Json{{"note", "n"}, {"createdAt", "t"}}), QStringLiteral("n · t"));

    EXPECT_EQ(settings_tools::providerBalanceText(Json{{"available", true}, {"amount", 12.5}}), "$12.5000");
    // Being available is not enough: without an amount the balance is shown as unavailable.
    EXPECT_EQ(settings_tools::providerBalanceText(Json{{"available", true}}), QStringLiteral("غير متاح حالياً"));
    EXPECT_EQ(settings_tools::providerBalanceText(Json{{"available", false}, {"error", "down"}}),
              QStringLiteral("غير متاح حالياً - down"));

    QList<Json> categories, cards;
    // Ids 0 to 2 are hidden. Card 0 is the one hidden card, and `hidden` counts both lists: 3 + 1
    // = 4.
    for (int i = 0; i < 100; ++i)
        categories.append(Json{{"id", i}, {"hidden", i < 3}});
    // Cards 0 to 4 hold a real true and the other 295 the text "true", which must not count, so
    // `unavailable` is 5.
    for (int i = 0; i < 300; ++i)
        cards.append(Json{{"ean", i}, {"hidden", i == 0}, {"forceUnavailable", i < 5 ? Json(true) : Json("true")}});
    const settings_tools::CatalogCounts counts = settings_tools::countCatalog(categories, cards);
    EXPECT_EQ(counts.categories, 100);
    EXPECT_EQ(counts.cards, 300);
    EXPECT_EQ(counts.hidden, 4);
    EXPECT_EQ(counts.unavailable, 5);
}

} // namespace
} // namespace pelvora
