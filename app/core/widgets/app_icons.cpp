/*
 * Draws a set of named vector icons on a 24 x 24 grid. The entries table pairs a name with a
 * function that adds shapes to two paths, one to be stroked and one to be filled; drawings() runs
 * these functions once, on first use, and keeps the results in a hash. find() looks a name up
 * there, and paintDrawing() scales the result into a rectangle, flipped for right-to-left layouts
 * where the icon asks for it. Callers reach this through icons(), as a direct paint, a cached
 * pixmap or a QIcon whose engine comes back to the same set.
 */
#include "app/core/widgets/app_icons.h"

#include <QHash>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmapCache>
#include <QSet>

#include <cmath>
#include <initializer_list>

namespace pelvora {

namespace {

// One icon: the stroked outline and the filled parts, on the 24 x 24 grid.
struct Drawing {
    // Painted with a pen and no brush, so closed shapes in here stay hollow.
    QPainterPath stroked;
    // Painted after the outline with the colour as brush and no pen. It may stay empty, and is
    // then skipped.
    QPainterPath filled;
    // Copied from the table entry; true means the picture is flipped in right-to-left layouts.
    bool directional = false;
};

// ---- Shapes shared by several icons ----

void circle(QPainterPath& p, qreal cx, qreal cy, qreal r) { p.addEllipse(QPointF(cx, cy), r, r); }

// The round frame that fills the grid.
void ring(QPainterPath& p) { circle(p, 12, 12, 9); }

void rounded(QPainterPath& p, qreal x, qreal y, qreal w, qreal h, qreal r) { p.addRoundedRect(QRectF(x, y, w, h), r, r); }

// Starts a subpath of its own, so it does not join on to whatever the path held before. The
// current position is left at the second point.
void line(QPainterPath& p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

// The first point moves and the later ones draw, so this too begins a separate subpath. An empty
// list adds nothing.
void polyline(QPainterPath& p, const QList<QPointF>& points)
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

// A line and its mirror image across the grid's upright middle.
void withMirror(QPainterPath& p, const QList<QPointF>& points)
{
    polyline(p, points);
    // Mirroring maps x to 24 - x and keeps y: the bug's leg from (7.5, 12) to (4, 10.5) gets a
    // partner from (16.5, 12) to (20, 10.5). A point at x = 12 maps to itself, so both halves meet
    // there.
    QList<QPointF> mirrored;
    for (const QPointF& point : points)
        mirrored << QPointF(24 - point.x(), point.y());
    polyline(p, mirrored);
}

// The closing edge comes from closeSubpath, so the list does not repeat its first point. Closing
// also gives the first corner a proper join instead of two line ends.
void polygon(QPainterPath& p, const QList<QPointF>& points)
{
    polyline(p, points);
    p.closeSubpath();
}

// A point of a line, with the radius its corner is rounded by.
struct Corner {
    qreal x;
    qreal y;
    // Zero keeps the corner sharp. The radius of the first and last corner of a line is not read.
    qreal r = 0;
};

// `r` on from `from` towards `to`, along one axis.
qreal towards(qreal from, qreal to, qreal r) { return from + (to > from ? r : to < from ? -r : 0); }

// A line through `corners`, each rounded by its own radius (a rounded corner joins an upright edge
// to a level one). An outline that comes back to its first point ends where its last rounded corner
// ends, with no step of no length.
void roundedPolyline(QPainterPath& p, std::initializer_list<Corner> corners)
{
    // The first corner is read without a check, so the list must not be empty.
    const Corner* c = corners.begin();
    const qsizetype last = qsizetype(corners.size()) - 1;
    p.moveTo(c[0].x, c[0].y);
    for (qsizetype i = 1; i < last; ++i) {
        if (c[i].r == 0) {
            p.lineTo(c[i].x, c[i].y);
            continue;
        }
        // Stops short of the corner by its radius, then curves round it with the corner itself as
        // control point. For {4, 4, 2} between {15.5, 4} and {4, 15.5} the line ends at (6, 4) and
        // the curve at (4, 6). Both edges must run along an axis: on a slanted edge x and y would
        // each move by the full radius and leave the edge.
        p.lineTo(towards(c[i].x, c[i - 1].x, c[i].r), towards(c[i].y, c[i - 1].y, c[i].r));
        p.quadTo(c[i].x, c[i].y, towards(c[i].x, c[i + 1].x, c[i].r), towards(c[i].y, c[i + 1].y, c[i].r));
    }
    // A closed outline therefore starts one radius past its last rounded corner. The megaphone
    // starts at (4.5, 9), and its last corner {3, 9, 1.5} also ends there, so no further line is
    // added.
    if (p.currentPosition() != QPointF(c[last].x, c[last].y))
        p.lineTo(c[last].x, c[last].y);
}

// Level lines one under another, `gap` apart, each from `x` to its own end: text, a list, a menu.
void rows(QPainterPath& p, qreal x, qreal y, qreal gap, std::initializer_list<qreal> ends)
{
    for (qreal end : ends) {
        line(p, x, y, end, y);
        // Moves down after the line is drawn, so the first one lies at the given y: the menu's 6.5
        // with a gap of 5.5 gives 6.5, 12 and 17.5.
        y += gap;
    }
}

// Three dots `step` apart around `centre`.
void dots(QPainterPath& p, QPointF centre, QPointF step, qreal r)
{
    // The step is a vector, so the same helper makes a row or a column: {4.5, 0} around x = 12
    // gives 7.5, 12 and 16.5, while {0, 6.5} stacks the dots upright.
    for (const QPointF& at : {centre - step, centre, centre + step})
        circle(p, at.x(), at.y(), r);
}

// The arms reach `half` from the centre, so the sign is twice that wide and high.
void plus(QPainterPath& p, qreal cx, qreal cy, qreal half)
{
    line(p, cx, cy - half, cx, cy + half);
    line(p, cx - half, cy, cx + half, cy);
}

// Here `half` is measured along each axis, not along the arm: 6 around (12, 12) gives diagonals
// between (6, 6) and (18, 18) and between (18, 6) and (6, 18).
void cross(QPainterPath& p, qreal cx, qreal cy, qreal half)
{
    line(p, cx - half, cy - half, cx + half, cy + half);
    line(p, cx + half, cy - half, cx - half, cy + half);
}

// The diagonal that strikes an icon out, `inset` from the grid's corners.
void strike(QPainterPath& p, qreal inset = 3.5) { line(p, inset, inset, 24 - inset, 24 - inset); }

// Squares of `side`, each from its top left corner.
void squares(QPainterPath& p, std::initializer_list<QPointF> corners, qreal side)
{
    for (const QPointF& at : corners)
        p.addRect(QRectF(at, QSizeF(side, side)));
}

// The floor of a tray across the grid at `y`, dipping 2.5 in its middle; the dip's rim is `rim`
// from the centre.
void trayFloor(QPainterPath& p, qreal left, qreal right, qreal y, qreal rim)
{
    // The bottom of the dip is fixed from 9.5 to 14.5, so `rim` has to exceed 2.5 for its sides to
    // slope outwards. With 3.5 the left side falls from x = 8.5 to 9.5.
    polyline(p, {{left, y}, {12 - rim, y}, {9.5, y + 2.5}, {14.5, y + 2.5}, {12 + rim, y}, {right, y}});
}

// A calendar page `inset` from the grid's sides, ruled under its head at `ruleY`, with the two
// rings that hold it down to `ringsBottom`.
void calendarPage(QPainterPath& p, qreal inset, qreal ruleY, qreal ringsBottom)
{
    // The page starts at y = 5 and leaves `inset` free below: an inset of 3.5 gives a page 17 wide
    // and 15.5 high that ends at 20.5.
    rounded(p, inset, 5, 24 - 2 * inset, 24 - inset - 5, 2.5);
    line(p, inset, ruleY, 24 - inset, ruleY);
    // The rings begin at y = 3, two units above the page's top edge, so they stick out over it.
    line(p, 8, 3, 8, ringsBottom);
    line(p, 16, 3, 16, ringsBottom);
}

// A slider across the grid at `y`, its knob at `knobX` parting the track.
void slider(QPainterPath& p, qreal y, qreal knobX)
{
    // The track stops 2.5 short of the knob on both sides: with the knob at 15 it runs from 3 to
    // 12.5 and from 17.5 to 21. The knob has to lie between 5.5 and 18.5, or one of the pieces
    // would turn back on itself.
    line(p, 3, y, knobX - 2.5, y);
    line(p, knobX + 2.5, y, 21, y);
    line(p, knobX, y - 2.5, knobX, y + 2.5);
}

// Three sides of a box, open at `openY`: a door, a clasp, a lid's handle.
void threeSides(QPainterPath& p, qreal left, qreal right, qreal openY, qreal closedY)
{
    // The open side may face either way. The bin's handle opens at 6.5 and closes at 4, so it
    // stands up; the archive box's clasp opens at 11.5 and closes at 13, so it hangs down.
    polyline(p, {{left, openY}, {left, closedY}, {right, closedY}, {right, openY}});
}

// An open arc around (cx, cy), angles in degrees counter-clockwise from three o'clock.
void arc(QPainterPath& p, qreal cx, qreal cy, qreal r, qreal start, qreal sweep)
{
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    // Moves to where the arc begins, because arcTo alone would draw a straight line there from the
    // current position. A negative sweep runs clockwise.
    p.arcMoveTo(box, start);
    p.arcTo(box, start, sweep);
}

// Drawn as one line through the tip, so the pen's round join falls on the point of the arrow.
void arrowHead(QPainterPath& p, QPointF tip, QPointF back1, QPointF back2) { polyline(p, {back1, tip, back2}); }

// A level arrow at height `y` from `fromX` to `toX`, its head `head` long.
void arrow(QPainterPath& p, qreal fromX, qreal toX, qreal y, qreal head)
{
    line(p, fromX, y, toX, y);
    // The head lies behind the tip whichever way the arrow runs: from 5 to 19 with a head of 6 it
    // starts at 13, from 19 to 5 at 11. Going back and sideways by the same length sets its legs
    // at 45 degrees.
    const qreal backX = toX > fromX ? toX - head : toX + head;
    arrowHead(p, {toX, y}, {backX, y - head}, {backX, y + head});
}

// Just the dome and the upper end of the sides move with `top`; the flared foot and the clapper
// stay where they are. A lower dome thus makes a shorter bell, which the icon with a plus sign
// uses.
void bell(QPainterPath& p, qreal top)
{
    p.moveTo(6, 16.5);
    p.lineTo(6, top + 7);
    p.cubicTo(6, top + 3, 8.7, top, 12, top);
    p.cubicTo(15.3, top, 18, top + 3, 18, top + 7);
    p.lineTo(18, 16.5);
    p.lineTo(19.5, 18);
    p.lineTo(4.5, 18);
    p.closeSubpath();
    // The clapper is an open curve of its own, begun after the bell's outline has been closed.
    p.moveTo(10.2, 20.6);
    p.quadTo(12, 21.8, 13.8, 20.6);
}

// The two halves mirror each other about x = 12, control points included: 19.5 pairs with 4.5 and
// 16.5 with 7.5. A change to one side needs its counterpart on the other.
void shield(QPainterPath& p)
{
    p.moveTo(12, 3);
    p.lineTo(19.5, 6);
    p.lineTo(19.5, 11.5);
    p.cubicTo(19.5, 16, 16.5, 19.3, 12, 21);
    p.cubicTo(7.5, 19.3, 4.5, 16, 4.5, 11.5);
    p.lineTo(4.5, 6);
    p.closeSubpath();
}

// A bank card with its magnetic stripe.
void card(QPainterPath& p, qreal x, qreal y, qreal w, qreal h)
{
    rounded(p, x, y, w, h, 2.5);
    // The stripe lies a fixed 4.5 below the top edge, whatever the card's height.
    line(p, x, y + 4.5, x + w, y + 4.5);
}

void cloud(QPainterPath& p)
{
    p.moveTo(7, 18);
    p.cubicTo(4.2, 18, 2.5, 16, 2.5, 13.8);
    p.cubicTo(2.5, 11.6, 4.2, 10, 6.3, 9.8);
    p.cubicTo(7, 7, 9.4, 5, 12.3, 5);
    p.cubicTo(15.6, 5, 18.1, 7.4, 18.5, 10.4);
    p.cubicTo(20.3, 10.7, 21.5, 12.2, 21.5, 14.1);
    p.cubicTo(21.5, 16.3, 19.8, 18, 17.6, 18);
    // Closing draws the flat base along y = 18, from 17.6 back to 7.
    p.closeSubpath();
}

// Two arrows chasing each other round a circle.
void arrowsAround(QPainterPath& p, qreal cx, qreal cy, qreal r)
{
    // The arc runs from 30 to 180 degrees and so ends at (cx - r, cy), where the two short lines
    // make its arrow head. The second arc does the same from 210 to 360 degrees on the right,
    // which leaves two gaps of 30 degrees. The heads have a fixed size and do not shrink with `r`.
    arc(p, cx, cy, r, 30, 150);
    line(p, cx - r, cy, cx - r - 2.2, cy - 2.4);
    line(p, cx - r, cy, cx - r + 2.4, cy - 2.0);
    arc(p, cx, cy, r, 210, 150);
    line(p, cx + r, cy, cx + r + 2.2, cy + 2.4);
    line(p, cx + r, cy, cx + r - 2.4, cy + 2.0);
}

void syncArrows(QPainterPath& p)
{
    arc(p, 12, 12, 7.5, 20, 150);
    arc(p, 12, 12, 7.5, 200, 150);
    // The second head is the first one turned half round the grid's centre, (x, y) becoming (24 -
    // x, 24 - y): the tip (4.95, 9.4) pairs with (19.05, 14.6). Both tips lie on the circle of
    // radius 7.5, to within rounding.
    arrowHead(p, {4.95, 9.4}, {3.4, 6.5}, {7.8, 8.6});
    arrowHead(p, {19.05, 14.6}, {20.6, 17.5}, {16.2, 15.4});
}

void person(QPainterPath& p, qreal cx, qreal headY, qreal headR, qreal shoulderY, qreal half, qreal bottom)
{
    circle(p, cx, headY, headR);
    // The shoulders are two curves that rise upright from the bottom corners and meet level at
    // (cx, shoulderY). They stay open below. Keep shoulderY under headY + headR, or the body runs
    // into the head: for the plain person the head ends at 12 and the shoulders begin at 14.
    p.moveTo(cx - half, bottom);
    p.quadTo(cx - half, shoulderY, cx, shoulderY);
    p.quadTo(cx + half, shoulderY, cx + half, bottom);
}

void eyeOutline(QPainterPath& p)
{
    // Four curves, one for each quarter, symmetrical both ways about (12, 12); the iris is a
    // separate circle around that point.
    p.moveTo(2.5, 12);
    p.cubicTo(5, 7, 8.5, 5, 12, 5);
    p.cubicTo(15.5, 5, 19, 7, 21.5, 12);
    p.cubicTo(19, 17, 15.5, 19, 12, 19);
    p.cubicTo(8.5, 19, 5, 17, 2.5, 12);
    p.closeSubpath();
    circle(p, 12, 12, 3);
}

// The fan of a wireless signal.
void wifiFan(QPainterPath& s, QPainterPath& f)
{
    // Starting at 45 degrees with a sweep of 90 centres the arcs on straight up. Their common
    // centre is the filled dot at the bottom, and the radii are one, two and three times 3.84, so
    // the bands are evenly spaced.
    for (qreal r : {3.84, 7.68, 11.52})
        arc(s, 12, 19.7, r, 45, 90);
    circle(f, 12, 19.7, 1.35);
}

// A shop's awning and walls.
void shopFront(QPainterPath& p)
{
    polyline(p, {{3.5, 9}, {5, 4}, {19, 4}, {20.5, 9}});
    // Three scallops hang from the awning, meeting at x = 9 and x = 15 and reaching down to 11.5,
    // where the walls begin. The space between the walls is left for the caller to furnish.
    p.moveTo(3.5, 9);
    p.quadTo(3.5, 11.5, 6.3, 11.5);
    p.quadTo(9, 11.5, 9, 9);
    p.quadTo(9, 11.5, 12, 11.5);
    p.quadTo(15, 11.5, 15, 9);
    p.quadTo(15, 11.5, 17.7, 11.5);
    p.quadTo(20.5, 11.5, 20.5, 9);
    polyline(p, {{5, 11.5}, {5, 20}, {19, 20}, {19, 11.5}});
}

// A map pin.
void pin(QPainterPath& p)
{
    p.moveTo(12, 21);
    p.cubicTo(12, 21, 19, 14.8, 19, 9.5);
    // The box has its centre at (12, 9.5) and a radius of 7, so the arc begins at (19, 9.5),
    // exactly where the curve before it ended, and passes over the top to (5, 9.5). If one of
    // these moves without the other, arcTo fills the gap with a straight line.
    p.arcTo(QRectF(5, 2.5, 14, 14), 0, 180);
    p.cubicTo(5, 14.8, 12, 21, 12, 21);
    p.closeSubpath();
}

// A padlock with its keyhole, the shackle's right leg down in the body or swung up out of it.
void padlock(QPainterPath& s, QPainterPath& f, bool open)
{
    rounded(s, 5, 10.5, 14, 10, 2.5);
    circle(f, 12, 15.5, 1.4);
    // The left leg and the top left curve are common to both states. The closed shackle comes down
    // to the body's top edge at 10.5; the open one stops in the air at (15.8, 6.2).
    s.moveTo(8, 10.5);
    s.lineTo(8, 7.5);
    s.cubicTo(8, 5, 9.8, 3.5, 12, 3.5);
    if (open) {
        s.cubicTo(13.8, 3.5, 15.3, 4.5, 15.8, 6.2);
    } else {
        s.cubicTo(14.2, 3.5, 16, 5, 16, 7.5);
        s.lineTo(16, 10.5);
    }
}

// The caller decides which way up the mark stands: info puts the dot at 7.8, above a stroke from
// 11 to 16.5, while error puts it at 16.4, below a stroke from 7.2 to 13.
void circledMark(QPainterPath& s, QPainterPath& f, qreal strokeTop, qreal strokeBottom, qreal dotY)
{
    ring(s);
    line(s, 12, strokeTop, 12, strokeBottom);
    circle(f, 12, dotY, 1.25);
}

// The four corners of a scan frame, sharp or rounded by `r`.
void scanCorners(QPainterPath& p, qreal left, qreal top, qreal right, qreal bottom, qreal leg, qreal r = 0)
{
    // The radius belongs to the middle point, so `r` must not exceed `leg`. With a leg of 4.5 and
    // a radius of 2 the corner at (4, 4) runs up from (4, 8.5) to (4, 6), curves to (6, 4) and
    // goes on to (8.5, 4).
    roundedPolyline(p, {{left, top + leg}, {left, top, r}, {left + leg, top}});
    roundedPolyline(p, {{right - leg, top}, {right, top, r}, {right, top + leg}});
    roundedPolyline(p, {{right, bottom - leg}, {right, bottom, r}, {right - leg, bottom}});
    roundedPolyline(p, {{left + leg, bottom}, {left, bottom, r}, {left, bottom - leg}});
}

// ---- The set ----

using Draw = void (*)(QPainterPath& s, QPainterPath& f);

// One row of the table. The drawing function is a plain function pointer, so the lambdas in the
// table cannot capture anything; they work on the two paths they are given, which are empty at the
// start.
struct Entry {
    const char* name;
    Draw draw;
    bool directional = false;
};

// Adding an icon takes one row here. Names must be unique, since they become the keys of the hash,
// and the order of the rows is the order names() returns. The whole outline is painted before the
// filled parts, in whatever order a function adds them.
const Entry entries[] = {
    // Status and actions
    {"check", [](QPainterPath& s, QPainterPath&) { polyline(s, {{5.5, 12.5}, {10, 17}, {18.5, 8}}); }},
    {"check-circle",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         polyline(s, {{8, 12.4}, {10.8, 15.2}, {16.2, 9.4}});
     }},
    {"cancel-circle",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         cross(s, 12, 12, 3);
     }},
    {"info", [](QPainterPath& s, QPainterPath& f) { circledMark(s, f, 11, 16.5, 7.8); }},
    {"error", [](QPainterPath& s, QPainterPath& f) { circledMark(s, f, 7.2, 13, 16.4); }},
    {"warning",
     [](QPainterPath& s, QPainterPath& f) {
         polygon(s, {{12, 3.5}, {21.5, 20}, {2.5, 20}});
         line(s, 12, 9.5, 12, 14);
         circle(f, 12, 17, 1.2);
     }},
    {"close", [](QPainterPath& s, QPainterPath&) { cross(s, 12, 12, 6); }},
    {"search",
     [](QPainterPath& s, QPainterPath&) {
         circle(s, 10.5, 10.5, 6.5);
         line(s, 15.5, 15.5, 20.5, 20.5);
     }},
    {"menu", [](QPainterPath& s, QPainterPath&) { rows(s, 4, 6.5, 5.5, {20, 20, 20}); }},
    {"copy",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 8.5, 8.5, 11.5, 11.5, 2);
         // The sheet behind is an open line that stops at the front sheet's edges, at (15.5, 8.5)
         // and (8.5, 15.5). A full rectangle would show through, because nothing in the outline
         // covers what lies under it.
         roundedPolyline(s, {{15.5, 8.5}, {15.5, 4, 2}, {4, 4, 2}, {4, 15.5, 2}, {8.5, 15.5}});
     }},
    {"paste",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 5, 5, 14, 16, 2);
         rounded(s, 9, 3, 6, 4, 1.2);
         rows(s, 8.5, 12, 4, {15.5, 13.5});
     }},
    {"delete",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 4, 6.5, 20, 6.5);
         threeSides(s, 9.5, 14.5, 6.5, 4);
         // The bin narrows downwards, from 6 and 18 at the rim to 7 and 17 near the floor, where
         // two curves round the corners.
         s.moveTo(6, 6.5);
         s.lineTo(7, 19);
         s.quadTo(7.2, 20.5, 8.7, 20.5);
         s.lineTo(15.3, 20.5);
         s.quadTo(16.8, 20.5, 17, 19);
         s.lineTo(18, 6.5);
         line(s, 10.2, 10.5, 10.2, 16.5);
         line(s, 13.8, 10.5, 13.8, 16.5);
     }},
    {"pause",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         withMirror(s, {{10, 8.5}, {10, 15.5}});
     }},
    {"tune",
     [](QPainterPath& s, QPainterPath&) {
         slider(s, 7, 15);
         slider(s, 17, 9);
     }},
    {"rule",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{3, 7}, {5, 9}, {8.8, 5}});
         line(s, 12, 7, 21, 7);
         // The cross covers 3.5 to 8 across and 14.5 to 19 down, so it lines up under the tick
         // above it.
         cross(s, 5.75, 16.75, 2.25);
         line(s, 12, 16.8, 21, 16.8);
     }},
    {"sync", [](QPainterPath& s, QPainterPath&) { syncArrows(s); }},
    {"sync-problem",
     [](QPainterPath& s, QPainterPath& f) {
         syncArrows(s);
         line(s, 12, 8.6, 12, 12.6);
         circle(f, 12, 15.2, 1.0);
     }},
    {"download-done",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{6, 10.5}, {10, 14.5}, {18, 6.5}});
         line(s, 5, 19.5, 19, 19.5);
     }},
    {"eye", [](QPainterPath& s, QPainterPath&) { eyeOutline(s); }},
    {"eye-off",
     [](QPainterPath& s, QPainterPath&) {
         eyeOutline(s);
         strike(s, 4);
     }},
    {"chevron-up", [](QPainterPath& s, QPainterPath&) { polyline(s, {{6, 15}, {12, 9}, {18, 15}}); }},
    // Points left in both reading directions.
    {"chevron-left", [](QPainterPath& s, QPainterPath&) { polyline(s, {{14.5, 6}, {8.5, 12}, {14.5, 18}}); }},
    {"chevron-forward", [](QPainterPath& s, QPainterPath&) { polyline(s, {{9.5, 6}, {15.5, 12}, {9.5, 18}}); }, true},
    {"arrow-forward", [](QPainterPath& s, QPainterPath&) { arrow(s, 5, 19, 12, 6); }, true},
    {"arrow-back", [](QPainterPath& s, QPainterPath&) { arrow(s, 19, 5, 12, 6); }, true},
    {"login",
     [](QPainterPath& s, QPainterPath&) {
         roundedPolyline(s, {{14, 4}, {20, 4, 2}, {20, 20, 2}, {14, 20}});
         // The arrow ends at 14.5, just past the frame's open side at 14, so it points into the
         // doorway. For logout it starts inside the frame, at 9.5, and leads out.
         arrow(s, 4, 14.5, 12, 4);
     }},
    {"logout",
     [](QPainterPath& s, QPainterPath&) {
         roundedPolyline(s, {{10, 4}, {4, 4, 2}, {4, 20, 2}, {10, 20}});
         arrow(s, 9.5, 20.5, 12, 4);
     }},

    // People and security
    {"person", [](QPainterPath& s, QPainterPath&) { person(s, 12, 8, 4, 14, 7.5, 20.5); }},
    {"supervised-user",
     [](QPainterPath& s, QPainterPath&) {
         person(s, 9, 8.5, 3.3, 14, 6, 19.5);
         circle(s, 16.5, 7.5, 2.7);
         // Just the right half of the second person's shoulders is drawn, since the left half
         // would run through the person in front.
         s.moveTo(16.3, 12.6);
         s.quadTo(21, 12.6, 21, 18);
     }},
    {"groups",
     [](QPainterPath& s, QPainterPath&) {
         person(s, 12, 8, 3, 14, 6, 19);
         circle(s, 5, 10, 2.2);
         circle(s, 19, 10, 2.2);
         // The figures at the sides have half a shoulder line each. The right one mirrors the
         // left: 1.8 and 22.2, 2 and 22, 5 and 19 add up to 24.
         s.moveTo(1.8, 18);
         s.quadTo(2, 14.5, 5, 14.3);
         s.moveTo(22.2, 18);
         s.quadTo(22, 14.5, 19, 14.3);
     }},
    {"how-to-register",
     [](QPainterPath& s, QPainterPath&) {
         circle(s, 9.5, 8, 3.8);
         s.moveTo(2.5, 20);
         s.quadTo(2.5, 14.3, 9.5, 14.3);
         // The shoulder line breaks off at x = 13.3 to leave room for the tick that starts at
         // 14.5.
         s.quadTo(11.8, 14.3, 13.3, 14.9);
         polyline(s, {{14.5, 17}, {16.7, 19.2}, {21, 14.6}});
     }},
    {"badge",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3, 6, 18, 13, 2.5);
         circle(s, 9, 12, 2.2);
         s.moveTo(5.8, 16.5);
         s.cubicTo(6.5, 15, 7.6, 14.6, 9, 14.6);
         s.cubicTo(10.4, 14.6, 11.5, 15, 12.2, 16.5);
         line(s, 14.5, 11, 18, 11);
         line(s, 14.5, 14.5, 17, 14.5);
         threeSides(s, 10, 14, 6, 4);
     }},
    {"lock", [](QPainterPath& s, QPainterPath& f) { padlock(s, f, false); }},
    {"lock-open", [](QPainterPath& s, QPainterPath& f) { padlock(s, f, true); }},
    {"lock-clock",
     [](QPainterPath& s, QPainterPath& f) {
         rounded(s, 3.5, 10, 11, 10, 2);
         s.moveTo(6, 10);
         s.lineTo(6, 7.5);
         s.cubicTo(6, 3.5, 12, 3.5, 12, 7.5);
         s.lineTo(12, 10);
         // The clock's hands are cut out of its filled face, so whatever lies beneath shows
         // through them.
         QPainterPath face;
         circle(face, 17.5, 16.5, 5);
         QPainterPath hands;
         polyline(hands, {{17.5, 13.8}, {17.5, 16.7}, {19.4, 17.8}});
         QPainterPathStroker stroker;
         stroker.setWidth(1.6);
         stroker.setCapStyle(Qt::RoundCap);
         stroker.setJoinStyle(Qt::RoundJoin);
         // The hands have to be widened to a shape 1.6 across before they are subtracted: path
         // operations work on areas, and a bare bent line would be closed and cut out as a
         // triangle.
         f.addPath(face.subtracted(stroker.createStroke(hands)));
     }},
    {"password",
     [](QPainterPath& s, QPainterPath& f) {
         rounded(s, 2.5, 7, 19, 10, 3);
         dots(f, {12, 12}, {4.5, 0}, 1.4);
     }},
    {"fingerprint",
     [](QPainterPath& s, QPainterPath&) {
         arc(s, 12, 12.5, 8, 20, 140);
         arc(s, 12, 13, 5.5, 0, 180);
         // The ridge continues downwards from the left end of the arc above it, at (6.5, 13), and
         // the curve after it does the same from the right end at (17.5, 13). The inner ridge is
         // built likewise at 9 and 15.
         line(s, 6.5, 13, 6.5, 16);
         s.moveTo(17.5, 13);
         s.cubicTo(17.5, 16, 16.8, 18.5, 15.5, 20.5);
         arc(s, 12, 13, 3, 0, 180);
         s.moveTo(9, 13);
         s.cubicTo(9, 16, 9.8, 18.5, 11, 20.5);
         line(s, 15, 13, 15, 15.5);
         s.moveTo(12, 12.5);
         s.cubicTo(12, 16, 12.8, 18.5, 14, 20.5);
     }},
    {"shield", [](QPainterPath& s, QPainterPath&) { shield(s); }},
    {"verified-user",
     [](QPainterPath& s, QPainterPath&) {
         shield(s);
         polyline(s, {{8.8, 12}, {11.2, 14.4}, {15.4, 9.8}});
     }},
    {"policy",
     [](QPainterPath& s, QPainterPath&) {
         shield(s);
         circle(s, 11.5, 11.3, 2.6);
         line(s, 13.4, 13.2, 15.6, 15.4);
     }},
    // A seal with a tick.
    {"verified",
     [](QPainterPath& s, QPainterPath&) {
         s.moveTo(12, 2.8);
         // Sixteen steps of 22.5 degrees, clockwise from the top, alternate between radius 7.6 for
         // odd steps and 9.2 for even ones, which gives eight points. Step 1 lands near (14.9,
         // 5.0). Step 16 is back at the start (12, 2.8), apart from rounding.
         for (int i = 1; i <= 16; ++i) {
             const qreal angle = -M_PI / 2 + i * M_PI / 8;
             const qreal r = (i % 2) ? 7.6 : 9.2;
             s.lineTo(12 + r * std::cos(angle), 12 + r * std::sin(angle));
         }
         s.closeSubpath();
         polyline(s, {{8.6, 12.2}, {11, 14.6}, {15.6, 9.8}});
     }},
    {"devices",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 2.5, 4, 15, 11, 2);
         line(s, 6, 19, 12, 19);
         line(s, 9, 15, 9, 19);
         rounded(s, 16, 9, 5.5, 11, 1.5);
     }},
    {"phone",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 6.5, 2.5, 11, 19, 2.5);
         line(s, 10.5, 18.5, 13.5, 18.5);
     }},
    {"send-to-mobile",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3.5, 2.5, 10, 19, 2.5);
         line(s, 7, 18.3, 10, 18.3);
         arrow(s, 13.5, 21.5, 12, 3);
     }},

    // Messages
    {"sms",
     [](QPainterPath& s, QPainterPath& f) {
         // The tail is made of the three sharp corners at (12, 17), (7.5, 20.5) and (7.5, 17), set
         // into the otherwise rounded bottom edge.
         roundedPolyline(s, {{6, 4}, {21, 4, 3}, {21, 17, 3}, {12, 17}, {7.5, 20.5}, {7.5, 17}, {3, 17, 3}, {3, 4, 3}, {6, 4}});
         dots(f, {12, 10.5}, {4, 0}, 1.2);
     }},
    {"chat",
     [](QPainterPath& s, QPainterPath&) {
         QPainterPath bubble;
         circle(bubble, 12, 11.5, 8.5);
         QPainterPath tail;
         polygon(tail, {{6, 16}, {4, 21}, {10, 19.4}});
         // United into one outline first; stroking the two shapes as they are would draw the
         // circle's edge right through the root of the tail.
         s.addPath(bubble.united(tail));
         rows(s, 8.5, 10, 3.5, {15.5, 13});
     }},
    {"email",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3, 5, 18, 14, 2.5);
         polyline(s, {{4, 7}, {12, 13}, {20, 7}});
     }},
    {"support-agent",
     [](QPainterPath& s, QPainterPath&) {
         s.moveTo(5, 13);
         s.lineTo(5, 11);
         // Begins at (5, 11), where the line before it ended, and the negative sweep takes it
         // clockwise over the top of the head to (19, 11).
         s.arcTo(QRectF(5, 4, 14, 14), 180, -180);
         s.lineTo(19, 13);
         rounded(s, 3.5, 11.5, 3.5, 6, 1.5);
         rounded(s, 17, 11.5, 3.5, 6, 1.5);
         s.moveTo(18.8, 17.5);
         s.quadTo(18.8, 20.5, 15, 20.5);
         s.lineTo(13, 20.5);
     }},
    {"campaign",
     [](QPainterPath& s, QPainterPath&) {
         roundedPolyline(s, {{4.5, 9}, {8, 9}, {15.5, 5}, {15.5, 19}, {8, 15}, {3, 15, 1.5}, {3, 9, 1.5}, {4.5, 9}});
         line(s, 8, 15, 9.5, 20);
         s.moveTo(18.5, 9.5);
         s.quadTo(20.5, 12, 18.5, 14.5);
     }},
    {"notifications-active",
     [](QPainterPath& s, QPainterPath&) {
         bell(s, 4.5);
         // The two arcs mirror each other beside the bell: one runs from 150 to 200 degrees, the
         // other from 30 down to -20.
         arc(s, 12, 11, 10, 150, 50);
         arc(s, 12, 11, 10, 30, -50);
     }},
    {"add-notification",
     [](QPainterPath& s, QPainterPath&) {
         bell(s, 5);
         plus(s, 18.5, 5.5, 3);
     }},
    {"notifications", [](QPainterPath& s, QPainterPath&) { bell(s, 4); }},
    // A bell struck through: nothing to show.
    {"notifications-off",
     [](QPainterPath& s, QPainterPath&) {
         bell(s, 4);
         strike(s);
     }},
    // A shield with a person inside: the administrators.
    {"admin-panel-settings",
     [](QPainterPath& s, QPainterPath&) {
         shield(s);
         circle(s, 12, 10, 2.2);
         s.moveTo(8.6, 16.2);
         s.quadTo(9, 13.4, 12, 13.4);
         s.quadTo(15, 13.4, 15.4, 16.2);
     }},
    {"open-in-new",
     [](QPainterPath& s, QPainterPath&) {
         // The frame is left open at its top right corner, between (11, 4.5) and (19.5, 13), so
         // that the arrow can pass out through it.
         polyline(s, {{11, 4.5}, {6, 4.5}, {4.5, 6}, {4.5, 18}, {6, 19.5}, {18, 19.5}, {19.5, 18}, {19.5, 13}});
         polyline(s, {{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
         line(s, 19.5, 4.5, 11, 13);
     }},
    {"bug-report",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 7.5, 8, 9, 12, 4.5);
         circle(s, 12, 5.8, 2.3);
         line(s, 12, 11, 12, 20);
         withMirror(s, {{7.5, 12}, {4, 10.5}});
         withMirror(s, {{7.5, 16}, {4, 17.5}});
     }},
    {"priority-high",
     [](QPainterPath& s, QPainterPath& f) {
         line(s, 12, 4, 12, 15);
         circle(f, 12, 19.5, 1.7);
     }},
    {"percent",
     [](QPainterPath& s, QPainterPath&) {
         circle(s, 7, 7, 2.5);
         circle(s, 17, 17, 2.5);
         line(s, 18.5, 5.5, 5.5, 18.5);
     }},
    // A map pin holding a person.
    {"person-pin",
     [](QPainterPath& s, QPainterPath&) {
         roundedPolyline(s, {{12, 21.5}, {8.5, 18}, {4, 18, 2}, {4, 3, 2}, {20, 3, 2}, {20, 18, 2}, {15.5, 18}});
         // The outline ends at (15.5, 18), so closing it draws the second side of the point, back
         // to (12, 21.5).
         s.closeSubpath();
         person(s, 12, 8, 2.3, 12.2, 4, 15);
     }},
    {"category",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{12, 3}, {16.5, 10}, {7.5, 10}});
         circle(s, 17, 17, 3.5);
         rounded(s, 3.5, 13.5, 7, 7, 1);
     }},
    {"checklist",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{3, 7}, {5, 9}, {8.5, 5}});
         polyline(s, {{3, 16}, {5, 18}, {8.5, 14}});
         rows(s, 12, 7, 9.5, {21, 21});
     }},

    // Places and time
    {"home",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{3, 11}, {12, 3.5}, {21, 11}});
         // The walls start at 9.5, just under the roof line, which is at about 8.9 above x = 5.5.
         polyline(s, {{5.5, 9.5}, {5.5, 19}, {18.5, 19}, {18.5, 9.5}});
         threeSides(s, 10, 14, 19, 14.5);
     }},
    {"location",
     [](QPainterPath& s, QPainterPath&) {
         pin(s);
         circle(s, 12, 9.5, 2.6);
     }},
    {"clock",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         polyline(s, {{12, 7}, {12, 12}, {15.5, 14}});
     }},
    {"calendar",
     [](QPainterPath& s, QPainterPath& f) {
         calendarPage(s, 3.5, 10, 7);
         dots(f, {12, 14.5}, {4, 0}, 1.1);
     }},
    {"repeating-event",
     [](QPainterPath& s, QPainterPath&) {
         calendarPage(s, 3, 9.5, 6.5);
         // The arc sweeps 270 degrees from 100, and the arrow head sits at its beginning: 100
         // degrees on a radius of 3.3 is about (11.4, 12.05), the tip used below.
         arc(s, 12, 15.3, 3.3, 100, 270);
         arrowHead(s, {11.4, 12.05}, {13.6, 10.8}, {13.4, 13.3});
     }},
    {"globe",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         line(s, 3, 12, 21, 12);
         s.moveTo(12, 3);
         s.cubicTo(7.5, 8, 7.5, 16, 12, 21);
         s.moveTo(12, 3);
         s.cubicTo(16.5, 8, 16.5, 16, 12, 21);
     }},
    {"language",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         s.addEllipse(QPointF(12, 12), 4, 9);
         line(s, 3, 12, 21, 12);
         // The two parallels end just inside the ring, which at 4.5 above or below its centre
         // reaches from about 4.2 to 19.8.
         line(s, 4.6, 7.5, 19.4, 7.5);
         line(s, 4.6, 16.5, 19.4, 16.5);
     }},
    {"translate",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 3, 5.5, 12, 5.5);
         line(s, 7.5, 3.5, 7.5, 5.5);
         s.moveTo(10, 5.5);
         s.quadTo(9.2, 11, 4, 15);
         s.moveTo(5.5, 9);
         s.quadTo(8, 13.5, 11.5, 15);
         polyline(s, {{12.5, 21}, {16.5, 11}, {20.5, 21}});
         line(s, 14, 17.5, 19, 17.5);
     }},
    {"storefront",
     [](QPainterPath& s, QPainterPath&) {
         shopFront(s);
         threeSides(s, 10, 14, 20, 15.5);
     }},
    {"store-directory",
     [](QPainterPath& s, QPainterPath&) {
         // A sign board in place of the door.
         shopFront(s);
         rounded(s, 8, 14.5, 8, 3.5, 1);
     }},
    {"bank",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{3, 9.5}, {12, 4}, {21, 9.5}});
         for (qreal x : {6.0, 10.0, 14.0, 18.0})
             line(s, x, 12, x, 17);
         line(s, 3, 20, 21, 20);
     }},
    {"home-repair",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3, 8.5, 18, 11.5, 2.5);
         roundedPolyline(s, {{9, 8.5}, {9, 5, 1.5}, {15, 5, 1.5}, {15, 8.5}});
         line(s, 3, 13.5, 21, 13.5);
         line(s, 8, 12, 8, 15);
         line(s, 16, 12, 16, 15);
     }},
    {"build",
     [](QPainterPath& s, QPainterPath&) {
         // The arc goes from 250 round to 180 degrees and leaves the jaw open at the lower left.
         // The handle starts in that gap, at about the arc's own distance of 4.8 from (15.5, 8.5).
         arc(s, 15.5, 8.5, 4.8, 250, 290);
         line(s, 12.4, 12.2, 4.8, 19.8);
         line(s, 15.5, 8.5, 17.8, 6.2);
     }},

    // Money and cards
    {"wallet",
     [](QPainterPath& s, QPainterPath& f) {
         rounded(s, 3, 7, 18, 13, 3);
         s.moveTo(5.5, 7);
         s.lineTo(15, 4);
         s.quadTo(17, 3.5, 17, 5.5);
         s.lineTo(17, 7);
         // The clasp ends at x = 21, level with the wallet's right edge.
         rounded(s, 14.5, 11, 6.5, 5, 2);
         circle(f, 17.4, 13.5, 1.1);
     }},
    {"payments",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 2.5, 5.5, 16, 11, 2);
         circle(s, 10.5, 11, 2.6);
         polyline(s, {{21.5, 8.5}, {21.5, 19.5}, {6, 19.5}});
     }},
    {"price-check",
     [](QPainterPath& s, QPainterPath& f) {
         polygon(s, {{3, 12}, {11, 4}, {20, 4}, {20, 13}, {12, 21}});
         circle(f, 16, 8, 1.4);
         polyline(s, {{7.8, 12.8}, {10.3, 15.3}, {14.3, 11.3}});
     }},
    {"receipt",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{6, 3}, {18, 3}, {18, 21}, {16, 19.5}, {14, 21}, {12, 19.5}, {10, 21}, {8, 19.5}, {6, 21}, {6, 3}});
         rows(s, 9, 8, 4, {15, 15, 13});
     }},
    {"local-shipping",
     [](QPainterPath& s, QPainterPath&) {
         // A delivery lorry: the cargo box, the cab with its sloped front, and the wheels the lines stop short of.
         polyline(s, {{4.8, 16.5}, {2.5, 16.5}, {2.5, 5.5}, {14.5, 5.5}, {14.5, 16.5}, {9.2, 16.5}});
         // With a radius of 2.2 the wheels reach from 4.8 to 9.2 and from 15.3 to 19.7; the
         // chassis lines end at these values, so moving a wheel means moving them too.
         polyline(s, {{14.5, 9}, {18.5, 9}, {21.5, 12.5}, {21.5, 16.5}, {19.7, 16.5}});
         circle(s, 7, 17.5, 2.2);
         circle(s, 17.5, 17.5, 2.2);
     }},
    {"credit-card",
     [](QPainterPath& s, QPainterPath&) {
         card(s, 2.5, 5, 19, 14);
         line(s, 6, 14.5, 10.5, 14.5);
     }},
    {"add-card",
     [](QPainterPath& s, QPainterPath&) {
         card(s, 2, 4.5, 17, 12.5);
         line(s, 5.5, 13.5, 9.5, 13.5);
         plus(s, 19.5, 18.5, 3.5);
     }},
    {"credit-score",
     [](QPainterPath& s, QPainterPath&) {
         card(s, 2.5, 5, 19, 14);
         line(s, 6, 13.5, 10.5, 13.5);
         polyline(s, {{13.5, 14}, {15.5, 16}, {19, 12.2}});
     }},
    {"contactless",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         // The waves share the centre (6.5, 12), left of the ring's own, and open evenly about
         // three o'clock: from -45 to 45 degrees, the outermost from -40 to 40.
         arc(s, 6.5, 12, 2.8, -45, 90);
         arc(s, 6.5, 12, 5.5, -45, 90);
         arc(s, 6.5, 12, 8.2, -40, 80);
     }},
    {"library-add",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 7, 3, 14, 14, 2.5);
         roundedPolyline(s, {{3, 7}, {3, 21, 2}, {17, 21}});
         plus(s, 14, 10, 3.5);
     }},
    {"layers",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{12, 3}, {21, 8}, {12, 13}, {3, 8}});
         // Of the two lower sheets just the front edges are drawn, as the sheet above would hide
         // the rest.
         polyline(s, {{3, 12.5}, {12, 17.5}, {21, 12.5}});
         polyline(s, {{3, 16.5}, {12, 21.5}, {21, 16.5}});
     }},
    {"inventory",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3.5, 4, 17, 5, 1.2);
         roundedPolyline(s, {{5, 9}, {5, 20, 1}, {19, 20, 1}, {19, 9}});
         line(s, 9.5, 12.5, 14.5, 12.5);
     }},
    {"archive",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3.5, 4, 17, 4.5, 1.2);
         rounded(s, 5, 8.5, 14, 11.5, 1.2);
         threeSides(s, 9.5, 14.5, 11.5, 13);
     }},
    {"inbox",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 4, 4, 16, 16, 2);
         trayFloor(s, 4, 20, 13.5, 3.5);
     }},
    {"printer",
     [](QPainterPath& s, QPainterPath& f) {
         threeSides(s, 7, 17, 8, 3.5);
         // The housing stays open at the bottom between x = 7 and x = 17, where the printed sheet
         // comes out; the sheet's own sides close the gap.
         roundedPolyline(s, {{7, 17}, {3, 17, 1.5}, {3, 8, 2}, {21, 8, 2}, {21, 17, 1.5}, {17, 17}});
         s.addRect(QRectF(7, 13.5, 10, 7));
         circle(f, 17.5, 11, 1.1);
     }},

    // Scanning
    {"qr-scanner",
     [](QPainterPath& s, QPainterPath&) {
         scanCorners(s, 4, 4, 20, 20, 4.5, 2);
         line(s, 7, 12, 17, 12);
     }},
    {"qr-code",
     [](QPainterPath& s, QPainterPath& f) {
         // The three finder squares, then the data.
         for (const QPointF& at : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)})
             rounded(s, at.x(), at.y(), 7, 7, 1.5);
         // A square of 2.2 centred in a finder of 7 starts (7 - 2.2) / 2 = 2.4 in from its corner,
         // hence 5.4 for the frame at 3 and 16.4 for the one at 14.
         squares(f, {{5.4, 5.4}, {16.4, 5.4}, {5.4, 16.4}}, 2.2);
         squares(f, {{13.5, 13.5}, {18.4, 13.5}, {16, 16}, {13.5, 18.4}, {18.4, 18.4}}, 2.6);
     }},
    // A barcode in the scan frame.
    {"scanner",
     [](QPainterPath& s, QPainterPath&) {
         scanCorners(s, 3.5, 4.5, 20.5, 19.5, 3.5);
         for (qreal x : {7.5, 10.5, 13.0, 16.5})
             line(s, x, 8.5, x, 15.5);
     }},
    {"document-scanner",
     [](QPainterPath& s, QPainterPath&) {
         scanCorners(s, 3, 3, 21, 21, 4);
         rounded(s, 7, 6.5, 10, 11, 1.2);
         rows(s, 9.5, 10, 3.5, {14.5, 13});
     }},
    {"camera",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 2.5, 7, 19, 13, 3);
         polyline(s, {{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}});
         circle(s, 12, 13.5, 3.6);
     }},
    {"flash-on",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{13.5, 2.8}, {6, 13.2}, {11.5, 13.2}, {10.5, 21.2}, {18, 10.8}, {12.5, 10.8}});
     }},
    {"flash-off",
     [](QPainterPath& s, QPainterPath&) {
         // The bolt is drawn in pieces, with gaps around (9, 9) and (15, 15), the two places where
         // the diagonal crosses its outline.
         line(s, 13.5, 2.8, 10.2, 7.4);
         polyline(s, {{8.2, 10.2}, {6, 13.2}, {11.5, 13.2}, {10.5, 21.2}, {14.6, 15.5}});
         polyline(s, {{16.3, 13.2}, {18, 10.8}, {12.5, 10.8}, {13.5, 2.8}});
         strike(s, 4);
     }},
    {"keyboard",
     [](QPainterPath& s, QPainterPath& f) {
         rounded(s, 2.5, 6, 19, 12, 2);
         // Ten keys, in steps of 3: columns at 5, 8, 11, 14 and 17, rows at 8.5 and 11.5. The line
         // under them is the space bar.
         for (int row = 0; row < 2; ++row)
             for (int column = 0; column < 5; ++column)
                 rounded(f, 5 + column * 3, 8.5 + row * 3, 1.6, 1.6, 0.4);
         line(s, 8, 15.2, 16, 15.2);
     }},
    {"touch-app",
     [](QPainterPath& s, QPainterPath&) {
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
         // An arc around the fingertip: the box is centred on x = 11.25, the middle of the finger,
         // and the arc runs clockwise from 200 to -20 degrees, the same distance down on both
         // sides.
         s.arcMoveTo(QRectF(7.2, 1.8, 8.1, 8.1), 200);
         s.arcTo(QRectF(7.2, 1.8, 8.1, 8.1), 200, -220);
     }},

    // Connection, cloud, data and documents
    {"wifi", [](QPainterPath& s, QPainterPath& f) { wifiFan(s, f); }},
    {"wifi-off",
     [](QPainterPath& s, QPainterPath& f) {
         wifiFan(s, f);
         line(s, 3.6, 3.6, 20.4, 21.6);
     }},
    {"cloud-off",
     [](QPainterPath& s, QPainterPath&) {
         cloud(s);
         strike(s);
     }},
    {"cloud-done",
     [](QPainterPath& s, QPainterPath&) {
         cloud(s);
         polyline(s, {{9, 12.4}, {11.2, 14.6}, {15.2, 10.4}});
     }},
    {"cloud-sync",
     [](QPainterPath& s, QPainterPath&) {
         cloud(s);
         arrowsAround(s, 12, 12.2, 2.6);
     }},
    {"offline-bolt",
     [](QPainterPath& s, QPainterPath& f) {
         ring(s);
         polygon(f, {{13.2, 5.5}, {7.5, 13}, {11.5, 13}, {10.6, 18.5}, {16.5, 11}, {12.4, 11}});
     }},
    {"analytics",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3, 3, 18, 18, 2.5);
         line(s, 8, 16.5, 8, 12.5);
         line(s, 12, 16.5, 12, 7.5);
         line(s, 16, 16.5, 16, 10.5);
     }},
    {"query-stats",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{3, 16}, {7.5, 10.5}, {11, 13.5}, {16, 6}, {21, 9}});
         circle(s, 15, 16, 3);
         line(s, 17.2, 18.2, 20, 21);
     }},
    {"dashboard",
     [](QPainterPath& s, QPainterPath&) {
         // The four tiles span 3 to 21 both ways with gutters of 2: the columns part at 11 and 13,
         // the left tiles at 13 and 15, the right ones at 9 and 11.
         rounded(s, 3, 3, 8, 10, 2);
         rounded(s, 13, 3, 8, 6, 2);
         rounded(s, 3, 15, 8, 6, 2);
         rounded(s, 13, 11, 8, 10, 2);
     }},
    {"document",
     [](QPainterPath& s, QPainterPath&) {
         roundedPolyline(s, {{6.5, 3}, {14, 3}, {19, 8}, {19, 21, 1.5}, {5, 21, 1.5}, {5, 3, 1.5}, {6.5, 3}});
         polyline(s, {{14, 3}, {14, 8}, {19, 8}});
         rows(s, 8.5, 13, 3.5, {15.5, 13});
     }},
    {"book",
     [](QPainterPath& s, QPainterPath&) {
         s.moveTo(12, 6.5);
         s.quadTo(8.5, 4.5, 3, 5);
         s.lineTo(3, 19);
         s.quadTo(8.5, 18.5, 12, 20.5);
         s.quadTo(15.5, 18.5, 21, 19);
         s.lineTo(21, 5);
         s.quadTo(15.5, 4.5, 12, 6.5);
         s.closeSubpath();
         line(s, 12, 6.5, 12, 20.5);
     }},
    // Support tickets
    {"attach-file",
     [](QPainterPath& s, QPainterPath&) {
         // One unbroken line that winds inwards: up and down between the sides at 16.5 and 7.5,
         // then between 13.5 and 10.5, with curves joining them.
         s.moveTo(16.5, 7);
         s.lineTo(16.5, 16.5);
         s.cubicTo(16.5, 19, 14.5, 21, 12, 21);
         s.cubicTo(9.5, 21, 7.5, 19, 7.5, 16.5);
         s.lineTo(7.5, 6);
         s.cubicTo(7.5, 4.3, 8.8, 3, 10.5, 3);
         s.cubicTo(12.2, 3, 13.5, 4.3, 13.5, 6);
         s.lineTo(13.5, 16);
         s.cubicTo(13.5, 16.8, 12.8, 17.5, 12, 17.5);
         s.cubicTo(11.2, 17.5, 10.5, 16.8, 10.5, 16);
         s.lineTo(10.5, 7);
     }},
    {"send",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{3.5, 4}, {21, 12}, {3.5, 20}, {6, 12}});
         line(s, 6, 12, 13, 12);
     }},
    {"done-all",
     [](QPainterPath& s, QPainterPath&) {
         polyline(s, {{2.5, 12.5}, {7, 17}, {15.5, 8}});
         // The second tick is the first moved 5 to the right, with its short arm cut to a stub at
         // (11, 16) so that it does not cross the first.
         polyline(s, {{11, 16}, {12, 17}, {20.5, 8}});
     }},
    {"image",
     [](QPainterPath& s, QPainterPath& f) {
         rounded(s, 3.5, 4.5, 17, 15, 2.5);
         polyline(s, {{3.5, 16.5}, {9, 11}, {14.5, 16.5}});
         // The second hill starts at (13, 15), a point on the first hill's right slope, so it
         // seems to stand behind it.
         polyline(s, {{13, 15}, {16, 12}, {20.5, 16.5}});
         circle(f, 15.5, 8.5, 1.6);
     }},
    {"download",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 12, 3.5, 12, 15);
         polyline(s, {{7, 10.5}, {12, 15.5}, {17, 10.5}});
         line(s, 5, 20, 19, 20);
     }},
    {"mark-chat-unread",
     [](QPainterPath& s, QPainterPath& f) {
         // The bubble is left open between (14, 4) and (20.5, 10); the filled dot takes the place
         // of the missing corner.
         roundedPolyline(s, {{14, 4}, {3.5, 4, 2.5}, {3.5, 20}, {7, 16.5}, {20.5, 16.5, 2.5}, {20.5, 10}});
         circle(f, 18.5, 5.5, 2.6);
     }},
    {"add-comment",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3.5, 4, 17, 12.5, 2.5);
         polyline(s, {{7, 16.5}, {7, 20.5}, {11, 16.5}});
         plus(s, 12, 10.25, 3.25);
     }},
    {"edit-note",
     [](QPainterPath& s, QPainterPath&) {
         // The last row ends at 8.5 to keep clear of the pencil, which begins at 11.5.
         rows(s, 3.5, 6, 4.5, {13, 13, 8.5});
         polygon(s, {{11.5, 20.5}, {11.5, 17.5}, {18, 11}, {21, 14}, {14.5, 20.5}});
     }},
    {"person-add",
     [](QPainterPath& s, QPainterPath&) {
         person(s, 9.5, 8, 3.5, 14, 6.5, 20.5);
         plus(s, 19, 11, 3);
     }},
    {"flag",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 5.5, 3.5, 5.5, 21);
         polyline(s, {{5.5, 4.5}, {18.5, 4.5}, {15.5, 9}, {18.5, 13.5}, {5.5, 13.5}});
     }},
    {"more-vert",
     [](QPainterPath&, QPainterPath& f) {
         // Has filled parts and no outline; painting the empty stroked path draws nothing.
         dots(f, {12, 12}, {0, 6.5}, 1.9);
     }},
    {"save",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}});
         rounded(s, 7.5, 4, 8, 5, 1);
         rounded(s, 7, 13, 10, 7, 1);
     }},
    // Wallet: money going out and in, by sign, and the ledger's tools
    {"call-made",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 6, 18, 18, 6);
         polyline(s, {{9, 6}, {18, 6}, {18, 15}});
     }},
    {"call-received",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 18, 6, 6, 18);
         polyline(s, {{6, 9}, {6, 18}, {15, 18}});
     }},
    {"add-circle",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         plus(s, 12, 12, 4);
     }},
    {"remove-circle",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         line(s, 8, 12, 16, 12);
     }},
    {"block",
     [](QPainterPath& s, QPainterPath&) {
         ring(s);
         // Both ends lie on the ring: 6.4 across and 6.4 down from the centre is about 9.05 away,
         // against a radius of 9.
         line(s, 5.6, 18.4, 18.4, 5.6);
     }},
    {"filter",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{4, 5}, {20, 5}, {14, 12.5}, {14, 19}, {10, 20.5}, {10, 12.5}});
     }},
    {"filter-off",
     [](QPainterPath& s, QPainterPath&) {
         // The funnel is split into two lines that leave gaps at its top left corner and at its
         // right shoulder, where the strike passes through.
         polyline(s, {{7, 5}, {20, 5}, {15.5, 10.6}});
         polyline(s, {{14, 14}, {14, 19}, {10, 20.5}, {10, 12.5}, {5.5, 7}});
         strike(s);
     }},
    {"bolt",
     [](QPainterPath& s, QPainterPath&) {
         polygon(s, {{13.5, 2.5}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {18.5, 10.5}, {12.5, 10.5}});
     }},
    {"hourglass",
     [](QPainterPath& s, QPainterPath&) {
         line(s, 6, 3, 18, 3);
         line(s, 6, 21, 18, 21);
         withMirror(s, {{7.5, 3}, {7.5, 7}, {12, 12}, {7.5, 17}, {7.5, 21}});
     }},
    {"outbox",
     [](QPainterPath& s, QPainterPath&) {
         rounded(s, 3.5, 3.5, 17, 17, 2.5);
         trayFloor(s, 3.5, 20.5, 14.5, 4);
         line(s, 12, 12, 12, 6.5);
         polyline(s, {{9, 9}, {12, 6}, {15, 9}});
     }},
    {"refresh",
     [](QPainterPath& s, QPainterPath&) {
         // Runs from 60 degrees round to three o'clock, leaving the upper right open. The arrow
         // head is drawn at the arc's start, near (15.75, 5.5).
         arc(s, 12, 12, 7.5, 60, 300);
         polyline(s, {{16, 3}, {16, 6.6}, {19.6, 6.6}});
     }},
    {"location-off",
     [](QPainterPath& s, QPainterPath&) {
         pin(s);
         strike(s);
     }},
};

