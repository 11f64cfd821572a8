/*
 * Shows a text cut short with "…" when the label is too narrow, and then offers the whole text as
 * a tooltip. The whole text stays in full, and what QLabel holds is derived from it by fit(),
 * which runs on a change of text, size, font or style.
 */
#include "app/core/widgets/eliding_label.h"

#include <QEvent>
#include <QTextBoundaryFinder>

namespace pelvora {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ElidingLabel::setFullText(const QString& text)
{
    if (text == full && !this->text().isNull())
        return;
    full = text;
    fit();
    // The size hint follows full, which may have changed although the shown text has not.
    updateGeometry();
}

// Measured on full; going by the shortened text, the label would never ask for its room back.
QSize ElidingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin() + 1;
    return {fontMetrics().horizontalAdvance(full) + extra, QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

namespace {

// The longest start of `text` (whole characters) that fits in `room` with "…" after it. Qt's own
// eliding writes "..." where the font has no "…" of its own.
QString shortened(const QString& text, const QFontMetrics& metrics, int room)
{
    const QString mark = QStringLiteral("…");
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.append(at);
    qsizetype low = 0, high = ends.size(); // the first `low` ends fit
    while (low < high) {
        // Rounded up, or low = 0 with high = 1 would loop forever. With five ends of which two
        // fit, middle runs 3, 1, 2.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(ends[middle - 1]).trimmed() + mark) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return (low ? text.left(ends[low - 1]).trimmed() : QString()) + mark;
}

} // namespace

void ElidingLabel::fit()
{
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().horizontalAdvance(full) <= room ? full : shortened(full, fontMetrics(), qMax(0, room));
    // QLabel::setText() asks for a new layout, which may lead back here through a resize.
    if (shown != text())
        setText(shown);
    setToolTip(shown == full ? QString() : full);
}

} // namespace pelvora
