/*
 * Turns prepaid cards into PDF pages and runs the screen's two print actions. Card JSON becomes a
 * PrepaidPrintFace, paintFace lays that out at a given origin, and A4Writer collects the page
 * bytes for a single card or for sheets. The screen's coroutines get the cards revealed first,
 * load the fonts and logo once into `pdfFonts`, draw through prepareFileOffThread from copied data
 * and hand the bytes to the platform's printing. After a wait they test their LiveGuard before
 * touching the screen again.
 */
#include "app/prepaid/prepaid_card_printing.h"

#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/cards/issue/card_face.h"
#include "app/cards/issue/card_print_layout.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/print_fonts.h"
#include "app/core/widgets/file_preparation.h"
#include "app/core/bidi_text.h"
#include "app/core/user_display_name.h"
#include "app/auth/auth_service.h"
#include "app/platform/platform.h"
#include "app/prepaid/prepaid_card_payload.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/signin/transfer_security_service.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <stdexcept>

namespace pelvora {

using namespace prepaid_cards;

namespace {

const QColor kCream(0xFF, 0xF8, 0xEC);
const QColor kBorder(0x0F, 0x76, 0x6E);
const QColor kDarkGreen(0x16, 0x30, 0x2B);

// The PDF has 72 units to the inch, so a point size given here is also a size in page units and
// can be set against the row heights in paintFace.
QFont fontOf(const QString& family, double points, bool bold)
{
    QFont font;
    font.setFamilies({family});
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

enum class Fit { ShrinkOnly, Fill };

// One line centred in `box`, in `font` made smaller (or, with Fill, also larger) to fit the box.
void drawFitted(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QColor& color,
                Qt::LayoutDirection direction, Fit fit)
{
    if (text.isEmpty())
        return;
    // The width at the requested size sets the scale: a text measuring 200 in a box 100 wide drops
    // from 16 to 8 points. The test for a positive width also keeps the division below from
    // dividing by zero.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > 0 && (natural > box.width() || fit == Fit::Fill)) {
        double size = font.pointSizeF() * box.width() / natural;
        // Fill scales to the full width, then stops at the height. At 5.5 points, a text measuring
        // 50 in a box of 100 by 7 would grow to 11, but 7 * 0.95 caps it at 6.65.
        if (fit == Fit::Fill)
            size = std::min(size, box.height() * 0.95);
        // QFont needs a size above zero, so a very long text stops shrinking at half a point.
        font.setPointSizeF(std::max(size, 0.5));
    }
    // Save and restore keep this line's font, pen and direction from leaking into whatever the
    // shared painter draws next.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.setLayoutDirection(direction);
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(box, text, option);
    painter.restore();
}

// The card face of `CardPrintLayout`'s card size, at `origin`.
void paintFace(QPainter& painter, const QPointF& origin, const PrepaidPrintFace& face, const PrepaidPrintFonts& fonts)
{
    const QRectF outer(origin, QSizeF(CardPrintLayout::cardWidth, CardPrintLayout::cardHeight));
    QPainterPath shape;
    // The border pen is one unit wide and centred on its path, so insetting the path by half a
    // unit keeps the whole stroke inside the card.
    shape.addRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, kCream);
    painter.strokePath(shape, QPen(kBorder, 1));
    const QRectF inner = outer.adjusted(3, 3, -3, -3);
    double y = inner.top();
    // Each call hands out the next strip and moves `y` down, so the order of the calls is the
    // layout from top to bottom. Call it once per row and keep the box when it is needed twice, as
    // with the logo and the bars.
    auto row = [&](double height) {
        const QRectF box(inner.left(), y, inner.width(), height);
        y += height;
        return box;
    };
    drawFitted(painter, row(10), QStringLiteral("بيلفورا - بطاقة دفع مسبق"), fontOf(fonts.family, 5.5, true), kDarkGreen,
               Qt::RightToLeft, Fit::ShrinkOnly);
    const QRectF logoRow = row(35);
    if (!fonts.logo.isNull()) {
        const double logoSide = 34;
        // The balance gets what is left beside the 34-unit logo and the gap of 3; a longer text is
        // capped here and then shrunk by drawFitted.
        const double textWidth = std::min(logoRow.width() - logoSide - 3,
                                          QFontMetricsF(fontOf(fonts.family, 16, true)).horizontalAdvance(face.balance));
        // Centres balance, gap and logo as one group. In a row 100 wide with a balance of 40, the
        // balance starts at (100 - 34 - 3 - 40) / 2 = 11.5 and the logo at 54.5, which leaves 11.5
        // free on the right as well.
        const double start = logoRow.left() + (logoRow.width() - logoSide - 3 - textWidth) / 2;
        // Right to left: the logo leads at the right, the balance follows to its left.
        const QRectF logo(start + textWidth + 3, logoRow.top() + (logoRow.height() - logoSide) / 2, logoSide, logoSide);
        painter.drawImage(logo, fonts.logo);
        drawFitted(painter, QRectF(start, logoRow.top(), textWidth, logoRow.height()), face.balance,
                   fontOf(fonts.family, 16, true), kDarkGreen, Qt::RightToLeft, Fit::ShrinkOnly);
    } else {
        drawFitted(painter, logoRow, face.balance, fontOf(fonts.family, 16, true), kDarkGreen, Qt::RightToLeft, Fit::ShrinkOnly);
    }
    drawFitted(painter, row(7), face.label, fontOf(fonts.family, 4.5, false), kDarkGreen, Qt::RightToLeft, Fit::ShrinkOnly);
    // Fill stretches or shrinks the number towards the full row width, above the bars that encode
    // the same string.
    drawFitted(painter, row(7), face.rawNumber, fontOf(fonts.family, 5.5, true), Qt::black, Qt::LeftToRight, Fit::Fill);
    const QRectF barBox = row(20);
    painter.fillRect(barBox, Qt::white);
    // The white box's width is the bars' quiet zone.
    CardFace::drawCode128(painter, barBox.adjusted(0, 2, 0, -2), face.rawNumber);
    drawFitted(painter, row(8), QStringLiteral("ينتهي: ") + face.expiry, fontOf(fonts.family, 5, true), kDarkGreen, Qt::RightToLeft,
               Fit::ShrinkOnly);
    const double footer = 6 + 7;
    // The last two rows hang from the bottom edge, so spare height collects between the expiry and
    // the holder. The 13 units must stay the sum of the two rows below.
    y = inner.bottom() - footer;
    drawFitted(painter, row(6), face.holder, fontOf(fonts.family, 4.5, false), kDarkGreen, Qt::RightToLeft, Fit::ShrinkOnly);
    drawFitted(painter, row(7), CardFace::webAddress(), fontOf(fonts.family, 4.8, true), Qt::black, Qt::LeftToRight, Fit::ShrinkOnly);
}

// A4 portrait in points, one device unit per point.
struct A4Writer {
    // The declaration order matters: the buffer writes into `bytes`, the writer into the buffer
    // and the painter into the writer. Members are destroyed in reverse, so the painter goes
    // first, also when drawing throws.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QPdfWriter writer{&buffer};
    QPainter painter;

