#include "app/core/widgets/record_list.h"

#include "app/base/async.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QHash>
#include <QMouseEvent>
#include <QSet>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

// Half the gap between two columns: every cell keeps it on both sides, so the gap is the same
// whichever way the row reads.
constexpr int kCellPad = 8;
constexpr int kCellPadV = 8;
// A name asks for no more than this on one line, so that the figures beside it keep their room,
// and never goes narrower than the least.
constexpr int kNameShare = 260;
constexpr int kNameLeast = 64;
constexpr int kNameLines = 3;
constexpr int kAmountLines = 2;
// A name keeps a readable width until the amounts and codes beside it have given way.
constexpr int kNameReadable = 100;
constexpr int kCardTitleLines = 2;
// Columns are measured on their longest texts only: this many of them.
constexpr int kSample = 24;
constexpr int kIconSize = 20;
constexpr int kSortArrow = 18;
constexpr int kActionHeight = 36;
// The least a list shows before its page scrolls instead.
constexpr int kLeastRows = 5;
constexpr int kPreferredRows = 10;

QFont tableFont()
{
    TextStyle style = AppTheme::body();
    style.size -= 1;
    return style.font();
}

QFont boldFont(qreal size)
{
    return AppTheme::font(size, 700);
}

int advance(const QFontMetrics& metrics, const QString& text) { return metrics.horizontalAdvance(text) + 1; }

// One paragraph broken at word boundaries into at most `most` lines of `width`; a word wider than
// the width and the last line when more follows end with "…". `cut` says whether anything was
// left out.
QStringList wrapParagraph(const QString& text, const QFont& font, int width, int most, bool* cut)
{
    const QFontMetrics metrics(font);
    width = std::max(1, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    bool shortened = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == most - 1) {
            const QString rest = text.mid(line.textStart()).trimmed();
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            shortened = shortened || shown != rest;
            lines.append(shown);
            break;
        }
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        const QString shown = metrics.elidedText(part, Qt::ElideRight, width);
        shortened = shortened || shown != part;
        lines.append(shown);
    }
    layout.endLayout();
    *cut = shortened;
    return lines;
}

// The text in at most `most` lines of `width`: each of its own lines (a name with its mobile under
// it) starts a line, and is broken at word boundaries; the last line there is room for ends with
// "…" when more follows. `cut` says whether anything was left out.
QStringList wrapLines(const QString& text, const QFont& font, int width, int most, bool* cut = nullptr)
{
    bool shortened = false;
    const QStringList paragraphs = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList lines;
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < most; ++p) {
        const qsizetype room = most - lines.size();
        // The last line takes the rest of the text, as one (its own lines then shown in the tooltip).
        const bool joined = room == 1 && p + 1 < paragraphs.size();
        const QString paragraph = joined ? paragraphs.mid(p).join(QLatin1Char(' ')) : paragraphs[p];
        bool part = false;
        lines.append(wrapParagraph(paragraph, font, width, int(room), &part));
        shortened = shortened || part || joined;
        if (room == 1)
            break;
        if (lines.size() == most && p + 1 < paragraphs.size()) {
            // The room ran out with more lines to follow: the last line goes on with them, shortened.
            if (!part)
                lines.last() = QFontMetrics(font).elidedText(lines.last() + QLatin1Char(' ') + paragraphs.mid(p + 1).join(QLatin1Char(' ')),
                                                             Qt::ElideRight, std::max(1, width));
            shortened = true;
        }
    }
    if (cut)
        *cut = shortened;
    return lines;
}

// A row's cell, read in place (a copy of every cell of 10,000 rows costs more than the rest of a
// measure); a row short of cells shows an empty one.
const ListCell& cellOf(const ListRow& row, int column)
{
    static const ListCell none;
    return column >= 0 && column < row.cells.size() ? row.cells[column] : none;
}

// A text's width as measured before in the same font, else measured now and kept: a change of a
// few rows measures only the texts it brought.
template <typename Measure>
int remembered(QHash<QString, int>& widths, const QString& text, Measure measure)
{
    // The texts of many changes: a list that has seen this many starts again.
    constexpr qsizetype kMostRemembered = 4096;
    if (const auto found = widths.constFind(text); found != widths.constEnd())
        return *found;
    if (widths.size() >= kMostRemembered)
        widths.clear();
    const int width = measure();
    widths.insert(text, width);
    return width;
}

// How long a cell's texts are, for choosing the ones a column is measured on.
qsizetype textLength(const ListCell& cell) { return cell.text.size() + cell.detail.size(); }

// The indexes of the rows with the longest texts in a column: what its width is measured on;
// `least` is the length of the shortest of them.
QList<int> longestRows(const QList<ListRow>& rows, int column, qsizetype* least)
{
    QList<std::pair<qsizetype, int>> lengths;
    lengths.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        lengths.append({textLength(cellOf(rows[r], column)), r});
    const qsizetype count = std::min<qsizetype>(kSample, lengths.size());
    std::partial_sort(lengths.begin(), lengths.begin() + count, lengths.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<int> chosen;
    for (qsizetype i = 0; i < count; ++i)
        chosen.append(lengths[i].second);
    *least = count > 0 ? lengths[count - 1].first : 0;
    return chosen;
}

// What a cell shows of its text: a run of numbers (a phone number, a date with its time) reads
// in its own order in either direction, and in a name it stays on one line. Worked out only for
// the cells drawn.
QString shownText(CellKind kind, const QString& text)
{
    if (kind != CellKind::Name && kind != CellKind::Line)
        return text;
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return text;
    const QString isolated = isolateNumberRuns(text);
    return kind == CellKind::Name ? keepIsolatedNumbersWhole(isolated) : isolated;
}

QRect innerRect(const QRect& cell) { return cell.adjusted(kCellPad, kCellPadV, -kCellPad, -kCellPadV); }

void drawLine(QPainter* painter, const QRect& rect, Qt::LayoutDirection direction, const QString& text, int flags = Qt::AlignVCenter)
{
    painter->drawText(rect, int(QStyle::visualAlignment(direction, Qt::AlignLeading)) | flags | Qt::TextSingleLine, text);
}

QSize chipSize(const QString& text)
{
    const QFontMetrics metrics(boldFont(12));
    return {advance(metrics, text) + 20, metrics.height() + 6};
}

void drawChip(QPainter* painter, const QRect& place, Qt::LayoutDirection direction, const QString& text, const QColor& color)
{
    const QSize size = chipSize(text);
    const QRect chip = QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignTop, size.boundedTo(place.size()), place);
    painter->setPen(QPen(AppTheme::withAlpha(color, 0.24), 1));
    painter->setBrush(AppTheme::withAlpha(color, 0.10));
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), chip.height() / 2.0, chip.height() / 2.0);
    painter->setFont(boldFont(12));
    painter->setPen(color);
    painter->drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, QFontMetrics(boldFont(12)).elidedText(text, Qt::ElideRight, chip.width() - 12));
}

