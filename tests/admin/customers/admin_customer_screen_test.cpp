// One customer's page over the fake service: which loads each opener's flags send, the
// all-or-nothing apply, the tabs and what the overview shows.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/admin/customers/balance_adjustment_rules.h"

#include "auth/screens/screen_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace pelvora {
namespace {

using test::FakeResponse;

class AdminCustomerScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        signIn(Json{{"id", 1}, {"username", "admin"}, {"permissions", {{"canManageUsers", true}}}});
        server->on("GET", "/admin/users/7/devices", FakeResponse::json({{"devices", {{{"id", "d1"}}}}}));
        server->on("GET", "/admin/users/7/verification",
                   FakeResponse::json({{"verificationRequest", {{"id", 3}, {"status", "pending"}}}}));
    }
    AdminCustomerScreen* openCustomer(const Json& customer, bool users, bool marketing)
    {
        auto* screen = new AdminCustomerScreen(customer, users, marketing);
        navigator->pushPage(screen);
        waitUntil([screen] { return !screen->isLoading() && !screen->isBusy(); });
        return screen;
    }
    QStringList tabLabels(AdminCustomerScreen* screen) const
    {
        QStringList labels;
        for (int i = 0; i < screen->tabs()->count(); ++i)
            labels.append(screen->tabs()->tabText(i));
        return labels;
    }
    static QString shown(QWidget* screen, const QString& name)
    {
        auto* label = screen->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    bool waitForForm(const QString& name)
    {
        return test::waitUntil([this, name] { return navigator->currentPage() && navigator->currentPage()->objectName() == name; });
    }
    int requests(const QString& path) const { return int(server->requestsTo("GET", path).size()); }
};

TEST_F(AdminCustomerScreenTest, TheOpenersFlagsDecideTabsAndLoads)
{
    struct Case {
        bool users;
        bool marketing;
        QStringList tabs;
        int extraRequests;
    };
    const QList<Case> cases{
        {true, false, {"نظرة عامة", "الحركات", "الإدارة والرسوم", "الصلاحيات", "الأجهزة", "توثيق الحساب"}, 1},
        {false, true, {"نظرة عامة", "الحركات", "الإدارة والرسوم"}, 0},
        {false, false, {"نظرة عامة", "الحركات"}, 0},
    };
    for (const Case& c : cases) {
        server->clear();
        server->on("GET", "/admin/customers/7/transactions",
                   FakeResponse::json({{"transactions", {{{"id", 1}}, {{"id", 2}}}}}));
        AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "sam"}}, c.users, c.marketing);
        SCOPED_TRACE(qPrintable(c.tabs.join(QLatin1Char(','))));
        EXPECT_EQ(tabLabels(screen), c.tabs);
        EXPECT_EQ(screen->transactions().size(), 2u);
        EXPECT_EQ(requests("/admin/customers/7/transactions"), 1);
        EXPECT_EQ(requests("/admin/users/7/devices"), c.extraRequests);
        EXPECT_EQ(requests("/admin/users/7/verification"), c.extraRequests);
        EXPECT_EQ(screen->devices().size(), c.users ? 1u : 0u);
        EXPECT_EQ(screen->verificationRequest().has_value(), c.users);
        EXPECT_EQ(screen->imageHeaders().isEmpty(), !c.users);
        EXPECT_EQ(bool(screen->findChild<QWidget*>("quickActions")), c.users);
        EXPECT_EQ(bool(screen->findChild<QWidget*>("balanceCard")), c.users);
        if (c.users)
            test::saveScreenshot(window.get(), QStringLiteral("admin_customer_ar"));
        navigator->pop();
    }
}

TEST_F(AdminCustomerScreenTest, ALoadIsAppliedWholeOrNotAtAll)
{
    server->on("GET", "/admin/customers/7/transactions",
               QList<FakeResponse>{FakeResponse::json({{"customer", {{"id", 7}, {"username", "new"}}},
                                                       {"transactions", {{{"id", 1}}}}}),
                                   FakeResponse::json({{"transactions", {{{"id", 1}}, {{"id", 2}}}}}),
                                   FakeResponse::json({{"transactions", Json::array()}})});
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "old"}}, true, false);
    EXPECT_EQ(screen->customerDisplayName(), "new");

    // No "customer" in the answer: the account stays, the transactions are replaced.
    screen->reload();
    waitUntil([screen] { return !screen->isBusy(); });
    EXPECT_EQ(screen->customerDisplayName(), "new");
    EXPECT_EQ(screen->transactions().size(), 2u);

    // A failed devices request fails the whole load and says so.
    server->on("GET", "/admin/users/7/devices", FakeResponse::json({{"message", "devices down"}}, 500));
    screen->reload();
    expectDialogs(1);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->transactions().size(), 2u);
    EXPECT_EQ(screen->devices().size(), 1u);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].message.contains("devices down"));
}

