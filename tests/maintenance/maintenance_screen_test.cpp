/*
 * Drives the real maintenance screen and its dialogs against a fake service and fake platform
 * parts. A test sets the service's reply first, opens the screen, which loads the section, and
 * then works through widgets found by their object names. Changes made in dialogs are checked in
 * the queue and in the local copy, not on the service, whose sync answers 503 so that the work
 * stays queued. The dialogs are worked from a hook that runs while the test waits for the screen's
 * task, so the hook must be set before the dialog is opened.
 */
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/services/error_hooks.h"
#include "app/core/foundation_testing.h"
#include "app/core/dialogs.h"
#include "app/maintenance/maintenance_management_screen.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/keys.h"
#include "tests/support/long_list_checks.h"
#include "tests/support/refusing_preferences.h"
#include "tests/support/screenshot.h"
#include "tests/support/service_suite.h"
#include "tests/support/stored_data_outage.h"
#include "tests/support/wait.h"

#include "app/core/widgets/pelvera_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pelvora::test {
namespace {

using Screen = MaintenanceManagementScreen;
// The signed-in user has the number 7 as id, and the stored data is found under its text form.
const QString kUser = QStringLiteral("7");

// The orders differ by position. The first has no technician, an Arabic customer name and a total
// of 0; the second has an empty location; the totals grow by 150.5, so the third is 301. The
// summary has figures for today alone.
Json section(int orders = 3)
{
    Json list = Json::array();
    // The statuses repeat after five orders and include one the app has no label for and an empty
    // one.
    const char* statuses[] = {"received", "waiting_parts", "on_hold", "cancelled", ""};
    for (int i = 0; i < orders; ++i)
        list.push_back(Json{{"id", std::string("o").append(std::to_string(i))}, {"clientRef", std::string("c").append(std::to_string(i))},
                            {"orderNumber", "M-" + std::to_string(100 + i)}, {"deviceType", "iPhone 12"},
                            {"status", statuses[i % 5]}, {"customerName", i ? "Ali" : "سامي"}, {"customerPhone", "0599 123"},
                            {"brand", "Apple"}, {"model", "A2403"}, {"location", i == 1 ? "" : "رف 2"},
                            {"total", 150.5 * i}, {"assignedTo", i ? Json{{"id", "e1"}, {"name", "Huda"}} : Json()}});
    return Json{{"orders", list},
                {"permissions", {{"canViewStoreReports", true}, {"canViewStoreProfits", true}}},
                {"summary", {{"today", {{"count", 2}, {"revenue", 12.5}, {"cost", 3}, {"profit", 9.5}}}}},
                {"technicianPerformance", Json::array({Json{{"employee", {{"name", "Huda"}}}, {"completedCount", 1},
                                                            {"activeCount", 2}, {"revenue", 301}, {"profit", 40}}})}};
}

// Gathers the labels inside the widgets with this object name. The marks that isolate text of
// mixed direction are taken out, so the result can be compared with plain literals.
QStringList texts(QWidget* root, const QString& name)
{
    QStringList found;
    for (QWidget* widget : root->findChildren<QWidget*>(name))
        for (QLabel* label : widget->findChildren<QLabel*>())
            found.append(stripIsolates(label->text()));
    return found;
}

class MaintenanceScreenTest : public ServiceSuite {
protected:
    void SetUp() override
    {
        ServiceSuite::SetUp();
        // A successful fetch of the store beside a failing sync keeps queued operations where the
        // tests can inspect them.
        server->on("GET", "/store-management/snapshot", FakeResponse::json(Json{{"products", Json::array()}}));
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "down"}}, 503));
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(section()));
        signInAs(Json{{"id", 7}, {"username", "owner"}, {"fullName", "Rami"}});
    }
    void TearDown() override
    {
        // The screen goes first, while the services and fakes it uses are still in place.
        screen.reset();
        ServiceSuite::TearDown();
        // The locale service is one object for the whole process, so a test that chose English
        // would otherwise hand it on to the next one.
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QStringLiteral("ar"))));
    }

    void goOffline()
    {
        // Both the health check and the section fail. The state changes when the connectivity
        // service looks, so the check is run at once instead of waiting for it.
        server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(Json{{"message", "down"}}, 503));
        await(ConnectivityService::instance().checkNow());
        ASSERT_FALSE(ConnectivityService::instance().isOnline());
    }

    // Replaces the fixture's screen with a new one and waits for its loads to finish. The wait
    // uses EXPECT because a fatal check cannot be used in a function that returns a value; after a
    // timeout the test goes on and fails at its own checks.
    Screen* open(int loads = 1)
    {
        screen = std::make_unique<Screen>();
        screen->resize(900, 1100);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->completedLoads() >= loads; }));
        drainEvents();
        return screen.get();
    }
    QToolButton* chip() { return screen->findChild<QToolButton*>(QStringLiteral("pendingChip")); }
    size_t snapshotFetches() { return server->requestsTo("GET", "/maintenance-management/snapshot").size(); }

    // The fixture owns the screen, and resetting it destroys its widgets. Pointers from findChild
    // must not be used after that.
    std::unique_ptr<Screen> screen;
};

