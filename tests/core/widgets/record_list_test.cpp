// The one list of the design system: what a refresh of its rows emits, what it keeps, and what a
// user reaches with the keyboard and the pointer at 10,000 rows.
#include "app/core/widgets/record_list.h"
#include "app/core/widgets/made_rows.h"

#include "app/core/app_theme.h"

#include "support/screenshot.h"
#include "support/wait.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>

namespace pelvora {
namespace {

// The tests address columns by their position here: 0 name, 1 barcode, 2 price, 3 state, 4
// actions. The cells built by row() follow the same order, so the two have to change together.
const QList<ListColumn> kColumns{{QStringLiteral("الصنف"), CellKind::Name},
                                 {QStringLiteral("الباركود"), CellKind::Line},
                                 {QStringLiteral("سعر البيع"), CellKind::Amount},
                                 {QStringLiteral("الحالة"), CellKind::Chip},
                                 {QStringLiteral("إجراءات"), CellKind::Action}};

// Builds a row whose contents follow from n, so two calls with the same n make equal rows. The
// refresh tests rely on this: rows built afresh must count as unchanged.
ListRow row(int n, const QString& name = {})
{
    ListRow made;
    made.id = QStringLiteral("p%1").arg(n);
    const QString shown = name.isEmpty() ? QStringLiteral("صنف رقم %1").arg(n) : name;
    // For n = 7 the barcode is 62000 followed by 00000007. The price is n % 997, given as text and
    // again as a number for sorting, so it runs from 0 to 996 and then repeats.
    made.cells = {{shown},
                  {QStringLiteral("62000%1").arg(n, 8, 10, QLatin1Char('0'))},
                  {QStringLiteral("%1.00 ₪").arg(n % 997), double(n % 997)},
                  {QStringLiteral("متوفر"), {}, QColor(0x16, 0xA3, 0x4A), QStringLiteral("تمت المزامنة")},
                  {}};
    made.card.title = shown;
    made.card.lines = {made.cells[2].text};
    // The search text holds the name and barcode but not the price or state, so a query can match
    // on the first two.
    made.searchText = shown + QLatin1Char(' ') + made.cells[1].text;
    return made;
}

QList<ListRow> rows(const QList<int>& numbers)
{
    QList<ListRow> made;
    for (int n : numbers)
        made.append(row(n));
    return made;
}

// Numbers the rows from 0, so that before sorting or filtering a row's position equals its number:
// p5000 stands at row 5000.
QList<ListRow> manyRows(int count)
{
    QList<ListRow> made;
    made.reserve(count);
    for (int n = 0; n < count; ++n)
        made.append(row(n));
    return made;
}

// Reads the ids in the model's own order, which makes a wrong order visible and not just a wrong
// set.
QStringList ids(const RecordListModel& model)
{
    QStringList shown;
    for (const ListRow& r : model.rows())
        shown.append(r.id);
    return shown;
}

// What one refresh emitted.
struct Emitted {
    // Inserted, removed and changed count rows, however many signals announce them; moved and
    // reset count signals.
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    int reset = 0;
    // Compares all five counters, so a case also fails on a signal it did not expect, such as a
    // reset.
    bool operator==(const Emitted&) const = default;
};

struct DiffCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QList<int> before;
    QList<int> after;
    QList<int> renamed; // rows of `after` whose name changes
    Emitted emitted;
};

class RowDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(RowDiffTest, EmitsOnlyWhatDiffers)
{
    const DiffCase& shown = GetParam();
    RecordListModel model;
    model.setColumns(kColumns);
    // The first fill happens before the signals are connected, so its insertions are not counted.
    model.setRows(rows(shown.before));
    Emitted emitted;
    // The signal names the first and last row, both included: rows 2 to 4 are 4 - 2 + 1 = 3 rows.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) { emitted.inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) { emitted.removed += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++emitted.moved; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        emitted.changed += to.row() - from.row() + 1;
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++emitted.reset; });
    QList<ListRow> next = rows(shown.after);
    // mid(1) drops the leading "p", turning "p3" into 3 for the lookup among the renamed numbers.
    // Only the cell's text changes; the id stays, so the model has to see a changed row and not a
    // new one.
    for (ListRow& r : next)
        if (shown.renamed.contains(r.id.mid(1).toInt()))
            r.cells[0].text += QStringLiteral(" (جديد)");
    model.setRows(next);

    // The counters are written out by hand because GoogleTest has no readable form for this
    // struct.
    EXPECT_EQ(emitted, shown.emitted) << "inserted " << emitted.inserted << ", removed " << emitted.removed << ", moved " << emitted.moved
                                      << ", changed " << emitted.changed << ", reset " << emitted.reset;
    QStringList wanted;
    for (int n : shown.after)
        wanted.append(QStringLiteral("p%1").arg(n));
    EXPECT_EQ(ids(model), wanted);
    // The lookup from id to position has to follow the moves and removals, or it would point at
    // the rows' old places.
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.rowOf(model.rows()[r].id), r);
}

