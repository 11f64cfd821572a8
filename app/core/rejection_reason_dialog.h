#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace pelvora {

// Asks an administrator why a request is refused. Yields the reason without surrounding white
// space (the empty text when none is required and none was typed), or none when the dialog is
// closed without confirming: Cancel, a click outside it or Esc. The caller sends the reason.
QCoro::Task<std::optional<QString>> showRejectionReasonDialog(QPointer<QWidget> context, QString confirmLabel,
                                                              QString title, bool requireReason = true);

} // namespace pelvora
