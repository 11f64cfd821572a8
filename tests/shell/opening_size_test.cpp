// Every route of the table, and every page the language table's rows push, opened as the program
// opens them at 1280 x 720, 1024 x 640 and 1920 x 1080, in Arabic and in English, over long data:
// none of the faults layoutFaults names (support/layout_check.h), the sidebar is pinned where the
// window is wide enough for it and none of its entries is cut. A route opened by itself has its
// loads answered with data. The store is looked at on each of its tabs, the system settings and a
// customer's page on each of theirs, the permission templates on their first and last role, the
// maintenance orders with their follow-up and intake forms. A dialog a screen opens is looked at
// the same way before it is closed. A picture of each is saved.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/settings/admin_permissions_screen.h"
#include "app/admin/settings/admin_system_settings_screen.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/spinner.h"
#include "app/core/widgets/tab_rows.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/maintenance/maintenance_management_screen.h"
#include "app/services/error_hooks.h"
#include "app/shell/route_table.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/store/backoffice/store_management_screen.h"

#include "plugins/printing/printing_service.h"

#include "shell/composed_app.h"
#include "shell_language/route_rows.h"
#include "support/cut_texts.h"
#include "support/layout_check.h"
#include "support/long_shop.h"
#include "support/pdf_pages.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTabWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <iostream>
#include <optional>