// The five expected numbers are inserted, removed, moved, changed and reset. In "mixed", 1 and 4
// go, 5 and 6 come, 2 and 3 swap by a single move, and 2 is renamed: {2, 2, 1, 1, 0}.
// "movedAndRenamed" wants one move of row 4 to the front, not three moves of the rows it passes.
INSTANTIATE_TEST_SUITE_P(
    Refreshes, RowDiffTest,
    ::testing::Values(DiffCase{"same", {1, 2, 3, 4}, {1, 2, 3, 4}, {}, {}},
                      DiffCase{"oneChanged", {1, 2, 3, 4}, {1, 2, 3, 4}, {3}, {0, 0, 0, 1, 0}},
                      DiffCase{"newFirst", {1, 2, 3}, {9, 8, 1, 2, 3}, {}, {2, 0, 0, 0, 0}},
                      DiffCase{"newLast", {1, 2, 3}, {1, 2, 3, 4}, {}, {1, 0, 0, 0, 0}},
                      DiffCase{"removedRuns", {1, 2, 3, 4, 5, 6}, {1, 4, 6}, {}, {0, 3, 0, 0, 0}},
                      DiffCase{"removedAll", {1, 2, 3}, {}, {}, {0, 3, 0, 0, 0}},
                      DiffCase{"fromNothing", {}, {1, 2}, {}, {2, 0, 0, 0, 0}},
                      DiffCase{"movedAndRenamed", {1, 2, 3, 4}, {4, 1, 2, 3}, {4}, {0, 0, 1, 1, 0}},
                      DiffCase{"mixed", {1, 2, 3, 4}, {5, 3, 2, 6}, {2}, {2, 2, 1, 1, 0}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

// The record behind a row follows every refresh even when nothing shown changed, so an action
// opened afterwards works on the stored record.
TEST(RecordListModel, KeepsTheNewRecordOfAnUnchangedRow)
{
    RecordListModel model;
    model.setColumns(kColumns);
    QList<ListRow> first = rows({1});
    // The notes appear in no cell, so the two refreshes differ in the record alone.
    first[0].record = Json{{"notes", "old"}};
    model.setRows(first);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<ListRow> second = rows({1});
    second[0].record = Json{{"notes", "new"}};
    model.setRows(second);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.rows()[0].record["notes"], "new");
}

// Rows made in slices are the rows made in turn: an unchanged record keeps its row without being
// worded again, a changed one is worded anew, and a record gone is forgotten.
TEST(MadeRows, RowsMadeInSlicesAreTheRowsMadeInTurn)
{
    // Makes a list of records in which at most one has a different name; -1 matches no index, so
    // the first list has no changed record.
    const auto records = [](int count, int changed) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", QStringLiteral("r%1").arg(i).toStdString()},
                            {"name", (i == changed ? QStringLiteral("changed") : QStringLiteral("name %1").arg(i)).toStdString()}});
        return list;
    };
    const auto text = [](const Json& record, const char* key) { return QString::fromStdString(record.at(key).get<std::string>()); };
    for (const bool inSlices : {false, true}) {
        SCOPED_TRACE(inSlices ? "in slices" : "in turn");
        // Lives through both refreshes, because the rows it made for the first are the ones the
        // second has to reuse.
        MadeRows made;
        RecordListModel model;
        model.setColumns({{QStringLiteral("Name"), CellKind::Name}});
        // Counts the calls of make, which shows whether a row was reused. Being atomic, the count
        // stays right even when calls come from several threads.
        std::atomic<int> worded{0};
        const auto idOf = [&](const Json& record) { return text(record, "id"); };
        const auto make = [&](const Json& record) {
            ++worded;
            ListRow row;
            row.id = text(record, "id");
            row.cells = {ListCell(text(record, "name"))};
            return row;
        };
        const auto rowsOf = [&](const Json& list) {
            return inSlices ? made.rowsOfInSlices(list, idOf, make, model) : made.rowsOf(list, idOf, make, model);
        };
        model.setRows(rowsOf(records(3000, -1)));
        EXPECT_EQ(worded, 3000);
        // One record changed and the last one gone.
        model.setRows(rowsOf(records(2999, 1234)));
        // Of the 2999 records 2998 are unchanged and keep their rows, so just one more is worded:
        // 3000 + 1 = 3001.
        EXPECT_EQ(worded, 3001);
        ASSERT_EQ(model.rows().size(), 2999);
        EXPECT_EQ(model.rows()[0].cells[0].text, QStringLiteral("name 0"));
        EXPECT_EQ(model.rows()[1234].cells[0].text, QStringLiteral("changed"));
        EXPECT_EQ(model.rows()[2998].id, QStringLiteral("r2998"));
        EXPECT_EQ(made.recordOf(QStringLiteral("r2999")), nullptr);
        // ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(made.recordOf(QStringLiteral("r1234")), nullptr);
        EXPECT_EQ(made.recordOf(QStringLiteral("r1234"))->at("name"), "changed");
    }
}

