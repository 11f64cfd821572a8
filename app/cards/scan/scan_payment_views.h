#pragma once

#include "app/cards/scan/prepaid_scan_payload.h"
#include "app/cards/scan/temporary_transfer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The prepaid card as a dark-to-teal card: the masked number, the label, amount and expiry.
QWidget* buildPrepaidPaymentDialogCard(const PrepaidMultipayScanPayload& payload, bool large, const AppLocalizer& texts,
                                       QWidget* parent);
// The scanner dialog's preview of a prepaid payment: the large card and the next steps.
QWidget* buildPrepaidMultipayScannerResultContent(const PrepaidMultipayScanPayload& payload, const AppLocalizer& texts,
                                                  QWidget* parent);
// The approved payment: number, amount paid and, when known, what remains on the card.
QWidget* buildPrepaidPaymentSuccessContent(const PrepaidMultipayScanPayload& payload, std::optional<double> remaining,
                                           double amountPaid, const AppLocalizer& texts, QWidget* parent);

// The dialogs of the payment and transfer flows, opened through the alert service and awaited.

// The transfer creator's amount: the trimmed text read as a number, or none (cancelled, dismissed
// or not a number).
QCoro::Task<std::optional<double>> showTransferAmountDialog(QPointer<QWidget> context);
// Shows a created code with its countdown until the user closes it or the code expires.
QCoro::Task<void> showTemporaryTransferCodeDialog(QPointer<QWidget> context, TemporaryTransferPayload record);
// The amount of a payload that carries none; stays open on zero or less. None when cancelled.
QCoro::Task<std::optional<double>> promptPrepaidPrintedCardAmount(QPointer<QWidget> context,
                                                                  PrepaidMultipayScanPayload payload);
// The card holder's code for the payment; none when cancelled.
QCoro::Task<std::optional<PrepaidPaymentSubmission>> showPrepaidApprovalDialog(QPointer<QWidget> context,
                                                                               PrepaidMultipayScanPayload payload);

} // namespace pelvora