    explicit A4Writer(const QString& title)
    {
        // The buffer has to be open before painter.begin, because the writer sends its output
        // there.
        buffer.open(QIODevice::WriteOnly);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Pelvora"));
        if (!painter.begin(&writer))
            throw std::runtime_error("PDF writer did not start");
        painter.setLayoutDirection(Qt::RightToLeft);
    }

    QByteArray finish()
    {
        // Ending the painter completes the document, so `bytes` is whole only after this call.
        // Nothing can be painted afterwards.
        painter.end();
        buffer.close();
        return bytes;
    }
};

} // namespace

// The default label and the dash stand in only when the key is absent from the card. `rawNumber`
// may come out empty, and the callers test for that before drawing.
PrepaidPrintFace PrepaidPrintFace::fromCard(const Json& card, const QString& holder)
{
    PrepaidPrintFace face;
    face.balance = stripIsolates(CurrencyFormatter::ils(realOf(card, "balance")));
    const Json* label = json::find(card, "label");
    face.label = label ? json::qtext(*label) : QStringLiteral("بطاقة دفع مسبق");
    const Json* expiry = json::find(card, "expiryLabel");
    face.expiry = expiry ? json::qtext(*expiry) : QStringLiteral("-");
    face.holder = holder;
    face.rawNumber = prepaidResolvedRawCardNumber(card);
    return face;
}

PrepaidPrintFonts PrepaidPrintFonts::load()
{
    PrepaidPrintFonts fonts;
    fonts.family = PrintFonts::family();
    fonts.logo = QImage(QStringLiteral(":/images/pelvera_app_icon.png"));
    // Fonts that come from load() therefore carry a logo, and the balance-only row in paintFace
    // serves values built in another way.
    if (fonts.logo.isNull())
        throw std::runtime_error("application icon asset unreadable");
    return fonts;
}

namespace prepaid_print {

QByteArray oneCardPdf(const PrepaidPrintFace& face, const PrepaidPrintFonts& fonts, const QString& title)
{
    A4Writer pdf(title);
    paintFace(pdf.painter, QPointF(oneCardMargin, oneCardMargin), face, fonts);
    return pdf.finish();
}

QByteArray sheetPdf(const QList<PrepaidPrintFace>& faces, const PrepaidPrintFonts& fonts, const QString& title)
{
    A4Writer pdf(title);
    // `first` is the index of a page's first card: 36 cards give one page for indexes 0 to 34 and
    // a second for index 35. The writer already starts with a page, so newPage is called only from
    // the second round on.
    for (qsizetype first = 0; first < faces.size(); first += cardsPerSheet) {
        if (first > 0)
            pdf.writer.newPage();
        const qsizetype end = std::min(faces.size(), first + cardsPerSheet);
        for (qsizetype i = first; i < end; ++i) {
            // The slot restarts at 0 on each page; its remainder by the columns is the column and
            // its quotient the row. Slot 0 lies at 9.92 + 1.70 = 11.62 on both axes, which is
            // `oneCardMargin`, so a single card lands on the first cell of a sheet.
            const int slot = int(i - first);
            // Row by row from the top-left cell, unlike the issuing sheets.
            const double x = sheetMargin + (slot % CardPrintLayout::columns) * CardPrintLayout::cellWidth + cellPadding;
            const double y = sheetMargin + (slot / CardPrintLayout::columns) * CardPrintLayout::cellHeight + cellPadding;
            paintFace(pdf.painter, QPointF(x, y), faces[i], fonts);
        }
    }
    return pdf.finish();
}

} // namespace prepaid_print

