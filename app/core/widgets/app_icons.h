#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pelvora {

// The application's line icons, drawn on a 24 x 24 grid in one colour, so they follow the colour of
// the component that shows them.
enum class AppIcon {
    CheckCircle,
    CancelCircle,
    InfoCircle,
    Sms,
    Login,
    ArrowForward,   // these two point along the reading direction: mirrored in right-to-left text
    ChevronRight,
    Wallet,
    QrScanner,
    VerifiedUser,
    SupportAgent,
    Chat,
    Email,
    Location,
    Clock,
    Document,
    Eye,
    Copy,
    Menu,
};

// True for the icons that point along the reading direction.
bool isDirectional(AppIcon icon);

// Paints the icon into `rect`; directional icons are mirrored when `direction` is right to left.
void paintAppIcon(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color,
                  Qt::LayoutDirection direction = Qt::LeftToRight);

// The icon as a QIcon for the toolkit's own widgets.
QIcon appIcon(AppIcon icon, const QColor& color, Qt::LayoutDirection direction = Qt::LeftToRight);

} // namespace pelvora
