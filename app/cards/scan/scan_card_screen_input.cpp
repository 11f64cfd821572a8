// The input side of the scan screen: the camera dialog with the screen's own resolver, numbers read
// from a message, the written-number option, the switch between online and offline scanning, the
// automatic opening of the camera and the one search of an initial code; and the details page.

#include "app/cards/scan/scan_card_screen.h"

#include "app/auth/app_permissions.h"
#include "app/cards/scan/card_details_page.h"
#include "app/cards/scan/card_number_extractor.h"
#include "app/services/offline_session_service.h"
#include "app/cards/scan/scan_card_presentation.h"
#include "app/cards/scan/scan_card_screen_dialogs.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace pelvora {

namespace {

QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

AppAlertService::ErrorOptions titled(const QString& title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    return options;
}

const QColor kTeal(0x0F, 0x76, 0x6E);

QLabel* centred(const QString& text, const TextStyle& style, QWidget* parent, const char* name)
{
    auto* label = AppTheme::label(text, style, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Camera dialog ----

QCoro::Task<void> ScanCardScreen::openScannerDialog()
{
    if (scannerDialogOpen || loading)
        co_return;
    if (!ScanCardPresentation::canAccessScanScreen(user))
        co_return;
    scannerDialogOpen = true;
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await openScannerDialogInner();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        scannerDialogOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ScanCardScreen::openScannerDialogInner()
{
    LiveGuard self(this);
    if (args.offline) {
        const bool ready = co_await ensureOfflineAccessReady();
        if (!self || !ready)
            co_return;
    }
    const bool movedOnline = co_await promptMoveOnlineIfAvailable(loc(this).tr(scanKey("077")));
    if (!self || movedOnline)
        co_return;
    BarcodeScannerDialogOptions options;
    options.title = loc(this).tr(scanKey("001"));
    options.hint = loc(this).tr(scanKey("041"));
    options.scannerHeight = 360;
    options.backgroundColor = QColor(Qt::transparent);
    const QPointer<ScanCardScreen> screen(this);
    options.resolver = [screen](QString code) { return ScanCardScreen::resolveFor(screen, std::move(code)); };
    co_await BarcodeScannerDialog::open(this, std::move(options));
}

QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::resolveFor(QPointer<ScanCardScreen> screen, QString code)
{
    if (!screen)
        co_return std::nullopt;
    BarcodeScannerDialogAnswer answer = co_await screen->resolveScannerDialogResult(code);
    co_return answer;
}

QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::redeemFromScannerFor(QPointer<ScanCardScreen> screen,
                                                                             VirtualCard target)
{
    if (!screen)
        co_return std::nullopt;
    BarcodeScannerDialogAnswer answer = co_await screen->redeemFromScanner(target);
    co_return answer;
}

QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::resolveScannerDialogResult(QString code)
{
    // Prepaid payloads first, then transfer codes; only camera codes can be transfer codes.
    if (const auto prepaid = PrepaidMultipayScanPayload::tryParse(code))
        co_return resolvePrepaidMultipayDialogResult(*prepaid);
    if (const auto transfer = TemporaryTransferPayload::tryParse(code))
        co_return resolveTemporaryTransferDialogResult(*transfer);
    LiveGuard self(this);
    // Camera codes go to the lookup as they were read: no number extraction.
    const CardLookupResult lookup = co_await lookupCard(code);
    if (!self)
        co_return std::nullopt;
    if (!lookup.card && lookup.message == loc(this).tr(scanKey("040"))) {
        if (const auto printed = PrepaidMultipayScanPayload::tryParsePlainCardNumber(code)) {
            codeField->setText(code);
            setCurrentCard(std::nullopt);
            refreshView();
            co_return resolvePrepaidMultipayDialogResult(*printed);
        }
    }
    // The screen behind the dialog shows the same card and code.
    codeField->setText(code);
    setCurrentCard(lookup.card);
    refreshView();
    if (lookup.card)
        co_return cardScannerResult(*lookup.card, lookup.autoRedeemed);
    co_return lookupErrorResult(code, lookup.message);
}

QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::redeemFromScanner(VirtualCard target)
{
    LiveGuard self(this);
    const bool offlineScreen = args.offline;
    const bool redeemed = co_await redeemCard(target, false);
    if (redeemed && self) {
        // Offline, the offline flow has said what became of the card ("Saved offline").
        if (!offlineScreen)
            co_await AppAlertService::showInfo(this, loc(this).tr(scanKey("183")), loc(this).tr(scanKey("182")));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    BarcodeScannerDialogAnswer again = co_await resolveScannerDialogResult(target.barcode);
    co_return again;
}

BarcodeScannerDialogResult ScanCardScreen::cardScannerResult(const VirtualCard& shown, bool autoRedeemed)
{
    const AppLocalizer texts = loc(this);
    const bool shownAsUsed = shown.status == CardStatus::used && !autoRedeemed;
    BarcodeScannerDialogResult result;
    result.color = ScanCardPresentation::cardAccent(shown, autoRedeemed, Clock::now());
    result.icon = shownAsUsed ? "close"_icon : "verified"_icon;
    result.hideHint = true;
    const QPointer<ScanCardScreen> screen(this);
    result.content = [screen, shown, autoRedeemed](QWidget* parent) -> QWidget* {
        if (!screen)
            return new QWidget(parent);
        return screen->buildCardScannerResultContent(shown, autoRedeemed, parent);
    };
    if (ScanCardPresentation::canOfferRedeem(shown, user)) {
        result.primaryActionLabel = texts.tr(scanKey("087"));
        result.primaryActionIcon = "download-done"_icon;
        result.onPrimaryAction = [screen, shown] { return ScanCardScreen::redeemFromScannerFor(screen, shown); };
    }
    return result;
}

BarcodeScannerDialogResult ScanCardScreen::lookupErrorResult(const QString& code, const std::optional<QString>& message) const
{
    const AppLocalizer texts = loc(this);
    BarcodeScannerDialogResult result;
    result.title = texts.tr(scanKey("082"));
    result.message = message.value_or(texts.tr(scanKey("083")));
    result.color = QColor(0xDC, 0x26, 0x26);
    result.icon = "error"_icon;
    result.items = {{texts.tr(scanKey("023")), code, "qr-code"_icon},
                    {texts.tr(scanKey("019")), texts.tr(scanKey("039")), "error"_icon}};
    return result;
}

QWidget* ScanCardScreen::buildCardScannerResultContent(const VirtualCard& shown, bool autoRedeemed, QWidget* parent) const
{
    const AppLocalizer texts = loc(this);
    const TimePoint now = Clock::now();
    const bool shownAsUsed = shown.status == CardStatus::used && !autoRedeemed;
    const QColor accent = ScanCardPresentation::cardAccent(shown, autoRedeemed, now);
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("scannerCardSummary"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* badge = new ScanIconBadge(shownAsUsed ? "close"_icon : "verified"_icon, accent, 74, true, content);
    badge->setObjectName(QStringLiteral("summaryBadge"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(centred(ScanCardPresentation::headline(shown, autoRedeemed, texts, now), {19, 800, accent, 0},
                              content, "summaryHeadline"));
    column->addWidget(centred(ScanCardPresentation::cardAmountLabel(shown, texts), {32, 900, accent, 0}, content,
                              "summaryAmount"));
    column->addWidget(centred(ScanCardPresentation::cardTypeLabel(shown, texts), {14, 600, AppTheme::mutedText, 0},
                              content, "summaryType"));
    if (shownAsUsed)
        column->addWidget(centred(ScanCardPresentation::usedCardDetails(
                                      shown, ScanCardPresentation::canRevealCardUsageIdentity(user, args.offline), texts),
                                  {14, 500, AppTheme::ink, 1.5}, content, "summaryUsage"));
    if (const auto window = ScanCardPresentation::cardTemporalStatus(shown, now))
        column->addWidget(centred(window->detail, {14, 600, window->color, 0}, content, "summaryWindow"));
    if (const auto scan = ScanCardPresentation::attendanceScanInfo(shown)) {
        const QString label = json::qtext(json::find(*scan, "label")).value_or(QString());
        const bool checkOut = json::qtext(json::find(*scan, "action")) == QStringLiteral("check_out");
        column->addWidget(centred(label.isEmpty() ? QStringLiteral("تم تسجيل القراءة") : label,
                                  {14, 700, checkOut ? kTeal : ScanCardPresentation::green, 0}, content, "summaryAttendance"));
    }
    if (const QString note = ScanCardPresentation::driverDeliveryProxyNote(shown, texts); !note.isEmpty())
        column->addWidget(centred(note, {13, 600, AppTheme::mutedText, 1.4}, content, "summaryDriverNote"));
    return content;
}

void ScanCardScreen::maybeOpenScannerAutomatically()
{
    if (!ScanCardPresentation::canAccessScanScreen(user) || scannerAutoOpened || !args.autoOpenScanner)
        return;
    if (args.initialBarcode && !args.initialBarcode->isEmpty())
        return;
    scannerAutoOpened = true;
    QTimer::singleShot(0, this, [this] {
        if (isTopRoute())
            ErrorHooks::detach(openScannerDialog());
    });
}

void ScanCardScreen::maybeSearchInitialBarcode()
{
    if (initialCodeSearched || !args.initialBarcode || args.initialBarcode->trimmed().isEmpty())
        return;
    initialCodeSearched = true;
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(search()); });
}

// ---- Numbers from a message ----

QCoro::Task<void> ScanCardScreen::readCardNumberFromClipboard()
{
    const std::optional<QString> text = platform::Platform::clipboard().text();
    co_await useCardNumberFromText(text.value_or(QString()));
}

QCoro::Task<void> ScanCardScreen::useCardNumberFromText(QString text)
{
    LiveGuard self(this);
    const std::optional<QString> chosen = co_await chooseCardNumber(CardNumberExtractor::extractCandidates(text));
    if (!self)
        co_return;
    if (!chosen) {
        co_await AppAlertService::showError(
            this,
            loc(this).text(QStringLiteral("تأكد أن الرسالة أو الصورة تحتوي على رقم بطاقة من 16 رقمًا."),
                       QStringLiteral("Make sure the message or image contains a 16-digit card number.")),
            titled(loc(this).text(QStringLiteral("لم يتم العثور على رقم بطاقة"), QStringLiteral("No Card Number Found"))));
        co_return;
    }
    codeField->setText(*chosen);
    co_await search();
}

QCoro::Task<std::optional<QString>> ScanCardScreen::chooseCardNumber(QStringList candidates)
{
    if (candidates.isEmpty())
        co_return std::nullopt;
    if (candidates.size() == 1)
        co_return candidates.first();
    std::optional<QString> chosen = co_await showCardNumberChooser(this, candidates);
    co_return chosen;
}

QCoro::Task<void> ScanCardScreen::readWrittenCardNumber()
{
    if (readingWrittenNumber)
        co_return;
    LiveGuard self(this);
    readingWrittenNumber = true;
    refreshView();
    // This desktop has no text recognition.
    co_await AppAlertService::showError(
        this,
        loc(this).text(QStringLiteral("قراءة الرقم المكتوب بالكاميرا متاحة على Android وiOS."),
                   QStringLiteral("Reading a written number via camera is available on Android and iOS.")),
        titled(loc(this).text(QStringLiteral("الكاميرا غير متاحة"), QStringLiteral("Camera Unavailable"))));
    if (!self)
        co_return;
    readingWrittenNumber = false;
    refreshView();
}

// ---- Online and offline ----

QCoro::Task<void> ScanCardScreen::switchScanMode()
{
    clearTransientScanState();
    if (args.offline) {
        OfflineSessionService::setOfflineMode(false);
        replaceRoute(QStringLiteral("/scan-card"));
        co_return;
    }
    LiveGuard self(this);
    if (hasOfflineScanPermission()) {
        OfflineSessionService::setOfflineMode(true);
        if (ConnectivityService::instance().isOnline())
            co_await syncOfflineCardsForCurrentUser();
        if (self)
            replaceRoute(QStringLiteral("/scan-card-offline"));
        co_return;
    }
    co_await AppAlertService::showError(
        this,
        loc(this).text(QStringLiteral("لا تملك صلاحية العمل بدون اتصال على هذا الحساب. يمكنك المتابعة فقط في وضع الأونلاين أو "
                                  "مراجعة الإدارة لتفعيل الصلاحية."),
                   QStringLiteral("You do not have permission to work offline on this account. You can only continue "
                                  "online or contact the admin to enable the permission.")),
        titled(loc(this).text(QStringLiteral("وضع الأوفلاين غير متاح"), QStringLiteral("Offline Mode Unavailable"))));
}

// ---- Details ----

QCoro::Task<void> ScanCardScreen::showCardDetails()
{
    if (!card || !ScanCardPresentation::canRevealSensitiveCardData(user, args.offline))
        co_return;
    auto* page = new CardDetailsPage(*card, ScanCardPresentation::canRevealCardUsageIdentity(user, args.offline), this);
    auto closed = std::make_shared<detail::Event>();
    connect(page, &CardDetailsPage::closed, page, [closed] { closed->fire(); });
    co_await pushOverlay(page, closed);
}

} // namespace pelvora
