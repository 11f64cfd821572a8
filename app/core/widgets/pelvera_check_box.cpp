/*
 * Draws a check box and its caption by hand in place of the platform style, while QCheckBox keeps
 * the checked state and the toggling. The size hints, the hit area and the painting share boxSize
 * and spacing, so a change to the painted geometry must be matched in sizeHint. How focus arrived
 * is stored on focus-in and read when painting.
 */
#include "app/core/widgets/pelvera_check_box.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"

#include <QFocusEvent>
#include <QPainter>

namespace pelvora {

namespace {
const QColor boxLine(0xCB, 0xD5, 0xE1);
} // namespace

PelveraCheckBox::PelveraCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize PelveraCheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 2 covers the pixel before the box and one spare after the text: a caption 100 wide asks
    // for 20 + 10 + 100 + 2 = 132, and painting leaves it 132 - 31 = 101.
    return {boxSize + spacing + metrics.horizontalAdvance(text()) + 2, qMax(boxSize + 4, metrics.height() + 4)};
}

QSize PelveraCheckBox::minimumSizeHint() const { return {boxSize + 4, sizeHint().height()}; }

bool PelveraCheckBox::hitButton(const QPoint& position) const { return rect().contains(position); }

void PelveraCheckBox::focusInEvent(QFocusEvent* event)
{
    // A mouse click also gives focus, but leaves this false, so the teal border marks focus that
    // came by key.
    keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                    event->reason() == Qt::ShortcutFocusReason;
    QCheckBox::focusInEvent(event);
}

void PelveraCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool checked = isChecked();
    const QRectF box(rtl ? width() - boxSize - 1 : 1, (height() - boxSize) / 2.0, boxSize, boxSize);

    QColor fill = checked ? AppTheme::primaryTeal : QColor(Qt::white);
    QColor border = checked ? AppTheme::primaryTeal : boxLine;
    if (hasFocus() && keyboardFocus)
        border = AppTheme::primaryTeal;
    // Comes after the checked and focus colours so that the disabled ones replace both.
    if (!isEnabled()) {
        fill = checked ? AppTheme::line : AppTheme::softFill;
        border = AppTheme::line;
    }
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    if (checked)
        icons().paint(painter, box.adjusted(3, 3, -3, -3), "check"_icon, isEnabled() ? Qt::white : AppTheme::mutedText,
                      layoutDirection(), 2.6);

    const int textStart = boxSize + spacing + 1;
    const QRect textRect = rtl ? QRect(0, 0, width() - textStart, height()) : QRect(textStart, 0, width() - textStart, height());
    painter.setPen(isEnabled() ? AppTheme::ink : AppTheme::mutedText);
    painter.setFont(font());
    // AlignAbsolute stops Qt from mirroring the side already chosen for right-to-left.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace pelvora
