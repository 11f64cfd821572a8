// The administrators' queues and the customer page, walked with their loads answered: what shows
// only once data has come (the queue itself, a customer's tabs) is what the refused loads never show.
#include "shell_language/route_rows.h"

#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/admin/dashboard/admin_pending_registrations_screen.h"
#include "app/core/app_localizer.h"
#include "app/services/navigator.h"

#include "support/wait.h"

#include <QTabWidget>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

Json registrationQueue()
{
    return Json{{"requests",
                 {{{"id", 51}, {"fullName", "Rami Odeh"}, {"username", "rami"}, {"whatsapp", "0599123456"},
                   {"otpVerifiedAt", "2025-01-02T10:00:00Z"}, {"nationalId", "4011"}},
                  {{"id", 52}, {"businessName", "Sun Cafe"}, {"whatsapp", "0599111222"}}}}};
}

Json customer()
{
    return Json{{"id", 7},
                {"username", "sami"},
                {"businessName", "Sami Trading"},
                {"fullName", "Sami Khalil Haddad Odeh"},
                {"whatsapp", "970599000111"},
                {"balance", 120},
                {"role", "merchant"}};
}

// The first customer's page, once loaded, on the tab whose caption is `tabKey`.
QWidget* openCustomerTab(QWidget* screen, Navigator* navigator, const QString& tabKey)
{
    QWidget* card = nullptr;
    if (!waitUntil([&] { return (card = screen->findChild<QWidget*>(QStringLiteral("customerCard"))) && card->isVisible(); }))
        return nullptr;
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
    AdminCustomerScreen* page = nullptr;
    if (!waitUntil([&] {
            page = qobject_cast<AdminCustomerScreen*>(navigator->currentPage());
            return page && page->isVisible() && !page->isLoading() && !page->isBusy() && page->tabs();
        }))
        return nullptr;
    const QString caption = loc(page).tr(tabKey);
    // A tab's "&" is written "&&" (it would mark a shortcut letter).
    for (int i = 0; i < page->tabs()->count(); ++i)
        if (page->tabs()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")) == caption) {
            page->tabs()->setCurrentIndex(i);
            return page;
        }
    return nullptr;
}

const test::AddRouteRows rows({
    // The queue page, with its search hint, shows only once requests have come.
    {
        .name = QStringLiteral("registrations: the queue"),
        .route = AdminPendingRegistrationsScreen::routeName,
        .arrange = [](test::FakeService& service) {
            service.on("GET", QStringLiteral("/admin/registrations/pending"), FakeResponse::json(registrationQueue()));
        },
        .pushPage = [](QWidget* screen, Navigator*) -> QWidget* {
            return waitUntil([screen] {
                       QWidget* queue = screen->findChild<QWidget*>(QStringLiteral("adminRegistrationsQueue"));
                       return queue && queue->isVisible();
                   })
                       ? screen
                       : nullptr;
        },
        .field = QStringLiteral("registrationSearch"),
        .arabicInEnglish = QStringList(),
    },
    // A customer's page on its management tab: the profile's captions and the logo's.
    {
        .name = QStringLiteral("customers: a customer's management tab"),
        .route = AdminCustomersScreen::routeName,
        .arrange = [](test::FakeService& service) {
            service.on("GET", QStringLiteral("/admin/customers"),
                       FakeResponse::json(Json{{"customers", Json::array({customer()})},
                                               {"pagination", {{"currentPage", 1}, {"lastPage", 1}}}}));
            service.on("GET", QStringLiteral("/admin/customers/7/transactions"), FakeResponse::json(Json{{"customer", customer()}}));
            service.on("GET", QStringLiteral("/admin/users/7/devices"), FakeResponse::json(Json{{"devices", Json::array()}}));
            service.on("GET", QStringLiteral("/admin/users/7/verification"), FakeResponse::json(Json{{"verificationRequest", nullptr}}));
        },
        .pushPage = [](QWidget* screen, Navigator* navigator) {
            return openCustomerTab(screen, navigator, QStringLiteral("screens_admin_customer_screen.009"));
        },
        // The page is drawn again in the new language, its fields with it (what was typed is kept
        // in its values, not in the field).
        .typeNothing = true,
        // Arabic in both languages: the verification tab's caption, the profile's field captions and
        // the logo's caption.
        .arabicInEnglish = QStringList{QStringLiteral("توثيق الحساب"), QStringLiteral("اسم النشاط"),
                                       QStringLiteral("الاسم الشخصي الرباعي"), QStringLiteral("اسم المستخدم"),
                                       QStringLiteral("رقم الهاتف"), QStringLiteral("البريد الإلكتروني"),
                                       QStringLiteral("العنوان"), QStringLiteral("رقم الهوية"),
                                       QStringLiteral("تاريخ الميلاد"), QStringLiteral("هاتف الإحالة"),
                                       QStringLiteral("يوجد شعار محفوظ"), QStringLiteral("لا يوجد شعار")},
    },
});

} // namespace
} // namespace pelvora
