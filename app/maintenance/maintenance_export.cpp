// The orders on show as a CSV file.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/api/csv_export.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/core/error_message_service.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/services/app_alert_service.h"

#include <exception>
#include <stdexcept>

namespace pelvora {

QCoro::Task<void> MaintenanceManagementScreen::exportCsv()
{
    LiveGuard self(this);
    const QByteArray bytes = MaintenanceOrders::ordersCsv(shown.value("orders", Json()));
    std::exception_ptr failure;
    try {
        const platform::FileSaveResult saved =
            co_await csv::save(MaintenanceOrders::csvFileBaseName(Clock::now()), bytes);
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    // A saved or cancelled file says nothing; a failed save is told, with the saver's text.
    if (!self || !failure)
        co_return;
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(ErrorValue(failure)));
}

} // namespace pelvora
