/*
 * Follows a referral code from the platform channel into the stored preferences. A stub channel
 * hands initialize() a payload with up to three codes; the service picks one, checks it and stores
 * it with its source. The tests read the result through getPendingReferralCode() or straight from
 * the fake preferences. The channel is static state of the service, while the preferences are
 * installed anew for each test, so the fixture has to look after both.
 */
#include "app/auth/referral_attribution_service.h"

#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

using namespace pelvora;
using pelvora::test::await;

namespace {

// Gives its current answer whatever the method and notes the method names in order. The answer is
// public so that a test can change it between two initialize() calls and so play a later start.
class AnsweringChannel : public MethodChannel {
public:
    explicit AnsweringChannel(Json answer)
        : answer(std::move(answer))
    {
    }
    QString name() const override { return ReferralAttributionService::channelName; }
    QCoro::Task<Json> invokeMethod(QString method) override
    {
        calls << method;
        co_return answer;
    }
    Json answer;
    QStringList calls;
};

class ReferralAttributionTest : public ::testing::Test {
protected:
    void SetUp() override { preferences = test::installFakePlatform().preferences; }
    // The channel outlives the test object; left in place, it would answer in the test that
    // expects MissingChannelHandler.
    void TearDown() override { ReferralAttributionService::setChannel(nullptr); }

    std::shared_ptr<test::FakePreferences> preferences;
};

} // namespace

TEST_F(ReferralAttributionTest, CodeValidity)
{
    // 64 characters is the longest accepted code: the first row fits exactly, the second has 65
    // and is refused.
    const QString longest(64, QLatin1Char('A'));
    struct Case {
        QString code;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {longest, longest},
        {longest + QLatin1Char('A'), std::nullopt},
        {QStringLiteral("  Ab12  "), QStringLiteral("Ab12")}, // trimmed, case kept
        {QStringLiteral("ab/cd"), std::nullopt},
        {QStringLiteral("ab cd"), std::nullopt},
        {QStringLiteral("a?b"), std::nullopt},
        {QStringLiteral("a#b"), std::nullopt},
        {QStringLiteral("a&b"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
    };
    for (const auto& c : cases) {
        // A refused code stores nothing, so without this the code of an earlier row could still be
        // read and hide the refusal.
        preferences->values.clear();
        await(ReferralAttributionService::savePendingReferralCode(c.code, QStringLiteral("deep_link")));
        EXPECT_EQ(await(ReferralAttributionService::getPendingReferralCode()), c.stored) << c.code.toStdString();
        EXPECT_EQ(preferences->contains("pending_referral_source"), c.stored.has_value());
    }

    // A stored value that breaks the rule reads as none.
    preferences->setString("pending_referral_code", "bad code");
    // The bad value was written past savePendingReferralCode(), so this shows that reading applies
    // the check too.
    EXPECT_EQ(await(ReferralAttributionService::getPendingReferralCode()), std::nullopt);

    await(ReferralAttributionService::savePendingReferralCode("ok", "deep_link"));
    await(ReferralAttributionService::clearPendingReferralCode());
    EXPECT_FALSE(preferences->contains("pending_referral_code"));
    EXPECT_FALSE(preferences->contains("pending_referral_source"));
}

TEST_F(ReferralAttributionTest, WithoutAHandlerNothingIsCapturedAndNothingFails)
{
    // Proves that the bare channel call does throw, so the quiet initialize() below must have
    // absorbed the exception.
    EXPECT_THROW(await(ReferralAttributionService::channel().invokeMethod("getInitialReferralPayload")),
                 MissingChannelHandler);
    await(ReferralAttributionService::initialize());
    // Not even the install referrer flag may be set, or the install code would be lost to a later
    // start that has a handler.
    EXPECT_TRUE(preferences->values.isEmpty());
}

TEST_F(ReferralAttributionTest, InstallReferrerWinsOnceThenDeepLinksOnly)
{
    auto channel = std::make_shared<AnsweringChannel>(
        Json{{"intentCode", "LINK1"}, {"urlCode", "URL1"}, {"installReferrerCode", "INSTALL1"}});
    ReferralAttributionService::setChannel(channel);

    await(ReferralAttributionService::initialize());
    EXPECT_EQ(channel->calls, QStringList{"getInitialReferralPayload"});
    EXPECT_EQ(await(ReferralAttributionService::getPendingReferralCode()), QString("INSTALL1"));
    EXPECT_EQ(preferences->getString("pending_referral_source"), QString("android_install_referrer"));
    // The flag lives in the preferences and so holds across starts. Because of it the second
    // initialize() below passes over INSTALL2 and lets LINK2 replace the stored INSTALL1.
    EXPECT_EQ(preferences->getBool("pending_referral_install_referrer_handled_v1"), true);

    // A later start: the install referrer was handled, so the deep link is kept.
    channel->answer = {{"intentCode", "LINK2"}, {"installReferrerCode", "INSTALL2"}};
    await(ReferralAttributionService::initialize());
    EXPECT_EQ(await(ReferralAttributionService::getPendingReferralCode()), QString("LINK2"));
    EXPECT_EQ(preferences->getString("pending_referral_source"), QString("deep_link"));
}

TEST_F(ReferralAttributionTest, UrlCodeOnlyWithoutIntentCode)
{
    struct Case {
        Json payload;
        std::optional<QString> expected;
    };
    // The link code is chosen before it is checked: "bad code" goes ahead of URL1, is then refused
    // for its blank, and URL1 gets no second chance.
    const Case cases[] = {
        {Json{{"urlCode", "URL1"}}, QString("URL1")},
        {Json{{"intentCode", "bad code"}, {"urlCode", "URL1"}}, std::nullopt}, // invalid intent hides the url code
        {Json{{"intentCode", 12345}}, QString("12345")},                      // any value, used as text
        {Json{{"installReferrerCode", "a/b"}}, std::nullopt},
        {Json(), std::nullopt},                                               // no answer: empty map
        {Json::array({1, 2}), std::nullopt},
    };
    for (const auto& c : cases) {
        // This also removes the install referrer flag, so each row runs as a first start and "a/b"
        // is refused for its slash, not skipped as already handled.
        preferences->values.clear();
        ReferralAttributionService::setChannel(std::make_shared<AnsweringChannel>(c.payload));
        await(ReferralAttributionService::initialize());
        EXPECT_EQ(await(ReferralAttributionService::getPendingReferralCode()), c.expected) << c.payload.dump();
    }
}
