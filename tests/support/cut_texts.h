#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pelvora::test {

// Shown: visible and inside `pane` (not a window of its own); a widget scrolled out of the pane's
// height still counts (a long page scrolls down by design).
bool shownIn(const QWidget* widget, const QWidget* pane);

// A widget named for a failure message: its object name (else its class) and its text, if any.
QString describe(const QWidget* widget);

// The buttons and single-line texts shown in `pane` drawn narrower than their text, each described
// with the width it got. Empty when nothing is cut.
QStringList cutTexts(QWidget* pane);

} // namespace pelvora::test
