/*
 * Turns a ShellIcon value into line art, either painted straight onto a QPainter or wrapped in a
 * QIcon that redraws itself on demand. Both routes end in paintShellIcon, which first asks
 * designSystemIcon whether the app's own icon set has the shape, and otherwise takes paths from
 * drawingFor and scales them from a 24 x 24 grid to the target rectangle. Small path helpers build
 * the recurring shapes in grid units, with y pointing down. Nothing is cached, so each paint
 * builds its paths again. A new icon needs a case in designSystemIcon or drawingFor, or it paints
 * nothing.
 */
#include "app/shell/sidebar/shell_icons.h"

#include "app/core/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <optional>

namespace pelvora {

namespace {

// One icon in grid units, split by how it is painted: stroked is outlined with the pen only,
// filled is flooded with the brush only. Many icons leave filled empty, and paintShellIcon then
// skips that pass.
struct Drawing {
    QPainterPath stroked;
    QPainterPath filled;
};

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// The moveTo starts a new subpath, so segments can be collected in one path without being joined
// to what was drawn before.
void line(QPainterPath& p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

// Leaves the path's current position on the last point, which several drawings rely on to carry on
// with quadTo or lineTo. An empty list adds nothing.
void polyline(QPainterPath& p, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            p.moveTo(point);
        else
            p.lineTo(point);
        first = false;
    }
}

// An open arc around (cx, cy), angles in degrees counter-clockwise from three o'clock.
void arc(QPainterPath& p, qreal cx, qreal cy, qreal r, qreal start, qreal sweep)
{
    // QPainterPath takes the bounding box of the full circle, not a centre and radius. Without
    // arcMoveTo, arcTo would first draw a straight line from the current position to the start of
    // the arc. A negative sweep runs clockwise: start 30 with sweep -50 ends at -20 degrees.
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    p.arcMoveTo(box, start);
    p.arcTo(box, start, sweep);
}

// Only the dome moves with top; the rim stays at y = 18 and the clapper below it is a separate
// open curve. A larger top therefore gives a shorter bell: with 4.5 the straight sides begin at y
// = 11.5, with 5 at y = 12.
QPainterPath bell(qreal top)
{
    QPainterPath p;
    p.moveTo(6, 16.5);
    p.lineTo(6, top + 7);
    p.cubicTo(6, top + 3, 8.7, top, 12, top);
    p.cubicTo(15.3, top, 18, top + 3, 18, top + 7);
    p.lineTo(18, 16.5);
    p.lineTo(19.5, 18);
    p.lineTo(4.5, 18);
    p.closeSubpath();
    p.moveTo(10.2, 20.6);
    p.quadTo(12, 21.8, 13.8, 20.6);
    return p;
}

QPainterPath shield()
{
    QPainterPath p;
    p.moveTo(12, 3);
    p.lineTo(19.5, 6);
    p.lineTo(19.5, 11.5);
    p.cubicTo(19.5, 16, 16.5, 19.3, 12, 21);
    p.cubicTo(7.5, 19.3, 4.5, 16, 4.5, 11.5);
    p.lineTo(4.5, 6);
    p.closeSubpath();
    return p;
}

QPainterPath card(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath p = rounded(x, y, w, h, 2.5);
    line(p, x, y + 4.5, x + w, y + 4.5);
    return p;
}

// The circles are united rather than just added, because adding them would also stroke the arcs
// inside the cloud. The rectangle fills the space between the outer circles down to y = 19, where
// both of them end (14.5 + 4.5 and 15 + 4), which gives the cloud a flat bottom.
QPainterPath cloud()
{
    QPainterPath body = circle(8, 14.5, 4.5);
    body = body.united(circle(13, 11, 6));
    body = body.united(circle(17.5, 15, 4));
    QPainterPath base;
    base.addRect(QRectF(8, 14.5, 9.5, 4.5));
    return body.united(base).simplified();
}

// The shoulders are two mirrored curves meeting at (cx, shoulderY), left open at the bottom. half
// is their reach to either side, so cx = 12 with half = 7.5 spans x from 4.5 to 19.5.
QPainterPath person(qreal cx, qreal headY, qreal headR, qreal shoulderY, qreal half, qreal bottom)
{
    QPainterPath p = circle(cx, headY, headR);
    p.moveTo(cx - half, bottom);
    p.quadTo(cx - half, shoulderY, cx, shoulderY);
    p.quadTo(cx + half, shoulderY, cx + half, bottom);
    return p;
}

// Drawn from one barb through the tip to the other, so the tip is a real corner and gets the pen's
// round join.
void arrowHead(QPainterPath& p, QPointF tip, QPointF back1, QPointF back2)
{
    p.moveTo(back1);
    p.lineTo(tip);
    p.lineTo(back2);
}

// Icons listed here never reach drawingFor, since paintShellIcon returns after painting the match.
// The names need not agree: Forum borrows Chat. An empty result means the shape is drawn in this
// code.
std::optional<AppIcon> designSystemIcon(ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::Wallet:
        return AppIcon::Wallet;
    case ShellIcon::VerifiedUser:
        return AppIcon::VerifiedUser;
    case ShellIcon::SupportAgent:
        return AppIcon::SupportAgent;
    case ShellIcon::Forum:
        return AppIcon::Chat;
    case ShellIcon::QrScanner:
        return AppIcon::QrScanner;
    case ShellIcon::Eye:
        return AppIcon::Eye;
    default:
        return std::nullopt;
    }
}

Drawing drawingFor(ShellIcon icon)
{
    Drawing d;
    // Short references into d, so everything added through s and f is part of the returned
    // drawing.
    QPainterPath& s = d.stroked;
    QPainterPath& f = d.filled;
    switch (icon) {
    case ShellIcon::Home:
        polyline(s, {{3, 11}, {12, 3.5}, {21, 11}});
        polyline(s, {{5.5, 9.5}, {5.5, 19}, {18.5, 19}, {18.5, 9.5}});
        polyline(s, {{10, 19}, {10, 14.5}, {14, 14.5}, {14, 19}});
        break;
    case ShellIcon::NotificationsActive:
        s.addPath(bell(4.5));
        // Ringing marks on both sides of the bell, mirrored about x = 12: the left one covers 150
        // to 200 degrees, the right one 30 down to -20.
        arc(s, 12, 11, 10, 150, 50);
        arc(s, 12, 11, 10, 30, -50);
        break;
    case ShellIcon::AddNotification:
        s.addPath(bell(5));
        line(s, 18.5, 2.5, 18.5, 8.5);
        line(s, 15.5, 5.5, 21.5, 5.5);
        break;
    case ShellIcon::PriceCheck:
        s.moveTo(3, 12);
        s.lineTo(11, 4);
        s.lineTo(20, 4);
        s.lineTo(20, 13);
        s.lineTo(12, 21);
        s.closeSubpath();
        f.addPath(circle(16, 8, 1.4));
        polyline(s, {{7.8, 12.8}, {10.3, 15.3}, {14.3, 11.3}});
        break;
    case ShellIcon::SendToMobile:
        s.addPath(rounded(3.5, 2.5, 10, 19, 2.5));
        line(s, 7, 18.3, 10, 18.3);
        line(s, 13.5, 12, 21.5, 12);
        arrowHead(s, {21.5, 12}, {18.5, 9}, {18.5, 15});
        break;
    case ShellIcon::Storefront:
    case ShellIcon::StoreDirectory:
        polyline(s, {{3.5, 9}, {5, 4}, {19, 4}, {20.5, 9}});
        // Three awning scallops in one continuous line, meeting at x = 9 and x = 15. Each is a
        // pair of curves that drops from y = 9 to 11.5 and climbs back.
        s.moveTo(3.5, 9);
        s.quadTo(3.5, 11.5, 6.3, 11.5);
        s.quadTo(9, 11.5, 9, 9);
        s.quadTo(9, 11.5, 12, 11.5);
        s.quadTo(15, 11.5, 15, 9);
        s.quadTo(15, 11.5, 17.7, 11.5);
        s.quadTo(20.5, 11.5, 20.5, 9);
        polyline(s, {{5, 11.5}, {5, 20}, {19, 20}, {19, 11.5}});
        // The two shop icons share awning and walls and differ only here: Storefront gets an open
        // doorway, StoreDirectory a closed panel.
        if (icon == ShellIcon::Storefront)
            polyline(s, {{10, 20}, {10, 15.5}, {14, 15.5}, {14, 20}});
        else
            s.addPath(rounded(8, 14.5, 8, 3.5, 1));
        break;
    case ShellIcon::Payments:
        s.addPath(rounded(2.5, 5.5, 16, 11, 2));
        s.addPath(circle(10.5, 11, 2.6));
        polyline(s, {{21.5, 8.5}, {21.5, 19.5}, {6, 19.5}});
        break;
    case ShellIcon::Receipt:
        polyline(s, {{6, 3}, {18, 3}, {18, 21}, {16, 19.5}, {14, 21}, {12, 19.5}, {10, 21}, {8, 19.5}, {6, 21}, {6, 3}});
        line(s, 9, 8, 15, 8);
        line(s, 9, 12, 15, 12);
        line(s, 9, 16, 13, 16);
        break;
    case ShellIcon::AddCard:
        s.addPath(card(2, 4.5, 17, 12.5));
        line(s, 5.5, 13.5, 9.5, 13.5);
        line(s, 19.5, 15, 19.5, 22);
        line(s, 16, 18.5, 23, 18.5);
        break;
    case ShellIcon::LibraryAdd:
        s.addPath(rounded(7, 3, 14, 14, 2.5));
        polyline(s, {{3, 7}, {3, 19}});
        // Continues from (3, 19), where the polyline above stopped. Putting another shape between
        // the two would make the corner start in the wrong place.
        s.quadTo(3, 21, 5, 21);
        s.lineTo(17, 21);
        line(s, 14, 6.5, 14, 13.5);
        line(s, 10.5, 10, 17.5, 10);
        break;
    case ShellIcon::Camera:
        s.addPath(rounded(2.5, 7, 19, 13, 3));
        polyline(s, {{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}});
        s.addPath(circle(12, 13.5, 3.6));
        break;
    case ShellIcon::RepeatingEvent:
        s.addPath(rounded(3, 5, 18, 16, 2.5));
        line(s, 3, 9.5, 21, 9.5);
        line(s, 8, 3, 8, 6.5);
        line(s, 16, 3, 16, 6.5);
        // Runs from 100 to 370 degrees, leaving a quarter of the circle open. The start lies at x
        // = 12 + 3.3 cos 100° ≈ 11.4 and y = 15.3 - 3.3 sin 100° ≈ 12.05, which is the arrow tip
        // below, so moving or resizing the arc means recomputing the arrow.
        arc(s, 12, 15.3, 3.3, 100, 270);
        arrowHead(s, {11.4, 12.05}, {13.6, 10.8}, {13.4, 13.3});
        break;
    case ShellIcon::CloudSync:
        s.addPath(cloud());
        arc(s, 12.8, 14.8, 2.6, 200, 220);
        break;
    case ShellIcon::Sync:
        // Two arcs of 150 degrees with 30 degree gaps between them. The second arrow head is the
        // first turned by half a circle about (12, 12), so each of its coordinates is 24 minus the
        // matching one: 4.95 becomes 19.05 and 9.4 becomes 14.6.
        arc(s, 12, 12, 7.5, 20, 150);
        arc(s, 12, 12, 7.5, 200, 150);
        arrowHead(s, {4.95, 9.4}, {3.4, 6.5}, {7.8, 8.6});
        arrowHead(s, {19.05, 14.6}, {20.6, 17.5}, {16.2, 15.4});
        break;
    case ShellIcon::Layers:
        s.moveTo(12, 3);
        s.lineTo(21, 8);
        s.lineTo(12, 13);
        s.lineTo(3, 8);
        s.closeSubpath();
        polyline(s, {{3, 12.5}, {12, 17.5}, {21, 12.5}});
        polyline(s, {{3, 16.5}, {12, 21.5}, {21, 16.5}});
        break;
    case ShellIcon::Printer:
        polyline(s, {{7, 8}, {7, 3.5}, {17, 3.5}, {17, 8}});
        // The body outline is one line from (7, 17) round the top to (17, 17). It stays open
        // between those points so that no stroke crosses the sheet of paper, which spans the same
        // x range.
        polyline(s, {{7, 17}, {4.5, 17}});
        s.quadTo(3, 17, 3, 15.5);
        s.lineTo(3, 10);
        s.quadTo(3, 8, 5, 8);
        s.lineTo(19, 8);
        s.quadTo(21, 8, 21, 10);
        s.lineTo(21, 15.5);
        s.quadTo(21, 17, 19.5, 17);
        s.lineTo(17, 17);
        s.addRect(QRectF(7, 13.5, 10, 7));
        f.addPath(circle(17.5, 11, 1.1));
        break;
    case ShellIcon::Analytics:
        s.addPath(rounded(3, 3, 18, 18, 2.5));
        line(s, 8, 16.5, 8, 12.5);
        line(s, 12, 16.5, 12, 7.5);
        line(s, 16, 16.5, 16, 10.5);
        break;
    case ShellIcon::Contactless:
        s.addPath(circle(12, 12, 9));
        arc(s, 6.5, 12, 2.8, -45, 90);
        arc(s, 6.5, 12, 5.5, -45, 90);
        arc(s, 6.5, 12, 8.2, -40, 80);
        break;
    case ShellIcon::Person:
        s.addPath(person(12, 8, 4, 14, 7.5, 20.5));
        break;
    case ShellIcon::SupervisedUser:
        s.addPath(person(9, 8.5, 3.3, 14, 6, 19.5));
        s.addPath(circle(16.5, 7.5, 2.7));
        s.moveTo(16.3, 12.6);
        s.quadTo(21, 12.6, 21, 18);
        break;
    case ShellIcon::Shield:
        s.addPath(shield());
        break;
    case ShellIcon::Security:
        s.addPath(shield());
        polyline(s, {{8.8, 12}, {11.2, 14.4}, {15.4, 9.8}});
        break;
    case ShellIcon::Policy:
        s.addPath(shield());
        s.addPath(circle(11.5, 11.3, 2.6));
        line(s, 13.4, 13.2, 15.6, 15.4);
        break;
    case ShellIcon::Book:
        s.moveTo(12, 6.5);
        s.quadTo(8.5, 4.5, 3, 5);
        s.lineTo(3, 19);
        s.quadTo(8.5, 18.5, 12, 20.5);
        s.quadTo(15.5, 18.5, 21, 19);
        s.lineTo(21, 5);
        s.quadTo(15.5, 4.5, 12, 6.5);
        s.closeSubpath();
        line(s, 12, 6.5, 12, 20.5);
        break;
    case ShellIcon::Build:
        // The ring runs from 250 round to 540 degrees, that is 180, which leaves the lower left
        // open. The handle starts in that gap at (12.4, 12.2), about 4.8 from the centre and so on
        // the ring's radius.
        arc(s, 15.5, 8.5, 4.8, 250, 290);
        line(s, 12.4, 12.2, 4.8, 19.8);
        line(s, 15.5, 8.5, 17.8, 6.2);
        break;
    case ShellIcon::HomeRepair:
        s.addPath(rounded(3, 8.5, 18, 11.5, 2.5));
        polyline(s, {{9, 8.5}, {9, 6.5}});
        s.quadTo(9, 5, 10.5, 5);
        s.lineTo(13.5, 5);
        s.quadTo(15, 5, 15, 6.5);
        s.lineTo(15, 8.5);
        line(s, 3, 13.5, 21, 13.5);
        line(s, 8, 12, 8, 15);
        line(s, 16, 12, 16, 15);
        break;
    case ShellIcon::Campaign:
        s.moveTo(4.5, 9);
        s.lineTo(8, 9);
        s.lineTo(15.5, 5);
        s.lineTo(15.5, 19);
        s.lineTo(8, 15);
        s.lineTo(4.5, 15);
        s.quadTo(3, 15, 3, 13.5);
        s.lineTo(3, 10.5);
        s.quadTo(3, 9, 4.5, 9);
        line(s, 8, 15, 9.5, 20);
        s.moveTo(18.5, 9.5);
        s.quadTo(20.5, 12, 18.5, 14.5);
        break;
    case ShellIcon::Dashboard:
        // Two columns of tiles, each 18 units high including a gap of 2. The split is 10 + 6 on
        // the left and 6 + 10 on the right, so both end at y = 21.
        s.addPath(rounded(3, 3, 8, 10, 2));
        s.addPath(rounded(13, 3, 8, 6, 2));
        s.addPath(rounded(3, 15, 8, 6, 2));
        s.addPath(rounded(13, 11, 8, 10, 2));
        break;
    case ShellIcon::QueryStats:
        polyline(s, {{3, 16}, {7.5, 10.5}, {11, 13.5}, {16, 6}, {21, 9}});
        s.addPath(circle(15, 16, 3));
        line(s, 17.2, 18.2, 20, 21);
        break;
    case ShellIcon::Groups:
        s.addPath(person(12, 8, 3, 14, 6, 19));
        s.addPath(circle(5, 10, 2.2));
        s.addPath(circle(19, 10, 2.2));
        s.moveTo(1.8, 18);
        s.quadTo(2, 14.5, 5, 14.3);
        s.moveTo(22.2, 18);
        s.quadTo(22, 14.5, 19, 14.3);
        break;
    case ShellIcon::HowToRegister:
        s.addPath(circle(9.5, 8, 3.8));
        s.moveTo(2.5, 20);
        s.quadTo(2.5, 14.3, 9.5, 14.3);
        s.quadTo(11.8, 14.3, 13.3, 14.9);
        polyline(s, {{14.5, 17}, {16.7, 19.2}, {21, 14.6}});
        break;
    case ShellIcon::Bank:
        s.moveTo(3, 9.5);
        s.lineTo(12, 4);
        s.lineTo(21, 9.5);
        s.closeSubpath();
        for (qreal x : {6.0, 10.0, 14.0, 18.0})
            line(s, x, 12, x, 17);
        line(s, 3, 20, 21, 20);
        break;
    case ShellIcon::CreditScore:
        s.addPath(card(2.5, 5, 19, 14));
        line(s, 6, 13.5, 10.5, 13.5);
        polyline(s, {{13.5, 14}, {15.5, 16}, {19, 12.2}});
        break;
    case ShellIcon::CreditCard:
        s.addPath(card(2.5, 5, 19, 14));
        line(s, 6, 14.5, 10.5, 14.5);
        break;
    case ShellIcon::Devices:
        s.addPath(rounded(2.5, 4, 15, 11, 2));
        line(s, 6, 19, 12, 19);
        line(s, 9, 15, 9, 19);
        s.addPath(rounded(16, 9, 5.5, 11, 1.5));
        break;
    case ShellIcon::Rule:
        polyline(s, {{3, 7}, {5, 9}, {8.8, 5}});
        line(s, 12, 7, 21, 7);
        line(s, 3.5, 14.5, 8, 19);
        line(s, 8, 14.5, 3.5, 19);
        line(s, 12, 16.8, 21, 16.8);
        break;
    case ShellIcon::Tune:
        // Each slider track stops 2.5 units short of its knob on either side: the upper knob at x
        // = 15 sits in the gap from 12.5 to 17.5.
        line(s, 3, 7, 12.5, 7);
        line(s, 17.5, 7, 21, 7);
        line(s, 15, 4.5, 15, 9.5);
        line(s, 3, 17, 6.5, 17);
        line(s, 11.5, 17, 21, 17);
        line(s, 9, 14.5, 9, 19.5);
        break;
    case ShellIcon::Language:
        s.addPath(circle(12, 12, 9));
        s.addEllipse(QPointF(12, 12), 4, 9);
        line(s, 3, 12, 21, 12);
        // The two shorter parallels end just inside the globe. At 4.5 units from the centre a
        // circle of radius 9 is about 7.8 wide to each side, and the lines reach 7.4.
        line(s, 4.6, 7.5, 19.4, 7.5);
        line(s, 4.6, 16.5, 19.4, 16.5);
        break;
    case ShellIcon::Translate:
        line(s, 3, 5.5, 12, 5.5);
        line(s, 7.5, 3.5, 7.5, 5.5);
        s.moveTo(10, 5.5);
        s.quadTo(9.2, 11, 4, 15);
        s.moveTo(5.5, 9);
        s.quadTo(8, 13.5, 11.5, 15);
        polyline(s, {{12.5, 21}, {16.5, 11}, {20.5, 21}});
        line(s, 14, 17.5, 19, 17.5);
        break;
    case ShellIcon::Logout:
        s.moveTo(10, 4);
        s.lineTo(6, 4);
        s.quadTo(4, 4, 4, 6);
        s.lineTo(4, 18);
        s.quadTo(4, 20, 6, 20);
        s.lineTo(10, 20);
        line(s, 9.5, 12, 20.5, 12);
        arrowHead(s, {20.5, 12}, {16.5, 8}, {16.5, 16});
        break;
    case ShellIcon::LockClock:
        s.addPath(rounded(3.5, 10, 11, 10, 2));
        s.moveTo(6, 10);
        s.lineTo(6, 7.5);
        s.cubicTo(6, 3.5, 12, 3.5, 12, 7.5);
        s.lineTo(12, 10);
        // A solid clock face; paintShellIcon adds the hands at fixed coordinates, so the two have
        // to be moved together.
        f.addPath(circle(17.5, 16.5, 5));
        break;
    case ShellIcon::ChevronBack:
        polyline(s, {{14.5, 6}, {8.5, 12}, {14.5, 18}});
        break;
    case ShellIcon::ArrowBack:
        // Drawn pointing left; paintShellIcon flips it for right-to-left layouts.
        line(s, 19, 12, 5, 12);
        polyline(s, {{11, 6}, {5, 12}, {11, 18}});
        break;
    case ShellIcon::QrCode:
        s.addPath(rounded(3, 3, 7, 7, 1.5));
        s.addPath(rounded(14, 3, 7, 7, 1.5));
        s.addPath(rounded(3, 14, 7, 7, 1.5));
        // The first three squares sit centred in the corner frames, for example 5.4 + 1.1 = 6.5 =
        // 3 + 7 / 2. The other five form the loose pattern in the remaining corner.
        f.addRect(QRectF(5.4, 5.4, 2.2, 2.2));
        f.addRect(QRectF(16.4, 5.4, 2.2, 2.2));
        f.addRect(QRectF(5.4, 16.4, 2.2, 2.2));
        f.addRect(QRectF(13.5, 13.5, 2.6, 2.6));
        f.addRect(QRectF(18.4, 13.5, 2.6, 2.6));
        f.addRect(QRectF(16, 16, 2.6, 2.6));
        f.addRect(QRectF(13.5, 18.4, 2.6, 2.6));
        f.addRect(QRectF(18.4, 18.4, 2.6, 2.6));
        break;
    case ShellIcon::Check:
        polyline(s, {{5.5, 12.5}, {10, 17}, {18.5, 8}});
        break;
    case ShellIcon::Warning:
        s.moveTo(12, 3.5);
        s.lineTo(21.5, 20);
        s.lineTo(2.5, 20);
        s.closeSubpath();
        line(s, 12, 9.5, 12, 14);
        f.addPath(circle(12, 17, 1.2));
        break;
    case ShellIcon::OfflineBolt:
        s.addPath(circle(12, 12, 9));
        f.moveTo(13.2, 5.5);
        f.lineTo(7.5, 13);
        f.lineTo(11.5, 13);
        f.lineTo(10.6, 18.5);
        f.lineTo(16.5, 11);
        f.lineTo(12.4, 11);
        f.closeSubpath();
        break;
    case ShellIcon::EyeOff:
        s.moveTo(2.5, 12);
        s.quadTo(7, 5, 12, 5);
        s.quadTo(17, 5, 21.5, 12);
        s.quadTo(17, 19, 12, 19);
        s.quadTo(7, 19, 2.5, 12);
        s.addPath(circle(12, 12, 3));
        line(s, 4, 4, 20, 20);
        break;
    case ShellIcon::Close:
        line(s, 6, 6, 18, 18);
        line(s, 18, 6, 6, 18);
        break;
    // An icon without a case yields two empty paths, so it shows up as blank space instead of
    // failing.
    default:
        break;
    }
    return d;
}

// Keeps its own copies of icon, colour and direction, so the QIcon can be painted at any size long
// after the call that made it.
class ShellIconEngine : public QIconEngine {
public:
    ShellIconEngine(ShellIcon icon, QColor color, Qt::LayoutDirection direction)
        : icon(icon), color(color), direction(direction)
    {
    }

