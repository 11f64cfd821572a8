#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace pelvora {

// Runs `task` without anyone waiting for it; an error that leaves it goes to the installed sink.
// The error hooks install theirs (the zone hook) and start their detached tasks through here, so
// the design system's widgets detach the same way without reaching up to them.
void detachTask(QCoro::Task<void> task);

using DetachedErrorSink = std::function<void(std::exception_ptr error)>;
void setDetachedErrorSink(DetachedErrorSink sink);

} // namespace pelvora
