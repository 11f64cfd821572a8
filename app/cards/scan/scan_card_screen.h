#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "app/cards/scan/prepaid_scan_payload.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/cards/scan/scan_auto_redeem_policy.h"
#include "app/cards/scan/scan_offline_rules.h"
#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/services/app_route_observer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

namespace detail {
class Event;
}
class AppLocalizer;
class LanguageTexts;
class PageScaffold;
class ScanButton;
class ScanIconBadge;

// The one screen on which a merchant, cashier or driver reads a card and acts on it. Online it
// looks the card up on the service, shows the result in place and offers redemption,
// reactivation and the card's details; offline it works from the per-user offline card copy and
// queues redemptions, which its own 25 s tick sends once the device is online.
//
// Every step after a wait first checks that the screen still exists; work still in flight when
// the screen goes finishes on its own and touches nothing.
class ShownCatchUp;

class ScanCardScreen : public QWidget, public RouteAware {
    Q_OBJECT

public:
    // Fixed for the life of the screen.
    struct Arguments {
        std::optional<QString> initialBarcode;
        bool offline = false;
        bool autoOpenScanner = false;
        bool autoReadNfc = false;
        bool openTemporaryTransferCreator = false;

        // The five routes of the screen; none for any other name.
        static std::optional<Arguments> forRoute(const QString& route, const QVariantMap& arguments);
    };
    static const QStringList& routeNames();
    // The screen of one of the five routes; null for any other name.
    static QWidget* create(const QString& route, const QVariantMap& arguments);

    // What a lookup found: the card, or why there is none; and whether the service redeemed the
    // card while answering.
    struct CardLookupResult {
        std::optional<VirtualCard> card;
        std::optional<QString> message;
        bool autoRedeemed = false;
    };

    explicit ScanCardScreen(Arguments arguments, QWidget* parent = nullptr);
    ~ScanCardScreen() override;

    // ---- State ----
    const Arguments& arguments() const { return args; }
    bool isOffline() const { return args.offline; }
    bool isLoading() const { return loading; }
    bool isSearching() const { return searching; }
    bool isProcessing() const { return processing; }
    // A lookup is running whose answer will replace the shown card; its redeem and resale wait.
    bool isLookupInFlight() const { return lookupsInFlight > 0; }
    // A prepaid card payment's request is on its way: the search shows it is working and takes no
    // second press.
    bool isPrepaidPaymentInFlight() const { return prepaidPaymentsInFlight > 0; }
    const std::optional<VirtualCard>& currentCard() const { return card; }
    const std::optional<Json>& userMap() const { return user; }
    const ScanAutoRedeemState& autoRedeemState() const { return autoRedeem; }
    bool isAutoRedeemToggling() const { return autoRedeemToggling; }
    const std::optional<QString>& autoRedeemedBarcode() const { return autoRedeemedCode; }
    const OfflineStatusSnapshot& offlineStatus() const { return offlineSnapshot; }
    // Its own synchronisation, or another screen's upload of the queue that its run found in flight.
    bool isOfflineSyncRunning() const { return offlineSyncRunning || followingUpload; }
    // Offline and a sync is required: scanning is blocked until the next synchronisation.
    bool isOfflineUseBlocked() const { return args.offline && offlineSnapshot.syncRequired; }
    bool isScannerDialogOpen() const { return scannerDialogOpen; }
    bool isManualEntryShown() const { return manualEntryShown; }
    bool areOtherOptionsShown() const { return otherOptionsShown; }
    QString codeText() const;
    void setCodeText(const QString& text);

    // ---- Lookup and auto-redeem ----
    QCoro::Task<void> search();
    // `allowAutoRedeem` false never asks the service to redeem on scan (the lookup after a resale).
    QCoro::Task<CardLookupResult> lookupCard(QString code, bool allowAutoRedeem = true);
    // What a code must be to go into the lookup's path: at most 128 characters, no control
    // characters. Anything else is answered as an unknown card without asking the service.
    static bool isLookupCode(const QString& code);
    static constexpr int maxLookupCodeLength = 128;
    QCoro::Task<void> toggleAutoRedeemOnScan();

    // ---- Redeem and resell ----
    // Online: true when the card was redeemed. On the offline screen the offline flow shows its
    // own messages and the answer is true whatever it did.
    QCoro::Task<bool> redeemCard(VirtualCard card, bool showFeedback = true);
    QCoro::Task<void> redeem();
    QCoro::Task<void> resell();

    // ---- Offline ----
    QCoro::Task<void> syncOfflineCardsForCurrentUser();
    QCoro::Task<void> followRedeemUpload(QString userId);
    QCoro::Task<void> refreshOfflineCardStatus();
    QCoro::Task<void> showOfflineStatusSheet();

