#include "app/external_transfers/external_transfer_export.h"

namespace pelvora::external_transfers {

Json reportQuery(const QString& period, const Filters& filters)
{
    Json query{{"period", period.toStdString()}};
    if (filters.from)
        query["from"] = dateText(*filters.from).toStdString();
    if (filters.to)
        query["to"] = dateText(*filters.to).toStdString();
    if (filters.employee != QLatin1String("all"))
        query["employeeId"] = filters.employee.toStdString();
    return query;
}

QStringList reportLines(const Json& reply)
{
    QStringList lines;
    for (const Json& row : objectList(reply, "rows"))
        lines.append(textOf(row, "period") + QStringLiteral(" • ") + textOf(row, "employeeName") + QStringLiteral(" • ") +
                     textOf(row, "transfers") + QStringLiteral(" عملية • ") + textOf(row, "totalAmount") +
                     QStringLiteral(" القيمة • ") + textOf(row, "arrived") + QStringLiteral(" وصلت • ") +
                     textOf(row, "notArrived") + QStringLiteral(" لم تصل"));
    return lines;
}

XlsxSheet exportSheet(const QList<Json>& rows)
{
    XlsxSheet sheet;
    sheet.name = QStringLiteral("التحويلات الخارجية");
    sheet.titles = {QStringLiteral("المستفيد"), QStringLiteral("الجوال"),      QStringLiteral("القيمة"),
                    QStringLiteral("الجهة"),    QStringLiteral("الحساب"),      QStringLiteral("حالة الوصول"),
                    QStringLiteral("بواسطة"),   QStringLiteral("التاريخ"),     QStringLiteral("مزامنة محلية")};
    sheet.titleStyle = {true, QColor(0xFF, 0xFF, 0xFF), QColor(0x0F, 0x76, 0x6E), 26};
    sheet.columnWidths = {24, 18, 18, 24, 18, 18, 18, 18, 18};
    for (const Json& row : rows) {
        QString destination;
        if (isNotification(row)) {
            destination = QStringLiteral("إشعار: ") + textOf(row, "source_app_name");
        } else {
            QStringList parts{destinationLabel(textOf(row, "destination_type"))};
            if (const QString name = textOf(row, "destination_name").trimmed(); !name.isEmpty())
                parts.append(name);
            destination = parts.join(QStringLiteral(" • "));
        }
        sheet.rows.append(QVariantList{
            textOf(row, "beneficiary_name"),
            textOf(row, "beneficiary_mobile"),
            amountOf(json::find(row, "amount")),
            destination,
            textOf(row, "destination_account"),
            statusLabel(deliveryStatus(row)),
            textOf(row, "created_by_name"),
            textOf(row, "created_at"),
            isQueued(row) ? QStringLiteral("بانتظار المزامنة") : QStringLiteral("تمت"),
        });
    }
    return sheet;
}

QString exportFileName(const QDate& today) { return QStringLiteral("external_transfers_") + dateText(today); }

} // namespace pelvora::external_transfers