// A shown page with a full list, plus counters that record what the callbacks did. The page owns
// the list as its child, so the raw pointer is not deleted here. The callbacks capture this; the
// QWidget member prevents copying the struct, which keeps that pointer valid.
struct ShownList {
    QWidget page;
    RecordList* list = nullptr;
    int activated = 0;
    QString activatedId;
    int edited = 0;

    explicit ShownList(int count, const QString& language = QStringLiteral("ar"), QSize size = {1100, 700})
    {
        test::setInterfaceLanguage(&page, language);
        auto* column = new QVBoxLayout(&page);
        list = new RecordList(QStringLiteral("testList"), &page);
        list->setColumns(kColumns);
        list->setRows(manyRows(count));
        // The width decides the view: the default page of 1100 shows the table, one of 600 shows
        // the cards.
        list->setCardsBelow(700);
        list->setListName(QStringLiteral("الأصناف"));
        list->setActivation([this](const ListRow& r) {
            ++activated;
            activatedId = r.id;
        });
        // Only the first action has an effect that can be counted; the second is there to make a
        // menu of two.
        list->setRowActions([this](const ListRow&) {
            return QList<RowAction>{{QStringLiteral("editAction"), QStringLiteral("تعديل الصنف"), [this] { ++edited; }},
                                    {QStringLiteral("stockAction"), QStringLiteral("تسوية الرصيد"), [] {}}};
        });
        column->addWidget(list, 1);
        // Takes up the height the list leaves free, so the list can end at its last row.
        column->addStretch(0);
        page.resize(size);
        page.show();
        // Qt does its layout work in posted events, so they have to run before a test reads sizes
        // or positions.
        test::drainEvents();
    }
    QTableView* table() const { return list->table(); }
};

