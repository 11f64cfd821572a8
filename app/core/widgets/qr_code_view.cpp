/*
 * Encodes the text once, in the constructor, and keeps the dark rectangles, which each paint
 * scales to the widget and centres. If encoding fails, symbolSize stays empty and a plain white
 * square is painted.
 */
#include "app/core/widgets/qr_code_view.h"

#include "app/core/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <zint.h>

namespace pelvora {

QrCodeView::QrCodeView(const QString& text, int side, QWidget* parent) : QWidget(parent), content(text)
{
    setObjectName(QStringLiteral("qrCode"));
    setFixedSize(side, side);
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const QByteArray bytes = text.toUtf8();
    // Results below ZINT_ERROR include zint's warnings, which still leave a usable symbol.
    if (ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                          int(bytes.size()), 0) < ZINT_ERROR && symbol->vector) {
        symbolSize = QSizeF(symbol->vector->width, symbol->vector->height);
        for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
            modules.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    }
    // Frees the vector and its rectangles too, so they are copied into modules before this.
    ZBarcode_Delete(symbol);
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (symbolSize.isEmpty())
        return;
    // The smaller ratio keeps the modules square and the whole symbol visible; the translation
    // splits what is left over evenly.
    const qreal scale = qMin(width() / symbolSize.width(), height() / symbolSize.height());
    painter.translate((width() - symbolSize.width() * scale) / 2, (height() - symbolSize.height() * scale) / 2);
    painter.scale(scale, scale);
    // One path, so that neighbouring modules join without hairline gaps at fractional scales.
    QPainterPath path;
    // With the default odd-even rule, areas where two rectangles overlap would be left unfilled.
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& module : modules)
        path.addRect(module);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, AppTheme::ink);
}

} // namespace pelvora
