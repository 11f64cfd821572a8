// Views that cut their captions or laid their parts over one another, opened as the program opens them
// with long data, in both languages, at 1024, 1280 and 1920 wide: none shows a fault of the layout
// check (support/layout_check.h), and in the parts looked at no text or button lies over another.
// A picture of each is saved.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/debtbook/debt_book_service.h"
#include "app/core/alert_host.h"
#include "app/core/widgets/spinner.h"

#include "shell/composed_app.h"
#include "support/cut_texts.h"
#include "support/fake_platform.h"
#include "support/layout_check.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace pelvora::test {
namespace {

// The texts and buttons inside `box` lying over one another (a text inside its own button aside).
QStringList overlapsIn(QWidget* box)
{
    QList<QWidget*> parts;
    for (QWidget* widget : box->findChildren<QWidget*>())
        if ((qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)) &&
            shownIn(widget, box))
            parts.append(widget);
    QStringList found;
    for (int i = 0; i < parts.size(); ++i)
        for (int j = i + 1; j < parts.size(); ++j) {
            // A button holding its own label covers it on purpose, so a pair in which one is an
            // ancestor of the other, however deep, is passed over.
            if (parts[i]->isAncestorOf(parts[j]) || parts[j]->isAncestorOf(parts[i]))
                continue;
            const QRect a(parts[i]->mapTo(box, QPoint(0, 0)), parts[i]->size());
            const QRect b(parts[j]->mapTo(box, QPoint(0, 0)), parts[j]->size());
            const QRect both = a.intersected(b);
            // Touching, or sharing a single row or column of pixels, is allowed. With one part
            // covering x 0 to 99, a neighbour starting at x 99 shares 1 column and passes;
            // starting at x 98 it shares 2 and is named, provided more than 1 row is shared as
            // well.
            if (both.width() > 1 && both.height() > 1)
                found.append(QStringLiteral("%1 lies over %2").arg(describe(parts[i]), describe(parts[j])));
        }
    return found;
}

// The gap between two widgets side by side, in pixels (negative when they overlap).
int gapBetween(const QWidget* one, const QWidget* other, const QWidget* in)
{
    const QRect a(one->mapTo(in, QPoint(0, 0)), one->size());
    const QRect b(other->mapTo(in, QPoint(0, 0)), other->size());
    // QRect::right() is left + width - 1, hence the extra 1: a 24 px icon at x 0 has right 23, and
    // a title at x 32 stands 32 - 23 - 1 = 8 px off. The order of the two is worked out here, so
    // the result holds in right-to-left and left-to-right layouts alike.
    return a.left() > b.left() ? a.left() - b.right() - 1 : b.left() - a.right() - 1;
}

// The room a button leaves on its left and on its right of what it draws inside its border: the
// columns, 6 px in from each edge, that differ from the button's own fill.
std::pair<int, int> inkMargins(QWidget* button)
{
    const QImage image = button->grab().toImage();
    const int inset = 6;
    // One pixel at half height, just inside the inset, stands for the fill. Captions and icons
    // must not reach that spot, or the other columns would be judged against the colour of the
    // ink.
    const QColor fill = image.pixelColor(inset, image.height() / 2);
    const auto inked = [&](int x) {
        for (int y = inset; y < image.height() - inset; ++y) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added, so faint shading passes as fill: on a fill
            // of 255, 255, 255 a pixel of 235, 235, 235 adds up to 60 and is not ink, one of 234,
            // 235, 235 adds up to 61 and is.
            if (qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue()) > 60)
                return true;
        }
        return false;
    };
    // Ends at width - inset when no column is inked. `last` then starts below `first`, the second
    // loop does not run, and a blank button 100 px wide gives 88 and 0.
    int first = inset;
    while (first < image.width() - inset && !inked(first))
        ++first;
    int last = image.width() - inset - 1;
    while (last > first && !inked(last))
        --last;
    // With a width of 100 and ink in columns 20 to 79 this is 20 - 6 = 14 and 100 - 6 - 1 - 79 =
    // 14, evenly placed.
    return {first - inset, image.width() - inset - 1 - last};
}

