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

} // namespace pelvora
