// The top-up review queue against the fake service: who may use it, what it asks for and the
// bodies of its five actions, one action at a time.

#include "app/wallet/topup_requests_screen.h"

#include "app/services/error_hooks.h"
#include "app/wallet/review_decision_page.h"
#include "wallet/wallet_fixture.h"

#include <QPlainTextEdit>

namespace pelvora {
namespace {

using test::await;
using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// The capital letter in the role is deliberate: the test of the actions checks that an
// administrator is recognized regardless of case.
const Json kAdmin{{"id", 2}, {"role", "Admin"}, {"permissions", {{"canReviewTopups", true}}}};

// Builds one queue entry with complete default data, so a test states just what matters to it. The
// amount of 200 is the basis of the profit worked out in the settlement check.
Json topup(const char* id, const char* status, Json extra = Json::object())
{
    Json request{{"id", id},
                 {"user", {{"username", "noor"}, {"displayName", "Noor Stores"}}},
                 {"status", status},
                 {"amount", 200},
                 {"paymentMethodTitle", "Jawwal Pay"},
                 {"paymentMethodNumber", "0599000000"},
                 {"senderName", ""},
                 {"transferReference", "TR-77"},
                 {"createdAt", "2026-04-10T11:30:00.000Z"}};
    // Copied in last, so a field in extra adds to the defaults or replaces one of the same name.
    for (auto& [name, value] : extra.items())
        request[name] = value;
    return request;
}

// Tests register the list's answer before open, which signs in and loads the queue. After an
// action they wait with idle before starting the next, because the screen refuses a second action
// while one is running.
class TopupRequestsScreenTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == TopupRequestsScreen::routeName ? TopupRequestsScreen::create(arguments) : new QWidget;
        });
        // The account request fails on purpose and carries no user, so the permissions given to
        // signIn are the ones the screen goes by.
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"message", "later"}}, 503));
    }

    // The account decides what the screen offers, so it is signed in before the route is pushed.
    // Returns once the first load is over.
    TopupRequestsScreen* open(const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(TopupRequestsScreen::routeName);
        TopupRequestsScreen* screen = top<TopupRequestsScreen>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(idle(screen));
        return screen;
    }

    // Waits for the three kinds of work the screen reports: loading, refreshing and an action on a
    // request. The result is taken before the queued events run, so it tells whether the wait
    // succeeded in time.
    static bool idle(TopupRequestsScreen* screen)
    {
        const bool done = waitUntil([screen] { return !screen->isLoading() && !screen->isRefreshing() && !screen->busyRequest(); });
        drainEvents();
        return done;
    }

    // Matches the full path, which includes the request's id and the action, so each action can be
    // counted on its own.
    QList<test::FakeRequest> sent(const QString& path) const { return server->requestsTo("POST", path); }
};

// The right to finance top-ups does not include the right to review them. Showing the card is not
// enough: the queue must not be requested at all.
TEST_F(TopupRequestsScreenTest, AFinanceAccountWithoutReviewSeesTheAccessCardAndAsksNothing)
{
    TopupRequestsScreen* screen = open(Json{{"id", 5}, {"permissions", {{"canFinanceTopup", true}}}});
    EXPECT_FALSE(screen->canReview());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("accessUnavailableCard")));
    EXPECT_TRUE(server->requestsTo("GET", "/admin/topup-requests").isEmpty());
}