TEST_F(MaintenanceScreenTest, ShowsTheFetchedSectionAndCachesOnlyAnUnfilteredOne)
{
    // The store's fetch fails as well, so the step before the maintenance fetch ends in an error.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(Json{{"message", "down"}}, 503));
    open();
    EXPECT_FALSE(screen->isOffline());
    EXPECT_EQ(screen->snapshot()["orders"].size(), 3u);
    EXPECT_TRUE(screen->syncErrorText().has_value()) << "the queue's sync failed and the fetch still ran";
    EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"].size(), 3u);
    EXPECT_FALSE(chip()->isVisible());
    const QStringList cards = test::cardTexts(screen->orderList());
    EXPECT_TRUE(cards.contains(QStringLiteral("M-101 • iPhone 12")));
    // The second order has an empty location, the first has no technician, and 301.00 is 2 x 150.5
    // from the third. Its unknown status is shown as it is.
    EXPECT_TRUE(cards.contains(QStringLiteral("Apple A2403  •  المكان: -"))) << cards.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cards.contains(QStringLiteral("الفني: -")));
    EXPECT_TRUE(cards.contains(QStringLiteral("301.00 ش.ج")));
    EXPECT_TRUE(cards.contains(QStringLiteral("on_hold")));
    saveScreenshot(screen.get(), QStringLiteral("maintenance_orders_ar"));

    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(section(1)));
    // Setting the filter starts a new load, which gets one order where the local copy has three.
    screen->setStatusFilter(QStringLiteral("received"));
    ASSERT_TRUE(waitUntil([&] { return screen->snapshot()["orders"].size() == 1; }));
    // The new section can be visible before the load is finished. Waiting for the second completed
    // load makes sure that a write to the local copy would have happened before the check below.
    ASSERT_TRUE(waitUntil([&] { return !screen->snapshot().empty() && screen->completedLoads() >= 2; }));
    EXPECT_EQ(server->requestsTo("GET", "/maintenance-management/snapshot").back().queryValue(QStringLiteral("status")), QStringLiteral("received"));
    EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"].size(), 3u) << "a filtered list is not cached";
}

// A reload that brings what the dashboard and the reports show keeps their views; one that changes
// it draws them again with the new figures.
TEST_F(MaintenanceScreenTest, TheDashboardAndTheReportsAreDrawnAgainOnlyWhenWhatTheyShowChanged)
{
    // Each reply differs from the base section in one place, which decides whether the dashboard,
    // the reports or neither has to be drawn again.
    Json renamed = section();
    renamed["orders"][0]["customerName"] = "Nour";
    Json profit = section();
    profit["technicianPerformance"][0]["profit"] = 77;
    Json later = section();
    // The copied order gets an id of its own, so the list has four different orders.
    later["orders"].push_back(later["orders"][0]);
    later["orders"][3]["id"] = "o9";
    const struct {
        const char* name;
        Json reply;
        bool dashboard;
        bool reports;
    } cases[] = {
        {"the same section", section(), false, false},
        {"a shown order renamed", renamed, true, false},
        {"a technician's profit", profit, false, true},
        {"an order added after the shown ones", later, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply of the case before is still set, so the base section has to be put back before
        // the new screen loads.
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(section()));
        open();
        // The pointers turn null when the view is destroyed. That is how a view drawn again is
        // told from one that was kept.
        const QPointer<QWidget> dashboard = screen->findChild<QWidget*>(QStringLiteral("dashboardView"));
        const QPointer<QWidget> reports = screen->findChild<QWidget*>(QStringLiteral("reportsView"));
        ASSERT_TRUE(dashboard && reports);
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(c.reply));
        const int done = screen->completedLoads();
        // Starts the reload without waiting for its task; the number of completed loads tells when
        // it is through.
        ErrorHooks::detach(screen->load());
        ASSERT_TRUE(waitUntil([&] { return screen->completedLoads() > done; }));
        // The old view may be deleted a little later by the event loop, so the events run before
        // the pointers are judged.
        drainEvents();
        EXPECT_EQ(!dashboard, c.dashboard);
        EXPECT_EQ(!reports, c.reports);
        QWidget* shown = screen->findChild<QWidget*>(QStringLiteral("dashboardView"));
        // The figures are checked too: a view that was kept must be the right one to keep, and a
        // new one must show the changed name or profit.
        EXPECT_EQ(texts(shown, QStringLiteral("orderCard")).contains(QStringLiteral("Nour")), c.reply == renamed);
        EXPECT_EQ(texts(screen->findChild<QWidget*>(QStringLiteral("reportsView")), QStringLiteral("technicianRow"))
                      .contains(QStringLiteral("77.00 ش.ج")),
                  c.reply == profit);
        screen.reset();
        drainEvents();
    }
}

