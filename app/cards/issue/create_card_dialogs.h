#pragma once

#include "app/base/iso_time.h"
#include "app/core/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;

namespace pelvora {

class ClockTimer;

// The issuing wizard's own dialogs, opened through the alert service and awaited.

// One card about to be made: its value and what it takes from the balance. Dismissing answers no.
QCoro::Task<bool> showQuickIssueConfirmation(QPointer<QWidget> context, QString valueText, QString deductionText);

// A day in [first, last]; none when cancelled.
QCoro::Task<std::optional<QDate>> pickIssueDate(QPointer<QWidget> context, QDate initial, QDate first, QDate last);
// An hour and minute; none when cancelled.
QCoro::Task<std::optional<QTime>> pickIssueTime(QPointer<QWidget> context, QTime initial);

// What the user chose in the success dialog of an issue.
enum class IssueSuccessChoice { later, savePdf, cancelCard, requestPrint, openInventory };

// `content` (optional, owned by the dialog) stands under the message; the cancel and print
// request buttons are offered only when asked for.
QCoro::Task<IssueSuccessChoice> showIssueSuccess(QPointer<QWidget> context, QString message, QWidget* content,
                                                 bool offerCancel, bool offerPrintRequest);

// The signed offline transfer code of a quick card: its QR, the amount, and the time left until
// the slot expires, counted down each second on the Clock; it closes itself at 0. The QR text
// lives only in this dialog.
class QuickOfflineTransferCardDialog : public PelveraDialog {
    Q_OBJECT

public:
    QuickOfflineTransferCardDialog(QString qrText, double amount, TimePoint expiry, QWidget* parent = nullptr);

    int remainingSeconds() const { return remaining; }

private:
    void tick();

    TimePoint expiry;
    int remaining = 0;
    ClockTimer* timer = nullptr;
    QLabel* countdown = nullptr;
};

} // namespace pelvora
