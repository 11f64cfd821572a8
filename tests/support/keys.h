#pragma once

#include <QKeySequence>
#include <QRect>
#include <QString>

class QWidget;

namespace pelvora::test {

// Puts the keyboard in `field` the way a user does (its window active, a click on it), so that the
// keys that follow reach it through the focus.
void focusByClick(QWidget* field);

// Types `text` as a user does: the field gets the keyboard by a click, then every character is its
// own key press sent where the keyboard is (the focus widget, or the window when nothing has it),
// and the events a key causes run before the next key, as they do between real key strokes. A page
// redrawn by an edit shows here as a lost focus and lost characters.
void typeKeys(QWidget* field, const QString& text);

// The same over what the field holds: Ctrl+A selects it first, so the typed text replaces it.
void typeOver(QWidget* field, const QString& text);

// One key (with its modifiers) sent where the keyboard is, then the events it causes; `window` is
// where it goes when no widget has the focus.
void pressKey(QWidget* window, QKeyCombination key);

// Presses Tab where the keyboard is until it reaches the widget named `name` (or one inside it),
// at most `limit` times; returns that widget, null when Tab never came to it.
QWidget* tabTo(QWidget* window, const QString& name, int limit = 200);

// Where `widget` draws the shared focus ring (in its own coordinates), an empty box when it draws none.
QRect focusRingBox(QWidget* widget);

} // namespace pelvora::test