// Approve, reject, follow-up, settle and delete run in turn on one screen. Each step depends on
// the one before having finished.
TEST_F(TopupRequestsScreenTest, TheFiveActionsPostWhatTheySayOneAtATime)
{
    approveConfirmations();
    // One request for each status. t1 carries a profit rate for the settlement, and t2 starts out
    // received and checked so that the follow-up has something to change.
    server->on("GET", "/admin/topup-requests",
               FakeResponse::json(Json{{"requests", Json::array({topup("t1", "pending", {{"profitRate", 1.5}}),
                                                                 topup("t2", "approved", {{"deliveryStatus", "received"}, {"followUpChecked", true}}),
                                                                 topup("t3", "rejected")})},
                                       {"pagination", {{"currentPage", 1}, {"lastPage", 1}, {"total", 3}}}}));
    // The actions are answered with an empty object, so the changes checked later in the list
    // can't have come from the reply; the screen makes them itself.
    server->onPrefix("POST", "/admin/topup-requests/", FakeResponse::json(Json::object()));
    server->onPrefix("DELETE", "/admin/topup-requests/", FakeResponse::json(Json::object()));
    TopupRequestsScreen* screen = open(kAdmin);
    EXPECT_TRUE(screen->isAdministrator()) << "the role in any letter case";
    // Without a filter the query has no status parameters at all, not empty ones.
    ASSERT_EQ(server->requestsTo("GET", "/admin/topup-requests")[0].rawQuery, "page=1&perPage=8");
    // Delete is offered on what was not approved.
    const QList<QWidget*> tiles = screen->findChildren<QWidget*>(QStringLiteral("requestTile"));
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_TRUE(tiles[0]->findChild<QWidget*>(QStringLiteral("deleteButton")));
    EXPECT_FALSE(tiles[1]->findChild<QWidget*>(QStringLiteral("deleteButton")));
    EXPECT_TRUE(tiles[2]->findChild<QWidget*>(QStringLiteral("deleteButton")));

    // Approve: the image is required, then confirmed; another action meanwhile does nothing.
    ErrorHooks::detach(screen->approve(QStringLiteral("t1")));
    ReviewDecisionPage* page = waitForTop<ReviewDecisionPage>();
    ASSERT_TRUE(page);
    // Started while the approval of t1 is still open. It must return without posting, and it is
    // not kept for later either, as the list of what was sent stays empty.
    await(screen->updateFollowUp(QStringLiteral("t3"), true, QStringLiteral("received")));
    EXPECT_TRUE(sent(QStringLiteral("/admin/topup-requests/t3/follow-up")).isEmpty()) << "one action at a time";
    // The first submit has no image: it sets the error and leaves the page open, so the same page
    // can be submitted again below.
    page->submit();
    EXPECT_EQ(page->errorText(), QStringLiteral("A proof image is required before approving the top-up request."));
    // The bytes 01 02 are AQI= in base64. The name ends in webp while the body is expected to say
    // image/png, so the type is not taken from the file name.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("scan.webp"), QByteArray("\x01\x02"), QString()};
    await(page->pickImage());
    page->submit();
    ASSERT_TRUE(waitUntil([this] { return !sent(QStringLiteral("/admin/topup-requests/t1/approve")).isEmpty(); }));
    EXPECT_EQ(sent(QStringLiteral("/admin/topup-requests/t1/approve"))[0].json(),
              (Json{{"approvalImageBase64", "data:image/png;base64,AQI="}, {"localAuthMethod", "biometric"}}));
    // Reject would be ignored if the approval were still running.
    ASSERT_TRUE(idle(screen));

    // Reject: a reason of blanks is refused; the reason goes without a confirmation.
    ErrorHooks::detach(screen->reject(QStringLiteral("t1")));
    // The pointer is reused for the new page; the one from the approval must not be touched after
    // this.
    page = waitForTop<ReviewDecisionPage>();
    ASSERT_TRUE(page);
    page->noteField()->setPlainText(QStringLiteral("  "));
    page->submit();
    EXPECT_EQ(page->errorText(), QStringLiteral("Write a short note for the user"));
    page->noteField()->setPlainText(QStringLiteral(" no transfer arrived "));
    page->submit();
    ASSERT_TRUE(waitUntil([this] { return !sent(QStringLiteral("/admin/topup-requests/t1/reject")).isEmpty(); }));
    // The note is trimmed before it is sent, and unlike an approval the body has no
    // localAuthMethod.
    EXPECT_EQ(sent(QStringLiteral("/admin/topup-requests/t1/reject"))[0].json(), (Json{{"notes", "no transfer arrived"}}));
    ASSERT_TRUE(idle(screen));

    // Follow-up and settlement change the request in place.
    await(screen->updateFollowUp(QStringLiteral("t2"), false, QStringLiteral("received")));
    EXPECT_EQ(sent(QStringLiteral("/admin/topup-requests/t2/follow-up"))[0].json(),
              (Json{{"deliveryStatus", "received"}, {"checked", false}}));
    // The server's list still says true for t2, so a false here shows that the screen changed its
    // own copy.
    EXPECT_EQ(screen->requests()[1]["followUpChecked"], false);
    await(screen->settleAccounting(QStringLiteral("t1")));
    // t1 has no delivery status or check mark, so they go out as "unknown" and false. The profit
    // is 1.5 percent of 200, which is 3.0.
    EXPECT_EQ(sent(QStringLiteral("/admin/topup-requests/t1/follow-up"))[0].json(),
              (Json{{"deliveryStatus", "unknown"}, {"checked", false}, {"accountingStatus", "settled"}, {"profitRate", 1.5},
                    {"profitAmount", 3.0}}));
    EXPECT_EQ(screen->requests()[0]["accountingStatus"], "settled");

    // Delete asks first; "cancel" sends nothing; an approved request is never deleted.
    await(screen->deleteRequest(QStringLiteral("t2")));
    EXPECT_TRUE(server->requestsTo("DELETE", "/admin/topup-requests/t2").isEmpty());
    when(QStringLiteral("deleteTopupDialog"), [](QDialog* dialog) { click(dialog, "cancelButton"); });
    await(screen->deleteRequest(QStringLiteral("t3")));
    EXPECT_TRUE(server->requestsTo("DELETE", "/admin/topup-requests/t3").isEmpty());
    when(QStringLiteral("deleteTopupDialog"), [](QDialog* dialog) { click(dialog, "confirmButton"); });
    await(screen->deleteRequest(QStringLiteral("t3")));
    // Two attempts were made on t3, and one request proves that the cancelled one sent nothing.
    EXPECT_EQ(server->requestsTo("DELETE", "/admin/topup-requests/t3").size(), 1);
    ASSERT_TRUE(idle(screen));

    test::setInterfaceLanguage(&window, QStringLiteral("ar"));
    screen->setFiltersShown(true);
    drainEvents();
    EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_topup_queue_ar"), QSize(1100, 860)).isEmpty());
    test::setInterfaceLanguage(&window, QStringLiteral("en"));
    drainEvents();
    EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_topup_queue_en"), QSize(1100, 860)).isEmpty());
}

