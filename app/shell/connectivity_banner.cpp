/*
 * Shows a card about the connection over the whole window, driven by two timers and one slide
 * animation. A change of connectivity stops both timers; going offline starts the delay before the
 * card appears, and coming back can switch the card to its restored look and start the hold before
 * it hides. setBannerVisible turns those decisions into a slide up or down. Painting reads the
 * animation's position and lays out the icon and two lines of text by hand, mirrored for
 * right-to-left languages.
 */
#include "app/shell/connectivity_banner.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/box_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace pelvora {

namespace {

// The slide lasts longer than the fade, so an appearing card is fully opaque for its last 40 ms of
// movement.
constexpr int slideMs = 240;
constexpr int fadeMs = 200;
constexpr qreal iconSize = 22;
constexpr qreal padding = 14;

// These colour the icon only; the card stays white and its text keeps the theme's ink.
const QColor restoredColor(0x16, 0xA3, 0x4A);
const QColor offlineColor(0xDC, 0x26, 0x26);

} // namespace

GlobalConnectivityBanner::GlobalConnectivityBanner(QWidget* host) : QWidget(host)
{
    setObjectName(QStringLiteral("globalConnectivityBanner"));
    // The widget covers the whole host, not just the card, so without this it would swallow every
    // click meant for the pages.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    host->installEventFilter(this);
    setGeometry(host->rect());

    ConnectivityService& connectivity = ConnectivityService::instance();
    lastOnline = connectivity.isOnline();
    // An application that starts offline shows the banner at once.
    visibleValue = !lastOnline;
    slide.setStartValue(0.0);
    slide.setEndValue(1.0);
    slide.setDuration(slideMs);
    slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Places the animation at one of its ends without running it, so a card needed at the start
    // stands there fully, with no slide.
    slide.setCurrentTime(visibleValue ? slideMs : 0);

    offlineTimer.setSingleShot(true);
    offlineTimer.setInterval(std::chrono::milliseconds(offlineDelayMs));
    connect(&offlineTimer, &ClockTimer::timeout, this, [this] {
        // The state is read again when the delay ends, and the card appears only if the connection
        // is still gone.
        if (!ConnectivityService::instance().isOnline()) {
            restoredLook = false;
            offlineShownValue = true;
            setBannerVisible(true);
        }
    });
    hideTimer.setSingleShot(true);
    hideTimer.setInterval(std::chrono::milliseconds(restoredHoldMs));
    connect(&hideTimer, &ClockTimer::timeout, this, [this] { setBannerVisible(false); });
    connect(&connectivity, &ConnectivityService::isOnlineChanged, this, &GlobalConnectivityBanner::handleConnectivity);
    raise();
}

void GlobalConnectivityBanner::handleConnectivity()
{
    const bool online = ConnectivityService::instance().isOnline();
    // A signal without a real change must not restart the timers, or repeated offline reports
    // would keep pushing the card back.
    if (online == lastOnline)
        return;
    lastOnline = online;
    // An outage of 1.5 s ends here before the 2 s delay has run out, so the offline card does not
    // appear. A new outage during the restored hold also cancels the hiding.
    offlineTimer.stop();
    hideTimer.stop();
    if (!online) {
        offlineTimer.start();
        // A card still on screen from the restored hold changes to the offline text and icon at
        // once, because showsRestoredLook also depends on lastOnline.
        update();
        return;
    }
    if (visibleValue || offlineShownValue) {
        restoredLook = true;
        setBannerVisible(true);
        hideTimer.start();
    }
    update();
}

