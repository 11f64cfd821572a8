// The administrators' customer list driven offscreen over the fake service: the query each action
// sends, the page correction, the access check and what a card shows.
#include "app/admin/customers/admin_customer_card.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/admin/customers/customer_forms.h"
#include "app/admin/customers/customer_list_rules.h"
#include "app/core/app_theme.h"

#include "app/services/error_hooks.h"

#include "signin/screen_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimeZone>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// Builds one page of the list as the service would send it. Ids count up from 100 and balances in
// tens, so customersAnswer(3, 1, 5) holds customers 100, 101 and 102 with balances 0, 10 and 20 on
// page 1 of 5. The page numbers are independent of count, which lets a test claim pages that do
// not fit together.
Json customersAnswer(int count, int currentPage = 1, int lastPage = 1)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", 100 + i}, {"username", "user" + std::to_string(i)}, {"balance", 10 * i}});
    return {{"customers", list}, {"pagination", {{"currentPage", currentPage}, {"lastPage", lastPage}}}};
}

class AdminCustomersScreenTest : public test::ScreenTest {
protected:
    // The route table is filled before the base SetUp() runs. It knows one name only; any other
    // gives a null page.
    void SetUp() override
    {
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == AdminCustomersScreen::routeName ? AdminCustomersScreen::create(arguments) : nullptr;
        };
        ScreenTest::SetUp();
    }
    // Each flag becomes one permission, so a test can grant viewing without managing or the
    // reverse. It may be called again in the same test to change the rights under an open screen.
    void signInAdmin(bool view = true, bool manage = true)
    {
        signIn(Json{{"id", 1}, {"username", "admin"}, {"permissions", {{"canViewCustomers", view}, {"canManageUsers", manage}}}});
    }
    // Opens the list by its route and waits for the first load to end, so a caller starts from a
    // settled screen with that first request already counted in queries(). The result is null when
    // the page on top is of another type.
    AdminCustomersScreen* openList()
    {
        open(AdminCustomersScreen::routeName);
        auto* screen = qobject_cast<AdminCustomersScreen*>(navigator->currentPage());
        if (screen)
            settle(screen);
        return screen;
    }
    // A load shows in two ways, as the Loading face or as a refresh, and both must be over. This
    // only helps once a load has begun: called before one starts, it returns at once.
    void settle(AdminCustomersScreen* screen)
    {
        waitUntil([screen] { return screen->face() != AdminCustomersScreen::Face::Loading && !screen->isRefreshing(); });
    }
    // The raw query strings of the list requests the server has received so far, first one first.
    // They are compared undecoded, so the order and spelling of the parameters matter to the tests
    // as well as their values.
    QList<QByteArray> queries() const
    {
        QList<QByteArray> sent;
        for (const test::FakeRequest& request : server->requestsTo("GET", "/admin/customers"))
            sent.append(request.rawQuery);
        return sent;
    }
};

