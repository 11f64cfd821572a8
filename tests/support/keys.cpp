/*
 * Drives widgets with QTest clicks and key presses, choosing the receiver of each key by where the
 * focus is when that key is sent. Typing starts with a click that moves the focus, then goes
 * character by character with the event loop run in between; tabbing repeats single key presses
 * until a widget of the wanted name is reached. The focus ring is found separately, by its colour
 * in a grabbed picture of the widget.
 */
#include "keys.h"

#include "wait.h"

#include "app/core/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cmath>

namespace pelvora::test {

namespace {

QWidget* keyboardTarget(QWidget* window)
{
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    return window ? window->window() : nullptr;
}

void typeHere(QWidget* window, const QString& text)
{
    for (const QChar c : text) {
        // Looked up again for each character, because the events of the key before may have moved
        // the focus or deleted the widget.
        QWidget* target = keyboardTarget(window);
        if (!target)
            return;
        QTest::keyClicks(target, QString(c));
        drainEvents();
    }
}

} // namespace

void focusByClick(QWidget* field)
{
    QWidget* window = field->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        waitUntil([window] { return window->isActiveWindow(); });
    }
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    // The click may have placed the cursor inside the text: typing goes on at its end.
    if (QApplication::focusWidget() == field)
        QTest::keyClick(field, Qt::Key_End);
    drainEvents();
}

void typeKeys(QWidget* field, const QString& text)
{
    // Guarded, since the events run by the click may delete the window; the pointer is then null,
    // which keyboardTarget accepts.
    QPointer<QWidget> window = field->window();
    focusByClick(field);
    typeHere(window, text);
}

void typeOver(QWidget* field, const QString& text)
{
    QPointer<QWidget> window = field->window();
    focusByClick(field);
    pressKey(window, QKeyCombination(Qt::ControlModifier, Qt::Key_A));
    typeHere(window, text);
}

void pressKey(QWidget* window, QKeyCombination key)
{
    if (QWidget* target = keyboardTarget(window))
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    drainEvents();
}

QWidget* tabTo(QWidget* window, const QString& name, int limit)
{
    const auto named = [&name]() -> QWidget* {
        for (QWidget* up = QApplication::focusWidget(); up; up = up->parentWidget())
            if (up->objectName() == name)
                return up;
        return nullptr;
    };
    for (int i = 0; i < limit; ++i) {
        if (QWidget* reached = named())
            return reached;
        pressKey(window, QKeyCombination(Qt::Key_Tab));
    }
    // The loop looks before each press, so the result of the last Tab is checked here.
    return named();
}

QRect focusRingBox(QWidget* widget)
{
    // The picture is in device pixels: at a ratio of 2, pixel 5 lies at 2 in the widget's
    // coordinates.
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor ring = AppTheme::focusRing;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 40)
                box |= QRect(int(std::floor(x / ratio)), int(std::floor(y / ratio)), 1, 1);
        }
    return box;
}

} // namespace pelvora::test
