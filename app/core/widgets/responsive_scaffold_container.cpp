/*
 * Lays out one child widget in a centred column and paints the page behind it. The static
 * layoutFor() turns a size, a maximum width and a padding into rectangles; place() applies them on
 * a resize or a padding change, and heightForWidth() reuses them so that the height asked for
 * matches the width the child will get. No QLayout is involved, so size hints, the
 * height-for-width flag and the child's layout requests are handled by hand.
 */
#include "app/core/widgets/responsive_scaffold_container.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/box_shadow.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace pelvora {

namespace {

void followHeightForWidth(QWidget* container)
{
    // A scroll area asks the size policy, not hasHeightForWidth(), whether the height follows the
    // width: without the flag it gives content that wraps (a row of fields that breaks into lines)
    // only the height of one line and squashes it.
    QSizePolicy policy = container->sizePolicy();
    // Setting a policy triggers another geometry update, so nothing is set while the flag already
    // agrees.
    if (policy.hasHeightForWidth() == container->hasHeightForWidth())
        return;
    policy.setHeightForWidth(container->hasHeightForWidth());
    container->setSizePolicy(policy);
}

} // namespace

ResponsiveScaffoldContainer::ResponsiveScaffoldContainer(QWidget* child, qreal maxWidth, QMargins padding,
                                                         bool decoratedBackground, QWidget* parent)
    : QWidget(parent), childWidget(child), maxWidthValue(maxWidth), paddingValue(padding), decorated(decoratedBackground)
{
    if (childWidget)
        childWidget->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Has to follow the line above, which installs a fresh policy with the height-for-width flag
    // off. childWidget is already set by now, so the child can be asked.
    followHeightForWidth(this);
    ShadowCaster::markExplicitHost(this);
}


int ResponsiveScaffoldContainer::sidePaddingFor(int availableWidth)
{
    return AppTheme::horizontalPaddingForWidth(availableWidth);
}

ResponsiveScaffoldContainer::Geometry ResponsiveScaffoldContainer::layoutFor(QSize available, qreal maxWidth,
                                                                             QMargins padding)
{
    Geometry result;
    const bool unbounded = available.width() < 0;
    // With no width given, the column's limit stands in for it. An infinite limit cannot be
    // converted to int, so it yields 0.
    const int width = unbounded ? (std::isinf(maxWidth) ? 0 : int(maxWidth)) : available.width();
    // The side padding follows the full width, before it is cut down to the column.
    result.side = sidePaddingFor(width);
    result.padding = QMargins(qMax(result.side, padding.left()), padding.top(), qMax(result.side, padding.right()),
                              padding.bottom());
    // Width 1000 with a limit of 720 gives a box at x = 140, 720 wide; width 500 with the same
    // limit gives x = 0 and the full 500.
    const int boxWidth = std::isinf(maxWidth) ? width : qMin(width, int(std::floor(maxWidth)));
    result.box = QRect((width - boxWidth) / 2, 0, boxWidth, qMax(0, available.height()));
    result.child = result.box.marginsRemoved(result.padding);
    // Padding wider than the box leaves a negative width, which is raised to 0 with the left edge
    // kept.
    if (result.child.width() < 0)
        result.child.setWidth(0);
    if (result.child.height() < 0)
        result.child.setHeight(0);
    return result;
}

void ResponsiveScaffoldContainer::setPadding(QMargins padding)
{
    paddingValue = padding;
    place();
    updateGeometry();
}

void ResponsiveScaffoldContainer::setPaddingInsideScrollArea(bool inside)
{
    paddingInsideScroll = inside;
    place();
}

void ResponsiveScaffoldContainer::place()
{
    if (!childWidget)
        return;
    const Geometry geometry = currentGeometry();
    auto* scroll = qobject_cast<QScrollArea*>(childWidget);
    // A scroll area that has no content widget yet has nothing to carry the margins, so it is
    // placed like any other child.
    if (paddingInsideScroll && scroll && scroll->widget()) {
        scroll->setGeometry(geometry.box);
        scroll->widget()->setContentsMargins(geometry.padding);
    } else {
        childWidget->setGeometry(geometry.child);
    }
}

