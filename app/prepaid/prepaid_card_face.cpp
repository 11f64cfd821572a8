/*
 * Builds and paints the face of a prepaid card, with its number and barcode either shown or
 * hidden. The constructor lays out the texts, chip, logo, status badge and barcode box once from
 * the given content; paintEvent then draws the gradient, the decoration and the focus ring beneath
 * those children. Whether the card is revealed is read only during construction, so number,
 * barcode and hint agree with each other for the life of the widget. The texts let the mouse
 * through, so that a press on them reaches the face and its tap action.
 */
#include "app/prepaid/prepaid_card_face.h"

#include "app/cards/issue/card_face.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/rounded_surface.h"
#include "app/core/widgets/tap_target.h"
#include "app/prepaid/prepaid_card_payload.h"
#include "app/prepaid/prepaid_cards_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelvora {

using prepaid_cards::textOf;

namespace {

const QColor kFaceTop(0x0F, 0x3D, 0x3A);
const QColor kFaceBottom(0x0F, 0x76, 0x6E);
const QColor kBadgeRed(0xDC, 0x26, 0x26);
const QColor kGold(0xE8, 0xC5, 0x6B);

// Sizes in pixels for one face size. The values are filled in by position, so a new or moved field
// must be matched in both lists of measuresFor.
struct Measures {
    int padding, iconTile, chipW, chipH, gapNumber, gapPill, barcodeHeight, placeholder, dots;
};

// Used by the constructor and by paintEvent, so that the painted dots keep to the same padding as
// the laid-out content.
Measures measuresFor(bool large)
{
    return large ? Measures{22, 46, 34, 24, 18, 20, 96, 58, 30} : Measures{18, 38, 28, 20, 14, 16, 82, 46, 24};
}

// Makes one text of the face. It takes neither selection nor mouse events, otherwise a press on
// the text would stop at the label.
QLabel* line(const QString& text, qreal size, int weight, const QColor& color, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, {size, weight, color, 0}, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A gold chip graphic.
class ChipMark : public QWidget {
public:
    ChipMark(QSize size, QWidget* parent) : QWidget(parent) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kGold);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 5, 5);
        painter.setPen(QPen(kGold.darker(130), 1));
        // Two upright lines at the thirds and one across the middle: on a 34 by 24 chip, at about
        // 11.3 and 22.7, and at 12.
        painter.drawLine(QPointF(width() / 3.0, 0), QPointF(width() / 3.0, height()));
        painter.drawLine(QPointF(width() * 2 / 3.0, 0), QPointF(width() * 2 / 3.0, height()));
        painter.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    }
};

} // namespace

// ---- Barcode box ----

