#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace pelvora {

class AppLocalizer;
class CountrySelectorField;
class FormField;
class PageRedraw;
class PageScaffold;
class PelveraButton;

// The rules of the quick transfer, apart from its widgets.
namespace quick_transfer {

// The fee shown before confirming: the user's effective percent, else the custom one, else 1 %,
// rounded to the nearest hundredth.
double fee(const Json& user, double amount);
double net(const Json& user, double amount);
// The digits of `phone`: the first four, four bullets, the last two; fewer than 5 digits: unchanged.
QString maskedPhone(const QString& phone);
QString roleLabel(const QString& role, const AppLocalizer& texts);

// What is kept and shown after a transfer: the answer's figures where it sends them.
Json report(const Json& recipient, const Json& answer, double amount, const Json& user, const AppLocalizer& texts);
double reportNumber(const Json& report, std::string_view key);

// The transfer report as one A4 page, right to left.
QByteArray reportPdf(const Json& report);

// The user's own receiving code: compact JSON of type, id, user name and phone, all texts.
QString receivePayload(const Json& user);
// The side of the code for the width available in its panel: 240, or the width less 32 below 320,
// held within 160 to 240.
int receiveCodeSide(int availableWidth);

} // namespace quick_transfer

namespace quick_transfer {

} // namespace quick_transfer

// Sends balance to a user found by phone number: the recipient is looked up, the deduction shown
// for confirmation, the device confirms, and the transfer is posted; its report stays under the
// form and can be shared as a PDF.
class QuickTransferScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/quick-transfer");
    static inline const QString receiveRouteName = QStringLiteral("/merchant-receive");
    static inline const QString reportFileName = QStringLiteral("pelvera-transfer-report.pdf");

    // `receiveMode`: the user's own receiving code instead of the form.
    explicit QuickTransferScreen(bool receiveMode = false, QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);
    static QWidget* createReceive(const QVariantMap& arguments);

    bool isLoading() const { return loading; }
    bool isBusy() const { return lookingUp || transferring; }
    bool canTransfer() const { return permitted; }
    const std::optional<Json>& lastReport() const { return report; }
    FormField* phoneField() const { return phoneInput; }
    FormField* amountField() const { return amountInput; }
    PageScaffold* scaffold() const { return frame; }

    QCoro::Task<void> load();
    QCoro::Task<void> lookupRecipient();
    QCoro::Task<void> shareReportPdf(Json report);

protected:
    void changeEvent(QEvent* event) override;
    // Tab goes through the form in reading order and stays in it.
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<void> startTransfer(Json recipient);
    QCoro::Task<void> showError(QString message, std::optional<QString> title = std::nullopt);
    QCoro::Task<void> showReport(Json report);
    void rebuild();
    // The continue button follows a lookup or a transfer in place: the fields keep the keyboard.
    void refreshContinueButton();
    QWidget* buildSendView();
    QWidget* buildReceiveCode();

    bool receiveMode;
    bool loading = true;
    bool lookingUp = false;
    bool transferring = false;
    bool permitted = false;
    std::optional<Json> user;
    std::optional<Json> report;
    QString dialCode = QStringLiteral("970");
    QString phoneText;
    QString amountText;

    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    PageRedraw* redraw = nullptr;
    FormField* phoneInput = nullptr;
    FormField* amountInput = nullptr;
    PelveraButton* continueButton = nullptr;
};

} // namespace pelvora
