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

// One-sheet workbook: a styled title row, then rows of text and number cells. The sheet is the
// workbook's only and default sheet.
struct XlsxSheet {
    struct TitleStyle {
        bool bold = true;
        QColor font = Qt::white;
        QColor fill;
        double height = 15;
    };

    QString name;
    QStringList titles;
    TitleStyle titleStyle;
    QList<double> columnWidths; // one per column, in the spreadsheet's width units
    // A double cell is a number; anything else is written as its text.
    QList<QVariantList> rows;

    // The XLSX bytes; throws XlsxError when the writer fails.
    QByteArray encode() const;
};

} // namespace pelvora
