/*
 * Draws the scan screens' icons as vector paths and builds the widgets that use them: a button, an
 * icon badge, a wrapping layout and a helper that puts a back button into a page's app bar. Icons
 * pass through drawingFor(), which builds a fresh drawing for each call, and then line_icon, which
 * renders it. Widget setters store a value and request a repaint, adding updateGeometry() where
 * the size hint is meant to follow. The button's busy spinner is a child widget, so it has to be
 * positioned by arithmetic that agrees with the painting code.
 */
#include "app/cards/scan/scan_widgets.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/line_icon.h"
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

using Drawing = LineIconDrawing;

void circle(QPainterPath& path, qreal cx, qreal cy, qreal r) { path.addEllipse(QPointF(cx, cy), r, r); }

void rounded(QPainterPath& path, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
}

// moveTo() opens a new subpath, so the segment is never joined to whatever was drawn before it.
// The path's current point is left at (x2, y2).
void line(QPainterPath& path, qreal x1, qreal y1, qreal x2, qreal y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

void cloud(QPainterPath& s)
{
    s.moveTo(7, 18);
    s.cubicTo(4.2, 18, 2.5, 16, 2.5, 13.8);
    s.cubicTo(2.5, 11.6, 4.2, 10, 6.3, 9.8);
    s.cubicTo(7, 7, 9.4, 5, 12.3, 5);
    s.cubicTo(15.6, 5, 18.1, 7.4, 18.5, 10.4);
    s.cubicTo(20.3, 10.7, 21.5, 12.2, 21.5, 14.1);
    s.cubicTo(21.5, 16.3, 19.8, 18, 17.6, 18);
    s.closeSubpath();
}

// Draws two arcs with an arrow head where each one ends. Qt measures arc angles counter-clockwise
// from three o'clock, so 30 + 150 = 180 ends at the left point (cx - r, cy), and 210 + 150 = 360
// ends at the right point. The head offsets are fixed and do not scale with r, so heads have the
// same size at radius 2.6 as at radius 7.
void arrowsAround(QPainterPath& s, qreal cx, qreal cy, qreal r)
{
    s.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 30);
    s.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 30, 150);
    line(s, cx - r, cy, cx - r - 2.2, cy - 2.4);
    line(s, cx - r, cy, cx - r + 2.4, cy - 2.0);
    s.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 210);
    s.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 210, 150);
    line(s, cx + r, cy, cx + r + 2.2, cy + 2.4);
    line(s, cx + r, cy, cx + r - 2.4, cy + 2.0);
}

