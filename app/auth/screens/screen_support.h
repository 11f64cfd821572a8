#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace pelvora {

class Navigator;

// The navigator whose stack holds `widget`, else the application's one (none when neither).
Navigator* navigatorFor(const QWidget* widget);

// Runs a task started from a button or a timer to its end; a failure is logged, never left to end
// the program.
QCoro::Task<void> detach(QCoro::Task<void> task, const char* what);

} // namespace pelvora
