// The notification centre driven offscreen over the fake service: the item records it reads, the
// page correction, reading on opening, marking all read, filters, the stream, superseded loads and
// a failed load with its copyable details and its report.
#include "app/admin/components/admin_pagination_footer.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/notifications/notification_list.h"
#include "app/notifications/notification_widgets.h"
#include "app/notifications/notifications_screen.h"
#include "app/services/error_hooks.h"

#include "signin/screen_fixture.h"

#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// A completed financial top-up. The sheet of such an item has a button that leads to the
// transactions page, which the opening test relies on, so a change of type, category or data here
// can break that test.
Json notification(int id, bool read = false)
{
    return {{"id", id}, {"type", "topup"}, {"category", "financial"}, {"title", "Top-up " + std::to_string(id)},
            {"body", "Your balance was topped up"}, {"isRead", read}, {"createdAt", "2026-12-18 10:00"},
            {"data", {{"amount", 50}, {"status", "completed"}}}};
}

// The current and last page are set independently and the list is not checked against them, so a
// test can answer with a page beyond the last one or with a last page of 0.
Json page(Json list, int current, int last, int unread = 0)
{
    return {{"notifications", std::move(list)}, {"summary", {{"unreadCount", unread}}},
            {"pagination", {{"currentPage", current}, {"lastPage", last}}}};
}

TEST(NotificationList, ItemsAndTexts)
{
    // Each field is broken in its own way. A null type and a missing category become "general",
    // the "App:" line is removed from the title, and the trace in the body is replaced by a note
    // that it is in the server logs. The number 12 becomes text, and `isRead` counts only as a
    // real boolean, so the text "true" means unread.
    const Json element{{"id", 7},
                       {"type", nullptr},
                       {"title", "App: Pelvora\r\n  Payment received  \n\n"},
                       {"body", "Crash in scan\n  الأثر البرمجي: #0 main\n#1 run"},
                       {"data", "not a map"},
                       {"source_type", "snake is ignored"},
                       {"traceId", 12},
                       {"isRead", "true"}};
    const Json expected{{"id", "7"},     {"type", "general"},   {"category", "general"},
                        {"title", "Payment received"},
                        {"body", "Crash in scan\nالأثر البرمجي: متوفر في سجلات الخادم"},
                        {"data", Json::object()}, {"traceId", "12"}, {"isRead", false}, {"createdAt", ""}};
    // Whole objects are compared, so a key too many fails as well: the snake-case source type must
    // not appear in the result under any name.
    EXPECT_EQ(NotificationList::normalizeNotificationItem(element), expected);

    // With no text before the marker, the replacement line is all that remains.
    const Json onlyTrace = "الأثر البرمجي: #0";
    EXPECT_EQ(NotificationList::hideStackTraceFromNotificationBody(&onlyTrace), QStringLiteral("الأثر البرمجي: متوفر في سجلات الخادم"));
    const Json list = Json::array({1, "x", Json{{"id", 1}}, nullptr});
    EXPECT_EQ(NotificationList::normalizeNotifications(&list).size(), 1) << "elements that are not objects are skipped";

    struct PageRow {
        Json answer;
        int current;
        int last;
        int unread;
    };
    // Missing, null or unusable parts give page 1 of 1 with nothing unread. Fractions are cut off,
    // not rounded: 4.7 becomes 4 and 3.9 becomes 3. The current page is then limited to the last
    // one, so 9 becomes 4. A last page of 0 is kept as 0, but the current page does not go below
    // 1.
    const QList<PageRow> pages{
        {{{"notifications", "none"}}, 1, 1, 0},
        {{{"pagination", {{"currentPage", 9}, {"lastPage", 4.7}}}, {"summary", {{"unreadCount", 3.9}}}}, 4, 4, 3},
        {{{"pagination", {{"currentPage", 2}, {"lastPage", 0}}}}, 1, 0, 0},
        {{{"pagination", nullptr}, {"summary", nullptr}}, 1, 1, 0},
    };
    for (const PageRow& row : pages) {
        const NotificationPage read = NotificationList::readPage(row.answer);
        EXPECT_EQ(read.currentPage, row.current) << row.answer.dump();
        EXPECT_EQ(read.lastPage, row.last) << row.answer.dump();
        EXPECT_EQ(read.unreadCount, row.unread) << row.answer.dump();
    }
    // Absent and null parts are tolerated, but a part of the wrong type throws, even a number sent
    // as text. The failed-load test uses this to cause its error.
    for (const Json& broken : {Json{{"summary", Json::array()}}, Json{{"pagination", {{"lastPage", "2"}}}},
                               Json{{"summary", {{"unreadCount", "1"}}}}})
        EXPECT_THROW(NotificationList::readPage(broken), std::exception) << broken.dump();
}