TEST_F(AdminCustomerScreenTest, TheOverviewReadsTheAccount)
{
    struct Case {
        Json customer;
        QString title;
        QString checks;
    };
    const QList<Case> cases{
        {{{"displayName", " "}, {"businessName", "Shop"}, {"cardScanChecksWithoutRedeem", 7}}, "Shop", "7 / ∞"},
        {{{"username", "sam"}, {"cardScanChecksWithoutRedeem", 7}, {"effectiveCardScanLimit", 0}}, "sam", "7 / ∞"},
        {{{"cardScanChecksWithoutRedeem", 7}, {"effectiveCardScanLimit", 20}, {"cardScanLimitBlockedAt", "2026-01-01"}},
         "-", "7 / 20"},
    };
    for (const Case& c : cases) {
        server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", c.customer}}));
        AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, false, false);
        EXPECT_EQ(screen->customerDisplayName(), c.title);
        EXPECT_EQ(shown(screen, "scanMetricValue"), c.checks);
        EXPECT_EQ(shown(screen, "contact_whatsapp"), "-");
        navigator->pop();
    }
}

TEST_F(AdminCustomerScreenTest, OpeningACustomerFromTheListPushesItsPage)
{
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    auto* list = new AdminCustomersScreen;
    navigator->pushPage(list);
    emit list->customerOpened(Json{{"id", 7}, {"username", "sam"}}, false, true);
    auto* page = qobject_cast<AdminCustomerScreen*>(navigator->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->customer()["username"], "sam");
    EXPECT_TRUE(page->canManageAccountControls());
}

TEST_F(AdminCustomerScreenTest, ABalanceEntryIsConfirmedSentAndReloads)
{
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    fakes.localAuthentication->answer = true;
    test::await(LocalSecurityService::setBiometricEnabled(true));
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/add-balance", FakeResponse::json({{"message", "added"}}));
    server->on("POST", "/admin/users/7/deduct-balance",
               QList<FakeResponse>{FakeResponse::json(Json::object()), FakeResponse::json({{"message", "refused"}}, 422)});
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);

    test::await(screen->submitBalanceAdjustment(true, QStringLiteral("12,5"), QStringLiteral(" note ")));
    test::await(screen->submitBalanceAdjustment(false, QStringLiteral(" 7 "), QString()));
    const int loads = requests("/admin/customers/7/transactions");
    test::await(screen->submitBalanceAdjustment(false, QStringLiteral("9"), QString()));

    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/add-balance").first().json(),
              (Json{{"amount", 12.5}, {"notes", "note"}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/deduct-balance").first().json(),
              (Json{{"amount", 7.0}, {"notes", ""}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(loads, 3) << "each entry reloads the customer";
    EXPECT_EQ(requests("/admin/customers/7/transactions"), loads) << "a refused entry does not";
    EXPECT_FALSE(screen->isBusy());
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].message, "added");
    EXPECT_EQ(dialogs[1].message, QStringLiteral("تم سحب الرصيد بنجاح."));
    EXPECT_TRUE(dialogs[2].message.contains("refused"));
}

TEST_F(AdminCustomerScreenTest, TheBalanceFormStaysOpenUntilTheAmountReads)
{
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    fakes.localAuthentication->answer = true;
    test::await(LocalSecurityService::setBiometricEnabled(true));
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/deduct-balance", FakeResponse::json({{"message", "done"}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "sam"}}, true, false);

    // Cancelled: nothing is sent.
    click(screen->findChild<QWidget*>("deductBalance"));
    ASSERT_TRUE(waitForForm("balanceFormPage"));
    EXPECT_TRUE(find<QWidget>("deductWarning"));
    click(find<QWidget>("formCancel"));
    waitUntil([this, screen] { return navigator->currentPage() == screen; });

    click(screen->findChild<QWidget*>("deductBalance"));
    ASSERT_TRUE(waitForForm("balanceFormPage"));
    EXPECT_EQ(find<QPlainTextEdit>("notesField")->toPlainText(), test::arText("screens_admin_customer_screen.082"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_customer_balance_form_ar"));
    for (const QString& refused : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc")}) {
        find<QLineEdit>("amountField")->setText(refused);
        click(find<QWidget>("formConfirm"));
        EXPECT_TRUE(find<QWidget>("amountError")->isVisible()) << qPrintable(refused);
        EXPECT_EQ(navigator->currentPage()->objectName(), "balanceFormPage");
    }
    find<QLineEdit>("amountField")->setText(QStringLiteral("12,5"));
    find<QPlainTextEdit>("notesField")->setPlainText(QString(300, QLatin1Char('n')));
    click(find<QWidget>("formConfirm"));
    expectDialogs(1);
    const QList<test::FakeRequest> sent = server->requestsTo("POST", "/admin/users/7/deduct-balance");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json()["amount"], 12.5);
    EXPECT_EQ(sent[0].json()["notes"].get<std::string>().size(), 250u);
    EXPECT_EQ(dialogs[0].message, "done");
}

TEST(BalanceAdjustmentRules, OnlyAPositiveNumberLeavesTheForm)
{
    const QList<std::pair<QString, std::optional<double>>> cases{
        {"12,5", 12.5}, {"  7 ", 7.0}, {"0", std::nullopt}, {"-3", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"Infinity", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(balance_adjustment::validAmount(text), expected) << qPrintable(text);
    EXPECT_EQ(balance_adjustment::sentAmount("oops"), 0.0);
}

} // namespace
} // namespace pelvora