TEST_F(AdminCustomersScreenTest, EachActionSendsItsQuery)
{
    signInAdmin();
    // This one answer serves every list request in the test and always says page 1 of 5, even when
    // page 3 was asked for. The expected queries below depend on that.
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(3, 1, 5)));
    AdminCustomersScreen* screen = openList();
    ASSERT_EQ(screen->face(), AdminCustomersScreen::Face::List);
    test::saveScreenshot(window.get(), QStringLiteral("admin_customers_ar"));

    // Page 3 is requested, but the answer names page 1 and the screen takes its page from the
    // answer. The summary request that follows therefore asks for page 1.
    screen->goToPage(3);
    settle(screen);
    screen->toggleSummary();
    settle(screen);
    screen->toggleSummary(); // off again: only hides the card
    // The summary was switched off just before, so this query must no longer carry
    // includeFinancialSummary.
    screen->changeSortMode(QStringLiteral("profit_desc"));
    settle(screen);
    screen->changeSortMode(QStringLiteral("profit_desc")); // already chosen
    // A widget reports hasFocus() only while its window is the active one, so the focus checks
    // below would fail without this.
    window->activateWindow();
    click(find<QToolButton>("searchToggle"));
    drainEvents();
    QLineEdit* search = find<QLineEdit>("searchField");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->hasFocus()) << "the toggle puts the keyboard in the field";
    // The blanks around the word are deliberate: the query must carry q=sam, while the field must
    // go on showing the text exactly as typed.
    QTest::keyClicks(search, QStringLiteral("  sam  "));
    drainEvents();
    // Four requests are due by now: the opening load, page 3, the summary switched on and the new
    // sort order. Hiding the summary, choosing the same order again and typing add none.
    const qsizetype beforeEnter = queries().size();
    // From here the field is looked up by name each time instead of through the search pointer,
    // because a load redraws the screen and may put another widget in its place.
    QTest::keyClick(find<QLineEdit>("searchField"), Qt::Key_Return);
    settle(screen);
    drainEvents();
    ASSERT_TRUE(find<QLineEdit>("searchField"));
    EXPECT_EQ(find<QLineEdit>("searchField")->text(), QStringLiteral("  sam  ")) << "the typed text survives the redraw";
    EXPECT_TRUE(find<QLineEdit>("searchField")->hasFocus()) << "and so does the keyboard";
    // Clearing is an action of its own: it loads the list again without q and keeps the chosen
    // order, which is the last entry expected below.
    click(find<QToolButton>("clearSearch"));
    settle(screen);
    drainEvents();

    const QList<QByteArray> expected{
        "page=1&perPage=12&sort=newest",
        "page=3&perPage=12&sort=newest",
        "page=1&perPage=12&sort=newest&includeFinancialSummary=true", // the answer's page 1 became the page
        "page=1&perPage=12&sort=profit_desc",
        "page=1&perPage=12&sort=profit_desc&q=sam",
        "page=1&perPage=12&sort=profit_desc",
    };
    EXPECT_EQ(beforeEnter, 4) << "typing sends nothing";
    EXPECT_EQ(queries(), expected);
}

TEST_F(AdminCustomersScreenTest, EveryRequestSendsTheSearchTheFieldShowsAndTheClearButtonFollowsTyping)
{
    signInAdmin();
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(3, 1, 5)));
    AdminCustomersScreen* screen = openList();
    window->activateWindow();
    click(find<QToolButton>("searchToggle"));
    drainEvents();
    // Replaces the field's text through the keyboard, as a user would: select all, delete, type.
    // An empty text types nothing and so leaves the field empty. The ASSERT inside ends only this
    // lambda, not the test that calls it.
    const auto retype = [this](const QString& text) {
        QLineEdit* field = find<QLineEdit>("searchField");
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        drainEvents();
    };
    // isVisibleTo() asks whether the button is hidden within the panel, whatever the state of the
    // windows above it. A button that does not exist counts as not shown.
    const auto clearShown = [this] {
        auto* clear = find<QToolButton>("clearSearch");
        return clear && clear->isVisibleTo(find<QWidget>("searchPanel"));
    };
    retype(QStringLiteral("  sam "));
    EXPECT_TRUE(clearShown()) << "typed text: the clear button shows at once";
    retype(QString());
    EXPECT_FALSE(clearShown()) << "an empty field: no clear button";
    retype(QStringLiteral("   "));
    EXPECT_FALSE(clearShown()) << "only blanks: nothing to clear";
    // This adds to the three blanks already there, giving "   x": a single character that is not
    // blank is enough to bring the button back.
    QTest::keyClicks(find<QLineEdit>("searchField"), QStringLiteral("x"));
    EXPECT_TRUE(clearShown());
    EXPECT_EQ(queries().size(), 1) << "typing sends nothing";

    // Each button sends what the field shows now, not the search last submitted.
    retype(QStringLiteral("  first "));
    // Submits "first" so that the screen has a stored search. A button that sent this one instead
    // of the field's present text would produce q=first in the rows below.
    QTest::keyClick(find<QLineEdit>("searchField"), Qt::Key_Return);
    settle(screen);
    // The rows build on each other and must stay in this order. The sort order chosen in the first
    // is still in the second and third queries, and the summary opened in the second is still
    // asked for in the third. There the field holds only blanks, so q is left out, and the next
    // page after page 1 is 2.
    const struct {
        const char* button;
        QString typed;
        std::string query;
    } presses[] = {
        {"sort.profit_desc", QStringLiteral(" nadia  "), "page=1&perPage=12&sort=profit_desc&q=nadia"},
        {"summaryToggle", QStringLiteral("rami "), "page=1&perPage=12&sort=profit_desc&includeFinancialSummary=true&q=rami"},
        {"adminPageNext", QStringLiteral("   "), "page=2&perPage=12&sort=profit_desc&includeFinancialSummary=true"},
    };
    for (const auto& press : presses) {
        retype(press.typed);
        // Counted after the typing, so the check that follows proves that the click alone sent
        // exactly one request.
        const qsizetype before = queries().size();
        click(find<QWidget>(QLatin1String(press.button)));
        settle(screen);
        ASSERT_EQ(queries().size(), before + 1) << press.button;
        EXPECT_EQ(queries().last().toStdString(), press.query) << press.button;
        ASSERT_TRUE(find<QLineEdit>("searchField")) << press.button;
        EXPECT_EQ(find<QLineEdit>("searchField")->text(), press.typed) << press.button << ": the field keeps what was typed";
    }
}

