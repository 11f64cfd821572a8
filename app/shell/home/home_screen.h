#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/base/async.h"
#include "app/base/clock_timer.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/shown_catch_up.h"
#include "app/platform/subscription.h"
#include "app/services/app_route_observer.h"
#include "app/shell/home/home_offline_status.h"
#include "app/shell/home/home_services.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedLayout;

namespace pelvora {

class HomeSyncStatusButton;
struct HomeSyncStatusRow;
class HomeSyncStatusPage;
class PageScaffold;

// The signed-in user's start page: the welcome card with the name, logo and balance, a reminder
// while the account is not verified, the camera scan and quick-card actions for users who handle
// cards, and the services grid chosen from the permissions, the role and offline mode. The top bar
// carries the sync status button, the notification bell and quick logout. While it is shown it
// keeps the user's offline work in step with the service: every 25 s, after each load of the user
// and when the connection returns, when something is pending or offline access has expired; and
// on demand from the sync tile and the sync status page. F5 loads the user again.
class HomeScreen : public QWidget, public RouteAware {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/home");
    static inline const QString offlineSyncRouteName = QStringLiteral("/offline-sync");
    static constexpr int tickMilliseconds = 25000;
    static constexpr int contentMaxWidth = 1200;

    // With `openSyncStatus` the sync status page opens once, after the first frame.
    explicit HomeScreen(bool openSyncStatus = false, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The builders of "/home" and "/offline-sync"; arguments are not read.
    static QWidget* create(const QVariantMap& arguments);
    static QWidget* createOfflineSync(const QVariantMap& arguments);

    // ---- What the screen shows, for the shell and for tests ----
    const std::optional<SessionUser>& user() const { return currentUser; }
    bool isLoading() const { return loading; }
    // A load of the user (the first one or a later refresh) is running.
    bool isLoadRunning() const { return loadInFlight.inFlight(); }
    bool isSessionRecovery() const { return sessionRecovery; }
    // Its own run, or another screen's upload of the queue that its run found in flight.
    bool isSyncing() const { return syncing || followingUpload; }
    // Its own run of the synchronisation.
    bool isSyncRunning() const { return syncing; }
    bool hasOfflineWorkspace() const { return offlineWorkspace; }
    bool isBalanceVisible() const { return balanceVisible; }
    const HomeOfflineStatus& offlineStatus() const { return status; }
    // The tiles of the grid as shown.
    QList<HomeServiceItem> serviceItems() const;
    PageScaffold* scaffold() const { return page; }
    HomeSyncStatusPage* syncStatusPage() const;
    QWidget* content() const { return contentWidget.data(); }

    // RouteAware
    void didPopNext() override;

signals:
    // After every redraw of the page.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend struct HomeScreenProbe;

    // ---- Loading ----
    QCoro::Task<void> loadUser();
    QCoro::Task<void> loadUserInternal();
    QCoro::Task<void> applyUserSnapshot(SessionUser user);
    void showSessionRecovery(std::optional<SessionUser> user);
    void redirectToLogin();

    // ---- Offline work ----
    void maybeSyncOfflineWorkspaceInBackground();
    QCoro::Task<void> syncOfflineWorkspace(bool triggeredAutomatically = false);
    bool canSyncWorkspace() const;
    QCoro::Task<void> followRedeemUpload(QString userId);

    // ---- Navigation ----
    void openRoute(const QString& route, bool allowOffline = false, const QVariantMap& arguments = {});
    void openOnlineOnlyRoute(const QString& route, const QVariantMap& arguments = {});
    void openScanScreen();
    void runTile(const HomeServiceItem& item);

    // ---- Notices ----
    void setBalanceVisibility(bool visible);
    QCoro::Task<void> maybeShowAppAnnouncement();
    QCoro::Task<void> maybePromptLocalSecuritySetup();
    QCoro::Task<void> showSyncStatusSheet();
    void closeSyncStatusSheet();
    QList<HomeSyncStatusRow> syncStatusRows() const;
    QCoro::Task<void> showOfflineBlockedMessage();
    QCoro::Task<void> showExpiredOfflineSyncRequired();

    // ---- Drawing ----
    void rebuild();
    QWidget* buildContent();
    void updateTopBar();
    void handleConnectivityChanged(bool online);
    void catchUpWithConnectivity();
    void loadLogo();
    QString currentRouteName() const;

    bool openSyncStatus;
    std::optional<SessionUser> currentUser;
    bool loading = true;
    bool sessionRecovery = false;
    SharedInFlight<void> loadInFlight;
    bool offlineWorkspace = false;
    bool syncing = false;
    bool followingUpload = false;
    bool securityPromptShown = false;
    bool securityPromptChecking = false;
    bool balanceVisible = true;
    bool lastOnline;
    HomeOfflineStatus status;
    std::optional<QString> lastAnnouncementShown;

    ApiService api;
    OfflineCardService offlineCards;
    AuthService auth;
    platform::Subscription balanceSubscription;
    ClockTimer tick;
    ShownCatchUp* connectivityCatchUp = nullptr;
    bool subscribedToRouteObserver = false;
    // Before the redraw helper: making it may announce the locale, and changeEvent reads this.
    bool started = false;
    // Redraws asked from the page's own buttons run after their signal; a language change asks too.
    PageRedraw redraw{this, [this] { rebuild(); }};

    QStackedLayout* stack = nullptr;
    PageScaffold* page = nullptr;
    QWidget* recoveryPage = nullptr;
    QScrollArea* scroll = nullptr;
    QPointer<QWidget> contentWidget;
    HomeSyncStatusButton* syncButton = nullptr;
    QPointer<HomeSyncStatusPage> statusPage;
    // What the page's first two rows showed when it opened, kept as values and worded when shown.
    struct FixedStatus {
        bool syncing = false;
        std::int64_t pendingCount = 0;
        std::optional<QString> lastSyncAt;
        bool queueUnknown = false;
    } statusFixed;
    QString logoAddress;
    std::optional<QImage> logoImage;
    int layoutBand = -1;
};

} // namespace pelvora
