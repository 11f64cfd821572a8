#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include <optional>

class QLabel;
class QToolButton;
class QWidget;

namespace pelvora::external_transfers {

// The date range both screens let the user pick from.
inline QDate firstPickableDate() { return QDate(2020, 1, 1); }
inline QDate lastPickableDate() { return QDate(2100, 1, 1); }

// A calendar in a dialog; none when cancelled or dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, QDate initial);
// Hours and minutes in a dialog; none when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> pickTime(QPointer<QWidget> context, QTime initial);
// A question with a way back and a way on; true only for the second button. Dismissing answers no.
QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString backLabel,
                          QString goLabel, bool destructive);
// A dialog of lines (scrolling when long) with one "إغلاق" button.
QCoro::Task<void> showLines(QPointer<QWidget> context, QString objectName, QString title, QStringList lines, int width);

// A round icon button of a top bar or a card, with its tooltip.
QToolButton* barButton(const QString& icon, const QString& tip, const char* objectName, QWidget* parent);

// A rounded status chip: text and icon on a tint of `color`.
QWidget* chip(const QString& text, const QString& icon, const QColor& color, QWidget* parent);
// The delivery status's colour: green arrived, red not arrived, blue otherwise.
QColor statusColor(const QString& status);

} // namespace pelvora::external_transfers
