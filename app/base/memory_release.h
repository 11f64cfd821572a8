#pragma once

#include "app/base/async.h"

#include <memory>
#include <optional>
#include <utility>

namespace pelvora {

// Gives the memory the program has freed back to the system. The allocator keeps freed blocks for
// reuse, so after a large tree is let go (thousands of records, their texts, the answer they came
// in) the program would go on holding its peak. Costs a walk over the allocator's free lists: call
// it on a worker, after the freeing; where the allocator cannot do it, nothing happens.
void releaseFreedMemory();

// Frees `value` on a worker thread, then gives the memory it held back to the system.
template <typename T>
void releaseOnWorkerThread(T value)
{
    auto doomed = std::make_shared<std::optional<T>>(std::move(value));
    // Emptied inside the job, so the value ends there whoever drops the last reference.
    detail::runOnWorker(
        [doomed] {
            doomed->reset();
            releaseFreedMemory();
        },
        {});
}

} // namespace pelvora
