// One customer's page over the fake service: which loads each opener's flags send, the
// all-or-nothing apply, the tabs and what the overview shows.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/admin/customers/balance_adjustment_rules.h"
#include "app/admin/customers/customer_page_rules.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/admin/customers/transaction_audit.h"
#include "app/admin/customers/verification_images.h"
#include "app/admin/components/admin_pagination_footer.h"
#include "app/api/currency_formatter.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"

#include "app/services/error_hooks.h"

#include "signin/screen_fixture.h"
#include "tests/support/biometrics.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QTabWidget>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// Signs in an administrator and prepares answers for a customer's devices and verification, so a
// test has to add just the transactions answer and whatever else it calls. Registering a path
// again replaces the earlier answer, which several tests use to change or fail a request halfway
// through.
class AdminCustomerScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The signed-in account is id 1 and the customer in these tests is id 7, so a request for
        // the wrong one would show in its path.
        signIn(Json{{"id", 1}, {"username", "admin"}, {"permissions", {{"canManageUsers", true}}}});
        server->on("GET", "/admin/users/7/devices", FakeResponse::json({{"devices", {{{"id", "d1"}}}}}));
        server->on("GET", "/admin/users/7/verification",
                   FakeResponse::json({{"verificationRequest", {{"id", 3}, {"status", "pending"}}}}));
    }
    // Pushes the page as an opener would and returns once its first load is over, so callers can
    // check loaded data straight away. The two flags are the opener's rights: users brings all six
    // tabs, marketing adds just the third to the basic two. The pointer is borrowed and must not
    // be used after the page is popped.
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
    // Forms are recognised by the object name of the current page. The result is returned so a
    // test can stop with ASSERT_TRUE instead of filling in fields that are not there.
    bool waitForForm(const QString& name)
    {
        return test::waitUntil([this, name] { return navigator->currentPage() && navigator->currentPage()->objectName() == name; });
    }
    // A picture once the page change has finished drawing over the pages.
    void screenshot(const QString& name)
    {
        // A visible direct child of the navigator that is not one of its pages is taken as a page
        // change still in progress. Hidden children are ignored.
        waitUntil([this] {
            for (QWidget* child : navigator->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && !navigator->pages().contains(child))
                    return false;
            return true;
        });
        drainEvents();
        test::saveScreenshot(window.get(), name);
    }
    // Counts requests recorded since the last clear(), or since the start if there was none.
    int requests(const QString& path) const { return int(server->requestsTo("GET", path).size()); }
};

TEST_F(AdminCustomerScreenTest, TheOpenersFlagsDecideTabsAndLoads)
{
    struct Case {
        bool users;
        bool marketing;
        QStringList tabs;
        // The number of requests expected for devices and, separately, for verification: 1 with
        // the users flag, otherwise 0.
        int extraRequests;
    };
    // The order of the labels matters beyond this test, since later ones address tabs by index: 1
    // transactions, 2 management, 3 permissions, 4 devices, 5 verification.
    const QList<Case> cases{
        {true, false, {"نظرة عامة", "الحركات", "الإدارة والرسوم", "الصلاحيات", "الأجهزة", "توثيق الحساب"}, 1},
        {false, true, {"نظرة عامة", "الحركات", "الإدارة والرسوم"}, 0},
        {false, false, {"نظرة عامة", "الحركات"}, 0},
    };
    for (const Case& c : cases) {
        // Starts the request counts from zero for this opener. The device and verification answers
        // from SetUp are still relied on afterwards.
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
        // Without the users flag the list is empty because it was never requested, although the
        // fake service would answer with one device.
        EXPECT_EQ(screen->devices().size(), c.users ? 1u : 0u);
        EXPECT_EQ(screen->verificationRequest().has_value(), c.users);
        EXPECT_EQ(screen->imageHeaders().isEmpty(), !c.users);
        EXPECT_EQ(bool(screen->findChild<QWidget*>("quickActions")), c.users);
        EXPECT_EQ(bool(screen->findChild<QWidget*>("balanceCard")), c.users);
        if (c.users)
            test::saveScreenshot(window.get(), QStringLiteral("admin_customer_ar"));
        // Removes the page so the next opener starts from the same stack.
        navigator->pop();
    }
}

