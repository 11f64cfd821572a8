/*
 * Switches the language of the running application while a screen is open, then checks that no
 * text of the old language stays and that what the user did survives. The fixture owns the
 * application root and hands out its navigator; rights and service answers are set before it
 * starts. One test walks the route table by name, while others reach pages that have no route by
 * acting on the screens that open them. Leftover texts are polled, because a page may follow the
 * switch over several rounds of events. QPointers tell whether a page or field was kept or built
 * anew.
 */
#include "app/signin/otp_verification_screen.h"
#include "app/base/clock.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/shell/app_root.h"
#include "app/shell/entry_point.h"
#include "app/shell/route_guards.h"
#include "app/shell/splash_screen.h"
#include "app/wallet/balance_screen.h"

#include "shell/shell_fixture.h"
#include "support/language_check.h"
#include "support/long_list_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

namespace pelvora {
namespace {

using test::waitUntil;

// Every route of the table, opened in one language and switched to the other: none of its texts is
// left in the language it had.
class LanguageSwitchTest : public test::ShellTest {
protected:
    static QStringList leftovers(QWidget* page, bool nowEnglish) { return test::oldLanguageLeftovers(page, nowEnglish); }

    static void useLanguage(const char* code) { test::useLanguage(code); }

    void TearDown() override
    {
        // The root goes before the base fixture takes down its own part, so its widgets do not
        // outlive what that fixture set up for them.
        root.reset();
        ShellTest::TearDown();
    }

    // The application as it starts: its services, then a shown root with its first page (null when
    // that page never came).
    Navigator* startApplication()
    {
        // The services are installed before the root is made, as its first page may already ask
        // for them. The wait ends at depth 1, when that page is on the navigator; a caller has to
        // check for null before using the result.
        shell::installApplicationServices();
        root = std::make_unique<AppRoot>();
        root->resize(1280, 800);
        root->show();
        return waitUntil([&] { return root->navigator()->depth() == 1; }) ? root->navigator() : nullptr;
    }

    // The screen the page shows once its guards have let it through, or null.
    static QWidget* screenOf(QWidget* page)
    {
        if (!page)
            return nullptr;
        // Guards may be nested, so a frame whose content is another frame is passed over until the
        // innermost one gives the real screen. A frame still without content is passed over too.
        // The splash screen counts as no screen, so callers that poll go on waiting. A page
        // without any guard frame gives null, which is why the tests take pages pushed without a
        // route directly.
        for (RouteGuardFrame* frame : page->findChildren<RouteGuardFrame*>()) {
            QWidget* content = frame->content();
            if (content && !qobject_cast<RouteGuardFrame*>(content))
                return qobject_cast<SplashScreen*>(content) ? nullptr : content;
        }
        return nullptr;
    }

