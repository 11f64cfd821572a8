/*
 * Draws a push button by hand and keeps its geometry, cursor, shadow and busy spinner in step with
 * a handful of stored options. Setters store a value and call restyle(), which derives a Look from
 * those options and pushes it to the widget and its helpers. Painting and the size hints derive
 * the Look afresh, so nothing cached can go stale. A click, from mouse or keyboard, arrives
 * through the clicked signal at trigger(), which runs the stored action. Having an action is what
 * makes the button enabled.
 */
#include "app/core/widgets/pelvera_button.h"

#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/rounded_surface.h"
#include "app/core/widgets/spinner.h"
#include "app/core/widgets/window_width_watch.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace pelvora {

namespace {
// Used by both sizeHint() and paintEvent(); the two must agree or the caption would be elided at
// its natural size.
constexpr int kIconSize = 22;
constexpr int iconGap = 8;
} // namespace

PelveraButton::PelveraButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    spinnerWidget = new PelveraSpinner(24, 2.5, this);
    spinnerWidget->hide();
    // Default padding and font size depend on whether the window counts as a phone, so a change of
    // window width has to restyle the button.
    widthWatch = new WindowWidthWatch(this, [this] { restyle(); });
    shadowCaster = new ShadowCaster(this);
    connect(this, &QAbstractButton::clicked, this, &PelveraButton::trigger);
    restyle();
}

void PelveraButton::trigger()
{
    // A loading button stays enabled as long as it has an action, so clicks still arrive and are
    // dropped here.
    if (loading || !onPressed)
        return;
    // The action may close the page that owns this button.
    auto action = onPressed;
    // Running the local copy keeps the callable alive even if the call destroys the button or
    // replaces its action. Touch no member after this line.
    action();
}

void PelveraButton::setLabel(const QString& label)
{
    setText(label);
    restyle();
}

// An empty function disables the button and gives it the muted look.
void PelveraButton::setOnPressed(std::function<void()> action)
{
    onPressed = std::move(action);
    restyle();
}

void PelveraButton::setButtonIcon(std::optional<QString> icon)
{
    iconValue = icon;
    restyle();
}

void PelveraButton::setColor(std::optional<QColor> color)
{
    colorValue = color;
    restyle();
}

void PelveraButton::setGradient(std::optional<QLinearGradient> gradient)
{
    gradientValue = std::move(gradient);
    // Object mode reads the gradient's coordinates as fractions of the painted shape, so 0 to 1
    // spans the button at any size.
    if (gradientValue)
        gradientValue->setCoordinateMode(QGradient::ObjectMode);
    restyle();
}

void PelveraButton::setLoading(bool value)
{
    loading = value;
    restyle();
}

void PelveraButton::setOutlined(bool value)
{
    outlined = value;
    restyle();
}

void PelveraButton::setDestructive(bool value)
{
    destructive = value;
    restyle();
}

// Infinity lets the button expand with its layout, a finite number fixes the width, and no value
// returns it to its natural width.
void PelveraButton::setButtonWidth(std::optional<qreal> width)
{
    widthValue = width;
    restyle();
}

void PelveraButton::setButtonHeight(qreal height)
{
    heightValue = height;
    restyle();
}

void PelveraButton::setPadding(std::optional<QMargins> padding)
{
    paddingValue = padding;
    restyle();
}

void PelveraButton::setFontSize(std::optional<qreal> size)
{
    fontSizeValue = size;
    restyle();
}

void PelveraButton::setIconAfterLabel(bool after)
{
    iconAfter = after;
    restyle();
}

// Being disabled outranks destructive, which outranks a custom colour or the outlined default. A
// destructive button without an action is therefore painted in the line colour, not the danger
// colour.
PelveraButton::Look PelveraButton::look() const
{
    Look result;
    const bool enabled = static_cast<bool>(onPressed);
    const bool phone = AppTheme::isPhone(this);
    if (!enabled)
        result.fill = AppTheme::line;
    else if (destructive)
        result.fill = AppTheme::danger;
    else
        result.fill = colorValue.value_or(outlined ? QColor(Qt::white) : AppTheme::primaryTeal);
    // While the button is enabled, a gradient replaces the flat fill chosen above, even the
    // destructive one.
    result.gradientFill = enabled && gradientValue.has_value();

    if (!enabled)
        result.foreground = AppTheme::mutedText;
    else if (outlined && !destructive)
        result.foreground = AppTheme::primaryTeal;
    else
        result.foreground = Qt::white;

    if (outlined) {
        result.lineWidth = 1.5;
        result.lineColor = enabled && !destructive ? AppTheme::primaryTeal : QColor(Qt::transparent);
    } else {
        result.lineColor = Qt::transparent;
    }
    if (enabled && !outlined)
        result.shadow = AppTheme::softShadow();
    const int side = phone ? 18 : 24;
    result.padding = paddingValue.value_or(QMargins(side, 0, side, 0));
    result.fontSize = fontSizeValue.value_or(phone ? 15 : 16);
    return result;
}

QFont PelveraButton::captionFont(const Look& look) const { return AppTheme::font(look.fontSize, 900); }

