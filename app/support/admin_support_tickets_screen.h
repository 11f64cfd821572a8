#pragma once

#include "app/api/api_service.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_redraw.h"
#include "app/platform/subscription.h"
#include "app/support/support_chat_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

class Navigator;
class PageScaffold;

// The support team's desk (route "/admin-support-tickets"): the tickets the service gives staff,
// claiming a waiting one, the ticket's chat with its four actions (title, follower, status,
// refresh) and tickets opened by staff for a user or a WhatsApp number. Staff means an admin or
// support role or the right to manage users; the screen tests it on every load.
class AdminSupportTicketsScreen : public QWidget, public support::SupportChatHost {
    Q_OBJECT

public:
    explicit AdminSupportTicketsScreen(QWidget* parent = nullptr);
    ~AdminSupportTicketsScreen() override;

    static inline const QString routeName = QStringLiteral("/admin-support-tickets");
    static constexpr std::chrono::seconds chatRefreshInterval{60};

    enum class View { loading, desk, refused, failed };
    View currentView() const;
    bool isBusy() const { return busy; }
    bool isAllowed() const { return allowed; }
    bool isOpening() const { return opening; }
    bool isChatOpen() const { return chatRoute.isOpen(); }
    std::optional<QString> loadError() const
    {
        return error ? std::optional<QString>(ErrorMessageService::sanitize(*error)) : std::nullopt;
    }
    const JsonRecords& tickets() const { return ticketList; }
    const JsonRecords& statusOptions() const { return statuses; }
    const std::optional<Json>& selectedTicket() const { return selected; }
    QString replyAs() const { return replyAsChoice; }
    support::SupportChatPage* chatPage() const { return chatRoute.page(); }

    // ---- The chat page's view of the state ----
    Viewer chatViewer() const override { return Viewer::staff; }
    Json chatTicket() const override { return selected.value_or(Json()); }
    bool chatBusy() const override { return busy; }
    bool chatTicketLoading() const override { return opening; }
    QString chatComposerText() const override { return replyText; }
    void setChatComposerText(const QString& text) override;
    QString chatReplyAs() const override { return replyAsChoice; }
    void setChatReplyAs(const QString& value) override;
    void chatSend() override;
    void chatUpload() override;
    void chatOpenAttachment(Json attachment) override;
    QWidget* chatWideActions(QWidget* parent) override;
    QWidget* chatNarrowActions(QWidget* parent) override;
    void retranslateChatActions(QWidget* wide, QWidget* narrow) override;

    // A realtime notice about support tickets.
    void handleTicketNotification(const Json& notice);

    // What the status page starts from: the ticket's status (or "open") and the option the
    // drop-down shows, none when no option has that value.
    struct StatusStart {
        QString pending;
        std::optional<int> optionIndex;
    };
    static StatusStart statusStart(const Json& ticket, const JsonRecords& options);
    // The create form's rule: a title of 3, details of 4 and a user id or a number of 8.
    static bool createFormAccepted(const QString& userId, const QString& whatsapp, const QString& title,
                                   const QString& details);

signals:
    void stateChanged();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> claim(Json ticket);
    QCoro::Task<void> claimAndOpen(Json ticket);
    QCoro::Task<void> openTicket(Json ticket);
    QCoro::Task<void> refreshSelected();
    QCoro::Task<void> send();
    QCoro::Task<void> sendAndReload(QString id, QString text);
    QCoro::Task<void> upload();
    QCoro::Task<void> uploadAndReload(QString id, QByteArray bytes, QString name);
    QCoro::Task<void> openAttachment(Json attachment);
    QCoro::Task<void> openStatusDialog();
    QCoro::Task<void> changeStatus(QString status, QString actorKind);
    QCoro::Task<void> openFollowerDialog();
    QCoro::Task<void> searchFollowers(QString text, QPointer<QWidget> page, quint64 search);
    QCoro::Task<void> openEditTitleDialog();
    QCoro::Task<void> openCreateDialog();
    QCoro::Task<void> createAdminTicket();
    // Pushes a page and completes with its answer once it has left the stack.
    QCoro::Task<bool> showPage(QWidget* page, std::shared_ptr<bool> answer);
    void failAction(const QString& arabicTitle, const QString& englishTitle, ErrorValue failure);
    void refreshChatRoute();
    void chatClosed();
    void onRefreshTick();
    void runAction(const QString& action);
    void setBusy(bool value);
    // Runs the steps of one staff action while the desk is busy; a failure is shown under the
    // action's title. True when the steps succeeded.
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> steps, QString arabicTitle, QString englishTitle);
    // Sends one staff action whose answer carries the updated ticket: the ticket replaces the
    // selected one, the list is reloaded (before the ticket is replaced when `loadFirst`), and a
    // failure is shown under the action's title.
    QCoro::Task<bool> runTicketAction(std::function<QCoro::Task<Json>()> request, bool loadFirst, QString arabicTitle,
                                      QString englishTitle);
    QCoro::Task<void> applyTicketAction(std::function<QCoro::Task<Json>()> request, bool loadFirst);

    void rebuild();
    // The desk drawn again after a change of its state, soon or at once.
    void redrawDesk();
    void redrawDeskNow();
    void followLanguage(QWidget* builtOnce);
    QWidget* ticketListCard(QWidget* parent);
    QWidget* ticketRow(const Json& ticket, QWidget* parent);

    // Shared with every request the screen starts: a request outlives the screen when it is closed.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    JsonRecords ticketList;
    JsonRecords statuses;
    std::optional<Json> selected;
    bool loading = true;
    bool allowed = false;
    // Kept as it came and worded when shown, in the language shown then.
    std::optional<ErrorValue> error;
    bool busy = false;
    bool opening = false;
    quint64 openSequence = 0;
    quint64 loadSequence = 0;
    QString replyAsChoice = QStringLiteral("support");
    QString createCountryCode = QStringLiteral("970");
    QString replyText;
    support::SupportChatRoute chatRoute{this, this, chatRefreshInterval};
    platform::Subscription notificationSubscription;
    // The follower page's searches: only the answer of the newest one is applied.
    quint64 followerSearch = 0;
    // The texts of the action pages, kept by the screen.
    struct CreateFields {
        QString userId;
        QString name;
        QString whatsapp;
        QString title;
        QString details;
    };
    CreateFields createFields;
    QString statusCustomText;
    QString statusNoteText;
    QString titleText;
    QString followerUserId;

    QStackedLayout* stack = nullptr;
    QWidget* current = nullptr;
    bool stale = true;
    LanguageTexts* ownTexts = new LanguageTexts(this);
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