// The status row and the accounting row are combined in one query, so a tap must change its own
// part and carry the other along.
TEST_F(TopupRequestsScreenTest, EachChipOfBothFilterRowsAsksForItsOwnFilter)
{
    server->on("GET", "/admin/topup-requests", FakeResponse::json(Json{{"requests", Json::array({topup("t1", "pending")})}}));
    TopupRequestsScreen* screen = open(kAdmin);
    screen->setFiltersShown(true);
    // In this order each tap changes one of the two filters, the other one staying as it was.
    const struct {
        QString chip;
        const char* query;
    } taps[] = {
        {QStringLiteral("Rejected"), "page=1&perPage=8&status=rejected"},
        {QStringLiteral("غير مراجعة"), "page=1&perPage=8&status=rejected&accountingStatus=unreviewed"},
        {QStringLiteral("Pending"), "page=1&perPage=8&status=pending&accountingStatus=unreviewed"},
        {QStringLiteral("تمت المحاسبة"), "page=1&perPage=8&status=pending&accountingStatus=settled"},
        {QStringLiteral("Approved"), "page=1&perPage=8&status=approved&accountingStatus=settled"},
        {QStringLiteral("كل المحاسبة"), "page=1&perPage=8&status=approved"},
        {QStringLiteral("All"), "page=1&perPage=8"},
    };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.chip.toStdString());
        WalletChoiceChip* chip = nullptr;
        // Looked up again for each tap, so no pointer has to survive the reload that a tap causes.
        // The search covers both rows, which works because no caption appears in both.
        for (WalletChoiceChip* candidate : screen->findChildren<WalletChoiceChip*>())
            if (candidate->text() == tap.chip)
                chip = candidate;
        ASSERT_TRUE(chip);
        // Leaves the request of this tap as the first one recorded, which is the one compared
        // below.
        server->clear();
        chip->click();
        // The request is waited for before idle: right after the click the screen may not have
        // started yet, and idle alone could return too early.
        ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("GET", "/admin/topup-requests").isEmpty(); }));
        ASSERT_TRUE(idle(screen));
        EXPECT_EQ(server->requestsTo("GET", "/admin/topup-requests")[0].rawQuery, tap.query);
    }
}

