#include "app/base/async.h"
#include "app/base/work_in_flight.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace pelvora {

TimeoutError::TimeoutError(std::chrono::milliseconds after)
    : std::runtime_error("The operation timed out after " + std::to_string(after.count()) + " ms"), after_(after)
{
}

namespace {

std::atomic<int> workInFlight{0};

// The worker hold of the tests.
std::mutex holdMutex;
std::condition_variable holdChanged;
bool workersHeld = false;
int jobsHeld = 0;

void waitWhileHeld()
{
    std::unique_lock lock(holdMutex);
    if (!workersHeld)
        return;
    ++jobsHeld;
    holdChanged.wait(lock, [] { return !workersHeld; });
    --jobsHeld;
}

} // namespace

int WorkInFlight::count() noexcept { return workInFlight.load(); }

WorkInFlight::Scope::Scope() noexcept { ++workInFlight; }

WorkInFlight::Scope::~Scope() { --workInFlight; }

namespace testonly {

void holdWorkers(bool held)
{
    {
        const std::lock_guard lock(holdMutex);
        workersHeld = held;
    }
    holdChanged.notify_all();
}

int heldJobs()
{
    const std::lock_guard lock(holdMutex);
    return jobsHeld;
}

} // namespace testonly

namespace detail {

void runOnWorker(std::function<void()> job, std::function<void()> done)
{
    // A pool of its own, so the program's long jobs never wait behind Qt's own work. The program
    // object waits for its jobs as it goes, so none resumes anything on an object half gone.
    static QThreadPool pool;
    static const bool waitsAtTheEnd = [] {
        qAddPostRoutine([] {
            testonly::holdWorkers(false);
            pool.waitForDone();
        });
        return true;
    }();
    (void)waitsAtTheEnd;
    // Counted until what waits on the job has been resumed, so that the count never falls to
    // nought between the job and the work its result starts.
    auto counted = std::make_shared<WorkInFlight::Scope>();
    pool.start([job = std::move(job), done = std::move(done), counted = std::move(counted)]() mutable {
        waitWhileHeld();
        job();
        if (!done)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [done = std::move(done), counted = std::move(counted)]() mutable {
                    done();
                    counted.reset();
                },
                Qt::QueuedConnection);
    });
}

} // namespace detail

QCoro::Task<void> nextTurn()
{
    // A timer of no time fires once the events already posted (the paints) have been handled.
    const auto turned = std::make_shared<detail::Event>();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, turned] {
        timer->deleteLater();
        turned->fire();
    });
    timer->start(0);
    co_await turned->wait();
}

} // namespace pelvora
