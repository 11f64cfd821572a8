#include "keys.h"

#include "wait.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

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

} // namespace pelvora::test