// One row of the table in views(). `answers` is called without a check and must hold a function,
// even one that does nothing; `reach`, `extra` and `prepare` may be left empty, and an empty
// `reach` means that the opened page itself is looked at.
struct View {
    const char* name;
    QString route;
    // Answers of the fake service that give the view long data.
    std::function<void(FakeService&)> answers;
    // From the opened route to the view looked at; returns the pane to look at (null: failed).
    std::function<QWidget*(QWidget* screen, Navigator* nav)> reach;
    // The parts whose texts and buttons must not lie over one another, by object name.
    QStringList parts;
    // A check of its own, given the pane; each failure named.
    std::function<QStringList(QWidget* pane)> extra = {};
    // What the platform does before the view opens.
    std::function<void(const FakePlatform&)> prepare = {};
};

// Names are data and stay in their own language whatever the interface speaks, so an English
// layout also has to hold a long right-to-left text.
const QString kLongArabicName = QStringLiteral("مؤسسة الحاج عبد الرحمن أبو الهيجاء للتجارة العامة والمقاولات");
const QString kLongEnglishName = QStringLiteral("Abdulrahman Abu Al-Hayja General Trading and Contracting Co.");

Json longRegistrations()
{
    // Even rows carry the Arabic name and odd rows the English one. Rows 0 and 1 have a
    // verification time, rows 2 and 3 an empty one, so the cards are laid out with both.
    Json list = Json::array();
    for (int i = 0; i < 4; ++i)
        list.push_back({{"id", 60 + i},
                        {"fullName", (i % 2 ? kLongEnglishName : kLongArabicName).toStdString()},
                        {"username", "registration.request.account." + std::to_string(i)},
                        {"whatsapp", "+970 59 123 456" + std::to_string(i)},
                        {"nationalId", "401234567"},
                        {"createdAt", "2026-03-04T05:06:07"},
                        {"otpVerifiedAt", i < 2 ? "2026-03-04T05:10:00Z" : ""}});
    return {{"requests", list}};
}

Json longVerifications()
{
    Json list = Json::array();
    for (int i = 0; i < 3; ++i)
        list.push_back({{"id", 70 + i},
                        {"user",
                         {{"fullName", (i % 2 ? kLongEnglishName : kLongArabicName).toStdString()},
                          {"username", "verification.account." + std::to_string(i)},
                          {"whatsapp", "970591234567"}}},
                        {"requestedRoleLabel", "Verified merchant"},
                        {"nationalId", "401234567"}});
    return {{"requests", list}};
}

Json longCustomer()
{
    // The id 7 is also part of the paths answered for the customer page below, so a change here
    // has to be made there as well.
    return {{"id", 7},
            {"username", "merchant.account.with.a.long.name"},
            {"fullName", kLongArabicName.toStdString()},
            {"whatsapp", "970599000111"},
            {"email", "accounts.department.long.address@example-store.ps"},
            {"balance", 98765432.1},
            {"role", "merchant"}};
}

Json longCustomers()
{
    Json list = Json::array();
    for (int i = 0; i < 6; ++i) {
        Json customer = longCustomer();
        customer["id"] = 7 + i;
        list.push_back(customer);
    }
    return {{"customers", list}, {"pagination", {{"currentPage", 1}, {"lastPage", 3}}}};
}

Json prepaidCards()
{
    Json card{{"id", 1},
              {"status", "active"},
              {"label", kLongArabicName.toStdString()},
              {"cardNumber", "6000 **** **** 0001"},
              {"rawCardNumber", "6000123412340001"},
              {"expiryLabel", "03/27"},
              {"expiryMonth", 3},
              {"expiryYear", 2027},
              {"balance", 98765432.1},
              {"loadedAmount", 98765432.1},
              {"spentAmount", 0}};
    return {{"cards", {card}}, {"payments", Json::array()}, {"settings", {{"nfc", {{"enabled", true}}}}}};
}

