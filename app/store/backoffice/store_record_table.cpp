#include "app/store/backoffice/store_record_table.h"

#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/table_head_label.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelvora::store_screen {

namespace {

// A wrapped cell asks for no more than this on one line, so that the figures beside it keep
// their room; it gets more when the table has width to spare.
constexpr int kWrapShare = 220;
// The narrowest a name goes, and the width it keeps until the codes beside it have given way.
constexpr int kWrapLeast = 64;
constexpr int kNameReadable = 100;

int advance(const QFont& font, const QString& text) { return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))); }

int horizontalMargins(const QWidget* widget)
{
    const QMargins margins = widget->contentsMargins();
    return margins.left() + margins.right();
}

class ElidedCell : public QLabel {
public:
    ElidedCell(const QString& text, const TextStyle& style, QWidget* parent) : QLabel(parent), whole(text)
    {
        setTextFormat(Qt::PlainText);
        AppTheme::styleLabel(this, style);
        AppTheme::keepToStart(this);
        setText(text);
    }

    QSize sizeHint() const override { return {textWidth(whole), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override
    {
        // Room for two characters and the ellipsis; a shorter text keeps its own width.
        return {std::min(textWidth(whole), textWidth(QStringLiteral("00…"))), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fit();
    }

private:
    int textWidth(const QString& text) const { return advance(font(), text) + horizontalMargins(this) + 1; }

    void fit()
    {
        const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, contentsRect().width());
        if (shown != text())
            setText(shown);
        setToolTip(shown == whole ? QString() : whole);
    }

    QString whole;
};

// A wrapped cell breaks its text into lines itself, at word boundaries only. A name may go
// narrower than its longest word, which is then shortened with an ellipsis rather than broken;
// past three lines the third ends with an ellipsis. A figure keeps every word whole.
class WrapCell : public QLabel {
public:
    static constexpr int maxLines = 3;

    WrapCell(const QString& text, const TextStyle& style, bool shortensWords, QWidget* parent)
        : QLabel(parent), whole(text), shortens(shortensWords)
    {
        setTextFormat(Qt::PlainText);
        AppTheme::styleLabel(this, style);
        AppTheme::keepToStart(this);
        setWordWrap(true);
        setText(text);
    }

    QSize sizeHint() const override
    {
        const int width = std::clamp(oneLine(), least(), std::max(least(), kWrapShare)) + horizontalMargins(this);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        const int width = least() + horizontalMargins(this);
        return {width, heightForWidth(width)};
    }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const int count = int(linesAt(std::max(1, width - horizontalMargins(this))).size());
        return std::max(1, count) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    }
    // The narrowest width at which the whole text takes no more than the three lines.
    int wholeWidth() const
    {
        if (wholeCache < 0) {
            int low = longestWord();
            int high = std::max(low, oneLine());
            while (low < high) {
                const int middle = (low + high) / 2;
                if (brokenAt(middle).size() <= maxLines)
                    high = middle;
                else
                    low = middle + 1;
            }
            wholeCache = low;
        }
        return wholeCache + horizontalMargins(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            wholeCache = -1;
            fit();
        }
    }

private:
    int oneLine() const { return advance(font(), whole) + 1; }
    int longestWord() const
    {
        int longest = 0;
        for (const QString& word : whole.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = std::max(longest, advance(font(), word) + 2);
        return longest;
    }
    int least() const { return shortens ? std::min(longestWord(), kWrapLeast) : longestWord(); }

    // The text's lines at a width, each narrower than it by a pixel, so that the label never
    // wraps one of them again; a word wider than the width is shortened when `shorten`.
    QStringList brokenAt(int room, bool shorten = false) const
    {
        QTextLayout layout(whole, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList lines;
        const int width = std::max(1, room - 1);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString text = whole.mid(line.textStart(), line.textLength()).trimmed();
            lines.append(shorten ? fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
        }
        layout.endLayout();
        return lines;
    }

    // What the cell shows at a width: its lines, the third ending with an ellipsis when there are
    // more.
    QStringList linesAt(int room) const
    {
        if (room == cachedRoom)
            return cachedLines;
        QStringList lines = brokenAt(room, true);
        if (lines.size() > maxLines) {
            const QString rest = lines.mid(maxLines - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, maxLines - 1);
            lines.append(fontMetrics().elidedText(rest, Qt::ElideRight, std::max(1, room - 1)));
        }
        cachedRoom = room;
        cachedLines = lines;
        return lines;
    }

    void fit()
    {
        const int room = std::max(1, contentsRect().width());
        const QString shown = linesAt(room).join(QLatin1Char('\n'));
        if (shown != text())
            setText(shown);
        setToolTip(shown == brokenAt(room).join(QLatin1Char('\n')) ? QString() : whole);
    }

    QString whole;
    bool shortens;
    mutable int wholeCache = -1;
    mutable int cachedRoom = -1;
    mutable QStringList cachedLines;
};

// Rows of cells in columns at the width they get: the columns start at their natural widths; a
// table too wide for its place first narrows its wrapped columns to where their texts take three
// lines, then to a readable width (their ends shortened), then shortens the one-line columns, the
// widest first, and last narrows the wrapped ones further. Width to spare goes to the wrapped
// columns.
class TableLayout : public QLayout {
public:
    explicit TableLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~TableLayout() override
    {
        for (const Cell& cell : items)
            delete cell.item;
    }

    void addCell(QWidget* cell, int row, int column, Qt::Alignment alignment)
    {
        addChildWidget(cell);
        auto* item = new QWidgetItem(cell);
        item->setAlignment(alignment);
        items.append({item, row, column});
        invalidate();
    }
    void setWrapping(int column) { wrapping.append(column); }

    void addItem(QLayoutItem* item) override
    {
        const int row = items.isEmpty() ? 0 : items.last().row + 1;
        items.append({item, row, 0});
        invalidate();
    }
    int count() const override { return int(items.size()); }
    QLayoutItem* itemAt(int index) const override { return index >= 0 && index < items.size() ? items[index].item : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= items.size())
            return nullptr;
        QLayoutItem* item = items.takeAt(index).item;
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (width != cachedWidth) {
            const QMargins margins = contentsMargins();
            const QList<int> heights = rowHeights(columnWidths(width - margins.left() - margins.right()));
            cachedHeight = std::accumulate(heights.begin(), heights.end(), 0) + margins.top() + margins.bottom();
            cachedWidth = width;
        }
        return cachedHeight;
    }
    QSize minimumSize() const override
    {
        const QMargins margins = contentsMargins();
        int width = margins.left() + margins.right();
        for (const Column& column : measure())
            width += column.least;
        return {width, heightForWidth(width)};
    }
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        int width = margins.left() + margins.right();
        for (const Column& column : measure())
            width += column.natural;
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const QRect inner = rect.marginsRemoved(contentsMargins());
        const QList<int> widths = columnWidths(inner.width());
        const QList<int> heights = rowHeights(widths);
        QList<int> lefts(widths.size(), inner.left());
        for (qsizetype c = 1; c < widths.size(); ++c)
            lefts[c] = lefts[c - 1] + widths[c - 1];
        QList<int> tops(heights.size(), inner.top());
        for (qsizetype r = 1; r < heights.size(); ++r)
            tops[r] = tops[r - 1] + heights[r - 1];
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        for (const Cell& cell : items) {
            const QRect place(lefts.value(cell.column), tops.value(cell.row), widths.value(cell.column), heights.value(cell.row));
            cell.item->setGeometry(QStyle::visualRect(direction, inner, place));
        }
    }
    void invalidate() override
    {
        measured = false;
        cachedWidth = -1;
        QLayout::invalidate();
    }

    QList<int> columnWidths(int width) const
    {
        const QList<Column>& measures = measure();
        QList<int> widths;
        QList<int> wrapped;
        QList<int> single;
        for (qsizetype c = 0; c < measures.size(); ++c) {
            widths.append(measures[c].natural);
            (measures[c].wraps ? wrapped : single).append(int(c));
        }
        int excess = std::accumulate(widths.begin(), widths.end(), 0) - width;
        if (excess <= 0) {
            const QList<int>& takers = wrapped.isEmpty() ? single : wrapped;
            for (qsizetype i = 0; i < takers.size(); ++i)
                widths[takers[i]] += -excess / int(takers.size()) + (i < (-excess) % takers.size() ? 1 : 0);
            return widths;
        }
        QList<int> whole;
        QList<int> least;
        for (const Column& column : measures) {
            whole.append(column.whole);
            least.append(column.least);
        }
        // The row's name (its first wrapped column) keeps a readable width before a code is
        // shortened, and gives up the rest after; the other wrapped texts give way first.
        QList<int> readable = least;
        if (!wrapped.isEmpty())
            readable[wrapped.first()] = std::clamp(kNameReadable, least[wrapped.first()], whole[wrapped.first()]);
        excess -= narrow(wrapped, whole, excess, widths);
        if (excess > 0)
            excess -= narrow(wrapped, readable, excess, widths);
        if (excess > 0)
            excess -= narrow(single, least, excess, widths);
        if (excess > 0)
            narrow(wrapped, least, excess, widths);
        return widths;
    }

private:
    struct Cell {
        QLayoutItem* item;
        int row;
        int column;
    };
    struct Column {
        int natural = 0;
        int whole = 0;
        int least = 0;
        bool wraps = false;
    };

    const QList<Column>& measure() const
    {
        if (measured)
            return columns;
        columns.clear();
        for (const Cell& cell : items) {
            if (cell.item->isEmpty())
                continue;
            if (columns.size() <= cell.column)
                columns.resize(cell.column + 1);
            Column& column = columns[cell.column];
            column.wraps = wrapping.contains(cell.column);
            const int natural = cell.item->sizeHint().width();
            const int least = cell.item->minimumSize().width();
            const auto* wrap = dynamic_cast<const WrapCell*>(cell.item->widget());
            column.natural = std::max(column.natural, natural);
            column.least = std::max(column.least, least);
            column.whole = std::max(column.whole, wrap ? wrap->wholeWidth() : natural);
        }
        for (Column& column : columns) {
            column.natural = std::max({column.natural, column.whole, column.least});
            column.whole = std::clamp(column.whole, column.least, column.natural);
        }
        measured = true;
        return columns;
    }

    QList<int> rowHeights(const QList<int>& widths) const
    {
        QList<int> heights;
        for (const Cell& cell : items) {
            if (cell.item->isEmpty())
                continue;
            if (heights.size() <= cell.row)
                heights.resize(cell.row + 1);
            const int width = widths.value(cell.column);
            const int height = cell.item->hasHeightForWidth() ? cell.item->heightForWidth(width) : cell.item->sizeHint().height();
            heights[cell.row] = std::max(heights[cell.row], height);
        }
        return heights;
    }

    // Takes up to `need` from the columns `chosen`, none below its `floor`, the widest first;
    // gives back what it took.
    static int narrow(const QList<int>& chosen, const QList<int>& floor, int need, QList<int>& widths)
    {
        const auto takenAt = [&](int level) {
            int taken = 0;
            for (int c : chosen)
                taken += widths[c] - std::max(floor[c], std::min(widths[c], level));
            return taken;
        };
        int low = 0;
        int high = 0;
        for (int c : chosen)
            high = std::max(high, widths[c]);
        // The highest level at which enough is taken, else the floors.
        if (takenAt(0) <= need) {
            const int taken = takenAt(0);
            for (int c : chosen)
                widths[c] = std::min(widths[c], floor[c]);
            return taken;
        }
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (takenAt(middle) >= need)
                low = middle;
            else
                high = middle - 1;
        }
        int taken = takenAt(low);
        const QList<int> before = widths;
        for (int c : chosen)
            widths[c] = std::max(floor[c], std::min(widths[c], low));
        // Taking down to `low` may take a few pixels more than needed: give them back.
        for (int c : chosen)
            if (taken > need && widths[c] == low && before[c] > low) {
                ++widths[c];
                --taken;
            }
        return taken;
    }

