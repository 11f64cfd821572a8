/*
 * Checks the account area's rules by direct calls, with no screen opened: profile locks, password
 * and PIN checks, image preparation, sub-user permissions and the affiliate copy. The plain TEST
 * cases each build their own controller, form or image and compare results or public members, so
 * they share no state and can run in any order. The affiliate cases use the account fixture
 * instead, since load and store are awaited and work on its fake secure storage and preferences.
 * Inside one of those tests the order of steps matters, because each step starts from what the
 * earlier ones left in the two stores.
 */
#include "account_fixture.h"

#include "app/account/account_settings_controller.h"
#include "app/account/affiliate_cache.h"
#include "app/account/sub_user_form.h"
#include "app/account/verification_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

namespace pelvora::test {
namespace {

// ---- Profile lock and editable fields ----

TEST(AccountProfileRules, LockAndEditableFieldsFollowStatusAndList)
{
    struct Row {
        const char* name;
        Json user;
        bool locked;
        bool pendingCompletion;
        bool usernameEditable;
        bool emailEditable;
    };
    // Approval limits editing to the listed fields, and locks the profile when nothing is listed.
    // A false profileEditable locks as well, yet canEditField still answers true for username and
    // email there, so the lock and the answer per field are separate results. The text "false" is
    // not a flag and locks nothing.
    const QList<Row> rows{
        {"approved with username left", Json{{"transferVerificationStatus", "approved"}, {"editableProfileFields", {"username"}}}, false, true, true, false},
        {"approved with an empty list", Json{{"transferVerificationStatus", "approved"}, {"editableProfileFields", Json::array()}}, true, false, false, false},
        {"approved without a list", Json{{"transferVerificationStatus", "approved"}}, true, false, false, false},
        {"not editable but unverified", Json{{"profileEditable", false}}, true, false, true, true},
        {"profileEditable not a flag", Json{{"profileEditable", "false"}}, false, false, true, true},
        {"pending", Json{{"transferVerificationStatus", "pending"}}, false, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountSettingsController state;
        state.applyUser(row.user);
        EXPECT_EQ(state.profileLocked, row.locked);
        EXPECT_EQ(state.hasPendingProfileCompletion(), row.pendingCompletion);
        EXPECT_EQ(state.canEditField("username"), row.usernameEditable);
        EXPECT_EQ(state.canEditField("email"), row.emailEditable);
        // No row lists whatsapp, and it is refused even where username and email are both editable
        // without any list.
        EXPECT_FALSE(state.canEditField("whatsapp"));
    }
    // Before a user is applied the answer is no, unlike the unapproved users above, who may edit
    // their username.
    EXPECT_FALSE(AccountSettingsController().canEditField("username"));
}

TEST(AccountProfileRules, AfterASaveOnlyProfileEditableLocks)
{
    AccountSettingsController state;
    // The same user that applyUser locks in the test above: after a save, the approved status and
    // the empty list are not enough to lock.
    state.applySavedUser(Json{{"transferVerificationStatus", "approved"}, {"editableProfileFields", Json::array()}});
    EXPECT_FALSE(state.profileLocked);
    state.applySavedUser(Json{{"profileEditable", false}});
    EXPECT_TRUE(state.profileLocked);
}

TEST(AccountProfileRules, PasswordChecksInOrder)
{
    using Refusal = AccountSettingsController::Refusal;
    const QString p = QStringLiteral("screens_account_settings_screen.");
    struct Row {
        QString current, next, confirm;
        std::optional<Refusal> refusal;
    };
    // Rows that break two rules show which check comes first. "short" against "other" is both too
    // short and different, and reports the difference (004). An empty pair matches but counts as
    // missing (003). The trailing blank in "password1 " makes a difference, so new passwords are
    // compared untrimmed. Seven characters are refused and eight pass.
    const QList<Row> rows{
        {"   ", "longenough", "longenough", Refusal{p + "003", p + "040"}},
        {"old", "", "", Refusal{p + "003", p + "040"}},
        {"old", "short", "other", Refusal{p + "004", p + "041"}},
        {"old", "password1", "password1 ", Refusal{p + "004", p + "041"}},
        {"old", "1234567", "1234567", Refusal{p + "005", p + "042"}},
        {"old", "12345678", "12345678", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.current + "|" + row.next + "|" + row.confirm).toStdString());
        EXPECT_EQ(AccountSettingsController::checkPassword(row.current, row.next, row.confirm), row.refusal);
    }
}

TEST(AccountProfileRules, PinDialogAcceptsOnlyFourMatchingLatinDigits)
{
    // Outer blanks are dropped before the two entries are compared, and the trimmed PIN is what
    // comes back.
    EXPECT_EQ(AccountSettingsController::acceptPin(" 1234 ", "1234"), QStringLiteral("1234"));
    // Apart from 1234 against 1235 both entries of a pair are equal, so the refusal must come from
    // length or characters. The Arabic-Indic pair is there because QChar::isDigit accepts those
    // digits: a check built on it would let them through.
    for (const auto& [first, second] : QList<std::pair<QString, QString>>{
             {"123", "123"}, {"12a4", "12a4"}, {QStringLiteral("١٢٣٤"), QStringLiteral("١٢٣٤")}, {"1234", "1235"}, {"12345", "12345"}}) {
        SCOPED_TRACE((first + "|" + second).toStdString());
        EXPECT_EQ(AccountSettingsController::acceptPin(first, second), std::nullopt);
    }
}

TEST(AccountProfileRules, ConfirmationGivesTheProofOfThePinRequest)
{
    // A confirmation fills just the member for its own method and leaves the other empty, so a
    // request never carries a PIN and a code together.
    const auto byPin = AccountSettingsController::proofOf(TransferSecurityResult::withPin("4321"));
    EXPECT_EQ(byPin.currentPin, QStringLiteral("4321"));
    EXPECT_EQ(byPin.otpCode, std::nullopt);
    const auto byOtp = AccountSettingsController::proofOf(TransferSecurityResult::withOtp("998877"));
    EXPECT_EQ(byOtp.currentPin, std::nullopt);
    EXPECT_EQ(byOtp.otpCode, QStringLiteral("998877"));
    // These two confirmations hold no typed secret, so both members stay empty. The check below
    // tests presence, so an empty string would fail it as well.
    for (const TransferSecurityResult& other : {TransferSecurityResult::biometric(), TransferSecurityResult::noPhoneAccount()}) {
        const auto proof = AccountSettingsController::proofOf(other);
        EXPECT_FALSE(proof.currentPin || proof.otpCode);
    }
    // Month and day are padded to two digits: 3 and 7 become 03 and 07.
    EXPECT_EQ(AccountSettingsController::dateText(QDate(1990, 3, 7)), QStringLiteral("1990-03-07"));
}

// ---- Verification images ----

QByteArray encoded(const QImage& image, const char* format)
{
    // The buffer writes straight into this array, which is declared first so that it outlives the
    // buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QSize sizeOf(const QByteArray& jpeg)
{
    // Bytes that can't be decoded leave the image null with size 0 x 0, so a failed decode shows
    // up as a wrong size in the caller's expectation.
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image.size();
}

QImage gradient(int width, int height)
{
    // The colour channels wrap at 256, so x = 300 gives red 44. The regular pattern compresses far
    // better than the noise below, which keeps the byte limit out of the resizing test.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so the JPEG sizes that the quality test
    // depends on do not vary.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        // Pixels are written through the row pointer because a 2600 x 2600 image has 6,760,000 of
        // them and setPixel is slow for each. RGB32 holds 0xffRRGGBB in 32 bits, hence the fixed
        // top byte.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

TEST(VerificationImagePreparation, ResizesTheLongerSideTo2600)
{
    struct Row {
        QSize picked, prepared;
    };
    // The longer side sets the scale: 2600 / 4000 = 0.65, and 3000 * 0.65 = 1950, in either
    // orientation. An image exactly at the limit keeps its size, and a small one is not enlarged.
    for (const Row& row : QList<Row>{{{4000, 3000}, {2600, 1950}}, {{3000, 4000}, {1950, 2600}}, {{2600, 2600}, {2600, 2600}}, {{40, 30}, {40, 30}}}) {
        SCOPED_TRACE(row.picked.width());
        const auto prepared = VerificationImage::prepare(encoded(gradient(row.picked.width(), row.picked.height()), "PNG"));
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(prepared);
        EXPECT_EQ(sizeOf(prepared->bytes), row.prepared);
        EXPECT_LE(prepared->bytes.size(), VerificationImage::targetBytes);
        EXPECT_TRUE(prepared->dataUri.startsWith(QStringLiteral("data:image/jpeg;base64,")));
        // The prefix is 23 characters long, so mid(23) leaves the Base64 text alone. Decoding it
        // must give the same bytes that are handed out beside it.
        EXPECT_EQ(QByteArray::fromBase64(prepared->dataUri.mid(23).toLatin1()), prepared->bytes);
        // Base64 with padding has a length divisible by 4, so the whole text leaves a remainder of
        // 3. The decoding above accepts missing padding and would not notice its absence.
        EXPECT_EQ(prepared->dataUri.size() % 4, 23 % 4); // padded base64 after the prefix
    }
}

TEST(VerificationImagePreparation, NoiseStepsTheQualityDownUntilItFits)
{
    // Random pixels hardly compress: at quality 86 the JPEG is above 4 MiB, so the quality steps down.
    const QImage picked = noise(2600, 2600);
    QByteArray first;
    {
        QBuffer buffer(&first);
        buffer.open(QIODevice::WriteOnly);
        picked.save(&buffer, "JPEG", 86);
    }
    // Guards the sample itself: if it already fitted at quality 86, the expectations below would
    // pass without any step down.
    ASSERT_GT(first.size(), VerificationImage::targetBytes);
    // BMP is lossless, so prepare starts from the very pixels measured above.
    const auto prepared = VerificationImage::prepare(encoded(picked, "BMP"));
    ASSERT_TRUE(prepared);
    EXPECT_LE(prepared->bytes.size(), VerificationImage::targetBytes);
    // Only the quality may give way here; the dimensions stay, since the longer side is already
    // within its limit.
    EXPECT_EQ(sizeOf(prepared->bytes), QSize(2600, 2600));
}

TEST(VerificationImagePreparation, UnreadableOrOversizedImagesGiveNone)
{
    EXPECT_FALSE(VerificationImage::prepare(QByteArray("%PDF-1.7 not an image")));
    // A PNG header claiming 100000 x 100000 pixels: refused from its header, before decoding.
    QByteArray png = encoded(gradient(8, 8), "PNG");
    // Writes 100000 (0x000186A0) as the bytes 00 01 86 A0, highest first, which is the byte order
    // PNG uses.
    const auto putBig = [&png](int offset) {
        const quint32 side = 100000;
        for (int i = 0; i < 4; ++i)
            png[offset + i] = char((side >> (24 - 8 * i)) & 0xff);
    };
    // A PNG starts with an 8-byte signature, then 4 bytes of chunk length and 4 of chunk type, so
    // the width stands at offset 16 and the height at 20.
    putBig(16);
    putBig(20);
    EXPECT_FALSE(VerificationImage::prepare(png));
}

TEST(VerificationImagePreparation, FileSizeLimitAndSizeText)
{
    // The limit is 25 * 1024 * 1024 = 26214400 bytes, and a file of exactly that size is still
    // accepted.
    EXPECT_FALSE(VerificationImage::tooLarge(26214400));
    EXPECT_TRUE(VerificationImage::tooLarge(26214401));
    // Units change at 1024 and 1048576. KB values are rounded to whole numbers, so 1536 bytes (1.5
    // KB) read 2 KB and one byte below a megabyte reads 1024 KB; MB values keep one decimal.
    const QList<std::pair<qint64, QString>> rows{{0, "0 B"},           {1000, "1000 B"},       {1023, "1023 B"},
                                                 {1024, "1 KB"},       {1536, "2 KB"},         {1048575, "1024 KB"},
                                                 {1048576, "1.0 MB"},  {1572864, "1.5 MB"},    {4194304, "4.0 MB"}};
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(VerificationImage::formatBytes(bytes), text) << bytes;
}

// ---- Sub-user permissions ----

TEST(SubUserPermissions, DefaultsAreTheTwentyThreeKeysInOrder)
{
    const Json defaults = SubUserForm::defaultPermissions();
    // Comparing the text instead of the values also pins the order of the keys and the limits'
    // form as 0.0, which a comparison of JSON values could miss.
    EXPECT_EQ(json::compact(defaults),
              "{\"canTransfer\":false,\"canScanCards\":true,\"canOfflineCardScan\":true,\"canRedeemCards\":true,"
              "\"canWithdraw\":false,\"canReviewCards\":false,\"canReadOwnPrivateCardsOnly\":false,"
              "\"canRequestCardPrinting\":true,\"canUseExternalCardStore\":true,\"canAccessStoreManagement\":false,"
              "\"canManageStoreInventory\":false,\"canCreateStoreSales\":false,\"canOverrideStoreSalePrice\":false,"
              "\"canApplyStoreDiscount\":false,\"storeMinimumMarginPercent\":0.0,\"storeMaxDiscountPercent\":0.0,"
              "\"storeMaxInvoiceLossPercent\":0.0,\"canCreateStorePurchases\":false,\"canManageStoreDebts\":false,"
              "\"canViewStoreReports\":false,\"canManagePublicStorefront\":false,\"canViewPublicStores\":true,"
              "\"canBuyPublicStoreProducts\":false}");
    EXPECT_EQ(SubUserForm().enabledCount(), 6);
}

TEST(SubUserPermissions, PresetsRewriteOnlyTheStoreKeys)
{
    // Expected store entries per preset, in storeKeys order, then the discount limit and its text.
    struct Row {
        const char* role;
        QList<bool> store;
        double discount;
        const char* discountText;
    };
    // The flags match storeKeys by position, so a key added or moved there needs the same change
    // in each row.
    const QList<Row> rows{
        {"cashier", {true, false, true, false, false, false, false, false, false}, 0.0, "0"},
        {"technician", {true, true, true, false, false, false, false, false, false}, 0.0, "0"},
        {"supervisor", {true, true, true, false, true, true, true, true, false}, 20.0, "20"},
        {"manager", {true, true, true, true, true, true, true, true, true}, 20.0, "20"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        SubUserForm form;
        // Both switches are set against their defaults, and the limit to 35, so the checks below
        // can tell a kept value from a reset one: the switches must survive the presets, the limit
        // must not.
        form.setSwitch("canTransfer", true);
        form.setSwitch("canScanCards", false);
        form.setLimitText(0, "35");
        form.applyStoreRole("manager"); // the preset before must not leak into the next
        form.applyStoreRole(row.role);
        for (int i = 0; i < SubUserForm::storeKeys.size(); ++i)
            EXPECT_EQ(form.isOn(SubUserForm::storeKeys[i]), row.store[i]) << SubUserForm::storeKeys[i].toStdString();
        EXPECT_EQ(form.permissions["storeMaxDiscountPercent"], Json(row.discount));
        EXPECT_EQ(form.permissions["storeMinimumMarginPercent"], Json(0.0));
        EXPECT_EQ(form.permissions["storeMaxInvoiceLossPercent"], Json(0.0));
        // A preset writes its limits as "20", without decimals, unlike a loaded record, which
        // gives "15.0".
        EXPECT_EQ(form.limitTexts, (std::array<QString, 3>{"0", row.discountText, "0"}));
        EXPECT_TRUE(form.isOn("canTransfer"));
        EXPECT_FALSE(form.isOn("canScanCards"));
        EXPECT_TRUE(form.isOn("canViewPublicStores"));
        // Indexing a JSON object with a missing key adds that key, so this count also shows that
        // the lookups above found what they asked for.
        EXPECT_EQ(form.permissions.size(), 23u);
    }
}

TEST(SubUserPermissions, RedeemingSwitchesScanningOnButNotOff)
{
    SubUserForm form;
    // Both switches are on by default. They go off first so that turning redeeming on is a real
    // change and its effect on scanning can be seen.
    form.setSwitch("canScanCards", false);
    form.setSwitch("canRedeemCards", false);
    form.setSwitch("canRedeemCards", true);
    EXPECT_TRUE(form.isOn("canScanCards"));
    form.setSwitch("canRedeemCards", false);
    EXPECT_TRUE(form.isOn("canScanCards"));
}

TEST(SubUserPermissions, LimitInputsFilterAndClamp)
{
    // Up to four digits before the point and two after it are allowed. Unfinished input such as
    // "12." and the empty text must pass too, or the field could not be typed in or cleared.
    for (const char* accepted : {"", "0", "1500", "12.", "12.34", ".5"})
        EXPECT_TRUE(SubUserForm::acceptsLimitText(accepted)) << accepted;
    for (const char* refused : {"12.345", "12345", "-1", "1e3", "1,5"})
        EXPECT_FALSE(SubUserForm::acceptsLimitText(refused)) << refused;
    SubUserForm form;
    // The text stays as typed while the stored value is clamped, so the two can differ: 1500 is
    // stored as 1000 here, and the discount limit below stops at 100.
    form.setLimitText(0, "1500");
    EXPECT_EQ(form.limitTexts[0], QStringLiteral("1500"));
    EXPECT_EQ(form.permissions["storeMinimumMarginPercent"], Json(1000.0));
    form.setLimitText(1, "150");
    EXPECT_EQ(form.permissions["storeMaxDiscountPercent"], Json(100.0));
    form.setLimitText(1, "");
    EXPECT_EQ(form.permissions["storeMaxDiscountPercent"], Json(0.0));
    // JSON numbers compare by value, so an integer 0 would pass the line above; this one makes
    // sure the cleared limit is still a floating-point number.
    EXPECT_TRUE(form.permissions["storeMaxDiscountPercent"].is_number_float());
}

TEST(SubUserPermissions, LoadingARecordKeepsTheTwentyThreeKeys)
{
    SubUserForm form;
    // A 1 is not taken for true, and a key missing from the record is off, even
    // canViewPublicStores, whose default is on. Loading therefore does not fall back on the
    // defaults; only reset brings them back.
    form.loadFrom(Json{{"canScanCards", 1}, {"canTransfer", true}, {"storeMaxDiscountPercent", 15}, {"unknownKey", true}});
    EXPECT_FALSE(form.isOn("canScanCards"));
    EXPECT_TRUE(form.isOn("canTransfer"));
    EXPECT_FALSE(form.isOn("canViewPublicStores"));
    EXPECT_EQ(form.permissions["storeMaxDiscountPercent"], Json(15.0));
    EXPECT_EQ(form.limitTexts, (std::array<QString, 3>{"0.0", "15.0", "0.0"}));
    EXPECT_EQ(form.permissions.size(), 23u);
    EXPECT_FALSE(json::find(form.permissions, "unknownKey"));
    form.reset();
    EXPECT_EQ(form.permissions, SubUserForm::defaultPermissions());
    EXPECT_EQ(form.limitTexts, (std::array<QString, 3>{"0", "0", "0"}));
}

TEST(SubUserPermissions, CardChipsAndTransferAmounts)
{
    // Chips follow the order of the permission keys, not that of the record, so canTransfer comes
    // first. The 1 for canScanCards gives no chip.
    EXPECT_EQ(SubUserForm::chipsFor(Json{{"canRedeemCards", true}, {"canTransfer", true}, {"canScanCards", 1}}),
              (QStringList{"canTransfer", "canRedeemCards"}));
    EXPECT_TRUE(SubUserForm::chipsFor(Json{{"canAccessStoreManagement", true}, {"storeMaxDiscountPercent", 5.0}}).isEmpty());
    // Text that is no number, and the words for non-finite values, become 0, so a caller that
    // refuses 0 refuses them too. A negative amount comes back unchanged.
    const QList<std::pair<QString, double>> amounts{{" 25 ", 25.0}, {"12.5", 12.5}, {"0", 0.0},      {"abc", 0.0},
                                                    {"Infinity", 0.0}, {"nan", 0.0}, {"-3", -3.0},   {"", 0.0}};
    for (const auto& [typed, amount] : amounts)
        EXPECT_EQ(SubUserForm::transferAmount(typed), amount) << typed.toStdString();
}

// ---- The affiliate copy ----

class AffiliateCacheTest : public AccountScreenTest {};

TEST_F(AffiliateCacheTest, WritesTheObjectAsReceivedUnderTheTrimmedId)
{
    const Json user{{"id", " 42 "}};
    const Json dashboard{{"enabled", true}, {"shareCode", "sami"}, {"extra", {{"kept", 1}}}};
    await(AffiliateCache::store(user, dashboard));
    // The id " 42 " is trimmed for the key, and the stored text keeps fields such as "extra" as
    // they came.
    EXPECT_EQ(fakes.secureStorage->entries.value("affiliate_center_cache_42"), QString::fromStdString(json::compact(dashboard)));
    EXPECT_EQ(await(AffiliateCache::load(user)), std::optional<Json>(dashboard));

    // An empty dashboard, a blank id and a missing user each store nothing, and the copy written
    // before stays as it was.
    await(AffiliateCache::store(user, Json::object()));
    await(AffiliateCache::store(Json{{"id", "  "}}, dashboard));
    await(AffiliateCache::store(std::nullopt, dashboard));
    EXPECT_EQ(fakes.secureStorage->entries.size(), 1);
    EXPECT_EQ(await(AffiliateCache::load(user)), std::optional<Json>(dashboard));
}

TEST_F(AffiliateCacheTest, LegacyPreferencesCopyMovesOnce)
{
    const Json user{{"id", 9}};
    const QString key = QStringLiteral("affiliate_center_cache_9");
    // With nothing in secure storage yet, load returns the preferences copy, writes it unchanged
    // to secure storage and removes the old one.
    fakes.preferences->setString(key, R"({"shareCode":"old"})");
    EXPECT_EQ(await(AffiliateCache::load(user)), std::optional<Json>(Json{{"shareCode", "old"}}));
    EXPECT_FALSE(fakes.preferences->contains(key));
    EXPECT_EQ(fakes.secureStorage->entries.value(key), R"({"shareCode":"old"})");

    // A secure value wins and leaves a preferences copy alone.
    fakes.preferences->setString(key, R"({"shareCode":"older"})");
    EXPECT_EQ(await(AffiliateCache::load(user)), std::optional<Json>(Json{{"shareCode", "old"}}));
    EXPECT_TRUE(fakes.preferences->contains(key));
}

TEST_F(AffiliateCacheTest, FailuresAndUndecodableCopiesGiveNone)
{
    const Json user{{"id", 9}};
    const QString key = QStringLiteral("affiliate_center_cache_9");
    fakes.preferences->setString(key, R"({"shareCode":"old"})");
    // The move fails at its write: load gives nothing, and the preferences copy is removed all the
    // same.
    fakes.secureStorage->failWrites(FakeSecureStorage::noAnswerError);
    EXPECT_EQ(await(AffiliateCache::load(user)), std::nullopt);
    EXPECT_FALSE(fakes.preferences->contains(key));

    // Ends the write failure, so that the next case fails at the read alone. It too gives nothing
    // and removes the preferences copy.
    fakes.secureStorage->recover();
    fakes.preferences->setString(key, R"({"shareCode":"old"})");
    fakes.secureStorage->failReads(FakeSecureStorage::noAnswerError);
    EXPECT_EQ(await(AffiliateCache::load(user)), std::nullopt);
    EXPECT_FALSE(fakes.preferences->contains(key));

    fakes.secureStorage->recover();
    // A JSON array, text that is no JSON and blanks all count as no copy, without an error
    // reaching the caller.
    for (const char* stored : {"[1,2]", "not json", "   "}) {
        fakes.secureStorage->entries[key] = QString::fromLatin1(stored);
        EXPECT_EQ(await(AffiliateCache::load(user)), std::nullopt) << stored;
    }
}

} // namespace
} // namespace pelvora::test
