/*
 * Checks how support contact details are fetched, cached and filled in from built-in values when
 * the server sends blanks or fails. One fake server serves the whole suite, while its recorded
 * requests, the cached contact and the clock are set afresh for each test. Most checks pair the
 * returned contact with the number of requests, since that number tells a cached answer from a
 * fetched one.
 */
#include "app/base/clock.h"
#include "app/services/contact_info_service.h"
#include "app/core/foundation_testing.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;
using Contact = ContactInfoService::Contact;

Json serviceContact()
{
    return {{"contact",
             {{"title", "  Pelvora support  "},
              {"supportWhatsapp", "+970 59 912 3456"},
              {"supportEmail", "help@example.com"},
              {"address", "Ramallah"}}}};
}

class ContactInfoServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new test::FakeService();
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        testonly::setApiBaseUrl(server->baseUrl().toString());
        ContactInfoService::resetForTesting();
        // The server is shared by the suite, so earlier requests and answers are wiped here;
        // contactRequests() then starts at zero in each test.
        server->clear();
        server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
    }

    void TearDown() override
    {
        // Pending events run first, while the test's clock and base URL are still in place; after
        // the resets they would meet different state.
        test::drainEvents();
        ContactInfoService::resetForTesting();
        Clock::reset();
        testonly::setApiBaseUrl(QString());
    }

    static int contactRequests() { return int(server->requestsTo("GET", "/app/contact-info").size()); }

    static inline test::FakeService* server = nullptr;
    test::FakePlatform fakes;
};

TEST_F(ContactInfoServiceTest, OneSharedRequestThenTheCacheForFiveMinutes)
{
    // The delay keeps the first request open while the second call is made. With an immediate
    // answer the test could not tell a shared request from a cached one as clearly.
    server->on("GET", "/app/contact-info", FakeResponse::json(serviceContact()).withDelay(std::chrono::milliseconds(150)));
    auto first = ContactInfoService::getContactInfo();
    auto second = ContactInfoService::getContactInfo();
    const Contact a = await(std::move(first));
    const Contact b = await(std::move(second));
    EXPECT_EQ(contactRequests(), 1) << "two screens asking at once share one request";
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, (Contact{{"title", "Pelvora support"},
                          {"supportWhatsapp", "+970 59 912 3456"},
                          {"supportEmail", "help@example.com"},
                          {"address", "Ramallah"}}));

    Clock::advance(std::chrono::minutes(4));
    EXPECT_EQ(await(ContactInfoService::getContactInfo()), a);
    EXPECT_EQ(contactRequests(), 1);

    Clock::advance(std::chrono::minutes(2));
    await(ContactInfoService::getContactInfo());
    EXPECT_EQ(contactRequests(), 2) << "six minutes later: a new request";

    // The copy was fetched at this very instant, so only the refresh flag can cause the third
    // request.
    await(ContactInfoService::getContactInfo(true));
    EXPECT_EQ(contactRequests(), 3) << "a refresh always asks";
}

TEST_F(ContactInfoServiceTest, BlankValuesTakeTheBuiltInOnesKeyByKey)
{
    // Covers three cases at once: two keys with usable values, an email that is only spaces, and
    // an address that is missing. The last two are filled in separately, without discarding the
    // values that did arrive.
    server->on("GET", "/app/contact-info",
               FakeResponse::json({{"contact", {{"title", "Help desk"}, {"supportWhatsapp", "0599"}, {"supportEmail", "  "}}}}));
    const Contact contact = await(ContactInfoService::getContactInfo());
    const Contact fallback = ContactInfoService::fallbackContact();
    EXPECT_EQ(contact.value("title"), "Help desk");
    EXPECT_EQ(contact.value("supportWhatsapp"), "0599");
    EXPECT_EQ(contact.value("supportEmail"), ContactInfoService::builtInSupportEmail());
    EXPECT_EQ(contact.value("address"), fallback.value("address"));
    // The contact is a sorted map, so the keys come back in alphabetical order whatever order the
    // server used.
    EXPECT_EQ(contact.keys(), QStringList({"address", "supportEmail", "supportWhatsapp", "title"}));

    // Changing an answer does not change the cache.
    Contact changed = contact;
    changed["title"] = "changed";
    EXPECT_EQ(await(ContactInfoService::getContactInfo()).value("title"), "Help desk");
}

