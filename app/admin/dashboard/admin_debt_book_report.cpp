// The debt-book tab of the dashboard: the signed-in user's own book, its top debtors and reports.
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/base/async.h"
#include "app/core/connectivity_service.h"

#include <QLabel>

namespace pelvora {

QCoro::Task<void> AdminDashboardScreen::loadInitialDebtBook(QString userId)
{
    LiveGuard self(this);
    Json local = co_await debtBook.getSnapshot(userId);
    if (!self)
        co_return;
    debtSnapshot = std::move(local);
    rebuildDebtBook();
    if (!ConnectivityService::instance().isOnline())
        co_return;
    try {
        Json synced = co_await debtBook.syncPending(api, userId);
        if (!self)
            co_return;
        debtSnapshot = std::move(synced);
        rebuildDebtBook();
    } catch (...) {
        // Silent: the local book stays.
    }
}

QList<Json> AdminDashboardScreen::sortedDebtors() const { return {}; }
QString AdminDashboardScreen::debtBookReportText() const { return {}; }
QByteArray AdminDashboardScreen::debtBookReportPdf() { return {}; }
QCoro::Task<void> AdminDashboardScreen::copyDebtBookReport() { co_return; }
QCoro::Task<void> AdminDashboardScreen::printDebtBookReport() { co_return; }
QCoro::Task<void> AdminDashboardScreen::shareDebtBookReportPdf() { co_return; }
QWidget* AdminDashboardScreen::buildDebtBookTab() { return new QLabel; }

} // namespace pelvora
