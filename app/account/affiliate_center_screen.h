#pragma once

#include "app/account/account_widgets.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace pelvora {

class LanguageTexts;
class PageScaffold;

// The referral programme as the service computes it for the user: reward and minimum, the user's
// referral details with copy buttons, counters, the latest referrals and rewards. The dashboard is
// kept per user in secure storage, so the page also opens offline; F5 reloads, as on the home screen.
class AffiliateCenterScreen : public account::AccountPage {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/affiliate-center");

    explicit AffiliateCenterScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    bool isLoading() const { return loading; }
    bool hasAccess() const { return access; }
    bool isFromCache() const { return fromCache; }
    const Json& dashboard() const { return shown; }
    int completedLoads() const { return loadsDone; }
    // The invite link of the dashboard shown; empty without a code.
    QString inviteLink() const;

    QCoro::Task<void> load();
    QCoro::Task<void> copyValue(QString label, QString value);

protected:
    QCoro::Task<void> start() override { return load(); }

private:
    void build();
    void refresh();
    // The dashboard on the page, the service's or the stored copy.
    void showDashboard(Json dashboard, bool cached);
    QWidget* content();

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    AuthService auth;
    bool loading = true;
    bool access = true;
    bool fromCache = false;
    Json shown = Json::object();
    int loadsDone = 0;

    LanguageTexts* ownTexts = nullptr;
    PageScaffold* page = nullptr;
    QStackedWidget* views = nullptr;
    QScrollArea* scroll = nullptr;
    QToolButton* refreshButton = nullptr;
};

} // namespace pelvora