TEST_F(MaintenanceScreenTest, TheExportSaysNothingAndAFailedSaveIsShownWithTheSaversText)
{
    using Status = platform::FileSaveResult::Status;
    // Saved and cancelled both end silently, and a failed save opens one alert with the text of
    // the saver.
    open();
    const struct {
        Status answer;
        bool fails;
    } cases[] = {{Status::Saved, false}, {Status::Cancelled, false}, {Status::Failed, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        fakes.fileSaver->answer = c.answer;
        QStringList shown;
        AlertHost::TestHook hook;
        // Notes the texts of the alert and closes it, since the export would otherwise wait for
        // the user.
        hook.dialogOpened = [&shown](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                shown.append(label->text());
            dialog->reject();
        };
        AlertHost::setTestHook(hook);
        QString failure;
        // An exception is turned into text, so an export that threw instead of telling the user
        // shows up in the check below.
        try {
            await(screen->exportCsv());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        AlertHost::clearTestHook();
        EXPECT_EQ(failure, QString()) << "told to the user, not thrown away";
        // filter keeps the labels that contain the message: one for the failed save and none for
        // the other two.
        EXPECT_EQ(shown.filter(fakes.fileSaver->failureMessage).size(), c.fails ? 1 : 0) << shown.join(u'|').toStdString();
        EXPECT_TRUE(fakes.fileSaver->saves.last().name.startsWith(QStringLiteral("maintenance_")));
    }
}

// The filters by hand: the search typed key by key and Enter load it; a status chip clicked with the
// mouse loads its status with the search kept, and the chips it draws again stay usable (the chip
// that was clicked is not deleted under its own click).
TEST_F(MaintenanceScreenTest, TheSearchTakesEnterAndAStatusChipTakesAClick)
{
    open();
    // The search field is hidden until the filters are opened, and keys typed into a hidden field
    // would go nowhere.
    QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("filterToggle")), Qt::LeftButton);
    drainEvents();
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(waitUntil([&] { return search->isVisible(); }));
    typeKeys(search, QStringLiteral("M-101"));
    EXPECT_EQ(search->text(), QStringLiteral("M-101"));
    pressKey(screen.get(), QKeyCombination(Qt::Key_Return));
    ASSERT_TRUE(waitUntil([&] { return screen->completedLoads() >= 2; }));
    // The last request has to carry the typed text, which shows that Enter started the load and
    // not the typing alone.
    EXPECT_EQ(server->requestsTo("GET", "/maintenance-management/snapshot").back().queryValue(QStringLiteral("search")), QStringLiteral("M-101"));

    // Two clicks in a row matter: the first load draws the chips again, and the second click lands
    // on one of the new ones.
    for (const char* status : {"received", "diagnosing"}) {
        const int loads = screen->completedLoads();
        QPushButton* shown = nullptr;
        // A chip that was replaced can still exist for a moment under the same name, so the
        // visible one is taken. The pointer is looked up anew for each status.
        ASSERT_TRUE(waitUntil([&] {
            for (QPushButton* chip : screen->findChildren<QPushButton*>(QStringLiteral("statusChip_") + QLatin1String(status)))
                if (chip->isVisible())
                    shown = chip;
            return shown != nullptr;
        })) << status;
        QTest::mouseClick(shown, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->completedLoads() > loads; })) << status;
        // The request must have both filters: choosing a status does not drop the search.
        const auto request = server->requestsTo("GET", "/maintenance-management/snapshot").back();
        EXPECT_EQ(request.queryValue(QStringLiteral("status")), QString::fromLatin1(status));
        EXPECT_EQ(request.queryValue(QStringLiteral("search")), QStringLiteral("M-101"));
    }
}

TEST_F(MaintenanceScreenTest, EnglishLabelsKeepArabicStatuses)
{
    await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QStringLiteral("en"))));
    Json twelve = section(12);
    // Replaces the rights as a whole, so the right to see profits is gone and the one for reports
    // stays.
    twelve["permissions"] = {{"canViewStoreReports", true}};
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(twelve));
    open();
    auto* tabs = screen->findChild<QTabWidget*>(QStringLiteral("maintenanceTabs"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Orders"));
    // The dashboard stops at 8 cards while the list has all 12 orders.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("dashboardView"))->findChildren<QWidget*>(QStringLiteral("orderCard")).size(), 8);
    EXPECT_EQ(screen->orderList()->shownCount(), 12);
    const QStringList cards = test::cardTexts(screen->orderList());
    // The status labels are Arabic in English as well, while tabs and currency follow the
    // language. The "-" stands for an empty status, and 150.50 is the total of the second order.
    EXPECT_TRUE(cards.contains(QStringLiteral("بانتظار قطع")));
    EXPECT_TRUE(cards.contains(QStringLiteral("ملغاة")));
    EXPECT_TRUE(cards.contains(QStringLiteral("-")));
    EXPECT_TRUE(cards.contains(QStringLiteral("150.50 ILS")));
    const QStringList period = texts(screen.get(), QStringLiteral("periodCard"));
    EXPECT_TRUE(period.contains(QStringLiteral("12.50 ILS")));
    EXPECT_FALSE(period.contains(QStringLiteral("Profit"))) << "no profits right";
    // The section has figures for today alone. The other periods are shown with zero instead of
    // being left out.
    EXPECT_TRUE(texts(screen.get(), QStringLiteral("periodCard")).contains(QStringLiteral("0.00 ILS"))) << "a missing month reads 0";
    saveScreenshot(screen.get(), QStringLiteral("maintenance_orders_en"));
}

TEST_F(MaintenanceScreenTest, OfflineOpensTheCacheOrTheErrorView)
{
    // With nothing stored and no service there is nothing to show, so the screen has to give an
    // error and not an empty list.
    goOffline();
    open();
    EXPECT_TRUE(screen->isOffline());
    ASSERT_TRUE(screen->errorText().has_value());
    EXPECT_FALSE(screen->errorText()->isEmpty());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("errorText"))->text(), *screen->errorText());
    screen.reset();

    // The same offline start with a stored section opens it, marks the screen as offline and shows
    // no error.
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, section()));
    open();
    EXPECT_FALSE(screen->errorText().has_value());
    EXPECT_EQ(screen->snapshot()["orders"].size(), 3u);
    EXPECT_TRUE(chip()->isVisible());
    // The chip appears offline even when nothing is pending, and then says 0.
    EXPECT_EQ(chip()->text(), QStringLiteral("دون إنترنت • 0 معلّق"));
    EXPECT_FALSE(screen->isSyncRetryArmed()) << "never offline";
}