// Builds the shapes for one icon on a small grid centred near (12, 12), with y growing downwards.
// Outlines go into the stroked path; solid details such as dots go into the filled path, because a
// stroked circle would show as a ring. The switch has no default, so a value without a case would
// return an empty drawing.
Drawing drawingFor(ScanIcon icon)
{
    Drawing d;
    QPainterPath& s = d.stroked;
    QPainterPath& f = d.filled;
    switch (icon) {
    case ScanIcon::Camera:
        s.moveTo(4, 8);
        s.lineTo(7.5, 8);
        s.lineTo(9, 5.5);
        s.lineTo(15, 5.5);
        s.lineTo(16.5, 8);
        s.lineTo(20, 8);
        s.quadTo(21, 8, 21, 9);
        s.lineTo(21, 18);
        s.quadTo(21, 19, 20, 19);
        s.lineTo(4, 19);
        s.quadTo(3, 19, 3, 18);
        s.lineTo(3, 9);
        s.quadTo(3, 8, 4, 8);
        circle(s, 12, 13.2, 3.4);
        break;
    case ScanIcon::FlashOn:
    case ScanIcon::Bolt:
        s.moveTo(13.5, 2.8);
        s.lineTo(6, 13.2);
        s.lineTo(11.5, 13.2);
        s.lineTo(10.5, 21.2);
        s.lineTo(18, 10.8);
        s.lineTo(12.5, 10.8);
        s.closeSubpath();
        break;
    // This is the bolt outline with two gaps where the slash from (4, 4) to (20, 20) crosses it,
    // near (9, 9) and (15, 15). If the bolt is moved, the gaps have to be worked out again.
    case ScanIcon::FlashOff:
        s.moveTo(13.5, 2.8);
        s.lineTo(10.2, 7.4);
        s.moveTo(8.2, 10.2);
        s.lineTo(6, 13.2);
        s.lineTo(11.5, 13.2);
        s.lineTo(10.5, 21.2);
        s.lineTo(14.6, 15.5);
        s.moveTo(16.3, 13.2);
        s.lineTo(18, 10.8);
        s.lineTo(12.5, 10.8);
        s.lineTo(13.5, 2.8);
        line(s, 4, 4, 20, 20);
        break;
    case ScanIcon::ErrorOutline:
    case ScanIcon::Exclamation:
        circle(s, 12, 12, 9);
        line(s, 12, 7.2, 12, 13);
        circle(f, 12, 16.4, 1.25);
        break;
    case ScanIcon::Close:
    case ScanIcon::Cross:
        line(s, 6.5, 6.5, 17.5, 17.5);
        line(s, 17.5, 6.5, 6.5, 17.5);
        break;
    case ScanIcon::Search:
        circle(s, 10.5, 10.5, 6);
        line(s, 15, 15, 20, 20);
        break;
    case ScanIcon::Keyboard:
        rounded(s, 2.5, 6, 19, 12, 2);
        // Keys are 1.6 wide on a pitch of 3, so the columns start at x = 5, 8, 11, 14 and 17 and
        // the rows at y = 8.5 and 11.5. The lower row ends at 13.1, above the bar at 15.2.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 5; ++column)
                rounded(f, 5 + column * 3, 8.5 + row * 3, 1.6, 1.6, 0.4);
        line(s, 8, 15.2, 16, 15.2);
        break;
    case ScanIcon::ArrowUp:
        line(s, 6, 15, 12, 9);
        line(s, 12, 9, 18, 15);
        break;
    case ScanIcon::Tune:
        line(s, 4, 7, 11, 7);
        line(s, 15, 7, 20, 7);
        line(s, 4, 17, 8, 17);
        line(s, 12, 17, 20, 17);
        line(s, 13, 4.5, 13, 9.5);
        line(s, 10, 14.5, 10, 19.5);
        break;
    case ScanIcon::Paste:
        rounded(s, 5, 5, 14, 16, 2);
        rounded(s, 9, 3, 6, 4, 1.2);
        line(s, 8.5, 12, 15.5, 12);
        line(s, 8.5, 16, 13.5, 16);
        break;
    case ScanIcon::DocumentScanner:
        // Each moveTo() starts a separate corner bracket; replacing one with lineTo() would join
        // the corners into a frame.
        s.moveTo(3, 7);
        s.lineTo(3, 3);
        s.lineTo(7, 3);
        s.moveTo(17, 3);
        s.lineTo(21, 3);
        s.lineTo(21, 7);
        s.moveTo(21, 17);
        s.lineTo(21, 21);
        s.lineTo(17, 21);
        s.moveTo(7, 21);
        s.lineTo(3, 21);
        s.lineTo(3, 17);
        rounded(s, 7, 6.5, 10, 11, 1.2);
        line(s, 9.5, 10, 14.5, 10);
        line(s, 9.5, 13.5, 13, 13.5);
        break;
    case ScanIcon::Contactless:
        circle(s, 12, 12, 9);
        // The three arcs run from -45 to +45 degrees, so only the right side of each ellipse is
        // drawn. All the ellipses are centred on y = 12, and their right edges lie at 11.5, 14.5
        // and 17.5, which gives even steps of 3.
        s.arcMoveTo(QRectF(5.5, 7, 6, 10), -45);
        s.arcTo(QRectF(5.5, 7, 6, 10), -45, 90);
        s.arcMoveTo(QRectF(4.5, 5, 10, 14), -45);
        s.arcTo(QRectF(4.5, 5, 10, 14), -45, 90);
        s.arcMoveTo(QRectF(3.5, 3.5, 14, 17), -45);
        s.arcTo(QRectF(3.5, 3.5, 14, 17), -45, 90);
        break;
    case ScanIcon::CloudOff:
        cloud(s);
        line(s, 3.5, 3.5, 20.5, 20.5);
        break;
    case ScanIcon::CloudDone:
        cloud(s);
        s.moveTo(9, 12.4);
        s.lineTo(11.2, 14.6);
        s.lineTo(15.2, 10.4);
        break;
    case ScanIcon::CloudSync:
        cloud(s);
        arrowsAround(s, 12, 12.2, 2.6);
        break;
    case ScanIcon::Qr:
        rounded(s, 3.5, 3.5, 7, 7, 1.2);
        rounded(s, 13.5, 3.5, 7, 7, 1.2);
        rounded(s, 3.5, 13.5, 7, 7, 1.2);
        // The solid squares share their centres with the frames around them: 3.5 + 7 / 2 and 5.8 +
        // 2.4 / 2 are both 7.
        rounded(f, 5.8, 5.8, 2.4, 2.4, 0.4);
        rounded(f, 15.8, 5.8, 2.4, 2.4, 0.4);
        rounded(f, 5.8, 15.8, 2.4, 2.4, 0.4);
        rounded(f, 13.5, 13.5, 2.6, 2.6, 0.4);
        rounded(f, 17.9, 13.5, 2.6, 2.6, 0.4);
        rounded(f, 15.7, 15.7, 2.6, 2.6, 0.4);
        rounded(f, 13.5, 17.9, 2.6, 2.6, 0.4);
        rounded(f, 17.9, 17.9, 2.6, 2.6, 0.4);
        break;
    case ScanIcon::TouchApp:
        s.moveTo(10, 20.5);
        s.lineTo(7, 15.5);
        s.quadTo(6.4, 14.2, 7.6, 13.8);
        s.quadTo(8.6, 13.5, 9.3, 14.5);
        s.lineTo(10, 15.5);
        s.lineTo(10, 7);
        s.quadTo(10, 5.5, 11.25, 5.5);
        s.quadTo(12.5, 5.5, 12.5, 7);
        s.lineTo(12.5, 11.5);
        s.lineTo(17, 12.4);
        s.quadTo(18.6, 12.8, 18.4, 14.4);
        s.lineTo(17.6, 20.5);
        // The negative sweep runs clockwise over the top, from 200 to -20 degrees. The arc is
        // centred on x = 11.25, the middle of the fingertip below it.
        s.arcMoveTo(QRectF(7.2, 1.8, 8.1, 8.1), 200);
        s.arcTo(QRectF(7.2, 1.8, 8.1, 8.1), 200, -220);
        break;
    case ScanIcon::Lock:
        rounded(s, 5, 10.5, 14, 10, 2.2);
        s.moveTo(8, 10.5);
        s.lineTo(8, 7.5);
        s.cubicTo(8, 5, 9.8, 3.5, 12, 3.5);
        s.cubicTo(14.2, 3.5, 16, 5, 16, 7.5);
        s.lineTo(16, 10.5);
        circle(f, 12, 15.5, 1.6);
        break;
    case ScanIcon::Inventory:
        rounded(s, 3.5, 4, 17, 5, 1.2);
        s.moveTo(5, 9);
        s.lineTo(5, 19);
        s.quadTo(5, 20, 6, 20);
        s.lineTo(18, 20);
        s.quadTo(19, 20, 19, 19);
        s.lineTo(19, 9);
        line(s, 9.5, 12.5, 14.5, 12.5);
        break;
    case ScanIcon::Book:
        s.moveTo(12, 6.5);
        s.cubicTo(9.5, 4.8, 6.5, 4.5, 3.5, 5);
        s.lineTo(3.5, 18.5);
        s.cubicTo(6.5, 18, 9.5, 18.3, 12, 20);
        s.cubicTo(14.5, 18.3, 17.5, 18, 20.5, 18.5);
        s.lineTo(20.5, 5);
        s.cubicTo(17.5, 4.5, 14.5, 4.8, 12, 6.5);
        line(s, 12, 6.5, 12, 20);
        break;
    case ScanIcon::Renew:
    case ScanIcon::SyncArrows:
        arrowsAround(s, 12, 12, 7);
        break;
    case ScanIcon::DownloadDone:
        s.moveTo(6, 10.5);
        s.lineTo(10, 14.5);
        s.lineTo(18, 6.5);
        line(s, 5, 19.5, 19, 19.5);
        break;
    case ScanIcon::Check:
        s.moveTo(5, 12.5);
        s.lineTo(9.6, 17);
        s.lineTo(19, 7.5);
        break;
    case ScanIcon::Verified:
        s.moveTo(12, 2.8);
        // Walks round the badge in steps of 22.5 degrees from the top, alternating the inner
        // radius 7.6 on odd steps with the outer 9.2 on even ones, which makes eight points. For i
        // = 1 the angle is -67.5 degrees and the corner is about (14.9, 5.0). Step 16 lands back
        // on the starting point (12, 2.8), since 12 - 9.2 = 2.8.
        for (int i = 1; i <= 16; ++i) {
            const qreal angle = -M_PI / 2 + i * M_PI / 8;
            const qreal r = (i % 2) ? 7.6 : 9.2;
            s.lineTo(12 + r * std::cos(angle), 12 + r * std::sin(angle));
        }
        s.closeSubpath();
        s.moveTo(8.6, 12.2);
        s.lineTo(11, 14.6);
        s.lineTo(15.6, 9.8);
        break;
    case ScanIcon::Info:
        circle(s, 12, 12, 9);
        line(s, 12, 11, 12, 16.5);
        circle(f, 12, 7.8, 1.25);
        break;
    case ScanIcon::Scanner:
        s.moveTo(3.5, 8);
        s.lineTo(3.5, 4.5);
        s.lineTo(7, 4.5);
        s.moveTo(17, 4.5);
        s.lineTo(20.5, 4.5);
        s.lineTo(20.5, 8);
        s.moveTo(20.5, 16);
        s.lineTo(20.5, 19.5);
        s.lineTo(17, 19.5);
        s.moveTo(7, 19.5);
        s.lineTo(3.5, 19.5);
        s.lineTo(3.5, 16);
        line(s, 7.5, 8.5, 7.5, 15.5);
        line(s, 10.5, 8.5, 10.5, 15.5);
        line(s, 13, 8.5, 13, 15.5);
        line(s, 16.5, 8.5, 16.5, 15.5);
        break;
    case ScanIcon::Fingerprint:
        // Concentric arcs around (12, 13), each swept clockwise over the top from 200 to -20
        // degrees, so they stay open at the bottom for the vertical line.
        for (qreal r : {3.0, 5.5, 8.0}) {
            s.arcMoveTo(QRectF(12 - r, 13 - r, 2 * r, 2 * r), 200);
            s.arcTo(QRectF(12 - r, 13 - r, 2 * r, 2 * r), 200, -220);
        }
        line(s, 12, 13, 12, 18);
        break;
    case ScanIcon::SyncProblem:
        arrowsAround(s, 12, 12, 7);
        line(s, 12, 8.6, 12, 12.6);
        circle(f, 12, 15.2, 1.0);
        break;
    case ScanIcon::Card:
        rounded(s, 2.5, 5.5, 19, 13, 2.2);
        line(s, 2.5, 9.5, 21.5, 9.5);
        line(s, 6, 14.5, 10, 14.5);
        break;
    case ScanIcon::Menu:
        line(s, 4, 7, 20, 7);
        line(s, 4, 12, 20, 12);
        line(s, 4, 17, 20, 17);
        break;
    case ScanIcon::Back:
        line(s, 19, 12, 5, 12);
        s.moveTo(11, 6);
        s.lineTo(5, 12);
        s.lineTo(11, 18);
        break;
    }
    return d;
}