// Signs a user in, answers the marking requests with success and offers helpers to open the
// screen, wait for its loads and read back the list queries. The answer for the list itself is
// left to each test, which must register it before opening the screen.
class NotificationsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        // The route table is assigned before the base set-up runs. It knows the notification
        // centre alone and gives no widget for another name.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == NotificationsScreen::routeName ? NotificationsScreen::create(arguments) : nullptr;
        };
        ScreenTest::SetUp();
        signIn(Json{{"id", 7}, {"username", "sam"}, {"permissions", {{"canViewBalance", true}}}});
        server->on("POST", "/notifications/read-all", FakeResponse::json(Json::object()));
        // Covers the paths that contain an id, such as `/notifications/4/read`.
        server->onPrefix("POST", "/notifications/", FakeResponse::json(Json::object()));
    }
    // Returns once the first load has ended, or null if another page is showing. It cannot be used
    // while a test holds the first answer back, because the wait would not be met.
    NotificationsScreen* openCentre()
    {
        open(NotificationsScreen::routeName);
        auto* screen = qobject_cast<NotificationsScreen*>(navigator->currentPage());
        if (screen)
            settle(screen);
        return screen;
    }
    // Checks both flags because a quiet load reports itself as refreshing and not as loading. If
    // no load has begun yet, the condition already holds, so a test that starts a quiet load
    // itself may first have to wait for it to begin.
    void settle(NotificationsScreen* screen)
    {
        waitUntil([screen] { return !screen->isLoading() && !screen->isRefreshing(); });
    }
    // Lists the queries in the order the requests were recorded. Marking requests are left out,
    // being POSTs to other paths.
    QList<QByteArray> queries() const
    {
        QList<QByteArray> sent;
        for (const test::FakeRequest& request : server->requestsTo("GET", "/notifications"))
            sent.append(request.rawQuery);
        return sent;
    }
    // For example, `query("all", 3)` gives `filter=all&page=3&perPage=20&sync=false`. It is
    // compared with the raw query, so the order of the parameters matters too.
    static QByteArray query(const char* filter, int page)
    {
        return QByteArray("filter=") + filter + "&page=" + QByteArray::number(page) + "&perPage=20&sync=false";
    }
};

TEST_F(NotificationsScreenTest, APageThatNoLongerExistsIsReplacedByTheLastOne)
{
    Json list = Json::array();
    // Only the third item is read, which agrees with the unread count of 2 in the answers.
    for (int i = 1; i <= 3; ++i)
        list.push_back(notification(i, i == 3));
    // One answer for each load, in order: the opening shows page 1 of 5, the request for page 5
    // learns that only 3 pages are left, and the correcting request gets page 3.
    server->on("GET", "/notifications",
               QList<FakeResponse>{FakeResponse::json(page(list, 1, 5, 2)), FakeResponse::json(page(list, 5, 3, 2)),
                                   FakeResponse::json(page(list, 3, 3, 2))});
    NotificationsScreen* screen = openCentre();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->items().size(), 3);
    auto* pager = navigator->currentPage()->findChild<AdminPaginationFooter*>();
    ASSERT_TRUE(pager && pager->nextButton());
    test::saveScreenshot(window.get(), QStringLiteral("notifications_ar"));

    screen->choosePage(5);
    settle(screen);
    // The third query is the correction, sent by the screen without a further call from the test.
    EXPECT_EQ(queries(), (QList<QByteArray>{query("all", 1), query("all", 5), query("all", 3)}));
    EXPECT_EQ(screen->page(), 3);
    EXPECT_EQ(screen->lastPage(), 3);

    // A last page of 0 gives page 1, no second load and no pager.
    server->clear();
    server->on("GET", "/notifications", FakeResponse::json(page(list, 4, 0)));
    screen->choosePage(2);
    settle(screen);
    EXPECT_EQ(queries(), QList<QByteArray>{query("all", 2)});
    EXPECT_EQ(screen->page(), 1);
    pager = navigator->currentPage()->findChild<AdminPaginationFooter*>();
    EXPECT_TRUE(pager && !pager->nextButton() && !pager->previousButton()) << "no pager for a single page";
}

