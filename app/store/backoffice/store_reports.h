#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QWidget;

namespace pelvora {

class AppLocalizer;

// The figures of the store's reports tab, worked out on the device from the (redacted) snapshot.
struct StoreReport {
    struct Warehouse {
        QString name;
        double stockValue = 0;
        double sales = 0;
    };
    bool locked = false;                 // without the reports right only a locked card shows
    std::optional<QList<Warehouse>> warehouses; // none: the warehouse report is not shown
    double salesToday = 0;               // rolling 24 hours
    double salesWeek = 0;                // rolling 7 days
    double salesMonth = 0;               // rolling 31 days
    double salesYear = 0;                // the calendar year of now
    std::optional<double> visibleProfits; // only with the profits right
    std::optional<double> inventoryValue; // only with the profits right
    double customerDebts = 0;
    double supplierDebts = 0;
    QList<std::pair<QString, double>> bestSellers; // at most five, largest first
    QStringList stagnant;                          // at most eight, in snapshot order
    QStringList alerts;                            // the stock alerts' names

    static StoreReport build(const Json& snapshot, TimePoint now, bool canViewReports, bool canViewProfits);
};

namespace store_screen {

// The reports tab for `report`, in the language of `texts`.
QWidget* reportsView(const StoreReport& report, const AppLocalizer& texts, QWidget* parent);

} // namespace store_screen

} // namespace pelvora