    std::unique_ptr<AppRoot> root;
};

// The route table in groups, each walked by a program of its own, so that the groups run side by side.
constexpr int kRouteGroups = 6;
class RouteGroupLanguageTest : public LanguageSwitchTest, public ::testing::WithParamInterface<int> {};

TEST_P(RouteGroupLanguageTest, EveryScreenOfTheRouteTableShowsOnlyTheNewLanguage)
{
    onboardingSeen();
    signIn(user(Json{{"isAdmin", true}, {"canViewSecuritySettings", true}, {"canViewContact", true},
                     {"canViewUsagePolicy", true}, {"canScanCards", true}, {"canViewLocations", true},
                     {"canViewBalance", true}, {"canViewTransactions", true}, {"canTransfer", true},
                     {"canIssueCards", true}, {"canViewCustomers", true}, {"canManageSystemSettings", true}},
                Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    Navigator* navigator = startApplication();
    ASSERT_TRUE(navigator);

    QStringList opened;
    const QList<RouteDefinition>& routes = RouteTable::routes();
    // Steps through the table by the number of groups: the parameter is the first index, so group
    // 2 takes routes 2, 8, 14 and so on. Each route falls into exactly one group, and a table
    // whose length is no multiple of 6 needs no special case.
    for (qsizetype index = GetParam(); index < routes.size(); index += kRouteGroups) {
        const RouteDefinition& route = routes[index];
        SCOPED_TRACE(route.name.toStdString());

        // Both directions are tried, from Arabic to English and from English to Arabic. A route
        // that cannot be opened, or that moves on elsewhere, leaves this loop at a `break`, so its
        // other direction is not tried either.
        for (const char* from : {"ar", "en"}) {
            useLanguage(from);
            const bool toEnglish = QLatin1String(from) == QLatin1String("ar");
            if (!navigator->pushNamedAndRemoveUntil(route.name))
                break; // it needs arguments to open
            QPointer<QWidget> screen;
            // Shown, or moved on elsewhere (a guard's refusal, a screen that needs what it was not given).
            if (!waitUntil([&] { return navigator->currentRouteName() != route.name || (screen = screenOf(navigator->currentPage())); },
                           std::chrono::seconds(10)) ||
                navigator->currentRouteName() != route.name)
                break;
            test::drainEvents();
            useLanguage(toEnglish ? "en" : "ar");
            // Every text, tooltip and field hint in the new language, but on the screens that are
            // Arabic in both.
            QStringList left;
            // True once nothing of the old language is left. `left` is filled anew at each poll,
            // so a failure prints the last state seen. If the application has gone to another
            // route, or the route is Arabic in both languages, the list stays empty and the poll
            // succeeds at once.
            const auto stillShown = [&] {
                QWidget* page = navigator->currentPage();
                left = page && navigator->currentRouteName() == route.name && !test::arabicInBothLanguages(route.name)
                    ? test::oldLanguageLeftovers(page, toEnglish)
                    : QStringList();
                return left.isEmpty();
            };
            EXPECT_TRUE(waitUntil(stillShown, std::chrono::seconds(10)))
                << "to " << (toEnglish ? "English" : "Arabic") << ", still shown: "
                << left.join(QStringLiteral(" | ")).left(400).toStdString();
            if (QLatin1String(from) == QLatin1String("ar"))
                opened.append(route.name);
        }
    }
    // Skipped routes do not fail by themselves; this asks that at least 2 of the group were
    // opened, so a group in which nothing opened cannot pass.
    EXPECT_GT(opened.size(), 1) << "most screens of the group opened: " << opened.join(' ').toStdString();
    useLanguage("ar");
}

INSTANTIATE_TEST_SUITE_P(Groups, RouteGroupLanguageTest, ::testing::Range(0, kRouteGroups));

// The screen stays the same object through the switch, with what the user typed, its cursor and the
// keyboard where they were.
TEST_F(LanguageSwitchTest, TypedTextAndTheKeyboardSurviveTheSwitch)
{
    onboardingSeen();
    Navigator* navigator = startApplication();
    ASSERT_TRUE(navigator);
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
    const auto field = [&](const char* name) -> QLineEdit* {
        QWidget* screen = screenOf(navigator->currentPage());
        QWidget* holder = screen ? screen->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        return holder ? holder->findChild<QLineEdit*>() : nullptr;
    };
    // The screen puts the keyboard in its first field by itself. Waiting for that keeps a late
    // focus from pulling the keyboard away from the password field clicked below.
    ASSERT_TRUE(waitUntil([&] { return field("identifierField") && field("identifierField")->hasFocus(); }));
    QPointer<QWidget> before = screenOf(navigator->currentPage());
    QTest::keyClicks(field("identifierField"), QStringLiteral("cashier"));
    QTest::mouseClick(field("passwordField"), Qt::LeftButton);
    ASSERT_TRUE(field("passwordField")->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));

    // Moves the cursor from 6, the end of "secret", to 5. QLineEdit::setText() puts the cursor at
    // the end, so a field filled again after the switch would show 6 and be found out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Taken before the switch, so that a field deleted and made anew reads as null below, even if
    // the new one holds the same text.
    QPointer<QLineEdit> identifier = field("identifierField");
    QPointer<QLineEdit> password = field("passwordField");

    useLanguage("en");
    test::drainEvents();
    ASSERT_TRUE(before) << "the login screen is not deleted";
    EXPECT_EQ(screenOf(navigator->currentPage()), before.data()) << "the same login screen";
    ASSERT_TRUE(identifier && password);
    EXPECT_EQ(identifier->text(), QStringLiteral("cashier"));
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
    EXPECT_EQ(password->cursorPosition(), 5);
    EXPECT_TRUE(password->hasFocus()) << "the keyboard where it was";
    useLanguage("ar");
}

// A page pushed without a route (the sign-in code step, opened by its real flows) follows the
// language too, and stays the same page: the code typed so far, the keyboard, the countdown and the
// code already sent are kept, nothing is asked of the service again.
TEST_F(LanguageSwitchTest, TheCodeStepFollowsTheLanguageAndKeepsItsState)
{
    using namespace std::chrono_literals;
    struct Flow {
        const char* name;
        const char* route;
    };
    const Flow flows[] = {{"sign-in", "/login"}, {"pending registration", "/register"}};
    onboardingSeen();
    // The clock is set by hand, so the countdown can be compared with an exact number of seconds
    // however long the polling takes.
    Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
    service.on("POST", QStringLiteral("/auth/request-otp"), test::FakeResponse::json(Json{{"message", "Code sent"}}));
    // A registration waiting for its code opens the code step in the registration screen's place.
    const Json pending{{"id", "reg-7"}, {"whatsapp", "970599123456"}, {"fullName", "Sama"}, {"countryCode", "970"}};
    service.on("POST", QStringLiteral("/auth/register/pending"),
               test::FakeResponse::json(Json{{"hasPendingRegistration", true}, {"pendingRegistration", pending}}));
    Navigator* navigator = startApplication();
    ASSERT_TRUE(navigator);
    const auto codeStep = [&] { return qobject_cast<OtpVerificationScreen*>(navigator->currentPage()); };

    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        useLanguage("ar");
        test::drainEvents();
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
        if (QLatin1String(flow.route) == QLatin1String("/login")) {
            const auto field = [&](const char* name) -> QLineEdit* {
                QWidget* screen = screenOf(navigator->currentPage());
                QWidget* holder = screen ? screen->findChild<QWidget*>(QLatin1String(name)) : nullptr;
                return holder ? holder->findChild<QLineEdit*>() : nullptr;
            };
            ASSERT_TRUE(waitUntil([&] { return field("identifierField") && field("passwordField"); }));
            field("identifierField")->setText(QStringLiteral("0599123456"));
            field("passwordField")->setText(QStringLiteral("secret"));
            QWidget* screen = screenOf(navigator->currentPage());
            QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
        } else {
            ASSERT_TRUE(waitUntil([&] { return screenOf(navigator->currentPage()) != nullptr; }));
            navigator->push(QString::fromLatin1(flow.route));
        }
        ASSERT_TRUE(waitUntil([&] { return codeStep() != nullptr; })) << "the code step opened";
        QPointer<OtpVerificationScreen> page = codeStep();
        auto* code = page->findChild<QWidget*>(QStringLiteral("codeField"))->findChild<QLineEdit*>();
        ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }));
        QTest::keyClicks(code, QStringLiteral("1234"));
        // Position 2 of 4 is neither the start nor the end, so a field filled anew, with its
        // cursor at the end, would not pass for the old one.
        code->setCursorPosition(2);
        Clock::advance(7s);
        // This count must be reached before the switches begin; the clock is not advanced again
        // for this flow, so both switches must leave it at the cooldown less 7.
        ASSERT_TRUE(waitUntil([&] { return page->controller().secondsLeft == otp::resendCooldownSeconds - 7; }));
        auto* countdown = page->findChild<QLabel*>(QStringLiteral("countdownLine"));
        // Counted once the page is open, so a request sent by the flow itself is already included,
        // and any further one shows as a difference.
        const qsizetype asked = service.requestsTo("POST", QStringLiteral("/auth/request-otp")).size();

        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool toEnglish = QLatin1String(to) == QLatin1String("en");
            // Since the seconds stay the same between the two readings, a different line can come
            // from the language alone.
            const QString countdownBefore = countdown->text();
            useLanguage(to);
            QStringList left;
            // The page is tested inside the lambda because a switch that deleted it leaves null
            // here; the poll then runs out and the assertion after it names the cause.
            EXPECT_TRUE(waitUntil([&] {
                left = page ? leftovers(page, toEnglish) : QStringList();
                return page && left.isEmpty();
            })) << "still shown: " << left.join(QStringLiteral(" | ")).toStdString();
            ASSERT_TRUE(page) << "the same page, not one built anew";
            ASSERT_EQ(codeStep(), page.data());
            EXPECT_EQ(code->text(), QStringLiteral("1234"));
            EXPECT_EQ(code->cursorPosition(), 2);
            EXPECT_TRUE(code->hasFocus());
            EXPECT_EQ(page->controller().secondsLeft, otp::resendCooldownSeconds - 7);
            EXPECT_NE(countdown->text().toStdString(), countdownBefore.toStdString()) << "the countdown in the new language";
            EXPECT_EQ(service.requestsTo("POST", QStringLiteral("/auth/request-otp")).size(), asked);
        }
    }
}