TEST_F(AdminCustomerScreenTest, ALoadIsAppliedWholeOrNotAtAll)
{
    // The answers are served in order, one per load. The third is a valid empty list, which
    // matters at the end: it arrives together with a failing devices request and must not be
    // applied.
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
    // Still the two transactions of the second load, although this load's own transactions answer
    // was an empty list. Applying the parts as they arrive would show 0 here.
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
    // The title falls back step by step. A blank displayName is skipped in favour of the business
    // name, a username alone is used as it is, and with no name at all a dash is shown. A scan
    // limit that is absent or 0 reads as unlimited, "7 / ∞", while 20 gives "7 / 20".
    const QList<Case> cases{
        {{{"displayName", " "}, {"businessName", "Shop"}, {"cardScanChecksWithoutRedeem", 7}}, "Shop", "7 / ∞"},
        {{{"username", "sam"}, {"cardScanChecksWithoutRedeem", 7}, {"effectiveCardScanLimit", 0}}, "sam", "7 / ∞"},
        {{{"cardScanChecksWithoutRedeem", 7}, {"effectiveCardScanLimit", 20}, {"cardScanLimitBlockedAt", "2026-01-01"}},
         "-", "7 / 20"},
    };
    for (const Case& c : cases) {
        server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", c.customer}}));
        // Opened with nothing but the id, so whatever the overview shows must come from the
        // answer.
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
    // The signal is emitted directly, without a row being pressed. Its flags come in the same
    // order as the page's constructor, so this customer is opened with marketing rights alone.
    emit list->customerOpened(Json{{"id", 7}, {"username", "sam"}}, false, true);
    // Read without waiting, so the page has to be pushed while the signal is handled. The cast
    // gives null if the list is still on top, which the next line catches.
    auto* page = qobject_cast<AdminCustomerScreen*>(navigator->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->customer()["username"], "sam");
    // The marketing flag by itself is enough for the account controls.
    EXPECT_TRUE(page->canManageAccountControls());
}

TEST_F(AdminCustomerScreenTest, ABalanceEntryIsConfirmedSentAndReloads)
{
    // The entry has to be confirmed locally before it is sent. With biometrics on, the
    // confirmation goes through and appears in the bodies below as localAuthMethod.
    test::turnOnBiometrics(fakes);
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/add-balance", FakeResponse::json({{"message", "added"}}));
    // The first deduction succeeds without a message, so the page has to supply its own text; the
    // second is refused.
    server->on("POST", "/admin/users/7/deduct-balance",
               QList<FakeResponse>{FakeResponse::json(Json::object()), FakeResponse::json({{"message", "refused"}}, 422)});
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);

    // The decimal comma is read as a point, so "12,5" is sent as 12.5, and the note loses its
    // outer spaces.
    test::await(screen->submitBalanceAdjustment(true, QStringLiteral("12,5"), QStringLiteral(" note ")));
    test::await(screen->submitBalanceAdjustment(false, QStringLiteral(" 7 "), QString()));
    // Taken before the refused entry: one load for opening the page and one after each accepted
    // entry, 3 in all. The later count is compared with it to show that the refusal adds none.
    const int loads = requests("/admin/customers/7/transactions");
    test::await(screen->submitBalanceAdjustment(false, QStringLiteral("9"), QString()));

    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/add-balance").first().json(),
              (Json{{"amount", 12.5}, {"notes", "note"}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/deduct-balance").first().json(),
              (Json{{"amount", 7.0}, {"notes", ""}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(loads, 3) << "each entry reloads the customer";
    EXPECT_EQ(requests("/admin/customers/7/transactions"), loads) << "a refused entry does not";
    EXPECT_FALSE(screen->isBusy());
    // One dialog per entry, in order: the service's message, the built-in text for an answer
    // without one, and the refusal.
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].message, "added");
    EXPECT_EQ(dialogs[1].message, QStringLiteral("تم سحب الرصيد بنجاح."));
    EXPECT_TRUE(dialogs[2].message.contains("refused"));
}

TEST_F(AdminCustomerScreenTest, BothBalanceButtonsAreDisabledWhileAnEntryIsSent)
{
    // Full time limits: the held answer arrives late, it does not time out.
    TimeLimits::setScaleForTesting(1.0);
    test::turnOnBiometrics(fakes);
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    // Keeps the answer back until deliver() is called, which leaves the page busy for as long as
    // the checks in between need.
    test::HeldAnswer held(FakeResponse::json({{"message", "added"}}));
    server->on("POST", "/admin/users/7/add-balance", held.handler());
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "sam"}, {"balance", 40}}, true, false);
    // The buttons are looked up again on each call. A change of the busy state rebuilds the page,
    // so pointers kept from before could refer to deleted widgets.
    const auto buttons = [screen] {
        drainEvents(); // the page of a rebuild replaces the old one from the event loop
        return QList<PelveraButton*>{screen->findChild<PelveraButton*>("addBalance"), screen->findChild<PelveraButton*>("deductBalance")};
    };
    for (PelveraButton* button : buttons())
        ASSERT_TRUE(button && button->isEnabled());

    // Started without waiting: awaiting it here would never return, because the answer is released
    // further down in this same function.
    ErrorHooks::detach(screen->submitBalanceAdjustment(true, QStringLiteral("5"), QString()));
    // Both conditions are needed. The request must have reached the service and the page must be
    // marked busy before the buttons are judged.
    waitUntil([&] { return held.arrived() && screen->isBusy(); });
    for (PelveraButton* button : buttons()) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(qPrintable(button->objectName()));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->look().fill, AppTheme::line) << "drawn as disabled";
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    drainEvents();
    EXPECT_EQ(navigator->currentPage(), screen) << "a press while busy opens no form";
    QWidget* card = screen->findChild<QWidget*>("balanceCard");
    // Walks up from the card to the nearest scroll area and brings the card into view, so that the
    // picture shows the disabled buttons.
    for (QWidget* up = card; up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(card);
            break;
        }
    screenshot(QStringLiteral("admin_customer_balance_busy_ar"));

    deliver(held, QStringLiteral("/add-balance"));
    // An accepted entry is followed by a reload, so both states have to end before the buttons are
    // expected back.
    waitUntil([&] { return !screen->isBusy() && !screen->isLoading(); });
    for (PelveraButton* button : buttons())
        EXPECT_TRUE(button && button->isEnabled());
}

TEST_F(AdminCustomerScreenTest, TheBalanceFormStaysOpenUntilTheAmountReads)
{
    test::turnOnBiometrics(fakes);
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/deduct-balance", FakeResponse::json({{"message", "done"}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "sam"}}, true, false);

    // Cancelled: nothing is sent.
    click(screen->findChild<QWidget*>("deductBalance"));
    ASSERT_TRUE(waitForForm("balanceFormPage"));
    // Shows that the deduct button opened the deduct variant of the form, since both buttons lead
    // to a page with the same name.
    EXPECT_TRUE(find<QWidget>("deductWarning"));
    click(find<QWidget>("formCancel"));
    waitUntil([this, screen] { return navigator->currentPage() == screen; });

    click(screen->findChild<QWidget*>("deductBalance"));
    ASSERT_TRUE(waitForForm("balanceFormPage"));
    // The notes arrive filled in with a default text, so an administrator who leaves them alone
    // still sends a reason.
    EXPECT_EQ(find<QPlainTextEdit>("notesField")->toPlainText(), test::arText("screens_admin_customer_screen.082"));
    screenshot(QStringLiteral("admin_customer_balance_form_ar"));
    // Zero, a negative number and plain text are each refused inside the form: the error appears
    // and the page stays open for another try.
    for (const QString& refused : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc")}) {
        find<QLineEdit>("amountField")->setText(refused);
        click(find<QWidget>("formConfirm"));
        EXPECT_TRUE(find<QWidget>("amountError")->isVisible()) << qPrintable(refused);
        EXPECT_EQ(navigator->currentPage()->objectName(), "balanceFormPage");
    }
    find<QLineEdit>("amountField")->setText(QStringLiteral("12,5"));
    // 300 characters go in and 250 are expected in the request, so the form or the page cuts the
    // note to that length.
    find<QPlainTextEdit>("notesField")->setPlainText(QString(300, QLatin1Char('n')));
    click(find<QWidget>("formConfirm"));
    expectDialogs(1);
    const QList<test::FakeRequest> sent = server->requestsTo("POST", "/admin/users/7/deduct-balance");
    // A single request in the whole test also proves that neither the cancelled form nor the three
    // refused amounts sent anything.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json()["amount"], 12.5);
    EXPECT_EQ(sent[0].json()["notes"].get<std::string>().size(), 250u);
    EXPECT_EQ(dialogs[0].message, "done");
}