namespace pelvora::test {
namespace {

// The program is started at the first size, and a route that does not open is skipped at that size
// alone; at the later ones it counts as a fault.
const QSize kSizes[] = {{1280, 720}, {1024, 640}, {1920, 1080}};

// One test case, of two kinds. Without `row` it opens a route by itself with the broad default
// rights; with `row` it opens the row's route as the row's user and then the page the row pushes
// from there.
struct Opening {
    QString name; // in failures: the route, or the row of the language table
    QString route;
    std::optional<RouteRow> row; // its user, its answers and the page it pushes
    // Points to a string literal in openings(), so copies of the case may keep it as long as they
    // like.
    const char* language;
    // A route opened by itself gets the answers of the language table's row for it (the route's
    // loads answered with data; a row whose loads are refused is a case of its own).
    std::function<void(FakeService&)> answers = {};
};

// Pages a screen opens without a route, beside those of the language table: what the customer
// list opens.
QList<RouteRow> ownRows()
{
    // Builds a row's pushPage function: it clicks the widget named `opener` as soon as that is
    // visible and returns the widget named `page`, or null if either does not appear in time.
    const auto pushFrom = [](const char* opener, const char* page) {
        // Keeps the bare name pointers, so both arguments have to be string literals, as they are
        // in the calls below: the function runs long after this one has returned.
        return [opener, page](QWidget* screen, Navigator* navigator) -> QWidget* {
            QPointer<QWidget> button;
            // The opener is looked up afresh in every round, because a list fills only when its
            // load is answered and may replace its widgets while events are handled.
            if (!waitUntil([&] {
                    button = screen ? screen->findChild<QWidget*>(QLatin1String(opener)) : nullptr;
                    return button && button->isVisible();
                }))
                return nullptr;
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            QWidget* shown = nullptr;
            waitUntil([&] {
                // The page sought may be the navigator's page itself or lie inside it, so both are
                // tried.
                if (QWidget* current = navigator->currentPage())
                    shown = current->objectName() == QLatin1String(page) ? current : current->findChild<QWidget*>(QLatin1String(page));
                return shown != nullptr;
            });
            // Still null if the wait ran out, which the test records as a page that did not open.
            return shown;
        };
    };
    // Id 100 is the first customer answerLongData() lists (100 + 0). The answers below are bound
    // to paths with that id, so the two have to be changed together.
    const Json customer{{"id", 100}, {"username", "customer0"}, {"displayName", "Ahmad Saleh General Trading, Contracting and Household Supplies Store 0"},
                        {"fullName", "عبد الرحمن محمود الخطيب أبو سنينة للتجارة العامة والمقاولات والتوريدات"},
                        {"phone", "+970 59 123 4567"}, {"email", "abdelrahman.mahmoud.alkhatib@example-business.ps"}, {"balance", 98765432.10},
                        {"role", "merchant"}};
    // Holds the customer by value, since the function is stored in a row and called when the test
    // runs.
    const auto answerCustomer = [customer](FakeService& service) {
        service.on("GET", QStringLiteral("/admin/customers/100/transactions"), FakeResponse::json(Json{{"customer", customer}}));
        service.on("GET", QStringLiteral("/admin/users/100/devices"), FakeResponse::json(Json{{"devices", Json::array()}}));
        service.on("GET", QStringLiteral("/admin/users/100/verification"), FakeResponse::json(Json{{"verificationRequest", nullptr}}));
    };
    // No permissions or user details are set, so the test falls back to its broad rights and its
    // admin user.
    RouteRow page{QStringLiteral("customer page"), QStringLiteral("/admin-customers")};
    page.arrange = answerCustomer;
    page.pushPage = pushFrom("customerCard", "adminCustomerScreen");
    // Needs no answers of its own: the button is on the customer list, which answerLongData()
    // already fills.
    RouteRow newCustomer{QStringLiteral("new customer"), QStringLiteral("/admin-customers")};
    newCustomer.pushPage = pushFrom("addUser", "createCustomerPage");
    // A customer's ledger in the debt book, with its actions and a few long entries.
    RouteRow ledger{QStringLiteral("debt book ledger"), QStringLiteral("/debt-book")};
    // Gives entries 300 to 303, by turns a debt of 98765432.10 and a payment of 98765.5. Their
    // customerId 17 has to match the customer below for them to belong to that ledger.
    ledger.arrange = [](FakeService& service) {
        Json entries = Json::array();
        for (int i = 0; i < 4; ++i)
            entries.push_back({{"id", 300 + i}, {"customerId", 17}, {"type", i % 2 ? "payment" : "debt"}, {"amount", i % 2 ? 98765.5 : 98765432.10},
                               {"description", "شحن بضاعة من مستودع الخليل الرئيسي – فاتورة رقم 123456789"}, {"entryDate", "2026-12-18T10:00:00Z"}});
        // Customers and entries come in this one snapshot. The remaining amount is the total less
        // one payment: 98765432.10 - 98765.5 = 98666666.60.
        service.on("GET", QStringLiteral("/debt-book/snapshot"),
                   FakeResponse::json(Json{{"customers", Json::array({Json{{"id", 17},
                                                                            {"fullName", "عبد الرحمن محمود الخطيب أبو سنينة للتجارة العامة والمقاولات"},
                                                                            {"phone", "+970 59 123 4567"},
                                                                            {"totalDebt", 98765432.10},
                                                                            {"remainingAmount", 98666666.60}}})},
                                           {"entries", entries},
                                           {"syncedAt", "2026-12-18T10:00:00Z"}}));
    };
    ledger.pushPage = [](QWidget* screen, Navigator* navigator) -> QWidget* {
        QPointer<DebtBookScreen> book = qobject_cast<DebtBookScreen*>(screen);
        // A screen deleted during the wait ends it early, and the last `!book` tells that apart
        // from a book that is ready. Past this line the screen exists and has at least one visible
        // customer, which the index 0 below needs.
        if (!book || !waitUntil([book] { return !book || (!book->isLoading() && !book->isSyncing() && !book->visibleCustomers().empty()); }) || !book)
            return nullptr;
        // Detached instead of awaited: what counts here is that the page appears, and the wait
        // below looks for exactly that.
        ErrorHooks::detach(book->openCustomer(book->visibleCustomers()[0]));
        QWidget* shown = nullptr;
        waitUntil([&] {
            QWidget* current = navigator->currentPage();
            shown = qobject_cast<DebtBookCustomerScreen*>(current) ? current : (current ? current->findChild<DebtBookCustomerScreen*>() : nullptr);
            return shown != nullptr;
        });
        return shown;
    };
    QList<RouteRow> rows{page, newCustomer, ledger};
    // A prepaid card's details, shown on its screen once the card is chosen, with the language
    // table's cards.
    for (const RouteRow& row : routeRows())
        if (row.name == QLatin1String("prepaid cards: reload form")) {
            // A copy of the language table's row, so the route, the user and the answers stay the
            // same and just the name and the page change.
            RouteRow details = row;
            details.name = QStringLiteral("prepaid card details");
            // The details appear on the screen itself and not on a new page, so `screen` is
            // returned. A visible reload action is taken as the sign that the chosen card's
            // details are shown.
            details.pushPage = [](QWidget* screen, Navigator*) -> QWidget* {
                QPointer<QWidget> card;
                if (!waitUntil([&] {
                        card = screen ? screen->findChild<QWidget*>(QStringLiteral("prepaidCardRow")) : nullptr;
                        return card && card->isVisible();
                    }))
                    return nullptr;
                QTest::mouseClick(card, Qt::LeftButton);
                return waitUntil([&] {
                    auto* reload = screen ? screen->findChild<QWidget*>(QStringLiteral("prepaidAction:reload")) : nullptr;
                    return reload && reload->isVisible();
                }) ? screen : nullptr;
            };
            rows.append(details);
        }
    return rows;
}

// Makes a case for each language but not for each size: the test goes through the sizes itself, in
// one running program.
QList<Opening> openings()
{
    QList<Opening> all;
    // Takes the first row of the route that has answers and whose name contains neither "refused"
    // nor "failing". If there is none the function is empty, and the test checks for that before
    // calling it.
    const auto answersFor = [](const QString& route) -> std::function<void(FakeService&)> {
        for (const RouteRow& row : routeRows())
            if (row.route == route && row.arrange && !row.name.contains(QLatin1String("refused")) && !row.name.contains(QLatin1String("failing")))
                return row.arrange;
        return {};
    };
    for (const RouteDefinition& route : RouteTable::routes())
        if (route.name != RouteTable::appShellRoute)
            for (const char* language : {"ar", "en"})
                all.append({route.name, route.name, std::nullopt, language, answersFor(route.name)});
    // Rows without pushPage make no case here, and the test relies on it: it calls pushPage
    // without looking whether it is set. `answers` stays empty because the row brings its own.
    for (const RouteRow& row : routeRows() + ownRows())
        if (row.pushPage)
            for (const char* language : {"ar", "en"})
                all.append({row.name, row.route, row, language});
    return all;
}

// GoogleTest finds this function by its name and argument type, so it has to stay in the namespace
// of Opening. Without it a failing case would be printed as raw bytes.
void PrintTo(const Opening& opening, std::ostream* out) { *out << opening.name.toStdString() << " in " << opening.language; }

// GoogleTest wants unique names made of plain letters, digits and underscores. The index in front
// keeps two names apart that become the same once cleaned.
std::string caseName(const ::testing::TestParamInfo<Opening>& info)
{
    QString name = info.param.name;
    // "/debt-book" becomes "_debt_book" and then "debt_book", so case 5 in Arabic is
    // "5_debt_book_ar". A name with nothing left, such as "/", becomes "root". The cleaned name
    // holds no "%", which a later arg() could take for a place to fill.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    name.remove(QRegularExpression(QStringLiteral("^_+|_+$")));
    return QStringLiteral("%1_%2_%3").arg(info.index).arg(name.isEmpty() ? QStringLiteral("root") : name).arg(QLatin1String(info.param.language)).toStdString();
}

// The answers every case gets: the screens' lists with something to lay out.
void answerLongData(FakeService& service)
{
    // These answers are set before those of a row or a route, so that either can put its own in
    // place of one of them.
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    Json customers = Json::array();
    // Ids 100 to 105, with balances from 0 to 6252.5 (1250.5 * 5), so a zero is laid out beside
    // larger figures.
    for (int i = 0; i < 6; ++i)
        customers.push_back({{"id", 100 + i}, {"username", "customer" + std::to_string(i)}, {"displayName", "Ahmad Saleh General Trading and Contracting Store " + std::to_string(i)},
                             {"phone", "970599000" + std::to_string(100 + i)}, {"balance", 1250.5 * i}, {"role", "merchant"}});
    service.on("GET", QStringLiteral("/admin/customers"),
               FakeResponse::json(Json{{"customers", customers}, {"pagination", {{"currentPage", 1}, {"lastPage", 3}, {"total", 54}}}}));
    service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(longShop()));
    Json requests = Json::array();
    // Arabic and Latin names take turns whatever the language of the case, so each language is
    // also seen with text running the other way. Every third request, from i = 0 on, has no
    // verification time.
    for (int i = 0; i < 30; ++i)
        requests.push_back({{"id", 700 + i},
                            {"fullName", i % 2 ? "Abdelrahman Mahmoud Al-Khatib Abu Sneineh" : "عبد الرحمن محمود الخطيب أبو سنينة"},
                            {"businessName", i % 2 ? "Al-Amal General Trading and Contracting" : "شركة الأمل للتجارة العامة والمقاولات"},
                            {"username", "abdelrahman.alkhatib." + std::to_string(i)},
                            {"whatsapp", "+970 59 123 45" + std::to_string(10 + i)},
                            {"email", "abdelrahman.mahmoud.alkhatib" + std::to_string(i) + "@example-business.ps"},
                            {"nationalId", "40123456" + std::to_string(i % 10)},
                            {"otpVerifiedAt", i % 3 ? Json("2026-12-18T10:00:00Z") : Json(nullptr)}});
    service.on("GET", QStringLiteral("/admin/registrations/pending"), FakeResponse::json(Json{{"requests", requests}}));
    Json roles = Json::array();
    // The labels mix both scripts and differ in length, so the row of role tabs is tried with
    // narrow and wide tabs.
    for (const auto& [value, label] : {std::pair{"basic", "مستخدم"}, std::pair{"merchant", "تاجر ونقطة بيع معتمدة"},
                                       std::pair{"branch", "Sales and inventory branch manager"}, std::pair{"support", "موظف الدعم الفني والشكاوى"},
                                       std::pair{"driver", "Delivery driver"}, std::pair{"offline", "Offline card reseller"}})
        roles.push_back({{"value", value}, {"label", label}});
    service.on("GET", QStringLiteral("/admin/settings/permissions"), FakeResponse::json(Json{{"roles", roles}, {"templates", Json::object()}}));
}

// The balance screen's loads for `shown`, the signed-in user, with long figures and a page of long
// statement entries: a load that fails is retried each time its error is closed.
void answerBalance(FakeService& service, Json shown)
{
    // `shown` is a copy, so the long balance goes into this answer and not into the user the
    // caller signed in with.
    shown["balance"] = 98765432.10;
    Json entries = Json::array();
    // Even entries are top-ups with a large positive amount, odd ones transfers out with a
    // negative amount, so both signs are laid out.
    for (int i = 0; i < 8; ++i)
        entries.push_back({{"id", 900 + i},
                           {"type", i % 2 ? "transfer_out" : "topup"},
                           {"amount", i % 2 ? -98765.5 : 98765432.10},
                           {"createdAt", "2026-12-18T10:00:00Z"},
                           {"description", i % 2 ? "Transfer to Al-Amal General Trading and Contracting" : "شحن رصيد من شركة الأمل للتجارة العامة والمقاولات"}});
    service.on("GET", QStringLiteral("/balance/me"),
               FakeResponse::json(Json{{"user", shown}, {"transactions", entries}, {"pagination", {{"currentPage", 1}, {"lastPage", 3}, {"total", 24}}}}));
    service.on("GET", QStringLiteral("/app/topup-request-settings"), FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}}}));
}