TEST_F(AdminCustomersScreenTest, TheQuickSummaryButtonBesideTheCountersOpensAndClosesTheSummary)
{
    signInAdmin();
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(3, 1, 5)));
    AdminCustomersScreen* screen = openList();
    // From here the answer names page 3. With the first answer still in place the screen would
    // fall back to page 1 after goToPage(3), and the summary request could not show that the page
    // is kept.
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(3, 3, 5)));
    screen->goToPage(3);
    settle(screen);
    click(find<QToolButton>("searchToggle"));
    drainEvents();
    auto* button = find<QToolButton>("quickSummary");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), test::arText("screens_admin_customers_screen.049"));
    auto* counters = find<QLabel>("counters");
    ASSERT_TRUE(counters);
    // Both rectangles are mapped into the window's coordinates, since positions relative to
    // different parents cannot be compared.
    const QRect buttonAt(button->mapTo(window.get(), QPoint(0, 0)), button->size());
    const QRect countersAt(counters->mapTo(window.get(), QPoint(0, 0)), counters->size());
    // Two spans overlap when each starts no lower than the other ends. A button from 100 to 130
    // shares a line with counters from 110 to 125, but not with counters that start at 131.
    EXPECT_TRUE(buttonAt.top() <= countersAt.bottom() && countersAt.top() <= buttonAt.bottom()) << "on the counters' line";
    EXPECT_FALSE(find<QWidget>("summaryCard"));

    click(button);
    settle(screen);
    drainEvents();
    EXPECT_EQ(queries().last().toStdString(), "page=3&perPage=12&sort=newest&includeFinancialSummary=true")
        << "the same page, with the summary";
    EXPECT_TRUE(find<QWidget>("summaryCard"));
    const qsizetype loads = queries().size();
    // The button is found again rather than reused, because the load since the first press has
    // redrawn the screen.
    click(find<QToolButton>("quickSummary"));
    drainEvents();
    EXPECT_FALSE(find<QWidget>("summaryCard")) << "pressed again: the summary closes";
    EXPECT_EQ(queries().size(), loads) << "closing sends nothing";
}

TEST_F(AdminCustomersScreenTest, APageBeyondTheLastIsAskedAgainAndAnswersAreClamped)
{
    signInAdmin();
    // The answers are handed out in turn. Opening gets page 1 of 9. Asking for page 5 gets "5 of
    // 3", which is past the end, so the screen asks for page 3 by itself and receives "9 of 4".
    server->on("GET", "/admin/customers",
               QList<FakeResponse>{FakeResponse::json(customersAnswer(2, 1, 9)), FakeResponse::json(customersAnswer(2, 5, 3)),
                                   FakeResponse::json(customersAnswer(2, 9, 4))});
    AdminCustomersScreen* screen = openList();
    screen->goToPage(5);
    settle(screen);
    // Page 3 being the last query also shows that the correction stops there: the third answer
    // names a page beyond its own last one too, yet it is clamped to 4 for display and not asked
    // for again.
    EXPECT_EQ(queries().last(), "page=3&perPage=12&sort=newest");
    EXPECT_EQ(screen->page(), 4) << "currentPage 9 of 4 shows page 4";
    EXPECT_EQ(screen->lastPage(), 4);

    // This answer has neither pagination nor summary. The page falls back to 1 of 1 and the pill
    // counts the customers received, here 7.
    server->on("GET", "/admin/customers", FakeResponse::json({{"customers", customersAnswer(7)["customers"]}}));
    screen->refresh();
    settle(screen);
    EXPECT_EQ(screen->page(), 1);
    EXPECT_EQ(screen->lastPage(), 1);
    EXPECT_EQ(find<QLabel>("countPill")->text(), "7") << "no count in the summary: the customers shown";
}

