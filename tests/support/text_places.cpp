/*
 * Lays text out on a single line and measures the horizontal centre of each part's drawn glyphs.
 */
#include "text_places.h"

#include <QGlyphRun>
#include <QTextLayout>

namespace pelvora::test {

QList<qreal> placesOf(const QString& text, const QStringList& parts, Qt::LayoutDirection paragraph, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(paragraph);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only this one line is created, so text wrapping past it would have no place.
    line.setLineWidth(10000);
    layout.endLayout();
    QList<qreal> places;
    for (const QString& part : parts) {
        QRectF drawn;
        // Looks at a part's first occurrence; a change of font or direction can split it into
        // several runs.
        for (const QGlyphRun& run : layout.glyphRuns(int(text.indexOf(part)), int(part.size())))
            drawn |= run.boundingRect();
        places.append(drawn.center().x());
    }
    return places;
}

} // namespace pelvora::test