TEST(RecordList, TenThousandRowsMakeNoWidgetPerRowAndRefreshChangesNothing)
{
    ShownList shown(10000);
    // The bound covers the whole page, so it would fail long before there was a widget for each of
    // the 10,000 rows.
    EXPECT_LT(shown.page.findChildren<QWidget*>().size(), 100);
    ASSERT_EQ(shown.list->shownCount(), 10000);
    EXPECT_EQ(shown.list->shownRow(0)->cells[0].text, QStringLiteral("صنف رقم 0"));
    EXPECT_EQ(shown.list->shownRow(9999)->cells[0].text, QStringLiteral("صنف رقم 9999"));

    QTableView* table = shown.table();
    // Selects and scrolls far down first, so that a refresh which rebuilt the list would visibly
    // lose its place.
    table->selectionModel()->setCurrentIndex(table->model()->index(5000, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(table->model()->index(5000, 0));
    test::drainEvents();
    const int scrolled = table->verticalScrollBar()->value();
    // At position 0 the later comparison would hold even if the refresh had jumped to the top.
    ASSERT_GT(scrolled, 0);
    QSignalSpy any(shown.list->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layout(shown.list->filter(), &QAbstractItemModel::layoutChanged);
    // The rows are new objects with equal contents, so the model has to compare contents to find
    // nothing to do.
    shown.list->setRows(manyRows(10000));
    test::drainEvents();
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 5000);
}

TEST(RecordList, SearchesAndSortsOverTheModel)
{
    ShownList shown(10000);
    // The word before the number ties the match to the name; a bare 4321 could also match within a
    // barcode. No other row qualifies, as the numbers end at 9999.
    shown.list->filter()->setQuery(QStringLiteral("رقم 4321"));
    ASSERT_EQ(shown.list->shownCount(), 1);
    EXPECT_EQ(shown.list->shownRow(0)->id, QStringLiteral("p4321"));
    // One number in ten ends in 7, which leaves 1000 of the 10,000 rows. The rule is set while the
    // old query is still in force, so the query is emptied before counting.
    shown.list->filter()->setRule([](const ListRow& r) { return r.id.endsWith(QLatin1Char('7')); });
    shown.list->filter()->setQuery(QString());
    EXPECT_EQ(shown.list->shownCount(), 1000);

    // An empty function removes the rule, so the sorting below covers the full list again.
    shown.list->filter()->setRule({});
    // The price sorts as a number, not as its text: 996 is the dearest, 10.00 comes after 9.00.
    QTest::mouseClick(shown.table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(shown.table()->horizontalHeader()->sectionViewportPosition(2) + 20, 10));
    test::drainEvents();
    // The first click sorts upwards, the second downwards. The price is compared rather than the
    // id because prices repeat: 0, 997 and so on up to 9970 are eleven rows that cost nothing.
    EXPECT_EQ(shown.list->shownRow(0)->cells[2].sortKey.toDouble(), 0.0);
    QTest::mouseClick(shown.table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(shown.table()->horizontalHeader()->sectionViewportPosition(2) + 20, 10));
    test::drainEvents();
    EXPECT_EQ(shown.list->shownRow(0)->cells[2].sortKey.toDouble(), 996.0);
}

TEST(RecordList, RowsAreReachedByTheKeyboard)
{
    ShownList shown(10000);
    QTableView* table = shown.table();
    table->setFocus();
    test::drainEvents();
    // One press of Down leads to p1, the second row, so the first row is already current once the
    // table has the focus.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(shown.activated, 1);
    EXPECT_EQ(shown.activatedId, QStringLiteral("p1"));

    QSignalSpy opened(shown.list, &RecordList::actionsOpened);
    // The spy has to exist before the key is pressed, since it records only later signals.
    QTest::keyClick(table, Qt::Key_Menu);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("p1"));
    QMenu* menu = nullptr;
    // The popup may appear after the signal, so the test waits for it. The condition also stores
    // the menu, and ASSERT keeps the lines below from using a null pointer.
    ASSERT_TRUE(test::waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("تعديل الصنف"));
    menu->actions()[0]->trigger();
    // Triggering an action from code does not close the menu, and an open popup would catch the
    // input of later tests.
    menu->close();
    EXPECT_EQ(shown.edited, 1);

    // The screen reader reads a cell by its text and its column.
    const QModelIndex chip = table->model()->index(1, 3);
    // The spoken text joins the chip's label and its further text from row() with a comma, so the
    // sync state is not left to the eye alone.
    EXPECT_EQ(chip.data(Qt::AccessibleTextRole).toString(), QStringLiteral("متوفر, تمت المزامنة"));
    EXPECT_EQ(chip.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("الحالة"));
    EXPECT_EQ(table->accessibleName(), QStringLiteral("الأصناف"));
}

TEST(RecordList, ColumnsReadRightToLeftWithWholeCodesAndRoomBetween)
{
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        ShownList shown(10000, QString::fromLatin1(language));
        QHeaderView* header = shown.table()->horizontalHeader();
        const bool rightToLeft = QLatin1String(language) == QLatin1String("ar");
        // Positions count from the left edge in both languages, so in Arabic the first column has
        // the larger one. Comparing with the flag checks both directions in one line.
        EXPECT_EQ(header->sectionViewportPosition(0) > header->sectionViewportPosition(1), rightToLeft);
        // Every code and amount fits its column with the same room on both sides: no two texts touch.
        const QFont cellFont = [] {
            // Widths mean something only in the font the cells use, taken here as body text one
            // size smaller.
            TextStyle style = AppTheme::body();
            style.size -= 1;
            return style.font();
        }();
        const QFontMetrics cells(cellFont);
        for (int c : {1, 2}) {
            int widest = 0;
            for (const ListRow& r : shown.list->model()->rows())
                widest = std::max(widest, cells.horizontalAdvance(r.cells[c].text));
            // The widest text of all 10,000 rows counts, not just of those on screen, so scrolling
            // cannot reveal a cut code. The 16 pixels are 8 on each side.
            EXPECT_GE(header->sectionSize(c), widest + 16) << "column " << c;
        }
        EXPECT_TRUE(test::cutTableHeadings(&shown.page).isEmpty()) << test::cutTableHeadings(&shown.page).join(QStringLiteral(", ")).toStdString();
        test::saveScreenshot(&shown.page, QStringLiteral("record_list_table_%1").arg(QLatin1String(language)));
    }
}