TEST_F(AdminCustomerScreenTest, AccountControlsAreSavedInOneConfirmedBodyForBothAdmins)
{
    test::turnOnBiometrics(fakes);
    // Picked to cover the awkward values: a role the selector does not offer, a whole and a
    // fractional fee, an explicit null, and a logo that can be removed. The printing debt limit is
    // left out on purpose.
    const Json stored{{"id", 7},
                      {"username", "sam"},
                      {"role", "super_admin"},
                      {"customTopupFeePercent", 3},
                      {"customWithdrawFeePercent", 2.5},
                      {"customTransferFeePercent", nullptr},
                      {"customCardScanLimit", 9},
                      {"printLogoUrl", "https://example.invalid/logo.png"}};
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", stored}}));
    server->on("PUT", "/admin/users/7/account-controls",
               FakeResponse::json({{"user", {{"id", 7}, {"username", "saved"}, {"maxDevices", 4}}}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    screen->tabs()->setCurrentIndex(2);
    // The record has no printing debt limit, so the editor shows the default of 5.00, and that
    // default is also what gets sent.
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QLineEdit*>("printingDebtLimit")->text(), "5.00");
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QLineEdit*>("fee:customWithdrawFeePercent")->text(), "2.50");
    // The selector shows nothing for an unknown role, yet the stored role must still go out
    // unchanged. Falling back to the first entry would alter the account on an unrelated save.
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QComboBox*>("accountRole")->currentIndex(), -1) << "a role outside the list";
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QComboBox*>("accountRole")->count(), 7);
    test::saveScreenshot(window.get(), QStringLiteral("admin_customer_management_ar"));
    // Typed by key because setText() does not emit textEdited. The letters make the limit
    // unreadable as a whole number, so the body carries null and not the stored 9.
    QTest::keyClicks(screen->tabs()->widget(2)->findChild<QLineEdit*>("scanLimit"), QStringLiteral("abc"));
    // The outer spaces are sent as typed; profile texts are not trimmed.
    QTest::keyClicks(screen->tabs()->widget(2)->findChild<QLineEdit*>("profile:fullName"), QStringLiteral(" Sam "));
    click(screen->tabs()->widget(2)->findChild<QWidget*>("removeLogo"));
    click(screen->tabs()->widget(2)->findChild<QWidget*>("saveAccount"));
    expectDialogs(1);
    const QList<test::FakeRequest> sent = server->requestsTo("PUT", "/admin/users/7/account-controls");
    ASSERT_EQ(sent.size(), 1);
    // The complete body for an administrator with the users flag. Unset fees go out as null,
    // absent switches as false and missing profile texts as empty strings, so one save states the
    // value of each control.
    const Json full{{"removePrintLogo", true},
                    {"isDisabled", false},
                    {"transferVerificationStatus", "unverified"},
                    {"role", "super_admin"},
                    {"printingDebtLimit", 5.0},
                    {"customTopupFeePercent", 3.0},
                    {"customWithdrawFeePercent", 2.5},
                    {"customTransferFeePercent", nullptr},
                    {"customCardRedeemFeePercent", nullptr},
                    {"customCardResellFeePercent", nullptr},
                    {"customCardPrintRequestFeePercent", nullptr},
                    {"customCardScanLimit", nullptr},
                    {"cardScanLimitExempt", false},
                    {"resetCardScanCounter", false},
                    {"cardAutoRedeemOnScanForced", false},
                    {"localAuthMethod", "biometric"},
                    {"businessName", ""},
                    {"fullName", " Sam "},
                    {"username", "sam"},
                    {"whatsapp", ""},
                    {"email", ""},
                    {"address", ""},
                    {"nationalId", ""},
                    {"birthDate", ""},
                    {"referralPhone", ""}};
    // Comparing the text instead of the values is stricter: it also tells 5.0 from 5, which would
    // be equal as JSON numbers.
    EXPECT_EQ(sent[0].json().dump(), full.dump());
    EXPECT_EQ(dialogs[0].message, test::arText("screens_admin_customer_screen.065"));
    EXPECT_EQ(screen->customerDisplayName(), "saved");
    EXPECT_EQ(screen->editors().maxDevices, "4") << "the saved account refills the editors";
    navigator->pop();

    // A marketing manager: four roles, no profile, no logo removal; a staff account is locked.
    server->clear();
    // The stored limit of 2 differs from the default of 5, so the 0.0 expected below can come from
    // neither.
    server->on("GET", "/admin/customers/7/transactions",
               FakeResponse::json({{"customer", {{"id", 7}, {"role", "basic"}, {"printingDebtLimit", 2}}}}));
    server->on("PUT", "/admin/users/7/account-controls", FakeResponse::json({{"message", "no user"}}));
    screen = openCustomer(Json{{"id", 7}}, false, true);
    screen->tabs()->setCurrentIndex(2);
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QComboBox*>("accountRole")->count(), 4);
    EXPECT_FALSE(screen->tabs()->widget(2)->findChild<QWidget*>("profileDataCard"));
    EXPECT_TRUE(screen->tabs()->widget(2)->findChild<QWidget*>("marketerNote"));
    // clear() does not emit textEdited, so the signal is sent by hand for the page to notice the
    // emptied field. An empty limit is then saved as 0.0.
    screen->tabs()->widget(2)->findChild<QLineEdit*>("printingDebtLimit")->clear();
    Q_EMIT screen->tabs()->widget(2)->findChild<QLineEdit*>("printingDebtLimit")->textEdited(QString());
    click(screen->tabs()->widget(2)->findChild<QWidget*>("saveAccount"));
    // Dialogs add up over the whole test: one from the first save and one from this failure.
    expectDialogs(2);
    // value(0) gives an empty request when there is none, so a missing save shows up in the checks
    // below rather than as an index out of range.
    const Json marketing = server->requestsTo("PUT", "/admin/users/7/account-controls").value(0).json();
    EXPECT_EQ(marketing["removePrintLogo"], false);
    EXPECT_EQ(marketing["printingDebtLimit"], 0.0);
    EXPECT_EQ(marketing["role"], "basic");
    // The profile card is not shown to this opener, so its texts must be absent from the body.
    // Sending them empty would read as wiping the profile.
    EXPECT_FALSE(marketing.contains("username"));
    EXPECT_FALSE(screen->isBusy()) << "an answer without the account is a failure";
    navigator->pop();

    // The leading space and the capital letter are deliberate: the role has to be recognised as
    // staff despite both.
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", {{"id", 7}, {"role", " Marketer"}}}}));
    screen = openCustomer(Json{{"id", 7}}, false, true);
    EXPECT_TRUE(screen->tabs()->widget(2)->findChild<QWidget*>("lockedControls"));
    EXPECT_FALSE(screen->tabs()->widget(2)->findChild<QWidget*>("saveAccount"));
}