// Presses the widget named `press` once it is shown, then waits until the page on top shows one
// named `shown`; returns that page (null when either never showed).
QWidget* pressThenWaitFor(QWidget* screen, Navigator* nav, const char* press, const char* shown)
{
    // Looked up anew at each poll, since the screen may add the widget some time after it opens;
    // the lambda leaves the one found in `button` for the press.
    QWidget* button = nullptr;
    if (!waitUntil([&] { return (button = screen->findChild<QWidget*>(QLatin1String(press))) && button->isVisible(); }))
        return nullptr;
    // At most 20 px from the top, so a tall card is pressed in its upper part: a button 30 px high
    // is pressed at y 15, a card 120 px high at y 20.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, qMin(20, button->height() / 2)));
    const bool came = waitUntil([&] {
        // The page on top is asked for at each poll, because the press may push a new page or open
        // a part within the present one; both count.
        QWidget* part = nav->currentPage() ? nav->currentPage()->findChild<QWidget*>(QLatin1String(shown)) : nullptr;
        return part && part->isVisible();
    });
    return came ? nav->currentPage() : nullptr;
}

const QList<View>& views()
{
    // Built at the first call and kept for the whole run. Openings refer to its rows by index, so
    // the list has to stay unchanged.
    static const QList<View> all{
        {"registrations", QStringLiteral("/admin-pending-registrations"),
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/admin/registrations/pending"), FakeResponse::json(longRegistrations()));
         },
         nullptr, {QStringLiteral("registrationCard")}},
        {"verifications", QStringLiteral("/admin-verification-requests"),
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/admin/verifications/pending"), FakeResponse::json(longVerifications()));
         },
         nullptr, {QStringLiteral("verificationHeader"), QStringLiteral("verificationCard")},
         [](QWidget* pane) {
             // The title keeps a gap from its icon.
             QStringList found;
             auto* header = pane->findChild<QWidget*>(QStringLiteral("verificationHeader"));
             if (!header)
                 return QStringList{QStringLiteral("no header")};
             // The badge is known by the end of its class name, which leaves out any namespace in
             // front of it. The title is the first label with a text; later labels do not replace
             // it.
             QWidget* badge = nullptr;
             QLabel* title = nullptr;
             for (QWidget* widget : header->findChildren<QWidget*>())
                 if (QLatin1String(widget->metaObject()->className()).endsWith(QLatin1String("IconBadge")))
                     badge = widget;
                 else if (auto* label = qobject_cast<QLabel*>(widget); label && !title && !label->text().isEmpty())
                     title = label;
             if (badge && title && gapBetween(badge, title, header) < 8)
                 found.append(QStringLiteral("the title is %1 px from its icon").arg(gapBetween(badge, title, header)));
             return found;
         }},
        {"customer search", AdminCustomersScreen::routeName,
         [](FakeService& service) { service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(longCustomers())); },
         [](QWidget* screen, Navigator* nav) { return pressThenWaitFor(screen, nav, "searchToggle", "searchPanel"); },
         {QStringLiteral("searchPanel")},
         [](QWidget* pane) {
             // The sort chips stand clear of the field's lower border.
             QStringList found;
             auto* field = pane->findChild<QWidget*>(QStringLiteral("searchField"));
             for (const char* chip : {"sort.newest", "sort.profit_desc"})
                 if (auto* shown = pane->findChild<QWidget*>(QLatin1String(chip)); shown && field) {
                     // Measured from the first row below the field to the top of the chip: a field
                     // at y 40 and 48 px high ends at 88, so a chip at y 96 has 8 px and passes,
                     // one at y 93 has 5 and is named.
                     const int gap = shown->mapTo(pane, QPoint(0, 0)).y() - field->mapTo(pane, QPoint(0, field->height())).y();
                     if (gap < 6)
                         found.append(QStringLiteral("%1 is %2 px under the field").arg(QLatin1String(chip)).arg(gap));
                 }
             return found;
         }},
        {"new user", AdminCustomersScreen::routeName,
         [](FakeService& service) { service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(longCustomers())); },
         [](QWidget* screen, Navigator* nav) { return pressThenWaitFor(screen, nav, "addUser", "deliveryMethod"); },
         {QStringLiteral("deliveryMethod")},
         [](QWidget* pane) {
             // Each channel's icon stands beside its caption, the two centred together: as much room
             // is left before them as after them.
             QStringList found;
             for (const char* name : {"delivery:whatsapp", "delivery:sms"}) {
                 auto* part = pane->findChild<QAbstractButton*>(QLatin1String(name));
                 if (!part) {
                     found.append(QStringLiteral("no %1").arg(QLatin1String(name)));
                     continue;
                 }
                 const auto [before, after] = inkMargins(part);
                 // Up to 12 px of difference passes: 30 before and 42 after is accepted, 30 and 43
                 // is named. A button without any ink gives its whole inner width against 0, so it
                 // is named too if it is wider than 24 px.
                 if (qAbs(before - after) > 12)
                     found.append(QStringLiteral("%1 leaves %2 px before its icon and caption and %3 after").arg(QLatin1String(name)).arg(before).arg(after));
             }
             return found;
         }},
        {"customer page", AdminCustomersScreen::routeName,
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(longCustomers()));
             service.on("GET", QStringLiteral("/admin/customers/7/transactions"), FakeResponse::json({{"customer", longCustomer()}}));
             service.on("GET", QStringLiteral("/admin/users/7/devices"), FakeResponse::json({{"devices", Json::array()}}));
             service.on("GET", QStringLiteral("/admin/users/7/verification"), FakeResponse::json({{"verificationRequest", nullptr}}));
         },
         [](QWidget* screen, Navigator* nav) -> QWidget* {
             auto* list = qobject_cast<AdminCustomersScreen*>(screen);
             if (!list)
                 return nullptr;
             // Noted before the signal goes out, because the new page is recognised just by
             // differing from this one. The signal is emitted directly instead of pressing a row,
             // so whatever is connected to it opens the page.
             QWidget* below = nav->currentPage();
             emit list->customerOpened(longCustomer(), true, true);
             waitUntil([&] { return nav->currentPage() != below; });
             return nav->currentPage() != below ? nav->currentPage() : nullptr;
         },
         {QStringLiteral("quickActions")}},
        {"prepaid card details", QStringLiteral("/prepaid-multipay-cards"),
         [](FakeService& service) { service.on("GET", QStringLiteral("/prepaid-multipay-cards"), FakeResponse::json(prepaidCards())); },
         [](QWidget* screen, Navigator* nav) { return pressThenWaitFor(screen, nav, "prepaidCardRow", "actionGrid"); },
         {QStringLiteral("actionGrid")}},
        {"new print request", QStringLiteral("/card-print-requests"),
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/cards/print-requests"), FakeResponse::json({{"requests", Json::array()}}));
         },
         [](QWidget* screen, Navigator* nav) { return pressThenWaitFor(screen, nav, "newPrintRequestButton", "typeTiles"); },
         {QStringLiteral("typeTiles")}},
        {"debt book unavailable", QStringLiteral("/debt-book"), [](FakeService&) {}, nullptr, {QStringLiteral("loadErrorCard")},
         [](QWidget* pane) {
             // The retry stands near the top of the view, as the store's does, well clear of the
             // offline banner at the bottom of the window.
             auto* retry = pane->findChild<QWidget*>(QStringLiteral("retryButton"));
             if (!retry || !retry->isVisible())
                 return QStringList{QStringLiteral("no retry shown")};
             const int bottom = retry->mapTo(pane, QPoint(0, retry->height())).y();
             if (bottom > pane->height() / 2)
                 return QStringList{QStringLiteral("the retry ends at y %1 of %2").arg(bottom).arg(pane->height())};
             return QStringList();
         },
         [](const FakePlatform& fakes) {
             // A stored book whose key the keyring does not give now.
             const Json book{{"customers", Json::array({Json{{"id", 17}, {"fullName", kLongArabicName.toStdString()}, {"remainingAmount", 1500}}})},
                             {"entries", Json::array()}};
             // The book is encoded first, since encoding uses the same key entry whose reads are
             // made to fail right after it.
             fakes.preferences->setString(DebtBookService::kSnapshotPrefix + QStringLiteral("42"),
                                          await(EncryptedValueCodec(DebtBookService::kKeyEntry).encode(book)));
             fakes.secureStorage->failReads(FakeSecureStorage::noAnswerError, DebtBookService::kKeyEntry);
         }},
    };
    return all;
}

