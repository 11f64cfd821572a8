#pragma once

#include "app/core/widgets/scan_widgets.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pelvora {

// The scan screen's own questions, opened through the alert service and awaited.

// A question with a plain "no" and a filled "yes" button; dismissing answers no.
QCoro::Task<bool> showScanConfirmDialog(QPointer<QWidget> context, QString title, QString text, QString cancelLabel,
                                        QString confirmLabel, QString confirmIcon);

// The name the merchant gives the card holder of an offline redeem, trimmed; Save does nothing
// while the field is blank. None when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showOfflineOwnerNamePrompt(QPointer<QWidget> context);

// A sheet listing the card numbers found, in their order; a tap answers that number, closing it
// otherwise answers none.
QCoro::Task<std::optional<QString>> showCardNumberChooser(QPointer<QWidget> context, QStringList candidates);

} // namespace pelvora