TEST_F(AdminCustomerScreenTest, QuickActionsSendCredentialsAndCreateAPrepaidCard)
{
    test::turnOnBiometrics(fakes);
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/send-otp", FakeResponse::json(Json::object()));
    server->on("POST", "/admin/users/7/resend-account-details", FakeResponse::json({{"message", "sent"}}));
    server->on("POST", "/admin/users/7/prepaid-multipay-cards", FakeResponse::json(Json::object()));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}, {"username", "sam"}}, true, false);

    // A step is run on the next dialog that opens, so it must be set before the action that opens
    // it.
    steps = {press("cancelButton")};
    click(screen->findChild<QWidget*>("sendOtp"));
    expectDialogs(1);
    drainEvents();
    EXPECT_FALSE(screen->isBusy());
    steps = {press("confirmButton")};
    test::await(screen->sendOtpToUser());
    // Exactly one, sent by the confirmed attempt; cancelling the first dialog sent nothing.
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/send-otp").size(), 1);
    // The answer holds no message, so the page's own text and title appear.
    EXPECT_EQ(dialogs.last().message, QStringLiteral("تم إرسال رمز التحقق للمستخدم."));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("إرسال OTP"));

    const int loads = requests("/admin/customers/7/transactions");
    steps = {press("confirmButton")};
    test::await(screen->resendAccountDetails());
    EXPECT_EQ(server->requestsTo("POST", "/admin/users/7/resend-account-details").value(0).json()["deliveryMethod"], "whatsapp");
    EXPECT_EQ(dialogs.last().message, "sent");
    EXPECT_EQ(requests("/admin/customers/7/transactions"), loads + 1) << "the details are followed by a full reload";

    // The card form checks nothing itself; the page refuses the entries once it has closed.
    struct Card {
        QString name, amount, pin;
        // Position in the validity selector, not the number of years: index 2 is sent as 3 years.
        int validityIndex;
        bool sent;
    };
    // Six entries are refused: a two-digit PIN, one in Arabic-Indic digits, one in letters, a
    // blank name, an amount of zero and an empty form. The last is accepted, with outer spaces
    // around the name and the amount that must not reach the service.
    const QList<Card> cards{
        {"Gift", "25,5", "12", 0, false},     {"Gift", "25,5", "١٢٣", 0, false}, {"Gift", "25,5", "abc", 0, false},
        {"  ", "25,5", "123", 0, false},      {"Gift", "0", "123", 0, false},    {"", "", "", 0, false},
        {" Gift ", " 25,5 ", "123", 2, true},
    };
    for (const Card& card : cards) {
        // Dialogs are counted from here, so each card has to produce exactly one more, whether
        // refused or created.
        const qsizetype before = dialogs.size();
        // Left running while the test fills in the form it opened; awaiting it would block before
        // the fields could be reached.
        ErrorHooks::detach(screen->createPrepaidCardForUser());
        ASSERT_TRUE(waitForForm("prepaidCardFormPage"));
        find<QLineEdit>("cardNameField")->setText(card.name);
        find<QLineEdit>("cardAmountField")->setText(card.amount);
        find<QLineEdit>("cardPinField")->setText(card.pin);
        find<QComboBox>("cardValidityField")->setCurrentIndex(card.validityIndex);
        if (card.sent)
            screenshot(QStringLiteral("admin_customer_prepaid_form_ar"));
        click(find<QWidget>("formConfirm"));
        expectDialogs(int(before) + 1);
        // A created card keeps the page busy after its dialog, so the pass waits for it to settle
        // before going on.
        waitUntil([screen] { return !screen->isBusy() && !screen->isLoading(); });
        EXPECT_EQ(dialogs.last().title, card.sent ? QStringLiteral("تم إنشاء البطاقة") : QStringLiteral("بيانات غير صالحة"))
            << qPrintable(card.pin);
    }
    const QList<test::FakeRequest> created = server->requestsTo("POST", "/admin/users/7/prepaid-multipay-cards");
    // Shows that the six refused cards never reached the service.
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].json(), (Json{{"label", "Gift"}, {"amount", 25.5}, {"pin", "123"}, {"validityYears", 3},
                                       {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("تم إنشاء بطاقة الدفع المسبق للمستخدم بنجاح."));
}

TEST_F(AdminCustomerScreenTest, TransactionsArePagedHereAndFilteredByTheService)
{
    Json list = Json::array();
    // 25 records at 10 to a page make pages of 10, 10 and 5, so the last page tells a correct
    // slice from a full one.
    for (int i = 0; i < 25; ++i)
        list.push_back({{"id", i}, {"type", "topup"}, {"amount", 5}});
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"transactions", list}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, false, false);
    screen->tabs()->setCurrentIndex(1);
    // Counts the cards on screen now. It searches again on each call because a page change draws
    // new ones.
    const auto cards = [screen] { return screen->tabs()->widget(1)->findChildren<AdminTransactionAuditCard*>().size(); };
    EXPECT_EQ(cards(), 10);
    screen->setTransactionsPage(3);
    test::drainEvents();
    EXPECT_EQ(cards(), 5);
    EXPECT_EQ(screen->transactionsPage(), 3);

    // The filter is hidden at first, so it is looked up after the toggle has been pressed and the
    // redraw has run.
    click(screen->findChild<QWidget*>("filterToggle"));
    test::drainEvents();
    auto* filter = screen->findChild<QComboBox*>("locationFilter");
    ASSERT_TRUE(filter);
    filter->setCurrentIndex(2);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so the test sends it
    // itself to start the filtered load.
    Q_EMIT filter->activated(2);
    waitUntil([screen] { return !screen->isBusy(); });
    EXPECT_EQ(screen->transactionsPage(), 1) << "a load starts from page 1";
    screenshot(QStringLiteral("admin_customer_transactions_ar"));
    screen->setLocationFilter(AdminTransactionAuditFilter::all);
    waitUntil([screen] { return !screen->isBusy(); });
    QList<QByteArray> queries;
    for (const test::FakeRequest& request : server->requestsTo("GET", "/admin/customers/7/transactions"))
        queries.append(request.rawQuery);
    // Three loads: opening, the filter, and back to all, which sends no parameter. Going to page 3
    // is missing from the list, so paging works on the records already held.
    EXPECT_EQ(queries, (QList<QByteArray>{"", "locationFilter=outside_branches", ""}));

    // An empty list still counts as one page, 10 records fill exactly one, and 25 need three.
    // 100000 records would need 10000 pages, but the count stops at 999.
    EXPECT_EQ(transaction_audit::pageCount(0), 1);
    EXPECT_EQ(transaction_audit::pageCount(10), 1);
    EXPECT_EQ(transaction_audit::pageCount(25), 3);
    EXPECT_EQ(transaction_audit::pageCount(100000), 999);
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"transactions", Json::array()}}));
    screen->reload();
    waitUntil([screen] { return !screen->isBusy(); });
    EXPECT_TRUE(screen->tabs()->widget(1)->findChild<QLabel*>("noTransactions"));
    // With nothing to page through, the footer is left out and the notice takes the place of the
    // cards.
    EXPECT_FALSE(screen->tabs()->widget(1)->findChild<AdminPaginationFooter*>());
}

