#include "app/core/widgets/pelvera_card.h"

#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/rounded_surface.h"
#include "app/core/widgets/tap_target.h"
#include "app/core/widgets/window_width_watch.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// How `layout` (or a layout inside it) holds `widget`, or null.
QLayoutItem* itemOf(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return item;
        if (QLayoutItem* inner = itemOf(item->layout(), widget))
            return inner;
    }
    return nullptr;
}

// The card's column. Its parent's layout asks the card's height for the width it offers, but a card
// placed there with a horizontal alignment (a notice centred on a page) is then given only its
// preferred width, and one no wider than its maximum: the height is for the width the card will
// have, so that a word-wrapped text in it gets all the lines it needs there.
class CardLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(widthGiven(width)); }
    int minimumHeightForWidth(int width) const override { return QVBoxLayout::minimumHeightForWidth(widthGiven(width)); }

private:
    int widthGiven(int offered) const
    {
        const QWidget* card = parentWidget();
        if (!card)
            return offered;
        int width = qMin(offered, card->maximumWidth());
        const QWidget* holder = card->parentWidget();
        if (const QLayoutItem* item = itemOf(holder ? holder->layout() : nullptr, card); item && (item->alignment() & Qt::AlignHorizontal_Mask)) {
            // The card's preferred width as its parent's layout takes it; asked of this layout, not of
            // the card, whose size hint asks this height again.
            const int preferred = qMax(QVBoxLayout::sizeHint().width(), QVBoxLayout::minimumSize().width());
            width = qMin(width, qBound(card->minimumWidth(), preferred, card->maximumWidth()));
        }
        return width;
    }
};

} // namespace

ShadowSet shadowFor(PelveraShadowLevel level)
{
    switch (level) {
    case PelveraShadowLevel::none:
        return {};
    case PelveraShadowLevel::soft:
        return AppTheme::softShadow();
    case PelveraShadowLevel::medium:
        return AppTheme::mediumShadow();
    case PelveraShadowLevel::premium:
        return AppTheme::premiumShadow();
    }
    return {};
}

PelveraCard::PelveraCard(QWidget* parent) : QWidget(parent)
{
    layoutValue = new CardLayout(this);
    layoutValue->setSpacing(0);
    // Cards carry the shadows of what they hold (buttons, and nested cards, which have none).
    ShadowCaster::markExplicitHost(this);
    shadowCaster = new ShadowCaster(this);
    widthWatch = new WindowWidthWatch(this, [this] { restyle(); });
    tapTarget = new TapTarget(this);
    restyle();
}

PelveraCard::PelveraCard(QWidget* child, QWidget* parent) : PelveraCard(parent) { setChild(child); }

void PelveraCard::setChild(QWidget* child)
{
    if (childWidget && childWidget != child)
        childWidget->deleteLater();
    childWidget = child;
    if (child)
        layoutValue->addWidget(child);
    restyleNestedCards();
}

void PelveraCard::setPadding(std::optional<QMargins> padding)
{
    paddingValue = padding;
    restyle();
}

void PelveraCard::setColor(std::optional<QColor> color)
{
    colorValue = color;
    restyle();
}

void PelveraCard::setGradient(std::optional<QLinearGradient> gradient)
{
    gradientValue = std::move(gradient);
    if (gradientValue)
        gradientValue->setCoordinateMode(QGradient::ObjectMode);
    restyle();
}

void PelveraCard::setShadowLevel(PelveraShadowLevel value)
{
    level = value;
    restyle();
}

void PelveraCard::setBorderColor(std::optional<QColor> color)
{
    borderColorValue = color;
    restyle();
}

void PelveraCard::setBorderWidth(std::optional<qreal> width)
{
    borderWidthValue = width;
    restyle();
}

void PelveraCard::setCardWidth(std::optional<qreal> width)
{
    widthValue = width;
    if (width) {
        setFixedWidth(qRound(*width));
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void PelveraCard::setOnTap(std::function<void()> action) { tapTarget->setAction(std::move(action)); }

bool PelveraCard::hasOnTap() const { return tapTarget->hasAction(); }

void PelveraCard::setBorderRadius(std::optional<qreal> radius)
{
    radiusValue = radius;
    restyle();
}

bool PelveraCard::isNested() const
{
    for (const QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (qobject_cast<const PelveraCard*>(ancestor))
            return true;
    return false;
}

PelveraCard::Look PelveraCard::look() const
{
    Look result;
    const bool nested = isNested();
    const bool phone = AppTheme::isPhone(this);
    result.radius = radiusValue.value_or(nested ? 18 : (phone ? 22 : 28));
    result.gradientFill = gradientValue.has_value();
    if (!result.gradientFill)
        result.fill = colorValue.value_or(nested ? AppTheme::softFill : QColor(Qt::white));
    result.lineWidth = borderWidthValue.value_or(0.8);
    if (borderColorValue)
        result.lineColor = *borderColorValue;
    else if (result.gradientFill)
        result.lineColor = AppTheme::withAlpha(AppTheme::pageBackground, 0.55);
    else
        result.lineColor = AppTheme::withAlpha(AppTheme::line, nested ? 0.45 : 0.9);
    if (!nested)
        result.shadow = shadowFor(level);
    const int side = phone ? (nested ? 12 : 16) : (nested ? 16 : 24);
    result.padding = paddingValue.value_or(QMargins(side, side, side, side));
    return result;
}

void PelveraCard::restyle()
{
    const Look current = look();
    layoutValue->setContentsMargins(current.padding);
    shadowCaster->setShadows(current.shadow, current.radius);
    update();
}

void PelveraCard::restyleNestedCards()
{
    restyle();
    for (auto* inner : findChildren<PelveraCard*>())
        inner->restyle();
}

bool PelveraCard::event(QEvent* event)
{
    // Nesting is known only once the card sits in its final parent chain.
    if (layoutValue) {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            restyleNestedCards();
        if (event->type() == QEvent::ChildPolished)
            for (auto* inner : findChildren<PelveraCard*>())
                inner->restyle();
    }
    return QWidget::event(event);
}

void PelveraCard::paintEvent(QPaintEvent*)
{
    const Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = roundedSurfacePath(rect(), current.radius, current.lineWidth);
    if (current.gradientFill && gradientValue)
        painter.fillPath(path, QBrush(*gradientValue));
    else
        painter.fillPath(path, current.fill);
    ShadowCaster::paintHostedShadows(this, painter);
    if (tapTarget->hasAction() && (tapTarget->isPressed() || tapTarget->isHovered()))
        painter.fillPath(path, AppTheme::withAlpha(AppTheme::ink, tapTarget->isPressed() ? 0.06 : 0.03));
    strokeSurfaceOutline(painter, path, current.lineColor, current.lineWidth);
    if (tapTarget->showsFocusRing())
        paintFocusRing(painter, rect(), current.radius);
}

} // namespace pelvora