// Offline, a shop that cannot be opened now is said to be so, with a retry, rather than shown as
// having no orders; the retry shows the orders once the shop can be read again.
TEST_F(MaintenanceScreenTest, OfflineAShopThatCannotBeOpenedNowIsSaidSoAndShownAfterRetry)
{
    // There has to be a stored section, or the screen would show the plain offline error of an
    // empty device instead.
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, section()));
    goOffline();
    // Runs once for each way the stored data can be out of reach: the outages are built from the
    // entry of the key and from the prefix of the stored rows.
    for (const test::StoredDataOutage& outage :
         test::storedDataOutages(fakes, StoreStorage::kKeyEntry, QStringLiteral("store_management_"))) {
        SCOPED_TRACE(outage.name);
        outage.begin();
        open();
        EXPECT_TRUE(screen->isLocalDataUnavailable());
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("errorText"))->text(),
                  AppLocalizer(QLocale(QLocale::Arabic)).tr(QStringLiteral("shared.local_data_unavailable")));

        outage.end();
        // Read before the click, so the wait below is for the load of the retry and not for the
        // one that failed.
        const int loads = screen->completedLoads();
        auto* retry = screen->findChild<PelveraButton*>(QStringLiteral("retryButton"));
        ASSERT_TRUE(retry && retry->isVisible());
        retry->click();
        ASSERT_TRUE(waitUntil([&] { return screen->completedLoads() > loads; }));
        // The flag and the error must both be cleared by the load that succeeds, not just covered
        // by the orders.
        EXPECT_FALSE(screen->isLocalDataUnavailable());
        EXPECT_FALSE(screen->errorText().has_value());
        EXPECT_EQ(screen->snapshot()["orders"].size(), 3u);
        screen.reset();
    }
}

// Online, a fetched section whose local copy cannot be stored (a full disk) is shown as fetched, not
// as the older local copy marked offline, and the screen says the copy was not saved until a later
// load stores it.
TEST_F(MaintenanceScreenTest, AFetchWhoseLocalCopyIsRefusedIsShownAndSaysTheCopyWasNotSaved)
{
    // One order in the old copy against three in the reply tells which of the two the screen
    // shows.
    await(MaintenanceOrders::cacheMaintenanceSnapshot(kUser, section(1)));
    auto refusing = std::make_shared<RefusingPreferences>();
    // The new store takes over what is saved so far, so the old copy can still be read. Writes
    // under the given prefix are what fails.
    refusing->values = fakes.preferences->values;
    refusing->refusePrefix = QStringLiteral("store_management_");
    platform::Platform::setPreferences(refusing);
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QString::fromLatin1(language))));
        open();
        EXPECT_FALSE(screen->isOffline());
        EXPECT_FALSE(screen->errorText().has_value());
        EXPECT_EQ(screen->snapshot()["orders"].size(), 3u) << "what was fetched, not the older copy";
        EXPECT_FALSE(chip()->isVisible()) << "not labelled offline";
        // The screen is online and shows fetched data, so the unsaved copy has a flag and a notice
        // of its own and is not mixed up with being offline.
        EXPECT_TRUE(screen->isLocalCopyUnsaved());
        auto* notice = screen->findChild<QLabel*>(QStringLiteral("localCopyNotice"));
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        // Each language is checked with a piece of its own wording, so a notice left in the other
        // language fails.
        EXPECT_TRUE(notice->text().contains(QLatin1String(language) == QLatin1String("ar") ? QStringLiteral("تعذر حفظ نسختها المحلية")
                                                                                           : QStringLiteral("could not be saved")))
            << notice->text().toStdString();
        saveScreenshot(screen.get(), QStringLiteral("maintenance_copy_unsaved_") + QLatin1String(language));
        EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"].size(), 1u) << "the stored copy is the old one";
        screen.reset();
    }

    // Writes work again from here. The next load stores its section, takes the notice away and
    // brings the copy from one order to three.
    refusing->refusePrefix.reset();
    open();
    EXPECT_FALSE(screen->isLocalCopyUnsaved());
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("localCopyNotice"))->isVisible());
    EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"].size(), 3u);
}

TEST_F(MaintenanceScreenTest, TheRetryRunsEvery20sOnlineWhileMaintenanceWorkWaits)
{
    // With the clock fixed, the retry runs when the test moves the time on, not by real waiting.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 12 / 19)));
    // An operation of the store that is not maintenance: it waits in the same queue but must not
    // be counted by this screen.
    await(StoreManagementService().enqueueAndApply(
        kUser, Json{{"opId", "x"}, {"entity", "product"}, {"type", "upsert"}, {"clientRef", "r1"}, {"name", "Rice"}}));
    open();
    EXPECT_EQ(screen->pendingCount(), 0);
    EXPECT_FALSE(screen->isSyncRetryArmed()) << "other store work does not arm it";

    // The order is passed as a whole, and the operation gets its client ref c0 from it. The name
    // of the signed-in user is added as the actor.
    const QString message = await(screen->queueMaintenance(QStringLiteral("contact"), Json{{"method", "call"}}, section()["orders"][0], Json()));
    EXPECT_EQ(message, QStringLiteral("تم الحفظ محليًا وستتم المزامنة تلقائيًا."));
    EXPECT_EQ(screen->pendingCount(), 1);
    const Json queued = await(StoreManagementService().getPendingOperations(kUser)).back();
    EXPECT_EQ(queued["orderClientRef"], "c0");
    EXPECT_EQ(queued["actorName"], "Rami");
    await(screen->load());
    EXPECT_TRUE(screen->isSyncRetryArmed());
    // Counted after the load above, so a further fetch can come from the retry alone.
    const size_t before = snapshotFetches();
    // At 19 seconds nothing may have run. One second more makes the full 20, which gives one
    // fetch, and the retry must then be armed again for the next round.
    Clock::advance(std::chrono::seconds(19));
    drainEvents();
    EXPECT_EQ(snapshotFetches(), before);
    Clock::advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return snapshotFetches() == before + 1 && screen->isSyncRetryArmed(); }));

    goOffline();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSyncRetryArmed(); })) << "going offline cancels it";
}

