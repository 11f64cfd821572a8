/*
 * Measures the widgets shown under a pane and reports those whose text needs more width than they
 * got. `findCutTexts` picks one rule per kind: a design-system button is measured with its own
 * font and padding, an ordinary button against its size hint, a plain label against its contents
 * rectangle. `cutTexts` keeps only the descriptions. The rules read live geometry, so the pane has
 * to be shown and laid out first; a hidden pane gives an empty list.
 */
#include "cut_texts.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

namespace pelvora::test {

QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    // Both arguments go into one `arg` call, so a "%1" inside the name or text is not replaced in
    // turn.
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

bool shownIn(const QWidget* widget, const QWidget* pane)
{
    return widget->isVisible() && !widget->isWindow() && pane->isAncestorOf(widget);
}

namespace {

bool plainSingleLine(const QLabel* label)
{
    // Wrapped and multi-line texts have no single width to compare, and rich text would be
    // measured with its markup, so these are left out.
    const QString text = label->text();
    if (text.isEmpty() || label->wordWrap() || text.contains(QLatin1Char('\n')))
        return false;
    return label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
}

// A design-system button's caption is cut when it is wider than the button's room for it.
bool captionCut(const PelveraButton* button)
{
    if (button->text().isEmpty() || button->isLoading())
        return false;
    const PelveraButton::Look look = button->look();
    const QFontMetricsF metrics(AppTheme::font(look.fontSize, 900));
    constexpr int iconSize = 22, iconGap = 8; // as the button lays out its icon
    const int iconSpace = button->buttonIcon() ? iconSize + iconGap : 0;
    // The extra 1 is a pixel of slack. A button 120 wide with 16 of padding on each side and an
    // icon has 120 - 16 - 16 - 30 + 1 = 59 for its caption.
    const int room = button->width() - look.padding.left() - look.padding.right() - iconSpace + 1;
    return metrics.horizontalAdvance(button->text()) > room;
}

} // namespace

QStringList cutTexts(QWidget* pane)
{
    QStringList found;
    for (const CutText& cut : findCutTexts(pane))
        found.append(cut.what);
    return found;
}

QList<CutText> findCutTexts(QWidget* pane)
{
    QList<CutText> found;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        if (!shownIn(widget, pane))
            continue;
        if (const auto* button = qobject_cast<const PelveraButton*>(widget)) {
            if (captionCut(button))
                found.append({widget, QStringLiteral("%1 is %2 wide").arg(describe(button)).arg(button->width())});
        } else if ((qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                    qobject_cast<QRadioButton*>(widget)) &&
                   // A field's own action buttons draw their icon only.
                   !qobject_cast<QLineEdit*>(widget->parentWidget())) {
            // The cast holds because the four classes tested above all derive from
            // QAbstractButton.
            const auto* button = static_cast<QAbstractButton*>(widget);
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                found.append({widget, QStringLiteral("%1 is %2 wide of %3").arg(describe(button)).arg(button->width()).arg(button->sizeHint().width())});
        } else if (const auto* label = qobject_cast<const QLabel*>(widget); label && plainSingleLine(label)) {
            // An indent below zero (Qt's default) counts as none.
            const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
            // A label with a buddy shows its "&" as the underline of the next letter.
            const QFontMetricsF metrics(label->font());
            // Rounded up, then given a pixel of slack: with a room of 61, a text of 61.2 needs 62
            // and passes, one of 62.1 needs 63 and is reported.
            const int needed = int(std::ceil(label->buddy() ? metrics.size(Qt::TextShowMnemonic, label->text()).width()
                                                            : metrics.horizontalAdvance(label->text())));
            if (needed > room + 1)
                found.append({widget, QStringLiteral("%1 needs %2 of %3").arg(describe(label)).arg(needed).arg(room)});
        }
    }
    return found;
}

} // namespace pelvora::test