TEST_F(NotificationsScreenTest, OpeningMarksReadFirstAndOnlyWhenThereIsSomethingToMark)
{
    // Three cases: unread with an id, already read, and unread without an id. Only the first can
    // be marked on the server.
    Json unreadItem = notification(4);
    Json withoutId = notification(5);
    withoutId.erase("id");
    server->on("GET", "/notifications",
               FakeResponse::json(page(Json::array({unreadItem, notification(6, true), withoutId}), 1, 1, 2)));
    NotificationsScreen* screen = openCentre();
    ASSERT_EQ(screen->items().size(), 3);
    int events = 0;
    const platform::Subscription counting = RealtimeNotificationService::notificationsStream().listen([&](const Json&) { ++events; });

    for (int index : {1, 2}) {
        server->clear();
        // The call is detached and not waited for, because the test itself has to close the sheet
        // that it opens. Progress is followed through `detailsSheet()` instead.
        ErrorHooks::detach(screen->openNotification(screen->items()[index]));
        waitUntil([&] { return screen->detailsSheet() != nullptr; });
        EXPECT_TRUE(server->requests().isEmpty()) << "no request for a read item or one without id";
        screen->detailsSheet()->reject();
        // The old sheet must be gone before the next round, or that round's wait would be met at
        // once by the sheet of the previous item.
        waitUntil([&] { return screen->detailsSheet() == nullptr; });
    }

    server->clear();
    auto* row = navigator->currentPage()->findChild<NotificationCard*>(QStringLiteral("unreadNotification"));
    ASSERT_TRUE(row);
    click(row);
    waitUntil([&] { return screen->detailsSheet() != nullptr; });
    const QList<test::FakeRequest> sent = server->requests();
    // Only the first two requests are fixed. More may follow, since an event on the stream makes
    // the screen load again.
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent[0].method + " " + sent[0].path.toUtf8(), QByteArray("POST /notifications/4/read"));
    EXPECT_EQ(sent[1].path, QStringLiteral("/notifications")) << "the silent reload before the sheet opens";
    // Marking as read is announced on the stream, so other listeners learn of it. The number of
    // events is left open.
    EXPECT_GE(events, 1);
    test::saveScreenshot(window.get(), QStringLiteral("notification_details_ar"));

    // The sheet's way on closes it and opens where the notification leads.
    PelveraButton* onwards = screen->detailsSheet()->openButton();
    ASSERT_TRUE(onwards);
    EXPECT_EQ(onwards->label(), test::arText(QStringLiteral("screens_notifications_screen.059")));
    click(onwards);
    EXPECT_TRUE(waitForRoute(QStringLiteral("/transactions")));
    waitUntil([&] { return screen->detailsSheet() == nullptr; });
}