// Spaces, brackets, dashes and signs such as ; and ? are dropped, so no link parameters can come
// from a phone field. Digits stay wherever they stand: the 9 behind "ext=" becomes the last digit
// of 05991239.
TEST(MaintenanceTelLink, OnlyThePlusAndTheDigits)
{
    const struct {
        const char* phone;
        const char* link;
    } cases[] = {{"+970 599-123 456", "tel:+970599123456"}, {"0599 123;ext=9?x", "tel:05991239"}, {" +1 (2) ", "tel:+12"}};
    for (const auto& c : cases)
        EXPECT_EQ(Screen::telLink(QString::fromUtf8(c.phone)), QString::fromLatin1(c.link)) << c.phone;
}

// The sheet of an order with a used part: it shows the order as tapped, returns the part after a
// confirmation, and a call is noted on the order before the dialler opens.
TEST_F(MaintenanceScreenTest, TheDetailsSheetReturnsAPartAndNotesACall)
{
    Json cached = section(1);
    cached["permissions"]["canManageStoreInventory"] = true;
    Json& order = cached["orders"][0];
    order["reportedIssue"] = "لا يعمل الشحن";
    // A part with its product, warehouse and base quantity, so a return knows what goes back and
    // where.
    order["parts"] = Json::array({Json{{"id", "pt1"}, {"productName", "Charging port"}, {"quantity", 1}, {"unitName", "حبة"},
                                       {"productId", "p1"}, {"warehouseId", "w1"}, {"baseQuantity", 1}, {"priceTotal", 40}}});
    order["logs"] = Json::array({Json{{"action", "created"}, {"toStatus", "received"}, {"actor", {{"name", "Rami"}}},
                                      {"createdAt", "2026-12-19T09:00:00.000"}}});
    order["contacts"] = Json::array({Json{{"method", "whatsapp"}, {"result", "no_answer"}, {"actor", {{"name", "Rami"}}}}});
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(cached));
    for (const char* language : {"en", "ar"}) {
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QString::fromLatin1(language))));
        open();
        // Collects the names of the dialogs in the order they open.
        QStringList seen;
        AlertHost::TestHook hook;
        hook.dialogOpened = [&seen, language](QDialog* dialog) {
            seen.append(dialog->objectName());
            QPointer<QDialog> guard(dialog);
            // The hook is called as the dialog opens. The timer puts the clicks off until its
            // event loop runs, and the guarded pointer covers a dialog that is gone by then.
            QTimer::singleShot(0, dialog, [guard, language] {
                if (!guard)
                    return;
                if (guard->objectName() == QLatin1String("orderDetailsSheet")) {
                    saveScreenshot(guard->window(), QStringLiteral("maintenance_details_") + QLatin1String(language));
                    guard->findChild<QAbstractButton*>(QStringLiteral("returnPartButton"))->click();
                } else if (auto* yes = guard->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))) {
                    yes->click();
                } else {
                    guard->accept();
                }
            });
        };
        AlertHost::setTestHook(hook);
        await(screen->details(screen->snapshot()["orders"][0]));
        AlertHost::clearTestHook();
        // Two dialogs, the sheet and its confirmation. A third would mean an alert or the sheet
        // opening once more.
        ASSERT_EQ(seen.size(), 2) << seen.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(seen[0], QStringLiteral("orderDetailsSheet"));
        const Json queue = await(StoreManagementService().getPendingOperations(kUser));
        ASSERT_FALSE(queue.empty());
        EXPECT_EQ(queue.back()["action"], "remove_part");
        EXPECT_EQ(queue.back()["partId"], "pt1");
        screen.reset();
        // The round in the other language starts with an empty queue, so its own return is what
        // the checks find.
        await(StoreManagementService().clearPendingOperations(kUser));
    }

    open();
    // The number is reduced to the plus and the digits. The contact is queued as attempted, since
    // the app cannot know whether the call was answered.
    await(screen->call(QStringLiteral(" +970 599 "), QStringLiteral("o0")));
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["action"], "contact");
    EXPECT_EQ(queue[0]["result"], "attempted");
    EXPECT_EQ(fakes.urlLauncher->opened, QList<QUrl>({QUrl(QStringLiteral("tel:+970599"))}));
}

