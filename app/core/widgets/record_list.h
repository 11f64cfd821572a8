#pragma once

#include "app/base/json.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QListView;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace pelvora {

// ---- The program's one list: rows in a model, their look in the design system's delegates ----
//
// A list whose rows can run into the thousands is a RecordList: a table from its card width up and
// cards below it, both views over the same model, so that only the rows in view are drawn and a
// change of data moves only the rows that differ. A screen turns each of its records into a
// ListRow (the texts it shows, worked out once) and hands the whole list to `setRows` on every
// change; searching, sorting and the row's actions work over the rows, never over widgets.

// What a column's cells are.
enum class CellKind {
    Name,   // a wrapped text of at most three lines, "…" at the end, the whole text in the tooltip
    Line,   // a code, a phone or a date on one line, shortened at its end with "…"
    Amount, // an amount, never shortened: on one line, or its sign under its figure when short of room
    Chip,   // a status pill in the cell's colour, an optional caption under it
    Action, // the row's actions: an icon (the cell's, else "more") with an optional text
};

struct ListCell {
    ListCell() = default;
    ListCell(QString shown, QVariant sort = {}, QColor tint = {}, QString more = {})
        : text(std::move(shown)), sortKey(std::move(sort)), color(tint), detail(std::move(more))
    {
    }

    QString text;
    // What the header's sort orders by; none: the text.
    QVariant sortKey;
    // A chip's colour; an action's icon colour.
    QColor color;
    // A chip's caption under it; an action's icon name.
    QString detail;

    bool operator==(const ListCell& other) const
    {
        return text == other.text && sortKey == other.sortKey && color == other.color && detail == other.detail;
    }
};

// A row's card in the narrow mode: an icon, a bold title of at most two lines, muted lines under
// it, a chip and a trailing figure.
struct ListCard {
    QString icon;
    QString title;
    QStringList lines;
    QString chip;
    QColor chipColor;
    QString figure;
    // A tinted border (an alert); none: the theme's line.
    QColor border;
    // An icon at the card's end, muted (a paused warehouse).
    QString mark;
    // The figure's colour (a debt in red, a payment in green); none: the ink. Defaulted, so that
    // the cards that list only the parts before it need not name it.
    QColor figureColor = QColor();

    bool operator==(const ListCard&) const = default;
};

struct ListRow {
    // Stable across refreshes: a row keeps its place, its selection and its scroll by it.
    QString id;
    QList<ListCell> cells;
    ListCard card;
    // What the search looks in, already in the form the screen's search compares (lower case,
    // folded); the query is found in it as a part.
    QString searchText;
    // The record the row was made from, for the row's actions; not compared. Either a copy, or
    // `shared`: the record inside a snapshot that is never changed, held without copying it
    // (an aliasing pointer that keeps the snapshot alive).
    Json record;
    std::shared_ptr<const Json> shared;
    const Json& data() const { return shared ? *shared : record; }

    // Whether the row shows differently.
    bool showsAs(const ListRow& other) const
    {
        return cells == other.cells && card == other.card && searchText == other.searchText;
    }
};

struct ListColumn {
    QString title;
    CellKind kind = CellKind::Line;
};

// The rows, keyed by their id. `setRows` compares the new rows with the shown ones and inserts,
// changes, moves and removes only those that differ: the same rows again emit nothing.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The row's id, for views and tests.
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int SortRole = Qt::UserRole + 2;
    static constexpr int KindRole = Qt::UserRole + 3;
    static constexpr int DetailRole = Qt::UserRole + 4;

    explicit RecordListModel(QObject* parent = nullptr);

    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return shownColumns; }
    // True when anything shown changed (a row came, went, moved or shows differently).
    bool setRows(QList<ListRow> rows);
    const QList<ListRow>& rows() const { return shownRows; }
    // The row of an id; -1 when there is none.
    int rowOf(const QString& id) const;
    // What the last `setRows` did, for the list that measures the rows: when it only changed rows
    // in their places (no more than `kMostTracked`), their places and what they showed before.
    static constexpr int kMostTracked = 64;
    struct Change {
        bool inPlace = false;
        QList<int> rows;
        QList<ListRow> before;
    };
    const Change& lastChange() const { return change; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void reindex();

    QList<ListColumn> shownColumns;
    QList<ListRow> shownRows;
    QHash<QString, int> positions;
    Change change;
};