TEST(TransactionAuditCard, EachTypeHasItsOwnLabelIconAndLines)
{
    // A fixed English localizer keeps the expected texts independent of the machine's locale.
    const AppLocalizer en(QLocale(QLocale::English));
    struct Case {
        Json transaction;
        QString label;
        QString icon;
        QColor accent;
        QStringList lines; // after the time line, isolates removed
        bool rejected = false;
    };
    // Known types have a fixed icon whatever the sign: a top-up of -20 still shows call-received.
    // An unknown type keeps its raw name, and its icon follows the amount: 5 gives add-circle, 0
    // gives remove-circle. A rejected request overrides both icon and colour. For a transfer the
    // display name wins over the username, and a name that already starts with @ does not get a
    // second one.
    const QList<Case> cases{
        {{{"type", "topup"}, {"amount", -20}}, "Top-up", "call-received", AppTheme::amber, {}},
        {{{"type", "mystery"}, {"amount", 5}}, "mystery", "add-circle", AppTheme::primaryTeal, {}},
        {{{"type", "mystery"}, {"amount", 0}}, "mystery", "remove-circle", AppTheme::primaryTeal, {}},
        {{{"amount", 1}}, "Unknown transaction", "add-circle", AppTheme::primaryTeal, {}},
        {{{"type", "withdrawal_request"}, {"status", "rejected"}}, "Withdrawal request", "block", AppTheme::danger,
         {"Waiting for withdrawal review"}, true},
        {{{"type", "transfer_out"}, {"metadata", {{"recipientUsername", "@lee"}}}}, "Transfer sent", "call-made",
         AppTheme::amber, {"Sent to @lee"}},
        {{{"type", "transfer_out"}, {"metadata", {{"recipientDisplayName", "Lee"}, {"recipientUsername", "lee"}}}},
         "Transfer sent", "call-made", AppTheme::amber, {"Sent to @Lee"}},
        {{{"type", "redeem_card"}, {"metadata", {{"customerName", " Nour "}, {"byUsername", "ali"}}}}, "Card redeemed",
         "call-received", AppTheme::primaryTeal, {"For customer Nour", "By: @ali"}},
        {{{"type", "issue_cards"}, {"metadata", {{"usedPrintingDebt", 12}}}}, "Cards issued", "add-card", AppTheme::primaryTeal,
         {"Used printing debt amount: " + stripIsolates(CurrencyFormatter::ils(12))}},
        {{{"type", "balance_credit"}, {"metadata", {{"sourceType", "printing_debt_settlement"}, {"cardUsedAt", "today"}}}},
         "Printing debt settlement", "call-received", AppTheme::primaryTeal, {"Source: Printing debt settlement"}},
        {{{"type", "app_fee_credit"}, {"amount", 2}, {"metadata", {{"sourceType", "transfer"}, {"cardBarcode", "B1"}}}},
         "Application fee credit", "add-circle", AppTheme::primaryTeal,
         {"Source: transfer fees", "Source: Balance transfer", "Fee source: Balance transfer - Card: B1", "Card: B1"}},
    };
    for (const Case& c : cases) {
        const transaction_audit::Presentation shown = transaction_audit::present(c.transaction, en);
        SCOPED_TRACE(c.transaction.dump());
        EXPECT_EQ(shown.label, c.label);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.accent, c.accent);
        EXPECT_EQ(shown.rejected, c.rejected);
        QStringList lines;
        // The first line is the time, which is checked separately below. Direction isolates are
        // removed so the remaining lines compare as plain text.
        for (const QString& line : shown.lines.mid(1))
            lines.append(stripIsolates(line));
        EXPECT_EQ(lines, c.lines);
    }
    // A bare top-up: outside branches, the time line only, the two money chips only.
    const transaction_audit::Presentation bare = transaction_audit::present({{"type", "topup"}}, en);
    // Without a location audit a transaction counts as outside the supported branches.
    EXPECT_FALSE(bare.nearBranch);
    EXPECT_EQ(bare.lines, QStringList{"Transaction time: -"});
    EXPECT_EQ(bare.chips.size(), 2);
    const transaction_audit::Presentation near = transaction_audit::present(
        {{"id", 9}, {"cardId", " c1 "}, {"metadata", {{"locationAudit", {{"isNearSupportedBranch", true}}}}}}, en);
    EXPECT_TRUE(near.nearBranch);
    // The id and the card id each add a chip to the two for money. The size is asserted first
    // because the next line indexes into the list.
    ASSERT_EQ(near.chips.size(), 4);
    EXPECT_EQ(near.chips[2].second, "c1");
}

TEST_F(AdminCustomerScreenTest, AFlippedPermissionSendsTheWholeSetAndRestoreSendsNoOverrides)
{
    // Three kinds of stored value: granted, denied, and the text "true", which must not count as a
    // grant.
    const Json customer{{"id", 7}, {"permissions", {{"canIssueCards", true}, {"canScanCards", false}, {"canTransfer", "true"}}}};
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", customer}}));
    // One answer for each of the three requests: the flipped switch, the refused one and the
    // restore. The first returns canScanCards alone, which changes what the second request is
    // built from.
    server->on("PUT", "/admin/users/7/card-permissions",
               QList<FakeResponse>{FakeResponse::json({{"user", {{"id", 7}, {"permissions", {{"canScanCards", true}}}}}}),
                                   FakeResponse::json({{"message", "refused"}}, 422),
                                   FakeResponse::json({{"user", {{"id", 7}}}})});
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    screen->tabs()->setCurrentIndex(3);
    // The switch is looked up by name on each use, since the tab is redrawn after an answer and an
    // older pointer may be gone.
    const auto toggle = [screen](const char* permission) {
        return screen->tabs()->widget(3)->findChild<ToggleSwitch*>(QStringLiteral("perm:") + QLatin1String(permission));
    };
    ASSERT_TRUE(toggle("canScanCards"));
    EXPECT_FALSE(toggle("canTransfer")->value()) << "a text \"true\" is not granted";
    EXPECT_FALSE(screen->tabs()->widget(3)->findChild<QLabel*>("permDescription:canViewContact"));
    screenshot(QStringLiteral("admin_customer_permissions_ar"));
    // The switch asks for a change and the page decides, so the request is emitted directly and
    // the value is read back after the answer.
    emit toggle("canScanCards")->changeRequested(true);
    waitUntil([screen] { return !screen->isBusy(); });
    EXPECT_TRUE(toggle("canScanCards")->value()) << "the switches show what the service returned";

    // Refused: the stored value stays and the error is shown.
    emit toggle("canManageUsers")->changeRequested(true);
    expectDialogs(1);
    EXPECT_FALSE(toggle("canManageUsers")->value());
    EXPECT_TRUE(dialogs[0].message.contains("refused"));

    test::await(screen->restoreDefaultPermissions());
    const QList<test::FakeRequest> sent = server->requestsTo("PUT", "/admin/users/7/card-permissions");
    ASSERT_EQ(sent.size(), 3);
    // The 18 permissions present in each request. They start as false here, and the stored or
    // flipped ones are then set on top.
    Json flags = Json::object();
    for (const char* name : {"canIssueCards", "canIssueSubShekelCards", "canIssueHighValueCards", "canIssuePrivateCards",
                             "canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets",
                             "canReadOwnPrivateCardsOnly", "canResellCards", "canRequestCardPrinting",
                             "canManageCardPrintRequests", "canOfflineCardScan", "canManageDebtBook", "canManageUsers",
                             "canFinanceTopup", "canUsePrepaidMultipayCards", "canAcceptPrepaidMultipayPayments",
                             "canUsePrepaidMultipayNfc"})
        flags[name] = false;
    // The stored canIssueCards stays granted and the flipped canScanCards joins it. The stored
    // canTransfer is missing from the body, as its value was text and not a real true.
    Json first = flags;
    first["canIssueCards"] = true;
    first["canScanCards"] = true;
    EXPECT_EQ(sent[0].json().dump(), first.dump());
    // canIssueCards is false again because the first answer replaced the stored set with
    // canScanCards alone. Requests build on what the service returned, not on what was sent
    // before.
    Json second = flags;
    second["canManageUsers"] = true; // an override of one of the 18 stays in its place
    second["canScanCards"] = true;
    EXPECT_EQ(sent[1].json().dump(), second.dump());
    // canScanCards is still stored as granted at this point, yet it is absent: a restore sends the
    // 18 as false plus its own marker.
    Json restore = flags;
    restore["restoreDefaults"] = true;
    EXPECT_EQ(sent[2].json().dump(), restore.dump()) << "the stored overrides are not sent";
    EXPECT_EQ(dialogs.last().message, QStringLiteral("تمت استعادة صلاحيات المستخدم حسب نوع الحساب."));
}

