#pragma once

#include "app/core/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class QVBoxLayout;

namespace pelvora {

class PelveraButton;

// The form dialog of the review queues: a title, an optional explanation, the caller's fields,
// and a cancel and a confirm button. Confirm runs the check (when one is set) and closes the
// dialog only when it passes; cancel, Esc and a click outside close it as no.
class AdminFormDialog : public PelveraDialog {
    Q_OBJECT

public:
    AdminFormDialog(const QString& title, const QString& text, const QString& cancelLabel, const QString& confirmLabel,
                    QWidget* textContext);

    // Fields go here, under the explanation.
    QVBoxLayout* content() const { return contentLayout; }
    PelveraButton* confirmButton() const { return confirm; }
    void setConfirmIcon(const QString& icon);
    void setCheck(std::function<bool()> check) { checkValue = std::move(check); }

private:
    QVBoxLayout* contentLayout = nullptr;
    PelveraButton* confirm = nullptr;
    std::function<bool()> checkValue;
};

// Opens the dialog and says whether it was confirmed. The dialog is deleted once it closes, so
// read its fields in the check.
QCoro::Task<bool> runAdminFormDialog(QPointer<QWidget> context, AdminFormDialog* dialog, bool barrierDismissible = true);

} // namespace pelvora
