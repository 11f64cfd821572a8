/*
 * Pumps the Qt event loop by hand for tests, either until a condition holds or a cap measured in
 * real time runs out, or for a fixed number of rounds.
 */
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace pelvora::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds cap)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= cap.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves deferred deletes pending when no loop is running, so they are
        // sent separately.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents()
{
    // Handlers run in one round can post events for the next.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace pelvora::test