TEST_F(AdminCustomersScreenTest, ANarrowTopBarFoldsItsActionsIntoOneMenu)
{
    signInAdmin();
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(1)));
    openList();
    // Two neighbouring widths pin the boundary: at 699 the single menu takes the place of the
    // separate buttons, and at 700 they are back. Exactly one of the two forms may exist at a
    // time.
    for (const int width : {699, 700}) {
        window->resize(width, 700);
        drainEvents();
        const bool wide = width >= 700;
        EXPECT_EQ(find<QToolButton>("actionsMenu") != nullptr, !wide) << width;
        EXPECT_EQ(find<QToolButton>("searchToggle") != nullptr, wide) << width;
    }
}

TEST_F(AdminCustomersScreenTest, AccessIsCheckedOnEveryLoadAndAFailedFirstLoadCanBeRetried)
{
    // Only viewing is withheld; managing users stays granted and must not open the list by itself.
    // The check comes before the request, so nothing reaches the service.
    signInAdmin(false);
    AdminCustomersScreen* screen = openList();
    EXPECT_EQ(screen->face(), AdminCustomersScreen::Face::Locked);
    EXPECT_TRUE(queries().isEmpty());

    // The rights are now the other way round. The same screen object is refreshed rather than
    // opened again, which shows that the access check runs on each load and that a locked screen
    // can recover.
    signInAdmin(true, false);
    // The first load after unlocking fails with a 500 and the second succeeds, so one more
    // refresh() has to lead from LoadError to the list.
    server->on("GET", "/admin/customers",
               QList<FakeResponse>{FakeResponse::json({{"message", "down"}}, 500), FakeResponse::json(customersAnswer(2))});
    screen->refresh();
    settle(screen);
    EXPECT_EQ(screen->face(), AdminCustomersScreen::Face::LoadError);
    screen->refresh();
    settle(screen);
    EXPECT_EQ(screen->face(), AdminCustomersScreen::Face::List);
    // Viewing alone gives the list but no way to change anything: neither the button that adds a
    // user nor the menu on the cards is created.
    EXPECT_FALSE(find<QToolButton>("addUser")) << "without canManageUsers";
    EXPECT_FALSE(find<QToolButton>("cardMenu"));
}

TEST_F(AdminCustomersScreenTest, TheCardMenuListsOnlyTheActionsGiven)
{
    // The role label holds only blanks and counts as absent, so the chip falls back to the
    // translated name of the role.
    const Json customer{{"username", "sam"}, {"role", "admin"}, {"roleLabel", "  "}, {"balance", -5}};
    // Both optional callbacks are empty, so the card has no entry to offer and creates no menu
    // button at all.
    AdminCustomerCard bare(customer, [] {}, {}, {}, window.get());
    EXPECT_FALSE(bare.findChild<QToolButton*>("cardMenu"));
    EXPECT_EQ(bare.findChild<QLabel*>("statusChipValue")->text(), test::arText("shared.role_admin"));
    int sent = 0;
    // With just the last callback given, the menu holds one entry, and triggering it must run that
    // callback once.
    AdminCustomerCard card(customer, [] {}, {}, [&sent] { ++sent; }, window.get());
    auto* menu = card.findChild<QToolButton*>("cardMenu");
    ASSERT_TRUE(menu && menu->menu());
    ASSERT_EQ(menu->menu()->actions().size(), 1);
    EXPECT_EQ(menu->menu()->actions()[0]->text(), test::arText("widgets_admin_admin_customer_card.010"));
    menu->menu()->actions()[0]->trigger();
    EXPECT_EQ(sent, 1);
}

