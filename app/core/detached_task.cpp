/*
 * Starts tasks that nobody awaits and routes exceptions that escape them to one shared sink, or to
 * a logged warning while none is set.
 */
#include "app/core/detached_task.h"

#include <QtGlobal>

#include <utility>

namespace pelvora {

namespace {

DetachedErrorSink& sinkSlot()
{
    static DetachedErrorSink sink;
    return sink;
}

QCoro::Task<void> runGuarded(QCoro::Task<void> task)
{
    try {
        // Awaiting inside the try lets the catch see errors thrown after the task suspends.
        co_await std::move(task);
    } catch (...) {
        if (const DetachedErrorSink& sink = sinkSlot())
            sink(std::current_exception());
        else
            qWarning("An error left a detached task before any sink was installed");
    }
}

} // namespace

void detachTask(QCoro::Task<void> task) { runGuarded(std::move(task)); }

void setDetachedErrorSink(DetachedErrorSink sink) { sinkSlot() = std::move(sink); }

} // namespace pelvora
