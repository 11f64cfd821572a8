/*
 * Sets up the ground the store screen tests stand on: a fixed time, scripted server answers, a
 * small shop in JSON, and a navigator holding the screen under test. A test signs in a user, may
 * store a local copy or replace an answer, then opens the screen and lets its opening run settle
 * before checking. The open helpers differ in what surrounds the screen: the navigator alone, a
 * route page, or a whole window with a sidebar column. The pointer to the screen, the navigator
 * and the recorded dialog texts are shared by the helpers, and the teardown takes them apart in a
 * fixed order.
 */
#pragma once

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_storage.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/screenshot.h"
#include "tests/support/service_suite.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora::test {

// The store screen over the fake service, a navigator and a shop of three items in two warehouses.
using Screen = StoreManagementScreen;
using namespace std::chrono_literals;

// Noon of a fixed day, to which SetUp sets the Clock. The shop's times count back from it: its
// invoice falls at 10:00 and its last synchronisation at 11:00.
inline const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 12 / 19) + 12h);

// The id is also the name the tests store this user's shop under: "7" here, and "8" for the clerk
// below, although the clerk's parent is 7.
inline Json owner() { return Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}}; }
// The grants are the only rights the clerk carries, so an empty object stands for a clerk with
// none.
inline Json staff(Json grants)
{
    return Json{{"id", 8}, {"username", "clerk"}, {"isSubUser", true}, {"parentUserId", 7}, {"permissions", std::move(grants)}};
}

// The figures agree with each other, so change them together. Tea's 12 is 8 in w1 plus 4 in w2,
// and the inventory value of 36 is 12 × 2 + 3 × 4 + 0 × 3. The debts of 120 and 80 are the
// balances of the two parties. Rice, with 3 against a minimum of 5, and sugar, with none left, are
// the items short of stock.
inline Json fixtureShop()
{
    const std::string at = isoUtc(kNow - 2h);
    Json shop = Json::parse(R"({
      "workspace": {"name": "متجر النور"},
      "products": [
        {"id": 1, "name": "شاي", "stockQuantity": 12, "minimumStock": 5, "averagePurchaseCost": 2,
         "units": [{"id": 11, "isBase": true, "factorToBase": 1, "purchasePrice": 2}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 8}, {"warehouseId": "w2", "quantity": 4}]},
        {"id": 2, "name": "أرز", "stockQuantity": 3, "minimumStock": 5, "averagePurchaseCost": 4,
         "units": [{"id": 21, "isBase": true}], "warehouseStocks": [{"warehouseId": "w1", "quantity": 3}]},
        {"id": 3, "name": "سكر", "stockQuantity": 0, "averagePurchaseCost": 3, "units": [{"id": 31, "isBase": true}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 0}]}],
      "warehouses": [{"id": "w1", "name": "الرئيسي", "isDefault": true, "isActive": true},
                     {"id": "w2", "name": "الفرع", "isActive": false}],
      "parties": [{"id": "c1", "clientRef": "pc-1", "name": "أحمد", "phone": "0599000000", "type": "customer",
                   "receivableBalance": 120, "payableBalance": 0, "creditLimit": 500},
                  {"id": "local:pc-2", "clientRef": "pc-2", "name": "Omar Trading", "type": "supplier",
                   "receivableBalance": 0, "payableBalance": 80, "creditLimit": 0}],
      "invoices": [], "payments": [], "paymentMethods": [], "debtBookAccounts": [],
      "summary": {"inventoryValue": 36, "profitToday": 4, "customerDebts": 120, "supplierDebts": 80},
      "maintenance": {"orders": []}})");
    // Added after the parse because its time is computed from kNow, which the raw text cannot
    // hold.
    shop["invoices"] = Json::array({Json{{"id", 9}, {"type", "sale"}, {"occurredAt", at}, {"total", 40},
                                         {"profitTotal", 4}, {"warehouseId", "w1"},
                                         {"items", Json::array({Json{{"productId", 1}, {"productName", "شاي"}, {"baseQuantity", 5}}})}}});
    shop["syncedAt"] = isoUtc(kNow - 1h);
    return shop;
}

// The records (operations, units, parties…) whose `key` is `value`, in their order.
inline Json recordsWith(const Json& records, const char* key, const char* value)
{
    Json found = Json::array();
    // A record without the key reads as empty text and is passed over. A key holding a number
    // throws instead of failing to match, so numeric ids such as those of the products cannot be
    // looked up this way.
    for (const Json& record : records)
        if (record.value(key, "") == value)
            found.push_back(record);
    return found;
}

// The first record whose `key` is `value`; null when there is none.
inline Json recordWith(const Json& records, const char* key, const char* value)
{
    const Json found = recordsWith(records, key, value);
    return found.empty() ? Json() : found[0];
}

class StoreScreenTest : public ServiceSuite {
protected:
    // The base suite comes first, since the answers are scripted on its server. A test may call
    // server->on again for the same path to replace one of them, before or after opening the
    // screen.
    void SetUp() override
    {
        ServiceSuite::SetUp();
        server->on("GET", "/store-management/snapshot", FakeResponse::json(fixtureShop()));
        server->on("GET", "/maintenance-management/snapshot", FakeResponse::json(Json{{"orders", Json::array()}}));
        server->on("GET", "/public-stores/orders/seller", FakeResponse::json(Json{{"orders", Json::array({Json{{"id", 1}}})}}));
        Clock::set(kNow);
        AppAlertService::setNavigator(&navigator);
    }

