// The store's tables at the width they get: codes and figures whole while the names give way, a
// name at most three lines (shortened past them, the whole in its tooltip), and the widest code
// shortened first once the names can give no more.
#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_record_table.h"

#include "app/core/bidi_text.h"

#include "support/screenshot.h"
#include "support/text_places.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora::test {
namespace {

using store_screen::TableColumn;

// Cells are found by row * kColumns + column, so this count, the enum below and the order of
// columns() must change together.
constexpr int kColumns = 5;
enum { Name, Sku, Barcode, Price, Unit };

// Rows 0 and 1 have names long enough to reach three lines, row 2 a name of one word. The SKU of
// row 0, with 25 characters against 13 in a barcode, is the widest code; the check of which code
// gives way first rests on that.
Json products()
{
    return Json::array({Json{{"name", "زيت زيتون بكر ممتاز من معاصر جنين، عبوة زجاجية خمسة لترات"}, {"sku", "OLIVE-OIL-EXTRA-VIRGIN-5L"},
                             {"barcode", "6291041500213"}, {"price", "98765432.10 ₪"}, {"unit", "قطعة"}},
                        Json{{"name", "Premium Palestinian za'atar mix with sumac and toasted sesame, family size"}, {"sku", "ZAATAR-1KG"},
                             {"barcode", "6291041500999"}, {"price", "45.00 ₪"}, {"unit", "كرتونة"}},
                        Json{{"name", "شاي"}, {"sku", "TEA"}, {"barcode", "6291041500022"}, {"price", "12.00 ₪"}, {"unit", "قطعة"}}});
}

QList<TableColumn> columns()
{
    // text("sku") gives a reader for that key. The column functions hold `text` by value, since
    // they are called after columns() has returned. Every product has to hold each key as a
    // string, as the readers check nothing.
    const auto text = [](const char* key) { return [key](const Json& p) { return QString::fromStdString(p[key].get<std::string>()); }; };
    return {{QStringLiteral("الصنف"), [text](const Json& p, QWidget* owner) { return store_screen::wrapCell(text("name")(p), owner); }, true},
            {QStringLiteral("رمز الصنف"), [text](const Json& p, QWidget* owner) { return store_screen::lineCell(text("sku")(p), owner); }},
            {QStringLiteral("الباركود"), [text](const Json& p, QWidget* owner) { return store_screen::lineCell(text("barcode")(p), owner); }},
            {QStringLiteral("سعر البيع"), [text](const Json& p, QWidget* owner) { return store_screen::figureCell(text("price")(p), owner); }, true},
            {QStringLiteral("الوحدة"), [text](const Json& p, QWidget* owner) { return store_screen::lineCell(text("unit")(p), owner); }}};
}

// The holder owns the table and, through it, the labels, so the raw pointers are good only while
// this object lives.
struct Shown {
    std::unique_ptr<QWidget> holder;
    QWidget* table;
    QList<QLabel*> cells; // row by row
    // For example, cell(1, Barcode) is entry 1 * 5 + 2 = 7. Past the end `value` gives a null
    // pointer, so the number of cells is asserted before any is used.
    QLabel* cell(int row, int column) const { return cells.value(row * kColumns + column); }
};

Shown showAt(int width, Qt::LayoutDirection direction)
{
    Shown shown;
    shown.holder = std::make_unique<QWidget>();
    shown.holder->setLayoutDirection(direction);
    auto* column = new QVBoxLayout(shown.holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    shown.table = store_screen::recordTable(QStringLiteral("testTable"), products(), columns(), QStringLiteral("testCell"), shown.holder.get());
    column->addWidget(shown.table);
    column->addStretch(1);
    shown.holder->resize(width, 900);
    shown.holder->show();
    // Lays the widgets out at once, so that geometry and wrapped text can be read without running
    // the event loop.
    shown.holder->layout()->activate();
    // Direct children come in the order they were added, which the index in cell() relies on.
    shown.cells = shown.table->findChildren<QLabel*>(QStringLiteral("testCell"), Qt::FindDirectChildrenOnly);
    return shown;
}

// The wrap is in the text itself as line breaks, so two breaks mean three lines.
int linesOf(const QLabel* cell) { return int(cell->text().count(QLatin1Char('\n'))) + 1; }

// A tooltip is expected only on a cell that has lost text, so its presence stands for the
// shortening.
bool shortened(const QLabel* cell) { return !cell->toolTip().isEmpty(); }

TEST(StoreRecordTableTest, NamesGiveWayBeforeCodesAndNoCellRunsIntoTheNext)
{
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        int lastWidth = 0;
        // Nineteen widths, from 1100 down to 380. The step of 40 meets 620 exactly (1100 - 12 *
        // 40), which the picture at 620 needs.
        for (int width = 1100; width >= 380; width -= 40) {
            SCOPED_TRACE(testing::Message() << "at " << width << (direction == Qt::RightToLeft ? " rtl" : " ltr"));
            const Shown shown = showAt(width, direction);
            ASSERT_EQ(shown.cells.size(), 3 * kColumns);
            // Below its minimum the table cannot shrink further, so its width is held to the place
            // only where that minimum fits. As the widths fall, lastWidth ends at the narrowest
            // one that fitted.
            const bool fits = shown.table->minimumSizeHint().width() <= width;
            if (fits) {
                EXPECT_LE(shown.table->width(), width) << "no wider than its place";
                lastWidth = width;
            }
            bool codeShortened = false;
            for (int row = 0; row < 3; ++row) {
                EXPECT_LE(linesOf(shown.cell(row, Name)), 3);
                EXPECT_FALSE(shortened(shown.cell(row, Price))) << "an amount is never shortened";
                codeShortened = codeShortened || shortened(shown.cell(row, Sku)) || shortened(shown.cell(row, Barcode));
                if (shortened(shown.cell(row, Barcode))) {
                    EXPECT_TRUE(shortened(shown.cell(0, Sku))) << "the widest code gives way first";
                }
                // Each text stays inside its own cell, with room to spare on both sides.
                for (int c = 0; c + 1 < kColumns; ++c) {
                    const QRect a = shown.cell(row, c)->geometry();
                    const QRect b = shown.cell(row, c + 1)->geometry();
                    EXPECT_FALSE(a.intersects(b)) << "columns " << c << " and " << c + 1;
                    // Only the first line of the text is measured, and the extra 1 allows for a
                    // pixel of rounding.
                    EXPECT_GE(shown.cell(row, c)->contentsRect().width() + 1,
                              QFontMetrics(shown.cell(row, c)->font()).horizontalAdvance(shown.cell(row, c)->text().section(QLatin1Char('\n'), 0, 0)))
                        << "row " << row << " column " << c << " \"" << shown.cell(row, c)->text().toStdString() << "\"";
                }
            }
            // Before a code is shortened, the long names are at three lines.
            if (codeShortened) {
                // Row 2 is left out, as its one short word needs no more than a line.
                EXPECT_EQ(linesOf(shown.cell(0, Name)), 3);
                EXPECT_EQ(linesOf(shown.cell(1, Name)), 3);
            }
            if (width == 1100) {
                EXPECT_FALSE(codeShortened) << "room for every code";
                for (int row = 0; row < 3; ++row)
                    EXPECT_FALSE(shortened(shown.cell(row, Name)));
                saveScreenshot(shown.holder.get(), QStringLiteral("store_record_table_1100_%1").arg(direction == Qt::RightToLeft ? "ar" : "en"));
            }
            if (width == 620)
                saveScreenshot(shown.holder.get(), QStringLiteral("store_record_table_620_%1").arg(direction == Qt::RightToLeft ? "ar" : "en"));
        }
        EXPECT_LE(lastWidth, 620) << "the table fits down to a narrow tab";
    }
}

// A phone number in a right-to-left table reads as it is written, in a one-line cell and in a
// wrapped one, where it also stays on one line.
TEST(StoreRecordTableTest, APhoneReadsInItsOwnOrderInARightToLeftTable)
{
    const QString phone = QStringLiteral("+970 59 123 4510");
    const QList<TableColumn> phoneColumns{
        {QStringLiteral("الاسم"), [](const Json& p, QWidget* owner) { return store_screen::wrapCell(QString::fromStdString(p["name"].get<std::string>()), owner); }, true},
        {QStringLiteral("الهاتف"), [](const Json& p, QWidget* owner) { return store_screen::lineCell(QString::fromStdString(p["phone"].get<std::string>()), owner); }}};
    QWidget holder;
    holder.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&holder);
    QWidget* table = store_screen::recordTable(QStringLiteral("phoneTable"),
                                               Json::array({Json{{"name", "محمد رقم +970 59 123 4510"}, {"phone", phone.toStdString()}}}),
                                               phoneColumns, QStringLiteral("phoneCell"), &holder);
    column->addWidget(table);
    // At 300 pixels the name has to wrap while the phone still fits whole; the two assertions on
    // the cells make sure that both cases are really there.
    holder.resize(300, 300);
    holder.show();
    holder.layout()->activate();
    const QList<QLabel*> cells = table->findChildren<QLabel*>(QStringLiteral("phoneCell"), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cells.size(), 2);
    ASSERT_GT(cells[0]->text().count(QLatin1Char('\n')), 0) << "the name wraps: " << stripIsolates(cells[0]->text()).toStdString();
    ASSERT_TRUE(cells[1]->toolTip().isEmpty()) << "the phone is whole: " << stripIsolates(cells[1]->text()).toStdString();
    // The parts in written order, from left to right. In a right-to-left paragraph, number groups
    // parted by spaces are laid out from the right unless they are isolated, which would put 4510
    // leftmost, so each part must start left of the next.
    const QStringList parts{QStringLiteral("+"), QStringLiteral("970"), QStringLiteral("59"), QStringLiteral("123"), QStringLiteral("4510")};
    for (QLabel* cell : cells) {
        SCOPED_TRACE(stripIsolates(cell->text()).toStdString());
        // Section -1 is the text after the last line break, or the whole text when there is none,
        // so this serves both cells.
        const QString line = cell->text().section(QLatin1Char('\n'), -1);
        // The groups may be joined by an ordinary space or a no-break one (U+00A0).
        ASSERT_TRUE(stripIsolates(line).contains(QStringLiteral("123 4510")) || stripIsolates(line).contains(QStringLiteral("123\u00A04510")))
            << "the number on one line";
        const QList<qreal> x = placesOf(line, parts, Qt::RightToLeft, cell->font());
        for (qsizetype i = 0; i + 1 < x.size(); ++i)
            EXPECT_LT(x[i], x[i + 1]) << parts[i].toStdString() << " left of " << parts[i + 1].toStdString();
    }
    saveScreenshot(&holder, QStringLiteral("store_record_table_phone_ar"));
}

} // namespace
} // namespace pelvora::test
