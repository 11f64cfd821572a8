#pragma once

#include "app/api/api_service.h"
#include "app/auth/transfer_security_rules.h"
#include "app/core/error_message_service.h"
#include "app/base/json.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/language_texts.h"
#include "app/prepaid/prepaid_card_printing.h"
#include "app/prepaid/prepaid_cards_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

#include <optional>

class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;

// The amount and code the contactless payment dialog asks for.
struct PrepaidNfcPaymentInput {
    double amount = 0;
    QString code;
};

// The user's own prepaid multipay cards: the list and one card's details, every card action
// behind the transfer-security confirmation, the direct payment QR, printing and the
// contactless set-up. Offline (or when the service cannot be reached) it shows the copy saved on
// this device. Every step after an await checks that the screen still exists. A change of language
// keeps the screen and what it shows and is doing, and gives its texts again in the new one.
class PrepaidMultipayCardsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/prepaid-multipay-cards");
    static QWidget* create(const QVariantMap& arguments);

    struct Flags {
        bool openPaymentsTab = false;
        bool autoAcceptNfc = false;
        bool offlineOnly = false;
    };
    explicit PrepaidMultipayCardsScreen(Flags flags, QWidget* parent = nullptr);

    const Flags& flags() const { return flagValues; }
    const PrepaidCardsState& state() const { return model; }
    // How many loads have ended (tests wait on it).
    int loadsFinished() const { return finishedLoads; }

    // ---- Loading and the frame ----
    QCoro::Task<void> load();
    QCoro::Task<bool> loadOfflinePrepaidCards();
    QCoro::Task<bool> ensureCardRevealed(Json card);
    QCoro::Task<void> toggleCardNumber(Json card);
    void openUnifiedScanner(std::optional<QString> initialBarcode = std::nullopt, bool openCamera = true);
    void openPaymentsTab();
    // The list row and the details' Back.
    void selectCard(const Json& card);
    void backToList();
    void setPrintTicked(const QString& id, bool ticked);
    void selectPrintable();
    void clearPrintSelection();
    void setActivityFilter(const QString& key);
    void toggleAdvancedActions();
    void toggleCardDetails();

    // ---- Card actions ----
    QCoro::Task<void> showCreateCardDialog();
    QCoro::Task<void> showReloadCardDialog(Json card);
    QCoro::Task<void> scanAndReloadPrepaidCard();
    QCoro::Task<void> editCardDetails(Json card);
    QCoro::Task<void> renewCard(Json card);
    QCoro::Task<void> updateStatus(Json card, QString action);
    QCoro::Task<void> changeSecurityCode(Json card);

    // ---- Contactless ----
    QCoro::Task<bool> ensureNfcFeatureEnabled();
    QCoro::Task<void> activateNfcPayment(Json card);
    QCoro::Task<void> revokeThisNfcDevice(Json card);
    QCoro::Task<void> writeCardToNfc(Json card);
    QCoro::Task<std::optional<PrepaidNfcPaymentInput>> showNfcPaymentInput();
    QCoro::Task<void> publishHcePaymentAuthorization(Json card);

    // ---- Direct payment ----
    QCoro::Task<void> showCardForDirectPayment(Json card);
    QCoro::Task<std::optional<double>> showDirectPaymentAmountDialog(double balance);

    // ---- Printing ----
    QCoro::Task<void> printPrepaidCard(Json card);
    QCoro::Task<void> printSelectedPrepaidCards();