    // The order matters: the window goes first, then the hook, the pages and the service's
    // pointer, and the base suite last.
    void TearDown() override
    {
        if (window) {
            // The layout of the window made it the navigator's parent, and a Qt parent deletes its
            // children. The navigator is a member of the fixture, so it has to be taken out before
            // the window is destroyed.
            navigator.setParent(nullptr);
            window.reset();
        }
        // A hook set by answerDialogs holds this fixture, so it must not outlast the test.
        AlertHost::clearTestHook();
        navigator.hide();
        while (navigator.pop()) {
        }
        screen.clear();
        AppAlertService::setNavigator(nullptr);
        ServiceSuite::TearDown();
    }

    void signIn(Json user) { signInAs(std::move(user)); }

    // The language is set before the page is pushed and the window shown. The result is the same
    // object as the screen member, which turns null by itself if the page is deleted.
    Screen* open(const QString& language = QStringLiteral("ar"))
    {
        auto* built = new Screen;
        setInterfaceLanguage(built, language);
        navigator.pushPage(built);
        screen = built;
        navigator.resize(1100, 800);
        navigator.show();
        navigator.activateWindow();
        return built;
    }

    // As the route table opens it, into a window already shown: the screen inside a page of its
    // own, which the navigator focuses when it shows it.
    Screen* openAsRoute(const QString& language = QStringLiteral("ar"))
    {
        navigator.resize(1280, 720);
        navigator.show();
        navigator.activateWindow();
        auto* built = new Screen;
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        // Without margins the screen fills its page, so sizes measured in it are those of the
        // page.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(built);
        setInterfaceLanguage(holder, language);
        setInterfaceLanguage(built, language);
        navigator.pushPage(holder);
        screen = built;
        routePage = holder;
        return built;
    }

    // The program at its opening size: a window of 1280 × 720 with the sidebar pinned beside the
    // pages (here a blank of its width), the screen opened as a route.
    Screen* openAtOpeningSize(const QString& language)
    {
        Screen* built = openAsRoute(language);
        window = std::make_unique<QWidget>();
        setInterfaceLanguage(window.get(), language);
        auto* row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new QWidget(window.get());
        sidebar->setFixedWidth(AppSidebar::persistentWidth);
        row->addWidget(sidebar);
        row->addWidget(&navigator, 1);
        // Moving a widget to a new parent hides it, so the navigator shown by openAsRoute has to
        // be shown again.
        navigator.show();
        window->resize(1280, 720);
        window->show();
        window->activateWindow();
        return built;
    }

    // Whether the keyboard is with the screen or a widget inside it.
    bool screenHasKeyboard() const
    {
        QWidget* focused = QApplication::focusWidget();
        return screen && focused && (focused == screen || screen->isAncestorOf(focused));
    }

    void waitIdle()
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on, with the
        // failure recorded. A screen deleted meanwhile also ends in that failure, as the condition
        // can no longer hold.
        ASSERT_TRUE(waitUntil([&] { return screen && !screen->isSyncing() && !screen->isLoading(); }));
        drainEvents();
    }

    // The page change has finished drawing: no transition covers the pages (before a screenshot).
    void waitForTransition()
    {
        ASSERT_TRUE(waitUntil([&] { return !navigator.isInTransition(); }));
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes where the keyboard is, as for a user, so a test of a shortcut also covers
        // the focused widget passing it on. The screen gets it only when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen.data();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        drainEvents();
    }

    // Every dialog is answered with the named button once it is open (or closed when it has none); the
    // texts of the dialogs and of the snack bars are recorded.
    void answerDialogs(const char* button)
    {
        AlertHost::TestHook hook;
        hook.dialogOpened = [this, button](QDialog* dialog) {
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts.append(label->text());
            questions.append(texts.join(QLatin1Char('\n')));
            QPointer<QDialog> guard(dialog);
            // The answer waits for the event loop, after the hook has returned to the code opening
            // the dialog. The button name is kept as a pointer, so pass a literal or text that
            // outlives the dialogs.
            QTimer::singleShot(0, dialog, [guard, button] {
                if (!guard)
                    return;
                if (auto* pressed = guard->findChild<QAbstractButton*>(QLatin1String(button)))
                    pressed->click();
                else
                    guard->reject();
            });
        };
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        AlertHost::setTestHook(hook);
    }

    int snapshotDownloads() const { return int(server->requestsTo("GET", "/store-management/snapshot").size()); }

    QStringList labelTexts(const QString& name) const
    {
        QStringList texts;
        // Visibility is judged relative to the screen, so labels of a hidden tab are left out,
        // while a form covering the whole screen does not hide the others from the result.
        for (QLabel* label : screen->findChildren<QLabel*>(name))
            if (label->isVisibleTo(screen))
                texts.append(label->text());
        return texts;
    }

    Navigator navigator;
    QPointer<Screen> screen;
    QPointer<QWidget> routePage;
    std::unique_ptr<QWidget> window;
    // One entry for each dialog, with the texts of its labels joined by line breaks.
    QStringList questions;
    QStringList snacks;
};

} // namespace pelvora::test