    QList<Cell> items;
    QList<int> wrapping;
    mutable QList<Column> columns;
    mutable bool measured = false;
    mutable int cachedWidth = -1;
    mutable int cachedHeight = 0;
};

// What a click on a row's cell runs.
class RowTap : public QObject {
public:
    RowTap(std::function<void()> tapped, QObject* parent) : QObject(parent), action(std::move(tapped)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* cell = static_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton && cell->rect().contains(mouse->position().toPoint()))
                action();
        }
        return false;
    }

private:
    std::function<void()> action;
};

} // namespace

namespace {

// A table's texts are a size smaller than the body's, as in a desktop data table: the store's
// widest tables then keep their figures whole beside a pinned sidebar.
TextStyle tableText()
{
    TextStyle style = AppTheme::body();
    style.size -= 1;
    return style;
}

} // namespace

// A wrapped cell keeps a run of numbers on one line.
QWidget* wrapCell(const QString& text, QWidget* owner)
{
    return new WrapCell(keepIsolatedNumbersWhole(isolateNumberRuns(text)), tableText(), true, owner);
}

QWidget* figureCell(const QString& text, QWidget* owner) { return new WrapCell(text, tableText(), false, owner); }

QWidget* lineCell(const QString& text, QWidget* owner) { return new ElidedCell(isolateNumberRuns(text), tableText(), owner); }

