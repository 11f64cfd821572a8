#include "app/base/async.h"

#include <string>

namespace pelvora {

TimeoutError::TimeoutError(std::chrono::milliseconds after)
    : std::runtime_error("The operation timed out after " + std::to_string(after.count()) + " ms"), after_(after)
{
}

} // namespace pelvora
