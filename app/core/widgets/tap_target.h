#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace pelvora {

// What makes a widget with an action of its own (a card that opens something) as reachable as a
// button: it is a Tab stop with a pointing hand; a left click released inside it, or Enter or Space
// while it has the keyboard, runs the action; it knows when the keyboard brought the focus, so the
// widget draws the shared focus ring (paintFocusRing) then; and it is named for a screen reader by
// the texts it shows, unless an accessible name of its own is set. Without an action it does
// nothing. The widget owns it.
class TapTarget : public QObject {
    Q_OBJECT

public:
    explicit TapTarget(QWidget* widget);

    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(onTap); }
    // A left button is held down over the widget / the pointer rests on it.
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hovered; }
    // Whether the widget draws the focus ring now: it has the keyboard, brought there by the keyboard.
    bool showsFocusRing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();
    void nameFromTexts();

    QWidget* widget;
    std::function<void()> onTap;
    bool pressed = false;
    bool hovered = false;
    bool keyboardFocus = false;
    // The accessible name was made from the widget's texts, not set by its screen.
    bool namedFromTexts = false;
};

} // namespace pelvora
