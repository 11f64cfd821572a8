/*
 * Draws a button and an icon badge by hand, and adds a back button to a page's app bar.
 * ScanButton's setters store state and ask for a repaint or a new size, and paintEvent() derives
 * the colours and positions from that state. The spinner is a real child widget, so placeSpinner()
 * repeats the painter's arithmetic to put it in the icon's slot; a change to one calculation has
 * to be made in the other.
 */
#include "app/core/widgets/scan_widgets.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/spinner.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace pelvora {

namespace {

constexpr int kIconSize = 20;
constexpr int kIconGap = 8;

} // namespace

// ---- ScanButton ----

ScanButton::ScanButton(const QString& label, std::optional<QString> icon, QWidget* parent)
    : QAbstractButton(parent), iconValue(icon), accentValue(AppTheme::primaryTeal)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The fixed vertical policy makes the height in sizeHint() binding, which is why
    // setButtonHeight() only has to announce new geometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    spinner = new PelveraSpinner(18, 2.2, this);
    spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (busy || !onPressed)
            return;
        // The action may remove this button.
        auto action = onPressed;
        // Deleting the button destroys onPressed as well, so the local copy keeps the running
        // function alive, and no member is touched after the call.
        action();
    });
}

void ScanButton::setLabel(const QString& label)
{
    setText(label);
    updateGeometry();
    update();
}

void ScanButton::setIcon(std::optional<QString> icon)
{
    iconValue = icon;
    updateGeometry();
    update();
}

void ScanButton::setStyle(Style style)
{
    styleValue = style;
    update();
}

void ScanButton::setAccent(const QColor& color)
{
    accentValue = color;
    update();
}

void ScanButton::setBusy(bool value)
{
    busy = value;
    spinner->setVisible(value);
    setCursor(value ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // This also sets the spinner's colour, so a style or accent chosen while it was hidden is
    // picked up now.
    placeSpinner();
    update();
}

void ScanButton::setFullWidth(bool fullWidth)
{
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScanButton::setButtonHeight(int height)
{
    heightValue = height;
    updateGeometry();
}

QFont ScanButton::captionFont() const { return AppTheme::font(14.5, 700); }

QSize ScanButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    // The 36 is 18 on each side, the smallest start used when painting. A 100 wide label with an
    // icon asks for 164: content 128 starts at 18, the text at 46, and 104 remain for it after the
    // 14 kept at the end, so it is not elided.
    int width = metrics.horizontalAdvance(text()) + 36;
    if (iconValue || busy)
        width += kIconSize + kIconGap;
    return {width, heightValue};
}

// A layout may squeeze the button down to a square; the label is then elided.
QSize ScanButton::minimumSizeHint() const { return {heightValue, heightValue}; }

void ScanButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void ScanButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The enabled state decides the spinner's colour, and the layout direction its side.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        placeSpinner();
}

