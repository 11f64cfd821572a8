#pragma once

#include "app/core/widgets/page_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class CountrySelectorField;
class PageRedraw;
class PelveraButton;

// A full page pushed over a customer screen: the page frame with a way back, and one column at
// most 620 wide at the top, scrolling when it does not fit. It answers yes only when closed by
// its confirm button; the back button or a navigation away answers no. Pushed without a route,
// nothing builds it anew: once on the stack it takes the stack's language, and each form gives its
// texts again, what was typed and chosen staying as it is.
class CustomerFormPage : public PageScaffold {
    Q_OBJECT

public:
    // The page speaks the language of `opener` until it is on the stack.
    explicit CustomerFormPage(const QWidget* opener);

    QVBoxLayout* column() const { return columnLayout; }
    // Takes the page off the stack with the answer.
    void finish(bool yes);
    bool answer() const { return *answerValue; }

    // Pushes the page on the application's navigator and completes once it has left the stack,
    // with its answer (no at once when there is no navigator).
    static QCoro::Task<bool> open(CustomerFormPage* page);

    // A caption over a one-line entry, named for tests; the caption goes into `caption`.
    QLineEdit* addLineField(QLabel*& caption, const QString& icon, const QString& name);
    // Cancel (outlined, answers no) and the confirm button side by side; the confirm button runs
    // `onConfirm`. Their labels are given by the form.
    PelveraButton* addButtons(const QString& confirmIcon, std::function<void()> onConfirm);
    PelveraButton* cancelButton() const { return cancelValue; }

protected:
    // The page's title, in the page's language.
    void setFrameTexts(const QString& title);
    // Tab goes through the form in reading order and stays in it.
    bool focusNextPrevChild(bool next) override;

private:
    QVBoxLayout* columnLayout = nullptr;
    PelveraButton* cancelValue = nullptr;
    std::shared_ptr<bool> answerValue = std::make_shared<bool>(false);
};

// The two-segment choice of the channel that carries a password or account details:
// "whatsapp" or "sms", one of them always chosen, "whatsapp" at first.
class DeliveryMethodSelector : public QWidget {
    Q_OBJECT

public:
    explicit DeliveryMethodSelector(const QWidget* textContext, QWidget* parent = nullptr);
    QString method() const { return chosen; }
    // The segments' labels again, the choice kept.
    void setTexts(const AppLocalizer& texts);

signals:
    void changed(const QString& method);

private:
    QString chosen = QStringLiteral("whatsapp");
    QList<std::pair<PelveraButton*, QString>> segments; // each with its text key
};

// The question before a code or the account details are sent: the title, the text, and with
// `withChannel` the channel choice under it. None when not confirmed, else the chosen channel
// ("" without the choice).
struct SendQuestion {
    QString title;
    QString text;
    QString cancelLabel;
    QString confirmLabel;
    bool withChannel = false;
    bool largeConfirm = false; // the 120 by 54 confirm button of the list's question
};
QCoro::Task<std::optional<QString>> askToSend(QPointer<QWidget> context, SendQuestion question);

// The add or deduct form of a customer's balance. Confirm checks the amount and closes with yes
// only when it reads; the entries outlive the page in `values`.
class BalanceFormPage : public CustomerFormPage {
    Q_OBJECT

public:
    struct Values {
        QString amount;
        QString notes;
    };
    BalanceFormPage(bool adding, const QString& username, const QWidget* opener);
    std::shared_ptr<const Values> values() const { return entries; }

    static constexpr int notesLimit = 250;

private:
    void retranslate();
    void confirm();

    bool adding = true;
    QLabel* hintText = nullptr;
    QLabel* amountCaption = nullptr;
    QLineEdit* amountField = nullptr;
    QLabel* amountError = nullptr;
    QLabel* notesCaption = nullptr;
    QPlainTextEdit* notesField = nullptr;
    // The note the form wrote in; it follows the language until the user changes it.
    QString givenNotes;
    QLabel* deductWarning = nullptr;
    PelveraButton* confirmButton = nullptr;
    PageRedraw* redraw = nullptr;
    std::shared_ptr<Values> entries = std::make_shared<Values>();
};

// The form of a prepaid card for a customer. Neither button checks the entries: the screen does,
// once the page has closed.
class PrepaidCardFormPage : public CustomerFormPage {
    Q_OBJECT

public:
    struct Values {
        QString name;
        QString amount;
        QString pin;
        int validityYears = 1;
    };
    PrepaidCardFormPage(const QString& customerName, const QWidget* opener);
    std::shared_ptr<const Values> values() const { return entries; }

private:
    void retranslate();
    void capture();

    QLabel* nameCaption = nullptr;
    QLineEdit* nameField = nullptr;
    QLabel* amountCaption = nullptr;
    QLineEdit* amountField = nullptr;
    QLabel* pinCaption = nullptr;
    QLineEdit* pinField = nullptr;
    QLabel* validityCaption = nullptr;
    QComboBox* validityField = nullptr;
    PelveraButton* confirmButton = nullptr;
    PageRedraw* redraw = nullptr;
    std::shared_ptr<Values> entries = std::make_shared<Values>();
};

// The page on which an administrator creates a user: username, full name, phone with its dial
// code and the channel of the temporary password. It sends the request itself and stays open,
// busy, until the answer; a success closes it and hands the service's message to `onCreated`.
class CreateCustomerPage : public CustomerFormPage {
    Q_OBJECT

public:
    CreateCustomerPage(const QWidget* opener, std::function<void(QString message)> onCreated);
    bool isBusy() const { return busy; }
    QCoro::Task<void> submit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void setBusy(bool value);
    QString key(const char* number) const;

    QLabel* usernameCaption = nullptr;
    QLineEdit* usernameField = nullptr;
    QLabel* fullNameCaption = nullptr;
    QLineEdit* fullNameField = nullptr;
    QLabel* phoneCaption = nullptr;
    QLineEdit* phoneField = nullptr;
    QLabel* note = nullptr;
    QLabel* deliveryCaption = nullptr;
    CountrySelectorField* countryField = nullptr;
    QBoxLayout* phoneRow = nullptr;
    DeliveryMethodSelector* delivery = nullptr;
    PelveraButton* createButton = nullptr;
    PageRedraw* redraw = nullptr;
    QString countryCode = QStringLiteral("970");
    bool busy = false;
    std::function<void(QString)> onCreated;
};

} // namespace pelvora