// Side of the square cell that holds either the icon or the spinner. sizeHint(), placeSpinner()
// and paintEvent() all rely on it, so a change here moves all three together.
constexpr int kIconSize = 20;
constexpr int kIconGap = 8;

} // namespace

void paintScanIcon(QPainter& painter, const QRectF& rect, ScanIcon icon, const QColor& color,
                   Qt::LayoutDirection direction, qreal strokeWidth)
{
    // The direction flag is true only for Back in a right-to-left layout, because that arrow has
    // to point the other way there. Every other icon is drawn the same in both directions.
    line_icon::paint(painter, rect, drawingFor(icon), color, direction == Qt::RightToLeft && icon == ScanIcon::Back,
                     strokeWidth);
}

QIcon scanIcon(ScanIcon icon, const QColor& color, Qt::LayoutDirection direction)
{
    // Applies the same right-to-left rule as paintScanIcon(), so an icon made here matches one
    // painted directly. No stroke width is passed, which leaves it to line_icon's default.
    return line_icon::icon(drawingFor(icon), color, direction == Qt::RightToLeft && icon == ScanIcon::Back);
}

// ---- ScanButton ----

ScanButton::ScanButton(const QString& label, std::optional<ScanIcon> icon, QWidget* parent)
    : QAbstractButton(parent), iconValue(icon), accentValue(AppTheme::primaryTeal)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With WA_Hover, Qt repaints the button when the pointer enters or leaves; paintEvent()
    // depends on that, since it reads underMouse() only while painting.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    spinner = new PelveraSpinner(18, 2.2, this);
    spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A busy button stays enabled and still emits clicked(), so repeated presses are dropped
        // here. Other slots connected to clicked() do not get this filter.
        if (busy || !onPressed)
            return;
        // The action may remove this button.
        auto action = onPressed;
        // The local copy keeps the function object alive even if the call destroys the button and
        // its onPressed member. Nothing after this call may touch a member.
        action();
    });
}

