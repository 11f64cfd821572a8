#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class QWidget;

namespace pelvora {

// Right after a sign-in: offers to protect this device with a PIN or biometrics, at most once in
// 24 hours and only while nothing is configured. True when the user chose to open the security
// settings; the caller opens them.
QCoro::Task<bool> showOptionalLocalSecuritySetupPrompt(QPointer<QWidget> context);

} // namespace pelvora
