// Offline scanning on the scan screen: the lookup in the offline copy, the queued redeem and the
// rules in front of it, the gates, the offline status and the screen's own synchronisation run.

#include "app/cards/scan/scan_card_screen.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/services/offline_session_service.h"
#include "app/cards/scan/offline_status_views.h"
#include "app/cards/scan/scan_card_screen_dialogs.h"
#include "app/services/app_alert_service.h"
#include "app/core/widgets/shown_catch_up.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/services/error_hooks.h"
#include "app/core/error_message_service.h"

#include <QStackedLayout>

namespace pelvora {

namespace {

// Serves the scan screen from the offline copy, and brings that copy up to date when a connection
// is there. A scan passes the gates, is answered from the store under the user's id, and a redeem
// is checked, named, queued and shown as used. The status snapshot is read again around these
// steps, and its syncRequired is what closes the access gate until a synchronisation has been
// recorded. offlineSyncRunning and followingUpload keep synchronisation runs from overlapping,
// while expiredCopyCleared limits the clearing of an old copy to once per expiry.
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

AppAlertService::ErrorOptions titled(const QString& title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    return options;
}

QString offlineUnavailableTitle(const AppLocalizer& texts)
{
    return texts.text(QStringLiteral("وضع الأوفلاين غير متاح"), QStringLiteral("Offline Mode Unavailable"));
}

QString offlineUnavailableMessage(const AppLocalizer& texts)
{
    return texts.text(QStringLiteral("لا تملك صلاحية العمل بدون اتصال على هذا الحساب. يمكنك المتابعة فقط في وضع الأونلاين أو "
                                     "مراجعة الإدارة لتفعيل الصلاحية."),
                      QStringLiteral("You do not have permission to work offline on this account. You can only continue "
                                     "online or contact the admin to enable the permission."));
}

} // namespace

bool ScanCardScreen::hasOfflineScanPermission() const { return AppPermissions::fromUser(user).canOfflineCardScan(); }

// An empty string stands for "no usable id": no user, a user that is no object, or one without an
// id. Callers must test for it, because the id keys the store's data.
QString ScanCardScreen::userId() const
{
    if (!user || !user->is_object())
        return {};
    return json::qtext(json::find(*user, "id")).value_or(QString());
}

// ---- Lookup ----

QCoro::Task<ScanCardScreen::CardLookupResult> ScanCardScreen::lookupOfflineCard(QString barcode)
{
    // Texts and id are taken before the first wait. After it only locals are used, so this lookup
    // can finish without the screen.
    const AppLocalizer texts = loc(this);
    const QString id = userId();
    if (!hasOfflineScanPermission() || id.isEmpty())
        co_return CardLookupResult{std::nullopt, texts.tr(scanKey("078")), false};
    OfflineCardService store;
    const std::optional<VirtualCard> found = co_await store.findCachedCard(id, barcode);
    if (found) {
        // A hit clears the recorded unknown scans, so what remains recorded are the misses since
        // the last card found.
        co_await store.clearUnknownOfflineScans(id);
        co_return CardLookupResult{found, std::nullopt, false};
    }
    // The pause affects only the message chosen below; the unknown code is queued for a later
    // lookup either way.
    const bool paused = co_await store.recordUnknownOfflineScan(id, barcode);
    co_await store.enqueueUnknownCardLookup(id, barcode);
    co_return CardLookupResult{std::nullopt, ScanOfflineRules::unknownCardMessage(paused, texts), false};
}

// ---- Redeem ----

QCoro::Task<void> ScanCardScreen::redeemOffline()
{
    AppLocalizer texts = loc(this);
    LiveGuard self(this);
    const bool ready = co_await ensureOfflineAccessReady();
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    const QString id = userId();
    // The user and the card are tested again because either can be gone after the wait. No dialog
    // is shown here; the gate reports an expired copy itself.
    if (!ready || !user || id.isEmpty() || !card) {
        processing = false;
        refreshView();
        co_return;
    }
    // Card and user are fixed here, so the checks, the queue entry and the card shown afterwards
    // all speak of the same redeem.
    const VirtualCard target = *card;
    const std::optional<Json> who = user;
    if (const auto refusal = ScanOfflineRules::validationMessage(target, who, texts, Clock::now())) {
        processing = false;
        refreshView();
        co_await AppAlertService::showError(
            this, *refusal, titled(texts.text(QStringLiteral("الفحص غير مسموح أوفلاين"), QStringLiteral("Offline Scan Not Allowed"))));
        co_return;
    }
    OfflineCardService store;
    // Asked before the prompt, so the merchant does not type a name for a redeem that cannot be
    // queued.
    const std::optional<QString> limit = co_await store.validateCanQueueRedeem(id, target.value);
    if (!self)
        co_return;
    if (limit) {
        processing = false;
        refreshView();
        co_await AppAlertService::showError(this, *limit, titled(texts.tr(scanKey("046"))));
        co_return;
    }
    const std::optional<QString> ownerName = co_await showOfflineOwnerNamePrompt(this);
    if (!self)
        co_return;
    // No name means the prompt was left: nothing is queued and the card stays as it was.
    if (!ownerName) {
        processing = false;
        refreshView();
        co_return;
    }

    // Built after the prompt, so the time passed in is that of the queueing and not that of the
    // scan.
    const Json entry = ScanOfflineRules::queueEntry(target, who, *ownerName, texts, Clock::now());
    const std::optional<QString> username = json::qtext(json::find(*who, "username"));
    // The results are kept apart and handled after the try, as a catch handler may not co_await.
    // failure means not queued, markFailure means queued without the card's mark, limitReached
    // means a full queue, and a false queued alone means the redeem was there before.
    std::exception_ptr failure;
    std::exception_ptr markFailure;
    std::optional<QString> limitReached;
    bool queued = false;
    try {
        queued = co_await store.redeemCard(id, entry, username);
    } catch (const OfflineQueueLimitError& error) {
        // Another redeem filled the queue since the check above.
        limitReached = error.message();
    } catch (const OfflineRedeemMarkError& error) {
        markFailure = error.cause();
    } catch (...) {
        failure = std::current_exception();
    }
    // How the card shows once its redeem is queued.
    VirtualCardChanges redeemed;
    redeemed.status = CardStatus::used;
    // The shown card gets the device's local time, and a name for who used it only if the user has
    // a username.
    redeemed.usedAt = Clock::nowLocal();
    if (username)
        redeemed.usedBy = *username;
    if (failure || markFailure) {
        // Told on the screen, or over whatever is shown when the merchant has left it: either
        // nothing was queued (the merchant may try again), or the redeem is queued and only its
        // mark is missing (the card counts as used all the same).
        const QString reason = isolate(ErrorMessageService::sanitize(ErrorValue(failure ? failure : markFailure)));
        const QString title = failure ? texts.tr(scanKey("046"))
                                      : texts.text(QStringLiteral("تم حفظ السحب أوفلاين مع تنبيه"),
                                                   QStringLiteral("Saved offline, with a warning"));
        const QString message = failure
            ? texts.text(QStringLiteral("لم يُحفظ السحب على هذا الجهاز ولم يُضف إلى قائمة المزامنة: %1"),
                         QStringLiteral("The redeem was not saved on this device and was not queued for sync: %1"))
                  .arg(reason)
            : texts.text(QStringLiteral("تم حفظ السحب وستتم مزامنته عند توفر الإنترنت، لكن تعذر حفظ حالة البطاقة "
                                        "كمستخدمة على هذا الجهاز: %1"),
                         QStringLiteral("The redeem was saved and will sync once internet is available, but the "
                                        "card's used status could not be saved on this device: %1"))
                  .arg(reason);
        // Stays null when the screen is gone, and a QPointer also becomes null if the widget is
        // destroyed later, so the alert is never handed a dangling widget.
        QPointer<QWidget> context;
        if (self) {
            context = this;
            // After a plain failure the card stays unchanged and can be tried again. After a
            // missing mark it must show as used, because its redeem is already in the queue.
            if (markFailure)
                setCurrentCard(target.copyWith(redeemed));
            processing = false;
            refreshView();
        }
        co_await AppAlertService::showError(context, message, titled(title));
        co_return;
    }
    if (!self)
        co_return;
    if (limitReached) {
        processing = false;
        refreshView();
        co_await AppAlertService::showError(this, *limitReached, titled(texts.tr(scanKey("046"))));
        co_return;
    }
    if (!queued) {
        // Its redeem was queued already: the card is used.
        VirtualCardChanges used;
        // Only the status is set: when and by whom the earlier redeem was made is not known here,
        // and the present time and user would be wrong.
        used.status = CardStatus::used;
        setCurrentCard(target.copyWith(used));
        processing = false;
        refreshView();
        co_await AppAlertService::showError(this, texts.tr(scanKey("110")), titled(texts.tr(scanKey("015"))));
        co_return;
    }
    // The card changes before the success dialog opens, so it already shows as used behind it.
    setCurrentCard(target.copyWith(redeemed));
    processing = false;
    refreshView();
    // Texts with parameters are built before the co_await: g++ 12 miscompiles a braced list there.
    const TextParams nameParam{{QStringLiteral("name"), isolate(*ownerName)}};
    const QString saved = texts.tr(scanKey("064")) + QLatin1Char('\n') + texts.tr(scanKey("088"), nameParam);
    co_await AppAlertService::showSuccess(this, saved, texts.tr(scanKey("063")));
}

// ---- Gates ----

QCoro::Task<bool> ScanCardScreen::ensureOfflinePermissionAllowed()
{
    // A screen that is not offline passes without the permission.
    if (!args.offline || hasOfflineScanPermission())
        co_return true;
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    co_await AppAlertService::showError(this, offlineUnavailableMessage(texts), titled(offlineUnavailableTitle(texts)));
    if (self) {
        clearTransientScanState();
        // Offline mode is switched off before the route changes, so the next screen does not open
        // under it. With a connection the merchant lands on the online scan screen, without one on
        // the home screen.
        OfflineSessionService::setOfflineMode(false);
        replaceRoute(ConnectivityService::instance().isOnline() ? QStringLiteral("/scan-card") : QStringLiteral("/home"));
    }
    co_return false;
}

// Reads the status anew before deciding, so an old snapshot neither blocks nor admits a scan.
// False covers both an expired copy and a closed screen, so callers test their own guard before
// touching members.
QCoro::Task<bool> ScanCardScreen::ensureOfflineAccessReady()
{
    LiveGuard self(this);
    co_await refreshOfflineCardStatus();
    if (!self)
        co_return false;
    if (!args.offline || !offlineSnapshot.syncRequired)
        co_return true;
    const AppLocalizer texts = loc(this);
    const TextParams minutes{{QStringLiteral("minutes"), isolate(QString::number(offlineSnapshot.syncIntervalMinutes))}};
    const QString expired = texts.tr(scanKey("119"), minutes);
    co_await AppAlertService::showError(this, expired, titled(texts.tr(scanKey("118"))));
    co_return false;
}

// False means "carry on here": the screen is not offline, there is no connection, or the merchant
// declined. A screen closed during the question gives false as well, which is why searchWith tests
// its guard too.
QCoro::Task<bool> ScanCardScreen::promptMoveOnlineIfAvailable(QString action)
{
    if (!args.offline || !ConnectivityService::instance().isOnline())
        co_return false;
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    const TextParams actionParam{{QStringLiteral("action"), action}};
    const QString question = texts.tr(scanKey("075"), actionParam);
    const bool goOnline = co_await showScanConfirmDialog(this, texts.tr(scanKey("074")), question,
                                                         texts.tr(scanKey("070")), texts.tr(scanKey("071")),
                                                         "cloud-done"_icon);
    if (!goOnline || !self)
        co_return false;
    clearTransientScanState();
    OfflineSessionService::setOfflineMode(false);
    replaceRoute(QStringLiteral("/scan-card"));
    co_return true;
}

// ---- Status ----

QCoro::Task<OfflineStatusSnapshot> ScanCardScreen::resolveOfflineStatusSnapshot(QString id)
{
    LiveGuard self(this);
    // Copied to a local so that the expiry test below captures no screen pointer; the store may
    // run it after the screen has closed.
    const bool offlineScreen = args.offline;
    OfflineCardService store;
    OfflineCardOverview overview = co_await store.offlineOverview(id);
    OfflineStatusSnapshot snapshot = ScanOfflineRules::snapshot(overview, offlineScreen, Clock::now());
    if (!self)
        co_return snapshot;
    // Settings that could not be opened now say nothing of an expiry: the copy is not cleared on them.
    if (snapshot.syncRequired && !expiredCopyCleared && overview.settingsRead) {
        // Once per expiry: the usable cards go; the queue, rejections, history and settings stay.
        // Decided again under the store's lock from what is stored then: a run may have stored a
        // fresh copy since the read above.
        auto expired = [offlineScreen](const OfflineCardSettings& settings) {
            return ScanOfflineRules::syncRequired(offlineScreen, ScanOfflineRules::lastSync(settings),
                                                  ScanOfflineRules::syncInterval(settings), Clock::now());
        };
        const bool cleared = co_await store.clearCachedCardsIfExpired(id, expired);
        // Marked only when the store did clear. If it declined, a later refresh may try again.
        if (self && cleared)
            expiredCopyCleared = true;
        overview = co_await store.offlineOverview(id);
        const OfflineStatusSnapshot again = ScanOfflineRules::snapshot(overview, offlineScreen, Clock::now());
        // Not cleared means the store no longer found the copy expired, so the second reading
        // replaces the first as a whole.
        if (!cleared)
            co_return again;
        // After a clear, syncRequired keeps its first value and only the figures are renewed. For
        // example, a count of 20 can become 0 while the gate stays closed.
        snapshot.availableCount = again.availableCount;
        snapshot.syncIntervalMinutes = again.syncIntervalMinutes;
        snapshot.lastSyncAt = again.lastSyncAt;
    }
    co_return snapshot;
}

QCoro::Task<void> ScanCardScreen::refreshOfflineCardStatus()
{
    const QString id = userId();
    // Without an id there is no copy to speak of, so the count and the last synchronisation are
    // emptied and nothing asks for a new one.
    if (id.isEmpty()) {
        offlineSnapshot.availableCount = 0;
        offlineSnapshot.syncRequired = false;
        offlineSnapshot.lastSyncAt.reset();
        refreshView();
        co_return;
    }
    LiveGuard self(this);
    const OfflineStatusSnapshot snapshot = co_await resolveOfflineStatusSnapshot(id);
    if (!self)
        co_return;
    // Replaced as a whole and only after the guard, so the views never see figures from two
    // different readings.
    offlineSnapshot = snapshot;
    refreshView();
}

void ScanCardScreen::handleConnectivityChanged(bool online)
{
    // Losing the connection ends the mark of the last card redeemed on scan, which came from an
    // online lookup.
    if (!online)
        autoRedeemedCode.reset();
    // The loads and the synchronisation wait until the screen is shown.
    connectivityCatchUp->request();
}

void ScanCardScreen::catchUpWithConnectivity()
{
    // Asked again instead of kept from the signal, because the connection can change before the
    // screen is shown.
    const bool online = ConnectivityService::instance().isOnline();
    // Detached, so the tasks below start without waiting for one another, and a slow one does not
    // hold up the rest.
    ErrorHooks::detach(refreshOfflineCardStatus());
    if (online) {
        ErrorHooks::detach(ensureOfflineTemporaryTransferSlots());
        ErrorHooks::detach(syncOfflineCardsForCurrentUser());
        ErrorHooks::detach(syncOfflineNfcPayments());
    } else {
        ErrorHooks::detach(loadOfflineTransferSlotCount());
    }
    refreshView();
}

// ---- Synchronisation ----

QCoro::Task<void> ScanCardScreen::syncOfflineCardsForCurrentUser()
{
    // A run is also refused while another sender's upload is being followed, since that run's
    // outcome is still to come.
    if (offlineSyncRunning || followingUpload || !ConnectivityService::instance().isOnline())
        co_return;
    LiveGuard self(this);
    std::optional<Json> current = user;
    if (!current) {
        AuthService session;
        current = co_await session.currentUser();
        if (!self)
            co_return;
        // Checked again: another run may have started while the user was read.
        if (offlineSyncRunning)
            co_return;
    }
    const QString id = current && current->is_object() ? json::qtext(json::find(*current, "id")).value_or(QString())
                                                        : QString();
    if (id.isEmpty() || !AppPermissions::fromUser(current).canOfflineCardScan())
        co_return;

    // Nothing is awaited between the last check of this flag and this line, so two runs cannot
    // both get past it.
    offlineSyncRunning = true;
    refreshView();
    // Local instances: a run goes on to its end even when the screen closes meanwhile.
    OfflineCardService store;
    bool failed = false;
    try {
        const Json queue = co_await store.getRedeemQueue(id);
        co_await downloadOfflineCardCopy(ApiService(), id);
        // Stays false for an empty queue, so a run with nothing to send still records its
        // synchronisation below.
        bool uploadRunning = false;
        if (!queue.empty())
            uploadRunning = (co_await syncOfflineRedeemQueue(ApiService(), id, queue)).alreadyRunning;
        // The run that sends the queue records its own synchronisation.
        if (uploadRunning) {
            if (self)
                ErrorHooks::detach(followRedeemUpload(id));
        } else {
            // Reached only when the download, and the upload if there was one, ended without an
            // exception. A failed run therefore does not renew the time from which expiry is
            // counted.
            co_await store.recordLastSync(id, QStringLiteral("scan_screen"));
        }
        if (self) {
            // Reset so that the next expiry can clear the copy again. It comes before the refresh,
            // which reads this flag.
            expiredCopyCleared = false;
            co_await refreshOfflineCardStatus();
        }
    } catch (...) {
        // Silent: the outcome shows in the refreshed offline status.
        qWarning("Offline card synchronisation failed: %s", qPrintable(ErrorHooks::errorText(std::current_exception())));
        failed = true;
    }
    if (failed && self) {
        // The refresh can fail as well. Its error is held until the flag below is switched off;
        // passed on directly, it would leave offlineSyncRunning set and block later runs.
        std::exception_ptr refreshFailure;
        try {
            co_await refreshOfflineCardStatus();
        } catch (...) {
            refreshFailure = std::current_exception();
        }
        if (self) {
            offlineSyncRunning = false;
            refreshView();
        }
        if (refreshFailure)
            std::rethrow_exception(refreshFailure);
        co_return;
    }
    if (self) {
        offlineSyncRunning = false;
        refreshView();
    }
}

// Waits for the end of an upload that another run started, then shows its outcome. It sends
// nothing itself, and a second call while one is waiting returns at once.
QCoro::Task<void> ScanCardScreen::followRedeemUpload(QString userId)
{
    if (followingUpload)
        co_return;
    LiveGuard self(this);
    followingUpload = true;
    refreshView();
    co_await offlineRedeemUploadEnded(userId);
    if (!self)
        co_return;
    // Cleared before the refresh, so an error there cannot leave the screen refusing
    // synchronisation.
    followingUpload = false;
    // Shows the upload's outcome.
    co_await refreshOfflineCardStatus();
    if (self)
        refreshView();
}

// ---- Status page ----

QCoro::Task<void> ScanCardScreen::showOfflineStatusSheet()
{
    OfflineStatusPage::Source source;
    source.snapshot = [this] { return offlineSnapshot; };
    source.syncRunning = [this] { return isOfflineSyncRunning(); };
    source.online = [] { return ConnectivityService::instance().isOnline(); };
    source.updateNow = [this] { ErrorHooks::detach(syncOfflineCardsForCurrentUser()); };
    auto* page = new OfflineStatusPage(std::move(source), offlineSnapshot, this);
    // Ties the open page to the screen: a state change during a run, such as its start or end, is
    // shown without reopening the page.
    connect(this, &ScanCardScreen::stateChanged, page, &OfflineStatusPage::refresh);
    // Held jointly by the connection and this coroutine, so the event still exists when the page
    // reports its closing.
    auto closed = std::make_shared<detail::Event>();
    connect(page, &OfflineStatusPage::closed, page, [closed] { closed->fire(); });
    co_await pushOverlay(page, closed);
}

} // namespace pelvora
