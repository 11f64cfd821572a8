/*
 * Lays out one card as a fixed-width, right-to-left column of wrapped labels and framed boxes on a
 * paper panel. The constructor does all the building, and nothing here updates the rows later, so
 * a changed card needs a new ticket. The static label functions turn the card's type, value and
 * dates into Arabic text, and the constructor calls those same functions for its own rows. The
 * driver note, the title and the expiry appear only when the card supplies them, so an absent one
 * leaves no gap in the column.
 */
#include "app/cards/issue/thermal_card_ticket.h"

#include "app/api/currency_formatter.h"
#include "app/cards/issue/card_face.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelvora {

namespace {

const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kInk(0x16, 0x30, 0x2B);

// The four named types are matched first, so the scope matters only when none of them fits. A type
// unknown here therefore reads as a private card when the scope is "restricted" and as a public
// card for any other scope, an empty one included.
QString kindOf(const QString& type, const QString& scope)
{
    if (type == QLatin1String("delivery"))
        return QStringLiteral("بطاقة توصيل");
    if (type == QLatin1String("appointment"))
        return QStringLiteral("تذكرة موعد");
    if (type == QLatin1String("queue"))
        return QStringLiteral("تذكرة طابور");
    if (type == QLatin1String("single_use"))
        return QStringLiteral("بطاقة دخول");
    return scope == QLatin1String("restricted") ? QStringLiteral("بطاقة خاصة") : QStringLiteral("بطاقة عامة");
}

// Pads on the left with a zero: 7 gives "07" and 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString ymd(const QDate& date)
{
    // 7 March 2025 gives "2025-03-07". An invalid date has zero for its year, month and day, so it
    // comes out as "0000-00-00".
    return QStringLiteral("%1-%2-%3").arg(date.year(), 4, 10, QLatin1Char('0')).arg(twoDigits(date.month()), twoDigits(date.day()));
}

// The card number as bars, filling the box's width.
class Code128View : public QWidget {
public:
    Code128View(QString code, QWidget* parent) : QWidget(parent), code(std::move(code))
    {
        setObjectName(QStringLiteral("ticketBarcode"));
        setFixedHeight(ThermalCardTicket::barcodeHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CardFace::drawCode128(painter, QRectF(rect()), code);
    }

private:
    QString code;
};

QLabel* line(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {})
{
    QLabel* label = AppTheme::label(text, style, parent);
    // The ticket's width is fixed, so long text has to wrap and grow downwards.
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget* framed(const QString& name, const QString& fill, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    // The #name selector ties the border to this box; a sheet without it would also frame the
    // labels inside. The name goes into the sheet as it is, so it must be a valid style sheet
    // identifier.
    box->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid #0F766E;border-radius:12px;}").arg(name, fill));
    return box;
}

} // namespace

QString ThermalCardTicket::typeLabel(const VirtualCard& card) { return kindOf(card.cardType, card.visibilityScope); }

QString ThermalCardTicket::originalTypeLabel(const VirtualCard& card)
{
    static const QStringList named{QStringLiteral("delivery"), QStringLiteral("appointment"), QStringLiteral("queue"),
                                   QStringLiteral("single_use")};
    const QString original = card.resolvedOriginalCardType();
    // A type outside the list gets the balance card label, not the public or private wording of
    // kindOf. The empty scope has no effect, since a listed type returns before the scope is
    // looked at.
    return named.contains(original) ? kindOf(original, QString()) : QStringLiteral("بطاقة رصيد");
}

QString ThermalCardTicket::valueLabel(const VirtualCard& card)
{
    // An appointment or queue card with no positive value shows what it is for instead of a zero
    // amount; with a value of 25 it falls through to the formatted amount. A single-use card shows
    // its fixed text whatever its value.
    if (card.cardType == QLatin1String("appointment") && !(card.value > 0))
        return QStringLiteral("حجز موعد");
    if (card.cardType == QLatin1String("queue") && !(card.value > 0))
        return QStringLiteral("تنظيم دور");
    if (card.cardType == QLatin1String("single_use"))
        return QStringLiteral("استخدام مرة واحدة");
    return CurrencyFormatter::ils(card.value);
}

QString ThermalCardTicket::creationDateText(const VirtualCard& card)
{
    // The wall date of the time as written: a UTC time keeps its UTC date.
    const QDateTime created = toQDateTime(card.createdAt);
    // A card created at 22:30 UTC on 7 March prints 7 March even where the local clock already
    // reads 8 March.
    return QStringLiteral("التاريخ: ") + isolate(ymd(card.createdAt.utc ? created.toUTC().date() : created.date()));
}

ThermalCardTicket::ThermalCardTicket(VirtualCard card, QString issuerName, QString heading, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("thermalCardTicket"));
    // Set on the ticket itself, so the children inherit it whatever direction the application
    // uses.
    setLayoutDirection(Qt::RightToLeft);
    setFixedWidth(ticketWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* paper = new QWidget(this);
    paper->setObjectName(QStringLiteral("ticketPaper"));
    paper->setAttribute(Qt::WA_StyledBackground);
    paper->setStyleSheet(QStringLiteral("#ticketPaper{background:#FEF3C7;border:2px solid #5EEAD4;border-radius:14px;}"));
    outer->addWidget(paper);
    auto* column = new QVBoxLayout(paper);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(line(heading, {18, 800, kTeal, 1.3}, paper, QStringLiteral("ticketHeading")));
    column->addWidget(line(typeLabel(card), {15, 900, AppTheme::danger, 1.3}, paper, QStringLiteral("ticketType")));
    // The type line above goes by the current card type; this note adds the type the card was
    // issued as, so both can be read on one ticket.
    if (card.isLoadedAsDeliveryForDriver())
        column->addWidget(line(QStringLiteral("محمّلة للسائق كسلوك توصيل. النوع الأصلي: ") + originalTypeLabel(card),
                               {11, 600, AppTheme::danger, 1.3}, paper, QStringLiteral("ticketDriverNote")));
    // A missing title and a blank one are treated alike: no row is added.
    if (const QString title = card.title().value_or(QString()).trimmed(); !title.isEmpty())
        column->addWidget(line(isolate(title), {14, 800, AppTheme::ink, 1.3}, paper, QStringLiteral("ticketTitle")));

    QWidget* valueBox = framed(QStringLiteral("ticketValueBox"), QStringLiteral("#DDF7F1"), paper);
    auto* valueColumn = new QVBoxLayout(valueBox);
    valueColumn->addWidget(line(QStringLiteral("القيمة"), AppTheme::mutedLabel(), valueBox));
    valueColumn->addWidget(line(valueLabel(card), {20, 800, kInk, 1.2}, valueBox, QStringLiteral("ticketValue")));
    column->addWidget(valueBox);

    QWidget* barBox = framed(QStringLiteral("ticketBarcodeBox"), QStringLiteral("white"), paper);
    auto* barColumn = new QVBoxLayout(barBox);
    barColumn->setContentsMargins(8, 8, 8, 8);
    // Trimmed, because a space is a Code128 symbol and would be drawn as extra bars.
    barColumn->addWidget(new Code128View(card.barcode.trimmed(), barBox));
    column->addWidget(barBox);

    QLabel* number = line(card.barcode, {15, 800, kInk, 1.2}, paper, QStringLiteral("ticketNumber"));
    // Overrides the inherited right-to-left direction, which could reorder the parts of a number
    // that contains separators.
    number->setLayoutDirection(Qt::LeftToRight);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    QLabel* web = line(CardFace::webAddress(), {12, 800, kInk, 1.2}, paper, QStringLiteral("ticketWeb"));
    web->setLayoutDirection(Qt::LeftToRight);
    web->setAlignment(Qt::AlignCenter);
    column->addWidget(web);
    column->addWidget(line(QStringLiteral("الجهة: ") + isolate(issuerName), AppTheme::body(), paper, QStringLiteral("ticketIssuer")));
    if (card.validUntil) {
        // Unlike the creation date, the expiry is shown in local time. Day and time both come from
        // the converted value, so 21:05 UTC reads 00:05 on the next day at UTC+3.
        const QDateTime until = toQDateTime(*card.validUntil).toLocalTime();
        column->addWidget(line(QStringLiteral("تنتهي: ") + isolate(ymd(until.date()) + QLatin1Char(' ') + twoDigits(until.time().hour())
                                           + QLatin1Char(':') + twoDigits(until.time().minute())),
                               AppTheme::caption(), paper, QStringLiteral("ticketValidUntil")));
    }
    column->addWidget(line(creationDateText(card), AppTheme::caption(), paper, QStringLiteral("ticketDate")));
}

} // namespace pelvora