// A table cell of the design system's kinds.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, AppTheme::selectedFill);
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, AppTheme::withAlpha(AppTheme::softFill, 0.7));
        painter->setPen(AppTheme::line);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const Qt::LayoutDirection direction = option.direction;
        // Texts read in the list's direction: an amount's sign after its figure in either language.
        painter->setLayoutDirection(direction);
        const QRect inner = innerRect(option.rect);
        const auto kind = CellKind(index.data(RecordListModel::KindRole).toInt());
        const QString text = shownText(kind, index.data(Qt::DisplayRole).toString());
        const QFont font = tableFont();
        painter->setFont(font);
        painter->setPen(AppTheme::ink);
        switch (kind) {
        case CellKind::Name: {
            const QStringList lines = wrapLines(text, font, inner.width(), kNameLines);
            const int spacing = QFontMetrics(font).lineSpacing();
            const int height = int(lines.size()) * spacing;
            int top = inner.top() + std::max(0, (inner.height() - height) / 2);
            for (const QString& line : lines) {
                drawLine(painter, QRect(inner.left(), top, inner.width(), spacing), direction, line);
                top += spacing;
            }
            break;
        }
        case CellKind::Line:
            drawLine(painter, inner, direction, QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
            break;
        case CellKind::Amount: {
            // Whole on one line where it fits; else its sign goes under its figure, never shortened.
            const QStringList lines = advance(QFontMetrics(font), text) <= inner.width() + 1 ? QStringList{text}
                                                                                                : wrapLines(text, font, inner.width(), kAmountLines);
            const int spacing = QFontMetrics(font).lineSpacing();
            int top = inner.top() + std::max(0, (inner.height() - int(lines.size()) * spacing) / 2);
            for (const QString& line : lines) {
                drawLine(painter, QRect(inner.left(), top, inner.width(), spacing), direction, line);
                top += spacing;
            }
            break;
        }
        case CellKind::Chip: {
            const QString caption = index.data(RecordListModel::DetailRole).toString();
            const QFontMetrics captionMetrics(AppTheme::caption().font());
            const int height = chipSize(text).height() + (caption.isEmpty() ? 0 : captionMetrics.lineSpacing() + 2);
            const QRect block(inner.left(), inner.top() + std::max(0, (inner.height() - height) / 2), inner.width(), height);
            if (!text.isEmpty())
                drawChip(painter, block, direction, text, index.data(Qt::ForegroundRole).value<QColor>());
            if (!caption.isEmpty()) {
                painter->setFont(AppTheme::caption().font());
                painter->setPen(AppTheme::mutedText);
                const QRect below(block.left(), block.bottom() - captionMetrics.lineSpacing() + 1, block.width(), captionMetrics.lineSpacing());
                drawLine(painter, below, direction, captionMetrics.elidedText(caption, Qt::ElideRight, below.width()));
            }
            break;
        }
        case CellKind::Action: {
            const QString icon = index.data(RecordListModel::DetailRole).toString();
            QColor color = index.data(Qt::ForegroundRole).value<QColor>();
            if (!color.isValid())
                color = text.isEmpty() ? AppTheme::ink : AppTheme::primaryTeal;
            const int width = kIconSize + (text.isEmpty() ? 0 : 6 + advance(QFontMetrics(font), text));
            const QRect button = QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignVCenter,
                                                     QSize(std::min(width + 12, inner.width()), kActionHeight - 4), inner);
            if (option.state & QStyle::State_MouseOver) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(AppTheme::softFill);
                painter->drawRoundedRect(button, 8, 8);
            }
            const QRect content = button.adjusted(6, 0, -6, 0);
            const QRect iconPlace = QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignVCenter, QSize(kIconSize, kIconSize), content);
            icons().paint(*painter, iconPlace, icon.isEmpty() ? "more-vert"_icon : icon, color, direction);
            if (!text.isEmpty()) {
                painter->setPen(color);
                const QRect rest = QStyle::visualRect(direction, content, content.adjusted(kIconSize + 6, 0, 0, 0));
                drawLine(painter, rest, direction, text);
            }
            break;
        }
        }
        // The keyboard's row is outlined across the whole row while the list has the keyboard.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (view && view->hasFocus() && view->currentIndex().row() == index.row()) {
            painter->setPen(QPen(AppTheme::primaryTeal, 2));
            painter->drawLine(option.rect.topLeft() + QPoint(0, 1), option.rect.topRight() + QPoint(0, 1));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString whole = wholeText(option, index);
        if (whole.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Plain tooltip text: the theme gives every tooltip its colours.
        QToolTip::showText(event->globalPos(), whole, view, option.rect);
        return true;
    }

    // The whole text when the cell shows it shortened (or, for an action without a text, what it
    // does); empty when the cell shows all of it.
    static QString wholeText(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        const auto kind = CellKind(index.data(RecordListModel::KindRole).toInt());
        const QString text = shownText(kind, index.data(Qt::DisplayRole).toString());
        const QRect inner = innerRect(option.rect);
        bool cut = false;
        switch (kind) {
        case CellKind::Name:
            wrapLines(text, tableFont(), inner.width(), kNameLines, &cut);
            break;
        case CellKind::Line:
            cut = advance(QFontMetrics(tableFont()), text) > inner.width() + 1;
            break;
        case CellKind::Amount:
            wrapLines(text, tableFont(), inner.width(), kAmountLines, &cut);
            break;
        case CellKind::Chip: {
            const QString caption = index.data(RecordListModel::DetailRole).toString();
            cut = chipSize(text).width() > inner.width() || advance(QFontMetrics(AppTheme::caption().font()), caption) > inner.width() + 1;
            return cut ? QStringList{text, caption}.join(QLatin1Char('\n')).trimmed() : QString();
        }
        case CellKind::Action:
            return text.isEmpty() ? index.model()->headerData(index.column(), Qt::Horizontal).toString() : QString();
        }
        return cut ? text : QString();
    }
};