// The search and the screen's own filter over the model's rows, and the header's sort.
class RecordFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit RecordFilter(RecordListModel* source, QObject* parent = nullptr);

    // The query in the form of the rows' search texts; empty: every row.
    void setQuery(const QString& key);
    QString query() const { return key; }
    // A further rule a row must meet (a stock filter); none: every row.
    void setRule(std::function<bool(const ListRow&)> rule);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    RecordListModel* model;
    QString key;
    std::function<bool(const ListRow&)> extra;
};

// One of a row's actions, in its menu.
struct RowAction {
    QString name; // the menu action's object name
    QString text;
    std::function<void()> run;
};

// The list: a table with a sortable header, and its cards below `cardsBelow` wide. A row is
// reached by the arrow keys; Enter runs its activation (else opens its actions), the menu key and
// Shift+F10 open its actions, a click on its action cell runs its one action or opens the menu.
class RecordList : public QWidget {
    Q_OBJECT

public:
    explicit RecordList(const QString& objectName, QWidget* parent = nullptr);

    RecordListModel* model() const { return source; }
    RecordFilter* filter() const { return proxy; }
    QTableView* table() const { return tableView; }
    QListView* cards() const { return cardView; }

    void setColumns(const QList<ListColumn>& columns);
    void setRows(QList<ListRow> rows);
    // Below this width the list shows cards; 0: always the table.
    void setCardsBelow(int width);
    bool showsCards() const;
    // What the list reads as to a screen reader.
    void setListName(const QString& name);
    // Room under the last row for a button that floats over the list's end, so that it never
    // covers a row; 0: none.
    void setEndRoom(int height);
    // The row's actions, asked for when its menu opens; none: the row has no menu.
    void setRowActions(std::function<QList<RowAction>(const ListRow&)> actions);
    // What a click or Enter on a row runs; none: Enter opens the actions.
    void setActivation(std::function<void(const ListRow&)> activate);
    // Opens the actions menu of a row of the model (by its id); false when it has none.
    bool openActions(const QString& id);
    // The rows shown in view order, as the user reads them (filtered and sorted).
    int shownCount() const;
    const ListRow* shownRow(int row) const;
    // The height the rows and header take, so that a page ends at its last row.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A menu of the row's actions opened (for tests and the screen reader's announcement).
    void actionsOpened(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Measures the columns and cards on their longest texts, once per change of the rows.
    void measure();
    void measureColumn(int column);
    void measureCards();
    // Measures again what the model's last change of a few rows in place touched; false when the
    // change was of another kind (then everything is measured again).
    bool measureChanged();
    void fitColumns();
    void fitRows();
    // The list asks for no more height than its rows take, so that its page ends at its last row.
    void fitHeight();
    int fullHeight() const;
    void chooseMode();
    void alignHeader();
    void activate(const QModelIndex& index);
    void openMenu(const QModelIndex& index, const QPoint& globalPosition);
    const ListRow* rowAt(const QModelIndex& index) const;

    RecordListModel* source = nullptr;
    RecordFilter* proxy = nullptr;
    QStackedWidget* modes = nullptr;
    QTableView* tableView = nullptr;
    QListView* cardView = nullptr;
    int cardWidth = 0;
    int endRoom = 0;
    std::function<QList<RowAction>(const ListRow&)> actionsOf;
    std::function<void(const ListRow&)> activation;
    // Measured once per set of rows: each column's widest text (of a sample of the longest).
    QList<int> naturalWidths;
    QList<int> headWidths;
    QList<int> wordWidths;
    QList<QList<int>> samples;
    // The length of each column's shortest sampled text: a changed row shorter than it leaves the
    // column's measure alone.
    QList<qsizetype> sampleLeast;
    QList<int> cardSample;
    qsizetype cardLeast = 0;
    // Counts the measures, so that the rows' heights are worked out again only when one was taken.
    quint64 measures = 0;
    QList<int> fittedFor;
    // Widths of texts already measured, in the cells', the chips' and the captions' fonts.
    QHash<QString, int> cellWidths;
    QHash<QString, int> chipWidths;
    QHash<QString, int> captionWidths;
    QString widthsFonts;
    // The fonts the texts are measured in, as one key.
    static QString fontsKey();
    int cardLines = 0;
    bool cardChip = false;
    bool measured = false;
    int nameLines = 1;
    QPoint pressedAt;
    QPointer<QScrollArea> page;
};

} // namespace pelvora
