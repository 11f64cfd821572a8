#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace pelvora::test {

// Shown: visible and inside `pane` (not a window of its own); a widget scrolled out of the pane's
// height still counts (a long page scrolls down by design).
bool shownIn(const QWidget* widget, const QWidget* pane);

// A widget named for a failure message: its object name (else its class) and its text, if any.
QString describe(const QWidget* widget);

struct CutText {
    QWidget* widget;
    QString what; // the widget described, with the width it got
};
// The buttons and single-line texts shown in `pane` drawn narrower than their text. Empty when
// nothing is cut.
QList<CutText> findCutTexts(QWidget* pane);
// The same, each described with the width it got.
QStringList cutTexts(QWidget* pane);

} // namespace pelvora::test