struct Opening {
    int view;
    const char* language;
};

class WholeViews : public ComposedScreensTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(WholeViews, NoCaptionIsCutAndNoPartLiesOverAnother)
{
    const View& view = views()[GetParam().view];
    const QString language = QLatin1String(GetParam().language);
    onboardingSeen();
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    // The answers and `prepare` come before the sign-in and the start, so that the application
    // meets the fake data from its first request.
    view.answers(service);
    if (view.prepare)
        view.prepare(fakes);
    // Every card type, so the print request offers its tiles of types.
    Json rights = broadRights();
    for (const char* right : {"canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets"})
        rights[right] = true;
    signIn(user(rights, Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    await(SessionStore::token());
    setPin(true);
    // Set before the start, so the views are built in this language, not switched to it.
    useLanguage(GetParam().language);
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    // QPointer turns null when its widget is deleted, so the assertions on `screen` and `pane`
    // also catch a page that was replaced meanwhile, for instance after a resize.
    QPointer<QWidget> screen = open(view.route);
    ASSERT_TRUE(screen) << "opened";
    settle(nav->currentPage());
    QPointer<QWidget> pane = view.reach ? view.reach(screen, nav) : nav->currentPage();
    ASSERT_TRUE(pane) << "reached";
    settle(pane);
    // One opened view goes through the three sizes in turn, 1024 x 640, 1280 x 720 and 1920 x
    // 1080, so the layout is also checked after growing, not just after being built.
    for (const int width : {1024, 1280, 1920}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 in %3").arg(QLatin1String(view.name)).arg(width).arg(language).toStdString());
        root->resize(width, width == 1920 ? 1080 : (width == 1024 ? 640 : 720));
        drainEvents();
        ASSERT_TRUE(pane);
        // Findings of the general check, of the overlaps and of the view's own check are gathered
        // in one list, so the comparison with an empty list prints them all at once.
        QStringList faults = layoutFaultLines(pane);
        int looked = 0;
        QString name = QStringLiteral("whole_views_%1_%2_%3").arg(QLatin1String(view.name)).arg(width).arg(language);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        for (const QString& part : view.parts)
            for (QWidget* box : pane->findChildren<QWidget*>(part))
                if (shownIn(box, pane)) {
                    // The first part alone too: it may lie below the fold.
                    if (looked++ == 0)
                        saveScreenshot(box, name + QStringLiteral("_part"));
                    faults += overlapsIn(box);
                }
        // Without this a renamed or hidden part would leave nothing to compare, and the view would
        // pass unexamined.
        EXPECT_GT(looked, 0) << "the parts looked at are shown";
        if (view.extra)
            faults += view.extra(pane);
        EXPECT_EQ(faults, QStringList());
        saveScreenshot(root.get(), name);
    }
}

QList<Opening> openings()
{
    QList<Opening> all;
    // The two languages of a view follow each other, 0 ar, 0 en, 1 ar and so on. A view added to
    // the table is taken up without a change here.
    for (int i = 0; i < views().size(); ++i)
        for (const char* language : {"ar", "en"})
            all.append({i, language});
    return all;
}

INSTANTIATE_TEST_SUITE_P(LongData, WholeViews, ::testing::ValuesIn(openings()), [](const ::testing::TestParamInfo<Opening>& info) {
    QString name = QLatin1String(views()[info.param.view].name);
    // GoogleTest takes letters, digits and underscores in these names and wants each one unique:
    // "new user" in Arabic becomes new_user_ar.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return (name + QLatin1Char('_') + QLatin1String(info.param.language)).toStdString();
});

} // namespace
} // namespace pelvora::test
