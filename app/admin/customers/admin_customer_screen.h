#pragma once

#include "app/admin/customers/customer_page_rules.h"
#include "app/admin/customers/transaction_audit.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTabWidget;
class QVBoxLayout;

namespace pelvora {

class ApiService;

// The administrators' page of one customer account, pushed by its openers with the customer's
// map and their evaluation of the two management permissions. One load routine fills it, and one
// page-wide busy flag keeps its actions one at a time.
class AdminCustomerScreen : public QWidget {
    Q_OBJECT

public:
    AdminCustomerScreen(Json customer, bool canManageUsers, bool canManageMarketingAccounts,
                        QWidget* parent = nullptr);

    const Json& customer() const { return customerValue; }
    const Json& transactions() const { return transactionList; }
    const Json& devices() const { return deviceList; }
    const std::optional<Json>& verificationRequest() const { return verification; }
    const QMap<QString, QString>& imageHeaders() const { return headers; }
    bool isLoading() const { return loading; }
    bool isBusy() const { return busy; }
    int transactionsPage() const { return transactionsPageValue; }
    bool showsTransactionFilter() const { return showTransactionFilter; }
    bool canManageAccountControls() const { return manageUsers || manageMarketingAccounts; }
    QString customerDisplayName() const;
    QTabWidget* tabs() const { return tabWidget; }

    void reload(bool full = false);
    void toggleTransactionFilter();
    // The transactions tab: a new filter reloads everything from the service; a page is local.
    void setLocationFilter(AdminTransactionAuditFilter filter);
    AdminTransactionAuditFilter locationFilter() const { return locationFilterValue; }
    void setTransactionsPage(int page);
    // The balance card's two buttons: the form page, then the entry.
    QCoro::Task<void> showBalanceAdjustmentDialog(bool adding);
    // The balance entry once its form was accepted: the confirmation, the request, the reload and
    // the result dialog.
    QCoro::Task<void> submitBalanceAdjustment(bool adding, QString amountText, QString notes);

    // The quick action of a prepaid card that belongs to the customer: the form page, the check,
    // the confirmation, the request and the reload.
    QCoro::Task<void> createPrepaidCardForUser();
    // The quick actions: a one-time code, or the account details with a new password.
    QCoro::Task<void> sendOtpToUser();
    QCoro::Task<void> resendAccountDetails();

    // The management tab: its working copy, the logo and date pickers and the confirmed save.
    const customer_page::Editors& editors() const { return editorValues; }
    bool isMarketingManagerOnly() const { return manageMarketingAccounts && !manageUsers; }
    QCoro::Task<void> pickAdminBirthDate();
    QCoro::Task<void> pickAdminPrintLogo();
    QCoro::Task<void> updateAccount();

    // The permissions tab: the whole set saved on every flip, or the role's defaults restored.
    QCoro::Task<void> savePermissions(Json working);
    QCoro::Task<void> restoreDefaultPermissions();
    // The devices tab.
    QCoro::Task<void> saveDevicePolicy();
    QCoro::Task<void> releaseDevice(Json device);
    // The verification tab: a file saved under its clean name, or a pending request approved.
    QCoro::Task<void> downloadVerificationFile(QString kind, QString title);
    QCoro::Task<void> approveVerificationRequest();

signals:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadCustomer(bool full);
    // How a failed action ends: its error title, whether it says nothing, and whether an answer
    // without the account counts as a failure.
    struct ActionFailure {
        std::optional<QString> title;
        bool quiet = false;
        bool needsUser = false;
    };
    // One request of the page's actions with `_busy` set while it runs. A failure clears it and
    // is shown; a success leaves it set for the caller, who clears it or reloads. None on
    // failure, and when the page has gone.
    QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request, ActionFailure failure);
    // runAction for a request answered with the account: it replaces the customer and `_busy`
    // is cleared (the caller redraws).
    QCoro::Task<std::optional<Json>> takeAccount(QCoro::Task<Json> request);
    // The transfer-security step with the OTP fallback; none unless approved while the page is
    // shown and no other action runs.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> confirmAction();
    void rebuild();
    // Which of the page's fixed widths it is past; a change rebuilds it.
    int widthBand() const;
    QWidget* buildOverview();
    QWidget* buildProfileHero();
    QWidget* buildMetrics();
    QWidget* buildContact();
    QWidget* buildBalanceCard();
    static QWidget* scrolled(QWidget* content);
    QWidget* buildTransactionsTab();
    QWidget* buildManagementTab();
    QWidget* buildPermissionsTab();
    QWidget* buildDevicesTab();
    QWidget* buildVerificationTab();
    QString verificationRequestId() const;
    QWidget* buildProfileDataCard();
    QWidget* buildPrintLogoCard();
    QWidget* buildAccountControlsCard();
    void syncFields();
    QString key(const char* number) const;

    std::shared_ptr<ApiService> api;
    const bool manageUsers;
    const bool manageMarketingAccounts;
    Json customerValue;
    Json transactionList = Json::array();
    Json deviceList = Json::array();
    std::optional<Json> verification;
    QMap<QString, QString> headers;
    bool loading = true;
    bool busy = false;
    int transactionsPageValue = 1;
    AdminTransactionAuditFilter locationFilterValue = AdminTransactionAuditFilter::all;
    bool showTransactionFilter = false;
    bool wideHero = true;
    int builtBand = -1;
    customer_page::Editors editorValues;
    // The verification images fetched while the page is open.
    std::shared_ptr<QHash<QString, QImage>> imageCache = std::make_shared<QHash<QString, QImage>>();

    QVBoxLayout* root = nullptr;
    QPointer<QWidget> pageWidget;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QTabWidget* tabWidget = nullptr;
};

} // namespace pelvora
