// The administrators' customer list by the keyboard alone, in the program as it is composed: Tab
// reaches a customer's card, which draws the focus ring and is named by what it shows, and Enter or
// Space opens the customer's page.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"

#include "shell/composed_app.h"
#include "support/keys.h"

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Adds nothing to its base; it only gives these tests a name of their own.
class CustomerCardKeysTest : public test::ComposedAppTest {};

TEST_F(CustomerCardKeysTest, TabReachesACustomerAndEnterOrSpaceOpensIt)
{
    // The same record answers both the list and the customer's own page, so the name checked on
    // the card belongs to the customer who is opened.
    const Json customer{{"id", 7}, {"username", "noor.stores"}, {"displayName", "Noor Stores"}, {"balance", 120}};
    service.on("GET", QStringLiteral("/admin/customers"),
               FakeResponse::json(Json{{"customers", Json::array({customer})}, {"pagination", {{"currentPage", 1}, {"lastPage", 1}}}}));
    service.on("GET", QStringLiteral("/admin/customers/7/transactions"), FakeResponse::json(Json{{"customer", customer}}));
    service.on("GET", QStringLiteral("/admin/users/7/devices"), FakeResponse::json(Json{{"devices", Json::array()}}));
    service.on("GET", QStringLiteral("/admin/users/7/verification"), FakeResponse::json(Json{{"verificationRequest", nullptr}}));
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    onboardingSeen();
    signIn(user(Json{{"canViewCustomers", true}, {"canManageUsers", true}}, Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    ASSERT_TRUE(startApplication());
    // Each key gets a full round of its own, starting from the list again, because the first one
    // leaves the customer's page on top.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // A guarded pointer turns null if the page is destroyed, so the waits below test it before
        // use.
        QPointer<AdminCustomersScreen> list = open<AdminCustomersScreen>(AdminCustomersScreen::routeName);
        ASSERT_TRUE(list);
        // The card can be reached only once the list is on show, and a refresh still running could
        // replace it while Tab is moving through the page.
        ASSERT_TRUE(waitUntil([&] { return list && list->face() == AdminCustomersScreen::Face::List && !list->isRefreshing(); }));
        ASSERT_TRUE(test::loadsEnded(QPointer<QWidget>(list.data())));
        QWidget* card = test::tabTo(root.get(), QStringLiteral("customerCard"));
        ASSERT_TRUE(card) << "Tab reaches the customer's card";
        // The name read out must contain the display name, so a card that can be focused but says
        // nothing about its customer fails.
        EXPECT_TRUE(card->accessibleName().contains(QStringLiteral("Noor Stores"))) << card->accessibleName().toStdString();
        EXPECT_TRUE(test::focusRingBox(card).isValid()) << "the card shows that it has the keyboard";
        test::pressKey(root.get(), QKeyCombination(key));
        QPointer<AdminCustomerScreen> page;
        // The assignment inside the condition is intended: page stays null until the page on top
        // is a customer's page.
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<AdminCustomerScreen*>(navigator()->currentPage())) && page->isVisible(); }))
            << "the customer's page opens";
        // Lets the opened page finish its loads before the next round navigates away from it.
        ASSERT_TRUE(waitUntil([&] { return page && !page->isLoading(); }));
    }
}

} // namespace
} // namespace pelvora
