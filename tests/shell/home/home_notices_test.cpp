/*
 * Checks the functions that decide what the home screen tells its user: whether the balance is
 * shown, how far verification has come, which announcement to open and what the sync button says.
 * The tests call them directly with a user record written as JSON, or with no user, and compare
 * the results; no screen is built. Choices are kept in the fake platform's preferences, which
 * SetUp installs before the test body runs, so what one call stores a later call of the same test
 * reads back. One test swaps that store for one that throws, to pin down the answers given when a
 * choice cannot be read or written.
 */
#include "app/shell/home/home_notices.h"

#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

// A fixed language keeps the expected sentences independent of the machine's own locale.
const AppLocalizer english(QLocale(QLocale::English, QLocale::UnitedStates));

class HomeNoticesTest : public ::testing::Test {
protected:
    // A test may replace one of the installed fakes afterwards, since SetUp has ended by the time
    // its body runs.
    void SetUp() override { fakes = test::installFakePlatform(); }
    test::FakePlatform fakes;
};

TEST_F(HomeNoticesTest, BalanceVisibilityIsPerUserAndGuestsShareOne)
{
    // The id is trimmed before it becomes part of the key, so " 42 " ends in _42.
    EXPECT_EQ(balanceVisibilityKey(Json{{"id", " 42 "}}), QStringLiteral("home_balance_visible_42"));
    // A username does not stand in for an id: without one, or with one that is blank after
    // trimming, the key is the guest's.
    EXPECT_EQ(balanceVisibilityKey(Json{{"username", "a"}}), QStringLiteral("home_balance_visible_guest"));
    EXPECT_EQ(balanceVisibilityKey(Json{{"id", "  "}}), QStringLiteral("home_balance_visible_guest"));
    EXPECT_EQ(balanceVisibilityKey(std::nullopt), QStringLiteral("home_balance_visible_guest"));

    EXPECT_TRUE(resolveBalanceVisibility(Json{{"id", 42}})) << "absent means shown";
    storeBalanceVisibility(Json{{"id", 42}}, false);
    EXPECT_FALSE(resolveBalanceVisibility(Json{{"id", 42}}));
    // The choice stored for 42 lies under a key ending in _42, so user 43 still gets the default.
    EXPECT_TRUE(resolveBalanceVisibility(Json{{"id", 43}}));
    // Neither record has an id, so "first" writes the guest key and "second" reads that same
    // value.
    storeBalanceVisibility(Json{{"username", "first"}}, false);
    EXPECT_FALSE(resolveBalanceVisibility(Json{{"username", "second"}}));
}

TEST_F(HomeNoticesTest, Verification)
{
    // The status is compared trimmed and without regard to case.
    EXPECT_EQ(verificationState(Json{{"transferVerificationStatus", "  Approved "}}), VerificationState::verified);
    EXPECT_EQ(verificationState(Json{{"transferVerificationStatus", "PENDING"}}), VerificationState::underReview);
    // The flag wins over the status: a verified user stays verified even while the status says
    // pending.
    EXPECT_EQ(verificationState(Json{{"isVerified", true}, {"transferVerificationStatus", "pending"}}),
              VerificationState::verified);
    // Only a JSON boolean counts as the flag; the text "true" leaves the user unverified.
    EXPECT_EQ(verificationState(Json{{"isVerified", "true"}}), VerificationState::unverified);
    EXPECT_EQ(verificationState(Json::object()), VerificationState::unverified);
    EXPECT_EQ(verificationState(std::nullopt), VerificationState::unverified);
}

Json withAnnouncement(Json announcement) { return Json{{"id", 1}, {"appAnnouncement", std::move(announcement)}}; }

