/*
 * Builds two reports from JSON, a customer's statement and a summary of the whole book with its
 * debtors, each as plain text or as PDF bytes. Small helpers turn the JSON into worded lines and
 * rows, and both forms take their content from these helpers, so a change there shows in both. The
 * PDF forms pass that content to a page writer that keeps a running vertical position and starts a
 * new page when a piece does not fit. The font faces are read from file once by ensureLoaded and
 * kept in the object the caller passes in.
 */
#include "app/debtbook/debt_book_reports.h"

#include "app/api/currency_formatter.h"
#include "app/base/iso_time.h"
#include "app/core/print_fonts.h"
#include "app/core/user_display_name.h"
#include "app/debtbook/debt_book_service.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <stdexcept>

namespace pelvora {
namespace {

// The number is only the tail of a text key: customerKey("003") gives
// "screens_debt_book_customer_screen.003". The same numbers occur under both prefixes with
// separate texts, so a number has to stay with its own helper.
QString customerKey(const char* number) { return QStringLiteral("screens_debt_book_customer_screen.") + QLatin1String(number); }
QString adminKey(const char* number) { return QStringLiteral("screens_admin_debt_book_screen.") + QLatin1String(number); }

// These three readers fall back to an empty string, 0.0 and 0 when the field yields no value, so
// an incomplete record still gives a report.
QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }
double amountOf(const Json& map, const char* key) { return json::toDouble(json::find(map, key)).value_or(0.0); }
std::int64_t countOf(const Json& map, const char* key) { return json::toInt(json::find(map, key)).value_or(0); }
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Only the exact type "debt" picks text 013; any other value, or a missing type, is worded with
// 014.
QString entryTypeText(const Json& entry, const AppLocalizer& texts)
{
    return texts.tr(customerKey(textOf(entry, "type") == u"debt" ? "013" : "014"));
}

QString noteText(const Json& entry, const AppLocalizer& texts)
{
    const QString note = textOf(entry, "note");
    return isBlank(note) ? texts.tr(customerKey("015")) : note;
}

QString phoneText(const Json& customer, const AppLocalizer& texts)
{
    const QString phone = textOf(customer, "phone");
    return isBlank(phone) ? texts.tr(customerKey("005")) : phone;
}

// The lines both forms of the statement open with, from "Customer name" to "Notes".
QStringList customerHeadLines(const Json& customer, const AppLocalizer& texts)
{
    QStringList lines{
        texts.tr(customerKey("003"), {{QStringLiteral("name"), UserDisplayName::fromMap(customer, QStringLiteral("-"))}}),
        texts.tr(customerKey("004"), {{QStringLiteral("phone"), phoneText(customer, texts)}}),
        texts.tr(customerKey("006"),
                 {{QStringLiteral("date"), debtBookDateText(json::find(customer, "lastEntryAt"), texts.tr(customerKey("001")))}}),
    };
    const QString notes = textOf(customer, "notes");
    // A customer without notes gets three head lines instead of four, so the number of lines is
    // not fixed.
    if (!isBlank(notes))
        lines.append(texts.tr(customerKey("007"), {{QStringLiteral("notes"), notes}}));
    return lines;
}

QStringList customerTotalLines(const Json& customer, const AppLocalizer& texts)
{
    // The order matters to the PDF: box() sets these side by side from the right edge, so the
    // total debt stands at the right, the paid amount in the middle and the remaining amount at
    // the left.
    return {
        texts.tr(customerKey("008"), {{QStringLiteral("amount"), CurrencyFormatter::ils(amountOf(customer, "totalDebt"))}}),
        texts.tr(customerKey("009"), {{QStringLiteral("amount"), CurrencyFormatter::ils(amountOf(customer, "totalPaid"))}}),
        texts.tr(customerKey("010"),
                 {{QStringLiteral("amount"), CurrencyFormatter::ils(DebtBookService::remainingAmount(customer))}}),
    };
}

QString archiveDateNone(const AppLocalizer& texts) { return texts.tr(adminKey("001")); }

QStringList archiveSummaryLines(const Json& summary, const Json* syncedAt, const AppLocalizer& texts)
{
    return {
        texts.tr(adminKey("003"), {{QStringLiteral("count"), QString::number(countOf(summary, "customersCount"))}}),
        texts.tr(adminKey("004"), {{QStringLiteral("count"), QString::number(countOf(summary, "openCustomersCount"))}}),
        texts.tr(adminKey("005"), {{QStringLiteral("amount"), CurrencyFormatter::ils(amountOf(summary, "totalDebt"))}}),
        texts.tr(adminKey("006"), {{QStringLiteral("amount"), CurrencyFormatter::ils(amountOf(summary, "totalPaid"))}}),
        texts.tr(adminKey("007"), {{QStringLiteral("date"), debtBookDateText(syncedAt, archiveDateNone(texts))}}),
    };
}

// One customer who still owes money. The amount stays a number here and each report formats it;
// lastEntry is shown in the PDF table only.
struct DebtorRow {
    QString name;
    QString phone;
    double remaining = 0;
    QString lastEntry;
};

QList<DebtorRow> debtorRows(const Json& customers, const AppLocalizer& texts)
{
    QList<DebtorRow> rows;
    for (const Json& customer : customers) {
        const double remaining = DebtBookService::remainingAmount(customer);
        // Written as a negated comparison so that a NaN is skipped along with zero and negative
        // balances.
        if (!(remaining > 0))
            continue;
        const QString phone = textOf(customer, "phone").trimmed();
        rows.append({UserDisplayName::fromMap(customer, QStringLiteral("-")),
                     phone.isEmpty() ? texts.tr(adminKey("016")) : phone, remaining,
                     debtBookDateText(json::find(customer, "lastEntryAt"), archiveDateNone(texts))});
    }
    return rows;
}

// ---- the PDF page flow --------------------------------------------------------------------------

// One A4 portrait document drawn from the top down in points, right to left, continuing on a new
// page whenever the next piece does not fit.
class ReportPdf {
public:
    static constexpr qreal margin = 24;
    static constexpr qreal bodySize = 11;

