/*
 * Paints one card face into a rectangle of the painter's own units. Static helpers first decide
 * from the card's type, scope and texts what it says; paint then places badge, title, barcode and
 * stamp from the top down with a running y, and the foot lines from the bottom up. drawLine,
 * drawBox and code128Bars do the drawing and leave the painter's state as they found it, so their
 * calls can be reordered with regard only to what covers what.
 */
#include "app/cards/issue/card_face.h"

#include "app/api/currency_formatter.h"
#include "app/cards/issue/card_denomination_color.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextOption>
#include <QtMath>

#include <cmath>

#include <zint.h>

#ifndef PELVORA_WEB_HOST
// Used by webAddress() unless the build defines a host of its own.
#define PELVORA_WEB_HOST "pelvora.com"
#endif

namespace pelvora {

namespace {

const QColor kFaceFill(0xFF, 0xF8, 0xEC);
const QColor kInk(0x16, 0x30, 0x2B);
const QColor kPrivateBadgeFill(0xFF, 0xE4, 0xE6);
const QColor kPrivateBadgeText(0xBE, 0x12, 0x3C);
const QColor kStamp(0x99, 0x1B, 0x1B);

const QString kBrand = QStringLiteral("بيلفورا");

// Moves each channel the given share of its way to 1: 0.2 with a share of 0.55 becomes 0.2 + 0.8 *
// 0.55 = 0.64. A share of 0 keeps the colour, 1 gives white; the result is opaque.
QColor towardWhite(const QColor& c, double share)
{
    const auto mix = [share](double v) { return v + (1 - v) * share; };
    return QColor::fromRgbF(float(mix(c.redF())), float(mix(c.greenF())), float(mix(c.blueF())), 1.0f);
}

QFont faceFont(double size, bool bold, const CardFaceFonts& fonts)
{
    QFont font;
    font.setFamilies({fonts.family});
    font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// ScaleDown shrinks a line to its box; Natural keeps the font's size and lets a long line run past
// the box.
enum class Fit { ScaleDown, Natural };

// One line of text centred in `box`; scaled down (never up) to fit it unless asked not to.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
              Qt::LayoutDirection direction, Fit fit = Fit::ScaleDown)
{
    // A box without width or height would give a scale of 0, and drawWidth below divides by the
    // scale.
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    // Measured for the painter's own device, because a point size comes to a different number of
    // units at another resolution.
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    double scale = 1;
    // The tighter direction wins: a text 80 by 8 in a box 60 by 10 gives min(1, 0.75, 1.25) =
    // 0.75.
    if (fit == Fit::ScaleDown && width > 0)
        scale = std::min({1.0, box.width() / width, box.height() / height});
    painter.save();
    // With the origin at the centre of the box, scaling shrinks the text about that point and it
    // stays centred.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    // The box width is divided by the scale because the rectangle is given in scaled units. It is
    // never narrower than the text, so a Natural line that is too long spills evenly on both
    // sides.
    const double drawWidth = std::max(width, box.width() / scale);
    painter.drawText(QRectF(-drawWidth / 2, -height / 2, drawWidth, height), text, option);
    painter.restore();
}

// An invalid `fill` (a default QColor) leaves the inside untouched, and a `borderWidth` of 0 draws
// no border.
void drawBox(QPainter& painter, const QRectF& box, double radius, const QColor& fill, double borderWidth,
             const QColor& border)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    if (fill.isValid())
        painter.fillPath(path, fill);
    if (borderWidth > 0) {
        // A stroke lies half on each side of its path, so the path is moved in by half the width
        // to keep the whole border inside `box`.
        const double half = borderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
        painter.strokePath(edge, QPen(border, borderWidth));
    }
}

// Code128 bars from zint, as vectors over the height of `box` with a quiet zone of at least
// CardFace::quietModules on each side; no human-readable text. False (and nothing drawn) when zint
// cannot encode the text.
bool code128Bars(QPainter& painter, const QRectF& box, const QString& code)
{
    bool drawn = false;
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    // With zint's own margins off, symbol->width counts the modules of the bars alone; the quiet
    // zone is worked out below.
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray bytes = code.toUtf8();
    // Results below ZINT_ERROR are success or warnings, so a symbol that only raised a warning is
    // still drawn.
    if (ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                          int(bytes.size()), 0) < ZINT_ERROR && symbol->vector && symbol->width > 0
        && symbol->vector->width > 0 && symbol->vector->height > 0 && box.width() > 0 && box.height() > 0) {
        // A reader needs light space beside the bars to find where the symbol starts; without it
        // the bars are read as part of whatever is printed next to them.
        const int modules = symbol->width;
        double module = box.width() / (modules + 2 * CardFace::quietModules);
        if (!dynamic_cast<const QPagedPaintDevice*>(painter.device())) {
            // On a screen or an image a module of whole pixels keeps every bar edge sharp.
            const double perPixel = painter.deviceTransform().m11();
            // Rounding goes down only, so the bars cannot outgrow the box and the quiet zones can
            // only widen: 0.8 units at 3 pixels a unit is 2.4 pixels, cut to 2, or 0.667 units. A
            // module under one pixel keeps its fraction, since it would round to nothing.
            if (perPixel > 0 && std::floor(module * perPixel) >= 1)
                module = std::floor(module * perPixel) / perPixel;
        }
        // zint's vector has a scale of its own, so its width over the module count gives one
        // module in its units. Width and height scale apart: the bars fill the full height of the
        // box whatever their proportions.
        const double unit = symbol->vector->width / modules;
        const double sx = module / unit;
        const double sy = box.height() / symbol->vector->height;
        // Shares the width left over equally between the two quiet zones.
        const double left = box.x() + (box.width() - modules * module) / 2;
        QPainterPath bars;
        for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
            bars.addRect(QRectF(left + rect->x * sx, box.y() + rect->y * sy, rect->width * sx, rect->height * sy));
        painter.fillPath(bars, Qt::black);
        drawn = true;
    }
    // The symbol is owned here, so every path, a failed encoding included, must come through this
    // line.
    ZBarcode_Delete(symbol);
    return drawn;
}

