#pragma once

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/platform/subscription.h"
#include "app/support/support_chat_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class CountrySelectorField;
class LanguageTexts;
class Navigator;
class PageScaffold;
class PelveraButton;

namespace support {
class SegmentedChoice;
class SupportField;
} // namespace support

// The customer's door to support (route "/support-tickets", no sign-in needed): a guest or a
// signed-in user opens a ticket and proves the contact number by a one-time code, or tracks the
// tickets of a verified WhatsApp number, and talks to support in the ticket's chat page. Tokens,
// lists and pending codes live only in this screen; leaving it forgets them.
class SupportTicketsScreen : public QWidget, public support::SupportChatHost {
    Q_OBJECT

public:
    explicit SupportTicketsScreen(bool tracking = false, QWidget* parent = nullptr);
    ~SupportTicketsScreen() override;

    static inline const QString routeName = QStringLiteral("/support-tickets");
    static constexpr std::chrono::seconds chatRefreshInterval{60};

    // ---- State, for the views and the tests ----
    enum class View { loading, otp, entry };
    View currentView() const;
    bool isLoading() const { return loading; }
    bool isBusy() const { return busy; }
    bool isTracking() const { return tracking; }
    bool isChatOpen() const { return chatRoute.isOpen(); }
    bool hasNewMessage() const { return newMessage; }
    bool isTicketLoading() const { return ticketLoading; }
    const std::optional<Json>& ticket() const { return ticketValue; }
    QString accessToken() const { return token; }
    QString countryCode() const { return dialCode; }
    const JsonRecords& ownTickets() const { return own; }
    const JsonRecords& phoneTickets() const { return phone; }
    QString supportWhatsapp() const { return supportNumber; }
    std::optional<QString> debugOtpCode() const { return debugCode; }
    support::SupportChatPage* chatPage() const { return chatRoute.page(); }
    bool isChatTimerActive() const { return chatRoute.isTimerActive(); }

    // ---- The chat page's view of the state ----
    Viewer chatViewer() const override { return Viewer::customer; }
    Json chatTicket() const override { return ticketValue.value_or(Json()); }
    bool chatBusy() const override { return busy; }
    bool chatTicketLoading() const override { return ticketLoading; }
    bool chatHasNewMessage() const override { return newMessage; }
    QString chatComposerText() const override { return composerText; }
    void setChatComposerText(const QString& text) override;
    void chatRefresh() override;
    void chatSend() override;
    void chatUpload() override;
    void chatOpenAttachment(Json attachment) override;

    // A realtime notice about support tickets (public so such notices can be replayed in tests).
    void handleTicketNotification(const Json& notice);

signals:
    void loaded();
    void stateChanged();

private:
    // Operations.
    QCoro::Task<void> load();
    QCoro::Task<void> start();
    QCoro::Task<void> requestTrackingOtp();
    QCoro::Task<void> verify();
    static QCoro::Task<Json> verifyRequest(std::shared_ptr<ApiService> client, QString code, bool phoneAccess,
                                           QString whatsapp, QString ticketId, QString dialCode);
    // Sends one intake request while the screen is busy; a failure is shown, the screen is no longer
    // busy and there is no reply. After a reply the caller ends the busy state.
    QCoro::Task<std::optional<Json>> busyRequest(std::function<QCoro::Task<Json>()> request);
    // A reply that sent a code: the number it went to (else the typed one) and the test code.
    void takeSentCode(const Json& reply, const QString& typedWhatsapp);
    QString codeSentText() const;
    QCoro::Task<void> openOwnedTicket(QString id);
    QCoro::Task<void> openPhoneTicket(Json summary);
    // Shows the summary at once, then the fetched ticket, with the token it is opened with.
    QCoro::Task<void> openWithSummary(Json summary, QString ticketToken);
    void setBusy(bool value);
    QCoro::Task<void> refreshTicket(bool silent);
    QCoro::Task<void> sendMessage();
    QCoro::Task<void> upload();
    QCoro::Task<void> openAttachment(Json attachment);
    QCoro::Task<void> showError(ErrorValue error);
    QCoro::Task<void> showSuccess(QString message);
    void chatClosed();
    void refreshChatRoute();
    void onRefreshTick();

    // Views.
    void buildFrame();
    void refreshView();
    void rebuildLists();
    QString whatsappCaption(const AppLocalizer& texts) const;
    // The direct WhatsApp card while the new-ticket form shows and a number is known; `anew` builds
    // it again (in the language shown now).
    void placeDirectSupport(bool anew);
    QWidget* summaryTile(const Json& summary, const QString& icon, std::function<void()> onTap, QWidget* parent);
    bool signedIn() const { return user.has_value(); }

    // Shared with every request the screen starts: a request outlives the screen when it is closed.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    std::optional<SessionUser> user;
    std::optional<Json> ticketValue;
    JsonRecords own;
    JsonRecords phone;
    QString token;
    QString pendingTicketId;
    QString pendingWhatsapp;
    QString supportNumber;
    QString dialCode = QStringLiteral("970");
    std::optional<QString> debugCode;
    QString composerText;
    bool phoneAccessPending = false;
    bool tracking = false;
    bool loading = true;
    bool busy = false;
    bool ticketLoading = false;
    bool newMessage = false;
    // Renewed by every opening and closing of a ticket, so an answer for an earlier one is dropped.
    quint64 opening = 0;
    platform::Subscription notificationSubscription;
    support::SupportChatRoute chatRoute{this, this, chatRefreshInterval};

    // Widgets.
    LanguageTexts* ownTexts = nullptr;
    QStackedLayout* stack = nullptr;
    QWidget* loadingPage = nullptr;
    PageScaffold* page = nullptr;
    QWidget* entryView = nullptr;
    QWidget* otpView = nullptr;
    support::SegmentedChoice* modeSwitch = nullptr;
    QWidget* newTicketForm = nullptr;
    QWidget* trackingForm = nullptr;
    QWidget* guestFields = nullptr;
    support::SupportField* nameField = nullptr;
    support::SupportField* whatsappField = nullptr; // moved between the two forms
    support::SupportField* titleField = nullptr;
    support::SupportField* detailsField = nullptr;
    support::SupportField* otpField = nullptr;
    CountrySelectorField* openCountry = nullptr;
    CountrySelectorField* trackCountry = nullptr;
    QVBoxLayout* openWhatsappSlot = nullptr;
    QVBoxLayout* trackWhatsappSlot = nullptr;
    PelveraButton* startButton = nullptr;
    PelveraButton* trackButton = nullptr;
    PelveraButton* verifyButton = nullptr;
    QLabel* debugCodeLine = nullptr;
    QWidget* directSupport = nullptr;
    QVBoxLayout* directSupportSlot = nullptr;
    QWidget* listsBox = nullptr;
    QVBoxLayout* listsLayout = nullptr;
};

} // namespace pelvora
