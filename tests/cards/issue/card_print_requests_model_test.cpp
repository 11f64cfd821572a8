/*
 * Checks the model behind the print request list and the search for target users. A load fetches
 * the requests, the user and the fees, and the usage report follows after load() has finished, so
 * tests have to wait for it separately. Failures are judged by whether a stored user exists, and
 * overlapping searches by the order in which their answers arrive.
 */
#include "app/cards/issue/card_print_requests_model.h"

#include "tests/api/service_test_fixture.h"
#include "tests/support/held_answer.h"

#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

namespace {

// Registers the answers a load needs besides the request list, which the load tests supply
// themselves. The merchant member is initialised when the fixture is constructed, so SetUp can
// already use it.
class CardPrintRequestsModelTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        server->on("GET", "/users/me", FakeResponse::json(Json{{"user", merchant}}));
        // The 403 makes each load in this fixture cope with a user who may not read the fees.
        server->on("GET", "/admin/settings/fees", FakeResponse::json(Json::object(), 403));
        server->on("GET", "/cards/usage-report", FakeResponse::json(Json{{"summary", {{"totalCards", 4}}}}));
    }

    const Json merchant{{"id", 5}, {"username", "sam"}, {"canRequestCardPrinting", true}};
};

} // namespace

TEST_F(CardPrintRequestsModelTest, LoadsRequestsUserAndFeesThenTheUsageReport)
{
    signIn(QStringLiteral("tok"), merchant);
    // The bare 7 is skipped because it is not an object, while the entry with an unfamiliar status
    // is kept: 2 of 3 remain.
    server->on("GET", "/cards/print-requests",
               FakeResponse::json(Json{{"requests", {Json{{"status", "ready"}}, 7, Json{{"status", "odd"}}}}}));
    CardPrintRequestsModel model;
    EXPECT_EQ(test::await(model.load()).error, nullptr);
    EXPECT_FALSE(model.firstLoad);
    EXPECT_FALSE(model.listLoading);
    EXPECT_TRUE(model.mayRequestPrinting);
    ASSERT_EQ(model.requests.size(), 2);
    EXPECT_EQ(model.feeSettings, Json::object()) << "a refused fee request counts as no fees";

    // value(0) yields an empty request when none was sent, so a missing call fails the comparison
    // instead of indexing past the end.
    const test::FakeRequest list = server->requestsTo("GET", QStringLiteral("/cards/print-requests")).value(0);
    EXPECT_EQ(list.rawQuery, QByteArray("page=1&perPage=12&compact=true"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.usageReport.empty(); }));
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/cards/usage-report")).value(0).rawQuery,
              QByteArray("scope=all&page=1&perPage=8"));

    EXPECT_EQ(CardPrintRequestsModel::statusLabelKey(QStringLiteral("ready")),
              QStringLiteral("screens_card_print_requests_screen.038"));
    // An unfamiliar status is shown as its own text in a neutral colour, not as an empty label.
    EXPECT_EQ(CardPrintRequestsModel::statusLabelKey(QStringLiteral("odd")), QStringLiteral("odd"));
    EXPECT_EQ(CardPrintRequestsModel::statusColor(QStringLiteral("odd")), QColor(0x64, 0x74, 0x8B));
}

TEST_F(CardPrintRequestsModelTest, AFailedLoadIsSilentOnlyWithAStoredUser)
{
    server->on("GET", "/cards/print-requests", FakeResponse::json(Json{{"message", "down"}}, 500));
    CardPrintRequestsModel model;
    EXPECT_NE(test::await(model.load()).error, nullptr) << "no stored user: the screen shows the error";
    EXPECT_FALSE(model.listLoading);

    signIn(QStringLiteral("tok"), merchant);
    // Puts a list in place by hand, so that the failed load has something it could wrongly wipe.
    model.requests = {Json{{"status", "approved"}}};
    EXPECT_EQ(test::await(model.load()).error, nullptr);
    EXPECT_EQ(model.requests.size(), 1) << "the previous list stays";
    EXPECT_TRUE(model.user.has_value());
}

TEST_F(CardPrintRequestsModelTest, PickerShowsTheAnswerThatArrivesLast)
{
    signIn(QStringLiteral("tok"), merchant);
    // The first keystroke's answer is held until the second's has arrived.
    test::HeldAnswer firstAnswer(FakeResponse::json(Json{{"users", {Json{{"id", "s"}}}}}));
    server->on("GET", "/users", [held = firstAnswer.handler()](const test::FakeRequest& request) {
        const QString q = request.queryValue(QStringLiteral("q")).value_or(QString());
        if (q == QLatin1String("s"))
            return held(request);
        // The answer carries the search text as its id, so a result shows which search it belongs
        // to.
        return FakeResponse::json(Json{{"users", {Json{{"id", q.toStdString()}}}}});
    });
    PrintTargetUsersSearch picker({Json{{"id", 1}}, Json{{"id", 2}}});
    // The task starts running when it is called, not when it is awaited. Waiting for its request
    // to arrive makes sure that "s" is under way before "sa" is sent.
    QCoro::Task<void> first = picker.search(QStringLiteral("s"));
    ASSERT_TRUE(test::waitUntil([&] { return firstAnswer.arrived(); }));
    QCoro::Task<void> second = picker.search(QStringLiteral("sa"));
    test::await(std::move(second));
    EXPECT_EQ(json::qtext(picker.results.value(0)["id"]), QStringLiteral("sa"));
    // The older search now answers last and replaces the results for "sa".
    firstAnswer.release();
    test::await(std::move(first));
    EXPECT_EQ(json::qtext(picker.results.value(0)["id"]), QStringLiteral("s"));
    EXPECT_FALSE(picker.searching);

    server->clear();
    test::await(picker.search(QStringLiteral("  ")));
    EXPECT_TRUE(picker.results.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty()) << "a blank text asks nothing";

    // Ids match as text, so "1" finds the 1 already chosen and is not added twice; unchecking
    // removes by the same comparison.
    picker.toggle(Json{{"id", "1"}}, true);
    EXPECT_EQ(picker.chosen.size(), 2) << "same id, already chosen";
    picker.toggle(Json{{"id", 1}}, false);
    EXPECT_EQ(picker.chosen.size(), 1);
}