    // ---- Code input ----
    QCoro::Task<void> openScannerDialog();
    // The camera's code: a card result, the lookup's error, or none once the screen is gone.
    QCoro::Task<BarcodeScannerDialogAnswer> resolveScannerDialogResult(QString code);
    QCoro::Task<void> readCardNumberFromClipboard();
    QCoro::Task<void> useCardNumberFromText(QString text);
    QCoro::Task<void> readWrittenCardNumber();
    QCoro::Task<void> switchScanMode();

    // ---- Prepaid card payments ----
    // The payment of a recognised prepaid card: amount, card code, request. The result to show in
    // the scanner dialog, or none (cancelled, refused locally, screen gone). Errors of the request
    // are shown in a dialog too when `showErrorAlert`.
    QCoro::Task<BarcodeScannerDialogAnswer> handlePrepaidMultipayScan(PrepaidMultipayScanPayload payload,
                                                                      bool showErrorAlert = true);
    BarcodeScannerDialogResult resolvePrepaidMultipayDialogResult(const PrepaidMultipayScanPayload& payload);
    // A new key for every payment request, carrying this screen's number.
    QString newPrepaidPaymentKey() const;

    // ---- Temporary transfer codes ----
    int offlineTransferSlotCount() const { return offlineTransferSlots; }
    bool canCreateTemporaryTransferCode() const;
    QCoro::Task<void> showTemporaryTransferCreator();
    BarcodeScannerDialogResult resolveTemporaryTransferDialogResult(const TemporaryTransferPayload& code);
    QCoro::Task<BarcodeScannerDialogAnswer> redeemTemporaryTransferCodeFromScan(TemporaryTransferPayload code);
    // Tops the user's offline slot pool up to its target while online.
    QCoro::Task<void> ensureOfflineTemporaryTransferSlots();
    QCoro::Task<void> loadOfflineTransferSlotCount();
    QCoro::Task<std::optional<TemporaryTransferPayload>> createOfflineTemporaryTransferPayload(double amount);

    // ---- Contactless ----
    bool canUseNfcScanner() const;
    bool isNfcReading() const { return nfcReading; }
    bool isNfcSyncRunning() const { return nfcSyncRunning; }
    QCoro::Task<void> readNfcFromUnifiedScanner();
    // Throws when the payment is refused or has expired.
    QCoro::Task<void> acceptNfcPaymentAuthorizationFromScan(PrepaidMultipayNfcPaymentAuthorization authorization);
    QCoro::Task<void> enqueueOfflineNfcPayment(PrepaidMultipayNfcPaymentAuthorization authorization);
    QCoro::Task<void> syncOfflineNfcPayments();

    // ---- Result ----
    QCoro::Task<void> showCardDetails();
    void scanAnotherCard();
    void clearTransientScanState();

    // One turn of the 25 s timer.
    void tick();
    static constexpr int tickIntervalMs = 25000;

signals:
    // The start-up load has ended (whatever its outcome).
    void loaded();
    // After every change of what the screen shows.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- Start and end ----
    QCoro::Task<void> load();
    void subscribeToRoute();

    // ---- Lookup ----
    QCoro::Task<void> searchWith(bool allowAutoRedeem);
    QCoro::Task<void> payPrepaidFromSearch(PrepaidMultipayScanPayload payload);
    QCoro::Task<CardLookupResult> lookupCardNow(QString code, bool allowAutoRedeem);
    void syncAutoRedeemState(const std::optional<Json>& map);
    QCoro::Task<void> sendAutoRedeemPreference(bool wish);

    // ---- Offline ----
    QCoro::Task<CardLookupResult> lookupOfflineCard(QString barcode);
    QCoro::Task<void> redeemOffline();
    QCoro::Task<bool> ensureOfflinePermissionAllowed();
    QCoro::Task<bool> ensureOfflineAccessReady();
    QCoro::Task<bool> promptMoveOnlineIfAvailable(QString action);
    QCoro::Task<OfflineStatusSnapshot> resolveOfflineStatusSnapshot(QString userId);
    void handleConnectivityChanged(bool online);
    void catchUpWithConnectivity();
    bool hasOfflineScanPermission() const;
    QString userId() const;

