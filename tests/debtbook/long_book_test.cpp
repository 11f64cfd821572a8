#include "app/core/app_theme.h"
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_screen.h"

#include "debtbook/book_settled.h"
#include "debtbook/long_book.h"
#include "shell/composed_app.h"
#include "support/keys.h"
#include "support/long_list_checks.h"
#include "support/screenshot.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace pelvora {
namespace {

using test::waitUntil;

constexpr int kCustomers = 10000;

struct BookCase {
    const char* name;
    QString route;
    // The book's screen orders its customers as the book holds them, the archive most owing first.
    bool mostOwingFirst;
    // The row's own actions, by the menu key.
    QStringList actions;
};

class LongBookTest : public test::ComposedAppTest, public ::testing::WithParamInterface<BookCase> {
protected:
    QWidget* openBook(QSize size = QSize(1280, 800))
    {
        onboardingSeen();
        signIn(user());
        setPin(true);
        service.on("GET", QStringLiteral("/debt-book/snapshot"), test::longAnswer(test::longBook(kCustomers)));
        if (!startApplication(size))
            return nullptr;
        QPointer<QWidget> screen = open(GetParam().route);
        return screen && waitUntil([&] { return screen && test::bookSettled(screen); }, std::chrono::minutes(2)) ? screen.data() : nullptr;
    }

    // The ids in the order the screen shows them.
    QStringList expectedIds() const
    {
        std::vector<Json> customers;
        for (int n = 1; n <= kCustomers; ++n)
            customers.push_back(test::longBookCustomer(n));
        if (GetParam().mostOwingFirst)
            std::stable_sort(customers.begin(), customers.end(), [](const Json& a, const Json& b) {
                return a["remainingAmount"].get<double>() > b["remainingAmount"].get<double>();
            });
        QStringList ids;
        for (const Json& customer : customers)
            ids.append(QString::number(customer["id"].get<int>()));
        return ids;
    }
};

// Ten thousand customers open as the rows of one view: few widgets, the rows in the book's order,
// the search over the list's own rows, a customer's actions by the menu key and its ledger by Enter.
TEST_P(LongBookTest, TenThousandCustomersReadAsTheBookWithFewWidgets)
{
    QPointer<QWidget> screen = openBook();
    ASSERT_TRUE(screen);
    auto* list = screen->findChild<RecordList*>(QStringLiteral("customerList"));
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_LT(test::widgetsUnder(screen), 400) << "nothing is made per customer";
    ASSERT_EQ(list->shownCount(), kCustomers);
    const QStringList ids = test::shownIds(list);
    const QStringList expected = expectedIds();
    EXPECT_EQ(ids.first(), expected.first());
    EXPECT_EQ(ids.last(), expected.last());
    EXPECT_EQ(ids, expected);
    const ListRow* first = list->shownRow(0);
    EXPECT_EQ(first->card.title, QString::fromStdString(test::longBookCustomer(first->id.toInt())["fullName"].get<std::string>()));

    // The phone of one customer typed: that customer alone.
    screen->findChild<QToolButton*>(QStringLiteral("searchToggle"))->click();
    QLineEdit* field = screen->findChild<QWidget*>(QStringLiteral("searchField"))->findChild<QLineEdit*>();
    ASSERT_TRUE(field && field->isVisible());
    test::typeKeys(field, QStringLiteral("0598104321"));
    ASSERT_EQ(test::shownIds(list), QStringList{QStringLiteral("4321")});
    EXPECT_LT(test::widgetsUnder(screen), 400);

    if (!GetParam().actions.isEmpty()) {
        QMenu* menu = test::openActionsByKeyboard(list, 0);
        ASSERT_TRUE(menu);
        EXPECT_EQ(test::actionNames(menu), GetParam().actions);
        const test::DialogsClosedAsOpened dialogs;
        ASSERT_TRUE(test::chooseByKeyboard(menu, GetParam().actions.first()));
        ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("debtCustomerDialog")); }));
    }

    // Enter on the customer opens its ledger.
    ASSERT_TRUE(test::activateByKeyboard(list, 0));
    QPointer<DebtBookCustomerScreen> ledger;
    ASSERT_TRUE(waitUntil([&] { return (ledger = qobject_cast<DebtBookCustomerScreen*>(navigator()->currentPage())); }));
    EXPECT_EQ(ledger->customerRef(), QStringLiteral("4321"));
}

// The list at the three widths, in both languages, with long names.
TEST_P(LongBookTest, ScreenshotsAtThreeWidthsInBothLanguages)
{
    QPointer<QWidget> screen = openBook();
    ASSERT_TRUE(screen);
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        test::saveAtThreeWidths(root.get(), screen, QStringLiteral("debt_book_") + QLatin1String(GetParam().name),
                                QLatin1String(language));
    }
    ASSERT_TRUE(switchLanguage("ar"));
}