class OpeningSize : public ComposedScreensTest, public ::testing::WithParamInterface<Opening> {};

// A state of a screen worth looking at. The views of one screen run in order on the same widget,
// so each starts from what the one before left.
struct View {
    QString name; // empty: the screen as it opens
    // Brings the view up and tells whether it is really there; false is recorded as a fault and
    // the view is not looked at further.
    std::function<bool()> show;
};

// The views of a screen looked at besides the one it opens on: each tab of the store, of the
// system settings and of a customer's page, the last role of the permission templates, the
// maintenance forms (looked at as dialogs, `dialogs` counting those seen).
QList<View> viewsOf(QWidget* screen, const std::function<void()>& settle, const int* dialogs)
{
    // The first view does nothing and succeeds, so that the screen is looked at as it opened
    // before any other view changes it.
    QList<View> views{{QString(), [] { return true; }}};
    // For a row the widget given is the navigator's page, so the customer's page may be that
    // widget or lie inside it.
    if (auto* found = qobject_cast<AdminCustomerScreen*>(screen) ? qobject_cast<AdminCustomerScreen*>(screen) : screen->findChild<AdminCustomerScreen*>()) {
        // The views run later, with events handled in between, so they hold a guarded pointer: a
        // screen deleted by then makes show() return false instead of being used.
        const QPointer<AdminCustomerScreen> customer(found);
        // Starts at 1, because tab 0 is taken to be the one seen as the page opens. The screen is
        // checked again after settle(), which handles events and may outlive it.
        for (int tab = 1; tab < found->tabs()->count(); ++tab)
            views.append({QStringLiteral("tab%1").arg(tab), [customer, tab, settle] {
                              if (!customer)
                                  return false;
                              customer->tabs()->setCurrentIndex(tab);
                              settle();
                              return customer && customer->tabs()->currentIndex() == tab;
                          }});
        return views;
    }
    if (auto* found = qobject_cast<MaintenanceManagementScreen*>(screen)) {
        const QPointer<MaintenanceManagementScreen> orders(found);
        // Runs one of the screen's form coroutines and tells whether a dialog came up. The test's
        // alert hook examines and rejects the dialog at once, so a higher count is the trace it
        // leaves.
        const auto opened = [orders, dialogs](std::function<QCoro::Task<void>(MaintenanceManagementScreen*)> open) {
            // Waits for the first load to finish. The screen can be deleted meanwhile, which ends
            // the wait early and is then reported as not shown.
            if (!orders || !waitUntil([orders] { return !orders || orders->completedLoads() >= 1; }) || !orders)
                return false;
            // `dialogs` points at the test's own counter, read anew on every round of the wait.
            // Dialogs opened earlier are already in `before` and do not count.
            const int before = *dialogs;
            ErrorHooks::detach(open(orders));
            return waitUntil([&] { return *dialogs > before; });
        };
        views.append({QStringLiteral("follow-up form"), [opened] {
                          return opened([](MaintenanceManagementScreen* screen) {
                              // The order is handed over directly, so the form does not depend on
                              // which orders the list was answered with.
                              return screen->editOrder(Json{{"id", "o1"}, {"orderNumber", "M-100"}, {"status", "received"}, {"deviceType", "Phone"},
                                                            {"location", "الرف الثاني في المستودع الرئيسي"}, {"diagnosis", "شاشة مكسورة وبطارية ضعيفة"}});
                          });
                      }});
        views.append({QStringLiteral("intake form"), [opened] {
                          return opened([](MaintenanceManagementScreen* screen) { return screen->newOrder(); });
                      }});
        return views;
    }
    if (auto* found = qobject_cast<StoreManagementScreen*>(screen)) {
        const QPointer<StoreManagementScreen> store(found);
        const std::pair<StoreManagementScreen::Tab, const char*> tabs[] = {
            {StoreManagementScreen::Inventory, "inventory"}, {StoreManagementScreen::Warehouses, "warehouses"},
            {StoreManagementScreen::Invoices, "invoices"},   {StoreManagementScreen::Accounts, "accounts"},
            {StoreManagementScreen::Reports, "reports"}};
        for (const auto& [tab, name] : tabs)
            views.append({QLatin1String(name), [store, tab = tab, settle] {
                              if (!store)
                                  return false;
                              store->selectTab(tab);
                              settle();
                              // The tab is waited for and not just compared, so a change that
                              // comes after settle() still counts.
                              return store && waitUntil([&] { return store->currentTab() == tab; });
                          }});
    } else if (auto* found = qobject_cast<AdminSystemSettingsScreen*>(screen);
               found && waitUntil([found] { return found->face() != AdminSystemSettingsScreen::Face::Loading; }) &&
               found->face() == AdminSystemSettingsScreen::Face::Editor) {
        // Reached when the loading face has given way to the editor. On any other face no view is
        // added, and the screen is looked at just as it opened.
        const QPointer<AdminSystemSettingsScreen> settings(found);
        for (int tab = 1; tab < AdminSystemSettingsScreen::TabCount; ++tab)
            views.append({QStringLiteral("tab%1").arg(tab), [settings, tab, settle] {
                              if (!settings)
                                  return false;
                              settings->selectTab(tab);
                              settle();
                              return settings && settings->currentTab() == tab;
                          }});
    } else if (qobject_cast<AdminPermissionsScreen*>(screen)) {
        const QPointer<QWidget> templates(screen);
        views.append({QStringLiteral("lastRole"), [templates, settle] {
                          auto* tabs = templates ? templates->findChild<TabRows*>(QStringLiteral("roleTabs")) : nullptr;
                          if (!tabs)
                              return false;
                          // Goes through the tab's button, as a user would, and then checks that
                          // the row of tabs really followed.
                          tabs->tabButton(tabs->count() - 1)->click();
                          settle();
                          return templates && tabs->currentIndex() == tabs->count() - 1;
                      }});
    }
    // A screen of any other type has the one view it opens on.
    return views;
}

