#pragma once

#include "app/admin/customers/customer_list_rules.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;

// The administrators' paged list of customer accounts (route "/admin-customers"): search, two
// sort orders, an optional financial summary and one card per customer.
class AdminCustomersScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-customers");
    static constexpr int perPage = 12;

    enum class Face { Loading, LoadError, Locked, List };

    explicit AdminCustomersScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    int page() const { return pageValue; }
    int lastPage() const { return lastPageValue; }
    const QList<Json>& customers() const { return customerList; }
    bool isRefreshing() const { return refreshing; }
    bool canManageUsers() const { return manageUsers; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }

    void changeSortMode(const QString& mode);
    void submitSearch();
    void clearSearch();
    void toggleSummary();
    void goToPage(int page);
    void refresh();
    // The card menu's credential actions; each refuses a customer it is still serving.
    QCoro::Task<void> sendCustomerOtp(Json customer);
    // The add-user page; after a creation, the success dialog and a reload from page 1.
    void showCreateCustomerDialog();
    QCoro::Task<void> resendCustomerCredentials(Json customer);

signals:
    void loadFinished();
    // A customer card was pressed, with the opener's two flags as they are now.
    void customerOpened(const Json& customer, bool canManageUsers, bool canManageMarketingAccounts);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadCustomers(bool reset);
    QCoro::Task<void> showHelp();
    QCoro::Task<void> customerCreated(QString message);
    // A code (`details` false) or the account details with a new password, for one customer.
    QCoro::Task<void> sendCredentials(Json customer, bool details);
    customer_list::InFlight& running(bool details) { return details ? resendingDetails : sendingOtp; }
    void rebuild();
    QWidget* buildList();
    QWidget* buildSearchPanel(QWidget* parent);
    QWidget* buildSummary(QWidget* parent);
    QString countersText() const;
    QString key(const char* number) const;

    std::shared_ptr<ApiService> api;
    QList<Json> customerList;
    Json summary = Json::object();
    bool loading = true;
    bool refreshing = false;
    bool hasAccess = false;
    bool manageUsers = false;
    bool manageMarketingAccounts = false;
    bool includeFinancialSummary = false;
    bool showSearch = false;
    bool focusSearch = false; // the search toggle gives the field the focus once it is drawn
    bool wideBar = true;
    bool twoColumns = true;
    std::optional<ErrorValue> errorText;
    int pageValue = 1;
    int lastPageValue = 1;
    int loadSequence = 0;
    QString sortMode = QStringLiteral("newest");
    QString searchText;
    customer_list::InFlight sendingOtp;
    customer_list::InFlight resendingDetails;

    QVBoxLayout* root = nullptr;
    QPointer<QWidget> pageWidget;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QLineEdit* searchField = nullptr;
};

} // namespace pelvora