    // Opens the buffer, the writer and then the painter, each of which needs the one before it.
    // The fonts are held by reference and must outlive this object.
    ReportPdf(const DebtReportFonts& fonts) : fonts(fonts), buffer(&bytes)
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        // At 72 dots per inch one painter unit is one point, so margins, paddings and measured
        // text heights can be added without conversion. It has to be set before the painter
        // begins.
        writer->setResolution(72);
        writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(margin, margin, margin, margin), QPageLayout::Point));
        painter.begin(writer.get());
        painter.setLayoutDirection(Qt::RightToLeft);
        // This is the area inside the margins, and the painter's origin is its top left corner. A4
        // is 595 by 842 points, so with margins of 24 the width is 547 and the height 794.
        width = writer->pageLayout().paintRectPoints().width();
        height = writer->pageLayout().paintRectPoints().height();
    }

    QFont font(bool bold, qreal size = bodySize) const
    {
        QFont face;
        face.setFamilies({bold ? fonts.boldFamily() : fonts.regularFamily()});
        face.setPointSizeF(size);
        face.setBold(bold);
        return face;
    }

    // Makes no check for room. If the gap runs past the bottom, the next piece opens a new page
    // and y returns to 0, so no gap is left at the top of that page.
    void gap(qreal points) { y += points; }

    // A paragraph over the whole width, aligned to the right.
    void text(const QString& value, const QFont& face)
    {
        // Measured before it is drawn, because the height decides whether the paragraph moves to
        // the next page; it moves whole and is not split.
        const qreal h = textHeight(value, face, width);
        ensureRoom(h);
        draw(QRectF(0, y, width, h), value, face, Qt::AlignRight);
        y += h;
    }

    // A light grey rounded box holding `lines` one under the other, or side by side across the
    // width (the first at the right edge) when `row` is set.
    void box(const QStringList& lines, bool row)
    {
        const qreal padding = 12;
        const QFont face = font(false);
        const qreal inner = width - 2 * padding;
        qreal contentHeight = 0;
        if (row) {
            // Side by side, the tallest line sets the height of the box, and each line is measured
            // at its own share of the width since it wraps there.
            for (const QString& line : lines)
                contentHeight = std::max(contentHeight, textHeight(line, face, inner / lines.size()));
        } else {
            for (const QString& line : lines)
                contentHeight += textHeight(line, face, inner);
        }
        const qreal h = contentHeight + 2 * padding;
        // The room is secured before anything is painted, so the background and its lines land on
        // the same page.
        ensureRoom(h);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, y, width, h), 8, 8);
        painter.fillPath(path, QColor(0xEE, 0xEE, 0xEE));
        qreal at = y + padding;
        const qreal cell = row ? inner / lines.size() : inner;
        for (int i = 0; i < lines.size(); ++i) {
            const qreal lineHeight = row ? contentHeight : textHeight(lines[i], face, inner);
            if (row) {
                const Qt::Alignment align = i == 0 ? Qt::AlignRight : (i == lines.size() - 1 ? Qt::AlignLeft : Qt::AlignHCenter);
                // Counts cells back from the right edge. With a width of 547, inner is 523 and
                // three lines get cells of about 174.3: the first starts at about 360.7 and ends
                // at 535, and the last starts at 12.
                draw(QRectF(padding + inner - (i + 1) * cell, at, cell, lineHeight), lines[i], face, align);
            } else {
                draw(QRectF(padding, at, inner, lineHeight), lines[i], face, Qt::AlignRight);
                at += lineHeight;
            }
        }
        y += h;
    }

    // Columns run from the left edge to the right as given (not mirrored); each shares the width
    // in proportion to its widest content. The header row is repeated on every page the table
    // continues onto.
    void table(const QStringList& headers, const QList<QStringList>& rows, Qt::Alignment headerAlign)
    {
        const qreal padding = 5;
        const QFont headFace = font(true);
        const QFont cellFace = font(false);
        QList<qreal> widths;
        qreal total = 0;
        for (int c = 0; c < headers.size(); ++c) {
            // The metrics are taken for the PDF writer and not the screen, so the measured widths
            // are in the units used for drawing. A row shorter than the headers counts as empty in
            // its missing columns; a row must not have more cells than there are headers, because
            // widths has one item for each header.
            qreal widest = QFontMetricsF(headFace, writer.get()).horizontalAdvance(headers[c]);
            for (const QStringList& row : rows)
                widest = std::max(widest, QFontMetricsF(cellFace, writer.get()).horizontalAdvance(row.value(c)));
            widths.append(widest + 2 * padding);
            total += widths.last();
        }
        // Stretches or shrinks the columns to fill the page exactly. Natural widths of 60, 40 and
        // 100 sum to 200 and become 164.1, 109.4 and 273.5 on a width of 547. A shrunk column
        // wraps its text, so row heights can be measured only after this step.
        for (qreal& w : widths)
            w = w * width / total;

        auto rowHeight = [&](const QStringList& cells, const QFont& face) {
            qreal h = 0;
            for (int c = 0; c < cells.size(); ++c)
                h = std::max(h, textHeight(cells[c], face, widths[c] - 2 * padding));
            return h + 2 * padding;
        };
        // Each cell is painted as fill, then border, then text, since later painting covers what
        // lies beneath. Moves y down by the row's height at the end.
        auto drawRow = [&](const QStringList& cells, const QFont& face, qreal h, bool header) {
            qreal x = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const QRectF cell(x, y, widths[c], h);
                if (header)
                    painter.fillRect(cell, QColor(0xE0, 0xE0, 0xE0));
                painter.setPen(QPen(Qt::black, 1));
                painter.drawRect(cell);
                draw(cell.adjusted(padding, padding, -padding, -padding), cells[c], face,
                     header ? headerAlign : Qt::AlignRight);
                x += widths[c];
            }
            y += h;
        };

        const qreal headerHeight = rowHeight(headers, headFace);
        // Asks for room for the header together with the first row, so that a header is not left
        // alone at the foot of a page.
        ensureRoom(headerHeight + (rows.isEmpty() ? 0 : rowHeight(rows.first(), cellFace)));
        drawRow(headers, headFace, headerHeight, true);
        for (const QStringList& row : rows) {
            const qreal h = rowHeight(row, cellFace);
            // Tested here instead of through ensureRoom because a page break inside the table must
            // also draw the header again before the row.
            if (y + h > height) {
                newPage();
                drawRow(headers, headFace, headerHeight, true);
            }
            drawRow(row, cellFace, h, false);
        }
    }

    // Ending the painter completes the PDF, so it comes before the writer is released and the
    // buffer closed; the bytes are whole only after that. Nothing can be drawn afterwards, so each
    // object makes one document.
    QByteArray finish()
    {
        painter.end();
        writer.reset();
        buffer.close();
        return bytes;
    }