QWidget* recordTable(const QString& name, const Json& records, const QList<TableColumn>& columns, const QString& cellName,
                     QWidget* parent, std::function<std::function<void()>(const Json& record)> rowAction)
{
    auto* table = new QWidget(parent);
    table->setObjectName(name);
    auto* grid = new TableLayout(table);
    TextStyle headStyle = tableText();
    headStyle.weight = 700;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].wraps)
            grid->setWrapping(c);
        auto* head = new TableHeadLabel(columns[c].title, 0, table);
        AppTheme::styleLabel(head, headStyle);
        AppTheme::keepToStart(head);
        head->setObjectName(name + QStringLiteral("Head"));
        head->setAutoFillBackground(true);
        QPalette palette = head->palette();
        palette.setColor(QPalette::Window, AppTheme::selectedFill);
        head->setPalette(palette);
        head->setContentsMargins(6, 10, 6, 10);
        grid->addCell(head, 0, c, {});
    }
    int row = 1;
    for (const Json& record : records) {
        const std::function<void()> action = rowAction ? rowAction(record) : std::function<void()>();
        for (int c = 0; c < columns.size(); ++c) {
            QWidget* cell = columns[c].cell(record, table);
            if (cell->objectName().isEmpty())
                cell->setObjectName(cellName);
            cell->setContentsMargins(6, 8, 6, 8);
            if (action) {
                cell->installEventFilter(new RowTap(action, cell));
                cell->setCursor(Qt::PointingHandCursor);
            }
            // A text fills its cell; anything else (a chip, a button) keeps its own size at the start.
            grid->addCell(cell, row, c, qobject_cast<QLabel*>(cell) ? Qt::Alignment() : Qt::AlignLeading | Qt::AlignVCenter);
        }
        ++row;
    }
    return table;
}

} // namespace pelvora::store_screen
