/*
 * One routine, arrange(), both measures and places: heightForWidth() and lineCount() run it
 * without moving anything, setGeometry() runs it with `apply` set, so the height reported and the
 * rows shown come from the same arithmetic. The layout owns its items from addItem() until
 * takeAt() hands them out.
 */
#include "app/core/widgets/flow_layout.h"

#include <QWidget>

namespace pelvora {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing(horizontalSpacing), vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    // QList::takeAt() needs a valid index, while the destructor walks the layout until null comes
    // back.
    if (index < 0 || index >= items.size())
        return nullptr;
    return items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width ? hSpacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply, int* lines) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int count = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        count = qMax(count, 1);
        QSize hint = item->sizeHint();
        hint.setWidth(qMin(hint.width(), qMax(0, area.width())));
        if (item->hasHeightForWidth())
            hint.setHeight(item->heightForWidth(hint.width()));
        // `x` already includes the spacing after the previous item: with width 100, spacing 10 and
        // two items of 45, 55 + 45 = 100 still fits, while a second of 46 wraps. Testing x > 0
        // keeps a row's first item from leaving an empty row above it.
        if (x > 0 && x + hint.width() > area.width()) {
            x = 0;
            y += rowHeight + vSpacing;
            rowHeight = 0;
            ++count;
        }
        if (apply) {
            // QRect::right() is left + width - 1, hence the + 1: in an area 100 wide from 0, a
            // first item 30 wide starts at 99 + 1 - 0 - 30 = 70.
            const int left = rtl ? area.right() + 1 - x - hint.width() : area.left() + x;
            item->setGeometry(QRect(QPoint(left, area.top() + y), hint));
        }
        x += hint.width() + hSpacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    if (lines)
        *lines = count;
    const QMargins margins = contentsMargins();
    return y + rowHeight + margins.top() + margins.bottom();
}

int FlowLayout::lineCount(int width) const
{
    int lines = 0;
    arrange(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

} // namespace pelvora