// A row as a card, for the narrow layouts.
class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(RecordListModel* model, QObject* parent) : QStyledItemDelegate(parent), source(model) {}

    QSize cardSize{0, kActionHeight + 36};
    bool withActions = false;

    static QRect cardRect(const QRect& item) { return item.adjusted(0, 4, 0, -4); }
    static QRect actionRect(const QRect& item, Qt::LayoutDirection direction)
    {
        const QRect card = cardRect(item).adjusted(14, 10, -10, -14);
        return QStyle::alignedRect(direction, Qt::AlignTrailing | Qt::AlignTop, QSize(kActionHeight, kActionHeight), card);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {std::max(1, option.rect.width()), cardSize.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.data(RecordListModel::IdRole).isValid() ? source->rowOf(index.data(RecordListModel::IdRole).toString()) : -1;
        if (row < 0)
            return;
        const ListCard& card = source->rows()[row].card;
        const Qt::LayoutDirection direction = option.direction;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setLayoutDirection(direction);
        const QRect frame = cardRect(option.rect);
        const bool selected = option.state & QStyle::State_Selected;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(frame.topLeft(), framed(frame.size(), selected ? AppTheme::primaryTeal : (card.border.isValid() ? card.border : AppTheme::line),
                                                    selected ? 2 : 1, ratio));
        // The icons from the icon set's kept pictures: a card drawn redraws none of their shapes.
        const auto icon = [&](const QRect& place, const QString& name, const QColor& color) {
            painter->drawPixmap(place, icons().pixmap(name, place.size(), color, direction, ratio));
        };
        QRect inner = frame.adjusted(14, 14, -14, -14);
        if (!card.icon.isEmpty()) {
            icon(QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignTop, QSize(26, 26), inner), card.icon, AppTheme::primaryTeal);
            inner = QStyle::visualRect(direction, inner, inner.adjusted(26 + 12, 0, 0, 0));
        }
        if (withActions) {
            icon(actionRect(option.rect, direction).adjusted(8, 8, -8, -8), "more-vert"_icon, AppTheme::ink);
            inner = QStyle::visualRect(direction, inner, inner.adjusted(0, 0, -(kActionHeight + 4), 0));
        }
        if (!card.mark.isEmpty()) {
            icon(QStyle::alignedRect(direction, Qt::AlignTrailing | Qt::AlignVCenter, QSize(kIconSize, kIconSize), inner), card.mark, AppTheme::mutedText);
            inner = QStyle::visualRect(direction, inner, inner.adjusted(0, 0, -(kIconSize + 10), 0));
        }
        QRect texts = inner;
        if (!card.figure.isEmpty()) {
            const QFont bold = boldFont(AppTheme::body().size);
            const int width = std::min(advance(QFontMetrics(bold), card.figure), inner.width() / 2);
            const QRect figure = QStyle::alignedRect(direction, Qt::AlignTrailing | Qt::AlignTop, QSize(width, QFontMetrics(bold).height()), inner);
            painter->setFont(bold);
            painter->setPen(card.figureColor.isValid() ? card.figureColor : AppTheme::ink);
            painter->drawText(figure, int(QStyle::visualAlignment(direction, Qt::AlignTrailing)) | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(bold).elidedText(card.figure, Qt::ElideRight, width));
            texts = QStyle::visualRect(direction, inner, inner.adjusted(0, 0, -(width + 10), 0));
        }
        const QFont title = boldFont(AppTheme::body().size);
        const int titleSpacing = QFontMetrics(title).lineSpacing();
        const QFont muted = AppTheme::mutedLabel().font();
        const QFontMetrics mutedMetrics(muted);
        const Drawn& shown = shortened(row, card, texts.width(), title, muted);
        int top = texts.top();
        painter->setFont(title);
        painter->setPen(AppTheme::ink);
        for (const QString& line : shown.title) {
            drawLine(painter, QRect(texts.left(), top, texts.width(), titleSpacing), direction, line);
            top += titleSpacing;
        }
        painter->setFont(muted);
        painter->setPen(AppTheme::mutedText);
        for (const QString& line : shown.lines) {
            top += 2;
            drawLine(painter, QRect(texts.left(), top, texts.width(), mutedMetrics.lineSpacing()), direction, line);
            top += mutedMetrics.lineSpacing();
        }
        if (!card.chip.isEmpty())
            drawChip(painter, QRect(texts.left(), top + 6, texts.width(), chipSize(card.chip).height()), direction, card.chip, card.chipColor);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const int row = source->rowOf(index.data(RecordListModel::IdRole).toString());
        if (row < 0)
            return false;
        // The card's texts whole, for the ones its width shortens.
        const ListCard& card = source->rows()[row].card;
        QStringList whole{card.title};
        whole.append(card.lines);
        QToolTip::showText(event->globalPos(), whole.join(QLatin1Char('\n')), view, option.rect);
        return true;
    }

private:
    // A card's texts as shortened to a width, kept for the cards lately drawn: a card drawn again
    // (the view scrolled on a little, the keyboard moved) breaks and shortens none of its texts anew.
    struct Drawn {
        QStringList title;
        QStringList lines;
    };
    const Drawn& shortened(int row, const ListCard& card, int width, const QFont& title, const QFont& muted) const
    {
        const QString& id = source->rows()[row].id;
        const QString fonts = title.key() + QLatin1Char('|') + muted.key();
        if (Kept* found = kept.object(id); found && found->width == width && found->title == card.title && found->lines == card.lines &&
                                             found->fonts == fonts)
            return found->drawn;
        auto* made = new Kept{card.title, card.lines, width, fonts, {}};
        made->drawn.title = wrapLines(card.title, title, width, kCardTitleLines);
        const QFontMetrics metrics(muted);
        for (const QString& line : card.lines)
            made->drawn.lines.append(metrics.elidedText(line, Qt::ElideRight, width));
        kept.insert(id, made);
        return made->drawn;
    }
    // The card's frame, drawn once for each size and border: every card of a list is of one size.
    QPixmap framed(const QSize& size, const QColor& border, int width, qreal ratio) const
    {
        const QString key = QStringLiteral("%1x%2|%3|%4|%5").arg(size.width()).arg(size.height()).arg(border.name(QColor::HexArgb)).arg(width).arg(ratio);
        if (const auto found = frames.constFind(key); found != frames.constEnd())
            return *found;
        if (frames.size() >= 16)
            frames.clear();
        QPixmap picture(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.end();
        frames.insert(key, picture);
        return picture;
    }

    struct Kept {
        QString title;
        QStringList lines;
        int width = 0;
        QString fonts;
        Drawn drawn;
    };
    RecordListModel* source;
    // About a few screens of cards.
    mutable QCache<QString, Kept> kept{256};
    mutable QHash<QString, QPixmap> frames;
};