TEST(RecordList, ShortenedNameShowsItsWholeTextInTheTooltip)
{
    ShownList shown(3);
    QList<ListRow> changed = manyRows(3);
    const QString name = QStringLiteral("شركة الأمل للتجارة العامة والمقاولات والتوريدات والخدمات اللوجستية والاستيراد والتصدير – فرع الخليل الجنوبي");
    changed[1] = row(1, name);
    // Six copies of a long name do not fit the column at this page width, so the cell has to
    // shorten its text.
    changed[1].cells[0].text = name.repeated(6);
    shown.list->setRows(changed);
    test::drainEvents();
    QTableView* table = shown.table();
    const QRect cell = table->visualRect(table->model()->index(1, 0));
    // The event takes the position twice, within the viewport and on the screen. Sending it
    // directly spares the test the hover delay.
    QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &help);
    ASSERT_TRUE(test::waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), name.repeated(6));
    // The tooltip is shared by the application; left open, it could answer for a later test that
    // expects none.
    QToolTip::hideText();
}

TEST(RecordList, EndsAtItsLastRowAndShowsCardsWhenNarrow)
{
    ShownList shown(3);
    QTableView* table = shown.table();
    const int rowsHeight = table->horizontalHeader()->height() + 3 * table->verticalHeader()->defaultSectionSize();
    // The margin of 8 pixels allows for the frame around the table but is far less than another
    // row. With the lower bound below, the list must fit its three rows closely without cutting
    // the last.
    EXPECT_LE(shown.list->height(), rowsHeight + 8) << "no blank space under the last row: header " << table->horizontalHeader()->height()
        << ", rows " << table->verticalHeader()->defaultSectionSize() << ", view " << table->height() << ", viewport " << table->viewport()->height()
        << ", bar " << table->horizontalScrollBar()->isVisible() << " length " << table->horizontalHeader()->length() << " vp " << table->viewport()->width()
        << " " << table->horizontalHeader()->sectionSize(0)<< " " << table->horizontalHeader()->sectionSize(1)<< " " << table->horizontalHeader()->sectionSize(2)<< " " << table->horizontalHeader()->sectionSize(3)<< " " << table->horizontalHeader()->sectionSize(4);
    EXPECT_GE(shown.list->height(), rowsHeight);
    EXPECT_FALSE(shown.list->showsCards());

    ShownList narrow(10000, QStringLiteral("ar"), {600, 700});
    EXPECT_TRUE(narrow.list->showsCards());
    EXPECT_TRUE(narrow.list->cards()->isVisible());
    // The cards have to be painted from the model like the table's rows, without widgets of their
    // own.
    EXPECT_LT(narrow.page.findChildren<QWidget*>().size(), 100);
    const QModelIndex first = narrow.list->cards()->model()->index(0, 0);
    QTest::mouseClick(narrow.list->cards()->viewport(), Qt::LeftButton, {}, narrow.list->cards()->visualRect(first).center());
    EXPECT_EQ(narrow.activatedId, QStringLiteral("p0"));
    test::saveScreenshot(&narrow.page, QStringLiteral("record_list_cards_ar"));
}

// A list of names and codes only, on a page of its own, for what a cell's lines and a card's parts show.
struct PlainList {
    QWidget page;
    RecordList* list = nullptr;

