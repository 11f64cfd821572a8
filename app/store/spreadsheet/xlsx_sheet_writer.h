#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace pelvora {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One sheet: a styled title row, then rows of text and number cells.
struct XlsxSheet {
    struct TitleStyle {
        bool bold = true;
        QColor font = Qt::white;
        QColor fill;
        double height = 15;
    };

    QString name;
    QStringList titles;
    // false: the titles are plain cells and the title row keeps its default height.
    bool styleTitles = true;
    TitleStyle titleStyle;
    QList<double> columnWidths; // one per column, in the spreadsheet's width units
    // A double cell is a number; anything else is written as its text.
    QList<QVariantList> rows;

    // The XLSX bytes of a workbook with this sheet alone; throws XlsxError when the writer fails.
    QByteArray encode() const;
};

// Sheets in order; the first is the default sheet, and no other ("Sheet1") is left in.
struct XlsxWorkbook {
    QList<XlsxSheet> sheets;

    // Throws XlsxError when the writer fails. Every text goes in as a string, never a formula.
    QByteArray encode() const;
};

} // namespace pelvora