// The views, with room under their rows for a floating button (the margins are the view's own
// to set).
template <typename View>
class RoomyView : public View {
public:
    using View::View;
    void setEndRoom(int height)
    {
        room = height;
        keepRoom();
    }

protected:
    // The table sets its margins for its header whenever it lays itself out: the room is put back.
    void updateGeometries() override
    {
        View::updateGeometries();
        keepRoom();
    }
    // A page is put together by moving its parts into one another, and every move restyles the
    // views inside: the views lay their rows out once after the last of them, not over every row
    // at each one (the scroll modes are the list's own, so nothing else of the item view's answer
    // is wanted).
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::StyleChange)
            return View::event(event);
        View::scheduleDelayedItemsLayout();
        return QAbstractScrollArea::event(event);
    }

private:
    void keepRoom()
    {
        QMargins margins = View::viewportMargins();
        if (margins.bottom() != room) {
            margins.setBottom(room);
            View::setViewportMargins(margins);
        }
    }
    int room = 0;
};

} // namespace

// ---- The model ----

RecordListModel::RecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordListModel::setColumns(const QList<ListColumn>& columns)
{
    const auto same = [&] {
        if (columns.size() != shownColumns.size())
            return false;
        for (qsizetype c = 0; c < columns.size(); ++c)
            if (columns[c].title != shownColumns[c].title || columns[c].kind != shownColumns[c].kind)
                return false;
        return true;
    };
    if (same())
        return;
    beginResetModel();
    shownColumns = columns;
    endResetModel();
}

void RecordListModel::reindex()
{
    positions.clear();
    positions.reserve(shownRows.size());
    for (int r = 0; r < shownRows.size(); ++r)
        positions.insert(shownRows[r].id, r);
}

namespace {

// The snapshots the shown rows' records live in, held while the rows change and then let go on a
// worker: the last row of a whole shop to go would free it on the GUI thread, which takes longer
// than the rest of the change.
class HeldRecords {
public:
    explicit HeldRecords(const QList<ListRow>& rows)
    {
        for (const ListRow& row : rows)
            if (row.shared && (held.isEmpty() || held.last().owner_before(row.shared) || row.shared.owner_before(held.last())))
                held.append(row.shared);
    }
    ~HeldRecords()
    {
        if (!held.isEmpty())
            destroyOnWorkerThread(std::move(held));
    }
    HeldRecords(const HeldRecords&) = delete;
    HeldRecords& operator=(const HeldRecords&) = delete;

private:
    QList<std::shared_ptr<const void>> held;
};

} // namespace

bool RecordListModel::setRows(QList<ListRow> rows)
{
    const HeldRecords held(shownRows);
    change = {};
    const int last = int(columnCount()) - 1;
    // A row that shows as before keeps its texts and takes the new record.
    const auto update = [&](int i, ListRow& row) {
        if (shownRows[i].showsAs(row)) {
            shownRows[i].record = std::move(row.record);
            shownRows[i].shared = std::move(row.shared);
            return false;
        }
        std::swap(shownRows[i], row);
        if (change.inPlace && change.rows.size() < kMostTracked) {
            // What it showed is kept; its record goes with the rest of the old ones.
            row.record = Json();
            row.shared.reset();
            change.rows.append(i);
            change.before.append(std::move(row));
        } else {
            change = {};
        }
        return true;
    };

    // The same ids in the same order (a refresh, with a few rows changed at most): each row is
    // compared in its place, and nothing is looked up.
    if (rows.size() == shownRows.size() &&
        std::equal(rows.cbegin(), rows.cend(), shownRows.cbegin(), [](const ListRow& a, const ListRow& b) { return a.id == b.id; })) {
        change.inPlace = true;
        bool changed = false;
        for (int i = 0; i < rows.size();) {
            if (!update(i, rows[i])) {
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < rows.size() && update(end + 1, rows[end + 1]))
                ++end;
            emit dataChanged(index(i, 0), index(end, std::max(0, last)));
            changed = true;
            i = end + 1;
        }
        return changed;
    }

    bool changed = false;
    // Whether rows came, went or moved: only then do the positions change.
    bool placed = false;
    // Ids are the rows' keys: a repeated one is told apart by its place among its namesakes.
    {
        QHash<QString, int> seen;
        for (ListRow& row : rows) {
            const int count = seen[row.id]++;
            if (count > 0)
                row.id += QChar(0x1F) + QString::number(count);
        }
    }
    QSet<QString> wanted;
    wanted.reserve(rows.size());
    for (const ListRow& row : rows)
        wanted.insert(row.id);

    // The rows that went, in runs from the end.
    for (int r = int(shownRows.size()) - 1; r >= 0;) {
        if (wanted.contains(shownRows[r].id)) {
            --r;
            continue;
        }
        const int end = r;
        while (r > 0 && !wanted.contains(shownRows[r - 1].id))
            --r;
        beginRemoveRows({}, r, end);
        shownRows.remove(r, end - r + 1);
        endRemoveRows();
        changed = placed = true;
        --r;
    }

    QSet<QString> present;
    present.reserve(shownRows.size());
    for (const ListRow& row : shownRows)
        present.insert(row.id);
    // Rows that moved are moved one by one; a list reordered through and through is shown anew.
    constexpr int kMostMoves = 128;
    int moves = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (i < shownRows.size() && shownRows[i].id == rows[i].id) {
            if (update(i, rows[i])) {
                emit dataChanged(index(i, 0), index(i, std::max(0, last)));
                changed = true;
            }
            continue;
        }
        if (!present.contains(rows[i].id)) {
            int end = i;
            while (end + 1 < rows.size() && !present.contains(rows[end + 1].id))
                ++end;
            beginInsertRows({}, i, end);
            for (int k = i; k <= end; ++k) {
                present.insert(rows[k].id);
                shownRows.insert(k, std::move(rows[k]));
            }
            endInsertRows();
            changed = placed = true;
            i = end;
            continue;
        }
        if (++moves > kMostMoves) {
            // Rows before i are in place; the rest comes as given.
            beginResetModel();
            QList<ListRow> kept = shownRows.mid(0, i);
            for (int k = i; k < rows.size(); ++k)
                kept.append(std::move(rows[k]));
            shownRows = std::move(kept);
            endResetModel();
            reindex();
            return true;
        }
        int from = i + 1;
        while (shownRows[from].id != rows[i].id)
            ++from;
        beginMoveRows({}, from, from, {}, i);
        shownRows.move(from, i);
        endMoveRows();
        changed = placed = true;
        if (update(i, rows[i]))
            emit dataChanged(index(i, 0), index(i, std::max(0, last)));
    }
    if (placed)
        reindex();
    return changed;
}

int RecordListModel::rowOf(const QString& id) const { return positions.value(id, -1); }

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shownRows.size()); }

int RecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shownColumns.size()); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows.size() || index.column() >= shownColumns.size())
        return {};
    const ListRow& row = shownRows[index.row()];
    const ListCell& cell = cellOf(row, index.column());
    const ListColumn& column = shownColumns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::AccessibleTextRole: {
        QString spoken = cell.text.isEmpty() && column.kind == CellKind::Action ? column.title : cell.text;
        if (!cell.detail.isEmpty() && column.kind == CellKind::Chip)
            spoken += QStringLiteral(", ") + cell.detail;
        return spoken;
    }
    case Qt::AccessibleDescriptionRole:
        return column.title;
    case Qt::ForegroundRole:
        return cell.color.isValid() ? QVariant(cell.color) : QVariant();
    case IdRole:
        return row.id;
    case SortRole:
        return cell.sortKey.isValid() ? cell.sortKey : QVariant(cell.text);
    case KindRole:
        return int(column.kind);
    case DetailRole:
        return cell.detail;
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= shownColumns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return shownColumns[section].title;
    return {};
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- Search and sort ----

RecordFilter::RecordFilter(RecordListModel* source, QObject* parent) : QSortFilterProxyModel(parent), model(source)
{
    setSourceModel(source);
    setSortRole(RecordListModel::SortRole);
    // A change to the rows keeps the order the header chose.
    setDynamicSortFilter(true);
}

void RecordFilter::setQuery(const QString& query)
{
    if (query == key)
        return;
    key = query;
    invalidateRowsFilter();
}

void RecordFilter::setRule(std::function<bool(const ListRow&)> rule)
{
    extra = std::move(rule);
    invalidateRowsFilter();
}

bool RecordFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const ListRow& row = model->rows()[sourceRow];
    if (!key.isEmpty() && !row.searchText.contains(key))
        return false;
    return !extra || extra(row);
}

bool RecordFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(RecordListModel::SortRole);
    const QVariant b = right.data(RecordListModel::SortRole);
    const auto numeric = [](const QVariant& value) {
        const int type = value.typeId();
        return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Float;
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() < b.toDouble();
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

// ---- The list ----

RecordList::RecordList(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    source = new RecordListModel(this);
    proxy = new RecordFilter(source, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    modes = new QStackedWidget(this);
    column->addWidget(modes);

    tableView = new RoomyView<QTableView>(modes);
    tableView->setObjectName(objectName + QStringLiteral("Table"));
    tableView->setModel(proxy);
    tableView->setItemDelegate(new CellDelegate(tableView));
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setShowGrid(false);
    tableView->setWordWrap(false);
    tableView->setMouseTracking(true);
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setFocusPolicy(Qt::StrongFocus);
    tableView->setTabKeyNavigation(false);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->verticalHeader()->hide();
    // One height for every row, worked out from the longest names: nothing measures each row.
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = tableView->horizontalHeader();
    header->setObjectName(objectName + QStringLiteral("Head"));
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The columns' widths are the list's own; the style's least would widen narrow ones.
    header->setMinimumSectionSize(kIconSize + 2 * kCellPad);
    alignHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setFont(boldFont(AppTheme::body().size - 1));
    header->setStyleSheet(QStringLiteral("QHeaderView::section{background:%1;color:%2;border:none;padding:10px %3px;}")
                              .arg(AppTheme::selectedFill.name(), AppTheme::ink.name())
                              .arg(kCellPad));
    // The model's own order until a header is clicked.
    tableView->setSortingEnabled(true);
    // The sorted column makes room for its arrow.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { fitColumns(); });
    tableView->setStyleSheet(QStringLiteral("QTableView{background:white;border:1px solid %1;border-radius:12px;}").arg(AppTheme::line.name()));
    modes->addWidget(tableView);

    cardView = new RoomyView<QListView>(modes);
    cardView->setObjectName(objectName + QStringLiteral("Cards"));
    cardView->setModel(proxy);
    cardView->setModelColumn(0);
    cardView->setItemDelegate(new CardDelegate(source, cardView));
    cardView->setUniformItemSizes(true);
    cardView->setSelectionMode(QAbstractItemView::SingleSelection);
    cardView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cardView->setFrameShape(QFrame::NoFrame);
    cardView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cardView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardView->setMouseTracking(true);
    cardView->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    modes->addWidget(cardView);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(tableView), static_cast<QAbstractItemView*>(cardView)}) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::clicked, this, [this, view](const QModelIndex& index) {
            const QPoint at = pressedAt;
            const bool onAction = view == cardView ? CardDelegate::actionRect(view->visualRect(index), view->layoutDirection()).contains(at) &&
                                                         static_cast<CardDelegate*>(cardView->itemDelegate())->withActions
                                                   : CellKind(index.data(RecordListModel::KindRole).toInt()) == CellKind::Action;
            if (onAction) {
                const ListRow* row = rowAt(index);
                const QList<RowAction> actions = row && actionsOf ? actionsOf(*row) : QList<RowAction>();
                // A cell of one action runs it; a menu of several opens.
                if (actions.size() == 1 && view == tableView)
                    actions.first().run();
                else
                    openMenu(index, view->viewport()->mapToGlobal(view->visualRect(index).bottomLeft()));
                return;
            }
            if (activation)
                activate(index);
        });
    }
    // Rows that come or go change the list's height; rows that change do not.
    connect(proxy, &QAbstractItemModel::rowsInserted, this, [this] { fitHeight(); });
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, [this] { fitHeight(); });
    connect(proxy, &QAbstractItemModel::modelReset, this, [this] { fitHeight(); });
    connect(proxy, &QAbstractItemModel::layoutChanged, this, [this] { fitHeight(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void RecordList::setColumns(const QList<ListColumn>& columns)
{
    source->setColumns(columns);
    measured = false;
    fitColumns();
}

void RecordList::setRows(QList<ListRow> rows)
{
    // The columns are measured again only when a shown text changed, and of a few rows changed in
    // place only the columns whose longest texts they touch.
    if (source->setRows(std::move(rows))) {
        if (!measureChanged())
            measured = false;
        fitColumns();
    }
}

void RecordList::setCardsBelow(int width)
{
    cardWidth = width;
    chooseMode();
}

bool RecordList::showsCards() const { return modes->currentWidget() == cardView; }

void RecordList::setListName(const QString& name)
{
    tableView->setAccessibleName(name);
    cardView->setAccessibleName(name);
}

void RecordList::setEndRoom(int height)
{
    if (endRoom == height)
        return;
    endRoom = height;
    static_cast<RoomyView<QTableView>*>(tableView)->setEndRoom(height);
    static_cast<RoomyView<QListView>*>(cardView)->setEndRoom(height);
    fitHeight();
}

void RecordList::setRowActions(std::function<QList<RowAction>(const ListRow&)> actions)
{
    actionsOf = std::move(actions);
    static_cast<CardDelegate*>(cardView->itemDelegate())->withActions = bool(actionsOf);
    cardView->viewport()->update();
}

void RecordList::setActivation(std::function<void(const ListRow&)> activate)
{
    activation = std::move(activate);
    tableView->setCursor(activation ? Qt::PointingHandCursor : Qt::ArrowCursor);
    cardView->setCursor(activation ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int RecordList::shownCount() const { return proxy->rowCount(); }

const ListRow* RecordList::shownRow(int row) const { return rowAt(proxy->index(row, 0)); }

const ListRow* RecordList::rowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const int row = source->rowOf(index.data(RecordListModel::IdRole).toString());
    return row < 0 ? nullptr : &source->rows()[row];
}

void RecordList::activate(const QModelIndex& index)
{
    const ListRow* row = rowAt(index);
    if (!row)
        return;
    if (activation) {
        // Called with a copy: the action may change the rows.
        const ListRow copy = *row;
        activation(copy);
    } else {
        QAbstractItemView* view = showsCards() ? static_cast<QAbstractItemView*>(cardView) : tableView;
        openMenu(index, view->viewport()->mapToGlobal(view->visualRect(index).center()));
    }
}

bool RecordList::openActions(const QString& id)
{
    const int row = source->rowOf(id);
    if (row < 0 || !actionsOf)
        return false;
    const QModelIndex index = proxy->mapFromSource(source->index(row, 0));
    if (!index.isValid())
        return false;
    QAbstractItemView* view = showsCards() ? static_cast<QAbstractItemView*>(cardView) : tableView;
    openMenu(index, view->viewport()->mapToGlobal(view->visualRect(index).center()));
    return true;
}

void RecordList::openMenu(const QModelIndex& index, const QPoint& globalPosition)
{
    const ListRow* row = rowAt(index);
    if (!row || !actionsOf)
        return;
    const QList<RowAction> actions = actionsOf(*row);
    if (actions.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral("Actions"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RowAction& action : actions) {
        QAction* item = menu->addAction(action.text);
        item->setObjectName(action.name);
        connect(item, &QAction::triggered, this, action.run);
    }
    menu->popup(globalPosition);
    emit actionsOpened(row->id);
}

bool RecordList::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* view = watched == tableView || watched == tableView->viewport() ? static_cast<QAbstractItemView*>(tableView)
                              : watched == cardView || watched == cardView->viewport() ? static_cast<QAbstractItemView*>(cardView)
                                                                                        : nullptr;
    if (view && event->type() == QEvent::KeyPress && watched == view) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = view->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            activate(current);
            return true;
        }
        if ((key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() & Qt::ShiftModifier)) && current.isValid()) {
            openMenu(current, view->viewport()->mapToGlobal(view->visualRect(current).center()));
            return true;
        }
    }
    if (view && event->type() == QEvent::Wheel && watched == view->viewport() && page) {
        // The page moves first: its blocks above the list scroll away before the rows do, and the
        // page comes back down only once the rows are at their top.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* pageBar = page->verticalScrollBar();
        const int delta = wheel->angleDelta().y();
        if ((delta < 0 && pageBar->value() < pageBar->maximum()) || (delta > 0 && view->verticalScrollBar()->value() == 0 && pageBar->value() > 0)) {
            QApplication::sendEvent(page->viewport(), event);
            return true;
        }
    }
    if (page && watched == page->viewport() && event->type() == QEvent::Resize)
        updateGeometry();
    if (view && event->type() == QEvent::Resize && watched == view->viewport())
        // A vertical bar that comes or goes changes the room the columns share.
        QMetaObject::invokeMethod(this, [this] { fitColumns(); }, Qt::QueuedConnection);
    if (view && event->type() == QEvent::MouseButtonPress && watched == view->viewport())
        pressedAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (view && event->type() == QEvent::ContextMenu && watched == view->viewport()) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = view->indexAt(menu->pos());
        if (index.isValid()) {
            view->setCurrentIndex(index);
            openMenu(index, menu->globalPos());
            return true;
        }
    }
    if (view && event->type() == QEvent::FocusIn && watched == view && !view->currentIndex().isValid() && proxy->rowCount() > 0)
        // The keyboard lands on the first row rather than on nothing.
        view->setCurrentIndex(proxy->index(0, 0));
    return QWidget::eventFilter(watched, event);
}

