#pragma once

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/json.h"
#include "app/cards/issue/print_request_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <exception>
#include <optional>
#include <memory>

namespace pelvora {

// The state behind the card print requests screen: the user, the merchant's print requests, the
// fee settings and the issued-card usage report, and how they load. The screen draws it.
class CardPrintRequestsModel : public QObject {
    Q_OBJECT

public:
    explicit CardPrintRequestsModel(QObject* parent = nullptr);

    std::optional<Json> user;
    QList<Json> requests;
    Json feeSettings = Json::object();
    Json usageReport = Json::object();
    bool firstLoad = true;
    bool listLoading = true;
    bool mayRequestPrinting = false;
    bool busy = false;

    PrintRequestRules rules() const { return PrintRequestRules(user.value_or(Json::object()), feeSettings); }

    // How a load ended: the error of a load that found no stored user, for the screen to show;
    // with a stored user a failure is silent and leaves no error here.
    struct LoadOutcome {
        std::exception_ptr error;
    };
    // Completes when the load has ended.
    QCoro::Task<LoadOutcome> load();
    // The stored user, refreshed from the service when possible.
    QCoro::Task<std::optional<Json>> refreshAndReadCurrentUser();
    // The status chip of a request: its text key (or the status itself) and colour.
    static QString statusLabelKey(const QString& status);
    static QColor statusColor(const QString& status);

    ApiService& api() { return *service; }

signals:
    void changed();

private:
    QCoro::Task<void> loadUsageReport(AppPermissions permissions);
    static QCoro::Task<Json> feesOrEmpty(std::shared_ptr<ApiService> service);

    // Each request holds a copy, so a model gone meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> service = std::make_shared<ApiService>();
    AuthService auth;
};

// The recipients picker's search: each change of the text asks at once, and the answer that
// arrives last is the one shown.
class PrintTargetUsersSearch : public QObject {
    Q_OBJECT

public:
    explicit PrintTargetUsersSearch(QList<Json> chosen, QObject* parent = nullptr);

    QList<Json> chosen;
    QList<Json> results;
    bool searching = false;

    QCoro::Task<void> search(QString text);
    bool isSelected(const Json& user) const;
    void toggle(const Json& user, bool ticked);
    void remove(const QString& id);

signals:
    void changed();

private:
    // Each request holds a copy, so a model gone meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> service = std::make_shared<ApiService>();
};

} // namespace pelvora