// The table is built on the first call and does not change afterwards, so pointers into it, such
// as those find() returns, stay valid while the program runs.
const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> table = [] {
        QHash<QString, Drawing> built;
        for (const Entry& entry : entries) {
            Drawing drawing;
            entry.draw(drawing.stroked, drawing.filled);
            drawing.directional = entry.directional;
            // Checked before the insert, because inserting an existing key replaces its value:
            // without assertions, the later of two rows with the same name would win.
            Q_ASSERT_X(!built.contains(QLatin1String(entry.name)), "pelvora::icons()", entry.name);
            built.insert(QLatin1String(entry.name), drawing);
        }
        return built;
    }();
    return table;
}

// The drawing of `name`, or none for a name the set does not have: a mistake in the code that
// asks, so a debug build stops there; a release build reports it once and shows nothing.
const Drawing* find(const QString& name)
{
    const auto& table = drawings();
    const auto it = table.constFind(name);
    if (it != table.constEnd())
        return &it.value();
    static QSet<QString> reported;
    // The same icon may be asked for at every repaint, so a name already in the set is not logged
    // again.
    if (!reported.contains(name)) {
        reported.insert(name);
        qCritical("Unknown icon name \"%s\"", qPrintable(name));
    }
    // Comes after the log line, so the name has been written out by the time a debug build stops.
    Q_ASSERT_X(false, "pelvora::icons()", qPrintable(QStringLiteral("unknown icon name \"%1\"").arg(name)));
    return nullptr;
}

