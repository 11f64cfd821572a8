#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pelvora {

// Takes a page off the screen and deletes it once Qt has left it. The page may hold the very widget
// whose signal or key event is being handled (Enter in a search field that reloads the list), so it
// is hidden, taken out of its layout and deleted with deleteLater, never at once.
void retirePage(QWidget* page);

template <typename T>
void retirePage(QPointer<T>& page)
{
    retirePage(static_cast<QWidget*>(page.data()));
    page = nullptr;
}

// One way for a screen to draw its page again. `request()` is safe from inside the signals of the
// page's own widgets: the redraw runs after the signal has returned, and every ask made in the same
// turn gives one redraw. `now()` redraws at once, for code that is not inside such a signal (the
// constructor, the end of a load); a debug build stops on a `now()` asked from a signal of a widget
// inside the page it names, so the fault cannot come back unseen. A language change asks for a redraw
// too, so the shown texts follow the new locale.
class PageRedraw : public QObject {
    Q_OBJECT

public:
    PageRedraw(QWidget* screen, std::function<void()> draw);

    void request();
    void now(const QWidget* page = nullptr);
    bool pending() const { return queued; }

private:
    void run();

    QWidget* screen;
    std::function<void()> draw;
    bool queued = false;
};

// The widget whose signal is being handled by a slot connected with `receiver` as its context, or
// null outside such a slot.
QObject* currentSender(const QObject* receiver);

// The widget inside `page` (or `page` itself) whose signal is being handled by a slot of `screen` or
// of a widget of the page (the design system's buttons run their actions from a slot of their own),
// or null. The check behind `PageRedraw::now()`'s stop.
const QObject* signalFromInside(const QWidget* screen, const QWidget* page);

} // namespace pelvora