TEST_F(HomeNoticesTest, AnnouncementOncePerVersionAndNeverAfterDismissal)
{
    // Version, title and image address carry outer spaces here, and the label of the action is
    // left out, to show the trimming and the empty default below.
    const Json user = withAnnouncement({{"enabled", true},
                                        {"version", " v2 "},
                                        {"title", " News "},
                                        {"description", "Body"},
                                        {"route", "/balance"},
                                        {"imageUrl", " /img/a.png "}});
    const auto shown = announcementToShow(user, std::nullopt);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->version, QStringLiteral("v2"));
    EXPECT_EQ(shown->title, QStringLiteral("News"));
    EXPECT_EQ(shown->imageUrl, QStringLiteral("/img/a.png"));
    EXPECT_EQ(shown->actionLabel, QString());

    // The second argument is the version this screen has already shown. It is compared with the
    // trimmed version, so "v2" matches the record's " v2 ".
    EXPECT_FALSE(announcementToShow(user, QStringLiteral("v2"))) << "this screen showed it already";
    EXPECT_TRUE(announcementToShow(user, QStringLiteral("v1")));
    dismissAnnouncementForGood(QStringLiteral("v2"));
    EXPECT_EQ(fakes.preferences->getString(kDismissedAnnouncementKey), QStringLiteral("v2"));
    EXPECT_FALSE(announcementToShow(user, std::nullopt));
    // Dismissal holds for one version: v2 is stored, so v3 still shows, even without a title or
    // description.
    EXPECT_TRUE(announcementToShow(withAnnouncement({{"enabled", true}, {"version", "v3"}}), std::nullopt));

    // A version that is blank after trimming gives nothing to show, although the announcement is
    // enabled.
    EXPECT_FALSE(announcementToShow(withAnnouncement({{"enabled", true}, {"version", "  "}}), std::nullopt));
    EXPECT_FALSE(announcementToShow(withAnnouncement({{"enabled", false}, {"version", "v9"}}), std::nullopt));
    // As with verification, the text "true" does not enable anything; an array in place of the
    // object, or no entry at all, counts as no announcement.
    EXPECT_FALSE(announcementToShow(withAnnouncement({{"enabled", "true"}, {"version", "v9"}}), std::nullopt));
    EXPECT_FALSE(announcementToShow(withAnnouncement(Json::array()), std::nullopt));
    EXPECT_FALSE(announcementToShow(Json{{"id", 1}}, std::nullopt));
}

// A preferences store that can neither read nor write (busy past its wait, a full disk).
class BrokenPreferences : public test::FakePreferences {
public:
    // Only these three calls fail; the other operations keep the behaviour of the fake store it
    // derives from.
    std::optional<QString> getString(const QString&) const override { throw platform::PreferencesError("read failed"); }
    std::optional<bool> getBool(const QString&) const override { throw platform::PreferencesError("read failed"); }
    void setBool(const QString&, bool) override { throw platform::PreferencesError("write failed"); }
};

// What the home screen reads for showing never fails it: a choice that cannot be read is taken
// the cautious way (the balance hidden, an announcement that may have been dismissed not shown),
// and the balance toggle pressed then does not end the program.
TEST_F(HomeNoticesTest, APreferencesStoreThatFailsIsTakenTheCautiousWay)
{
    platform::Platform::setPreferences(std::make_shared<BrokenPreferences>());
    // With a working store this version would show, as nothing has dismissed it; the refusal below
    // comes from the failed read alone.
    const Json user = withAnnouncement({{"enabled", true}, {"version", "v2"}});
    EXPECT_FALSE(resolveBalanceVisibility(user));
    EXPECT_FALSE(announcementToShow(user, std::nullopt));
    EXPECT_NO_THROW(storeBalanceVisibility(user, true));
}

TEST_F(HomeNoticesTest, SyncStatusButtonTexts)
{
    // The badge has room for one digit: 9 is written out, 10 becomes "9+".
    EXPECT_EQ(pendingBadgeText(10), QStringLiteral("9+"));
    EXPECT_EQ(pendingBadgeText(9), QStringLiteral("9"));
    // A running sync takes precedence over the count, so the 4 pending cards are not mentioned.
    EXPECT_EQ(syncStatusText(true, 4, english), QStringLiteral("Offline sync in progress"));
    EXPECT_EQ(syncStatusText(false, 4, english),
              QStringLiteral("You have 4 pending cards to sync, and new offline cards will also be downloaded."));
    EXPECT_EQ(syncStatusText(false, 0, english),
              QStringLiteral("The latest offline cards were downloaded and the local workspace was updated."));
    // A queue that cannot be read is neither some nor none.
    EXPECT_EQ(syncStatusText(false, 0, english, true), QStringLiteral("Pending work cannot be read now"));
    EXPECT_EQ(unreadableCountText(english), QStringLiteral("Cannot be read now"));
}

} // namespace
} // namespace pelvora
