// The withdrawal review queue against the fake service: who may use it, what it asks for, the
// proof image's data URI, the bodies of the two decisions and one decision at a time.

#include "app/wallet/withdrawal_requests_screen.h"

#include "app/services/error_hooks.h"
#include "wallet/wallet_fixture.h"

#include "support/layout_check.h"

#include <QPlainTextEdit>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// Used wherever the queue must load; the access test signs in an account without
// canReviewWithdrawals.
const Json kReviewer{{"id", 2}, {"role", "admin"}, {"permissions", {{"canReviewWithdrawals", true}}}};

// Only the id and the status vary between requests, so two tiles that look different do so because
// of their status.
Json request(const char* id, const char* status)
{
    return Json{{"id", id},
                {"user", {{"username", "noor"}, {"displayName", "Noor Stores"}}},
                {"amount", 150},
                {"status", status},
                {"destinationTypeLabel", "Bank transfer"},
                {"accountHolderName", "Noor Haddad"},
                {"destinationAccount", "PS92 0001"},
                {"bankName", "Bank of Palestine"},
                {"createdAt", "2026-04-10T11:30:00.000Z"}};
}

class WithdrawalRequestsScreenTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        // Only the queue's own route builds a real screen; another name gets a bare widget, so a
        // push elsewhere still has a page to show.
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == WithdrawalRequestsScreen::routeName ? WithdrawalRequestsScreen::create(arguments) : new QWidget;
        });
    }

    // Signs in before the push, so the account is in place when the screen is built, and returns
    // after the first load has settled, so a test can count requests at once.
    WithdrawalRequestsScreen* open(const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(WithdrawalRequestsScreen::routeName);
        WithdrawalRequestsScreen* screen = top<WithdrawalRequestsScreen>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(idle(screen));
        return screen;
    }

    // False when the wait runs out. The events are drained after the flags fall, so that work
    // queued by the end of a load is done before a test looks at the tiles.
    static bool idle(WithdrawalRequestsScreen* screen)
    {
        const bool done = waitUntil([screen] { return !screen->isLoading() && !screen->isRefreshing(); });
        drainEvents();
        return done;
    }

    // Counts from the last server->clear(), which the tests use to separate one step's requests
    // from those before it.
    QList<test::FakeRequest> loads() const { return server->requestsTo("GET", "/admin/withdrawals"); }

    // Opens the review page of `id` and waits for it.
    ReviewDecisionPage* review(WithdrawalRequestsScreen* screen, const QString& id, bool approving)
    {
        // Detached, not awaited: the decision stays open as long as its page does, and the test
        // has yet to fill that page in.
        ErrorHooks::detach(approving ? screen->approve(id) : screen->reject(id));
        return waitForTop<ReviewDecisionPage>();
    }
};

TEST(ProofImage, IsLabelledByTheFileNamesExtension)
{
    // Four bytes, 89 50 4E 47, which encode as iVBORw==. The hex escape stops at P because P is no
    // hex digit.
    const QByteArray bytes("\x89PNG");
    // The type follows the text after the last dot, in either case, and a name without a dot
    // counts whole: "jpg" gives image/jpeg, "photo" gives image/png. The bytes have no say, since
    // the same ones are labelled both ways, and webp falls to image/png like other extensions.
    for (const auto& [name, type] : QList<std::pair<QString, QString>>{{QStringLiteral("receipt.JPG"), QStringLiteral("image/jpeg")},
                                                                       {QStringLiteral("a.b.jpeg"), QStringLiteral("image/jpeg")},
                                                                       {QStringLiteral("scan.webp"), QStringLiteral("image/png")},
                                                                       {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                                                       {QStringLiteral("photo"), QStringLiteral("image/png")}})
        EXPECT_EQ(proofImageDataUri(name, bytes), QStringLiteral("data:") + type + QStringLiteral(";base64,iVBORw==")) << name.toStdString();
}

TEST_F(WithdrawalRequestsScreenTest, AnAccountThatOnlyWithdrawsSeesTheAccessCardAndAsksNothing)
{
    // Permission to withdraw does not bring permission to review. open() has already let the
    // screen settle, so a request made at start would show in loads().
    WithdrawalRequestsScreen* screen = open(Json{{"id", 5}, {"permissions", {{"canWithdraw", true}}}});
    EXPECT_FALSE(screen->canReview());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("accessUnavailableCard")));
    EXPECT_TRUE(loads().isEmpty());
}