TEST_F(AdminCustomerScreenTest, TheDevicePolicyReadsTheEditorAndSaysWhenItFails)
{
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    // The second answer is meant for the reload after the release. Saving a policy must therefore
    // not fetch the devices again, or the second device would be gone too early.
    server->on("GET", "/admin/users/7/devices",
               QList<FakeResponse>{FakeResponse::json({{"devices", {{{"id", "r1"}, {"deviceId", "hw-1"}, {"deviceName", "Phone"},
                                                                    {"isActiveDevice", true}},
                                                                   {{"id", "r2"}}}}}),
                                   FakeResponse::json({{"devices", {{{"id", "r1"}, {"deviceId", "hw-1"}}}}})});
    server->on("PUT", "/admin/users/7/device-policy", FakeResponse::json({{"user", {{"id", 7}}}}));
    server->on("DELETE", "/admin/users/7/devices/r2", FakeResponse::json(Json::object()));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    screen->tabs()->setCurrentIndex(4);
    QWidget* tab = screen->tabs()->widget(4);
    EXPECT_EQ(tab->findChild<QLineEdit*>("maxDevicesField")->text(), "1") << "no maxDevices shows 1";
    const QList<QLabel*> names = tab->findChildren<QLabel*>("deviceName");
    // The second device has neither name nor hardware id. It must still get a tile, with a
    // placeholder name and a dash for the id.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1]->text(), test::arText("screens_admin_customer_screen.064"));
    EXPECT_EQ(tab->findChildren<QLabel*>("deviceId")[1]->text(),
              test::arText("screens_admin_customer_screen.071", {{"id", "-"}}));
    screenshot(QStringLiteral("admin_customer_devices_ar"));

    // Several devices are allowed only above 1, so "3" switches it on and "1" does not. Empty or
    // unreadable text falls back to 1, while " 0 " is a readable number and is sent as 0.
    const QList<std::pair<QString, Json>> policies{
        {"3", {{"allowMultiDevice", true}, {"maxDevices", 3}}}, {"1", {{"allowMultiDevice", false}, {"maxDevices", 1}}},
        {"", {{"allowMultiDevice", false}, {"maxDevices", 1}}}, {"abc", {{"allowMultiDevice", false}, {"maxDevices", 1}}},
        {" 0 ", {{"allowMultiDevice", false}, {"maxDevices", 0}}}};
    for (const auto& [typed, body] : policies) {
        auto* field = screen->tabs()->widget(4)->findChild<QLineEdit*>("maxDevicesField");
        field->setText(typed);
        // setText() does not emit textEdited, so without this line the page would go on using the
        // previous text.
        Q_EMIT field->textEdited(typed);
        test::await(screen->saveDevicePolicy());
        EXPECT_EQ(server->requestsTo("PUT", "/admin/users/7/device-policy").last().json(), body) << qPrintable(typed);
        // The editor keeps the typed text even where another number was sent: "abc" stays visible
        // although the request carried 1.
        EXPECT_EQ(screen->tabs()->widget(4)->findChild<QLineEdit*>("maxDevicesField")->text(), typed) << "kept as typed";
    }
    EXPECT_TRUE(dialogs.isEmpty()) << "a saved policy says nothing";
    server->on("PUT", "/admin/users/7/device-policy", FakeResponse::json({{"message", "limit refused"}}, 422));
    test::await(screen->saveDevicePolicy());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].message.contains("limit refused"));

    // Released by the record's id; the reload shows the list without it.
    click(screen->tabs()->widget(4)->findChildren<QToolButton*>("releaseDevice")[1]);
    // Waits for the request first and for the shortened list afterwards, so a failure shows which
    // of the two did not happen.
    waitUntil([this] { return !server->requestsTo("DELETE", "/admin/users/7/devices/r2").isEmpty(); });
    waitUntil([screen] { return !screen->isBusy() && screen->devices().size() == 1; });
    // Still the one dialog from the refused policy; a release that works says nothing.
    EXPECT_EQ(dialogs.size(), 1);
}

// Builds a real 8 by 6 picture in memory, so the image areas have something they can decode and no
// file is needed on disk.
QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(AdminCustomerScreenTest, VerificationFilesComeOnlyFromTheServiceAndAreSavedUnderCleanNames)
{
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    // Replaces the answer from SetUp. The id 42 is what the file, approval and save names below
    // are built from.
    server->on("GET", "/admin/users/7/verification",
               FakeResponse::json({{"verificationRequest", {{"id", 42}, {"status", "pending"}, {"nationalId", "123"}}}}));
    server->on("GET", "/admin/verifications/42/files/identity", FakeResponse::bytes(pngBytes(), "image/png"));
    // The selfie moves to another origin: it is fetched there without the signed-in headers.
    QUrl elsewhere = server->url("/elsewhere/selfie");
    // The same fake service under another host name: a different origin for the client, while the
    // request still ends up in the service's record.
    elsewhere.setHost(QStringLiteral("localhost"));
    server->on("GET", "/admin/verifications/42/files/selfie",
               FakeResponse::empty(302).withHeader("Location", elsewhere.toString().toUtf8()));
    server->on("GET", "/elsewhere/selfie", FakeResponse::bytes(pngBytes(), "image/png"));
    server->on("POST", "/admin/verifications/42/approve", FakeResponse::json(Json::object()));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    screen->tabs()->setCurrentIndex(5);
    // Finds the area for one kind of picture in the tab as it stands now, because a redraw
    // replaces the widgets.
    const auto area = [screen](const char* kind) {
        return screen->tabs()->widget(5)->findChild<VerificationImageArea*>(QStringLiteral("verificationImage:") + QLatin1String(kind));
    };
    ASSERT_TRUE(area("identity") && area("selfie"));
    // Waits for both pictures to leave the loading state, whatever the outcome. The checks
    // afterwards decide whether it was the right one.
    waitUntil([&] { return area("identity")->state() != VerificationImageArea::State::Loading
                           && area("selfie")->state() != VerificationImageArea::State::Loading; });
    EXPECT_EQ(area("identity")->state(), VerificationImageArea::State::Shown);
    const QList<test::FakeRequest> identity = server->requestsTo("GET", "/admin/verifications/42/files/identity");
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_TRUE(identity[0].hasHeader("Authorization"));
    EXPECT_TRUE(identity[0].hasHeader("X-Device-Id"));
    // Without this flag the test would pass when the redirect is never followed, because the
    // header checks inside the loop would not run.
    bool followed = false;
    for (const test::FakeRequest& request : server->requests())
        if (request.rawPath.endsWith("/elsewhere/selfie")) {
            followed = true;
            EXPECT_FALSE(request.hasHeader("Authorization"));
            EXPECT_FALSE(request.hasHeader("X-Device-Id"));
        }
    EXPECT_TRUE(followed);
    screen->toggleTransactionFilter(); // a redraw shows the pictures already fetched
    drainEvents();
    // The count from before the redraw has to stay the same: the picture is drawn again but not
    // fetched again.
    EXPECT_EQ(server->requestsTo("GET", "/admin/verifications/42/files/identity").size(), identity.size());
    EXPECT_EQ(area("identity")->state(), VerificationImageArea::State::Shown);
    EXPECT_EQ(screen->tabs()->widget(5)->findChild<QLabel*>("verificationStatus")->text(), QStringLiteral("قيد المراجعة"));
    screenshot(QStringLiteral("admin_customer_verification_ar"));

    // The extension follows the content type the service declares. An answer without one is saved
    // as jpg, the same as image/jpeg.
    const QList<std::pair<QByteArray, QString>> types{{"image/png", "png"}, {"image/webp", "webp"}, {"image/jpeg", "jpg"}, {"", "jpg"}};
    for (const auto& [type, extension] : types) {
        // Replaces the redirect with a direct answer. For the empty type another header is set
        // instead, so the response declares no content type.
        server->on("GET", "/admin/verifications/42/files/selfie",
                   type.isEmpty() ? FakeResponse::empty(200).withHeader("X-Body", "1") : FakeResponse::bytes("img", type));
        test::await(screen->downloadVerificationFile(QStringLiteral("selfie"), QStringLiteral("Selfie")));
        ASSERT_FALSE(fakes.fileSaver->saves.isEmpty());
        // The name carries no extension; that is handed to the file saver as a separate value.
        EXPECT_EQ(fakes.fileSaver->saves.last().name, "verification_selfie_42");
        EXPECT_EQ(fakes.fileSaver->saves.last().extension, extension) << type.constData();
    }
    EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customer_screen.122", {{"title", "Selfie"}}));

    // Approved without an account in the answer: still reloaded, with the built-in success text.
    const int loads = requests("/admin/users/7/verification");
    click(screen->tabs()->widget(5)->findChild<QWidget*>("approveVerification"));
    // The expected total is counted from the dialogs the downloads have already shown.
    expectDialogs(int(dialogs.size()) + 1);
    EXPECT_EQ(dialogs.last().message, test::arText("screens_admin_customer_screen.123"));
    EXPECT_EQ(requests("/admin/users/7/verification"), loads + 1);
    EXPECT_EQ(server->requestsTo("POST", "/admin/verifications/42/approve").value(0).json(),
              (Json{{"notes", "تم اعتماد التوثيق من صفحة المستخدم."}}));
}