void RecordList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page the list scrolls in, if any: the list may take a whole screen of it.
    QScrollArea* found = nullptr;
    for (QWidget* up = parentWidget(); up && !found; up = up->parentWidget())
        found = qobject_cast<QScrollArea*>(up);
    if (found != page) {
        if (page)
            page->viewport()->removeEventFilter(this);
        page = found;
        if (page)
            page->viewport()->installEventFilter(this);
        updateGeometry();
    }
}

void RecordList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseMode();
    fitColumns();
}

void RecordList::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        cellWidths.clear();
        chipWidths.clear();
        captionWidths.clear();
        alignHeader();
        measured = false;
        fitColumns();
    }
}

void RecordList::alignHeader()
{
    // Headings start where their cells' texts start; the header's style does not mirror them.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    tableView->horizontalHeader()->setDefaultAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
}

void RecordList::chooseMode()
{
    QWidget* wanted = cardWidth > 0 && width() < cardWidth ? static_cast<QWidget*>(cardView) : tableView;
    if (modes->currentWidget() != wanted) {
        const bool focused = modes->currentWidget()->hasFocus();
        modes->setCurrentWidget(wanted);
        if (focused)
            wanted->setFocus();
        fitHeight();
    }
}

void RecordList::measure()
{
    if (measured)
        return;
    const qsizetype count = source->columns().size();
    naturalWidths.fill(0, count);
    headWidths.fill(0, count);
    wordWidths.fill(0, count);
    samples.fill({}, count);
    sampleLeast.fill(0, count);
    for (int c = 0; c < count; ++c)
        measureColumn(c);
    measureCards();
    measured = true;
}

QString RecordList::fontsKey()
{
    return tableFont().key() + QLatin1Char('|') + boldFont(12).key() + QLatin1Char('|') + AppTheme::caption().font().key();
}

