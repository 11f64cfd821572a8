// Tooltips read white on the theme's dark colour wherever they are shown, also over widgets with a
// style sheet of their own (which Qt lets the tip inherit), and a page title too long for its bar
// is shortened at its end and whole in its tooltip.
#include "app/core/app_theme.h"
#include "app/core/widgets/page_scaffold.h"

#include "support/layout_check.h"
#include "support/wait.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

TEST(Tooltips, AreWhiteOnTheThemesDarkColourOverAStyledLabelAndATableCell)
{
    QWidget window;
    window.resize(600, 400);
    auto* column = new QVBoxLayout(&window);
    // A label as the design system makes it, with its own "color; background: transparent".
    QLabel* label = AppTheme::label(QStringLiteral("عبد الرحمن محمود الخطيب"), AppTheme::body(), &window);
    label->setToolTip(QStringLiteral("عبد الرحمن محمود الخطيب أبو سنينة للتجارة العامة"));
    column->addWidget(label);
    // A table whose cell carries its whole text in its tooltip, inside a box styled as a card is.
    auto* box = new QWidget(&window);
    box->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::ink.name()));
    auto* boxColumn = new QVBoxLayout(box);
    auto* table = new QTableView(box);
    auto* model = new QStandardItemModel(1, 1, table);
    auto* cell = new QStandardItem(QStringLiteral("Premium za'atar…"));
    cell->setToolTip(QStringLiteral("Premium Palestinian za'atar mix with sumac and toasted sesame"));
    model->setItem(0, 0, cell);
    table->setModel(model);
    boxColumn->addWidget(table);
    column->addWidget(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(test::tooltipFault(label, label->rect().center()), std::nullopt) << "over the label";
    const QRect cellRect = table->visualRect(model->index(0, 0));
    EXPECT_EQ(test::tooltipFault(table->viewport(), cellRect.center()), std::nullopt) << "over the table cell";
}

TEST(PageTitle, TooLongForItsBarIsShortenedAtItsEndAndWholeInItsTooltip)
{
    const QString whole = QStringLiteral("متجر النور للمواد الغذائية والتموينية والخضار والفواكه الطازجة – فرع الخليل الرئيسي");
    PageScaffold page;
    page.setTitle(whole);
    page.resize(420, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* title = page.findChild<QLabel*>(QStringLiteral("pageTitle"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(test::waitUntil([&] { return title->text().endsWith(QStringLiteral("…")); })) << title->text().toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
    EXPECT_TRUE(whole.startsWith(title->text().chopped(1)));
    EXPECT_EQ(title->toolTip(), whole);
    EXPECT_EQ(page.title(), whole);

    // With room for it, it is whole again and needs no tooltip.
    page.resize(1600, 300);
    ASSERT_TRUE(test::waitUntil([&] { return title->text() == whole; })) << title->text().toStdString();
    EXPECT_TRUE(title->toolTip().isEmpty());
}

} // namespace
} // namespace pelvora