TEST_F(AdminCustomersScreenTest, TheCardMenuSendsCredentialsOncePerCustomerAtATime)
{
    signInAdmin();
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(2)));
    // Holds back the answer for customer 100 until deliver() is called, which keeps that request
    // open while the test tries the same customer again and then another one.
    test::HeldAnswer held(FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/100/send-otp", held.handler());
    server->on("POST", "/admin/users/101/send-otp", FakeResponse::json(Json::object(), 405));
    server->on("GET", "/admin/users/101/send-otp", FakeResponse::json({{"message", "by get"}}));
    server->on("POST", "/admin/users/100/resend-account-details", FakeResponse::json(Json::object()));
    AdminCustomersScreen* screen = openList();
    ASSERT_TRUE(find<QToolButton>("cardMenu"));

    // Cancelled: nothing sent, nothing held.
    steps = {press("cancelButton")};
    test::await(screen->sendCustomerOtp(screen->customers()[0]));
    EXPECT_TRUE(server->requestsTo("POST", "/admin/users/100/send-otp").isEmpty());

    steps = {press("confirmButton")};
    // Started without waiting for it: the answer is held until further down, so awaiting here
    // would never come to an end.
    ErrorHooks::detach(screen->sendCustomerOtp(screen->customers()[0]));
    // The request must have reached the server before the next call, otherwise the second attempt
    // would not meet one still under way.
    waitUntil([&held] { return held.arrived(); });
    test::await(screen->sendCustomerOtp(screen->customers()[0])); // still being served: no question
    steps = {press("confirmButton")};
    test::await(screen->sendCustomerOtp(screen->customers()[1])); // another customer goes at once
    EXPECT_EQ(server->requestsTo("GET", "/admin/users/101/send-otp").size(), 1) << "a 405 is asked again as GET";
    deliver(held, "/admin/users/100/send-otp");
    // The five dialogs are the cancelled question, the question for customer 100, the question for
    // 101, the result for 101 and, once delivered, the result for 100. The repeated attempt for
    // 100 adds none, which is how its silent refusal is proved.
    expectDialogs(5);
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/100/send-otp").size(), 1);
    // Customer 101 finished first, so its result comes before that of 100. A message in the answer
    // is shown as it is, while the empty answer for 100 leads to the screen's own text.
    EXPECT_EQ(dialogs[3].message, "by get");
    EXPECT_EQ(dialogs[4].message, QStringLiteral("تم إرسال رمز التحقق للمستخدم."));

    // The delivery channel is chosen inside the dialog before confirming, and must turn up as
    // deliveryMethod in the request.
    steps = {[](QDialog* dialog) {
        click(dialog->findChild<QWidget*>("delivery:sms"));
        pressButton(dialog, "confirmButton");
    }};
    test::await(screen->resendCustomerCredentials(screen->customers()[0]));
    // value(0) yields a default request when none was sent, so the lookup does not reach past the
    // end of an empty list.
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/100/resend-account-details").value(0).json(),
              (Json{{"regeneratePassword", true}, {"deliveryMethod", "sms"}}));
    EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customers_screen.016"));

    // A customer without an id cannot be addressed at the service, so a message appears instead.
    test::await(screen->resendCustomerCredentials(Json{{"username", "no id"}}));
    EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customers_screen.027"));
}