    // Disabled lowers the colour's existing alpha instead of replacing it, so an alpha of 0.5
    // becomes 0.225. The other modes, and the on/off state, look the same.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor shown = color;
        if (mode == QIcon::Disabled)
            shown.setAlphaF(shown.alphaF() * 0.45f);
        paintShellIcon(*painter, rect, icon, shown, direction);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, so it must be cleared before the lines are drawn
        // over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new ShellIconEngine(icon, color, direction); }

private:
    ShellIcon icon;
    QColor color;
    Qt::LayoutDirection direction;
};

} // namespace

void paintShellIcon(QPainter& painter, const QRectF& rect, ShellIcon icon, const QColor& color,
                    Qt::LayoutDirection direction, qreal strokeWidth)
{
    if (const auto own = designSystemIcon(icon)) {
        paintAppIcon(painter, rect, *own, color, direction);
        return;
    }
    const Drawing drawing = drawingFor(icon);
    // The shorter side sets the scale, so the icon stays square and centred: a 40 x 24 rectangle
    // gets a 24 unit icon with 8 units free at each end.
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    // Painter transforms act on points in reverse order of these calls: first the grid centre
    // moves to the origin, then comes the optional flip, then the scaling, then the move to the
    // rectangle's centre. In a 48 x 48 rectangle at the origin, (3, 11) becomes (-9, -1), then
    // (-18, -2), then (6, 22).
    painter.scale(side / 24.0, side / 24.0);
    // The flip has to come before the -12 shift in the code so that it mirrors about x = 12: the
    // arrow tip goes from x = 5 to x = 19. Other icons drawn here ignore direction.
    if (icon == ShellIcon::ArrowBack && direction == Qt::RightToLeft)
        painter.scale(-1, 1);
    painter.translate(-12, -12);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Clears whatever brush the caller had set, which would otherwise fill the outlines.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawing.stroked);
    // Filled parts are painted without a pen, because a stroke would add half its width all round:
    // a dot of radius 1.4 would grow to 2.4.
    if (!drawing.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(drawing.filled);
    }
    if (icon == ShellIcon::LockClock) {
        // The clock's hands are cut out of its filled face.
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Drawn in opaque white whatever the icon's colour, and after the filled pass, since the
        // face would otherwise cover the hands.
        QPainterPath hands;
        polyline(hands, {{17.5, 13.8}, {17.5, 16.7}, {19.4, 17.8}});
        painter.drawPath(hands);
    }
    painter.restore();
}

// The QIcon takes ownership of the engine. Colour and direction are fixed at this point, so a
// change of theme or language needs a new icon.
QIcon shellIcon(ShellIcon icon, const QColor& color, Qt::LayoutDirection direction)
{
    return QIcon(new ShellIconEngine(icon, color, direction));
}

} // namespace pelvora