TEST_F(NotificationsScreenTest, MarkAllReadFiltersAndTheStream)
{
    server->on("GET", "/notifications", FakeResponse::json(page(Json::array({notification(1, true)}), 1, 1, 0)));
    NotificationsScreen* screen = openCentre();
    auto* markAll = find<QToolButton>(QStringLiteral("markAllReadButton"));
    ASSERT_TRUE(markAll);
    // No bell here (it would lead to this page), but the shell's quick logout beside the tools.
    EXPECT_TRUE(screen->scaffold()->appBar()->findChild<QWidget*>(QStringLiteral("quickLogoutAction")));
    EXPECT_FALSE(markAll->isEnabled()) << "nothing unread";
    ErrorHooks::detach(screen->openNotificationTools());
    waitUntil([&] { return screen->toolsSheet() != nullptr; });
    auto* sheetMarkAll = window->findChild<PelveraButton*>(QStringLiteral("sheetMarkAllRead"));
    ASSERT_TRUE(sheetMarkAll);
    EXPECT_FALSE(sheetMarkAll->isEnabled());
    test::saveScreenshot(window.get(), QStringLiteral("notification_tools_ar"));

    // The new answer is registered before the filter is chosen, so the load that the filter starts
    // brings an unread item and enables the button.
    server->on("GET", "/notifications", FakeResponse::json(page(Json::array({notification(2)}), 1, 1, 1)));
    // Clearing forgets the recorded requests but keeps the registered answers, so the query list
    // below starts empty while the server still replies.
    server->clear();
    auto* chip = window->findChild<QToolButton*>(QStringLiteral("filterChip:admin"));
    ASSERT_TRUE(chip);
    click(chip);
    // Choosing a filter also closes the tools sheet, so both effects are awaited before the load
    // is.
    waitUntil([&] { return screen->toolsSheet() == nullptr && screen->filter() == QLatin1String("admin"); });
    settle(screen);
    EXPECT_EQ(queries(), QList<QByteArray>{query("admin", 1)});
    EXPECT_TRUE(markAll->isEnabled());

    server->clear();
    click(markAll);
    waitUntil([&] { return queries().size() >= 1; });
    settle(screen);
    // The marking request has to come before the reload, otherwise the list could come back with
    // the old read states.
    EXPECT_EQ(server->requests().first().path, QStringLiteral("/notifications/read-all"));

    // Every stream event reloads quietly, whatever it carries.
    server->clear();
    RealtimeNotificationService::notifyNotificationsUpdated({{"type", "anything"}});
    waitUntil([&] { return queries().size() == 1; });
    settle(screen);

    // Replaces the success answer from the set-up. The message in it belongs to the refusal that
    // the dialog reports.
    server->on("POST", "/notifications/read-all", FakeResponse::json({{"message", "Not allowed"}}, 422));
    server->clear();
    ErrorHooks::detach(screen->markAllAsRead());
    expectDialogs(2); // the tools sheet was the first
    EXPECT_EQ(dialogs.last().title, test::arText(QStringLiteral("screens_login_screen.002")));
    // Gives a reload that was wrongly started the chance to show up. Without this, the empty query
    // list would prove little.
    drainEvents();
    EXPECT_TRUE(queries().isEmpty()) << "nothing reloads after a failure";
}

TEST_F(NotificationsScreenTest, OnlyTheLatestLoadCounts)
{
    // Keeps the answer to the first load back until `deliver` is called, so that the older load
    // finishes after the newer one.
    test::HeldAnswer held(FakeResponse::json(page(Json::array({notification(1)}), 1, 1, 1)));
    server->on("GET", "/notifications", held.handler());
    // Opened directly, because `openCentre` would wait for a load that cannot end while its answer
    // is held.
    open(NotificationsScreen::routeName);
    auto* screen = qobject_cast<NotificationsScreen*>(navigator->currentPage());
    // The first request must have reached the held handler before the answer is replaced, or it
    // would be served the new list.
    waitUntil([&] { return held.arrived(); });
    server->on("GET", "/notifications", FakeResponse::json(page(Json::array({notification(2), notification(3)}), 1, 1, 2)));
    ErrorHooks::detach(screen->loadNotifications(true));
    waitUntil([&] { return screen->items().size() == 2; });
    // The late answer carries one item and one unread. If it were applied, both counts below would
    // fall from 2 to 1.
    deliver(held, QStringLiteral("/notifications"));
    EXPECT_EQ(screen->items().size(), 2) << "the older answer is dropped";
    EXPECT_EQ(screen->unreadCount(), 2);
}

