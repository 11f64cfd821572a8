/*
 * Asks the platform for its click sound and finishes without awaiting anything.
 */
#include "app/core/cashier_sound.h"

#include "app/platform/platform.h"

namespace pelvora {

QCoro::Task<void> playCashierBeep()
{
    platform::Platform::systemSound().playClick();
    co_return;
}

} // namespace pelvora
