#pragma once

#include "app/admin/settings/system_settings_editor.h"
#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace pelvora {

class TabRows;

class ApiService;
class PageScaffold;
class PelveraButton;
class SettingsFormDialog;

// The administrators' editor of the service-wide settings (route "/admin-system-settings"): ten
// tabs over the values of SystemSettingsEditor, one save button that writes the sections back,
// and the live tools of the messages, top-up, prepaid cards and card store tabs, which act on the
// service at once.
class AdminSystemSettingsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-system-settings");

    enum Tab { ContactTab, AppTab, MessagingTab, TopupTab, OfflineTab, PrepaidTab, CardStoreTab, AffiliateTab,
               PolicyTab, FeesTab, TabCount };
    enum class Face { Loading, Editor, Locked };

    explicit AdminSystemSettingsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    const SystemSettingsEditor& editor() const { return values; }
    bool isSaving() const { return saving; }
    bool isReportLoading() const { return reportLoading; }
    int currentTab() const;
    void selectTab(int tab);
    const Json& gatewayDashboard() const { return dashboard; }
    const QList<Json>& payments() const { return reportPayments; }

    // Runs a whole load again, as the refresh of every tab does.
    void reload();

signals:
    // A load ended (with or without the editor).
    void loadFinished();
    void saveFinished();
    void toolFinished();

private:
    // ---- Load and save ----
    QCoro::Task<void> load();
    QCoro::Task<void> save();

    // ---- Frame ----
    void rebuild();
    QWidget* buildEditor();
    QWidget* buildLockCard();
    // One tab drawn again, at once (after an answer came) or after the current signal (asked from
    // the tab's own buttons and fields).
    void rebuildTab(int tab);
    void rebuildTabLater(int tab);
    void drawTab(int tab);
    QWidget* buildTab(int tab);

    // ---- Form tabs ----
    QWidget* buildContactTab();
    QWidget* buildAppTab();
    QWidget* buildOfflineCardsTab();
    QWidget* buildAffiliateTab();
    QWidget* buildPolicyTab();
    QWidget* buildFeesTab();

    // ---- Tool tabs ----
    QWidget* buildMessagingTab();
    QWidget* buildTopupTab();
    QWidget* buildPrepaidMultipayTab();
    QWidget* buildExternalCardStoreTab();

    QCoro::Task<void> refreshMessageGatewayDashboard();
    QCoro::Task<void> reloadGatewayDashboard();
    QCoro::Task<void> testWhatsAppChannel(QString channelKey);
    QCoro::Task<void> toggleWhatsAppChannel(QString channelKey, bool enabled);
    QCoro::Task<void> testSmsGateway();
    void replaceGatewayDashboard(const Json& reply);

    QCoro::Task<void> showTopupMethodDialog(std::optional<Json> method);
    QCoro::Task<void> showWithdrawalMethodDialog(std::optional<Json> method);
    // Opens a method dialog whose save sends the method at once; the reply's list replaces ours.
    QCoro::Task<void> runMethodDialog(SettingsFormDialog* dialog, bool withdrawal, std::optional<QString> id);
    QCoro::Task<void> deleteMethod(Json method, bool withdrawal);

    QCoro::Task<void> loadPrepaidReport();
    QCoro::Task<void> exportPrepaidReport();

    QCoro::Task<void> refreshExternalProviderBalance();
    QCoro::Task<void> loadExternalCatalogControls();
    QCoro::Task<void> syncExternalCatalog();
    QCoro::Task<void> runCatalogRequest(bool sync);
    QCoro::Task<void> editExternalCatalogItem(Json item, bool card);
    QCoro::Task<void> updateExternalCatalogItem(QString key, bool card, CatalogItemChanges changes);
    // Applies a reply's catalogue while the screen is shown; a malformed one is an error.
    void applyCatalogReply(const Json& reply);

    // ---- Builders shared by the tabs ----
    QWidget* tabScroll(QWidget* column);
    QWidget* card(QWidget* parent);
    QWidget* sectionHeader(const QString& title, const QString& subtitle, const QString& icon,
                           QWidget* trailing = nullptr);
    QWidget* numberField(const QString& label, const QString& id, bool decimal = false,
                         const QString& suffix = {});
    QWidget* feeField(const QString& label, const QString& id, const QString& suffix = QStringLiteral("%"));
    QWidget* textField(const QString& label, const QString& id, const QString& hint = {}, bool obscure = false);
    QWidget* lineField(const QString& label, const QString& id, int width = -1);
    QWidget* multiLineField(const QString& label, const QString& id, int minLines, int maxLines);
    QWidget* switchTile(const QString& title, const QString& subtitle, const QString& id);
    QWidget* wrapRow(const QList<QWidget*>& items, QWidget* parent);
    // The nine per-role whole numbers of a section, labelled by the given text keys.
    QWidget* roleLimitFields(const char* section, const std::array<const char*, 9>& labels, QWidget* parent);
    QString key(const char* number) const;
    void detach(QCoro::Task<void> task);

    SystemSettingsEditor values;
    // Shared with requests in flight, which may outlive the screen.
    std::shared_ptr<ApiService> api;

    bool loading = true;
    bool loaded = false;
    bool saving = false;
    int loadSequence = 0;

    // Message gateway monitor.
    Json dashboard = Json::object();
    bool gatewayRefreshing = false;
    bool smsTesting = false;
    std::optional<QString> busyChannel;

    // Prepaid payments report.
    QList<Json> reportPayments;
    Json reportSummary = Json::object();
    bool reportLoading = false;
    QString reportCardStatus = QStringLiteral("all");

    // External card store catalogue.
    bool catalogLoading = false;
    bool catalogSyncing = false;

    PageScaffold* page = nullptr;
    TabRows* tabBar = nullptr;
    QStackedWidget* tabViews = nullptr;
    PelveraButton* saveButton = nullptr;
    PageRedraw redraw{this, [this] { rebuild(); }};
    std::array<PageRedraw*, TabCount> tabRedraws{};
};

} // namespace pelvora
