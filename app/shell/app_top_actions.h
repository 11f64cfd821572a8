#pragma once

#include "app/platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>

namespace pelvora {

// The bell of the top bars: the unread notification count (a badge, "99+" from 100 on) and the way
// to the notifications screen. It loads the count when shown and again on every event of the
// notification stream; offline the count is 0 and the screen is unavailable.
class AppNotificationAction : public QToolButton {
    Q_OBJECT

public:
    explicit AppNotificationAction(QWidget* parent = nullptr);
    ~AppNotificationAction() override;

    int unreadCount() const { return unread; }
    bool isBusy() const { return busy; }
    // The badge text: empty below 1, the count, or "99+" above 99.
    static QString badgeText(int count);

    QCoro::Task<void> loadNotificationSummary();
    QCoro::Task<void> openNotifications();

    static inline const QString notificationsRoute = QStringLiteral("/notifications");

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> load(QPointer<AppNotificationAction> self);
    static QCoro::Task<void> open(QPointer<AppNotificationAction> self);
    void refreshAfterEvent();
    void setUnread(int count);
    void setBusy(bool value);
    void retranslate();

    int unread = 0;
    bool busy = false;
    bool started = false;
    platform::Subscription subscription;
};

// The top bars' way to end the working session (quickLogout).
class QuickLogoutAction : public QToolButton {
    Q_OBJECT

public:
    explicit QuickLogoutAction(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace pelvora