// Takes both conditions: the icon has to be marked directional and the layout has to run right to
// left. Other icons look the same in both directions.
bool mirroredFor(const Drawing& drawing, Qt::LayoutDirection direction)
{
    return drawing.directional && direction == Qt::RightToLeft;
}

void paintDrawing(QPainter& painter, const QRectF& rect, const Drawing& drawing, const QColor& color, bool mirrored,
                  qreal strokeWidth)
{
    // The grid is square, so the shorter side sets the scale and the icon is centred along the
    // longer one: in a 32 x 20 rectangle it is 20 x 20 with 6 free on either side.
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The last transform applies to a point first: the grid's centre moves to the origin, then
    // come the flip and the scaling, then the move to the rectangle's centre. In a 48 x 48
    // rectangle at the origin the grid point (15.5, 12) becomes (3.5, 0), then (7, 0), and lands
    // at (31, 24), or at (17, 24) when mirrored. Flipping before the grid is centred would throw
    // the icon out of its rectangle.
    painter.translate(rect.center());
    painter.scale(side / 24.0, side / 24.0);
    if (mirrored)
        painter.scale(-1, 1);
    painter.translate(-12, -12);
    // The width is in grid units, as the painter is already scaled: 2 comes out as 4 in an icon 48
    // wide and as 1 in one 12 wide.
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Clears any brush the caller had set, which would otherwise fill the outline's closed shapes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawing.stroked);
    if (!drawing.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(drawing.filled);
    }
    // Gives the caller back its own transform, pen, brush and render hints.
    painter.restore();
}