// Compares the whole file byte for byte, so a change in quoting, number format or line endings is
// caught too.
TEST_F(TopupRequestsScreenTest, ExportsTheDaysReportByteForByte)
{
    // The file name contains the date, so the clock is fixed. Noon UTC falls on 10 April in zones
    // from twelve hours behind to just under twelve hours ahead.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 4 / 10) + std::chrono::hours(12)));
    server->on("GET", "/admin/topup-requests", FakeResponse::json(Json{{"requests", Json::array()}}));
    // The first row has quotes inside a name and the second lacks most of its fields, which covers
    // escaping and empty cells.
    server->on("GET", "/admin/topup-requests/report",
               FakeResponse::json(Json{{"rows", Json::array({Json{{"period", "2026-04-10"}, {"employeeName", "Sami \"the clerk\""},
                                                                  {"transfers", 3}, {"totalAmount", 150.5}, {"totalProfit", 2.0},
                                                                  {"unreviewed", 1}, {"settled", 2}},
                                                             Json{{"employeeName", "Lina"}, {"transfers", 0}}})}}));
    TopupRequestsScreen* screen = open(kAdmin);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("emptyRequests")));
    await(screen->exportTransferReport());
    const QList<test::FakeRequest> asked = server->requestsTo("GET", "/admin/topup-requests/report");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].rawQuery, "period=day");
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    // The name is passed without its extension, which goes to the saver separately.
    EXPECT_EQ(fakes.fileSaver->saves[0].name, QStringLiteral("pelvera_transfer_report_2026-04-10"));
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, QStringLiteral("csv"));
    // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs
    // recognize the encoding of the Arabic headings. Headings are bare, while values are quoted
    // with inner quotes doubled. A missing value becomes an empty quoted cell, but a real 0 is
    // written as 0, and 2.0 keeps its decimal.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF")
        + QStringLiteral("الفترة,الموظف,عدد التحويلات,إجمالي القيم,إجمالي الأرباح,غير مراجعة,تمت المحاسبة\n").toUtf8()
        + "\"2026-04-10\",\"Sami \"\"the clerk\"\"\",\"3\",\"150.5\",\"2.0\",\"1\",\"2\"\n"
          "\"\",\"Lina\",\"0\",\"\",\"\",\"\",\"\"\n";
    EXPECT_EQ(fakes.fileSaver->saves[0].bytes, expected);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم التصدير"));
    // A reply without rows still gives a file with the byte order mark and the headings.
    EXPECT_EQ(topupReportCsv(Json::object()),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("الفترة,الموظف,عدد التحويلات,إجمالي القيم,إجمالي الأرباح,غير مراجعة,تمت المحاسبة\n").toUtf8());

    // The report dialog: no totals give five zero figures.
    server->on("GET", "/admin/topup-requests/report", FakeResponse::json(Json::object()));
    QStringList figures;
    // Runs while showTransferReport is awaited, so figures is filled before it is compared. The
    // invisible direction marks around the numbers are stripped, or the plain zeros would not
    // match.
    when(QStringLiteral("transferReportDialog"), [&figures](QDialog* dialog) {
        for (QLabel* value : dialog->findChildren<QLabel*>(QStringLiteral("metricValue")))
            figures << stripIsolates(value->text());
        dialog->reject();
    });
    await(screen->showTransferReport());
    EXPECT_EQ(figures.join(QLatin1Char(' ')), QStringLiteral("0 0 0 0 0"));
}

// The export ends in one of three ways, and the success message belongs to just one of them.
TEST_F(TopupRequestsScreenTest, OnlyASavedReportIsReportedAsExported)
{
    using Status = platform::FileSaveResult::Status;
    server->on("GET", "/admin/topup-requests", FakeResponse::json(Json{{"requests", Json::array()}}));
    server->on("GET", "/admin/topup-requests/report", FakeResponse::json(Json{{"rows", Json::array()}}));
    TopupRequestsScreen* screen = open(kAdmin);
    // An empty shown means that no dialog may appear. The first member of SeenDialog is left empty
    // because title and message are all that is compared.
    const struct {
        Status answer;
        std::optional<test::SeenDialog> shown;
    } cases[] = {
        {Status::Saved, test::SeenDialog{{}, QStringLiteral("تم التصدير"), QStringLiteral("تم حفظ تقرير التحويلات بصيغة CSV.")}},
        {Status::Failed, test::SeenDialog{{}, QStringLiteral("تعذر التصدير"), QStringLiteral("disk full")}},
        {Status::Cancelled, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Cleared in each round, so the count of one below refers to this export and not to the
        // one before.
        dialogs.clear();
        fakes.fileSaver->answer = c.answer;
        await(screen->exportTransferReport());
        if (!c.shown) {
            EXPECT_TRUE(dialogs.isEmpty()) << "a cancelled save says nothing";
            // Skips the checks below, which read c.shown and the first dialog; neither exists in
            // this case.
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].title, c.shown->title);
        EXPECT_EQ(dialogs[0].message, c.shown->message);
    }
}

} // namespace
} // namespace pelvora