TEST(MaintenanceEditRules, TheStatusPickerAndTheRightsOfTheUpdate)
{
    const QStringList every{"received", "diagnosing", "waiting_customer", "waiting_parts", "in_progress", "completed", "delivered", "cancelled"};
    // With no transitions, or an empty map, there is no limit and the eight statuses are offered.
    // With a map that does not mention the current status, the order can just keep it. The current
    // status comes first and repeats are dropped, so received with a list of received, diagnosing,
    // diagnosing gives two entries.
    const struct {
        const char* name;
        Json order;
        Json section;
        QStringList offered;
    } cases[] = {
        {"no transitions: every status, current first", Json{{"status", "in_progress"}}, Json::object(),
         QStringList{"in_progress", "received", "diagnosing", "waiting_customer", "waiting_parts", "completed", "delivered", "cancelled"}},
        {"an empty map", Json::object(), Json{{"statusTransitions", Json::object()}}, every},
        {"nothing listed for the status", Json{{"status", "diagnosing"}}, Json{{"statusTransitions", {{"received", {"diagnosing"}}}}},
         QStringList{"diagnosing"}},
        {"a list naming the current status again", Json{{"status", "received"}},
         Json{{"statusTransitions", {{"received", {"received", "diagnosing", "diagnosing"}}}}}, QStringList{"received", "diagnosing"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Screen::allowedNextStatuses(c.order, c.section), c.offered) << c.name;

    // The values are given by position: status, technician, diagnosis, work notes, location,
    // labour, other cost, discount, paid amount and note. The amounts are raw texts as typed.
    Screen::EditForm form{"completed", std::nullopt, "Battery", "", " Shelf ", " 12.5 ", "x", "5", "", ""};
    // Without rights the four amounts are left out, not sent as zero, so the update cannot
    // overwrite what the order has. Texts keep their spaces, as in " Shelf ".
    EXPECT_EQ(json::compact(Screen::updateData(form, Json::object())),
              R"({"status":"completed","assignedToUserId":null,"diagnosis":"Battery","workNotes":"","location":" Shelf ","note":""})");
    // With both rights the amounts are read: " 12.5 " becomes 12.5, while "x" and an empty text
    // become 0.
    EXPECT_EQ(json::compact(Screen::updateData(form, Json{{"permissions", {{"canCreateStoreSales", true}, {"canViewStoreProfits", true}}}})),
              R"({"status":"completed","assignedToUserId":null,"diagnosis":"Battery","workNotes":"","location":" Shelf ",)"
              R"("laborPrice":12.5,"otherCost":0.0,"discount":5.0,"paidAmount":0.0,"note":""})");
}

TEST_F(MaintenanceScreenTest, TheFollowUpDialogChecksAFinalStatusAndQueuesTheUpdate)
{
    Json cached = section(1);
    // The dialog offers technicians from this list. The order has none, so completing it must ask
    // for one.
    cached["employees"] = Json::array({Json{{"id", "e1"}, {"name", "Huda"}}});
    cached["orders"][0]["assignedTo"] = nullptr;
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(cached));
    open();
    QStringList errors;
    AlertHost::TestHook hook;
    hook.dialogOpened = [&errors](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, &errors] {
            if (!guard)
                return;
            // The section has no transitions, so completed can be chosen straight from received.
            auto* status = guard->findChild<QComboBox*>(QStringLiteral("statusField"));
            status->setCurrentIndex(status->findData(QStringLiteral("completed")));
            EXPECT_TRUE(guard->findChild<QLineEdit*>(QStringLiteral("laborField"))->isReadOnly()) << "no sales right";
            auto* save = guard->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
            // The first save has to be refused: the dialog stays open and its error labels have
            // text. The second save, with both fields filled, closes it and lets the awaited task
            // end.
            save->click();
            for (const char* name : {"technicianFieldError", "diagnosisFieldError"})
                errors.append(guard->findChild<QLabel*>(QLatin1String(name))->text());
            saveScreenshot(guard->window(), QStringLiteral("maintenance_edit_ar"));
            auto* technician = guard->findChild<QComboBox*>(QStringLiteral("technicianField"));
            technician->setCurrentIndex(technician->findData(QStringLiteral("e1")));
            guard->findChild<QPlainTextEdit*>(QStringLiteral("diagnosisField"))->setPlainText(QStringLiteral("Battery"));
            save->click();
        });
    };
    AlertHost::setTestHook(hook);
    await(screen->editOrder(screen->snapshot()["orders"][0]));
    AlertHost::clearTestHook();
    EXPECT_EQ(errors, QStringList({QStringLiteral("حدد الفني المسؤول."), QStringLiteral("هذا الحقل مطلوب.")}));
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["status"], "completed");
    EXPECT_EQ(queue[0]["assignedToUserId"], "e1");
    // The labour field could not be edited, so the update does not mention it.
    EXPECT_FALSE(queue[0].contains("laborPrice"));
    // The operation has the id alone; the name in the local copy is looked up among the employees.
    EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"][0]["assignedTo"]["name"], "Huda");
}

