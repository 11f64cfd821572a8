#include "app/core/widgets/split_row.h"

#include "app/core/widgets/window_width_watch.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace pelvora {

SplitRow::SplitRow(QList<QWidget*> partList, Options options, QWidget* parent)
    : QWidget(parent), parts(std::move(partList)), options(options), measured(options.measured)
{
    row = new QBoxLayout(QBoxLayout::TopToBottom, this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(options.spacing);
    for (qsizetype i = 0; i < parts.size(); ++i)
        row->addWidget(parts[i], i < options.shares.size() ? options.shares[i] : 1);
    if (options.basis == Basis::Window)
        new WindowWidthWatch(this, [this] { arrange(); });
}

SplitRow::SplitRow(QWidget* first, QWidget* second, Options options, QWidget* parent)
    : SplitRow(QList<QWidget*>{first, second}, std::move(options), parent)
{
}

void SplitRow::arrange()
{
    int width = this->width();
    if (options.basis == Basis::Window)
        width = window()->width();
    else if (measured)
        width = measured->width();
    const bool side = width >= options.minWidthBeside;
    if (arranged && side == sideBySide)
        return;
    arranged = true;
    sideBySide = side;
    row->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side the parts keep their own height at the top; stacked, each takes the whole width.
    for (QWidget* part : parts) {
        const bool keepsWidth = options.stackAtLeadingEdge && !(part->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag);
        row->setAlignment(part, side ? Qt::AlignTop : keepsWidth ? Qt::AlignLeading : Qt::Alignment());
    }
    // The row's height for its width changed with the turn: the layout around it must ask again.
    updateGeometry();
    emit arrangementChanged(side);
}

void SplitRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SplitRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrange();
}

WidthSwitch::WidthSwitch(QWidget* owner, int minWidth, std::function<void(bool)> onChange)
    : QObject(owner), minWidth(minWidth), onChange(std::move(onChange))
{
    owner->installEventFilter(this);
    // Placed at once, so nothing stands outside a layout before the first resize.
    state = owner->width() >= minWidth ? 1 : 0;
    this->onChange(state == 1);
}

bool WidthSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        const int wide = static_cast<QWidget*>(watched)->width() >= minWidth ? 1 : 0;
        if (wide != state) {
            state = wide;
            onChange(wide == 1);
        }
    }
    return false;
}

} // namespace pelvora