void ScanButton::focusInEvent(QFocusEvent* event)
{
    // The focus ring is for keyboard users only.
    keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ScanButton::placeSpinner()
{
    const QFontMetrics metrics(captionFont());
    const int content = metrics.horizontalAdvance(text()) + kIconSize + kIconGap;
    // With a label this matches the start in paintEvent(). A 200 wide button with a 100 wide label
    // has content 128, so the slot starts at 36, or at 200 - 36 - 20 = 144 when mirrored for
    // right-to-left.
    int start = qMax(18, (width() - content) / 2);
    if (text().isEmpty())
        start = (width() - kIconSize) / 2;
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - kIconSize : start;
    // Centres the spinner in the icon's slot, whatever its own size.
    spinner->move(x + (kIconSize - spinner->width()) / 2, (height() - spinner->height()) / 2);
    spinner->setColor(styleValue == Style::Filled && isEnabled() ? QColor(Qt::white) : accentValue);
}

void ScanButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor fill;
    QColor foreground;
    QColor border = Qt::transparent;
    switch (styleValue) {
    case Style::Filled:
        fill = enabled ? accentValue : AppTheme::line;
        foreground = enabled ? QColor(Qt::white) : AppTheme::mutedText;
        break;
    case Style::Outlined:
        fill = Qt::white;
        foreground = enabled ? accentValue : AppTheme::hint;
        border = enabled ? AppTheme::withAlpha(accentValue, 0.55) : AppTheme::line;
        break;
    case Style::Tonal:
        fill = enabled ? AppTheme::withAlpha(accentValue, 0.10) : AppTheme::softFill;
        foreground = enabled ? accentValue : AppTheme::hint;
        break;
    case Style::Text:
        fill = Qt::transparent;
        foreground = enabled ? accentValue : AppTheme::hint;
        break;
    }
    // Darkening a transparent fill would leave it invisible, so the Text style gets a faint accent
    // tint on hover instead. darker() keeps the alpha, so a tonal fill stays translucent.
    if (enabled && underMouse() && !busy)
        fill = styleValue == Style::Filled ? fill.darker(106) : (fill == Qt::transparent ? AppTheme::withAlpha(accentValue, 0.06) : fill.darker(103));
    // Half of the 1.3 wide border falls outside its path, so an inset of 0.75 keeps all of it
    // within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = qMin<qreal>(14, box.height() / 2);
    painter.setPen(border == Qt::transparent ? QPen(Qt::NoPen) : QPen(border, 1.3));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // keyboardFocus is not cleared when focus leaves, so it counts only together with hasFocus().
    if (hasFocus() && keyboardFocus && enabled) {
        painter.setPen(QPen(AppTheme::withAlpha(accentValue, 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }

    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    // While busy the slot is reserved even without an icon, since the spinner sits there.
    const bool withIcon = iconValue.has_value() || busy;
    const int textWidth = metrics.horizontalAdvance(text());
    const int content = textWidth + (withIcon ? kIconSize + (text().isEmpty() ? 0 : kIconGap) : 0);
    const int start = qMax(18, (width() - content) / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = start;
    if (withIcon) {
        const QRectF iconRect(rtl ? width() - x - kIconSize : x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        if (!busy && iconValue)
            icons().paint(painter, iconRect, *iconValue, foreground, layoutDirection());
        // x is counted from the leading edge in both directions; only the rectangles are mirrored.
        x += kIconSize + kIconGap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(foreground);
        const int available = width() - x - 14;
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, qMax(0, available));
        const QRect textRect(rtl ? width() - x - available : x, 0, available, height());
        // The side has already been chosen from the direction. Without AlignAbsolute Qt would swap
        // left and right again in a right-to-left layout.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    }
}

// ---- ScanIconBadge ----

ScanIconBadge::ScanIconBadge(QString icon, const QColor& color, int size, bool circle, QWidget* parent)
    : QWidget(parent), iconValue(icon), colorValue(color), circle(circle)
{
    // The badge is square, so the painting code takes its proportions from the width alone.
    setFixedSize(size, size);
}

void ScanIconBadge::setIcon(QString icon, const QColor& color)
{
    iconValue = icon;
    colorValue = color;
    update();
}

void ScanIconBadge::setCornerMark(std::optional<QString> value)
{
    mark = value;
    update();
}

void ScanIconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(colorValue, 0.13));
    if (circle)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, box.width() * 0.3, box.width() * 0.3);
    // A quarter off each side leaves the icon half the badge: 24 in a badge of 48.
    const qreal inset = box.width() * 0.25;
    icons().paint(painter, box.adjusted(inset, inset, -inset, -inset), iconValue, colorValue, layoutDirection(),
                  box.width() >= 56 ? 2.2 : 2.0);
    if (mark) {
        const qreal side = box.width() * 0.44;
        const QRectF markBox(box.right() - side, box.bottom() - side, side, side);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colorValue);
        painter.drawEllipse(markBox);
        icons().paint(painter, markBox.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2), *mark, Qt::white,
                      layoutDirection(), 2.6);
    }
}

// ---- FlowLayout ----

ScanButton* addScanBackButton(PageScaffold* page, const QString& tooltip, std::function<void()> onBack)
{
    auto* back = new ScanButton(QString(), "arrow-back"_icon, page->appBar());
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(tooltip);
    back->setStyle(ScanButton::Style::Text);
    back->setAccent(AppTheme::ink);
    back->setButtonHeight(44);
    // Overrides the width hint, which would be 64 for an icon without a label, and makes the
    // button a 44 by 44 square.
    back->setFixedWidth(44);
    back->setOnPressed(std::move(onBack));
    // Index 0 puts the button at the leading end of the row. If the app bar has no box layout, the
    // button is still its child but nothing positions it.
    if (auto* row = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        row->insertWidget(0, back);
    return back;
}

} // namespace pelvora
