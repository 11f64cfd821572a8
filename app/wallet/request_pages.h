#pragma once

#include "app/base/json.h"
#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace pelvora {

class AppLocalizer;
class FormField;
class PageRedraw;
class PelveraButton;

// ---- Top-up request -----------------------------------------------------------------------------

// The options answer of the top-up request, as the page reads it.
struct TopupRequestOptions {
    bool enabled = false;
    std::optional<QString> instructions; // present, even blank, or none
    double minAmount = 0;               // 0: no limit
    double maxAmount = 0;
    double feePercent = 0;
    QList<Json> methods;

    static TopupRequestOptions read(const Json& answer);
};

// The page on which a user describes a payment he made and asks for it to be added to his
// balance. It sends the request itself (no confirmation, no position: it moves no money) and
// reports the outcome; staff review it later.
class TopupRequestPage : public WalletSubpage {
    Q_OBJECT

public:
    TopupRequestPage(TopupRequestOptions options, const Json& workspaceUser, QPointer<QWidget> workspace);

    QCoro::Task<void> submit();
    QCoro::Task<void> pickTransferDate();
    QCoro::Task<void> pickTransferTime();
    void chooseMethod(const QString& id);
    void setTransferTime(const QDateTime& time);

    std::optional<QString> selectedMethodId() const { return methodId; }
    std::optional<QString> errorText() const;
    bool isSending() const { return sending; }
    QDateTime transferTime() const { return when; }
    FormField* amountField() const { return amountInput; }
    FormField* senderNameField() const { return senderNameInput; }
    FormField* senderPhoneField() const { return senderPhoneInput; }
    FormField* timeField() const { return timeInput; }

private:
    void refresh();
    void refreshMethodBox();
    void retranslate();

    TopupRequestOptions options;
    QPointer<QWidget> workspace;
    std::optional<QString> methodId;
    // The error shown, in the language shown; none when there is none.
    std::function<QString(const AppLocalizer&)> refusal;
    bool sending = false;
    QDateTime when;

    PageRedraw* redraw = nullptr;
    QLabel* headerTitle = nullptr;
    QLabel* headerText = nullptr;
    QLabel* reviewNote = nullptr;
    QLabel* waitNote = nullptr;
    QLabel* feeNote = nullptr;
    QLabel* methodHeading = nullptr;
    QLabel* methodCaption = nullptr;
    QLabel* detailsHeading = nullptr;
    QLabel* notesCaption = nullptr;
    QAction* calendarAction = nullptr;
    QAction* clockAction = nullptr;
    QComboBox* methodPicker = nullptr;
    QLabel* methodTitle = nullptr;
    QLabel* methodNumber = nullptr;
    QLabel* methodDescription = nullptr;
    FormField* amountInput = nullptr;
    FormField* senderNameInput = nullptr;
    FormField* senderPhoneInput = nullptr;
    FormField* referenceInput = nullptr;
    FormField* timeInput = nullptr;
    QPlainTextEdit* notesInput = nullptr;
    QLabel* errorLabel = nullptr;
    PelveraButton* cancelButton = nullptr;
    PelveraButton* submitButton = nullptr;
};

// ---- Withdrawal request -------------------------------------------------------------------------

struct WithdrawalOptions {
    QList<Json> methods;
    QString instructions;
    double minAmount = 0;
    double maxAmount = 0;
    double feePercent = 0;

    static WithdrawalOptions read(const Json& answer);
};

struct WithdrawalRequestResult {
    double amount = 0;
    QString destinationType;
    QString destinationAccount;
    QString accountHolderName;
    QString bankName;
    QString notes;
};

// The rules of the withdrawal page, apart from its widgets.
class WithdrawalForm {
public:
    WithdrawalForm(WithdrawalOptions options, const Json& workspaceUser);

    WithdrawalOptions options;
    QString amountText;
    QString destinationAccount;
    QString accountHolderName;
    QString bankName;
    QString notes;
    QString selectedCode;

    // The method whose code is selected, else the first, else the built-in bank transfer.
    Json shownMethod() const;
    bool requiresBankName() const;
    QString accountLabel(const AppLocalizer& texts) const;
    double amount() const;
    double fee() const;
    double total() const { return amount() + fee(); }
    // The first failed check's text, or the result.
    std::optional<QString> check(const AppLocalizer& texts) const;
    WithdrawalRequestResult result() const;
};

// The page on which a user asks for part of his balance to be paid out. It answers with the
// request; the screen that opened it confirms and sends it.
class WithdrawalPage : public WalletSubpage {
    Q_OBJECT

public:
    using Result = std::shared_ptr<std::optional<WithdrawalRequestResult>>;
    WithdrawalPage(WithdrawalOptions options, const Json& workspaceUser, Result result, const QWidget* opener);

    void submit();
    void chooseMethod(const QString& code);
    const WithdrawalForm& form() const { return state; }
    std::optional<QString> errorText() const;
    FormField* amountField() const { return amountInput; }
    FormField* accountField() const { return accountInput; }
    FormField* holderField() const { return holderInput; }
    FormField* bankField() const { return bankInput; }

private:
    void refresh();
    void readInputs();
    void retranslate();

    WithdrawalForm state;
    Result result;
    // The form as it was when its check refused it; none when it was not refused.
    std::optional<WithdrawalForm> refused;

    PageRedraw* redraw = nullptr;
    QLabel* headerTitle = nullptr;
    QLabel* headerText = nullptr;
    QLabel* destinationHeading = nullptr;
    QLabel* methodCaption = nullptr;
    QComboBox* methodPicker = nullptr;
    QLabel* noMethods = nullptr;
    QLabel* feeNote = nullptr;
    QLabel* amountHeading = nullptr;
    QLabel* notesCaption = nullptr;
    QLabel* summaryHeading = nullptr;
    PelveraButton* cancelButton = nullptr;
    PelveraButton* submitButton = nullptr;

    FormField* amountInput = nullptr;
    FormField* accountInput = nullptr;
    FormField* holderInput = nullptr;
    FormField* bankInput = nullptr;
    QPlainTextEdit* notesInput = nullptr;
    QLabel* requestedLine = nullptr;
    QLabel* feeLine = nullptr;
    QLabel* totalLine = nullptr;
    QLabel* errorLabel = nullptr;
};

} // namespace pelvora