TEST_F(AdminCustomersScreenTest, TheCreationPageChecksItsEntriesThenCreatesAndReloads)
{
    signInAdmin();
    server->on("GET", "/admin/customers", FakeResponse::json(customersAnswer(2, 1, 3)));
    // The first creation is refused with a 422 and the second accepted, which lets one filled form
    // be submitted twice.
    server->on("POST", "/admin/users", QList<FakeResponse>{FakeResponse::json({{"message", "taken"}}, 422),
                                                            FakeResponse::json(Json::object())});
    AdminCustomersScreen* screen = openList();
    screen->goToPage(2);
    settle(screen);
    click(find<QToolButton>("addUser"));
    ASSERT_TRUE(test::waitUntil([this] { return navigator->currentPage()->objectName() == "createCustomerPage"; }));
    auto* page = qobject_cast<CreateCustomerPage*>(navigator->currentPage());
    ASSERT_TRUE(page);
    // Each row is a username, a phone and the key of the message expected. "--" holds no digit and
    // counts as no phone, so it gives the same message as an empty username. "ab" is too short and
    // "sa m" contains a blank, and both get the message about the username's form.
    const QList<std::tuple<QString, QString, QString>> refused{
        {"", "0599123456", "024"}, {"sam", "--", "024"}, {"ab", "0599123456", "047"}, {"sa m", "0599123456", "047"}};
    for (const auto& [username, phone, message] : refused) {
        find<QLineEdit>("usernameField")->setText(username);
        find<QLineEdit>("phoneField")->setText(phone);
        test::await(page->submit());
        EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customers_screen." + message)) << qPrintable(username);
        EXPECT_EQ(dialogs.last().title, test::arText("screens_admin_customers_screen.002"));
    }
    EXPECT_TRUE(server->requestsTo("POST", "/admin/users").isEmpty());

    // Entries are tidied before sending: "  Sam.Lee " becomes "sam.lee", and "0599 123 456" loses
    // its blanks and leading zero and gains the country code, giving "970599123456".
    find<QLineEdit>("usernameField")->setText(QStringLiteral("  Sam.Lee "));
    find<QLineEdit>("phoneField")->setText(QStringLiteral("0599 123 456"));
    click(find<QWidget>("delivery:sms"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_customers_create_ar"));
    test::await(page->submit()); // refused by the service: the page stays for another try
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(dialogs.last().title, test::arText("screens_admin_customers_screen.004"));
    // Taken before the second attempt, so that the reload it causes can be told from the earlier
    // loads.
    const qsizetype loadsBefore = queries().size();
    test::await(page->submit());
    // The count is read after submit() has ended and one dialog more is expected, since the
    // success message appears only after that.
    expectDialogs(int(dialogs.size()) + 1);
    EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customers_screen.025"));
    // Waits for the reload to begin. Without this, settle() could find the list idle and return
    // before the new request had been sent.
    waitUntil([this, loadsBefore] { return queries().size() > loadsBefore; });
    settle(screen);
    EXPECT_EQ(queries().last(), "page=1&perPage=12&sort=newest");
    EXPECT_EQ(server->requestsTo("POST", "/admin/users").last().json(),
              (Json{{"username", "sam.lee"}, {"whatsapp", "970599123456"}, {"fullName", ""}, {"password", ""},
                    {"countryCode", "970"}, {"deliveryMethod", "sms"}}));
}

TEST(CustomerListRules, UsernamesAreCheckedAfterLowerCasing)
{
    // The lengths mark the limits: 3 and 32 characters pass, 2 and 33 do not. "ABC" is refused
    // because the rule itself does not lower the case; the form has to do so first. An empty name
    // is reported as missing, not as too short.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"abc", std::nullopt}, {QString(32, QLatin1Char('a')), std::nullopt}, {"a.b_c@d+e-f", std::nullopt},
        {"ab", "047"}, {QString(33, QLatin1Char('a')), "047"}, {"a b c", "047"}, {"abç", "047"}, {"ABC", "047"}, {"", "024"}};
    for (const auto& [username, problem] : cases)
        EXPECT_EQ(customer_list::creationProblem(username, "970599"), problem) << qPrintable(username);
    EXPECT_EQ(customer_list::creationProblem("abc", ""), "024");
}

class AdminCustomersScreenEnglishTest : public AdminCustomersScreenTest {
protected:
    // The language is set before the inherited SetUp() runs, which also brings the same route
    // table, so the tests differ only in language.
    void SetUp() override
    {
        language = QStringLiteral("en");
        AdminCustomersScreenTest::SetUp();
    }
};

TEST_F(AdminCustomersScreenEnglishTest, TheSummaryShowsTheServiceTotals)
{
    signInAdmin();
    Json answer = customersAnswer(2);
    // Only the first customer gets the extra fields; the second stays bare, so the list draws both
    // kinds of card.
    answer["customers"][0].update({{"displayName", "Sam Trader"}, {"whatsapp", "970599123456"},
                                   {"transferVerificationStatus", "approved"}, {"createdAt", "2026-03-04T05:06:07"}});
    // The service counts 40 customers while the page lists two. The pill must show the 40, as the
    // number of cards is used only when the summary gives no count.
    answer["summary"] = {{"totalCustomers", 40}, {"totalBalances", 1250.5}, {"printingDebtUsersCount", 3}};
    server->on("GET", "/admin/customers", FakeResponse::json(answer));
    AdminCustomersScreen* screen = openList();
    click(find<QToolButton>("searchToggle"));
    screen->toggleSummary();
    settle(screen);
    ASSERT_TRUE(find<QLabel>("totalCustomers"));
    EXPECT_EQ(find<QLabel>("totalCustomers")->text(), "40");
    EXPECT_EQ(find<QLabel>("printingDebtUsers")->text(), "3");
    EXPECT_EQ(find<QLabel>("countPill")->text(), "40");
    test::saveScreenshot(window.get(), QStringLiteral("admin_customers_summary_en"));
}

TEST(CustomerCardRules, WhatTheCardReads)
{
    struct Case {
        Json customer;
        QString contact;
        bool admin;
        QString status;
    };
    // Contact parts are trimmed, joined with "  |  " and replaced by "-" when none exist. The role
    // must be exactly "admin": neither "Admin" nor " admin" qualifies. Only pending and approved
    // are kept as a status, so "rejected" reads as unverified.
    const QList<Case> cases{
        {Json::object(), "-", false, "unverified"},
        {{{"whatsapp", " 970599 "}}, "970599", false, "unverified"},
        {{{"username", "a"}, {"whatsapp", "1"}, {"email", "e@x"}, {"transferVerificationStatus", "pending"}}, "a  |  1  |  e@x",
         false, "pending"},
        {{{"role", "Admin"}, {"transferVerificationStatus", "approved"}}, "-", false, "approved"},
        {{{"role", " admin"}, {"transferVerificationStatus", "rejected"}}, "-", false, "unverified"},
        {{{"role", "admin"}}, "-", true, "unverified"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(customer_list::contactLine(c.customer), c.contact) << c.customer.dump();
        EXPECT_EQ(customer_list::isAdminAccount(c.customer), c.admin) << c.customer.dump();
        EXPECT_EQ(customer_list::verificationStatus(c.customer), c.status) << c.customer.dump();
    }
    EXPECT_EQ(customer_list::formatCreatedAt(Json::object()), "-");
    EXPECT_EQ(customer_list::formatCreatedAt({{"createdAt", "yesterday"}}), "-");
    // A time without a zone is shown as it stands, with no shift.
    EXPECT_EQ(customer_list::formatCreatedAt({{"createdAt", "2026-03-04T05:06:07"}}), "2026/03/04 05:06");
    // A time marked Z is shown in local time, so the expected text is worked out on the machine
    // running the test. Two hours ahead of UTC, 23:30 on 4 March becomes 01:30 on 5 March.
    const QDateTime utc(QDate(2026, 3, 4), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(customer_list::formatCreatedAt({{"createdAt", "2026-03-04T23:30:00Z"}}),
              utc.toLocalTime().toString("yyyy/MM/dd HH:mm"));
    EXPECT_EQ(customer_list::balanceColor(-1), AppTheme::amber);
    EXPECT_EQ(customer_list::balanceColor(0), AppTheme::ink);
    EXPECT_EQ(customer_list::balanceColor(2), AppTheme::primaryTeal);
}

TEST(CustomerCardRules, ACustomerBusyWithOneActionIsRefusedUntilItsOwnRequestEnds)
{
    // begin() claims a customer and returns false while that customer is still claimed; end()
    // releases the claim.
    customer_list::InFlight sending;
    EXPECT_TRUE(sending.begin("1"));
    EXPECT_TRUE(sending.begin("2"));
    EXPECT_FALSE(sending.begin("1"));
    sending.end("2"); // another customer's request ending frees only that customer
    EXPECT_FALSE(sending.begin("1"));
    sending.end("1");
    EXPECT_TRUE(sending.begin("1"));
}

} // namespace
} // namespace pelvora