// The other pages pushed without a route, each opened through its real flow: none is left in the
// old language after a switch either way, and each stays the same page (its opener may be waiting
// on it).
TEST_F(LanguageSwitchTest, PagesPushedWithoutARouteFollowTheLanguage)
{
    // One page to open. `open` is called again and again until it returns true, so it may take
    // several steps, one per call. It must return true with the press that opens the page itself,
    // since the widget it was given in that call is noted as the opener.
    struct Page {
        const char* name;
        const char* route;
        // Opens the page from what is on top (the routed screen, or a page it pushed); false while
        // it found nothing to press yet.
        std::function<bool(QWidget* shown)> open;
        // Shown on the page once it has loaded what it shows (none: at once).
        const char* loaded = nullptr;
        // A field the user types into before the switches (none: the page has no input); what was
        // typed and the focus stay through both.
        const char* typed = nullptr;
    };
    // Presses the first PelveraButton inside the first widget of the given name. Returns false
    // while there is no such holder or it has no button yet, so that the caller's poll tries
    // again.
    const auto pressIn = [](const char* holder) {
        return [holder](QWidget* screen) {
            const QList<QWidget*> found = screen->findChildren<QWidget*>(QLatin1String(holder));
            const QList<PelveraButton*> buttons = found.isEmpty() ? QList<PelveraButton*>() : found.first()->findChildren<PelveraButton*>();
            if (buttons.isEmpty())
                return false;
            QTest::mouseClick(buttons.first(), Qt::LeftButton);
            return true;
        };
    };
    // Presses the first widget of that name itself. One that exists but is hidden gives false, so
    // the press waits until it can be reached.
    const auto tap = [](const char* name) {
        return [name](QWidget* screen) {
            const QList<QWidget*> found = screen->findChildren<QWidget*>(QLatin1String(name));
            if (found.isEmpty() || !found.first()->isVisible())
                return false;
            QTest::mouseClick(found.first(), Qt::LeftButton);
            return true;
        };
    };
    // The balance screen's actions, pressed once it has loaded (a press while it loads may be lost
    // in its redraw).
    const auto onBalance = [tap](const char* name) {
        return [tap, name](QWidget* screen) {
            auto* balance = qobject_cast<BalanceScreen*>(screen);
            return balance && !balance->isLoading() && !balance->isRefreshing() && tap(name)(screen);
        };
    };
    const Page pages[] = {
        {"merchant actions", "/supported-locations", pressIn("locationTile")},
        {"print request details", "/card-print-requests",
         [tap](QWidget* screen) {
             // The requests are on the second tab.
             auto* tabs = screen->findChild<QTabBar*>(QStringLiteral("printRequestTabs"));
             // Takes at least two calls: the first changes to tab 1 and returns false, a later one
             // finds that tab current and presses the card.
             if (tabs && tabs->currentIndex() != 1) {
                 QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                 return false;
             }
             return tap("printRequestCard")(screen);
         }},
        {"print request form", "/card-print-requests", tap("newPrintRequestButton")},
        {"print request recipients", "/card-print-requests",
         [tap](QWidget* shown) {
             // Recipients are chosen for the private kinds of card only.
             if (shown->objectName() != QLatin1String("printRequestPage")) {
                 tap("newPrintRequestButton")(shown);
                 return false;
             }
             // One step per call: the list's button opens the form, the queue kind is chosen on
             // the form, and once the button for picking users is visible it is pressed. That last
             // press alone returns true, so the form, not the list, is noted as the opener.
             if (tap("pickUsersButton")(shown))
                 return true;
             tap("type_queue")(shown);
             return false;
         }},
        {"transaction details", "/transactions", tap("transactionRow"), "detailLabel"},
        {"debt book customer", "/debt-book",
         [](QWidget* screen) {
             auto* customers = screen->findChild<RecordList*>(QStringLiteral("customerList"));
             return customers && customers->shownCount() > 0 && test::activateByKeyboard(customers, 0);
         },
         "entryList"},
        {"top-up request", "/balance", onBalance("topupRequestAction"), nullptr, "amountField"},
        {"withdrawal request", "/balance", onBalance("withdrawalAction"), nullptr, "accountField"},
        {"transfer", "/balance", onBalance("transferAction"), nullptr, "phoneField"},
    };
    onboardingSeen();
    const Json permissions{{"canViewLocations", true}, {"canRequestCardPrinting", true}, {"canViewTransactions", true},
                           {"canManageDebtBook", true}, {"canIssueCards", true}, {"canIssueQueueTickets", true},
                           {"canViewBalance", true}, {"canTransfer", true}};
    // The sign-in, /users/me and /balance/me all give the same rights and the same approved
    // status, so a refresh of the user does not take away an action that one of the pages above
    // needs.
    Json verified = permissions;
    verified["transferVerificationStatus"] = "approved";
    signIn(user(permissions, verified));
    test::await(SessionStore::token());
    setPin(true);
    const Json location{{"id", 1}, {"title", "Far Branch"}, {"address", "Rafah"}, {"phone", "0599000001"}};
    service.on("GET", QStringLiteral("/supported-locations/dashboard"),
               test::FakeResponse::json(Json{{"locations", Json::array({location})}, {"myLocations", Json::array()}}));
    service.on("GET", QStringLiteral("/users/me"), test::FakeResponse::json(Json{{"user", user(permissions, verified)}}));
    service.on("GET", QStringLiteral("/admin/settings/fees"), test::FakeResponse::json(Json{{"fees", Json::object()}}));
    const Json request{{"status", "printing"}, {"cardType", "queue"}, {"quantity", 12.0}, {"totalAmount", 30},
                       {"createdAt", "2026-03-04 10:00"}};
    service.on("GET", QStringLiteral("/cards/print-requests"), test::FakeResponse::json(Json{{"requests", Json::array({request})}}));
    service.on("GET", QStringLiteral("/cards/usage-report"),
               test::FakeResponse::json(Json{{"summary", Json::object()}, {"items", Json::array()}}));
    const Json transaction{{"id", "t1"}, {"type", "topup"}, {"amount", 10}, {"balanceDelta", 10}, {"fee", 0},
                           {"createdAt", "2026-04-10 14:30"}};
    service.on("GET", QStringLiteral("/transactions/me"),
               test::FakeResponse::json(Json{{"transactions", Json::array({transaction})},
                                             {"pagination", {{"currentPage", 1}, {"lastPage", 1}}},
                                             {"summary", {{"currentBalance", 10}, {"totalCredits", 10}, {"totalDebits", 0}}}}));
    const Json debtor{{"id", 17}, {"clientRef", "c17"}, {"fullName", "Sara Ali"}, {"totalDebt", 1500}, {"totalPaid", 0},
                      {"remainingAmount", 1500}, {"lastEntryAt", "2024-01-31T21:05:00Z"}};
    // Belongs to the debtor above through customerId 17, and its 1500 is the whole of that
    // debtor's remaining amount, so the two records agree.
    const Json debt{{"id", 500}, {"customerId", 17}, {"type", "debt"}, {"amount", 1500}, {"occurredAt", "2024-01-31T06:30:00Z"}};
    service.on("GET", QStringLiteral("/debt-book/snapshot"),
               test::FakeResponse::json(Json{{"customers", Json::array({debtor})}, {"entries", Json::array({debt})},
                                             {"summary", {{"customersCount", 1}, {"openCustomersCount", 1}}},
                                             {"syncedAt", "2024-01-31T21:05:00Z"}}));
    service.on("GET", QStringLiteral("/balance/me"),
               test::FakeResponse::json(Json{{"user", user(permissions, verified)}, {"statement", Json::array()},
                                             {"pagination", {{"currentPage", 1}, {"lastPage", 1}}},
                                             {"summary", Json::object()}}));
    service.on("GET", QStringLiteral("/app/topup-request-settings"), test::FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}}}));
    const Json method{{"id", 3}, {"code", "palpay"}, {"title", "PalPay"}, {"accountNumber", "0599000000"}};
    service.on("GET", QStringLiteral("/wallet/topup-request/options"),
               test::FakeResponse::json(Json{{"topupRequest", {{"enabled", true}, {"minAmount", 10}}},
                                             {"methods", Json::array({method})}, {"feePercent", 1.5}}));
    service.on("GET", QStringLiteral("/wallet/withdrawal/options"),
               test::FakeResponse::json(Json{{"methods", Json::array({method})}, {"feePercent", 1.5}}));
    Navigator* navigator = startApplication();
    ASSERT_TRUE(navigator);

    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        useLanguage("ar");
        test::drainEvents();
        navigator->pushNamedAndRemoveUntil(QString::fromLatin1(page.route));
        // Kept to tell the routed page from those pushed on it: the routed one has guard frames,
        // so its screen is taken through screenOf(), while a pushed page is handed to `open` as it
        // is.
        QWidget* routed = navigator->currentPage();
        QPointer<QWidget> opener;
        ASSERT_TRUE(waitUntil([&] {
            QWidget* top = navigator->currentPage();
            QWidget* shown = top == routed ? screenOf(top) : top;
            if (!shown || !page.open(shown))
                return false;
            opener = shown;
            return true;
        })) << "opened from " << page.route;
        // For the recipients the opener is the form, itself a page on top of the routed one, so
        // both comparisons are needed. For the other rows the opener is the screen inside the
        // routed page, and the test against `routed` is the one that waits.
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() != opener && navigator->currentPage() != routed; }));
        ASSERT_TRUE(navigator->currentRouteName().isEmpty());
        QPointer<QWidget> pushed = navigator->currentPage();
        if (page.loaded) {
            ASSERT_TRUE(waitUntil([&] {
                const QList<QWidget*> shown = pushed ? pushed->findChildren<QWidget*>(QLatin1String(page.loaded)) : QList<QWidget*>();
                return !shown.isEmpty() && shown.first()->isVisibleTo(pushed);
            })) << "loaded";
        }
        QPointer<QLineEdit> field;
        if (page.typed) {
            QWidget* holder = pushed->findChild<QWidget*>(QLatin1String(page.typed));
            ASSERT_TRUE(holder) << page.typed;
            field = qobject_cast<QLineEdit*>(holder);
            // The name may be on the line edit itself or on a widget around it.
            if (!field)
                field = holder->findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, QStringLiteral("120"));
        }
        // Read back from the field, not taken as "120", because a field may limit or reshape what
        // is typed; the switches must keep whatever it shows.
        const QString typedText = field ? field->text() : QString();
        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool toEnglish = QLatin1String(to) == QLatin1String("en");
            useLanguage(to);
            QStringList left;
            EXPECT_TRUE(waitUntil([&] {
                left = pushed ? leftovers(pushed, toEnglish) : QStringList();
                return pushed && left.isEmpty();
            })) << "still shown: " << left.join(QStringLiteral(" | ")).toStdString();
            ASSERT_TRUE(pushed);
            EXPECT_EQ(navigator->currentPage(), pushed.data()) << "the same page";
            if (page.typed) {
                ASSERT_TRUE(field) << "the same field";
                EXPECT_EQ(field->text(), typedText);
                // The window's own record of the focus is asked, which holds even while the window
                // is not the active one; hasFocus() would then be false.
                EXPECT_EQ(field->window()->focusWidget(), field.data()) << "the focus stays";
            }
        }
    }
}

} // namespace
} // namespace pelvora