// Opens the case at each size in turn and gathers what is wrong as lines of text, so that one run
// names the faults of all sizes and views and does not stop at the first.
TEST_P(OpeningSize, TheScreenFitsItsPaneAndNoTextIsCut)
{
    const Opening& opening = GetParam();
    const RouteRow* row = opening.row ? &*opening.row : nullptr;
    onboardingSeen();
    answerLongData(service);
    // A row with permissions of its own is opened with exactly those, since its page may depend on
    // them; the broad rights are for rows that name none and for bare routes.
    Json rights = row && !row->permissions.empty() ? row->permissions : broadRights();
    // Every card type, so the issuing wizard shows its whole grid of types.
    if (!row)
        for (const char* right : {"canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets"})
            rights[right] = true;
    Json extra = row && !row->userExtra.empty() ? row->userExtra
                                                : Json{{"role", "admin"}, {"fullName", "Rami Haddad"}, {"transferVerificationStatus", "approved"}};
    // Built once and used twice, so that the balance answer describes the same user who is signed
    // in.
    const Json signedIn = user(std::move(rights), std::move(extra));
    signIn(signedIn);
    answerBalance(service, signedIn);
    await(SessionStore::token());
    setPin(true);
    // Comes after the common answers, so that a row's answer to the same request is the one that
    // holds. A bare route uses the answers openings() found for it instead.
    if (row && row->arrange)
        row->arrange(service);
    else if (opening.answers)
        opening.answers(service);
    useLanguage(opening.language);
    Navigator* nav = startApplication(kSizes[0]);
    ASSERT_TRUE(nav);
    Clock::set(Clock::now());

    QStringList faults;
    // A dialog the screen opens (a load's error, a confirmation, a form) is looked at as the views
    // are, with a picture of its own, before it is closed.
    QString at;
    // Counted by the hook and read by the maintenance views through the pointer passed to
    // viewsOf(), so it has to live as long as they do.
    int dialogsSeen = 0;
    // Takes the place of a user at each alert dialog. It reads `at` by reference when the dialog
    // opens, so `at` has to name the present step before anything can open one.
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                ++dialogsSeen;
                                // Taken as it is: the screen may close it while a wait for stillness ran.
                                if (const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR"); !folder.isEmpty() && QDir().mkpath(folder))
                                    dialog->grab().save(QDir(folder).filePath(QStringLiteral("opening_dialog_%1.png").arg(at).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.]+")), QStringLiteral("_"))));
                                // Looked at before it is closed: reject() ends the dialog, and
                                // whoever asked goes on as if it had been cancelled.
                                for (const LayoutFault& fault : layoutFaults(dialog))
                                    faults.append(QStringLiteral("%1: [%2 in the dialog %3] %4").arg(at, fault.widget, nameOf(dialog), fault.what));
                                dialog->reject();
                            },
                            {}});
    for (const QSize& size : kSizes) {
        at = QStringLiteral("%1 in %2 at %3x%4").arg(opening.name, QLatin1String(opening.language)).arg(size.width()).arg(size.height());
        // The window gets its size before the route is opened, and the events are handled so that
        // the new size has reached the page area by then.
        root->resize(size);
        drainEvents();
        // Opened anew at each size, as the program opens it in a window of that size.
        QPointer<QWidget> screen = open(opening.route, row ? row->arguments : QVariantMap());
        if (!screen) {
            // A bare route may need arguments or a right this user lacks, which shows at the first
            // size and skips the case. A row is expected to open, and so is a route that has
            // already opened once.
            if (size == kSizes[0] && !row)
                GTEST_SKIP() << "not opened by this user without arguments";
            faults.append(at + QStringLiteral(": the screen did not open"));
            continue;
        }
        if (row) {
            // The returned widget serves as a yes or no here; what is measured is the navigator's
            // current page, taken below.
            if (!row->pushPage(screen, nav)) {
                faults.append(at + QStringLiteral(": the page the screen pushes did not open"));
                continue;
            }
        }
        // For a row this is the page just pushed, or the same page if the row changes its screen
        // in place; otherwise it is the route's own page.
        QPointer<QWidget> pane = nav->currentPage();
        ASSERT_TRUE(pane);
        const auto settleHere = [&] { settle(pane); };
        settleHere();
        // Settling handles events, in which a screen can close itself, so both pointers are
        // checked again before they are used.
        ASSERT_TRUE(pane && screen);
        // The sign-in screens show no sidebar; everywhere else it is pinned where the window is
        // wide enough.
        AppSidebar* sidebar = nullptr;
        // There may be more than one sidebar in the window, so the visible one is taken. If none
        // is visible the pointer stays null and the sidebar checks are left out.
        for (AppSidebar* shown : root->findChildren<AppSidebar*>())
            if (shown->isVisible())
                sidebar = shown;

        // The part common to all views of this size. `at` is built from it anew for each view, so
        // the view names do not pile up.
        const QString atSize = at;
        // The list of views is made once, from the screen as it opened, before the first view is
        // shown.
        for (const View& view : viewsOf(row ? pane.data() : screen.data(), settleHere, &dialogsSeen)) {
            const QString where = atSize + (view.name.isEmpty() ? QString() : QStringLiteral(", ") + view.name);
            // Set before show(), because the maintenance forms open their dialog inside it and the
            // hook names its faults and pictures by `at`.
            at = where;
            if (!view.show()) {
                faults.append(where + QStringLiteral(": the view did not show"));
                continue;
            }
            ASSERT_TRUE(pane);
            // mid(1) drops the slash of the route, and the other signs become underscores:
            // "/debt-book" in Arabic at the first size is saved as
            // "opening_debt_book_ar_1280x720".
            QString picture = QStringLiteral("opening_%1%2_%3_%4x%5")
                                  .arg(row ? opening.name : opening.route.mid(1),
                                       view.name.isEmpty() ? QString() : QStringLiteral("_") + view.name, QLatin1String(opening.language))
                                  .arg(size.width())
                                  .arg(size.height());
            picture.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
            saveScreenshot(root.get(), picture);

            QList<LayoutFault> found = layoutFaults(pane);
            if (sidebar) {
                // Wrong in both directions: a drawer in a window wide enough to pin it, and a
                // pinned sidebar in a narrower one.
                const bool wide = size.width() >= AppSidebar::persistentMinWindowWidth;
                if (sidebar->isPersistent() != wide)
                    found.append({nameOf(sidebar), wide ? QStringLiteral("the sidebar is a drawer") : QStringLiteral("the sidebar is pinned")});
                // The sidebar reports its own cut entries. They join the page's faults here, under
                // the same view name.
                for (const AppSidebar::ShownItem& item : sidebar->shownItems())
                    if (item.textCut)
                        found.append({nameOf(sidebar), QStringLiteral("cut in the sidebar: ") + item.label});
            }
            for (const LayoutFault& fault : found)
                faults.append(QStringLiteral("%1: [%2] %3").arg(where, fault.widget, fault.what));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The cases are made from the route table and the language table, so a route added to the table is
// opened here without a change to this test.
INSTANTIATE_TEST_SUITE_P(Routes, OpeningSize, ::testing::ValuesIn(openings()), caseName);

// The dialogs the card screens open before they act, at each size in both languages: the
// confirmations (one worded by language, one Arabic in both with a long name) and the system's
// print dialog, as the program's printing opens it over the window. None shows a fault of the
// layout check, and each lies within the window.
class OpeningDialogs : public ComposedScreensTest {};

TEST_F(OpeningDialogs, TheConfirmationsAndThePrintDialogAreWholeAtEachSize)
{
    onboardingSeen();
    signIn(user(broadRights(), Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    useLanguage("ar");
    ASSERT_TRUE(startApplication(kSizes[0]));
    QStringList faults;
    QString at;
    // Shared by the alert hook and the print dialog, which is opened in another way and is passed
    // in by hand.
    const auto look = [&](QWidget* dialog) {
        for (const LayoutFault& fault : layoutFaults(dialog))
            faults.append(QStringLiteral("%1: [%2 in %3] %4").arg(at, fault.widget, nameOf(dialog), fault.what));
        // Both rectangles are in screen coordinates: the window's is moved there by mapToGlobal(),
        // and a top-level dialog's frameGeometry() is there already and includes its frame.
        if (!QRect(root->mapToGlobal(QPoint(0, 0)), root->size()).contains(dialog->frameGeometry()))
            faults.append(QStringLiteral("%1: %2 reaches past the window").arg(at, nameOf(dialog)));
    };
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                look(dialog);
                                // Taken as it is: the screen may close it while a wait for stillness ran.
                                if (const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR"); !folder.isEmpty() && QDir().mkpath(folder))
                                    dialog->grab().save(QDir(folder).filePath(QStringLiteral("opening_dialog_%1.png").arg(at).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.]+")), QStringLiteral("_"))));
                                // Rejecting comes last and is what lets the ask() below return,
                                // with false as its answer.
                                dialog->reject();
                            },
                            {}});
    for (const char* language : {"ar", "en"}) {
        // The program was started in Arabic, so only English needs a switch, made while it is
        // running.
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        for (const QSize& size : kSizes) {
            root->resize(size);
            drainEvents();
            // Made inside the loops, after the switch, so the texts of the removal question are in
            // the language of this round.
            const AppLocalizer texts(AppLocaleService::instance().effectiveLocale());
            const auto key = [](const char* id) { return QStringLiteral("screens_inventory_screen.") + QLatin1String(id); };
            choice_dialogs::Question removal{texts.tr(key("011")), texts.tr(key("017")), texts.tr(key("012")), texts.tr(key("013")), true};
            // Worded in Arabic in both rounds, with a name in both scripts, so in the English
            // round a fixed Arabic text is laid out in an English program.
            choice_dialogs::Question transfer{QStringLiteral("تأكيد نقل البطاقة"),
                                              QStringLiteral("سيتم نقل ملكية البطاقة إلى ") + isolate(QStringLiteral("عبد الرحمن محمود الخطيب أبو سنينة - Abdelrahman Mahmoud Al-Khatib Trading")),
                                              QStringLiteral("إلغاء"), QStringLiteral("متابعة"), false, choice_dialogs::Texts::FixedArabic};
            for (const auto& [name, question] : {std::pair{"removal", removal}, std::pair{"transfer", transfer}}) {
                // Set before the question is asked, as the hook reads it while ask() is still
                // running.
                at = QStringLiteral("%1 confirmation in %2 at %3x%4").arg(QLatin1String(name), QLatin1String(language)).arg(size.width()).arg(size.height());
                EXPECT_FALSE(await(choice_dialogs::ask(navigator()->currentPage(), question))) << at.toStdString();
            }
            at = QStringLiteral("print dialog in %1 at %2x%3").arg(QLatin1String(language)).arg(size.width()).arg(size.height());
            plugins::PrintingService printing;
            // Not awaited yet: the task ends when the print dialog is answered, and that is done
            // further down, after the dialog has been looked at.
            auto printed = printing.printPdf(onePagePdf());
            QPrintDialog* dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                // The print dialog does not come through the alert hook, so it is looked for among
                // the program's top-level windows.
                for (QWidget* shown : QApplication::topLevelWidgets())
                    if ((dialog = qobject_cast<QPrintDialog*>(shown)) && dialog->isVisible())
                        return true;
                return false;
            })) << "no print dialog opened";
            look(dialog);
            saveScreenshot(dialog, QStringLiteral("opening_dialog_print_%1_%2x%3").arg(QLatin1String(language)).arg(size.width()).arg(size.height()));
            dialog->reject();
            // A rejected dialog means nothing was printed, which the task reports as false.
            // Awaiting it also ends the printing before `printing` goes out of scope.
            EXPECT_FALSE(await(std::move(printed)));
            // Objects given to deleteLater() go when their DeferredDelete event is delivered.
            // Sending those events now keeps a closed dialog from still being among the top-level
            // windows in the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pelvora::test