TEST_F(ContactInfoServiceTest, FailuresServeTheFallbackOrKeepTheOldCopy)
{
    server->on("GET", "/app/contact-info", FakeResponse::json({{"message", "down"}}, 503));
    const Contact first = await(ContactInfoService::getContactInfo());
    EXPECT_EQ(first, ContactInfoService::fallbackContact());
    EXPECT_EQ(first.value("title"), "تواصل معنا"); // the Arabic interface's text
    // With no earlier copy, the fallback is itself cached. At 4 min it is still served; at 6 min
    // it has expired and the second request brings the real contact.
    Clock::advance(std::chrono::minutes(4));
    await(ContactInfoService::getContactInfo());
    EXPECT_EQ(contactRequests(), 1) << "a first failure serves the fallback for five minutes";

    Clock::advance(std::chrono::minutes(2));
    server->on("GET", "/app/contact-info", FakeResponse::json(serviceContact()));
    EXPECT_EQ(await(ContactInfoService::getContactInfo()).value("address"), "Ramallah");

    // The service fails again after the copy expired: the old copy stays, and the next call
    // tries again.
    Clock::advance(std::chrono::minutes(6));
    server->on("GET", "/app/contact-info", FakeResponse::json({{"message", "down"}}, 500));
    // This failure returns the expired copy without renewing it, so the next call asks again at
    // the same instant. The requests so far are the first failure, the success and these two
    // failures, four in all.
    EXPECT_EQ(await(ContactInfoService::getContactInfo()).value("address"), "Ramallah");
    await(ContactInfoService::getContactInfo());
    EXPECT_EQ(contactRequests(), 4);

    // A "contact" of the wrong type fails the request: the copy stays.
    server->on("GET", "/app/contact-info", FakeResponse::json({{"contact", "none"}}));
    // Refreshing is needed to get past any cached copy. A wrong type counts as a failure and keeps
    // Ramallah, whereas the answer below without the key counts as a success and replaces the copy
    // with fallback values.
    EXPECT_EQ(await(ContactInfoService::getContactInfo(true)).value("address"), "Ramallah");
    // No "contact" at all: every key from the fallback.
    server->on("GET", "/app/contact-info", FakeResponse::json({{"other", 1}}));
    EXPECT_EQ(await(ContactInfoService::getContactInfo(true)), ContactInfoService::fallbackContact());
}

TEST_F(ContactInfoServiceTest, ReadersTrimAndFallBack)
{
    // The readers guard themselves, so they also work on a contact that never went through the
    // service's own filling in. Blank values are tested here and a missing key with the empty
    // contact below.
    const Contact blank{{"title", " "}, {"supportWhatsapp", "  "}, {"supportEmail", ""}, {"address", "\t"}};
    EXPECT_EQ(ContactInfoService::title(blank), ContactInfoService::fallbackContact().value("title"));
    // QString() compares equal to an empty string, so this accepts a null or an empty result.
    EXPECT_EQ(ContactInfoService::supportWhatsapp(blank), QString()) << "no built-in number here";
    EXPECT_EQ(ContactInfoService::supportEmail(blank), ContactInfoService::builtInSupportEmail());
    EXPECT_EQ(ContactInfoService::address(Contact{}), ContactInfoService::fallbackContact().value("address"));
    // Only the outer spaces go; the one inside the number stays.
    EXPECT_EQ(ContactInfoService::supportWhatsapp({{"supportWhatsapp", " +970 1 "}}), "+970 1");
}

} // namespace
} // namespace pelvora