TEST_F(MaintenanceScreenTest, TheIntakeDialogChecksTheRequiredFieldsAndQueuesTheOrder)
{
    Json cached = section(1);
    // One employee has a blank phone and the other no name, which gives the two incomplete labels
    // checked below.
    cached["employees"] = Json::array({Json{{"id", "e1"}, {"name", "Huda"}, {"phone", "  "}}, Json{{"id", "e2"}, {"phone", "0599"}}});
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(cached));
    open();
    QStringList errors, technicians;
    // These start as true, so a hook that did not run makes the checks fail instead of pass.
    bool brandShown = true, employeesShown = true;
    AlertHost::TestHook hook;
    hook.dialogOpened = [&](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [&, guard] {
            if (!guard)
                return;
            const auto edit = [&](const char* name) { return guard->findChild<QLineEdit*>(QLatin1String(name)); };
            guard->findChild<QAbstractButton*>(QStringLiteral("moreToggle"))->click();
            brandShown = edit("brandField") && edit("brandField")->isVisible();
            employeesShown = guard->findChild<QWidget*>(QStringLiteral("employeesButton")) != nullptr;
            auto* technician = guard->findChild<QComboBox*>(QStringLiteral("technicianField"));
            // The first entry is empty and stands for no technician. A blank phone is left out
            // together with its separator, while a missing name leaves the separator in front of
            // the phone.
            for (int i = 0; i < technician->count(); ++i)
                technicians.append(technician->itemText(i));
            // Filled while the optional part is open. It is folded again before saving, and the
            // values must still reach the operation.
            edit("serialField")->setText(QStringLiteral("SN1"));
            edit("estimatedCostField")->setText(QStringLiteral(" 12.5 "));
            saveScreenshot(guard->window(), QStringLiteral("maintenance_intake_ar"));
            guard->findChild<QAbstractButton*>(QStringLiteral("moreToggle"))->click();
            edit("phoneField")->setText(QStringLiteral("0599 111"));
            edit("nameField")->setText(QStringLiteral(" Sara "));
            // Spaces alone do not fill a required field, and the location is left empty. The first
            // save therefore marks these two and leaves the phone without an error.
            edit("deviceTypeField")->setText(QStringLiteral("   "));
            guard->findChild<QPlainTextEdit*>(QStringLiteral("issueField"))->setPlainText(QStringLiteral("No power"));
            edit("conditionField")->setText(QStringLiteral("Scratched"));
            auto* save = guard->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
            save->click();
            for (const char* name : {"phoneFieldError", "deviceTypeFieldError", "locationFieldError"})
                errors.append(guard->findChild<QLabel*>(QLatin1String(name))->text());
            edit("deviceTypeField")->setText(QStringLiteral("Laptop"));
            edit("locationField")->setText(QStringLiteral("Shelf 1"));
            save->click();
        });
    };
    AlertHost::setTestHook(hook);
    await(screen->newOrder());
    AlertHost::clearTestHook();
    EXPECT_EQ(errors, QStringList({QString(), QStringLiteral("هذا الحقل مطلوب."), QStringLiteral("هذا الحقل مطلوب.")}));
    EXPECT_FALSE(brandShown) << "no sales right";
    EXPECT_FALSE(employeesShown) << "no employee right";
    EXPECT_EQ(technicians, QStringList({QString(), QStringLiteral("Huda"), QStringLiteral(" • 0599")}));
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u);
    const Json& queued = queue[0];
    EXPECT_EQ(queued["action"], "create") << queued.dump();
    // The name keeps its spaces, the brand is sent as an empty text although its field was not
    // shown, and the estimated cost is a number.
    const Json expected{{"customerName", " Sara "}, {"customerPhone", "0599 111"}, {"deviceType", "Laptop"},
                        {"brand", ""}, {"serialNumber", "SN1"}, {"location", "Shelf 1"},
                        {"assignedToUserId", nullptr}, {"estimatedCost", 12.5}};
    // A missing key is read as "absent", so it fails as a difference and the test goes on to the
    // other keys.
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(queued.value(key, Json("absent")), value) << key;
    const Json local = await(MaintenanceOrders::getMaintenanceSnapshot(kUser));
    // The new order is in the local copy at once, in front of the fetched one.
    ASSERT_EQ(local["orders"].size(), 2u);
    EXPECT_EQ(local["orders"][0]["status"], "received");
}

TEST_F(MaintenanceScreenTest, TheAddPartDialogFillsThePriceShowsTheStockAndQueuesThePart)
{
    Json cached = section(1);
    cached["permissions"]["canManageStoreInventory"] = true;
    // The first product has a sale price, a cost price and stock in one warehouse. The second has
    // neither price nor stock, so the dialog has to fall back to 0.
    cached["products"] = Json::array({Json{{"id", "p1"}, {"name", "Screen"}, {"salePrice", 40.5}, {"costPrice", 10},
                                           {"stocks", Json::array({Json{{"warehouseId", "w1"}, {"quantity", 3}}})}},
                                      Json{{"id", "p2"}, {"name", "Cable"}}});
    cached["warehouses"] = Json::array({Json{{"id", "w1"}, {"name", "Main"}}, Json{{"id", "w2"}, {"name", "Back"}}});
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(cached));
    open();
    QStringList prices, available;
    // The first run presses the button with nothing chosen, and the dialog must then end without
    // queueing. The second run fills the form.
    bool pressAtOnce = true;
    AlertHost::TestHook hook;
    hook.dialogOpened = [&](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [&, guard] {
            if (!guard)
                return;
            auto* use = guard->findChild<QAbstractButton*>(QStringLiteral("confirmButton"));
            if (pressAtOnce) {
                use->click();
                return;
            }
            auto* product = guard->findChild<QComboBox*>(QStringLiteral("productField"));
            auto* warehouse = guard->findChild<QComboBox*>(QStringLiteral("warehouseField"));
            auto* price = guard->findChild<QLineEdit*>(QStringLiteral("salePriceField"));
            auto* stock = guard->findChild<QLabel*>(QStringLiteral("availableText"));
            // A hidden stock text is noted as "-". Visibility is asked relative to the dialog, so
            // the answer does not depend on the dialog itself being on screen.
            const auto note = [&] { available.append(stock->isVisibleTo(guard) ? stock->text() : QStringLiteral("-")); };
            // The steps give four notes: p2 without a warehouse shows nothing, p2 in w1 has 0, p1
            // in w1 has 3 and p1 in w2 has 0. The price goes from 0 to 40.5, the sale price and
            // not the cost of 10.
            product->setCurrentIndex(product->findData(QStringLiteral("p2")));
            prices.append(price->text());
            note();
            warehouse->setCurrentIndex(warehouse->findData(QStringLiteral("w1")));
            note();
            product->setCurrentIndex(product->findData(QStringLiteral("p1")));
            note();
            prices.append(price->text());
            warehouse->setCurrentIndex(warehouse->findData(QStringLiteral("w2")));
            note();
            warehouse->setCurrentIndex(warehouse->findData(QStringLiteral("w1")));
            guard->findChild<QLineEdit*>(QStringLiteral("quantityField"))->setText(QStringLiteral(" 2 "));
            saveScreenshot(guard->window(), QStringLiteral("maintenance_add_part_ar"));
            use->click();
        });
    };
    AlertHost::setTestHook(hook);
    // A copy, so both runs work on the same order even if the screen's section changes between
    // them.
    const Json order = screen->snapshot()["orders"][0];
    await(screen->addPart(order));
    EXPECT_TRUE(await(StoreManagementService().getPendingOperations(kUser)).empty()) << "nothing chosen, nothing queued";
    pressAtOnce = false;
    await(screen->addPart(order));
    AlertHost::clearTestHook();
    EXPECT_EQ(prices, QStringList({QStringLiteral("0"), QStringLiteral("40.5")}));
    EXPECT_EQ(available, QStringList({QStringLiteral("-"), QStringLiteral("المتوفر: 0"), QStringLiteral("المتوفر: 3"), QStringLiteral("المتوفر: 0")}));
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["action"], "add_part") << queue[0].dump();
    // " 2 " is read as a number without its spaces. Taking 2 of the 3 pieces leaves 1 in the local
    // copy.
    EXPECT_EQ(queue[0]["quantity"], 2.0);
    EXPECT_EQ(queue[0]["unitPrice"], 40.5);
    EXPECT_EQ(await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["products"][0]["stocks"][0]["quantity"], 1);
}

