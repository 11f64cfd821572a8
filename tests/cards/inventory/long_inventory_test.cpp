// The offline card inventory at 10,000 cards, opened as the program opens it: what it makes, what
// it reads, where a card's actions lead, and what a reload with the same cards changes.
#include "app/cards/issue/inventory_screen.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/connectivity_service.h"

#include "shell/composed_app.h"
#include "support/async.h"
#include "support/keys.h"
#include "support/layout_check.h"
#include "support/long_list_checks.h"

#include <QMenu>

namespace pelvora {
namespace {

using Screen = InventoryScreen;
using test::waitUntil;

constexpr int kCards = 10000;

QString barcodeOf(int i) { return QStringLiteral("70%1").arg(1000000 + i); }

// Unused cards of the user 42 with long titles and names, numbered so that the first, the last and
// a looked-up card can be told apart.
QList<VirtualCard> savedCards(int count)
{
    QList<VirtualCard> cards;
    cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        cards.append(VirtualCard::fromMap(Json{
            {"id", "c" + number},
            {"barcode", barcodeOf(i).toStdString()},
            {"value", 5 + i % 500},
            {"status", "unused"},
            {"ownerId", "42"},
            {"createdAt", "2026-03-05T10:00:00"},
            {"issuedByUsername", i % 2 ? "Mohammad Abdelrahman Al-Khatib" : "عبد الرحمن محمد سليمان أبو الخير"},
            {"details", {{"title", "بطاقة اشتراك شهرية لنادي الأمل الرياضي – فرع الخليل الجنوبي " + number}}}}));
    }
    return cards;
}

class LongInventoryTest : public test::ComposedAppTest {
protected:
    Screen* openInventory(QSize size = QSize(1280, 800))
    {
        onboardingSeen();
        signIn(user(Json{{"canViewInventory", true}, {"canIssueCards", true}, {"canPrintCards", true}, {"canDeleteCards", true}}));
        setPin(true);
        test::await(OfflineCardService().cacheCards(savedCards(kCards), QStringLiteral("42")));
        if (!startApplication(size))
            return nullptr;
        // The device goes offline: the inventory is the copy saved on it.
        service.on("GET", QStringLiteral("/health"), test::FakeResponse::empty(503));
        ConnectivityService::instance().resetForTesting();
        QPointer<Screen> screen = open<Screen>(Screen::routeName);
        if (!screen || !waitUntil([&] { return screen && screen->cardList() && screen->cardList()->shownCount() == kCards; },
                                  std::chrono::minutes(2)))
            return nullptr;
        test::drainEvents();
        return screen;
    }
};

// Ten thousand saved cards open as the rows of one view: few widgets, the rows as the copy holds
// them, a card revealed by Enter changes its row alone, its actions by the menu key, and the same
// cards loaded again change nothing.
TEST_F(LongInventoryTest, TenThousandSavedCardsReadAsTheCopyWithFewWidgets)
{
    QPointer<Screen> screen = openInventory();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->model().offline);
    RecordList* list = screen->cardList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_LT(test::widgetsUnder(screen), 400) << "nothing is made per card";
    const QStringList ids = test::shownIds(list);
    EXPECT_EQ(ids.first(), QStringLiteral("c0"));
    EXPECT_EQ(ids.last(), QStringLiteral("c9999"));
    for (const int i : {0, 4321, kCards - 1}) {
        SCOPED_TRACE(i);
        const int row = list->model()->rowOf(QStringLiteral("c%1").arg(i));
        ASSERT_GE(row, 0);
        const ListRow& shown = list->model()->rows()[row];
        EXPECT_EQ(stripIsolates(shown.card.title), QString::number(5 + i % 500));
        EXPECT_TRUE(shown.card.lines.first().startsWith(barcodeOf(i))) << shown.card.lines.first().toStdString();
        EXPECT_TRUE(stripIsolates(shown.card.lines[1]).endsWith(QStringLiteral(" %1").arg(i)) ||
                    stripIsolates(shown.card.lines[1]).contains(QStringLiteral("الجنوبي %1").arg(i)));
    }

    // The last card revealed by Enter: its preview opens, and only its row changes.
    test::ModelChanges changes(list->model());
    {
        const test::DialogsClosedAsOpened dialogs;
        ASSERT_TRUE(test::activateByKeyboard(list, kCards - 1));
        ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("cardPreviewDialog")); }));
    }
    test::drainEvents();
    EXPECT_EQ(screen->cardList(), list) << "the same list, not one drawn anew";
    EXPECT_EQ(changes.changedRows, QList<int>{kCards - 1});
    EXPECT_EQ(changes.total(), changes.changed);
    EXPECT_TRUE(list->shownRow(kCards - 1)->card.lines.first().endsWith(QStringLiteral("تم عرضها")));

    // The first card's actions by the menu key; its deletion asks first, and the answer "no" sends nothing.
    {
        const test::DialogsClosedAsOpened dialogs;
        QMenu* menu = test::openActionsByKeyboard(list, 0);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(test::actionNames(menu), (QStringList{QStringLiteral("menu_print"), QStringLiteral("menu_delete")}));
        ASSERT_TRUE(test::chooseByKeyboard(menu, QStringLiteral("menu_delete")));
        ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("confirmDialog")); }));
    }
    EXPECT_TRUE(service.requestsTo("DELETE", QStringLiteral("/cards/c0")).isEmpty());

    // The same cards again (F5): the model announces nothing.
    const int before = changes.total();
    bool reloaded = false;
    QObject::connect(screen.data(), &Screen::loaded, screen.data(), [&reloaded] { reloaded = true; });
    // F5 on the list, where the keyboard is.
    root->activateWindow();
    QAbstractItemView* view = test::shownView(list);
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); }));
    QTest::keyClick(view, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return reloaded; }, std::chrono::minutes(2)));
    test::drainEvents();
    EXPECT_EQ(changes.total(), before);
    EXPECT_EQ(screen->cardList(), list);
    EXPECT_LT(test::widgetsUnder(screen), 400);
}

// The saved cards at the three widths, in both languages, with long titles and names.
TEST_F(LongInventoryTest, ScreenshotsAtThreeWidthsInBothLanguages)
{
    QPointer<Screen> screen = openInventory();
    ASSERT_TRUE(screen);
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        for (const int width : {1024, 1280, 1920}) {
            SCOPED_TRACE(testing::Message() << width << " " << language);
            root->resize(width, 800);
            test::drainEvents();
            EXPECT_LT(test::widgetsUnder(screen), 400);
            ASSERT_TRUE(screen->cardList());
            EXPECT_LE(screen->cardList()->width(), screen->width()) << "no wider than its pane";
            test::saveCheckedScreenshot(root.get(), QStringLiteral("inventory_cards_%1_%2").arg(width).arg(QLatin1String(language)),
                                        QSize(width, 800));
        }
    }
    ASSERT_TRUE(switchLanguage("ar"));
}

} // namespace
} // namespace pelvora