// These types take the design's stamp text; any other type gets the fixed line in stampText.
bool isBalanceForStamp(const VirtualCard& card)
{
    return card.cardType == QLatin1String("standard") || card.cardType == QLatin1String("delivery");
}

} // namespace

CardFace::CardFace(const CardDesignSettings& design, CardFaceFonts fonts, QImage logo, QString issuerName)
    : design(design), fonts(std::move(fonts)), logo(std::move(logo)), issuer(std::move(issuerName))
{
}

// A ticket shows a title where other cards show their amount, and it counts as visually private.
// The match is exact, so an unlisted type is shown as a balance card.
bool CardFace::isTicket(const VirtualCard& card)
{
    static const QStringList tickets{QStringLiteral("single_use"), QStringLiteral("appointment"),
                                     QStringLiteral("queue"), QStringLiteral("subscription"),
                                     QStringLiteral("attendance")};
    return tickets.contains(card.cardType);
}

bool CardFace::isLocationSpecific(const VirtualCard& card)
{
    static const QStringList scopes{QStringLiteral("location"), QStringLiteral("place"), QStringLiteral("branch"),
                                    QStringLiteral("specific")};
    return scopes.contains(card.visibilityScope.trimmed().toLower());
}

// In paint this chooses the badge's colours, and in badgeText its wording; the rest of the face
// does not depend on it.
bool CardFace::isVisuallyPrivate(const VirtualCard& card)
{
    return card.visibilityScope == QLatin1String("restricted") || isLocationSpecific(card) || isTicket(card);
}