void RecordList::measureColumn(int c)
{
    // The widths remembered hold for the fonts they were measured in (the text size can change).
    if (const QString fonts = fontsKey(); fonts != widthsFonts) {
        widthsFonts = fonts;
        cellWidths.clear();
        chipWidths.clear();
        captionWidths.clear();
    }
    const ListColumn& column = source->columns()[c];
    const QList<ListRow>& rows = source->rows();
    const QFontMetrics metrics(tableFont());
    const QFontMetrics headMetrics(tableView->horizontalHeader()->font());
    const QFontMetrics captionMetrics(AppTheme::caption().font());
    const auto cellWidth = [&](const QString& text) { return remembered(cellWidths, text, [&] { return advance(metrics, text); }); };
    samples[c] = longestRows(rows, c, &sampleLeast[c]);
    // The heading whole; the sorted column gets room for its arrow when it is fitted.
    int width = advance(headMetrics, column.title) + 2 * kCellPad;
    headWidths[c] = width;
    int words = 0;
    for (int r : samples[c]) {
        const ListCell& cell = cellOf(rows[r], c);
        switch (column.kind) {
        case CellKind::Name:
            // Its widest line: a name shows each of its lines on a line of its own.
            for (const QString& line : cell.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                width = std::max(width, std::min(cellWidth(line), kNameShare) + 2 * kCellPad);
            break;
        case CellKind::Line:
        case CellKind::Amount:
            width = std::max(width, cellWidth(cell.text) + 2 * kCellPad);
            for (const QString& word : cell.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words = std::max(words, cellWidth(word) + 2 * kCellPad);
            break;
        case CellKind::Chip:
            width = std::max({width, remembered(chipWidths, cell.text, [&] { return chipSize(cell.text).width(); }) + 2 * kCellPad,
                              remembered(captionWidths, cell.detail, [&] { return advance(captionMetrics, cell.detail); }) + 2 * kCellPad});
            break;
        case CellKind::Action:
            width = std::max(width, kIconSize + 12 + (cell.text.isEmpty() ? 0 : 6 + cellWidth(cell.text)) + 2 * kCellPad);
            break;
        }
    }
    naturalWidths[c] = width;
    wordWidths[c] = words;
    ++measures;
}

void RecordList::measureCards()
{
    const QList<ListRow>& rows = source->rows();
    cardLines = 0;
    cardChip = false;
    QList<std::pair<qsizetype, int>> longest;
    longest.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        cardLines = std::max(cardLines, int(rows[r].card.lines.size()));
        cardChip = cardChip || !rows[r].card.chip.isEmpty();
        longest.append({rows[r].card.title.size(), r});
    }
    const qsizetype count = std::min<qsizetype>(kSample, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + count, longest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    cardSample.clear();
    for (qsizetype i = 0; i < count; ++i)
        cardSample.append(longest[i].second);
    cardLeast = count > 0 ? longest[count - 1].first : 0;
    ++measures;
}

bool RecordList::measureChanged()
{
    const RecordListModel::Change& change = source->lastChange();
    const QList<ListRow>& rows = source->rows();
    if (!measured || !change.inPlace || samples.size() != source->columns().size())
        return false;
    // A column is measured again only when a changed row was among its longest or now is longer
    // than the shortest of them (one as long as it could as well have been left out).
    for (int c = 0; c < samples.size(); ++c) {
        const bool again = std::any_of(change.rows.cbegin(), change.rows.cend(), [&](int r) {
            return samples[c].size() < kSample || samples[c].contains(r) || textLength(cellOf(rows[r], c)) > sampleLeast[c];
        });
        if (again)
            measureColumn(c);
    }
    bool cards = false;
    for (qsizetype i = 0; i < change.rows.size() && !cards; ++i) {
        const int r = change.rows[i];
        const ListCard& now = rows[r].card;
        const ListCard& was = change.before[i].card;
        cards = cardSample.size() < kSample || cardSample.contains(r) || now.title.size() > cardLeast ||
                (was.lines.size() == cardLines && now.lines.size() < cardLines) || (!was.chip.isEmpty() && now.chip.isEmpty());
        cardLines = std::max(cardLines, int(now.lines.size()));
        cardChip = cardChip || !now.chip.isEmpty();
    }
    if (cards)
        measureCards();
    return true;
}

void RecordList::fitColumns()
{
    measure();
    const QList<ListColumn>& columns = source->columns();
    QHeaderView* header = tableView->horizontalHeader();
    const int room = std::max(0, tableView->viewport()->width());
    const int sorted = header->sortIndicatorSection();
    QList<int> widths = naturalWidths;
    // What each column may go down to: a name to its least, a code to its heading (its end then
    // shortened, the whole in its tooltip); an amount, a chip and an action keep their width.
    QList<int> least = widths;
    QList<int> readable = widths;
    bool firstName = true;
    for (int c = 0; c < columns.size(); ++c) {
        const int head = headWidths[c] + (c == sorted ? kSortArrow : 0);
        widths[c] = std::max(widths[c], head);
        if (columns[c].kind == CellKind::Name) {
            least[c] = std::min(widths[c], std::max(kNameLeast, head));
            // The row's name keeps a readable width before a code is shortened; the other wrapped
            // texts give way first.
            readable[c] = firstName ? std::min(widths[c], std::max(kNameReadable, head)) : least[c];
            firstName = false;
        } else if (columns[c].kind == CellKind::Line) {
            least[c] = std::min(widths[c], head);
        } else if (columns[c].kind == CellKind::Amount) {
            least[c] = std::min(widths[c], std::max(head, wordWidths[c]));
        } else {
            least[c] = widths[c];
        }
    }
    int excess = -room;
    for (int width : widths)
        excess += width;
    const auto narrow = [&](CellKind kind, const QList<int>& floor) {
        // The widest of the kind give way first, down to one level, none below its least.
        if (excess <= 0)
            return;
        const auto takenAt = [&](int level) {
            int taken = 0;
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].kind == kind)
                    taken += widths[c] - std::max(floor[c], std::min(widths[c], level));
            return taken;
        };
        int low = 0;
        int high = 0;
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == kind)
                high = std::max(high, widths[c]);
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (takenAt(middle) >= excess)
                low = middle;
            else
                high = middle - 1;
        }
        excess -= takenAt(low);
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == kind)
                widths[c] = std::max(floor[c], std::min(widths[c], low));
    };
    // A name first keeps a readable width; amounts take a second line, codes shorten to their
    // headings, and only then do the names go narrower still.
    narrow(CellKind::Name, readable);
    narrow(CellKind::Amount, least);
    narrow(CellKind::Line, least);
    narrow(CellKind::Name, least);
    // Width to spare goes to the names, in proportion to their widths; without names, to the last
    // column, so that the rows fill the table. Beyond the least, the table scrolls sideways.
    if (excess < 0 && !columns.isEmpty()) {
        int namesWidth = 0;
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == CellKind::Name)
                namesWidth += widths[c];
        int left = -excess;
        if (namesWidth > 0) {
            int lastName = -1;
            const int spare = left;
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].kind == CellKind::Name) {
                    const int share = int(std::floor(double(spare) * widths[c] / namesWidth));
                    widths[c] += share;
                    left -= share;
                    lastName = c;
                }
            widths[lastName] += left;
        } else {
            widths.last() += left;
        }
    }
    for (int c = 0; c < columns.size(); ++c)
        if (header->sectionSize(c) != widths[c])
            header->resizeSection(c, widths[c]);
    fitRows();
}