    // A limit of 0 means the table at any width, as no width is below it; a limit above the page's
    // width means cards.
    explicit PlainList(QSize size = {900, 600}, int cardsBelow = 0)
    {
        test::setInterfaceLanguage(&page, QStringLiteral("ar"));
        auto* column = new QVBoxLayout(&page);
        list = new RecordList(QStringLiteral("plainList"), &page);
        list->setColumns({{QStringLiteral("المستفيد"), CellKind::Name}, {QStringLiteral("الرمز"), CellKind::Line}});
        list->setCardsBelow(cardsBelow);
        column->addWidget(list, 1);
        column->addStretch(0);
        page.resize(size);
        page.show();
        test::drainEvents();
    }
    // Sets the title as the card's only content, so a test that needs a figure adds it to the row
    // it gets back.
    static ListRow named(int n, const QString& name)
    {
        ListRow made;
        made.id = QString::number(n);
        made.cells = {{name}, {QStringLiteral("C-%1").arg(n)}};
        made.card.title = name;
        return made;
    }
};

// Expected row heights are computed from this font, so it has to match the one the list draws its
// cells in.
QFont cellFont()
{
    TextStyle style = AppTheme::body();
    style.size -= 1;
    return style.font();
}

// A name's own lines (a beneficiary with the mobile under it) are lines of its cell: the rows are as
// tall as they are, up to three, and a name of more lines shows its whole text in the tooltip.
TEST(RecordList, ANamesOwnLinesAreLinesOfItsCell)
{
    struct Case {
        const char* name;
        QString text;
        int lines;
        bool wholeInTooltip;
    };
    const QList<Case> cases{{"oneLine", QStringLiteral("سامي خليل"), 1, false},
                            {"nameAndMobile", QStringLiteral("سامي خليل\n0599100001"), 2, false},
                            {"threeLines", QStringLiteral("سامي\nخليل\n0599100001"), 3, false},
                            {"fourLines", QStringLiteral("سامي\nخليل\nنابلس\n0599100001"), 3, true}};
    const int spacing = QFontMetrics(cellFont()).lineSpacing();
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.name);
        PlainList plain;
        plain.list->setRows({PlainList::named(1, shown.text)});
        test::drainEvents();
        QTableView* table = plain.list->table();
        // The height is the number of lines times the line spacing, plus 16 pixels. The case of
        // four lines expects three, which pins the limit; its tooltip then has to supply the whole
        // text.
        EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), shown.lines * spacing + 16);
        const QRect cell = table->visualRect(table->model()->index(0, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &help);
        if (shown.wholeInTooltip) {
            ASSERT_TRUE(test::waitUntil([] { return QToolTip::isVisible(); }));
            EXPECT_EQ(QToolTip::text(), shown.text);
        } else {
            EXPECT_FALSE(QToolTip::isVisible());
        }
        // Clears the tooltip before the next case, which may expect none.
        QToolTip::hideText();
    }
}

// A card's figure is drawn in its tone (a debt red, a payment green); a card without one in the ink.
TEST(RecordList, ACardsFigureIsDrawnInItsTone)
{
    const QColor red = AppTheme::danger;
    PlainList plain({600, 400}, 700);
    ASSERT_TRUE(plain.list->showsCards());
    // Counts pixels of exactly this colour in a picture of the cards. Smoothed edges of the
    // letters are blends and do not count, so the test asks for a few solid pixels and not for an
    // exact number.
    const auto pixelsOf = [&](const QColor& color) {
        const QImage picture = plain.list->cards()->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += QColor(picture.pixel(x, y)).rgb() == color.rgb();
        return count;
    };
    ListRow toned = PlainList::named(1, QStringLiteral("دين"));
    toned.card.figure = QStringLiteral("250.00 ₪");
    toned.card.figureColor = red;
    plain.list->setRows({toned});
    test::drainEvents();
    EXPECT_GT(pixelsOf(red), 10);
    // An invalid colour means that the card has no tone of its own. The figure stays, so the
    // missing red comes from the colour and not from a missing text.
    toned.card.figureColor = QColor();
    plain.list->setRows({toned});
    test::drainEvents();
    EXPECT_EQ(pixelsOf(red), 0);
}