TEST_F(NotificationsScreenTest, AFailedLoadIsReportedWithCopyableDetails)
{
    // The server does answer, but `pagination` is a text, so reading the page throws. The error
    // therefore comes from the content and not from the connection.
    server->on("GET", "/notifications", FakeResponse::json({{"pagination", "broken"}}));
    NotificationsScreen* screen = openCentre();
    ASSERT_TRUE(screen->loadError());
    // The page that shows the error is drawn a turn after the load ended.
    ASSERT_TRUE(test::waitUntil([&] { return find(QStringLiteral("notificationsLoadError")) && find(QStringLiteral("errorRefresh")); }));
    auto* copy = find<PelveraButton>(QStringLiteral("copyLoadFailure"));
    ASSERT_TRUE(copy);
    click(copy);
    const QString copied = fakes.clipboard->text().value_or(QString());
    // The check stops after "error: ", so the wording of the exception is left open while the
    // context lines before it are fixed.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("screen: NotificationsScreen\naction: load_notifications\nfilter: all\npage: 1\n"
                                                 "perPage: 20\nerrorType: std::runtime_error\nerror: ")))
        << copied.toStdString();
    // Seven lines are covered by the check above, and three more follow them.
    EXPECT_EQ(copied.split(QLatin1Char('\n')).size(), 10);
    // The crash report goes out without any action by the user and may arrive later than the error
    // page, so it is awaited.
    waitUntil([&] { return !server->requestsTo("POST", "/app/report-crash").isEmpty(); });
    const QByteArray report = server->requestsTo("POST", "/app/report-crash").first().body;
    EXPECT_TRUE(report.contains("notifications_load_failed")) << report.toStdString();
    EXPECT_TRUE(report.contains("Notifications load failed"));
    test::saveScreenshot(window.get(), QStringLiteral("notifications_error_ar"));

    // A failed quiet load with items on screen keeps them and shows nothing.
    server->on("GET", "/notifications", FakeResponse::json(page(Json::array({notification(1)}), 1, 1)));
    // Choosing the page already shown loads it again, which is how the screen recovers from the
    // error here.
    screen->choosePage(1);
    settle(screen);
    ASSERT_EQ(screen->items().size(), 1);
    server->on("GET", "/notifications", FakeResponse::json({{"error", "down"}}, 500));
    ErrorHooks::detach(screen->loadNotifications(true));
    // Waits for the quiet load to begin. Otherwise `settle` could return before it starts, and the
    // checks below would see the state from before the failure.
    waitUntil([&] { return screen->isRefreshing(); });
    settle(screen);
    EXPECT_EQ(screen->items().size(), 1);
    // The error is recorded although the page does not show it: with items present, the error view
    // stays away and no dialog opens.
    EXPECT_TRUE(screen->loadError());
    // Looked at once the page after the failure is drawn: the refresh spinner it hid, the item kept.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* spinner = find(QStringLiteral("refreshSpinner"));
        return spinner && !spinner->isVisible() && find<NotificationCard>(QString());
    }));
    EXPECT_FALSE(find(QStringLiteral("notificationsLoadError")));
    EXPECT_TRUE(dialogs.isEmpty());
}

class NotificationsScreenEnglishTest : public NotificationsScreenTest {
protected:
    void SetUp() override
    {
        // The language is chosen before the inherited set-up, which signs in and prepares the
        // window.
        language = QStringLiteral("en");
        NotificationsScreenTest::SetUp();
    }
};

TEST_F(NotificationsScreenEnglishTest, ShowsRowsAndTheirSheet)
{
    Json error = notification(9);
    error["type"] = "admin_client_crash";
    error["title"] = "Scanner crashed";
    error["traceId"] = "trace-1";
    // Replaces the whole `data` object, so the amount and status from the helper are gone. The
    // stack trace gives the sheet something to copy.
    error["data"] = {{"stackTrace", "#0 main\n#1 run"}, {"actorUsername", "sam"}, {"priority", "urgent"}};
    server->on("GET", "/notifications", FakeResponse::json(page(Json::array({notification(1), notification(2, true), error}), 1, 2, 2)));
    NotificationsScreen* screen = openCentre();
    test::saveScreenshot(window.get(), QStringLiteral("notifications_en"));
    ErrorHooks::detach(screen->openNotification(screen->items()[2]));
    waitUntil([&] { return screen->detailsSheet() != nullptr; });
    NotificationDetailsSheet* sheet = screen->detailsSheet();
    EXPECT_TRUE(sheet->copyButton());
    EXPECT_FALSE(sheet->openButton()) << "an error notification leads nowhere";
    drainEvents();
    test::saveScreenshot(window.get(), QStringLiteral("notification_error_sheet_en"));
    click(sheet->copyButton());
    // The copied report begins with its Arabic label even though the interface is in English.
    EXPECT_TRUE(fakes.clipboard->text().value_or(QString()).startsWith(QStringLiteral("عنوان الإشعار: Scanner crashed")));

    // Dragged by its top, the sheet stays between 42 % and 94 % of the window's height.
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.78);
    const int opened = sheet->height();
    // A negative distance drags upwards and makes the sheet taller. The two far larger drags below
    // go well past the limits, so the share must stop at exactly 0.94 and then at 0.42.
    sheet->dragBy(-76);
    EXPECT_GT(sheet->height(), opened);
    sheet->dragBy(-10000);
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.94);
    sheet->dragBy(10000);
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.42);
    sheet->reject();
}

} // namespace
} // namespace pelvora
