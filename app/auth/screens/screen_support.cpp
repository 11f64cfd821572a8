/*
 * Finds the navigator around a widget and lets button or timer handlers start tasks whose
 * exceptions end in the log.
 */
#include "app/auth/screens/screen_support.h"

#include "app/core/app_alert_service.h"
#include "app/shell/navigator.h"

#include <exception>

namespace pelvora {

Navigator* navigatorFor(const QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(parent))
            return navigator;
    return AppAlertService::navigator();
}

// `what` is read after the task may have suspended, so its text must outlive the call; a string
// literal does.
QCoro::Task<void> detach(QCoro::Task<void> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", what, error.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}

} // namespace pelvora
