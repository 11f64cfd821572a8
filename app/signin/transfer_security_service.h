#pragma once

#include "app/auth/transfer_security_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

namespace pelvora {

// The one confirmation in front of every operation that moves money, outputs or changes cards,
// or changes an account or its security. It proves the person at the device in the strongest way
// the device offers: biometrics when switched on, else the device PIN, else (where allowed) a code
// sent to the account's phone. Stateless; the dialogs and the code page open over `context`, and
// once that screen is gone the answer is a refusal and nothing more is shown.
class TransferSecurityService {
public:
    static inline const QString transferPurpose = QStringLiteral("transfer_security");
    static inline const QString pinPurpose = QStringLiteral("pin_security");

    // Always ends in an answer; only a failure of the local stores or of the user store passes
    // through to the caller.
    static QCoro::Task<TransferSecurityResult> confirmTransfer(QPointer<QWidget> context,
                                                               TransferSecurityOptions options = {});
    // What an approved confirmation proves; none when refused or when `context` is gone by then.
    static QCoro::Task<std::optional<MoneyRequestConfirmation>> approvedProof(QPointer<QWidget> context,
                                                                              TransferSecurityOptions options = {});

private:
    static QCoro::Task<TransferSecurityResult> confirmWithPin(QPointer<QWidget> context);
    static QCoro::Task<TransferSecurityResult> confirmWithOtp(QPointer<QWidget> context, QString purpose);
    static QCoro::Task<void> showLocalSecurityRequiredDialog(QPointer<QWidget> context);
};

} // namespace pelvora
