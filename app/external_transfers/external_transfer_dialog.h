#pragma once

#include "app/base/json.h"
#include "app/core/dialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;

namespace pelvora {

class FormField;

// What the follow-up screen hands to the entry dialog.
struct ExternalTransferEntryInput {
    std::optional<Json> transfer; // the row being edited; none when adding
    QList<Json> employees;         // objects with `id` and `name`
    bool pickerAllowed = true;     // adding: always; editing: the list's canManage
    std::optional<QString> accountId;
};

// The rules of the entry form: preselection, which choices it offers, the checks and the body.
class ExternalTransferForm {
public:
    explicit ExternalTransferForm(ExternalTransferEntryInput input);

    bool isEdit() const { return input.transfer.has_value(); }
    bool showsPicker() const;
    // Value and label of each destination offered; "wallet" only for a transfer that has it.
    QList<QPair<QString, QString>> destinations() const;
    // Value and label of each employee in the picker.
    QList<QPair<qint64, QString>> employeeChoices() const;
    // The body to send, or none while a check fails.
    std::optional<Json> payload() const;

    std::optional<qint64> account;
    QString destinationType = QStringLiteral("bank");
    QString beneficiaryName, beneficiaryMobile, amount, destinationName, destinationAccount, notes;

private:
    ExternalTransferEntryInput input;
};

// The form in which a transfer is recorded or edited; it sends nothing itself.
class ExternalTransferDialog : public PelveraDialog {
    Q_OBJECT

public:
    // The body, or none when the user cancels or dismisses the dialog.
    static QCoro::Task<std::optional<Json>> open(QPointer<QWidget> context, ExternalTransferEntryInput input);

    ExternalTransferDialog(ExternalTransferEntryInput input, int windowWidth, std::shared_ptr<std::optional<Json>> result);

    const ExternalTransferForm& form() const { return state; }

private:
    void save();

    ExternalTransferForm state;
    std::shared_ptr<std::optional<Json>> result;
    FormField* nameField = nullptr;
    FormField* mobileField = nullptr;
    FormField* amountField = nullptr;
    FormField* destinationNameField = nullptr;
    FormField* destinationAccountField = nullptr;
    FormField* notesField = nullptr;
    QComboBox* destinationBox = nullptr;
    QComboBox* employeeBox = nullptr;
};

} // namespace pelvora