void RecordList::fitRows()
{
    measure();
    const QList<ListColumn>& columns = source->columns();
    const QList<ListRow>& rows = source->rows();
    QHeaderView* header = tableView->horizontalHeader();
    auto* cards = static_cast<CardDelegate*>(cardView->itemDelegate());
    // The heights follow from the measure and the widths: worked out again only when one of them changed.
    QList<int> fitted{int(measures & 0x7fffffff), int(rows.size()), cardView->viewport()->width(), int(cards->withActions),
                      int(qHash(fontsKey()) & 0x7fffffff)};
    for (int c = 0; c < columns.size(); ++c)
        fitted.append(header->sectionSize(c));
    if (fitted == fittedFor) {
        fitHeight();
        return;
    }
    fittedFor = fitted;
    // Rows can go while the model is being changed, before the columns are measured anew: the
    // samples taken of the old rows are read only where they still stand.
    auto sampled = [&](int c) {
        QList<int> within = samples.value(c);
        within.removeIf([&](int r) { return r >= rows.size(); });
        return within;
    };
    const QFont font = tableFont();
    const QFontMetrics metrics(font);
    int lines = 1;
    bool chips = false;
    bool captions = false;
    bool actions = false;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].kind == CellKind::Name) {
            const int width = header->sectionSize(c) - 2 * kCellPad;
            for (int r : sampled(c))
                lines = std::max(lines, int(wrapLines(shownText(CellKind::Name, cellOf(rows[r], c).text), font, width, kNameLines).size()));
        } else if (columns[c].kind == CellKind::Amount) {
            const int width = header->sectionSize(c) - 2 * kCellPad;
            for (int r : sampled(c))
                if (advance(metrics, cellOf(rows[r], c).text) > width + 1)
                    lines = std::max(lines, int(wrapLines(cellOf(rows[r], c).text, font, width, kAmountLines).size()));
        } else if (columns[c].kind == CellKind::Chip) {
            chips = true;
            for (int r : sampled(c))
                captions = captions || !cellOf(rows[r], c).detail.isEmpty();
        } else if (columns[c].kind == CellKind::Action) {
            actions = true;
        }
    }
    nameLines = lines;
    int height = lines * metrics.lineSpacing();
    if (chips)
        height = std::max(height, chipSize(QStringLiteral("0")).height() + (captions ? QFontMetrics(AppTheme::caption().font()).lineSpacing() + 2 : 0));
    if (actions)
        height = std::max(height, kActionHeight - 2 * kCellPadV + 4);
    height += 2 * kCellPadV;
    if (tableView->verticalHeader()->defaultSectionSize() != height) {
        tableView->verticalHeader()->setMinimumSectionSize(1);
        tableView->verticalHeader()->setDefaultSectionSize(height);
    }

    // A card is as tall as the tallest card's parts: a title of up to two lines, its lines, its chip.
    const QFont title = boldFont(AppTheme::body().size);
    const int textWidth = std::max(60, cardView->viewport()->width() - 28 - 38 - (cards->withActions ? kActionHeight + 4 : 0) - 120);
    int titleLines = 1;
    for (int r : cardSample)
        if (r < rows.size())
            titleLines = std::max(titleLines, int(wrapLines(rows[r].card.title, title, textWidth, kCardTitleLines).size()));
    const int cardHeight = 8 + 28 + titleLines * QFontMetrics(title).lineSpacing() +
                           cardLines * (QFontMetrics(AppTheme::mutedLabel().font()).lineSpacing() + 2) +
                           (cardChip ? chipSize(QStringLiteral("0")).height() + 6 : 0);
    const QSize size(0, std::max(cardHeight, kActionHeight + 8 + 28));
    if (cards->cardSize != size) {
        cards->cardSize = size;
        // The views read the uniform size again.
        emit cards->sizeHintChanged(proxy->index(0, 0));
    }
    fitHeight();
}

int RecordList::fullHeight() const
{
    const qint64 rows = shownCount();
    qint64 height = 0;
    if (showsCards())
        height = std::max<qint64>(1, rows) * static_cast<CardDelegate*>(cardView->itemDelegate())->cardSize.height();
    else
        height = std::max(0, tableView->horizontalHeader()->sizeHint().height()) + std::max<qint64>(1, rows) * tableView->verticalHeader()->defaultSectionSize() +
                 2 * tableView->frameWidth() + (tableView->horizontalScrollBar()->isVisible() ? tableView->horizontalScrollBar()->height() : 0) + 2;
    return int(std::min<qint64>(height + endRoom, QWIDGETSIZE_MAX));
}

void RecordList::fitHeight()
{
    const int height = fullHeight();
    if (maximumHeight() != height)
        setMaximumHeight(height);
    updateGeometry();
}

QSize RecordList::sizeHint() const
{
    const int rows = std::min(shownCount(), kPreferredRows);
    const int unit = showsCards() ? static_cast<CardDelegate*>(cardView->itemDelegate())->cardSize.height()
                                  : tableView->verticalHeader()->defaultSectionSize();
    const int head = showsCards() ? 0 : std::max(0, tableView->horizontalHeader()->sizeHint().height()) + 4;
    return {QWidget::sizeHint().width(), std::min(fullHeight(), head + std::max(1, rows) * unit + endRoom)};
}

QSize RecordList::minimumSizeHint() const
{
    const int rows = std::min(shownCount(), kLeastRows);
    const int unit = showsCards() ? static_cast<CardDelegate*>(cardView->itemDelegate())->cardSize.height()
                                  : tableView->verticalHeader()->defaultSectionSize();
    const int head = showsCards() ? 0 : std::max(0, tableView->horizontalHeader()->sizeHint().height()) + 4;
    // In a scrolling page the rows take up to a whole screen of it, once the blocks above them
    // have scrolled away.
    const int screen = page ? page->viewport()->height() : 0;
    return {0, std::min(fullHeight(), std::max(head + std::max(1, rows) * unit + endRoom, screen))};
}

} // namespace pelvora
