// Tooltips read white on the theme's dark colour wherever they are shown, also over widgets with a
// style sheet of their own (which Qt lets the tip inherit).
#include "app/core/app_theme.h"

#include "support/layout_check.h"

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

} // namespace
} // namespace pelvora
