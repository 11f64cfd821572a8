#include "app/core/widgets/app_icons.h"

#include "app/core/widgets/line_icon.h"

namespace pelvora {

namespace {

using line_icon::circle;
using line_icon::roundedRect;

LineIconDrawing drawingFor(AppIcon icon)
{
    LineIconDrawing d;
    QPainterPath& s = d.stroked;
    QPainterPath& f = d.filled;
    switch (icon) {
    case AppIcon::CheckCircle:
        s.addPath(circle(12, 12, 9));
        s.moveTo(8, 12.4);
        s.lineTo(10.8, 15.2);
        s.lineTo(16.2, 9.4);
        break;
    case AppIcon::CancelCircle:
        s.addPath(circle(12, 12, 9));
        s.moveTo(9, 9);
        s.lineTo(15, 15);
        s.moveTo(15, 9);
        s.lineTo(9, 15);
        break;
    case AppIcon::InfoCircle:
        s.addPath(circle(12, 12, 9));
        s.moveTo(12, 11);
        s.lineTo(12, 16.5);
        f.addPath(circle(12, 7.8, 1.25));
        break;
    case AppIcon::Sms:
        s.moveTo(6, 4);
        s.lineTo(18, 4);
        s.quadTo(21, 4, 21, 7);
        s.lineTo(21, 14);
        s.quadTo(21, 17, 18, 17);
        s.lineTo(12, 17);
        s.lineTo(7.5, 20.5);
        s.lineTo(7.5, 17);
        s.lineTo(6, 17);
        s.quadTo(3, 17, 3, 14);
        s.lineTo(3, 7);
        s.quadTo(3, 4, 6, 4);
        f.addPath(circle(8, 10.5, 1.2));
        f.addPath(circle(12, 10.5, 1.2));
        f.addPath(circle(16, 10.5, 1.2));
        break;
    case AppIcon::Login:
        s.moveTo(14, 4);
        s.lineTo(18, 4);
        s.quadTo(20, 4, 20, 6);
        s.lineTo(20, 18);
        s.quadTo(20, 20, 18, 20);
        s.lineTo(14, 20);
        s.moveTo(4, 12);
        s.lineTo(14.5, 12);
        s.moveTo(10.5, 8);
        s.lineTo(14.5, 12);
        s.lineTo(10.5, 16);
        break;
    case AppIcon::ArrowForward:
        s.moveTo(5, 12);
        s.lineTo(19, 12);
        s.moveTo(13, 6);
        s.lineTo(19, 12);
        s.lineTo(13, 18);
        break;
    case AppIcon::ChevronRight:
        s.moveTo(9.5, 6);
        s.lineTo(15.5, 12);
        s.lineTo(9.5, 18);
        break;
    case AppIcon::Wallet:
        s.addPath(roundedRect(3, 7, 18, 13, 3));
        s.moveTo(5.5, 7);
        s.lineTo(15, 4);
        s.quadTo(17, 3.5, 17, 5.5);
        s.lineTo(17, 7);
        s.addPath(roundedRect(14.5, 11, 6.5, 5, 2));
        f.addPath(circle(17.4, 13.5, 1.1));
        break;
    case AppIcon::QrScanner:
        s.moveTo(4, 8.5);
        s.lineTo(4, 6);
        s.quadTo(4, 4, 6, 4);
        s.lineTo(8.5, 4);
        s.moveTo(15.5, 4);
        s.lineTo(18, 4);
        s.quadTo(20, 4, 20, 6);
        s.lineTo(20, 8.5);
        s.moveTo(20, 15.5);
        s.lineTo(20, 18);
        s.quadTo(20, 20, 18, 20);
        s.lineTo(15.5, 20);
        s.moveTo(8.5, 20);
        s.lineTo(6, 20);
        s.quadTo(4, 20, 4, 18);
        s.lineTo(4, 15.5);
        s.moveTo(7, 12);
        s.lineTo(17, 12);
        break;
    case AppIcon::VerifiedUser:
        s.moveTo(12, 3);
        s.lineTo(19, 6);
        s.lineTo(19, 11);
        s.cubicTo(19, 15.5, 16, 19, 12, 21);
        s.cubicTo(8, 19, 5, 15.5, 5, 11);
        s.lineTo(5, 6);
        s.closeSubpath();
        s.moveTo(9, 12);
        s.lineTo(11.2, 14.2);
        s.lineTo(15.2, 10);
        break;
    case AppIcon::SupportAgent:
        s.moveTo(5, 13);
        s.lineTo(5, 11);
        s.arcTo(QRectF(5, 4, 14, 14), 180, -180);
        s.lineTo(19, 13);
        s.addPath(roundedRect(3.5, 11.5, 3.5, 6, 1.5));
        s.addPath(roundedRect(17, 11.5, 3.5, 6, 1.5));
        s.moveTo(18.8, 17.5);
        s.quadTo(18.8, 20.5, 15, 20.5);
        s.lineTo(13, 20.5);
        break;
    case AppIcon::Chat: {
        QPainterPath bubble = circle(12, 11.5, 8.5);
        QPainterPath tail;
        tail.moveTo(6, 16);
        tail.lineTo(4, 21);
        tail.lineTo(10, 19.4);
        tail.closeSubpath();
        s.addPath(bubble.united(tail));
        s.moveTo(8.5, 10);
        s.lineTo(15.5, 10);
        s.moveTo(8.5, 13.5);
        s.lineTo(13, 13.5);
        break;
    }
    case AppIcon::Email:
        s.addPath(roundedRect(3, 5, 18, 14, 2.5));
        s.moveTo(4, 7);
        s.lineTo(12, 13);
        s.lineTo(20, 7);
        break;
    case AppIcon::Location:
        s.moveTo(12, 21);
        s.cubicTo(12, 21, 19, 14.8, 19, 9.5);
        s.arcTo(QRectF(5, 2.5, 14, 14), 0, 180);
        s.cubicTo(5, 14.8, 12, 21, 12, 21);
        s.closeSubpath();
        s.addPath(circle(12, 9.5, 2.6));
        break;
    case AppIcon::Clock:
        s.addPath(circle(12, 12, 9));
        s.moveTo(12, 7);
        s.lineTo(12, 12);
        s.lineTo(15.5, 14);
        break;
    case AppIcon::Document:
        s.moveTo(6.5, 3);
        s.lineTo(14, 3);
        s.lineTo(19, 8);
        s.lineTo(19, 19.5);
        s.quadTo(19, 21, 17.5, 21);
        s.lineTo(6.5, 21);
        s.quadTo(5, 21, 5, 19.5);
        s.lineTo(5, 4.5);
        s.quadTo(5, 3, 6.5, 3);
        s.moveTo(14, 3);
        s.lineTo(14, 8);
        s.lineTo(19, 8);
        s.moveTo(8.5, 13);
        s.lineTo(15.5, 13);
        s.moveTo(8.5, 16.5);
        s.lineTo(13, 16.5);
        break;
    case AppIcon::Eye:
        s.moveTo(2.5, 12);
        s.cubicTo(5, 7, 8.5, 5, 12, 5);
        s.cubicTo(15.5, 5, 19, 7, 21.5, 12);
        s.cubicTo(19, 17, 15.5, 19, 12, 19);
        s.cubicTo(8.5, 19, 5, 17, 2.5, 12);
        s.closeSubpath();
        s.addPath(circle(12, 12, 3));
        break;
    case AppIcon::Copy:
        s.addPath(roundedRect(8.5, 8.5, 11.5, 11.5, 2));
        s.moveTo(15.5, 8.5);
        s.lineTo(15.5, 6);
        s.quadTo(15.5, 4, 13.5, 4);
        s.lineTo(6, 4);
        s.quadTo(4, 4, 4, 6);
        s.lineTo(4, 13.5);
        s.quadTo(4, 15.5, 6, 15.5);
        s.lineTo(8.5, 15.5);
        break;
    case AppIcon::Menu:
        s.moveTo(4, 6.5);
        s.lineTo(20, 6.5);
        s.moveTo(4, 12);
        s.lineTo(20, 12);
        s.moveTo(4, 17.5);
        s.lineTo(20, 17.5);
        break;
    }
    return d;
}

} // namespace

bool isDirectional(AppIcon icon) { return icon == AppIcon::ArrowForward || icon == AppIcon::ChevronRight; }

void paintAppIcon(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color,
                  Qt::LayoutDirection direction)
{
    line_icon::paint(painter, rect, drawingFor(icon), color, direction == Qt::RightToLeft && isDirectional(icon));
}

QIcon appIcon(AppIcon icon, const QColor& color, Qt::LayoutDirection direction)
{
    return line_icon::icon(drawingFor(icon), color, direction == Qt::RightToLeft && isDirectional(icon));
}

} // namespace pelvora
