// Every route of the table, opened as the program opens it at its opening size of 1280 x 720 with the
// sidebar pinned, in Arabic and in English: nothing on the screen is wider than its pane (no widget
// past the pane's sides, no horizontal scroll bar), no button or single-line text is cut, and no
// entry of the sidebar is cut. A picture of each is saved. The store is looked at on its inventory
// tab too, over a few items with long names and every stock state.
#include "app/core/alert_host.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/spinner.h"
#include "app/shell/route_table.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/store/backoffice/store_management_screen.h"

#include "shell/composed_app.h"
#include "support/cut_texts.h"
#include "support/screenshot.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>

namespace pelvora::test {
namespace {

struct Opening {
    QString route;
    const char* language;
};

// What fails today on screens being fixed elsewhere, by route and language ("*" for both), with what
// is wrong; a row listed here is still opened and pictured.
const QHash<QString, QString>& knownFaults()
{
    static const QHash<QString, QString> known;
    return known;
}

QList<Opening> openings()
{
    QList<Opening> all;
    for (const RouteDefinition& route : RouteTable::routes())
        if (route.name != RouteTable::appShellRoute)
            for (const char* language : {"ar", "en"})
                all.append({route.name, language});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Opening>& info)
{
    QString name = info.param.route;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    name.remove(QRegularExpression(QStringLiteral("^_+|_+$")));
    return QStringLiteral("%1_%2_%3").arg(info.index).arg(name.isEmpty() ? QStringLiteral("root") : name).arg(QLatin1String(info.param.language)).toStdString();
}

// The widgets reaching past the pane's left or right edge, and the scroll areas showing a
// horizontal bar.
QStringList widerThanThePane(QWidget* pane)
{
    QStringList found;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        if (!shownIn(widget, pane))
            continue;
        const QRect place(widget->mapTo(pane, QPoint(0, 0)), widget->size());
        if (place.left() < -1 || place.right() > pane->width())
            found.append(QStringLiteral("%1 at x %2..%3 of %4").arg(describe(widget)).arg(place.left()).arg(place.right()).arg(pane->width()));
    }
    for (QAbstractScrollArea* area : pane->findChildren<QAbstractScrollArea*>())
        if (shownIn(area, pane) && area->horizontalScrollBar()->isVisible())
            found.append(QStringLiteral("a horizontal scroll bar on %1").arg(describe(area)));
    return found;
}

// Texts and frames laid out before their size was known: a word-wrapped text shorter than its lines
// need or drawn over a sibling of its box, and a page's top bar that is not a bar of the usual
// height at the top of the pane with its title in it.
QStringList misplaced(QWidget* pane)
{
    QStringList found;
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        if (!shownIn(label, pane) || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int needed = label->heightForWidth(label->width());
        if (label->height() + 1 < needed)
            found.append(QStringLiteral("%1 is %2 tall of %3 at %4 wide").arg(describe(label)).arg(label->height()).arg(needed).arg(label->width()));
        for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (sibling != label && sibling->isVisible() && sibling->findChildren<QWidget*>().isEmpty() &&
                sibling->geometry().intersected(label->geometry()).height() > 1 && sibling->geometry().intersected(label->geometry()).width() > 1)
                found.append(QStringLiteral("%1 lies over %2").arg(describe(label), describe(sibling)));
    }
    auto* frame = qobject_cast<PageScaffold*>(pane);
    for (PageScaffold* inner : pane->findChildren<PageScaffold*>())
        if (!frame && shownIn(inner, pane))
            frame = inner;
    if (!frame)
        return found;
    QWidget* bar = frame->appBar();
    const QRect place(bar->mapTo(pane, QPoint(0, 0)), bar->size());
    if (!bar->isVisible() || place.top() != 0 || qAbs(place.height() - PageScaffold::toolbarHeight) > 8)
        found.append(QStringLiteral("the top bar is at y %1..%2").arg(place.top()).arg(place.bottom()));
    if (QWidget* body = frame->body(); body && body->isVisible() && body->geometry().intersects(bar->geometry()))
        found.append(QStringLiteral("the body at y %1 lies over the top bar").arg(body->y()));
    // A page without a title (home) leaves the bar to its actions.
    const auto* title = bar->findChild<QLabel*>(QStringLiteral("pageTitle"));
    if (title && !frame->title().isEmpty() &&
        (!title->isVisible() || !bar->rect().contains(QRect(title->mapTo(bar, QPoint(0, 0)), title->size()))))
        found.append(QStringLiteral("the top bar does not show its title \"%1\"").arg(frame->title()));
    return found;
}

class OpeningSize : public ComposedAppTest, public ::testing::WithParamInterface<Opening> {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        // A dialog a screen opens at its start (an error from the fake service) is closed at once.
        AlertHost::setTestHook({[](QDialog* dialog) { dialog->reject(); }, {}});
    }
    void TearDown() override
    {
        AlertHost::clearTestHook();
        useLanguage("ar");
        ComposedAppTest::TearDown();
    }
};

