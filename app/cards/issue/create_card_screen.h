#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/issue/card_issue_form.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PageScaffold;

// Where a user who may issue cards issues a batch of one type, in four steps: the type, the data
// and recipients, the print design with its preview, and the summary with the issue button. In
// quick mode it is one panel that makes one card at once, or, offline, a signed transfer code.
class CreateCardScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/create-card");
    static inline const QString quickRouteName = QStringLiteral("/create-card-quick");
    static QWidget* create(const QVariantMap& arguments);
    static QWidget* createQuick(const QVariantMap& arguments);

    CreateCardScreen(bool quickMode, QString initialCardType, QVariantMap arguments = {}, QWidget* parent = nullptr);

    CardIssueForm& form() { return state; }
    const QList<VirtualCard>& recentIssuedCards() const { return recent; }
    bool isBusy() const { return busy; }
    int offlineSlotCount() const { return state.shownSlotCount; }
    // Below this width the wizard is the compact flow.
    static constexpr int compactWidth = 560;
    // A type card's width for the space the selector has.
    static int typeCardWidth(int available);

    QCoro::Task<void> load();
    void goToStep(int index);
    // The step header's tap: only up to the highest reachable step.
    void openStepHeader(int index);
    void selectCardType(const QString& type);
    void clearSelectedCardType();
    QCoro::Task<void> handleStepContinue(bool isLastStep);
    QCoro::Task<void> createCards();
    QCoro::Task<void> addAllowedPhoneFromInput();
    QCoro::Task<void> pickDate(CardIssueForm::DateField field);
    QCoro::Task<void> printCards(QList<VirtualCard> cards);
    QCoro::Task<void> saveCardsPdf(QList<VirtualCard> cards);
    QCoro::Task<void> requestCardsPrint(QList<VirtualCard> cards);
    QCoro::Task<void> cancelIssuedCard(VirtualCard card);
    const PrintRequestMemory& printRequestMemory() const { return printRequests; }
    // The last rendered preview's signature; renders are counted for tests of the cache.
    const QString& previewSignatureValue() const { return previewSignature; }
    int previewRenderCount() const { return renders; }

    // One cell of the sheet rasterised at 220 dpi, as PNG.
    static QCoro::Task<QByteArray> renderCardPreviewPng(VirtualCard card, QString issuerName);

signals:
    void loaded();
    void previewRendered();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // What an edit changes beside the field being typed in, updated where it is drawn.
    void refreshDataStep();
    void refreshDesignStep();
    void refreshQuickFlow();
    void setLoadingState(bool on, const QString& headline = {}, const QString& details = {});
    bool isCompact() const;

    QWidget* buildWizard(const AppLocalizer& texts);
    QWidget* buildCompactFlow(const AppLocalizer& texts);
    QWidget* currentStepContent(const AppLocalizer& texts);
    QWidget* buildStepControls(const AppLocalizer& texts);
    QWidget* buildTypeSelector(const AppLocalizer& texts);
    QWidget* buildTypeEmptyState(const AppLocalizer& texts);
    QWidget* buildForm(const AppLocalizer& texts);
    QWidget* buildPrivacySection(const AppLocalizer& texts);
    QWidget* buildDateField(const AppLocalizer& texts, const QString& label, CardIssueForm::DateField field);
    QWidget* buildDesignStep(const AppLocalizer& texts);
    QWidget* buildPreview(const VirtualCard& card, const AppLocalizer& texts);
    QWidget* buildReadinessPanel(const AppLocalizer& texts);
    QWidget* buildCostSummary(const AppLocalizer& texts);
    QWidget* buildRecent(const AppLocalizer& texts);
    QWidget* buildQuickFlow(const AppLocalizer& texts);
    QWidget* buildQuickIssuedCard(const VirtualCard& card, const AppLocalizer& texts);
    QWidget* buildIssuedCardsDetails(const QList<VirtualCard>& cards, const AppLocalizer& texts);
    QWidget* buildOverlay(const AppLocalizer& texts);

    QCoro::Task<std::optional<QList<VirtualCard>>> issueCardsAfterSecurity(int quantity, double value);
    QCoro::Task<void> showSuccess(QList<VirtualCard> cards);
    QCoro::Task<void> createQuickOfflineTransferCard(double value);
    QCoro::Task<void> refreshOfflineSlots();
    QCoro::Task<void> renderPreview(VirtualCard card, QString issuerName, QString signature);
    void openRouteUnlessCurrent(const QString& name);
    // The question, then the confirmation with the OTP fallback: the approval, or none when either
    // is declined.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> askThenConfirm(QString title, QString text, QString noLabel,
                                                                        QString yesLabel, QString yesIcon);

    CardIssueForm state;
    QVariantMap routeArguments;
    QString initialType;
    QList<VirtualCard> recent;
    bool busy = false;
    QString loadingHeadline;
    QString loadingDetails;
    bool advancedOpen = false;
    // The type the type cards showed selected when last drawn: a change from it fades over.
    QString highlightedType;
    bool lastCompact = false;
    QString recipientPhoneText;
    PrintRequestMemory printRequests;

    // The preview cache: one render per signature, shared by the design step and the ready card.
    QString previewSignature;
    std::optional<QByteArray> previewPng; // none while the render runs
    int renders = 0;

    PageScaffold* page = nullptr;
    PageRedraw* redraw = nullptr;
    // The parts an edit updates in place; null while their step is not drawn.
    QPointer<QWidget> dataStep;
    QPointer<QWidget> customBarcodeBox;
    QPointer<QWidget> designStep;
    QPointer<QWidget> previewHolder;
    QPointer<QWidget> quickFlow;
};

} // namespace pelvora
