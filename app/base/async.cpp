#include "app/base/async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <string>

namespace pelvora {

TimeoutError::TimeoutError(std::chrono::milliseconds after)
    : std::runtime_error("The operation timed out after " + std::to_string(after.count()) + " ms"), after_(after)
{
}

namespace detail {

void runOnWorker(std::function<void()> job, std::function<void()> done)
{
    // A pool of its own, so the program's long jobs never wait behind Qt's own work. The program
    // object waits for its jobs as it goes, so none resumes anything on an object half gone.
    static QThreadPool pool;
    static const bool waitsAtTheEnd = [] {
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    (void)waitsAtTheEnd;
    pool.start([job = std::move(job), done = std::move(done)]() mutable {
        job();
        if (!done)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    });
}

} // namespace detail

} // namespace pelvora