// A shop whose inventory table has something to lay out: long names in both scripts, long codes,
// an item out of stock, one low and one not yet synchronised.
Json inventoryShop()
{
    return Json::parse(R"({
      "workspace": {"name": "متجر النور"},
      "products": [
        {"id": 1, "name": "زيت زيتون بكر ممتاز من معاصر جنين، عبوة زجاجية خمسة لترات", "sku": "OLIVE-OIL-EXTRA-VIRGIN-5L",
         "baseUnit": "piece", "stockQuantity": 0, "minimumStock": 5, "defaultSalePrice": 1250.5, "averagePurchaseCost": 980.25,
         "units": [{"id": 11, "isBase": true, "factorToBase": 1, "barcode": "6291041500213", "purchasePrice": 980.25}]},
        {"id": 2, "name": "Premium Palestinian za'atar mix with sumac and toasted sesame, family size", "sku": "ZAATAR-FAMILY-1KG",
         "baseUnit": "carton", "stockQuantity": 3, "minimumStock": 5, "defaultSalePrice": 45, "averagePurchaseCost": 30,
         "units": [{"id": 21, "isBase": true, "factorToBase": 1, "barcode": "6291041500999", "purchasePrice": 30}]},
        {"id": 3, "name": "شاي", "sku": "TEA", "baseUnit": "piece", "stockQuantity": 120, "minimumStock": 10, "defaultSalePrice": 12,
         "averagePurchaseCost": 8, "units": [{"id": 31, "isBase": true, "factorToBase": 1, "barcode": "6291041500022"}]},
        {"id": "local:p-4", "clientRef": "p-4", "name": "سكر أبيض ناعم", "baseUnit": "kg", "stockQuantity": 0,
         "defaultSalePrice": 4.5, "units": [{"id": 41, "isBase": true, "factorToBase": 1}]}],
      "warehouses": [{"id": "w1", "name": "الرئيسي", "isDefault": true, "isActive": true}],
      "parties": [], "invoices": [], "payments": [], "paymentMethods": [], "debtBookAccounts": [],
      "summary": {"inventoryValue": 0, "profitToday": 0, "customerDebts": 0, "supplierDebts": 0},
      "maintenance": {"orders": []}})");
}