PrepaidBarcodeBox::PrepaidBarcodeBox(QString code, int iconSize, QWidget* parent)
    : QWidget(parent), text(std::move(code)), iconSide(iconSize)
{
    setObjectName(QStringLiteral("prepaidBarcode"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Draws a white box with either the barcode or, when there is no code or it cannot be drawn, a
// faint scanner icon in the middle.
void PrepaidBarcodeBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(box, Qt::white);
    // The margin keeps white space around the bars, which a scanner needs to find where the code
    // begins and ends. A box 96 high leaves 76 for the bars.
    const QRectF inner = QRectF(rect()).adjusted(14, 10, -14, -10);
    // An empty text is not handed to the encoder at all. The result is kept in a member, so it
    // tells how the latest paint went and means nothing before the first one.
    bars = !text.isEmpty() && CardFace::drawCode128(painter, inner, text);
    if (!bars) {
        const QRectF icon(rect().center().x() - iconSide / 2.0, rect().center().y() - iconSide / 2.0, iconSide, iconSide);
        icons().paint(painter, icon, "qr-scanner"_icon, AppTheme::withAlpha(AppTheme::ink, 0.25));
    }
}

// ---- Face ----

QString PrepaidCardFace::barcodeText(const Json& card)
{
    // The card's own number comes first; the payment payload stands in only when the card has
    // none.
    const QString raw = prepaidResolvedRawCardNumber(card);
    if (!raw.isEmpty())
        return raw;
    // A card whose payload cannot be built must still get a face: the failure becomes an empty
    // text, which the barcode box shows as its icon.
    try {
        return prepaidCardPaymentPayload(card, 0);
    } catch (const std::exception&) {
        return {};
    }
}

PrepaidCardFace::PrepaidCardFace(const Content& content, const AppLocalizer& texts, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), tap(new TapTarget(this)), large(content.large)
{
    setObjectName(QStringLiteral("prepaidCardFace"));
    // Shows or hides the number as a button would: by the pointer, or by Enter or Space once Tab has
    // reached the face.
    tap->setAction(std::move(onTap));
    const Measures m = measuresFor(content.large);
    const Json& card = content.card;
    // The same value barcodeText() prefers, so the digits printed under the bars are the ones
    // encoded in them.
    const QString raw = prepaidResolvedRawCardNumber(card);
    // Applies to the font sizes only, the large face turning 20 into 23; the other sizes come from
    // the measures.
    const qreal scale = content.large ? 1.15 : 1.0;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m.padding, m.padding, m.padding, m.padding);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(line(texts.text(QStringLiteral("بيلفورا"), QStringLiteral("Pelvora")), 20 * scale, 900, Qt::white, this));
    names->addWidget(line(texts.text(QStringLiteral("بطاقة دفع مسبق"), QStringLiteral("Prepaid Card")), 12 * scale, 600,
                          AppTheme::withAlpha(Qt::white, 0.8), this));
    // The stretch gives the names the spare width and so pushes the logo to the far edge.
    header->addLayout(names, 1);
    auto* tile = new PelveraLogo(m.iconTile, Qt::white, Qt::white, this);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(tile, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(new ChipMark(QSize(m.chipW, m.chipH), this));
    chipRow->addStretch(1);
    const QString status = prepaid_cards::statusOf(card);
    QLabel* badge = line(prepaid_cards::statusLabel(status, texts), 11 * scale, 800, Qt::white, this);
    badge->setObjectName(QStringLiteral("faceStatus"));
    // The badge is red whatever the status; only its wording changes. The rule is tied to the
    // object name, so renaming the label loses the style.
    badge->setStyleSheet(QStringLiteral("QLabel#faceStatus { background: %1; border-radius: 9px; padding: 2px 10px; }")
                             .arg(kBadgeRed.name()));
    chipRow->addWidget(badge);
    column->addLayout(chipRow);

    // The column adds its own spacing of 6 between widgets, so that is taken off here: 12 + 6
    // gives the 18 of the large face. The gap above the expiry pill works the same way.
    column->addSpacing(m.gapNumber - 6);
    // While hidden, the label holds a fixed row of dots, so neither the digits nor their count can
    // be read from it.
    const QString number = content.revealed ? textOf(card, "cardNumber") : QStringLiteral("•••• •••• •••• ••••");
    QLabel* numberLine = line(number, 22 * scale, 900, Qt::white, this);
    numberLine->setObjectName(QStringLiteral("faceNumber"));
    // Keeps the digit groups in order in an Arabic layout. It also makes AlignLeft mean the real
    // left, since Qt mirrors that alignment in a right-to-left widget.
    numberLine->setLayoutDirection(Qt::LeftToRight);
    numberLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(numberLine);

    // Trimmed first, so a label of nothing but spaces gets the default name too.
    const QString label = textOf(card, "label").trimmed();
    QLabel* labelLine = line(label.isEmpty() ? QStringLiteral("Pelvora Prepaid") : label, 14 * scale, 700, Qt::white, this);
    labelLine->setObjectName(QStringLiteral("faceLabel"));
    column->addWidget(labelLine);
    QLabel* holder = line(content.ownerName.isEmpty() ? texts.text(QStringLiteral("صاحب البطاقة"), QStringLiteral("Cardholder"))
                                                      : content.ownerName,
                          13 * scale, 600, AppTheme::withAlpha(Qt::white, 0.85), this);
    holder->setObjectName(QStringLiteral("faceHolder"));
    column->addWidget(holder);

    column->addSpacing(m.gapPill - 6);
    auto* pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("facePill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tied to the object name so that the labels inside the pill do not take on the same
    // background. An alpha of 38 out of 255 is about 15 percent white.
    pill->setStyleSheet(QStringLiteral("#facePill { background: rgba(255,255,255,38); border-radius: 10px; }"));
    auto* pillColumn = new QVBoxLayout(pill);
    pillColumn->setContentsMargins(10, 5, 10, 5);
    pillColumn->setSpacing(0);
    pillColumn->addWidget(line(texts.text(QStringLiteral("تاريخ الانتهاء"), QStringLiteral("Expiry Date")), 10 * scale, 600,
                               AppTheme::withAlpha(Qt::white, 0.75), pill));
    const Json* expiry = json::find(card, "expiryLabel");
    // The pointer is followed only once hasValue has accepted it; a card without an expiry shows a
    // dash.
    QLabel* expiryValue = line(json::hasValue(expiry) ? json::qtext(*expiry).trimmed() : QStringLiteral("-"), 13 * scale, 800,
                               Qt::white, pill);
    expiryValue->setObjectName(QStringLiteral("faceExpiry"));
    pillColumn->addWidget(expiryValue);
    // The stretch after the pill lets it keep its own width instead of filling the column.
    auto* pillRow = new QHBoxLayout;
    pillRow->addWidget(pill);
    pillRow->addStretch(1);
    column->addLayout(pillRow);

    // A hidden card passes no code at all, so the box falls back to its icon and the real code is
    // not held by the widget.
    auto* barcode = new PrepaidBarcodeBox(content.revealed ? barcodeText(card) : QString(), m.placeholder, this);
    barcode->setFixedHeight(m.barcodeHeight);
    column->addWidget(barcode);
    // Hidden, the line says what a tap brings: the barcode when the card has a number, payment
    // data when it would be a payload. Revealed, it is the number itself, and with no number the
    // line is left out.
    QString under;
    if (!content.revealed)
        under = raw.isEmpty() ? texts.text(QStringLiteral("اضغط على البطاقة لإظهار بيانات الدفع"), QStringLiteral("Tap the card to show payment data"))
                              : texts.text(QStringLiteral("اضغط على البطاقة لإظهار الباركود"), QStringLiteral("Tap the card to show barcode"));
    else
        under = raw;
    if (!under.isEmpty()) {
        QLabel* hint = line(under, 12 * scale, 600, AppTheme::withAlpha(Qt::white, 0.85), this);
        hint->setObjectName(QStringLiteral("faceHint"));
        hint->setAlignment(Qt::AlignCenter);
        // Only the revealed number is forced left to right; the prompt is a sentence and follows
        // the direction of its language.
        if (content.revealed)
            hint->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(hint);
    }

    auto* footer = new QHBoxLayout;
    auto* footerText = new QVBoxLayout;
    footerText->setSpacing(0);
    footerText->addWidget(line(texts.text(QStringLiteral("بيلفورا بطاقتك الرقمية الموثقة"), QStringLiteral("Pelvora Your Verified Digital Card")),
                               11 * scale, 700, Qt::white, this));
    QLabel* web = line(CardFace::webAddress(), 11 * scale, 600, AppTheme::withAlpha(Qt::white, 0.8), this);
    web->setLayoutDirection(Qt::LeftToRight);
    footerText->addWidget(web);
    if (!content.issuerPhone.isEmpty()) {
        // Just the phone number is isolated, because the caption before it may be Arabic and has
        // to keep its own direction. The web address above is a whole label and can be switched as
        // one.
        QLabel* phone = line(texts.text(QStringLiteral("هاتف المصدر"), QStringLiteral("Issuer Phone")) + QStringLiteral(": ")
                                 + isolateLeftToRight(content.issuerPhone),
                             11 * scale, 600, AppTheme::withAlpha(Qt::white, 0.8), this);
        phone->setObjectName(QStringLiteral("facePhone"));
        footerText->addWidget(phone);
    }
    footer->addLayout(footerText, 1);
    footer->addWidget(line(QStringLiteral("PV"), 22 * scale, 900, AppTheme::withAlpha(Qt::white, 0.9), this), 0, Qt::AlignBottom);
    column->addLayout(footer);
}

void PrepaidCardFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Measures m = measuresFor(large);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), 24, 24);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, kFaceTop);
    fill.setColorAt(1, kFaceBottom);
    painter.fillPath(face, fill);
    // Keeps the circle, which reaches past the edges, inside the rounded corners.
    painter.setClipPath(face);
    // A faint circle at the top corner and two network dots near the bottom one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(Qt::white, 0.06));
    // Painting is not mirrored along with the layout, so the positions are worked out for each
    // direction by hand.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal circle = height() * 0.7;
    // A third of the circle lies beyond the top and the side. At a height of 300 it is 210 wide,
    // starts 70 above the face and ends 70 past the right edge, or past the left one in a
    // right-to-left layout.
    painter.drawEllipse(QRectF(rtl ? -circle / 3 : width() - circle * 2 / 3, -circle / 3, circle, circle));
    // The second dot starts 0.6 of a diameter after the first, so the pair is 1.6 wide: dots of 30
    // take 48 and overlap by 12.
    const qreal dotsX = rtl ? m.padding : width() - m.padding - m.dots * 1.6;
    const qreal dotsY = height() - m.padding - m.dots - 62;
    painter.setBrush(AppTheme::withAlpha(QColor(0xF5, 0x9E, 0x0B), 0.85));
    painter.drawEllipse(QRectF(dotsX, dotsY, m.dots, m.dots));
    painter.setBrush(AppTheme::withAlpha(kBadgeRed, 0.85));
    painter.drawEllipse(QRectF(dotsX + m.dots * 0.6, dotsY, m.dots, m.dots));
    // Lifted before the focus ring, so that the clip does not trim the ring at the edge of the
    // face.
    painter.setClipping(false);
    if (tap->showsFocusRing())
        paintFocusRing(painter, rect(), 24);
}

} // namespace pelvora
