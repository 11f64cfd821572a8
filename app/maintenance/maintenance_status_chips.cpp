// The statuses as chips: the filter chips of the header, and the chip of one order's status on its
// card and in its details.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_redraw.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/maintenance/maintenance_screen_parts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHash>
#include <QPushButton>
#include <QScrollArea>

namespace pelvora {

using maintenance_screen::both;

namespace {

QString statusIcon(const QString& status)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("received"), "download-done"_icon},   {QStringLiteral("diagnosing"), "search"_icon},
        {QStringLiteral("waiting_customer"), "phone"_icon},   {QStringLiteral("waiting_parts"), "inventory"_icon},
        {QStringLiteral("in_progress"), "build"_icon},        {QStringLiteral("completed"), "check-circle"_icon},
        {QStringLiteral("delivered"), "verified"_icon},       {QStringLiteral("cancelled"), "cancel-circle"_icon},
    };
    return icons.value(status, "home-repair"_icon);
}

const QStringList kFilterStatuses{QString(), QStringLiteral("received"), QStringLiteral("diagnosing"),
                                  QStringLiteral("waiting_customer"), QStringLiteral("waiting_parts"),
                                  QStringLiteral("in_progress"), QStringLiteral("completed"), QStringLiteral("delivered")};

} // namespace

QWidget* maintenance_screen::statusChip(const QString& status, QWidget* parent)
{
    return external_transfers::chip(MaintenanceOrders::statusLabel(status), statusIcon(status), AppTheme::primaryTeal, parent);
}

void MaintenanceManagementScreen::renderHeader()
{
    header->setVisible(showFilters);
    // A chip's click draws the chips again: the row that holds it goes once the click is over.
    while (QLayoutItem* item = chipsRow->takeAt(0)) {
        retirePage(item->widget());
        delete item;
    }
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    for (const QString& status : kFilterStatuses) {
        auto* chip = new QPushButton(MaintenanceOrders::statusLabel(status), row);
        // The statuses read alike in both languages; "All" is the screen's own.
        if (status.isEmpty())
            texts->text(chip, both("الكل", "All"));
        chip->setObjectName(QStringLiteral("statusChip_") + (status.isEmpty() ? QStringLiteral("all") : status));
        chip->setCheckable(true);
        chip->setChecked(statusFilter == status);
        connect(chip, &QPushButton::clicked, this, [this, status] { setStatusFilter(status); });
        line->addWidget(chip);
    }
    line->addStretch();
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(row->sizeHint().height() + 8);
    scroller->setWidget(row);
    chipsRow->addWidget(scroller);
}

} // namespace pelvora