TEST_P(OpeningSize, TheScreenFitsItsPaneAndNoTextIsCut)
{
    const Opening& opening = GetParam();
    onboardingSeen();
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    // Answers that give the screens something to lay out: a page of customers.
    Json customers = Json::array();
    for (int i = 0; i < 6; ++i)
        customers.push_back({{"id", 100 + i}, {"username", "customer" + std::to_string(i)}, {"displayName", "Ahmad Saleh Store " + std::to_string(i)},
                             {"phone", "970599000" + std::to_string(100 + i)}, {"balance", 1250.5 * i}, {"role", "merchant"}});
    service.on("GET", QStringLiteral("/admin/customers"),
               FakeResponse::json(Json{{"customers", customers}, {"pagination", {{"currentPage", 1}, {"lastPage", 3}, {"total", 54}}}}));
    service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(inventoryShop()));
    // Every card type, so the issuing wizard shows its whole grid of types.
    Json rights = broadRights();
    for (const char* right : {"canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets"})
        rights[right] = true;
    signIn(user(rights, Json{{"role", "admin"}, {"fullName", "Rami Haddad"}, {"transferVerificationStatus", "approved"}}));
    await(SessionStore::token());
    setPin(true);
    useLanguage(opening.language);
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    Clock::set(Clock::now());
    QPointer<QWidget> screen = open(opening.route);
    if (!screen)
        GTEST_SKIP() << "not opened by this user without arguments";
    QPointer<QWidget> pane = nav->currentPage();
    ASSERT_TRUE(pane);
    // What the screen loads at its start has come back (the fake answers at once).
    const auto settle = [&] {
        EXPECT_TRUE(waitUntil([&] {
            if (!pane)
                return true;
            for (const PelveraSpinner* spinner : pane->findChildren<PelveraSpinner*>())
                if (spinner->isVisible())
                    return false;
            return true;
        })) << "the screen's loads have ended";
        drainEvents();
    };
    settle();
    ASSERT_TRUE(pane && screen);
    // The sign-in screens show no sidebar; everywhere else it is pinned at this width.
    AppSidebar* sidebar = nullptr;
    for (AppSidebar* shown : root->findChildren<AppSidebar*>())
        if (shown->isVisible())
            sidebar = shown;

    // The views of the screen looked at: as it opens, and the store's inventory tab.
    struct View {
        QString name;
        std::function<bool()> show;
    };
    QList<View> views{{QString(), [] { return true; }}};
    if (auto* store = qobject_cast<StoreManagementScreen*>(screen.data()))
        views.append({QStringLiteral("_inventory"), [&, store = QPointer<StoreManagementScreen>(store)] {
                          if (!store)
                              return false;
                          store->selectTab(StoreManagementScreen::Inventory);
                          settle();
                          return waitUntil([&] {
                              const QWidget* table = store ? store->findChild<QWidget*>(QStringLiteral("productsTable")) : nullptr;
                              return table && table->isVisible();
                          });
                      }});
    QStringList faults;
    for (const View& view : views) {
        if (!view.show()) {
            faults.append(QStringLiteral("the view%1 did not show").arg(view.name));
            continue;
        }
        ASSERT_TRUE(pane && screen);
        const QString name = QStringLiteral("opening_%1%2_%3")
                                 .arg(opening.route.mid(1).replace(QLatin1Char('/'), QLatin1Char('_')), view.name, QLatin1String(opening.language));
        saveScreenshot(root.get(), name);
        const QString where = view.name.isEmpty() ? QString() : view.name.mid(1) + QStringLiteral(": ");
        if (sidebar && !sidebar->isPersistent())
            faults.append(where + QStringLiteral("the sidebar is a drawer at 1280 wide"));
        for (const QString& fault : widerThanThePane(pane))
            faults.append(where + QStringLiteral("wider than the pane: ") + fault);
        for (const QString& fault : cutTexts(pane))
            faults.append(where + QStringLiteral("cut: ") + fault);
        for (const QString& heading : cutTableHeadings(pane))
            faults.append(where + QStringLiteral("a table heading cut: ") + heading);
        for (const QString& fault : misplaced(pane))
            faults.append(where + QStringLiteral("misplaced: ") + fault);
        for (const AppSidebar::ShownItem& item : sidebar ? sidebar->shownItems() : QList<AppSidebar::ShownItem>())
            if (item.textCut)
                faults.append(where + QStringLiteral("cut in the sidebar: ") + item.label);
    }

    const QString known = knownFaults().value(opening.route + QLatin1Char(' ') + QLatin1String(opening.language),
                                              knownFaults().value(opening.route + QStringLiteral(" *")));
    if (!known.isEmpty() && !faults.isEmpty())
        GTEST_SKIP() << "known: " << known.toStdString() << "\n" << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, OpeningSize, ::testing::ValuesIn(openings()), caseName);

} // namespace
} // namespace pelvora::test
