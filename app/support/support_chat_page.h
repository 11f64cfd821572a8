#pragma once

#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/platform/subscription.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class Navigator;
class PageRedraw;
class ShownScreenTimer;

namespace support {

class IconActionButton;
class SegmentedChoice;

// What the chat page of a ticket shows and does, provided by the screen that owns the ticket:
// the page is a view of that screen's state and is rebuilt after every change of it.
class SupportChatHost {
public:
    enum class Viewer { customer, staff };

    virtual ~SupportChatHost() = default;
    virtual Viewer chatViewer() const = 0;
    // The open ticket; null when none is open.
    virtual Json chatTicket() const = 0;
    virtual bool chatBusy() const = 0;
    virtual bool chatTicketLoading() const = 0;
    virtual bool chatHasNewMessage() const { return false; }
    virtual QString chatComposerText() const = 0;
    virtual void setChatComposerText(const QString& text) = 0;
    virtual QString chatReplyAs() const { return QStringLiteral("support"); }
    virtual void setChatReplyAs(const QString& value) {}

    // The header's refresh button and the new-message strip (customer screen).
    virtual void chatRefresh() {}
    virtual void chatSend() = 0;
    virtual void chatUpload() = 0;
    virtual void chatOpenAttachment(Json attachment) = 0;
    // The staff header's ticket actions: four buttons for a wide header, one menu for a narrow one.
    virtual QWidget* chatWideActions(QWidget* parent) { return nullptr; }
    virtual QWidget* chatNarrowActions(QWidget* parent) { return nullptr; }
    // Sets the texts of those actions in their language, when the page opens and after a change
    // of language.
    virtual void retranslateChatActions(QWidget* wide, QWidget* narrow) {}
};

// The page of one ticket's conversation: header, (customer) new-message strip, the timeline with
// the newest entry at the bottom, and the composer.
class SupportChatPage : public QWidget {
    Q_OBJECT

public:
    // The page reads in the language and direction of `context`, the screen that opens it, until a
    // change of language: then in the stack's.
    SupportChatPage(SupportChatHost* host, QWidget* context);

    // Builds the page again from the host's state.
    void rebuild();
    // Sets every text of the page again in the language shown, in place: what is typed,
    // attached and scrolled to stays (the page is pushed without a route, and may be awaited).
    void retranslate();

    // The header width from which the staff header shows its four buttons.
    static constexpr int wideHeaderWidth = 700;

    // The widest a bubble may be for a window of `windowWidth`.
    static int messageBubbleWidth(SupportChatHost::Viewer viewer, int windowWidth);
    static int attachmentBubbleWidth(SupportChatHost::Viewer viewer, int windowWidth);

    // The texts of one message's status row and of a status event, for the viewer.
    static QString messageStatusLabel(const Json& message, bool own, const AppLocalizer& texts);
    static QString statusEventText(const Json& event, SupportChatHost::Viewer viewer, const AppLocalizer& texts);
    // Whether a timeline entry stands on the viewer's own side.
    static bool isOwnMessage(const Json& message, SupportChatHost::Viewer viewer);
    static bool isOwnAttachment(const Json& attachment, SupportChatHost::Viewer viewer);
    static QString senderName(const Json& message, SupportChatHost::Viewer viewer, const AppLocalizer& texts);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildComposer();
    void rebuildTimeline();
    void placeHeaderActions();
    QWidget* messageBubble(const Json& message, QWidget* parent);
    QWidget* statusEventTile(const Json& event, QWidget* parent);
    QWidget* attachmentBubble(const Json& attachment, QWidget* parent);
    QWidget* attachmentTile(const Json& attachment, QWidget* parent);
    // Sets the label's text now and again after each change of language.
    QLabel* translated(QLabel* label, std::function<QString(const AppLocalizer&)> text);

    SupportChatHost* host;
    SupportChatHost::Viewer viewer;
    QWidget* header = nullptr;
    QToolButton* backButton = nullptr;
    QLabel* newMessageLabel = nullptr;
    QLabel* titleLine = nullptr;
    QLabel* subtitleLine = nullptr;
    IconActionButton* refreshButton = nullptr;
    QWidget* wideActions = nullptr;
    QWidget* narrowActions = nullptr;
    QWidget* newMessageStrip = nullptr;
    QScrollArea* timelineArea = nullptr;
    QWidget* timelineContent = nullptr;
    QVBoxLayout* timelineLayout = nullptr;
    SegmentedChoice* replyAsChoice = nullptr;
    IconActionButton* attachButton = nullptr;
    QPlainTextEdit* composer = nullptr;
    IconActionButton* sendButton = nullptr;
    QList<QPointer<QWidget>> attachmentTiles;
    QList<QPointer<QWidget>> bubbles; // with the kind of width they follow in "bubbleKind"
    QList<std::pair<QPointer<QLabel>, std::function<QString(const AppLocalizer&)>>> timelineTexts;
    Json builtTicket;
    bool builtLoading = false;
    bool timelineBuilt = false;
    bool settingText = false;
    PageRedraw* redraw = nullptr;
};

// A screen's chat page on the navigator: pushed once, rebuilt while it is shown, with the
// periodic refresh running only while it is open. `closed` comes once it has left the stack.
class SupportChatRoute : public QObject {
    Q_OBJECT

public:
    SupportChatRoute(SupportChatHost* host, QWidget* screen, std::chrono::milliseconds interval);

    bool isOpen() const { return open; }
    SupportChatPage* page() const { return chat.data(); }
    bool isTimerActive() const { return timer.isActive(); }
    // Pushes the page and starts the timer while the host has a ticket open; when it is already
    // open, when no ticket is (or there is no navigator) only rebuilds it.
    void show();
    void rebuild();
    // Pops the page when it is the top one.
    void close();
    void stopTimer() { timer.stop(); }

signals:
    void tick();
    void closed();

private:
    QCoro::Task<void> watch(QPointer<Navigator> navigator, QPointer<QWidget> page);

    SupportChatHost* host;
    QPointer<QWidget> screen;
    ClockTimer timer;
    ShownScreenTimer* shownTimer = nullptr; // owned by the timer
    QPointer<SupportChatPage> chat;
    bool open = false;
};

// The realtime notices about support tickets, each handed to `handle` while `screen` lives.
platform::Subscription listenToTicketNotices(QWidget* screen, std::function<void(const Json& notice)> handle);

} // namespace support
} // namespace pelvora
