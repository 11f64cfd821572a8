/*
 * Gives a widget the behaviour of a button by filtering its events rather than by subclassing it.
 * Setting an action switches the cursor, focus policy and accessible name; from then on the key
 * and mouse events that belong to the action are consumed, and others pass on to the widget.
 * Pressed, hovered and keyboard focus are only recorded here, with a repaint requested so that the
 * widget can draw them.
 */
#include "app/core/widgets/tap_target.h"

#include "app/core/bidi_text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace pelvora {

TapTarget::TapTarget(QWidget* target) : QObject(target), widget(target) { widget->installEventFilter(this); }

void TapTarget::setAction(std::function<void()> action)
{
    onTap = std::move(action);
    widget->setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    widget->setFocusPolicy(onTap ? Qt::StrongFocus : Qt::NoFocus);
    nameFromTexts();
    widget->update();
}

// keyboardFocus tells how the last focus came and is not cleared on FocusOut, so hasFocus is asked
// as well.
bool TapTarget::showsFocusRing() const { return onTap && keyboardFocus && widget->hasFocus(); }

void TapTarget::run()
{
    auto action = onTap; // the action may close the page that holds the widget, and this with it
    action();
}

void TapTarget::nameFromTexts()
{
    // A name set elsewhere beforehand is left alone. Once a name was made here, later calls
    // rebuild it, so it follows changed texts.
    if (!onTap || (!namedFromTexts && !widget->accessibleName().isEmpty()))
        return;
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        // Labels reading "Blood test" and " 12  May " give "Blood test, 12 May"; a label with only
        // spaces becomes empty and drops out.
        const QString text = stripIsolates(label->text()).simplified();
        if (!text.isEmpty() && label->textFormat() != Qt::RichText && !label->isHidden())
            texts.append(text);
    }
    widget->setAccessibleName(texts.join(QStringLiteral(", ")));
    namedFromTexts = true;
}

bool TapTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        // Its texts are in place (and in the language shown) by the time it is shown or focused.
        nameFromTexts();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        nameFromTexts();
        widget->update();
        break;
    }
    case QEvent::FocusOut:
        widget->update();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const bool opens = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space || code == Qt::Key_Select;
        // The keypad flag is ignored so that the keypad's Enter works, while Ctrl+Enter passes on
        // to the widget.
        if (!onTap || !opens || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            break;
        key->accept();
        // Repeats of a held key are consumed, but the action runs only for the first press.
        if (!key->isAutoRepeat())
            run();
        return true;
    }
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click; it must arm the release too, or
    // that click would be lost.
    case QEvent::MouseButtonDblClick:
        if (!onTap || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        pressed = true;
        widget->update();
        event->accept();
        return true;
    case QEvent::MouseButtonRelease: {
        if (!onTap || !pressed)
            break;
        // State, repaint and accept come before run(), since the action may delete the widget. A
        // release outside only lifts the press.
        pressed = false;
        widget->update();
        event->accept();
        if (widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            run();
        return true;
    }
    case QEvent::Enter:
        hovered = true;
        widget->update();
        break;
    case QEvent::Leave:
        hovered = false;
        pressed = false;
        widget->update();
        break;
    default:
        break;
    }
    return false;
}

} // namespace pelvora