// The room left for a floating button: the rows end above it, in the table and in the cards, and
// the list asks for that much more height.
TEST(RecordList, LeavesRoomUnderItsLastRowForAFloatingButton)
{
    // The page is 900 wide: the limit 0 gives the table, 2000 the cards.
    for (const int cardsBelow : {0, 2000}) {
        SCOPED_TRACE(cardsBelow);
        PlainList plain({900, 600}, cardsBelow);
        // Hides the helper function rows() within this loop.
        QList<ListRow> rows;
        // 200 rows are far more than the page can show, so there is something to scroll and the
        // end room matters at the bottom.
        for (int n = 0; n < 200; ++n)
            rows.append(PlainList::named(n, QStringLiteral("زبون رقم %1").arg(n)));
        plain.list->setRows(rows);
        test::drainEvents();
        const int before = plain.list->sizeHint().height();
        plain.list->setEndRoom(90);
        test::drainEvents();
        EXPECT_EQ(plain.list->sizeHint().height(), before + 90);
        // The two views have different pointer types, and the cast gives the conditional
        // expression a common one.
        QAbstractItemView* view = plain.list->showsCards() ? static_cast<QAbstractItemView*>(plain.list->cards()) : plain.list->table();
        view->scrollToBottom();
        test::drainEvents();
        const QRect last = view->visualRect(view->model()->index(199, 0));
        // The rectangle is in viewport coordinates, while the list's height is measured from the
        // list's own top; mapTo brings them together. For a list 500 high, the last row has to end
        // between 402 and 410.
        const int lastBottom = view->viewport()->mapTo(plain.list, last.bottomLeft()).y();
        EXPECT_LE(lastBottom, plain.list->height() - 90) << "the last row ends above the button's room";
        EXPECT_GE(lastBottom, plain.list->height() - 90 - 8) << "and the rows reach down to it";
    }
}

// Collects the warnings Qt prints while it lives.
class QtWarnings {
public:
    // Installing a handler returns the one before it, which the destructor needs in order to put
    // it back.
    QtWarnings() { previous = qInstallMessageHandler(&QtWarnings::note); }
    ~QtWarnings() { qInstallMessageHandler(previous); }
    // A Qt message handler is a plain function without an object, so the messages are kept in a
    // static list. The list outlives the instance, which is why a test clears it before it starts.
    static QStringList& seen()
    {
        static QStringList messages;
        return messages;
    }

private:
    static void note(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Other kinds of message are dropped while this handler is installed, as nothing is passed
        // on to the previous one.
        if (type == QtWarningMsg)
            seen().append(message);
    }
    QtMessageHandler previous = nullptr;
};

// An empty, a hidden and a never shown list of cards or of rows sizes itself without a warning.
TEST(RecordList, AnEmptyOrHiddenListSizesItselfWithoutWarnings)
{
    QtWarnings::seen().clear();
    const QtWarnings warnings;
    // QWIDGETSIZE_MAX is the largest size Qt allows a widget, so practically any width is below it
    // and the list shows cards; 0 gives the table.
    for (const int cardsBelow : {0, QWIDGETSIZE_MAX}) {
        SCOPED_TRACE(cardsBelow);
        {
            // Each list lives in a block of its own, so warnings printed while it is destroyed are
            // collected too.
            PlainList empty({900, 600}, cardsBelow);
            empty.list->setRows({});
            empty.list->setEndRoom(90);
            empty.page.resize(1200, 700);
            test::drainEvents();
        }
        {
            PlainList hidden({900, 600}, cardsBelow);
            hidden.list->hide();
            // Rows come and go while the list is hidden and its page shrinks; showing it
            // afterwards makes it size itself from what it missed.
            hidden.list->setRows({PlainList::named(1, QStringLiteral("زبون"))});
            hidden.list->setRows({});
            hidden.page.resize(300, 200);
            test::drainEvents();
            hidden.list->show();
            test::drainEvents();
        }
        {
            // This page is not shown at all. The list gets its rows before it joins the layout,
            // and adjustSize() asks for its size without a show event.
            QWidget page;
            auto* column = new QVBoxLayout(&page);
            auto* list = new RecordList(QStringLiteral("neverShown"), &page);
            list->setColumns({{QStringLiteral("الاسم"), CellKind::Name}});
            list->setCardsBelow(cardsBelow);
            list->setRows({PlainList::named(1, QStringLiteral("زبون"))});
            list->setRows({});
            column->addWidget(list, 1);
            page.adjustSize();
            test::drainEvents();
        }
    }
    QStringList sizes;
    // Looks only for the two complaints about impossible size limits, so an unrelated Qt warning
    // does not fail the test.
    for (const QString& message : QtWarnings::seen())
        if (message.contains(QLatin1String("setMaximumSize")) || message.contains(QLatin1String("setMinimumSize")))
            sizes.append(message);
    EXPECT_EQ(sizes, QStringList());
}

} // namespace
} // namespace pelvora