TEST_F(WithdrawalRequestsScreenTest, AsksForThePageWithTheFilterAndADebouncedSearch)
{
    // Set before the screen exists, so that the search delay below is stepped by Clock::advance()
    // and not by real time.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 4 / 10)));
    server->on("GET", "/admin/withdrawals",
               FakeResponse::json(Json{{"requests", Json::array({request("w1", "pending"), request("w2", "paid")})},
                                       {"pagination", {{"currentPage", 1}, {"lastPage", 1}}}}));
    WithdrawalRequestsScreen* screen = open(kReviewer);
    ASSERT_EQ(loads().size(), 1);
    // With no filter and no search, the status and q parameters are left out, not sent empty.
    EXPECT_EQ(loads()[0].rawQuery, "page=1&perPage=8");
    EXPECT_EQ(screen->total(), 2) << "without a total the rows count";

    // A status outside the three known ones: under review, a red avatar, no buttons.
    const QList<QWidget*> tiles = screen->findChildren<QWidget*>(QStringLiteral("requestTile"));
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[1]->findChild<QLabel*>(QStringLiteral("statusBadge"))->text(), QStringLiteral("Under review"));
    EXPECT_EQ(tiles[1]->findChild<QWidget*>(QStringLiteral("requestAvatar"))->property("statusColor").value<QColor>(),
              QColor(0xDC, 0x26, 0x26));
    EXPECT_FALSE(tiles[1]->findChild<QWidget*>(QStringLiteral("approveButton")));
    EXPECT_TRUE(tiles[0]->findChild<QWidget*>(QStringLiteral("approveButton")));

    server->clear();
    screen->editSearch(QStringLiteral("ab"));
    Clock::advance(300ms);
    // The second edit restarts the wait. After 549 ms more, 849 ms have passed since "ab" but only
    // 549 since "abc", so nothing is sent; the next millisecond completes the 550 and one request
    // goes out, for "abc" alone.
    screen->editSearch(QStringLiteral("abc"));
    Clock::advance(549ms);
    drainEvents();
    EXPECT_TRUE(loads().isEmpty());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([this] { return loads().size() == 1; }));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(loads()[0].queryValue(QStringLiteral("q")), QStringLiteral("abc"));
    screen->editSearch(QStringLiteral("abc "));
    // Longer than the 550 ms delay, so a request for the changed text would have gone out by now.
    Clock::advance(600ms);
    drainEvents();
    EXPECT_EQ(loads().size(), 1) << "the trimmed text did not change";

    server->clear();
    // The filter loads without the clock moving, so it is not delayed as typing is, and it keeps
    // the search text already in force.
    screen->chooseFilter(WithdrawalRequestsScreen::StatusFilter::pending);
    ASSERT_TRUE(idle(screen));
    ASSERT_EQ(loads().size(), 1);
    EXPECT_EQ(loads()[0].rawQuery, "page=1&perPage=8&status=pending&q=abc");
    screen->chooseFilter(WithdrawalRequestsScreen::StatusFilter::pending);
    drainEvents();
    EXPECT_EQ(loads().size(), 1) << "the chosen chip again does nothing";
}

