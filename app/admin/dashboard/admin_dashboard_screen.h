#pragma once

#include "app/admin/dashboard/admin_dashboard_model.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"
#include "app/debtbook/debt_book_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

class QScrollArea;
class QStackedLayout;
class QTabBar;
class QVBoxLayout;

namespace pelvora {

class PageScaffold;

// The administrators' start screen: the hero, the tab bar and two or three tabs (the period
// report, the admin modules with their tiles and, with the debt-book right, the debt-book report).
// The user and the access decision are read once per opening; the tiles and tabs follow the
// stored user map on every redraw.
class AdminDashboardScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-dashboard");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminDashboardScreen(QWidget* parent = nullptr);

    enum Tab { AdminCenterTab = 0, ModulesTab = 1, DebtBookTab = 2 };

    bool isUserLoading() const { return userLoading; }
    bool hasAdminAccess() const { return adminAccess; }
    QList<AdminEntry> entries() const;
    QStringList tabLabels() const;
    int currentTab() const;
    void setCurrentTab(int index);

    // The period report.
    const Json& adminReport() const { return report; }
    QString reportPeriod() const { return period; }
    bool isReportLoading() const { return reportLoading; }
    QCoro::Task<void> loadAdminReport(QString period);

    // The debt-book report.
    const Json& debtBookSnapshot() const { return debtSnapshot; }
    // The book stored on this device cannot be opened now (its key cannot be had): the tab says
    // so, with a retry, rather than showing an empty book.
    bool isDebtBookUnavailable() const { return debtUnavailable; }
    // All debtors (balance above 0), highest balance first.
    QList<Json> sortedDebtors() const;
    QString debtBookReportText() const;
    // The A4 report; empty when the screen went away while the fonts loaded.
    QByteArray debtBookReportPdf();
    // The same, drawn later from a copy of what the tab shows (the print and share buttons draw it
    // on a worker).
    std::function<QByteArray()> debtBookReportDrawing();
    QCoro::Task<void> copyDebtBookReport();
    QCoro::Task<void> printDebtBookReport();
    QCoro::Task<void> shareDebtBookReportPdf();

    bool isTabBarPinned() const;

    // A tile's page, unless it is the page on top already.
    void openTile(const QString& route);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadUser();
    QCoro::Task<void> loadInitialAdminReport();
    QCoro::Task<void> loadInitialDebtBook(QString userId);
    void showHelp();

    void rebuild();
    void buildDashboard();
    void rebuildAdminCenter();
    void rebuildModules();
    void rebuildDebtBook();
    QWidget* buildHero(const QString& name, int tiles);
    QWidget* buildModulesTab();
    QWidget* buildAdminCenterTab();
    QWidget* buildDebtBookTab();
    void replaceTabPage(int index, QWidget* page);
    void placeTabBar();
    QString displayName() const;
    bool canManageDebtBook() const;

    AuthService auth;
    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    DebtBookService debtBook;
    std::optional<Json> user;
    bool adminAccess = false;
    bool userLoading = true;
    bool started = false;
    Json report = Json::object();
    Json debtSnapshot = Json::object();
    bool debtUnavailable = false;
    QString period = QStringLiteral("daily");
    bool reportLoading = false;

    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    QTabBar* tabBar = nullptr;
    QVBoxLayout* tabSlot = nullptr;
    QList<QPointer<QWidget>> tabPages;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<QScrollArea> scroll;
    QPointer<QWidget> tabAnchor;
    QPointer<QWidget> tabCard;
    QPointer<QWidget> pinnedHeader;
};

} // namespace pelvora