private:
    qreal textHeight(const QString& value, const QFont& face, qreal w) const
    {
        // The rectangle is made far taller than a page so that the height found is that of the
        // wrapped text, and at least one point wide so that a narrow column cannot give a zero or
        // negative width. It wraps at words as draw() does, so the measured and drawn heights
        // correspond.
        return QFontMetricsF(face, writer.get())
            .boundingRect(QRectF(0, 0, std::max<qreal>(w, 1), 1e6), Qt::TextWordWrap | Qt::AlignRight, value)
            .height();
    }

    void draw(const QRectF& rect, const QString& value, const QFont& face, Qt::Alignment horizontal)
    {
        // AlignAbsolute keeps right and left as the physical sides; without it Qt would swap them
        // for right-to-left text.
        QTextOption option(horizontal | Qt::AlignAbsolute | Qt::AlignVCenter);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WordWrap);
        painter.setFont(face);
        painter.setPen(Qt::black);
        painter.drawText(rect, value, option);
    }

    void ensureRoom(qreal h)
    {
        // The test for y > 0 keeps a piece taller than the page from leaving an empty page before
        // it: at the top it is drawn where it is.
        if (y > 0 && y + h > height)
            newPage();
    }

    void newPage()
    {
        writer->newPage();
        y = 0;
    }

    const DebtReportFonts& fonts;
    // The order of these members matters. The buffer is built on bytes, the writer on the buffer
    // and the painter on the writer, and destruction in reverse order releases each user before
    // what it uses.
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    qreal width = 0;
    qreal height = 0;
    // Top of the next piece, in points below the upper margin of the current page.
    qreal y = 0;
};

} // namespace

