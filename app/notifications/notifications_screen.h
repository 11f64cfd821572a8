#pragma once

#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace pelvora {

class PageScaffold;
class PelveraSpinner;
class NotificationToolsSheet;
class NotificationDetailsSheet;

// The signed-in user's notification centre: one page of 20 at a time under one of five filters,
// refreshed on every event of the realtime notification stream. Opening a notification marks it
// read and shows its details sheet; all can be marked read at once. Only the latest load counts.
class NotificationsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/notifications");
    static inline const QStringList filters{QStringLiteral("all"), QStringLiteral("unread"), QStringLiteral("financial"),
                                            QStringLiteral("account"), QStringLiteral("admin")};

    explicit NotificationsScreen(QWidget* parent = nullptr);
    ~NotificationsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // The shell's quick-logout button, put beside the page's own tools. The shell installs it when
    // it is loaded; none installed, none shown.
    using LogoutActionFactory = std::function<QWidget*()>;
    static void setLogoutAction(LogoutActionFactory make);

    // ---- What the screen shows ----
    const QList<Json>& items() const { return itemList; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    QString filter() const { return filterValue; }
    int unreadCount() const { return unread; }
    int page() const { return currentPage; }
    int lastPage() const { return pageCount; }
    std::optional<QString> loadError() const
    {
        return errorMessage ? std::optional<QString>(ErrorMessageService::sanitize(*errorMessage)) : std::nullopt;
    }
    std::optional<QString> loadFailureDetails() const { return failureDetails; }
    PageScaffold* scaffold() const { return frame; }
    NotificationToolsSheet* toolsSheet() const;
    NotificationDetailsSheet* detailsSheet() const;

    // ---- What the user does ----
    QCoro::Task<void> loadNotifications(bool silent = false);
    void chooseFilter(const QString& filter);
    void choosePage(int page);
    QCoro::Task<void> openNotification(Json item);
    QCoro::Task<void> markAllAsRead();
    QCoro::Task<void> openNotificationTools();
    void copyLoadFailureDetails();

signals:
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;

private:
    static LogoutActionFactory& logoutActionSlot();
    void reload(bool silent);
    void rebuild();
    QWidget* buildList();
    QWidget* buildEmptyState(QWidget* parent);
    QWidget* buildLoadErrorState(QWidget* parent);

    QList<Json> itemList;
    bool loading = true;
    bool refreshing = false;
    QString filterValue = QStringLiteral("all");
    int unread = 0;
    int currentPage = 1;
    int pageCount = 1;
    // Kept as it came and worded when shown, in the language shown then.
    std::optional<ErrorValue> errorMessage;
    std::optional<QString> failureDetails;
    platform::Subscription subscription;
    int loadGeneration = 0;

    PageScaffold* frame = nullptr;
    PelveraSpinner* spinner = nullptr;
    QToolButton* toolsButton = nullptr;
    QToolButton* markAllButton = nullptr;
    QPointer<NotificationToolsSheet> sheet;
    QPointer<NotificationDetailsSheet> details;
    PageRedraw redraw{this, [this] { rebuild(); }};

    friend class NotificationToolsSheet;
};

} // namespace pelvora