QSize ResponsiveScaffoldContainer::sizeHint() const
{
    const QSize inner = childWidget ? childWidget->sizeHint() : QSize(0, 0);
    const int side = sidePaddingFor(inner.width());
    return {inner.width() + qMax(side, paddingValue.left()) + qMax(side, paddingValue.right()),
            inner.height() + paddingValue.top() + paddingValue.bottom()};
}

QSize ResponsiveScaffoldContainer::minimumSizeHint() const
{
    // A plain widget without a layout reports -1 by -1 here; raising that to 0 keeps it out of the
    // sums below. A child at least 200 wide, with no padding set, makes the minimum 232.
    const QSize inner = childWidget ? childWidget->minimumSizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return {inner.width() + qMax(16, paddingValue.left()) + qMax(16, paddingValue.right()),
            inner.height() + paddingValue.top() + paddingValue.bottom()};
}

bool ResponsiveScaffoldContainer::hasHeightForWidth() const { return childWidget && childWidget->hasHeightForWidth(); }

int ResponsiveScaffoldContainer::heightForWidth(int width) const
{
    if (!childWidget)
        return paddingValue.top() + paddingValue.bottom();
    const Geometry geometry = layoutFor(QSize(width, 0), maxWidthValue, paddingValue);
    return childWidget->heightForWidth(geometry.child.width()) + paddingValue.top() + paddingValue.bottom();
}

void ResponsiveScaffoldContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ResponsiveScaffoldContainer::event(QEvent* event)
{
    // The child's updateGeometry() arrives here as a LayoutRequest. Its height-for-width answer
    // may have changed too, so the flag is refreshed before the parent is told to ask again.
    if (event->type() == QEvent::LayoutRequest) {
        followHeightForWidth(this);
        updateGeometry();
    }
    return QWidget::event(event);
}

void ResponsiveScaffoldContainer::paintDecoratedBackground(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor(0xF8, 0xFA, 0xFC));
    gradient.setColorAt(0.5, QColor(0xF2, 0xFB, 0xF9));
    gradient.setColorAt(1, QColor(0xF4, 0xFF, 0xFC));
    painter.fillRect(rect, AppTheme::pageBackground);
    painter.fillRect(rect, gradient);
    painter.setPen(Qt::NoPen);
    // Positions are physical: the same in both text directions.
    painter.setBrush(AppTheme::withAlpha(AppTheme::primaryTeal, 0.05));
    // right() is the last pixel column, so + 1 gives the true edge. In a 1000 by 800 rect at the
    // origin this circle spans x 840 to 1060 and y -80 to 140; nothing here clips it to the rect.
    painter.drawEllipse(QRectF(rect.right() + 1 + 60 - 220, rect.top() - 80, 220, 220));
    painter.setBrush(AppTheme::withAlpha(AppTheme::ink, 0.035));
    painter.drawRoundedRect(QRectF(rect.left() - 48, rect.top() + 32, 150, 150), 42, 42);
    painter.setBrush(AppTheme::withAlpha(AppTheme::amber, 0.05));
    painter.drawRoundedRect(QRectF(rect.left() - 30, rect.top() + 120, 120, 120), 36, 36);
    painter.setBrush(AppTheme::withAlpha(AppTheme::primaryTeal, 0.04));
    painter.drawEllipse(QRectF(rect.left() - 40, rect.bottom() + 1 + 100 - 240, 240, 240));
    painter.restore();
}

void ResponsiveScaffoldContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (decorated)
        paintDecoratedBackground(painter, rect());
    ShadowCaster::paintHostedShadows(this, painter);
}

} // namespace pelvora