TEST_F(WithdrawalRequestsScreenTest, DecisionsNeedTheirProofOneAtATime)
{
    // Has to come before the decisions, which are confirmed on the way out; it is also why both
    // bodies carry "biometric" as localAuthMethod.
    approveConfirmations();
    server->on("GET", "/admin/withdrawals",
               FakeResponse::json(Json{{"requests", Json::array({request("w1", "pending"), request("w2", "pending")})},
                                       {"pagination", {{"currentPage", 1}, {"lastPage", 1}, {"total", 12}}}}));
    server->on("POST", "/admin/withdrawals/w1/approve", FakeResponse::json(Json{{"message", "Paid out"}}));
    server->on("POST", "/admin/withdrawals/w2/reject", FakeResponse::json(Json::object()));
    WithdrawalRequestsScreen* screen = open(kReviewer);
    // The service's total wins over the two rows received; the rows are counted only when no total
    // comes.
    EXPECT_EQ(screen->total(), 12);

    // Approve: no image, no sending; while the page is open no second decision starts.
    ReviewDecisionPage* page = review(screen, QStringLiteral("w1"), true);
    ASSERT_TRUE(page);
    EXPECT_EQ(screen->busyRequest(), QStringLiteral("w1"));
    // Can be awaited, unlike the call in review(), because with w1 still busy it ends without
    // opening a page.
    await(screen->reject(QStringLiteral("w2")));
    EXPECT_EQ(top<ReviewDecisionPage>(), page) << "one decision at a time";
    page->submit();
    EXPECT_EQ(page->errorText(), QStringLiteral("A proof image is required before approving the withdrawal request."));
    // The two bytes FF D8 encode as /9g=, and the upper-case extension still gives image/jpeg in
    // the body below.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("receipt.JPG"), QByteArray("\xFF\xD8"), QString()};
    await(page->pickImage());
    page->noteField()->setPlainText(QStringLiteral(" paid today "));
    page->submit();
    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("POST", "/admin/withdrawals/w1/approve").isEmpty(); }));
    // Compares the whole body, so an extra field fails as surely as a missing one. The blanks
    // around the note are gone.
    EXPECT_EQ(server->requestsTo("POST", "/admin/withdrawals/w1/approve")[0].json(),
              (Json{{"approvalImageBase64", "data:image/jpeg;base64,/9g="}, {"notes", "paid today"}, {"localAuthMethod", "biometric"}}));
    // The request is recorded before its answer is handled, so the dialog needs a wait of its own.
    // Its message is the text the service sent.
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(), [](const test::SeenDialog& d) {
            return d.title == QLatin1String("Request approved") && d.message == QLatin1String("Paid out");
        });
    }));
    ASSERT_TRUE(idle(screen));
    EXPECT_FALSE(screen->busyRequest());

    // Reject: a reason of blanks is refused; with a reason and no image the body has no image.
    page = review(screen, QStringLiteral("w2"), false);
    ASSERT_TRUE(page);
    page->noteField()->setPlainText(QStringLiteral("   "));
    page->submit();
    EXPECT_EQ(page->errorText(), QStringLiteral("Write the rejection reason before continuing."));
    page->noteField()->setPlainText(QStringLiteral("Wrong account"));
    page->submit();
    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("POST", "/admin/withdrawals/w2/reject").isEmpty(); }));
    // Without an image the approvalImageBase64 key is absent, not null or empty.
    EXPECT_EQ(server->requestsTo("POST", "/admin/withdrawals/w2/reject")[0].json(),
              (Json{{"notes", "Wrong account"}, {"localAuthMethod", "biometric"}}));
    // The service answered with an empty object here, so the message is the screen's own wording.
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(), [](const test::SeenDialog& d) {
            return d.message == QLatin1String("The request has been rejected.");
        });
    }));
    ASSERT_TRUE(idle(screen));

    // A page left without a decision frees the request and sends nothing.
    server->clear();
    // The record was cleared just before; otherwise the approval sent earlier for w1 would make
    // the last check fail.
    page = review(screen, QStringLiteral("w1"), true);
    ASSERT_TRUE(page);
    page->close();
    // Waits for the request to be freed first, so the check that nothing was sent is made once the
    // decision is over.
    ASSERT_TRUE(waitUntil([screen] { return !screen->busyRequest(); }));
    EXPECT_TRUE(server->requestsTo("POST", "/admin/withdrawals/w1/approve").isEmpty());
}

// Long names, a long account and a large amount, at the usual widths in both languages: the
// pictures are checked for what a user would see wrong.
TEST_F(WithdrawalRequestsScreenTest, Screenshots)
{
    Json longOne = request("w1", "pending");
    // The username has no spaces to wrap at, and the Arabic display name runs against the
    // direction of the English layout.
    longOne["user"] = {{"username", "noor.haddad.general.trading.company"},
                       {"displayName", "شركة نور حداد للتجارة العامة والاستيراد والتصدير المحدودة"}};
    longOne["amount"] = 123456789.01;
    longOne["destinationTypeLabel"] = "International bank transfer to a correspondent account";
    longOne["accountHolderName"] = "Noor Abdel-Rahman Haddad Al-Khalili";
    longOne["destinationAccount"] = "PS92 0001 0002 0003 0004 0005 0006 0007";
    longOne["bankName"] = "Bank of Palestine, Ramallah Main Branch, Corporate Banking";
    server->on("GET", "/admin/withdrawals",
               FakeResponse::json(Json{{"requests", Json::array({longOne, request("w2", "approved")})},
                                       {"pagination", {{"currentPage", 1}, {"lastPage", 3}, {"total", 17}}}}));
    WithdrawalRequestsScreen* screen = open(kReviewer);
    // Opens the filters so that they are in the pictures and checked along with the tiles.
    screen->setFiltersShown(true);
    for (const QSize size : {QSize(1024, 640), QSize(1280, 720), QSize(1920, 1080)})
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(size.width()).arg(language).toStdString());
            test::setInterfaceLanguage(&window, language);
            // Lets the change of language and direction take effect before the picture is taken.
            drainEvents();
            // Width and language make the name unique, as in wallet_withdrawal_queue_1024_ar, so
            // the six pictures do not overwrite one another; two sizes of equal width would.
            EXPECT_FALSE(test::saveCheckedScreenshot(&window, QStringLiteral("wallet_withdrawal_queue_%1_%2").arg(size.width()).arg(language), size)
                             .isEmpty());
        }
}

} // namespace
} // namespace pelvora