// A null, empty or blank value gives noneText. A parsed moment is converted to local time and
// shown on a 12-hour clock with the Arabic day-half marker, so 14:07 local time reads as 02:07.
QString debtBookDateText(const Json* value, const QString& noneText)
{
    const QString text = value ? json::qtext(*value).trimmed() : QString();
    if (text.isEmpty())
        return noneText;
    // Text that is not a readable ISO date is shown as it came, trimmed, rather than hidden.
    const std::optional<DateTime> moment = parseIso(text);
    if (!moment)
        return text;
    static const QLocale arabic(QLocale::Arabic);
    return arabic.toString(toQDateTime(*moment).toLocalTime(), QStringLiteral("yyyy/MM/dd - hh:mm a"));
}

// Can be called before every report: a face already loaded is skipped. It throws when a file
// cannot be read or registered, and since a face is stored only at the very end, the next call
// tries that one again while keeping any other that succeeded.
void DebtReportFonts::ensureLoaded()
{
    auto load = [this](std::optional<QString>& face, const QString& path) {
        if (face)
            return;
        // Counts attempts to read a font file, failed ones included; a face already held adds
        // nothing.
        ++readCount;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the report font " + path.toStdString() + " could not be read");
        // Qt returns -1 for data it cannot register, which is turned into an empty family list so
        // that one check covers both failures.
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            throw std::runtime_error("the report font " + path.toStdString() + " could not be loaded");
        face = families.first();
    };
    // The carried faces cover the Latin letters, digits and direction marks as well as the Arabic, so
    // Qt never fills a gap from the system's fonts and the file is the same on every machine.
    load(regular, PrintFonts::regularAsset);
    load(bold, PrintFonts::boldAsset);
}

QString customerStatementText(const Json& customer, const Json& entries, const AppLocalizer& texts)
{
    // Without a customer object there is no statement, and the empty string tells the caller so.
    if (!customer.is_object())
        return QString();
    QStringList lines{texts.tr(customerKey("002"))};
    lines += customerHeadLines(customer, texts);
    // An empty item becomes a blank line between the sections once the lines are joined.
    lines.append(QString());
    lines += customerTotalLines(customer, texts);
    lines.append(QString());
    lines.append(texts.tr(customerKey("011")));
    const QString none = texts.tr(customerKey("001"));
    for (const Json& entry : entries) {
        lines.append(texts.tr(customerKey("012"), {{QStringLiteral("type"), entryTypeText(entry, texts)},
                                                   {QStringLiteral("amount"), CurrencyFormatter::ils(amountOf(entry, "amount"))},
                                                   {QStringLiteral("date"), debtBookDateText(json::find(entry, "occurredAt"), none)},
                                                   {QStringLiteral("note"), noteText(entry, texts)}}));
    }
    return lines.join(u'\n') + u'\n';
}

