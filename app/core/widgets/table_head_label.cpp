#include "app/core/widgets/table_head_label.h"

#include <algorithm>

namespace pelvora {

TableHeadLabel::TableHeadLabel(const QString& text, int floor, QWidget* parent) : QLabel(text, parent), floorWidth(floor)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize TableHeadLabel::minimumSizeHint() const
{
    // A label without word wrap may be squeezed below its text by a scroll area that fits its
    // widget to the view; the heading keeps its whole text instead.
    const QSize natural = sizeHint();
    return {std::max(floorWidth, natural.width()), natural.height()};
}

} // namespace pelvora
