#pragma once

#include <QList>

class QWidget;

namespace pelvora {

// The controls of `form` that Tab reaches: shown, enabled and taking the keyboard by Tab, in reading
// order, line by line from the top and each line from the start side of the form's direction.
QList<QWidget*> readingOrderStops(const QWidget* form);

// What a form's focusNextPrevChild does: the keyboard to the next (or previous) of its stops in
// reading order, around from the last to the first, so that Tab never leaves the form for the
// controls around it (the side menu). False when the form has no stop.
bool focusInReadingOrder(QWidget* form, bool next);

// Makes `form` a form whose Tab and Shift+Tab go in reading order and wrap inside it, by the window
// it is shown in (the application's root, a dialog's barrier); a form rebuilt inside keeps it, as its
// stops are read at each key.
void useReadingOrderFocus(QWidget* form);
// The innermost form made so that holds `widget` in its own window, or null.
QWidget* readingOrderFormAround(const QWidget* widget);

} // namespace pelvora