QString CardFace::kindLabel(const QString& type)
{
    if (type == QLatin1String("delivery"))
        return QStringLiteral("بطاقة رصيد توصيل");
    if (type == QLatin1String("single_use"))
        return QStringLiteral("بطاقة خاصة");
    if (type == QLatin1String("appointment"))
        return QStringLiteral("تذكرة موعد");
    if (type == QLatin1String("queue"))
        return QStringLiteral("تذكرة طابور");
    if (type == QLatin1String("subscription"))
        return QStringLiteral("بطاقة اشتراك");
    if (type == QLatin1String("attendance"))
        return QStringLiteral("بطاقة حضور وانصراف");
    // Standard cards end here, as does any type not listed above.
    return QStringLiteral("بطاقة رصيد");
}

QString CardFace::badgeText(const VirtualCard& card)
{
    // The order matters. A single-use card is also a ticket, so further down it would be called
    // private twice; a location card would lose its place wording to the plain private prefix. A
    // standard card with no special scope reads brand, "public", "balance card".
    QString label;
    if (card.cardType == QLatin1String("single_use"))
        label = QStringLiteral("بطاقة خاصة");
    else if (isLocationSpecific(card))
        label = QStringLiteral("مكان محدد - ") + kindLabel(card.cardType);
    else
        label = (isVisuallyPrivate(card) ? QStringLiteral("خاصة") : QStringLiteral("عامة")) + QStringLiteral(" - ")
                + kindLabel(card.cardType);
    return kBrand + QStringLiteral(" - ") + label;
}

QString CardFace::titleText(const VirtualCard& card)
{
    if (!isTicket(card))
        return CurrencyFormatter::formatAmount(card.value);
    // A ticket with a missing or blank title falls back to the name of its kind, so the title row
    // is not left empty.
    const QString title = card.title().value_or(QString()).trimmed();
    return title.isEmpty() ? kindLabel(card.cardType) : title;
}

QString CardFace::internalUseText(const VirtualCard& card)
{
    const QString& type = card.cardType;
    if (type == QLatin1String("single_use"))
        return QStringLiteral("بطاقة خاصة داخل النظام");
    if (type == QLatin1String("appointment"))
        return QStringLiteral("تذكرة موعد خاصة لمستفيدين محددين");
    if (type == QLatin1String("queue"))
        return QStringLiteral("تذكرة طابور خاصة لمستفيدين محددين");
    if (type == QLatin1String("subscription"))
        return QStringLiteral("بطاقة اشتراك خاصة لمستفيد محدد");
    if (type == QLatin1String("attendance"))
        return QStringLiteral("بطاقة موظف لتسجيل الحضور والانصراف");
    return QStringLiteral("بطاقة رقمية للاستخدام الداخلي");
}

QString CardFace::stampText(const VirtualCard& card) const
{
    if (!isBalanceForStamp(card))
        return QStringLiteral("بيلفورا بطاقتك الرقمية الموثقة");
    const QString text = design.stampText.value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("صالح للتداول") : text;
}

QString CardFace::issuerText() const
{
    const QString name = issuer.trimmed();
    if (!name.isEmpty())
        return name;
    // Second choice after the issuer's own name: the design's logo text, cut to 24 characters; the
    // brand comes last.
    const QString brand = limitText(design.logoText, 24);
    return brand.isEmpty() ? kBrand : brand;
}

QString CardFace::barcodeText(const VirtualCard& card)
{
    // paint both prints this text and encodes it as bars, so a card without a number carries the
    // placeholder in both.
    const QString code = card.barcode.trimmed();
    return code.isEmpty() ? QStringLiteral("NO-BARCODE") : code;
}

QString CardFace::dateLabel(const DateTime& value)
{
    // The ISO text carries the value's own fields (local or UTC as it was read).
    const QString iso = QString::fromStdString(isoText(value));
    // "2025-03-07T10:00" gives "07/03/2025". Without a "T", indexOf returns -1 and left(-1) keeps
    // the whole text; anything that does not split into three parts is returned unchanged.
    const QStringList parts = iso.left(iso.indexOf(QLatin1Char('T'))).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return iso;
    return parts[2] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[0].rightJustified(4, QLatin1Char('0'));
}