void ScanButton::setLabel(const QString& label)
{
    setText(label);
    updateGeometry();
    update();
}

void ScanButton::setIcon(std::optional<ScanIcon> icon)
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

// Swaps the icon for the spinner without disabling the button, so it keeps its enabled colours.
// placeSpinner() is called here because it also sets the spinner's colour from the current style
// and accent.
void ScanButton::setBusy(bool value)
{
    busy = value;
    spinner->setVisible(value);
    setCursor(value ? Qt::ArrowCursor : Qt::PointingHandCursor);
    placeSpinner();
    update();
}

// Only the horizontal policy changes. The vertical one stays Fixed, so a layout takes the height
// from sizeHint(), which returns the value given to setButtonHeight().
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

// The 36 is 18 pixels of padding on each side, matching the smallest start offset in paintEvent().
// With an icon and an 80 pixel caption the width is 80 + 36 + 28 = 144. When painted, the caption
// then starts at 46 and has 144 - 46 - 14 = 84 pixels, so it is not elided at its preferred width.
QSize ScanButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    int width = metrics.horizontalAdvance(text()) + 36;
    if (iconValue || busy)
        width += kIconSize + kIconGap;
    return {width, heightValue};
}

// A layout may squeeze the button down to a square, well below the caption's width; paintEvent()
// then elides the text.
QSize ScanButton::minimumSizeHint() const { return {heightValue, heightValue}; }

void ScanButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

// Both events affect the spinner: enabling or disabling can change its colour, and a new layout
// direction moves it to the other side.
void ScanButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        placeSpinner();
}

// Every other focus reason, such as a mouse click or a plain setFocus() call, clears the flag, so
// the ring does not carry over from an earlier Tab.
void ScanButton::focusInEvent(QFocusEvent* event)
{
    // The focus ring is for keyboard users only.
    keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

// Puts the spinner into the cell the icon has in a captioned button, so the caption does not jump
// when the two are swapped. At width 144 with an 80 pixel caption, content is 108 and the cell
// starts at 18; in a right-to-left layout it starts at 144 - 18 - 20 = 106. The spinner is then
// centred within the cell.
void ScanButton::placeSpinner()
{
    const QFontMetrics metrics(captionFont());
    const int content = metrics.horizontalAdvance(text()) + kIconSize + kIconGap;
    int start = qMax(18, (width() - content) / 2);
    // Without a caption the cell is centred and the 18 pixel margin does not apply: a width of 44
    // gives (44 - 20) / 2 = 12.
    if (text().isEmpty())
        start = (width() - kIconSize) / 2;
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - kIconSize : start;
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
    // The Text style has a transparent fill, which darkening would leave invisible, so hovering
    // gives it a faint accent tint instead. The other styles darken the fill they already have. A
    // busy button shows no hover effect.
    if (enabled && underMouse() && !busy)
        fill = styleValue == Style::Filled ? fill.darker(106) : (fill == Qt::transparent ? AppTheme::withAlpha(accentValue, 0.06) : fill.darker(103));
    // The border pen is 1.3 wide and centred on the box edge, so the 0.75 inset keeps its outer
    // 0.65 inside the widget instead of being clipped.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = qMin<qreal>(14, box.height() / 2);
    painter.setPen(border == Qt::transparent ? QPen(Qt::NoPen) : QPen(border, 1.3));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // The ring is drawn 1.5 inside the box, with its radius reduced by the same amount so that the
    // two curves stay parallel.
    if (hasFocus() && keyboardFocus && enabled) {
        painter.setPen(QPen(AppTheme::withAlpha(accentValue, 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }

    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    // Space for the cell is reserved while busy even if no icon is set, because the spinner needs
    // it.
    const bool withIcon = iconValue.has_value() || busy;
    const int textWidth = metrics.horizontalAdvance(text());
    const int content = textWidth + (withIcon ? kIconSize + (text().isEmpty() ? 0 : kIconGap) : 0);
    const int start = qMax(18, (width() - content) / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // x counts from the leading edge in both directions; it is turned into a real coordinate only
    // where a rectangle is built, as width() - x - size for right-to-left.
    int x = start;
    if (withIcon) {
        const QRectF iconRect(rtl ? width() - x - kIconSize : x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        // While busy the cell is left empty, as the spinner child draws itself there.
        if (!busy && iconValue)
            paintScanIcon(painter, iconRect, *iconValue, foreground, layoutDirection());
        x += kIconSize + kIconGap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(foreground);
        // In a narrow button this can become negative, hence the clamp to 0 when eliding. For
        // right-to-left, width() - x - available always comes to 14, the margin kept on the
        // trailing side.
        const int available = width() - x - 14;
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, qMax(0, available));
        const QRect textRect(rtl ? width() - x - available : x, 0, available, height());
        // AlignAbsolute stops Qt from swapping left and right by layout direction; the side has
        // already been chosen here, and a second swap would undo it.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    }
}

// ---- ScanIconBadge ----

ScanIconBadge::ScanIconBadge(ScanIcon icon, const QColor& color, int size, bool circle, QWidget* parent)
    : QWidget(parent), iconValue(icon), colorValue(color), circle(circle)
{
    setFixedSize(size, size);
}

void ScanIconBadge::setIcon(ScanIcon icon, const QColor& color)
{
    iconValue = icon;
    colorValue = color;
    update();
}

void ScanIconBadge::setCornerMark(std::optional<ScanIcon> value)
{
    mark = value;
    update();
}

// All sizes scale with the badge. At 56 pixels the icon is inset by 14 on each side, leaving 28,
// and gets the heavier 2.2 stroke. The background is the icon colour at 13 percent opacity.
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
    const qreal inset = box.width() * 0.25;
    paintScanIcon(painter, box.adjusted(inset, inset, -inset, -inset), iconValue, colorValue, layoutDirection(),
                  box.width() >= 56 ? 2.2 : 2.0);
    // The mark takes 44 percent of the side and sits at the bottom right in both layout
    // directions; QRectF::right() is the true edge, without QRect's offset of one. The white
    // outline separates it from the badge behind it.
    if (mark) {
        const qreal side = box.width() * 0.44;
        const QRectF markBox(box.right() - side, box.bottom() - side, side, side);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colorValue);
        painter.drawEllipse(markBox);
        paintScanIcon(painter, markBox.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2), *mark, Qt::white,
                      layoutDirection(), 2.6);
    }
}

// ---- ScanFlowLayout ----

ScanFlowLayout::ScanFlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing(horizontalSpacing), vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and the QLayout base class cannot delete them because the list
// belongs to this class. The loop ends when takeAt() returns null for an empty list.
ScanFlowLayout::~ScanFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ScanFlowLayout::addItem(QLayoutItem* item) { items.append(item); }

// Ownership of the returned item passes to the caller. Qt probes layouts with indexes past the
// end, so an invalid index must return null.
QLayoutItem* ScanFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    return items.takeAt(index);
}

// The widest and the tallest minimum are enough, since items can wrap down to one per row.
QSize ScanFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ScanFlowLayout::sizeHint() const
{
    // One row when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing is added only between items, so hints of 60 and 80 with a spacing of 8 give 148.
        // Hidden items were skipped above and add no gap.
        width += (width ? hSpacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void ScanFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places items row by row and returns the total height including margins. With apply false it only
// measures, which keeps the measured and the real layout from drifting apart.
int ScanFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        // An item wider than the area is cut to the area's width first, so that the height asked
        // for below belongs to the width it will really get.
        hint.setWidth(qMin(hint.width(), qMax(0, area.width())));
        if (item->hasHeightForWidth())
            hint.setHeight(item->heightForWidth(hint.width()));
        // The x > 0 test keeps an item that opens a row from wrapping again and leaving an empty
        // row. With a width of 200, a spacing of 8 and items of 90, 90 and 60, the second ends at
        // 188 and fits; the third would end at 196 + 60 = 256 and starts a new row.
        if (x > 0 && x + hint.width() > area.width()) {
            x = 0;
            y += rowHeight + vSpacing;
            rowHeight = 0;
        }
        if (apply) {
            // QRect::right() is left + width - 1, hence the + 1. In an area from 0 with width 200,
            // the first 90 pixel item goes to 110 in a right-to-left layout.
            const int left = rtl ? area.right() + 1 - x - hint.width() : area.left() + x;
            item->setGeometry(QRect(QPoint(left, area.top() + y), hint));
        }
        x += hint.width() + hSpacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    return y + rowHeight + margins.top() + margins.bottom();
}

// Creates a 44 by 44 button with an icon and no caption, owned by the app bar; the returned
// pointer is for further setup and must not be deleted by habit.
ScanButton* addScanBackButton(PageScaffold* page, const QString& tooltip, std::function<void()> onBack)
{
    auto* back = new ScanButton(QString(), ScanIcon::Back, page->appBar());
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(tooltip);
    back->setStyle(ScanButton::Style::Text);
    back->setAccent(AppTheme::ink);
    back->setButtonHeight(44);
    back->setFixedWidth(44);
    back->setOnPressed(std::move(onBack));
    // Index 0 is the leading end of the row. If the app bar's layout is not a QBoxLayout, the
    // button is still created and returned but belongs to no layout, so the caller has to place
    // it.
    if (auto* row = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        row->insertWidget(0, back);
    return back;
}

} // namespace pelvora