// ---- The screen's printing ----------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::ensurePdfFonts()
{
    // Loaded on first use and kept by the screen. When load() throws, nothing is stored and the
    // next print tries again. Await this before dereferencing `pdfFonts`.
    if (!pdfFonts)
        pdfFonts = PrepaidPrintFonts::load();
    co_return;
}

namespace {

QString holderName()
{
    // Without a signed-in user the name is empty, and drawFitted then leaves the holder's row
    // blank.
    const std::optional<SessionUser> user = AuthService::peekCurrentUser();
    return user ? UserDisplayName::fromMap(*user, QString()) : QString();
}

} // namespace

QCoro::Task<void> PrepaidMultipayCardsScreen::printPrepaidCard(Json card)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const bool revealed = co_await ensureCardRevealed(card);
    if (!self || !revealed)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    const PrepaidPrintFace face = PrepaidPrintFace::fromCard(card, holderName());
    if (face.rawNumber.isEmpty()) {
        co_await showError(texts.text(QStringLiteral("بيانات البطاقة غير متاحة"), QStringLiteral("Card Data Unavailable")),
                           texts.text(QStringLiteral("تعذر تحميل رقم البطاقة الكامل للطباعة. حدّث الصفحة ثم حاول مرة أخرى."),
                                      QStringLiteral("Could not load the full card number for printing. Refresh the page and try again.")));
        co_return;
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and shown
    // after the block.
    std::exception_ptr failure;
    try {
        co_await ensurePdfFonts();
        if (!self)
            co_return;
        // The lambda takes copies of the face, fonts and title, so the drawing off the thread does
        // not depend on the screen or on this coroutine's variables.
        auto draw = [face, fonts = *pdfFonts, title = QStringLiteral("prepaid_multipay_card_") + idOf(card)] {
            return prepaid_print::oneCardPdf(face, fonts, title);
        };
        const QByteArray pdf = co_await prepareFileOffThread(this, std::move(draw));
        if (!self)
            co_return;
        co_await platform::Platform::printing().printPdf(pdf);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        co_await showFailure(texts.text(QStringLiteral("تعذر طباعة البطاقة"), QStringLiteral("Could Not Print Card")), failure);
}

QCoro::Task<void> PrepaidMultipayCardsScreen::printSelectedPrepaidCards()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const QList<Json> chosen = model.cardsToPrint();
    if (chosen.isEmpty())
        co_return;
    // Collects the chosen cards whose numbers are still hidden, so one confirmation covers them
    // all. With three cards chosen and one already revealed, two ids are collected; with all
    // revealed, the question is skipped.
    QSet<QString> hidden;
    for (const Json& card : chosen)
        if (const QString id = idOf(card); !id.isEmpty() && !model.revealedCardIds.contains(id))
            hidden.insert(id);
    if (!hidden.isEmpty()) {
        TransferSecurityOptions options;
        options.allowOtpFallback = true;
        const TransferSecurityResult result = co_await TransferSecurityService::confirmTransfer(this, options);
        if (!self || !result.approved)
            co_return;
        // The approval also reveals these cards on the screen, and they stay revealed even if the
        // printing below fails.
        model.revealedCardIds.unite(hidden);
        changed();
    }
    std::exception_ptr failure;
    try {
        co_await ensurePdfFonts();
        if (!self)
            co_return;
        const QString holder = holderName();
        // Slots are counted over this filtered list, so a card left out leaves no gap on the
        // sheet.
        QList<PrepaidPrintFace> faces;
        for (const Json& card : chosen) {
            PrepaidPrintFace face = PrepaidPrintFace::fromCard(card, holder);
            // A card without any number has nothing to print on a sheet.
            if (!face.rawNumber.isEmpty())
                faces.append(std::move(face));
        }
        auto draw = [faces = std::move(faces), fonts = *pdfFonts,
                     title = QStringLiteral("prepaid_cards_a4_") + QString::number(Clock::nowQt().toMSecsSinceEpoch())] {
            return prepaid_print::sheetPdf(faces, fonts, title);
        };
        const QByteArray pdf = co_await prepareFileOffThread(this, std::move(draw));
        if (!self)
            co_return;
        texts = loc(this); // the language may have changed during the wait
        co_await platform::Platform::printing().printPdf(pdf);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        co_await showFailure(texts.text(QStringLiteral("تعذر تجهيز الطباعة"), QStringLiteral("Printing failed")), failure);
}

} // namespace pelvora