// The book's floating add button never covers a customer: scrolled to its end, the list's last card
// ends above the button, at each width.
TEST_P(LongBookTest, TheAddButtonLeavesTheLastCustomerInSight)
{
    QPointer<QWidget> screen = openBook();
    ASSERT_TRUE(screen);
    QWidget* button = screen->findChild<QWidget*>(QStringLiteral("addCustomerButton"));
    if (!button)
        GTEST_SKIP() << "no floating button on this screen";
    auto* list = screen->findChild<RecordList*>(QStringLiteral("customerList"));
    ASSERT_TRUE(list);
    for (const int width : {1024, 1280, 1920}) {
        SCOPED_TRACE(width);
        root->resize(width, 800);
        test::drainEvents();
        ASSERT_TRUE(button->isVisible());
        // As the wheel takes them: the page to its end, and the rows to theirs.
        QAbstractItemView* view = test::shownView(list);
        for (QWidget* up = list->parentWidget(); up; up = up->parentWidget())
            if (auto* page = qobject_cast<QScrollArea*>(up))
                page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        view->scrollToBottom();
        test::drainEvents();
        const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
        const QRect lastOnScreen(view->viewport()->mapTo(screen, last.topLeft()), last.size());
        const QRect buttonOnScreen(button->mapTo(screen, QPoint(0, 0)), button->size());
        EXPECT_FALSE(lastOnScreen.intersects(buttonOnScreen)) << "last card " << lastOnScreen.top() << "-" << lastOnScreen.bottom()
                                                              << ", button " << buttonOnScreen.top() << "-" << buttonOnScreen.bottom();
        test::saveScreenshot(root.get(), QStringLiteral("debt_book_end_%1_ar").arg(width), QSize(width, 800));
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, LongBookTest,
                         ::testing::Values(BookCase{"book", DebtBookScreen::routeName, false,
                                                    {QStringLiteral("editCustomerButton"), QStringLiteral("deleteCustomerButton")}},
                                           BookCase{"archive", AdminDebtBookScreen::routeName, true, {}}),
                         [](const ::testing::TestParamInfo<BookCase>& info) { return std::string(info.param.name); });

class LongLedgerTest : public test::ComposedAppTest {};

// A customer with ten thousand entries: its ledger shows them as the rows of one view, few widgets,
// in the book's order, and an entry's actions by the menu key reach their dialog.
TEST_F(LongLedgerTest, TenThousandEntriesReadAsTheLedgerWithFewWidgets)
{
    constexpr int kEntries = 10000;
    onboardingSeen();
    signIn(user());
    setPin(true);
    service.on("GET", QStringLiteral("/debt-book/snapshot"), test::longAnswer(test::longBook(3, kEntries)));
    ASSERT_TRUE(startApplication());
    QPointer<QWidget> book = open(DebtBookScreen::routeName);
    ASSERT_TRUE(book && waitUntil([&] { return book && test::bookSettled(book); }, std::chrono::minutes(2)));
    ASSERT_TRUE(test::activateByKeyboard(book->findChild<RecordList*>(QStringLiteral("customerList")), 0));
    QPointer<DebtBookCustomerScreen> ledger;
    ASSERT_TRUE(waitUntil([&] {
        ledger = qobject_cast<DebtBookCustomerScreen*>(navigator()->currentPage());
        return ledger && !ledger->isLoading() && !ledger->isSyncing() && ledger->entries().size() == size_t(kEntries);
    }, std::chrono::minutes(2)));
    test::drainEvents();
    auto* entries = ledger->findChild<RecordList*>(QStringLiteral("entryList"));
    ASSERT_TRUE(entries && entries->isVisible());
    EXPECT_LT(test::widgetsUnder(ledger), 400) << "nothing is made per entry";
    ASSERT_EQ(entries->shownCount(), kEntries);
    EXPECT_EQ(test::shownIds(entries).first(), QStringLiteral("100001"));
    EXPECT_EQ(test::shownIds(entries).last(), QStringLiteral("110000"));
    EXPECT_EQ(entries->shownRow(0)->card.lines.first(), QStringLiteral("دقيق وسكر وزيت للمحل 1"));
    // Each card's amount in its tone: entries 1 and 2 are debts (red), entry 3 a payment (green).
    for (const auto& [row, tone] : {std::pair{0, AppTheme::danger}, std::pair{1, AppTheme::danger}, std::pair{2, AppTheme::success}})
        EXPECT_EQ(entries->shownRow(row)->card.figureColor, tone) << "entry " << row + 1;

    const test::DialogsClosedAsOpened dialogs;
    QMenu* menu = test::openActionsByKeyboard(entries, kEntries - 1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(test::actionNames(menu), (QStringList{"editEntryButton", "deleteEntryButton"}));
    ASSERT_TRUE(test::chooseByKeyboard(menu, QStringLiteral("editEntryButton")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("debtEntryDialog")); }));
    test::saveScreenshot(root.get(), QStringLiteral("debt_book_long_ledger_ar"));
}

} // namespace
} // namespace pelvora
