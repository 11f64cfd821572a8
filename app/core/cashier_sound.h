#pragma once

#include <QCoro/QCoroTask>

namespace pelvora {

// The audible confirmation of the point-of-sale invoice when a line is added: the platform's
// standard click sound. Completes once the platform has taken the request.
QCoro::Task<void> playCashierBeep();

} // namespace pelvora