void PelveraButton::restyle()
{
    const Look current = look();
    // Enabled state is derived from the action, so a value set by other means lasts only until the
    // next restyle.
    QAbstractButton::setEnabled(static_cast<bool>(onPressed));
    setCursor(onPressed && !loading ? Qt::PointingHandCursor : Qt::ArrowCursor);

    shadowCaster->setShadows(current.shadow, current.radius);

    // Infinity is tested first because it must never reach qRound(), which cannot turn it into an
    // int.
    if (widthValue && std::isinf(*widthValue)) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else if (widthValue) {
        setFixedWidth(qRound(*widthValue));
    } else {
        // Lifts the limits that an earlier fixed width may have left behind.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    setFixedHeight(qRound(heightValue));

    spinnerWidget->setColor(current.foreground);
    spinnerWidget->setVisible(loading);
    spinnerWidget->move((width() - spinnerWidget->width()) / 2, (height() - spinnerWidget->height()) / 2);
    updateGeometry();
    update();
}

// With 24 pixels of padding on both sides, an icon and a caption 80.3 wide, the content is 81 + 1
// + 22 + 8 = 112 and the hint is 160 wide.
QSize PelveraButton::sizeHint() const
{
    const Look current = look();
    const QFontMetricsF metrics(captionFont(current));
    // Rounded up, with a pixel to spare, so the caption is never elided at its own size.
    int content = int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
    if (iconValue)
        content += kIconSize + (text().isEmpty() ? 0 : iconGap);
    int width = current.padding.left() + current.padding.right() + content;
    if (widthValue && !std::isinf(*widthValue))
        width = qRound(*widthValue);
    return {width, qRound(heightValue)};
}

QSize PelveraButton::minimumSizeHint() const
{
    const Look current = look();
    return {current.padding.left() + current.padding.right() + (iconValue ? kIconSize : 24), qRound(heightValue)};
}

void PelveraButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    spinnerWidget->move((width() - spinnerWidget->width()) / 2, (height() - spinnerWidget->height()) / 2);
}

void PelveraButton::focusInEvent(QFocusEvent* event)
{
    // Focus gained by a mouse click leaves this false, so the focus ring appears only for keyboard
    // users.
    keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                    event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PelveraButton::keyPressEvent(QKeyEvent* event)
{
    // Enter presses a focused button as Space does, on a page as in a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries the keypad modifier, which is masked out so that both
    // Enter keys count as unmodified.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // Repeats of a held key are swallowed without clicking, so one long press runs the action
        // once.
        if (!event->isAutoRepeat() && isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PelveraButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Direction changes which side the icon is on but not the size, so a repaint is enough.
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
}

void PelveraButton::paintEvent(QPaintEvent*)
{
    const Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPainterPath path = roundedSurfacePath(rect(), current.radius, current.lineWidth);
    if (current.gradientFill && gradientValue)
        painter.fillPath(path, QBrush(*gradientValue));
    else
        painter.fillPath(path, current.fill);

    // Press and hover feedback over the fill.
    if (isEnabled() && !loading) {
        QColor overlay = current.foreground;
        if (isDown())
            overlay.setAlphaF(0.14f);
        else if (underMouse() || (hasFocus() && keyboardFocus))
            overlay.setAlphaF(0.07f);
        else
            overlay.setAlphaF(0);
        if (overlay.alpha() > 0)
            painter.fillPath(path, overlay);
    }
    strokeSurfaceOutline(painter, path, current.lineColor, current.lineWidth);
    if (hasFocus() && keyboardFocus && isEnabled())
        paintFocusRing(painter, rect(), current.radius);
    // The spinner, a child widget, stands in for the icon and caption while loading.
    if (loading)
        return;

    const QRect content = rect().marginsRemoved(current.padding);
    const QFont font = captionFont(current);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const int iconSpace = iconValue ? kIconSize + (text().isEmpty() ? 0 : iconGap) : 0;
    // The extra pixel is slack against rounding, and the lower bound of 0 covers a button narrower
    // than its padding and icon.
    const QString caption = metrics.elidedText(text(), Qt::ElideRight, qMax(0, content.width() - iconSpace + 1));
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(caption)));
    const int total = textWidth + iconSpace;
    // Centres icon and caption as one group: content starting at 24 and 200 wide, with a total of
    // 112, gives x = 68.
    int x = content.left() + (content.width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In reading order: icon then caption, or caption then icon.
    const bool iconOnLeft = iconValue && (rtl ? iconAfter : !iconAfter);
    QRect iconRect;
    QRect textRect;
    // In a right-to-left layout an icon that comes before the caption takes the else branch and
    // lands on the right.
    if (iconOnLeft) {
        iconRect = QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize);
        textRect = QRect(x + iconSpace, content.top(), textWidth, content.height());
    } else {
        textRect = QRect(x, content.top(), textWidth, content.height());
        iconRect = QRect(x + textWidth + (text().isEmpty() ? 0 : iconGap), (height() - kIconSize) / 2, kIconSize, kIconSize);
    }
    if (iconValue)
        icons().paint(painter, iconRect, *iconValue, current.foreground, layoutDirection());
    painter.setPen(current.foreground);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace pelvora
