#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace pelvora {

// Ends the working session from a top bar, the menu or the account screen: on a device with a
// trusted local unlock it locks the device (the session stays), otherwise it signs out and forgets
// the device's trust; then the whole stack becomes "/unlock" or "/login". Completes once the
// navigation has started, or when `context` went away on the way.
QCoro::Task<void> quickLogout(QPointer<QWidget> context);

} // namespace pelvora