QByteArray customerStatementPdf(const Json& customer, const Json& entries, const AppLocalizer& texts,
                                const DebtReportFonts& fonts)
{
    ReportPdf pdf(fonts);
    pdf.text(texts.tr(customerKey("016")), pdf.font(true, 18));
    pdf.gap(12);
    for (const QString& line : customerHeadLines(customer, texts))
        pdf.text(line, pdf.font(false));
    pdf.gap(16);
    pdf.box(customerTotalLines(customer, texts), true);
    pdf.gap(16);
    pdf.text(texts.tr(customerKey("017")), pdf.font(true, 14));
    pdf.gap(8);
    if (entries.empty()) {
        pdf.text(texts.tr(customerKey("018")), pdf.font(false));
    } else {
        const QString none = texts.tr(customerKey("001"));
        QList<QStringList> rows;
        // The cells follow the order of the headers below: type, amount, date, note. The table
        // does not mirror its columns, so the type stands at the left edge and the note at the
        // right.
        for (const Json& entry : entries)
            rows.append({entryTypeText(entry, texts), CurrencyFormatter::ils(amountOf(entry, "amount")),
                         debtBookDateText(json::find(entry, "occurredAt"), none), noteText(entry, texts)});
        pdf.table({texts.tr(customerKey("019")), texts.tr(customerKey("020")), texts.tr(customerKey("021")),
                   texts.tr(customerKey("022"))},
                  rows, Qt::AlignRight);
    }
    return pdf.finish();
}

// Makes a base name for a file, without an extension. White space, control characters and those
// reserved in file names are replaced one for one, so "Ali / Sons?" gives "debt_book_Ali___Sons_".
QString customerStatementName(const Json& customer)
{
    QString name = UserDisplayName::fromMap(customer, QStringLiteral("customer"));
    for (QChar& c : name) {
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    if (name == u"." || name == u"..")
        name = QStringLiteral("customer");
    return QStringLiteral("debt_book_") + name;
}

QString archiveReportText(const Json& summary, const Json* syncedAt, const Json& customers, const AppLocalizer& texts)
{
    QStringList lines{texts.tr(adminKey("002"))};
    lines += archiveSummaryLines(summary, syncedAt, texts);
    lines.append(QString());
    lines.append(texts.tr(adminKey("008")));
    // The debtors are picked from the customers given here, while the figures above are read from
    // the summary as they stand; neither is computed from the other.
    const QList<DebtorRow> rows = debtorRows(customers, texts);
    if (rows.isEmpty())
        lines.append(texts.tr(adminKey("009")));
    for (const DebtorRow& row : rows)
        lines.append(texts.tr(adminKey("010"), {{QStringLiteral("name"), row.name},
                                                {QStringLiteral("phone"), row.phone},
                                                {QStringLiteral("amount"), CurrencyFormatter::ils(row.remaining)}}));
    return lines.join(u'\n') + u'\n';
}

QByteArray archiveReportPdf(const Json& summary, const Json* syncedAt, const Json& customers, const AppLocalizer& texts,
                            const DebtReportFonts& fonts)
{
    ReportPdf pdf(fonts);
    pdf.text(texts.tr(adminKey("011")), pdf.font(true, 18));
    pdf.gap(12);
    // The summary has five lines, stacked here instead of set side by side as in the customer's
    // statement.
    pdf.box(archiveSummaryLines(summary, syncedAt, texts), false);
    pdf.gap(16);
    const QList<DebtorRow> debtors = debtorRows(customers, texts);
    if (debtors.isEmpty()) {
        pdf.text(texts.tr(adminKey("009")), pdf.font(false));
    } else {
        QList<QStringList> rows;
        for (const DebtorRow& row : debtors)
            rows.append({row.name, row.phone, CurrencyFormatter::ils(row.remaining), row.lastEntry});
        // The headers are centred, but table() still aligns the cells beneath them to the right.
        pdf.table({texts.tr(adminKey("012")), texts.tr(adminKey("013")), texts.tr(adminKey("014")),
                   texts.tr(adminKey("015"))},
                  rows, Qt::AlignHCenter);
    }
    return pdf.finish();
}

} // namespace pelvora
