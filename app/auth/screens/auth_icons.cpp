/*
 * Builds vector outlines for the sign-in and security icons and hands them to the shared line-icon
 * code. drawingFor fills two paths, one to be stroked and one to be filled, and both public
 * functions go through it, so a painted icon and a QIcon have the same shape. Coordinates are grid
 * units with y growing downwards; the target rectangle and the colour come in only at the end.
 */
#include "app/auth/screens/auth_icons.h"

#include "app/core/widgets/line_icon.h"

namespace pelvora {

namespace {

using line_icon::arc;
using line_icon::circle;
using line_icon::roundedRect;

// Adds the body and keyhole shared by Lock and LockOpen. The box spans x 5 to 19, centred on 12,
// and its top edge at y 10.5 is where the shackles start.
void lockBody(QPainterPath& s, QPainterPath& f)
{
    s.addPath(roundedRect(5, 10.5, 14, 10, 2.5));
    f.addPath(circle(12, 15.5, 1.4));
}

LineIconDrawing drawingFor(AuthIcon icon)
{
    LineIconDrawing d;
    QPainterPath& s = d.stroked;
    QPainterPath& f = d.filled;
    // There is no default, so compilers can warn about an enumerator without a case; such a value
    // would give an empty drawing.
    switch (icon) {
    case AuthIcon::Lock:
        lockBody(s, f);
        // moveTo opens a new subpath; without it the shackle would be joined by a line to the
        // shape added before.
        s.moveTo(8, 10.5);
        s.lineTo(8, 7.5);
        s.cubicTo(8, 5, 9.8, 3.5, 12, 3.5);
        s.cubicTo(14.2, 3.5, 16, 5, 16, 7.5);
        s.lineTo(16, 10.5);
        break;
    case AuthIcon::LockOpen:
        lockBody(s, f);
        s.moveTo(8, 10.5);
        s.lineTo(8, 7.5);
        s.cubicTo(8, 5, 9.8, 3.5, 12, 3.5);
        // The right side stops at (15.8, 6.2), above the body, which leaves the shackle open.
        s.cubicTo(13.8, 3.5, 15.3, 4.5, 15.8, 6.2);
        break;
    case AuthIcon::Fingerprint:
        s.addPath(arc(12, 12.5, 8, 20, 140));
        // A half circle ends at its centre plus and minus the radius: 12 and 5.5 give x 6.5 and
        // 17.5, where the next two strokes begin. The inner one, radius 3, gives 9 and 15.
        s.addPath(arc(12, 13, 5.5, 0, 180));
        s.moveTo(6.5, 13);
        s.lineTo(6.5, 16);
        s.moveTo(17.5, 13);
        s.cubicTo(17.5, 16, 16.8, 18.5, 15.5, 20.5);
        s.addPath(arc(12, 13, 3, 0, 180));
        s.moveTo(9, 13);
        s.cubicTo(9, 16, 9.8, 18.5, 11, 20.5);
        s.moveTo(15, 13);
        s.lineTo(15, 15.5);
        s.moveTo(12, 12.5);
        s.cubicTo(12, 16, 12.8, 18.5, 14, 20.5);
        break;
    case AuthIcon::Person:
        s.addPath(circle(12, 8, 3.8));
        s.moveTo(4.5, 20);
        s.cubicTo(5.3, 16, 8.3, 14, 12, 14);
        s.cubicTo(15.7, 14, 18.7, 16, 19.5, 20);
        break;
    case AuthIcon::Password:
        s.addPath(roundedRect(2.5, 7, 19, 10, 3));
        f.addPath(circle(7.5, 12, 1.4));
        f.addPath(circle(12, 12, 1.4));
        f.addPath(circle(16.5, 12, 1.4));
        break;
    case AuthIcon::Globe:
        s.addPath(circle(12, 12, 9));
        s.moveTo(3, 12);
        s.lineTo(21, 12);
        s.moveTo(12, 3);
        // With both control points at x 7.5 the curve reaches x 8.625 halfway, not 7.5; the other
        // meridian mirrors it at 15.375.
        s.cubicTo(7.5, 8, 7.5, 16, 12, 21);
        s.moveTo(12, 3);
        s.cubicTo(16.5, 8, 16.5, 16, 12, 21);
        break;
    case AuthIcon::Search:
        s.addPath(circle(10.5, 10.5, 6.5));
        s.moveTo(15.5, 15.5);
        s.lineTo(20.5, 20.5);
        break;
    case AuthIcon::Badge:
        s.addPath(roundedRect(3, 6, 18, 13, 2.5));
        s.addPath(circle(9, 12, 2.2));
        s.moveTo(5.8, 16.5);
        s.cubicTo(6.5, 15, 7.6, 14.6, 9, 14.6);
        s.cubicTo(10.4, 14.6, 11.5, 15, 12.2, 16.5);
        s.moveTo(14.5, 11);
        s.lineTo(18, 11);
        s.moveTo(14.5, 14.5);
        s.lineTo(17, 14.5);
        s.moveTo(10, 6);
        s.lineTo(10, 4);
        s.lineTo(14, 4);
        s.lineTo(14, 6);
        break;
    case AuthIcon::Phone:
        s.addPath(roundedRect(6.5, 2.5, 11, 19, 2.5));
        s.moveTo(10.5, 18.5);
        s.lineTo(13.5, 18.5);
        break;
    case AuthIcon::Devices:
        s.addPath(roundedRect(2.5, 5, 13, 9.5, 1.5));
        s.moveTo(5.5, 18);
        s.lineTo(12, 18);
        // x 9 is the middle of the screen, 2.5 + 13 / 2, and y 14.5 its lower edge, 5 + 9.5.
        s.moveTo(9, 14.5);
        s.lineTo(9, 18);
        s.addPath(roundedRect(16.5, 8, 5.5, 11, 1.5));
        break;
    case AuthIcon::Delete:
        s.moveTo(4, 6.5);
        s.lineTo(20, 6.5);
        s.moveTo(9.5, 6.5);
        s.lineTo(9.5, 4);
        s.lineTo(14.5, 4);
        s.lineTo(14.5, 6.5);
        s.moveTo(6, 6.5);
        s.lineTo(7, 19);
        s.quadTo(7.2, 20.5, 8.7, 20.5);
        s.lineTo(15.3, 20.5);
        s.quadTo(16.8, 20.5, 17, 19);
        s.lineTo(18, 6.5);
        s.moveTo(10.2, 10.5);
        s.lineTo(10.2, 16.5);
        s.moveTo(13.8, 10.5);
        s.lineTo(13.8, 16.5);
        break;
    case AuthIcon::Pause:
        s.addPath(circle(12, 12, 9));
        s.moveTo(10, 8.5);
        s.lineTo(10, 15.5);
        s.moveTo(14, 8.5);
        s.lineTo(14, 15.5);
        break;
    case AuthIcon::Calendar:
        s.addPath(roundedRect(3.5, 5, 17, 15.5, 2.5));
        s.moveTo(3.5, 10);
        s.lineTo(20.5, 10);
        s.moveTo(8, 3);
        s.lineTo(8, 7);
        s.moveTo(16, 3);
        s.lineTo(16, 7);
        f.addPath(circle(8, 14.5, 1.1));
        f.addPath(circle(12, 14.5, 1.1));
        f.addPath(circle(16, 14.5, 1.1));
        break;
    case AuthIcon::LockReset:
        s.addPath(arc(12.5, 12, 8, 200, -290));
        s.moveTo(4.8, 9.6);
        s.lineTo(4.3, 13.2);
        s.lineTo(7.6, 12.2);
        s.addPath(roundedRect(9.5, 11.5, 6, 4.5, 1));
        s.moveTo(10.8, 11.5);
        s.lineTo(10.8, 10.3);
        s.cubicTo(10.8, 8.2, 14.2, 8.2, 14.2, 10.3);
        s.lineTo(14.2, 11.5);
        break;
    case AuthIcon::EyeOff:
        s.moveTo(2.5, 12);
        s.cubicTo(5, 7, 8.5, 5, 12, 5);
        s.cubicTo(15.5, 5, 19, 7, 21.5, 12);
        s.cubicTo(19, 17, 15.5, 19, 12, 19);
        s.cubicTo(8.5, 19, 5, 17, 2.5, 12);
        s.closeSubpath();
        s.addPath(circle(12, 12, 3));
        s.moveTo(4, 4);
        s.lineTo(20, 20);
        break;
    case AuthIcon::Shield:
        s.moveTo(12, 3);
        s.lineTo(19.5, 6);
        s.lineTo(19.5, 11.5);
        s.cubicTo(19.5, 16, 16.3, 19.5, 12, 21);
        s.cubicTo(7.7, 19.5, 4.5, 16, 4.5, 11.5);
        s.lineTo(4.5, 6);
        // Supplies the last edge, from (4.5, 6) back to the top point (12, 3).
        s.closeSubpath();
        s.moveTo(8.7, 12.2);
        s.lineTo(11, 14.5);
        s.lineTo(15.5, 9.8);
        break;
    case AuthIcon::Close:
        s.moveTo(6, 6);
        s.lineTo(18, 18);
        s.moveTo(18, 6);
        s.lineTo(6, 18);
        break;
    }
    return d;
}

} // namespace

void paintAuthIcon(QPainter& painter, const QRectF& rect, AuthIcon icon, const QColor& color)
{
    line_icon::paint(painter, rect, drawingFor(icon), color);
}

QIcon authIcon(AuthIcon icon, const QColor& color) { return line_icon::icon(drawingFor(icon), color); }

} // namespace pelvora