    // ---- Code input ----
    QCoro::Task<std::optional<QString>> chooseCardNumber(QStringList candidates);
    QCoro::Task<void> openScannerDialogInner();
    QCoro::Task<BarcodeScannerDialogAnswer> redeemFromScanner(VirtualCard card);
    // The dialog's resolver and action may outlive the screen.
    static QCoro::Task<BarcodeScannerDialogAnswer> resolveFor(QPointer<ScanCardScreen> screen, QString code);
    static QCoro::Task<BarcodeScannerDialogAnswer> redeemFromScannerFor(QPointer<ScanCardScreen> screen, VirtualCard card);
    bool isTopRoute() const;
    BarcodeScannerDialogResult cardScannerResult(const VirtualCard& card, bool autoRedeemed);
    BarcodeScannerDialogResult lookupErrorResult(const QString& code, const std::optional<QString>& message) const;
    QWidget* buildCardScannerResultContent(const VirtualCard& card, bool autoRedeemed, QWidget* parent) const;
    void maybeOpenScannerAutomatically();
    // A scanner-dialog action on this screen, once it is known to be still there.
    using ScreenAction = std::function<QCoro::Task<BarcodeScannerDialogAnswer>(ScanCardScreen&)>;
    static QCoro::Task<BarcodeScannerDialogAnswer> actOn(QPointer<ScanCardScreen> screen, ScreenAction action);
    QCoro::Task<BarcodeScannerDialogAnswer> prepaidPaymentFailure(std::exception_ptr failure, bool showErrorAlert);
    QCoro::Task<void> storeBalance(double balance);
    QCoro::Task<void> prepareBackgroundScanData();
    void maybeReadNfcAutomatically();
    QCoro::Task<void> readNfcNow();
    QString nfcScope() const;
    void maybeSearchInitialBarcode();
    void replaceRoute(const QString& route);

    // ---- View ----
    void buildView();
    QWidget* buildScannerPanel(QWidget* parent);
    QWidget* buildOfflineAppBar();
    void refreshView();
    void rebuildResultSection();
    void rebuildOtherOptions();
    void setCurrentCard(std::optional<VirtualCard> value);
    void animateSection(QWidget* section, bool show);
    // Shows `page` over the screen until `closed` fires; false when the screen is ending.
    QCoro::Task<bool> pushOverlay(QWidget* page, std::shared_ptr<detail::Event> closed);
    void openDrawer();
    void closeDrawer();
    bool offlineCanGoBack() const;
    void refreshLeadingButton();

    Arguments args;

    std::optional<VirtualCard> card;
    std::optional<Json> user;
    bool loading = true;
    bool searching = false;
    bool processing = false;
    int lookupsInFlight = 0;
    ScanAutoRedeemState autoRedeem;
    bool autoRedeemToggling = false;
    std::optional<QString> autoRedeemedCode;
    bool manualEntryShown = false;
    bool otherOptionsShown = false;
    bool readingWrittenNumber = false;
    bool scannerDialogOpen = false;
    bool scannerAutoOpened = false;
    bool initialCodeSearched = false;
    OfflineStatusSnapshot offlineSnapshot;
    bool offlineSyncRunning = false;
    bool followingUpload = false;
    bool expiredCopyCleared = false;
    bool routeSubscribed = false;
    int offlineTransferSlots = 0;
    bool nfcReading = false;
    bool nfcAutoReadDone = false;
    bool nfcSyncRunning = false;
    bool nfcSyncErrorShown = false;
    bool transferCreatorScheduled = false;
    mutable std::int64_t lastPaymentKeyMicros = 0;
    int prepaidPaymentsInFlight = 0;
    // Set first thing in the destructor: overlays waiting for a close end without touching anything.
    bool ending = false;
    QList<std::shared_ptr<detail::Event>> overlayWaits;
    // On the settable clock, so tests drive the 25 s tick.
    ClockTimer tickTimer;
    QMetaObject::Connection connectivityConnection;
    ShownCatchUp* connectivityCatchUp = nullptr;

    // ---- Widgets ----
    // The program's own texts of the screen, set again in place on a change of language.
    LanguageTexts* languageTexts = nullptr;
    QStackedLayout* pages = nullptr;
    QWidget* mainPage = nullptr;
    PageScaffold* scaffold = nullptr;
    QWidget* drawer = nullptr;
    QWidget* scrim = nullptr;
    QWidget* noAccessView = nullptr;
    QWidget* normalView = nullptr;
    QLabel* panelTitle = nullptr;
    QWidget* offlineBanner = nullptr;
    ScanButton* cameraButton = nullptr;
    QWidget* progressBar = nullptr;
    ScanButton* manualToggle = nullptr;
    QWidget* manualSection = nullptr;
    QLineEdit* codeField = nullptr;
    QWidget* searchSpinner = nullptr;
    ScanButton* searchButton = nullptr;
    ScanButton* otherToggle = nullptr;
    QWidget* otherSection = nullptr;
    QVBoxLayout* otherColumn = nullptr;
    QWidget* otherButtons = nullptr;
    QWidget* offlineStatusCard = nullptr;
    QWidget* resultHost = nullptr;
    QVBoxLayout* resultLayout = nullptr;
    QWidget* resultSection = nullptr;
    ScanButton* countButton = nullptr;
    ScanButton* leadingButton = nullptr;
    std::optional<VirtualCard> shownCard;
    std::optional<QString> shownRedeemedCode;
};

} // namespace pelvora
