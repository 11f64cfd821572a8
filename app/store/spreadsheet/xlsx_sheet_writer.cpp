/*
 * Turns sheets of titles and typed cells into XLSX bytes through libxlsxwriter. Both encode calls
 * take one path: a single sheet is wrapped in a workbook of one, the library's workbook is opened
 * on a temporary file, the sheets are written in list order, the workbook is closed and the file
 * is read back. Closing is what completes the file, so the read must come last. A library error
 * leaves as an XlsxError that names the step.
 */
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace pelvora {

namespace {

// QColor gives 0xAARRGGBB and the library wants 0xRRGGBB, so the mask drops the alpha: 0xFFFF8000
// becomes 0xFF8000.
lxw_color_t rgb(const QColor& color) { return static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF); }

void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        throw XlsxError(std::string("Writing the workbook failed (") + what + "): " + lxw_strerror(error));
}

void writeSheet(lxw_workbook* workbook, const XlsxSheet& source, bool first)
{
    const QByteArray sheetName = source.name.toUtf8();
    // Null comes back for a name Excel's rules forbid, such as one of over 31 characters or one
    // already used in this workbook.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    if (!sheet)
        throw XlsxError("Writing the workbook failed: the sheet name was refused");
    if (first)
        worksheet_activate(sheet);

    const XlsxSheet::TitleStyle& style = source.titleStyle;
    lxw_format* title = nullptr;
    if (source.styleTitles) {
        title = workbook_add_format(workbook);
        if (style.bold)
            format_set_bold(title);
        format_set_font_color(title, rgb(style.font));
        if (style.fill.isValid()) {
            format_set_pattern(title, LXW_PATTERN_SOLID);
            format_set_bg_color(title, rgb(style.fill));
        }
        format_set_align(title, LXW_ALIGN_CENTER);
        format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    }

    for (int column = 0; column < source.columnWidths.size(); ++column)
        check(worksheet_set_column(sheet, column, column, source.columnWidths[column], nullptr), "column width");
    if (source.styleTitles)
        check(worksheet_set_row(sheet, 0, style.height, nullptr), "row height");
    for (int column = 0; column < source.titles.size(); ++column)
        check(worksheet_write_string(sheet, 0, column, source.titles[column].toUtf8().constData(), title), "title");
    // Row 0 holds the titles, so source row 0 lands in sheet row 1.
    for (int row = 0; row < source.rows.size(); ++row) {
        const QVariantList& cells = source.rows[row];
        for (int column = 0; column < cells.size(); ++column) {
            const QVariant& cell = cells[column];
            // Only a variant holding a double becomes a number; an int goes in as text. Empty text
            // writes nothing and leaves the cell blank.
            if (cell.typeId() == QMetaType::Double)
                check(worksheet_write_number(sheet, row + 1, column, cell.toDouble(), nullptr), "number");
            else if (const QByteArray text = cell.toString().toUtf8(); !text.isEmpty())
                check(worksheet_write_string(sheet, row + 1, column, text.constData(), nullptr), "text");
        }
    }
}

} // namespace

QByteArray XlsxSheet::encode() const { return XlsxWorkbook{{*this}}.encode(); }

QByteArray XlsxWorkbook::encode() const
{
    // The writer of this system's version writes only to a file; the file lives as long as this call.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw XlsxError("Writing the workbook failed: no temporary folder");
    const QString path = folder.filePath(QStringLiteral("workbook.xlsx"));
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        throw XlsxError("Writing the workbook failed: it could not be created");
    try {
        for (qsizetype i = 0; i < sheets.size(); ++i)
            writeSheet(workbook, sheets[i], i == 0);
    } catch (...) {
        // Closing also frees the library's workbook, so it is needed here too; its result is
        // dropped so that the first error is the one thrown.
        workbook_close(workbook);
        throw;
    }
    check(workbook_close(workbook), "close");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError("Writing the workbook failed: it could not be read back");
    return file.readAll();
}

} // namespace pelvora