void GlobalConnectivityBanner::setBannerVisible(bool visible)
{
    // The card may already be up while its look has changed, so it is repainted without a new
    // slide.
    if (visible == visibleValue) {
        update();
        return;
    }
    visibleValue = visible;
    // A stopped animation starts from the beginning of its direction: 0 ms when showing, 240 ms
    // when hiding. The direction is therefore set between stop and start.
    slide.stop();
    slide.setDirection(visible ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    slide.start();
    raise();
}

QString GlobalConnectivityBanner::text() const
{
    const AppLocalizer texts = loc(this);
    if (showsRestoredLook())
        return texts.tr(QStringLiteral("main.004")) + QStringLiteral(" - ") + texts.tr(QStringLiteral("main.005"));
    return texts.tr(QStringLiteral("main.002")) + QStringLiteral(" - ") + texts.tr(QStringLiteral("main.003"));
}

QFont GlobalConnectivityBanner::textFont() const { return AppTheme::fontAtScale(13, 600, textScale); }

void GlobalConnectivityBanner::setTextScale(double scale)
{
    textScale = scale;
    update();
}

bool GlobalConnectivityBanner::eventFilter(QObject* watched, QEvent* event)
{
    // Moves with the host on every resize and goes back on top of its siblings.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void GlobalConnectivityBanner::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

QRectF GlobalConnectivityBanner::cardRect() const
{
    // In a window 1000 wide the card is 640 wide and starts at x 180; in one 400 wide it is 368
    // wide with 16 left on each side. The height reserves two lines of text even if only one is
    // filled, so it depends on the font and not on the message.
    const qreal cardWidth = std::min<qreal>(width() - 2 * margin, maxWidth);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal textHeight = 2 * metrics.lineSpacing();
    const qreal cardHeight = std::max(textHeight, iconSize) + 2 * padding;
    return QRectF((width() - cardWidth) / 2, height() - margin - cardHeight, cardWidth, cardHeight);
}

void GlobalConnectivityBanner::paintEvent(QPaintEvent*)
{
    const qreal shown = slide.currentValue().toDouble();
    // Nothing is drawn while hidden, or in a window narrower than 72 px, where the card would have
    // less than 40 px.
    if (shown <= 0.0 || width() < 2 * margin + 40)
        return;
    QRectF card = cardRect();
    // Slides up from 1.2 of its own height and fades in over the first 200 of its 240 ms.
    card.translate(0, (1.0 - shown) * 1.2 * card.height());
    // At 120 ms of showing, the opacity is 0.6 and the eased position 0.875, so the card is still
    // 0.15 of its height too low. When hiding, the opacity follows the position instead.
    const qreal opacity = std::clamp(slide.currentTime() * 1.0 / fadeMs, 0.0, 1.0) * (shown > 0 ? 1.0 : 0.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(slide.direction() == QAbstractAnimation::Backward ? shown : opacity);
    paintBoxShadows(painter, card, AppTheme::radiusMd, AppTheme::mediumShadow());
    painter.setPen(QPen(AppTheme::line, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, AppTheme::radiusMd, AppTheme::radiusMd);

    const bool restored = showsRestoredLook();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const qreal iconX = rightToLeft ? card.right() - padding - iconSize : card.left() + padding;
    const QRectF icon(iconX, card.center().y() - iconSize / 2, iconSize, iconSize);
    icons().paint(painter, icon, restored ? "wifi"_icon : "wifi-off"_icon, restored ? restoredColor : offlineColor);

    // At most two lines, the second cut with an ellipsis.
    const QRectF textBox = rightToLeft ? QRectF(card.left() + padding, card.top() + padding,
                                                icon.left() - 10 - card.left() - padding, card.height() - 2 * padding)
                                       : QRectF(icon.right() + 10, card.top() + padding,
                                                card.right() - padding - icon.right() - 10, card.height() - 2 * padding);
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(AppTheme::ink);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text(), font);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    // Centres the two rows when the icon is taller than them; otherwise the difference is 0 and
    // they start at the top of the box.
    qreal y = textBox.top() + (textBox.height() - 2 * metrics.lineSpacing()) / 2;
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(textBox.width());
        first.setPosition(QPointF(0, 0));
    }
    QTextLine second = layout.createLine();
    if (second.isValid())
        second.setLineWidth(textBox.width());
    // True when text is left after the second line: a second line starting at 40 with 30
    // characters ends at 70, short of a text of 90. It has to be read before endLayout, while the
    // line's range is at hand.
    const bool more = second.isValid() && second.textStart() + second.textLength() < layout.text().size();
    layout.endLayout();
    const auto drawLine = [&](const QString& line, qreal top) {
        painter.drawText(QRectF(textBox.left(), top, textBox.width(), metrics.lineSpacing()),
                         int(rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line);
    };
    if (first.isValid())
        drawLine(layout.text().mid(first.textStart(), first.textLength()).trimmed(), y);
    if (second.isValid()) {
        // Takes everything from the start of the second line to the end of the text, so that the
        // ellipsis replaces the real remainder and not just the wrapped piece.
        QString rest = layout.text().mid(second.textStart()).trimmed();
        if (more || metrics.horizontalAdvance(rest) > textBox.width())
            rest = metrics.elidedText(rest, Qt::ElideRight, textBox.width());
        drawLine(rest, y + metrics.lineSpacing());
    }
}

} // namespace pelvora