signals:
    // After every change of what the screen shows.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> cachePrepaidCardsForOffline(PrepaidCardsState::Rights rights, QList<Json> cards, bool nfcEnabled,
                                                  QList<Json> payments);
    void applyInitialAction();
    void openRoute(const QString& name, const QVariantMap& arguments = {});
    // The transfer-security confirmation with its defaults; none unless approved.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> confirmed(bool allowOtpFallback = false);
    // A question with a "no" and a "yes" button; true only for yes.
    QCoro::Task<bool> ask(QString title, QString text, QString noLabel, QString yesLabel);
    QCoro::Task<void> showError(QString title, ErrorValue error);
    QCoro::Task<void> showFailure(QString title, std::exception_ptr failure);
    QCoro::Task<void> showSuccess(QString title, QString message);
    // An action's request: its answer, or none once its failure has been shown under `failureTitle`.
    // `client` is the one `request` was made on, kept until the request ends. The texts passed as
    // LanguageTexts::Text are taken in the language shown at the moment they are shown: a request
    // may end after a change of language.
    QCoro::Task<std::optional<Json>> sendRequest(std::shared_ptr<ApiService> client, QCoro::Task<Json> request,
                                                 LanguageTexts::Text failureTitle);
    // The start every contactless flow of one card shares: the feature switched on, else its
    // message, and the card active, else "Card Not Active" with `inactiveMessage`.
    QCoro::Task<bool> contactlessCardReady(Json card, QString inactiveMessage);
    // `ask`, then on yes the transfer-security confirmation; none unless both agree.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> askAndConfirm(QString title, QString text, QString noLabel,
                                                                       QString yesLabel);
    // The common course of linking (`link`) or unlinking this device for the card: the question and
    // the transfer confirmation, then the device's step under the busy flag and its result.
    QCoro::Task<void> changeDeviceLink(Json card, bool link);
    // The device's own steps of linking and unlinking it for the card; a failure throws.
    QCoro::Task<void> registerThisNfcDevice(Json card, MoneyRequestConfirmation confirmation);
    QCoro::Task<void> unlinkThisNfcDevice(Json card, MoneyRequestConfirmation confirmation);
    // Awaits a contactless flow's `work` (its busy flag already on), then ends it as
    // finishContactlessFlow does.
    QCoro::Task<void> runContactlessFlow(bool PrepaidCardsState::*busy, QCoro::Task<void> work, LanguageTexts::Text errorTitle,
                                         LanguageTexts::Text successTitle, LanguageTexts::Text successMessage);
    // The end of a contactless flow: its error or success dialog, then its busy flag off.
    QCoro::Task<void> finishContactlessFlow(bool PrepaidCardsState::*busy, std::exception_ptr failure, LanguageTexts::Text errorTitle,
                                            LanguageTexts::Text successTitle, LanguageTexts::Text successMessage);
    QCoro::Task<void> ensurePdfFonts();

    void changed();
    void buildFrame();
    // A change of language: the frame's texts are set again in place by `ownTexts`; the body is drawn
    // again from the state (it holds nothing typed), keeping the reading place and the focus.
    void redrawBodyForLanguage();
    void updateTopBar();
    void refreshBody();
    QWidget* buildList();
    QWidget* buildListHeader();
    QWidget* buildCardListItem(const Json& card);
    QWidget* buildRecentPayments(const QList<Json>& payments, std::optional<int> limit);
    QWidget* buildCardDetailsPane(const Json& card);
    QWidget* buildActionButton(const QString& action, const Json& card);

    Flags flagValues;
    PrepaidCardsState model;
    // Shared with the requests in flight: a request may end after the screen has gone.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    bool started = false;
    LanguageTexts* ownTexts = nullptr;
    QString lastShownView;
    // The reading place a redraw keeps, until the new page is tall enough for it (-1: none).
    int scrollTarget = -1;
    int finishedLoads = 0;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    QPointer<PageScaffold> frame;
    QPointer<QWidget> body;
    QPointer<QScrollArea> scroll;
    QPointer<QToolButton> printButton;
    QPointer<QToolButton> addButton;
    QPointer<QToolButton> reloadByBarcodeButton;
    // The fonts and logo of printing, loaded on the first print and kept while the screen lives.
    std::optional<PrepaidPrintFonts> pdfFonts;
};

} // namespace pelvora