QColor colorFor(QColor color, QIcon::Mode mode)
{
    // Multiplied rather than set, so a colour that is already translucent stays lighter than an
    // opaque one: 1.0 becomes 0.45 and 0.5 becomes 0.225. Modes other than disabled keep the
    // colour unchanged.
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.45f);
    return color;
}

// Lets a QIcon draw from the set at whatever size it is asked for. It stores the name, not the
// drawing, and hands each request on to icons() with the colour adjusted for the mode; the on/off
// state is ignored, so both look alike.
class IconEngine final : public QIconEngine {
public:
    IconEngine(QString name, QColor color, Qt::LayoutDirection direction)
        : name(std::move(name)), color(color), direction(direction)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Draws the paths straight into the target, without going through the pixmap cache.
        icons().paint(*painter, rect, name, colorFor(color, mode), direction);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // The scale is passed on as the device pixel ratio, so the result has `size` times `scale`
        // real pixels.
        return icons().pixmap(name, size, colorFor(color, mode), direction, scale);
    }

    QString key() const override { return QStringLiteral("pelvora.icon"); }
    QString iconName() override { return name; }
    // Asks contains(), which neither logs nor asserts, so testing an icon with an unknown name is
    // quiet.
    bool isNull() override { return !icons().contains(name); }
    // The copy belongs to the caller, as QIconEngine requires.
    QIconEngine* clone() const override { return new IconEngine(name, color, direction); }