TEST_F(AdminCustomerScreenTest, ARequestWithoutAnIdHasNoImagesAndCannotBeApproved)
{
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json(Json::object()));
    // The request has no id, and the file and approval addresses cannot be built without one. The
    // notes are present but empty, which must not produce a heading.
    server->on("GET", "/admin/users/7/verification",
               FakeResponse::json({{"verificationRequest", {{"status", "pending"}, {"notes", ""}}}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    QWidget* tab = screen->tabs()->widget(5);
    for (const char* kind : {"identity", "selfie"}) {
        // The area goes straight to Missing rather than Loading, as there is nothing to wait for.
        EXPECT_EQ(tab->findChild<VerificationImageArea*>(QStringLiteral("verificationImage:") + QLatin1String(kind))->state(),
                  VerificationImageArea::State::Missing);
        EXPECT_FALSE(tab->findChild<QWidget*>(QStringLiteral("download:") + QLatin1String(kind))->isEnabled());
    }
    EXPECT_FALSE(tab->findChild<QLabel*>("notesHeading"));
    // Called directly, without the button: the method has to end by itself, leaving no busy state
    // and showing no dialog.
    test::await(screen->approveVerificationRequest());
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(AdminCustomerScreenTest, ALogoPickedAfterARemovalIsSentInstead)
{
    test::turnOnBiometrics(fakes);
    server->on("GET", "/admin/customers/7/transactions",
               FakeResponse::json({{"customer", {{"id", 7}, {"printLogoUrl", "https://example.invalid/logo.png"}}}}));
    server->on("PUT", "/admin/users/7/account-controls", FakeResponse::json({{"user", {{"id", 7}}}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    screen->tabs()->setCurrentIndex(2);
    click(screen->tabs()->widget(2)->findChild<QWidget*>("removeLogo"));
    EXPECT_TRUE(screen->editors().removeLogo);
    // The name ends in capitals and the bytes are really a PNG. The request below still says
    // image/jpeg, so the type is taken from the file name, regardless of case.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("logo.JPEG"), pngBytes(), QString()};
    test::await(screen->pickAdminPrintLogo());
    // Removing and replacing exclude each other: picking a file withdraws the earlier removal,
    // otherwise one save would ask for both.
    EXPECT_FALSE(screen->editors().removeLogo);
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QLabel*>("logoCaption")->text(), "logo.JPEG");
    test::await(screen->updateAccount());
    const Json sent = server->requestsTo("PUT", "/admin/users/7/account-controls").value(0).json();
    EXPECT_EQ(sent["removePrintLogo"], false);
    // The default of "" turns a missing key into a failed check instead of an exception.
    EXPECT_TRUE(QString::fromStdString(sent.value("printLogoBase64", "")).startsWith("data:image/jpeg;base64,"));
    EXPECT_TRUE(screen->editors().logoDataUri.isEmpty()) << "the saved account refills the editors";
}

TEST_F(AdminCustomerScreenTest, TheBirthDatePickerOpensOnTheStoredDayAndWritesTheChosenOne)
{
    server->on("GET", "/admin/customers/7/transactions",
               FakeResponse::json({{"customer", {{"id", 7}, {"birthDate", "1985-03-07"}}}}));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    QDate opened;
    // Runs on the picker once it is open. A failed ASSERT_TRUE leaves just this function, and the
    // date then stays invalid for the check after it.
    steps = {[&opened](QDialog* dialog) {
        auto* calendar = dialog->findChild<QCalendarWidget*>("calendar");
        ASSERT_TRUE(calendar);
        // Read before the new date is set; afterwards it would give the chosen day and not the one
        // the picker opened on.
        opened = calendar->selectedDate();
        calendar->setSelectedDate(QDate(1990, 3, 5));
        pressButton(dialog, "confirmButton");
    }};
    test::await(screen->pickAdminBirthDate());
    EXPECT_EQ(opened, QDate(1985, 3, 7));
    // Index 7 is the birth date: the profile values follow the order of the request body, from
    // businessName at 0 to referralPhone at 8.
    EXPECT_EQ(screen->editors().profile.value(7), "1990-03-05");
    EXPECT_EQ(screen->tabs()->widget(2)->findChild<QLineEdit*>("profile:birthDate")->text(), "1990-03-05");
}

class AdminCustomerScreenEnglishTest : public AdminCustomerScreenTest {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp runs, so that the screen it prepares already uses
        // English.
        language = QStringLiteral("en");
        AdminCustomerScreenTest::SetUp();
    }
};

TEST_F(AdminCustomerScreenEnglishTest, FixedArabicTextsStayAndTheLayoutFollowsTheWidth)
{
    server->on("GET", "/admin/customers/7/transactions", FakeResponse::json({{"customer", {{"id", 7}, {"username", "sam"}}}}));
    server->on("POST", "/admin/users/7/send-otp", FakeResponse::json(Json::object()));
    AdminCustomerScreen* screen = openCustomer(Json{{"id", 7}}, true, false);
    // This tab label stays Arabic even in the English interface, while the dialog below is
    // translated.
    EXPECT_EQ(screen->tabs()->tabText(5), QStringLiteral("توثيق الحساب"));
    screenshot(QStringLiteral("admin_customer_en"));
    steps = {press("confirmButton")};
    test::await(screen->sendOtpToUser());
    EXPECT_EQ(dialogs.last().message, "OTP sent to user.");

    // The device tile and the image cards change their arrangement at fixed widths.
    screen->tabs()->setCurrentIndex(4);
    auto* tile = screen->tabs()->widget(4)->findChild<QWidget*>("deviceTile");
    ASSERT_TRUE(tile);
    // One pixel on either side of the threshold: at 559 the release button sits below the device
    // name, at 560 it no longer does.
    for (const int width : {559, 560}) {
        tile->resize(width, tile->height());
        // resize() alone may leave the children where they were until events run. Activating the
        // layout places them at once, so they can be measured here.
        tile->layout()->activate();
        const QWidget* release = tile->findChild<QWidget*>("releaseDevice");
        const QWidget* name = tile->findChild<QWidget*>("deviceName");
        EXPECT_EQ(release->geometry().top() > name->geometry().bottom(), width < 560) << width;
    }
    screen->tabs()->setCurrentIndex(5);
    auto* images = screen->tabs()->widget(5)->findChild<QWidget*>("verificationImages");
    ASSERT_TRUE(images);
    for (const int width : {759, 760}) {
        images->resize(width, 600);
        images->layout()->activate();
        const QWidget* identity = images->findChild<QWidget*>("imageCard:identity");
        const QWidget* selfie = images->findChild<QWidget*>("imageCard:selfie");
        // Equal tops mean that the two cards stand side by side, which starts at 760.
        EXPECT_EQ(identity->geometry().top() == selfie->geometry().top(), width >= 760) << width;
        if (width == 760) {
            // Two cards of 372 take 744 of the 760 px and leave 16 between them.
            EXPECT_EQ(identity->width(), 372);
        }
    }
}

TEST(CustomerPageRules, VerificationLabelsAndFileNames)
{
    // The status is matched exactly, including case: "Pending" gets the same label as an empty
    // status, the one for an account that is not verified.
    const QList<std::pair<QString, QString>> labels{{"pending", "قيد المراجعة"}, {"Pending", "غير موثق"},
                                                    {"approved", "معتمد"},      {"rejected", "مرفوض"},
                                                    {"replaced", "مستبدل"},     {"", "غير موثق"}};
    for (const auto& [status, label] : labels)
        EXPECT_EQ(customer_page::verificationStatusLabel(status), label) << qPrintable(status);
    EXPECT_EQ(customer_page::verificationFileName("selfie", "42"), "verification_selfie_42");
    EXPECT_EQ(customer_page::verificationFileName("identity", "42"), "verification_identity_42");
    // An id shaped like a path must not steer where the file is written, so none of its dots and
    // slashes survive in the name.
    EXPECT_EQ(customer_page::verificationFileName("identity", "../../etc/x"), "verification_identity_____etc_x");
}

TEST(CustomerPageRules, EditorsShowWhatTheServiceSentAndReadBackStrictly)
{
    // A whole percent is shown without decimals and others with two, so 2.499 is rounded to
    // "2.50". Null gives an empty editor.
    const QList<std::pair<Json, QString>> percents{
        {3, "3"}, {2.5, "2.50"}, {2.499, "2.50"}, {nullptr, ""}, {Json(), ""}};
    for (const auto& [value, shown] : percents)
        EXPECT_EQ(customer_page::formatPct(&value), shown) << value.dump();
    // The argument is a pointer so that a key missing from the record can be passed as null; it
    // reads the same as a JSON null.
    EXPECT_EQ(customer_page::formatPct(nullptr), "");

    // A fractional device count is cut, not rounded: 2.7 shows 2. Role and debt limit are absent
    // here and take their defaults.
    customer_page::Editors editors = customer_page::syncFields(Json{{"maxDevices", 2.7}});
    EXPECT_EQ(editors.maxDevices, "2");
    EXPECT_EQ(editors.role, "restricted");
    EXPECT_EQ(editors.printingDebtLimit, "5.00");
    editors.printingDebtLimit = "12,5";
    // This text parses as a number in many readers, so it needs its own check: a fee must be
    // finite to be sent.
    editors.fees[0] = "Infinity";
    editors.fees[1] = " 1,5 ";
    editors.scanLimit = " 12 ";
    AccountControls controls = customer_page::accountControls(editors, Json::object(), true);
    EXPECT_EQ(controls.printingDebtLimit, 12.5);
    EXPECT_EQ(controls.customTopupFeePercent, std::nullopt) << "a non-finite percent is unreadable";
    EXPECT_EQ(controls.customWithdrawFeePercent, 1.5);
    EXPECT_EQ(controls.customCardScanLimit, 12);
    editors.scanLimit = "12abc";
    // The whole text has to be a number. "12abc" gives no limit at all rather than the 12 at its
    // start.
    EXPECT_EQ(customer_page::accountControls(editors, Json::object(), true).customCardScanLimit, std::nullopt);

    // The two bytes "ab" encode to YWI=. The next lines show that webp has its own type and that
    // an ending not on the list, such as gif, is labelled as png.
    EXPECT_TRUE(customer_page::dataUri("logo.JPEG", "ab").startsWith("data:image/jpeg;base64,YWI="));
    EXPECT_TRUE(customer_page::dataUri("logo.gif", "ab").startsWith("data:image/png;base64,"));
    EXPECT_TRUE(customer_page::dataUri("a.webp", "ab").startsWith("data:image/webp;base64,"));
    // Outer spaces and a time after the date are tolerated. Anything not in year-month-day order,
    // or empty, opens the picker on 1 January 2000.
    EXPECT_EQ(customer_page::birthDatePickerStart(" 1985-03-07 "), QDate(1985, 3, 7));
    EXPECT_EQ(customer_page::birthDatePickerStart("1985-03-07T10:00:00"), QDate(1985, 3, 7));
    EXPECT_EQ(customer_page::birthDatePickerStart("07/03/1985"), QDate(2000, 1, 1));
    EXPECT_EQ(customer_page::birthDatePickerStart(""), QDate(2000, 1, 1));
}

TEST(BalanceAdjustmentRules, OnlyAPositiveNumberLeavesTheForm)
{
    // No value means that the form stays open. Infinity is in the list because it is positive and
    // would pass a plain greater-than-zero check.
    const QList<std::pair<QString, std::optional<double>>> cases{
        {"12,5", 12.5}, {"  7 ", 7.0}, {"0", std::nullopt}, {"-3", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"Infinity", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(balance_adjustment::validAmount(text), expected) << qPrintable(text);
    // In contrast to validAmount, this one always has to give a number, so unreadable text becomes
    // 0.
    EXPECT_EQ(balance_adjustment::sentAmount("oops"), 0.0);
}

} // namespace
} // namespace pelvora
