/*
 * Turns an XlsxSheet into XLSX bytes through libxlsxwriter: it builds the workbook, closes it so
 * that the file gets written, then reads that file back. Failures of the library surface as
 * XlsxError, and a workbook once created is closed exactly once on each way out.
 */
#include "app/external_transfers/xlsx_sheet_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace pelvora {

namespace {

// Drops the alpha byte, since the library takes 0xRRGGBB: opaque white, 0xFFFFFFFF, becomes
// 0xFFFFFF.
lxw_color_t rgb(const QColor& color) { return static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF); }

void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        throw XlsxError(std::string("Writing the workbook failed (") + what + "): " + lxw_strerror(error));
}

} // namespace

QByteArray XlsxSheet::encode() const
{
    // The writer of this system's version writes only to a file; the file lives as long as this call.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw XlsxError("Writing the workbook failed: no temporary folder");
    const QString path = folder.filePath(QStringLiteral("workbook.xlsx"));
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        throw XlsxError("Writing the workbook failed: it could not be created");
    const QByteArray sheetName = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    if (!sheet) {
        workbook_close(workbook);
        throw XlsxError("Writing the workbook failed: the sheet name was refused");
    }
    worksheet_activate(sheet);

    lxw_format* title = workbook_add_format(workbook);
    if (titleStyle.bold)
        format_set_bold(title);
    format_set_font_color(title, rgb(titleStyle.font));
    // A fill left unset is an invalid colour, which rgb() would turn into black; skipping it
    // leaves the title row unfilled.
    if (titleStyle.fill.isValid()) {
        format_set_pattern(title, LXW_PATTERN_SOLID);
        format_set_bg_color(title, rgb(titleStyle.fill));
    }
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);

    // The workbook is freed only by closing it, so a failing cell must not leave this function
    // directly; the first error is the one rethrown.
    try {
        for (int column = 0; column < columnWidths.size(); ++column)
            check(worksheet_set_column(sheet, column, column, columnWidths[column], nullptr), "column width");
        check(worksheet_set_row(sheet, 0, titleStyle.height, nullptr), "row height");
        for (int column = 0; column < titles.size(); ++column)
            check(worksheet_write_string(sheet, 0, column, titles[column].toUtf8().constData(), title), "title");
        for (int row = 0; row < rows.size(); ++row) {
            const QVariantList& cells = rows[row];
            for (int column = 0; column < cells.size(); ++column) {
                const QVariant& cell = cells[column];
                // Only a cell stored as a double becomes a number: an int 5 is written as the text
                // "5". Empty text leaves the cell unwritten.
                if (cell.typeId() == QMetaType::Double)
                    check(worksheet_write_number(sheet, row + 1, column, cell.toDouble(), nullptr), "number");
                else if (const QByteArray text = cell.toString().toUtf8(); !text.isEmpty())
                    check(worksheet_write_string(sheet, row + 1, column, text.constData(), nullptr), "text");
            }
        }
    } catch (...) {
        workbook_close(workbook);
        throw;
    }
    // Outside the try block, because closing frees the workbook even when it fails and the handler
    // would close it again.
    check(workbook_close(workbook), "close");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError("Writing the workbook failed: it could not be read back");
    return file.readAll();
}

} // namespace pelvora