TEST(MaintenanceFinalize, PaidAmountAndMethodByInvoiceStatus)
{
    const Json cash{{"id", 3}, {"clientRef", "pm-3"}, {"name", "Cash"}};
    // For paid the total of 80.5 counts and the typed 1 is ignored; for unpaid the typed 20 is
    // ignored and 0 is sent. A part payment takes the typed number, and text that is no number
    // gives 0. The payment method goes along when something is paid, and its numeric id is sent as
    // text.
    const struct {
        const char* status;
        const char* typed;
        const char* data;
    } cases[] = {
        {"paid", "1", R"({"paidAmount":80.5,"paymentMethodId":"3","paymentMethodClientRef":"pm-3","paymentMethod":"Cash"})"},
        {"partial", " 20 ", R"({"paidAmount":20.0,"paymentMethodId":"3","paymentMethodClientRef":"pm-3","paymentMethod":"Cash"})"},
        {"partial", "x", R"({"paidAmount":0.0})"},
        {"unpaid", "20", R"({"paidAmount":0.0})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::compact(Screen::finalizeData(QString::fromLatin1(c.status), 80.5, QString::fromLatin1(c.typed), cash)), c.data)
            << c.status << " " << c.typed;
}

TEST_F(MaintenanceScreenTest, FinalisingQueuesTheInvoiceWithItsMethod)
{
    Json cached = section(1);
    cached["permissions"]["canCreateStoreSales"] = true;
    // The first method is switched off. The second does not say whether it is active and counts as
    // active.
    cached["paymentMethods"] = Json::array({Json{{"id", "m0"}, {"name", "Old"}, {"isActive", false}}, Json{{"id", "m1"}, {"clientRef", "pmc"}, {"name", "Cash"}}});
    // The order has to be completed before it can get an invoice. The diagnosis and the amounts
    // make it a plain order of 80 with nothing paid.
    cached["orders"][0].update(Json{{"status", "completed"}, {"total", 80.0}, {"laborPrice", 80}, {"paidAmount", 0}, {"diagnosis", "x"}});
    server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(cached));
    open();
    AlertHost::TestHook hook;
    hook.dialogOpened = [](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard] {
            if (!guard)
                return;
            auto* status = guard->findChild<QComboBox*>(QStringLiteral("invoiceStatusField"));
            EXPECT_EQ(status->currentData().toString(), QStringLiteral("unpaid"));
            EXPECT_EQ(guard->findChild<QComboBox*>(QStringLiteral("paymentMethodField"))->count(), 1) << "inactive methods are left out";
            // The second entry is the part payment. It allows amounts below the total, so with 80
            // the button is disabled and with 30 it can be pressed.
            status->setCurrentIndex(1);
            auto* create = guard->findChild<QAbstractButton*>(QStringLiteral("confirmButton"));
            guard->findChild<QLineEdit*>(QStringLiteral("amountField"))->setText(QStringLiteral("80"));
            EXPECT_FALSE(create->isEnabled()) << "a part payment is below the total";
            guard->findChild<QLineEdit*>(QStringLiteral("amountField"))->setText(QStringLiteral("30"));
            create->click();
        });
    };
    AlertHost::setTestHook(hook);
    await(screen->finalize(screen->snapshot()["orders"][0]));
    AlertHost::clearTestHook();
    const Json queue = await(StoreManagementService().getPendingOperations(kUser));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["paidAmount"], 30.0);
    EXPECT_EQ(queue[0]["paymentMethodClientRef"], "pmc");
    const Json local = await(MaintenanceOrders::getMaintenanceSnapshot(kUser))["orders"][0];
    // The provisional invoice id is built from the clientRef of the queued operation, so the local
    // invoice and the operation can be matched.
    EXPECT_EQ(local["invoiceId"], "local:" + json::text(queue[0]["clientRef"]));
    // 80 less the 30 paid.
    EXPECT_EQ(local["dueAmount"], 50.0);
}

} // namespace
} // namespace pelvora::test