private:
    QString name;
    QColor color;
    // Fixed when the icon is made: after a change of layout direction a directional icon has to be
    // created again.
    Qt::LayoutDirection direction;
};

} // namespace

QIcon IconSet::icon(const QString& name, const QColor& color, Qt::LayoutDirection direction) const
{
    // The result is not needed. The lookup reports an unknown name here, at the call that asked
    // for it, and not later when something paints the icon.
    find(name);
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new IconEngine(name, color, direction));
}

QPixmap IconSet::pixmap(const QString& name, const QSize& size, const QColor& color, Qt::LayoutDirection direction,
                        qreal devicePixelRatio) const
{
    const Drawing* drawing = find(name);
    const bool mirrored = drawing && mirroredFor(*drawing, direction);
    // Holds what the picture depends on. It records whether the icon is really mirrored, not the
    // direction, so icons without a direction share one pixmap between both layouts. The colour
    // includes its alpha, which keeps disabled icons apart. An opaque black "home" of 24 x 24 at
    // ratio 2 gives "pelvora.icon|home|#ff000000|24x24@2|n".
    const QString key = QStringLiteral("pelvora.icon|%1|%2|%3x%4@%5|%6")
                            .arg(name, color.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(QLatin1Char(mirrored ? 'm' : 'n'));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Allocated in real pixels: 24 x 24 at a ratio of 1.5 needs 36 x 36.
    pixmap = QPixmap(size * devicePixelRatio);
    // Set before the painter is opened, so that painting below uses logical coordinates and `size`
    // covers the whole pixmap.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so it is cleared first. For an unknown name this
    // blank picture is the result, and it is cached like the others.
    pixmap.fill(Qt::transparent);
    if (drawing) {
        // Lives in this block so that painting has ended before the pixmap is put into the cache.
        QPainter painter(&pixmap);
        paintDrawing(painter, QRectF(QPointF(), QSizeF(size)), *drawing, color, mirrored, 2.0);
    }
    // The cache may drop entries when it is full; the next request then draws the icon again.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Paints at the painter's own resolution with no caching. An unknown name leaves the target
// untouched.
void IconSet::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                    Qt::LayoutDirection direction, qreal strokeWidth) const
{
    if (const Drawing* drawing = find(name))
        paintDrawing(painter, rect, *drawing, color, mirroredFor(*drawing, direction), strokeWidth);
}

// Looks in the table directly instead of through find(), so a name can be tested without being
// reported as a mistake.
bool IconSet::contains(const QString& name) const { return drawings().contains(name); }

// False for an unknown name too, but unlike contains() this reports it.
bool IconSet::isDirectional(const QString& name) const
{
    const Drawing* drawing = find(name);
    return drawing && drawing->directional;
}

QStringList IconSet::names() const
{
    QStringList all;
    // Read from the table and not from the hash, whose order is arbitrary, so the list comes out
    // in the order the icons are written.
    for (const Entry& entry : entries)
        all << QLatin1String(entry.name);
    return all;
}

// The one shared set. It is created on the first call, so it can be used while other static
// objects are still being set up, whatever the order of initialisation.
const IconSet& icons()
{
    static const IconSet set;
    return set;
}

} // namespace pelvora