QString CardFace::limitText(const QString& text, int length)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString result = text.trimmed().replace(blanks, QStringLiteral(" "));
    // Blanks are collapsed before the cut so that they do not use up the length, which counts
    // UTF-16 units. The second trim drops a blank left at the cut: "ab cd" limited to 3 gives
    // "ab".
    if (result.size() > length)
        result = result.left(length).trimmed();
    return result;
}

Qt::LayoutDirection CardFace::directionFor(const QString& text)
{
    // One character of the basic Arabic block anywhere is enough, even after Latin text; digits,
    // Latin and empty text run left to right.
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return Qt::RightToLeft;
    return Qt::LeftToRight;
}

QString CardFace::webAddress() { return QStringLiteral(PELVORA_WEB_HOST); }

bool CardFace::drawCode128(QPainter& painter, const QRectF& box, const QString& code)
{
    return code128Bars(painter, box, code);
}

CardFace::Palette CardFace::paletteFor(double value)
{
    const QColor base = CardDenominationColor::forValue(value);
    // Filled by position, so the order must follow Palette's members: the colour itself twice,
    // then tints 92% and 55% of the way to white.
    return {base, base, towardWhite(base, 0.92), towardWhite(base, 0.55)};
}

// Row heights are fixed and do not adapt to `face`. With the stamp and an end date they take 11 +
// 35 + 24.5 + 18 + 19 = 107.5 units, and the edges 6.4 more, so the rows stay apart only on a face
// at least 113.9 units high. Count again when changing a row.
void CardFace::paint(QPainter& painter, const QRectF& face, const VirtualCard& card) const
{
    const Palette palette = paletteFor(card.value);
    const bool ticket = isTicket(card);
    const bool visuallyPrivate = isVisuallyPrivate(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    outline.addRoundedRect(face, 4, 4);
    painter.fillPath(outline, kFaceFill);
    // The clip makes the coloured strip follow the rounded corners; this inner save and restore
    // drops it again before anything else is drawn.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(face.x(), face.y(), face.width(), 2.4), palette.accent);
    painter.restore();
    // Drawn without a fill, after the strip, so that the border lies over the strip and hides
    // nothing inside.
    drawBox(painter, face, 4, QColor(), 0.8, palette.border);

    const QRectF body(face.x() + 3.4, face.y() + 2.4 + 2, face.width() - 6.8, face.height() - 2.4 - 4);
    const auto row = [&body](double top, double height) { return QRectF(body.x(), top, body.width(), height); };
    double y = body.top();

    // Badge.
    const QRectF badge = row(y, 10);
    drawBox(painter, badge, 4, visuallyPrivate ? kPrivateBadgeFill : palette.soft, 0, QColor());
    const QString badgeLabel = badgeText(card);
    drawLine(painter, badge.adjusted(3, 0, -3, 0), badgeLabel, faceFont(5.1, false, fonts),
             visuallyPrivate ? kPrivateBadgeText : palette.accent, directionFor(badgeLabel));
    y += 10 + 1;

    // Title, with the logo box to its left; the two centred together in the row.
    const QRectF titleRow = row(y, 35);
    const bool withLogo = design.showLogo && !logo.isNull();
    // The logo's box is 34 wide with a gap of 3.5; without a logo the title has the whole row.
    const double logoSpace = withLogo ? 3.5 + 34 : 0;
    const QString title = titleText(card);
    const QFont titleFont = ticket ? faceFont(6.6, true, fonts) : faceFont(19, true, fonts);
    const QFontMetricsF titleMetrics(titleFont, painter.device());
    const double titleRoom = titleRow.width() - logoSpace;
    // Works out the width drawLine will need, so that the logo can stand right beside the text. In
    // a row 120 wide with a logo, a title 60 wide has 82.5 of room and keeps its size; the group
    // is 97.5 wide and starts 48.75 left of the centre. The inner max avoids dividing by zero for
    // an empty title.
    const double titleScale = std::min(1.0, titleRoom / std::max(1.0, titleMetrics.horizontalAdvance(title)));
    const double titleWidth = std::min(titleRoom, titleMetrics.horizontalAdvance(title) * titleScale);
    const double groupLeft = titleRow.center().x() - (titleWidth + logoSpace) / 2;
    drawLine(painter, QRectF(groupLeft + logoSpace, titleRow.y(), titleWidth, titleRow.height()), title, titleFont,
             ticket ? palette.accent : palette.valueText, ticket ? directionFor(title) : Qt::LeftToRight);
    if (withLogo) {
        const QRectF logoBox(groupLeft, titleRow.center().y() - 17, 34, 34);
        drawBox(painter, logoBox, 3, Qt::white, 0, QColor());
        const QRectF inner = logoBox.adjusted(1.8, 1.8, -1.8, -1.8);
        // Fits the picture into a square of 30.4 without distorting it, enlarging a small one: 200
        // by 100 becomes 30.4 by 15.2.
        QSizeF size = QSizeF(logo.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2,
                                 size.width(), size.height()),
                          logo);
    }
    y += 35;

    // A card without an end date gets this line, which pushes the barcode and stamp down by 5; one
    // with an end date gets a line at the foot instead.
    if (!card.validUntil) {
        const QString line = internalUseText(card);
        drawLine(painter, row(y, 5), line, faceFont(3.8, false, fonts), kInk, directionFor(line));
        y += 5;
    }

    // Barcode block: the number, a gap, and the bars in their white box.
    const QString code = barcodeText(card);
    const double boxHeight = 17.2;
    // What is left of the 24.5-unit block after the gap and the bars: 6.6.
    const double numberHeight = 24.5 - 0.7 - boxHeight;
    // Natural keeps the number at its full size; a long one runs past the row rather than
    // shrinking.
    drawLine(painter, row(y, numberHeight), code, faceFont(5.3, true, fonts), kInk, Qt::LeftToRight,
             Fit::Natural);
    const QRectF barBox = row(y + numberHeight + 0.7, boxHeight).adjusted(2, 0, -2, 0);
    // The white box goes first and the bars over it. If zint cannot encode the code, the box stays
    // empty under the printed number.
    drawBox(painter, barBox, 4, Qt::white, 0.9, palette.border);
    // The white inside the border, padding included, is the bars' quiet zone.
    code128Bars(painter, barBox.adjusted(0.9, 0.9 + 1, -0.9, -0.9 - 1), code);
    y += 24.5;

    if (design.showStamp) {
        // The gap leaves room for the turned stamp: 72 by 11 at 0.14 radians stands about 20.9
        // high, some 3.5 beyond the 14-unit band above and below.
        y += 4;
        const QRectF band = row(y, 14);
        painter.save();
        painter.translate(band.center());
        // Turned about its centre; the layout around it does not move.
        painter.rotate(qRadiansToDegrees(0.14));
        // Given around the origin, which is now the centre of the band. The turn is about 8
        // degrees clockwise.
        const QRectF stamp(-36, -5.5, 72, 11);
        drawBox(painter, stamp, 2, QColor(), 0.8, kStamp);
        const QString text = stampText(card);
        drawLine(painter, stamp.adjusted(3, 1, -3, -1), text, faceFont(5.5, false, fonts), kStamp,
                 directionFor(text));
        painter.restore();
    }

    // The foot lines, from the bottom up.
    double bottom = body.bottom();
    const QRectF web = row(bottom - 7, 7);
    drawLine(painter, web, webAddress(), faceFont(4.8, true, fonts), kInk, Qt::LeftToRight, Fit::Natural);
    bottom -= 7;
    if (card.validUntil) {
        const QString line = QStringLiteral("صالح حتى: ") + dateLabel(*card.validUntil);
        drawLine(painter, row(bottom - 6, 6), line, faceFont(4.5, false, fonts), kInk,
                 directionFor(line));
        bottom -= 6;
    }
    const QString issuerLine = QStringLiteral("الجهة: ") + issuerText();
    drawLine(painter, row(bottom - 6, 6), issuerLine, faceFont(4.5, false, fonts), palette.accent,
             directionFor(issuerLine));

    // Matches the save at the top and gives the caller back its render hints.
    painter.restore();
}

} // namespace pelvora
